#pragma once
// MyVideoHelper: load an interstitial or a rewarded ad with a time-out, then show it.
//
// While the load runs, input is held busy under the load's id (the back key and every touch of the
// screens are ignored) and a countdown of ServerConfig's AdRequestTimeOutSeconds runs under the same id.
// The first of the two to answer decides: a time-out voids the attempt (a late answer of the network is
// ignored) and fails the load; an answer removes the countdown. onLoadFinish(bool) reports the load;
// after a successful load the ad shows and onAdClose(bool) reports its end (for the rewarded ad: whether
// the reward was earned). At most one load of each kind runs at a time: a second call meanwhile is
// ignored and calls nothing back.
#include <functional>
#include <string>

namespace Spades {

class MyVideoHelper {
  public:
    static constexpr const char* kInterstitialBusy = "loading_interstitial";
    static constexpr const char* kRewardedBusy = "loading_ewarded";

    static bool loadingInterstitial;
    static bool loadingReward;

    static void ShowInterstitialAd(std::function<void(bool)> onLoadFinish,
                                   std::function<void(bool)> onAdClose);
    static void ShowRewardedAd(std::function<void(bool)> onLoadFinish, std::function<void(bool)> onAdClose);
    // Forgets loads under way (restart in place, tests).
    static void Reset();
};

}  // namespace Spades
