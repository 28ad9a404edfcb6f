#include "app/MenuServices.h"

#include "app/screens/CustomizeScene.h"
#include "content/RemoteServices.h"

namespace Spades {

void GameCustomization::Open(const std::string& page) {
    Scenes::CustomizeScene::Open(page);
}

void DebugMenuStandIn::Open() {
    LogStandIn("DebugMenuScreen", "no debug menu opens");
}

}  // namespace Spades
