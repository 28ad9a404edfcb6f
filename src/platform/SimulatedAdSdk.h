#pragma once
// SimulatedAdSdk: the advertising SDK of the desktop game, a house-ad network of our own. It answers on
// a thread of its own after a configurable latency, with a configurable fill, so that every path of the
// game's ad handling (no fill, slow answers past the time-out, a region that requires consent) can be
// played and tested. What it shows goes through the AdDisplay the game hands in.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AdSdk.h"

namespace Platform {

class SimulatedAdSdk : public AdSdk {
  public:
    struct Settings {
        // The house-ad network to ask ("http://127.0.0.1:PORT"); empty: answer here, with `fill`.
        std::string network;
        bool fill = true;              // without a network: loads answer with an ad (else "No fill")
        double latencySeconds = 0.3;   // answer delay of loads and of the initialization
        double adLengthSeconds = 5.0;  // a full-screen ad without a display closes after this
        bool consentRequired = false;  // the player is in a region that requires the consent form
        int bannerHeightPixels = 150;  // the banner's height in screen pixels without an adaptive size
        std::string bannerPicture = "HouseAds/banner";
        std::string interstitialPicture = "HouseAds/interstitial";
        std::string rewardedPicture = "HouseAds/rewarded";
    };

    explicit SimulatedAdSdk(Settings settings, AdDisplay* display = nullptr);
    ~SimulatedAdSdk() override;

    void SetSettings(const Settings& settings);
    Settings CurrentSettings() const;
    // Loads asked so far (tests, the debug tools).
    int LoadRequests() const;

    void SetMediationConsent(const std::string& partner, const std::string& key, bool granted) override;
    void SetRaiseAdEventsOnUnityMainThread(bool onMainThread) override;
    void Initialize(std::function<void()> onInitialized) override;
    AdSize GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) override;
    std::unique_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                 AdPosition position) override;
    void LoadInterstitialAd(const std::string& unitId, LoadCallback loaded) override;
    void LoadRewardedAd(const std::string& unitId, LoadCallback loaded) override;
    void OpenAdInspector(std::function<void(const std::string& error)> closed) override;
    void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent,
                                  std::function<void(const std::string& error)> updated) override;
    bool IsConsentFormAvailable() override;
    ConsentStatus GetConsentStatus() override;
    void LoadConsentForm(ConsentFormCallback loaded) override;

    // Runs `task` on the SDK's thread after `delaySeconds`.
    void After(double delaySeconds, std::function<void()> task);
    AdDisplay* Display() const { return display_; }
    void SetConsentStatus(ConsentStatus status);

    // One answer of the network: the ad's picture and length, or the error text.
    struct NetworkAd {
        bool fill = false;
        std::string creative;
        double length = 0;
        std::string error;
    };
    // Asks the network (on a thread of its own; `answered` runs there). Without a network: `fill`.
    void AskForAd(const std::string& format, const std::string& unitId,
                  std::function<void(NetworkAd)> answered);

  private:
    void Load(bool rewarded, const std::string& unitId, LoadCallback loaded);
    void Request(std::string path,
                 std::function<void(std::optional<std::string> body, std::string error)> done);
    void Worker();

    struct Task {
        std::chrono::steady_clock::time_point due;
        std::function<void()> run;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> tasks_;
    bool stopping_ = false;
    std::atomic<bool> stopWeb_{false};
    Settings settings_;
    ConsentStatus consent_ = ConsentStatus::Unknown;
    int loadRequests_ = 0;
    AdDisplay* display_ = nullptr;
    struct WebRequest {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<WebRequest> requests_;  // web requests (each ends by itself, or at once when stopping)
    std::thread worker_;                // last: it runs on the members above
};

}  // namespace Platform
