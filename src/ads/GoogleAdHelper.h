#pragma once
// The advertising service of the game and its three ad-unit wrappers.
//
// GoogleAdHelper is made on first use and lives for the run. It starts the SDK (Initialize), creates the
// banner, interstitial and rewarded wrappers when the SDK reports that it is ready, and shows ads under
// the placement rules of AdPolicy.h (ShouldPopBanner, ShouldPopInterstitial, FistTimeGDPR). Every answer of
// the SDK arrives on the SDK's own thread and is moved to the main thread (Engine::App::PostToMainThread)
// before it touches the game; all rules and counters run on the main thread.
//
// The SDK itself is handed in once with Use() by whoever composes the game (a phone build puts the
// platform's SDK there; the desktop game its house-ad network). Without an SDK every load fails at once and
// the callers go on without ads.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdPolicy.h"
#include "platform/AdSdk.h"

namespace Spades {

class AdmobBase {
  public:
    virtual ~AdmobBase() = default;
    virtual void DestoryRequestAd() {}
    virtual void RequestAd() {}
    virtual bool IsReady() = 0;
    virtual void DestoryAd() = 0;
    virtual bool ShowAd(std::function<void(bool)> call_back) = 0;
    virtual void HideAd(std::function<void()> call_back) {
        if (call_back) call_back();
    }
    virtual float GetHeightInPixels() { return 0; }
};

class AdmobBannerAd : public AdmobBase {
  public:
    explicit AdmobBannerAd(Platform::AdSdk& sdk);
    ~AdmobBannerAd() override;

    void RequestAd() override;
    bool IsReady() override { return view_ != nullptr; }
    void DestoryAd() override;
    bool ShowAd(std::function<void(bool)> call_back) override;
    void HideAd(std::function<void()> call_back) override;
    // The banner's height on the layout's reference canvas (1080 x 2400).
    float GetHeightInPixels() override;
    // The banner's height in window pixels, as the SDK gives it (0 before it loaded).
    float ScreenPixelHeight() const;
    void SetPosition(Platform::AdPosition position);
    bool IsShowing() const { return showing_; }

    static bool ShouldPopBanner();

  private:
    Platform::AdSdk& sdk_;
    std::unique_ptr<Platform::BannerView> view_;
    bool showing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class AdmobInterstitialAd : public AdmobBase {
  public:
    using InterstitialConfig = Spades::InterstitialConfig;
    using Timing = Spades::Timing;

    explicit AdmobInterstitialAd(Platform::AdSdk& sdk);
    ~AdmobInterstitialAd() override;

    void RequestAd(std::function<void(bool)> onFinishLoad);
    bool IsReady() override;
    void DestoryAd() override;
    bool ShowAd(std::function<void(bool)> call_back) override;

    static bool ShouldPopInterstitial();
    static bool FistTimeGDPR();
    // From the show until the SDK reports that the player closed the ad.
    bool OnScreen() const { return onScreen_; }

  private:
    void RaiseClosed(bool result);
    bool onScreen_ = false;
    Platform::AdSdk& sdk_;
    std::shared_ptr<Platform::FullScreenAd> ad_;
    std::vector<std::function<void(bool)>> closeListeners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class AdmobRewardedAd : public AdmobBase {
  public:
    explicit AdmobRewardedAd(Platform::AdSdk& sdk);
    ~AdmobRewardedAd() override;

    void RequestAd(std::function<void(bool)> onFinishLoad);
    bool IsReady() override;
    void DestoryAd() override;
    // The call-back receives whether the reward was earned; not called when this answers false.
    bool ShowAd(std::function<void(bool)> callBack) override;
    // From the show until the SDK reports that the player closed the ad.
    bool OnScreen() const { return onScreen_; }

  private:
    bool onScreen_ = false;
    Platform::AdSdk& sdk_;
    std::shared_ptr<Platform::FullScreenAd> ad_;
    bool earned_ = false;
    std::vector<std::function<void(bool)>> rewardListeners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GoogleAdHelper {
  public:
    static GoogleAdHelper& Instance();
    // The SDK the service talks to (not owned; it must outlive the run). Null: no SDK.
    static void Use(Platform::AdSdk* sdk);
    // Forgets the service and the once-per-run configuration (restart in place, tests).
    static void Reset();

    std::unique_ptr<AdmobBannerAd> bannerAd;
    std::unique_ptr<AdmobInterstitialAd> interstitialAd;
    std::unique_ptr<AdmobRewardedAd> rewardedAd;
    bool Initialized = false;
    bool IsInterstitialShowing = false;
    bool gdpr_started = false;

    void Initialize();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void SetBannerPosition(Platform::AdPosition position);
    bool IsBannerShowing() const;
    // The banner's height on the reference canvas, 0 without a banner.
    float BannerHeight() const;
    // The showing banner's height in window pixels, 0 when none shows.
    float ShowingBannerPixels() const;
    // A full-screen ad (interstitial or rewarded) is on the screen: shown, and not yet closed by the player.
    bool FullScreenAdShowing() const;

    void RequestInterstitialAd(std::function<void(bool)> onFinishLoad);
    void ShowInterstitial(std::function<void(bool)> interstitial_close_call_back);
    void DestroyInterstitialAd();
    void RequestRewardedAd(std::function<void(bool)> onFinishLoad);
    void ShowRewarded(std::function<void(bool)> rewarded_close_call_back);

    void StartGDPR();
    void OpenAdInspector();

    // Interstitials shown in this run (for the testers' tools).
    int ShownThisRun() const { return shownThisRun_; }

  private:
    void LoadAndShowConsentForm();
    Platform::AdSdk* sdk_ = nullptr;
    std::shared_ptr<std::shared_ptr<Platform::ConsentForm>> consentForm_ =
        std::make_shared<std::shared_ptr<Platform::ConsentForm>>();
    int shownThisRun_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs `action` on the main thread after `delaySeconds` (at once when no frame loop exists: tests of the
// rules alone). `alive` guards the owner: the action is dropped when the owner is gone.
void OnMainThread(std::function<void()> action, double delaySeconds = 0);

// The facts of the moment from the saved document and the clock.
AdFacts CurrentAdFacts();
// The configuration files, read once per run (absent when missing or malformed).
const InterstitialConfig* LoadedInterstitialConfig();
const BannerConfig& LoadedBannerConfig();

}  // namespace Spades
