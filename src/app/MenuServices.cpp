#include "app/MenuServices.h"

#include "content/RemoteServices.h"

namespace Spades {

void CustomizationStandIn::Open(const std::string& page) {
    LogStandIn("CustomizationScreen", "the page \"" + page + "\" cannot open");
}

void DebugMenuStandIn::Open() {
    LogStandIn("DebugMenuScreen", "no debug menu opens");
}

}  // namespace Spades
