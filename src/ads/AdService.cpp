#include "ads/AdService.h"

#include "content/RemoteServices.h"

namespace Spades {

void AdServiceStandIn::InitBusyRelay() {
    LogStandIn("AdService", "no advertisement can hold the back key");
}

void AdServiceStandIn::ShowRewarded(const std::string& placement, std::function<void(bool)> onLoadEnd,
                                    std::function<void(bool)> /*onClosed*/) {
    LogStandIn("AdService", "no rewarded video for \"" + placement + "\"");
    if (onLoadEnd) onLoadEnd(false);
}

}  // namespace Spades
