/*
 * Holds the one rewarded-video source the program asks, creating the default on first use and
 * again after Use was given null.
 */
#include "play/dialogs/RewardedAdSource.h"

namespace Spades {

namespace {
std::unique_ptr<RewardedAdSource>& Slot() {
    static std::unique_ptr<RewardedAdSource> source;
    return source;
}
}  // namespace

RewardedAdSource& RewardedAdSource::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<NoRewardedVideo>();
    return *slot;
}

void RewardedAdSource::Use(std::unique_ptr<RewardedAdSource> source) {
    Slot() = std::move(source);
}

// Reports failure before returning, so a caller must be ready for onLoadEnd inside its own call.
void NoRewardedVideo::ShowRewarded(const std::string&, std::function<void(bool)> onLoadEnd,
                                   std::function<void(bool)>) {
    if (onLoadEnd) onLoadEnd(false);
}

}  // namespace Spades
