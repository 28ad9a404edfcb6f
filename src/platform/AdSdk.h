#pragma once
// The advertising SDK as the game sees it: initialization, a banner view, interstitial and rewarded
// full-screen ads, the ad inspector and the user-consent form.
//
// Like a phone's advertising SDK, an implementation answers on threads of its own: every call-back and
// event below may arrive on any thread, and the game moves them to its main thread itself. No
// advertising SDK exists for the desktop, so the game ships SimulatedAdSdk (a house-ad network of our
// own); a phone build puts the platform's SDK behind this interface.
#include <functional>
#include <memory>
#include <string>

namespace Platform {

enum class AdPosition { Top, Bottom };

struct AdSize {
    int width = 0;   // points
    int height = 0;  // points
};

class BannerView {
  public:
    virtual ~BannerView() = default;
    // Events (any thread).
    std::function<void()> OnBannerAdLoaded;
    std::function<void(const std::string& error)> OnBannerAdLoadFailed;

    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetPosition(AdPosition position) = 0;
    virtual void Destroy() = 0;
    virtual float GetHeightInPixels() const = 0;
};

class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    // Raised when the player closed the ad (any thread).
    std::function<void()> OnAdFullScreenContentClosed;

    virtual bool CanShowAd() const = 0;
    // Shows the ad; `onRewardEarned` (rewarded ads, any thread) runs when the player has earned the reward.
    virtual void Show(std::function<void()> onRewardEarned = {}) = 0;
    virtual void Destroy() = 0;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class ConsentForm {
  public:
    virtual ~ConsentForm() = default;
    // `onDismissed` receives an empty text when the form was dismissed without error.
    virtual void Show(std::function<void(const std::string& error)> onDismissed) = 0;
};

// Shows what the SDK shows on screen. The game implements it with screens of its own; without one the
// SDK plays its ads blind (they close after their length, rewarded ones earn their reward at the end).
class AdDisplay {
  public:
    virtual ~AdDisplay() = default;
    enum class Kind { Interstitial, Rewarded, ConsentForm, Inspector };
    // Called on any thread. `picture` names the house ad's picture (may be empty). The display calls
    // `closed(watchedToTheEnd)` exactly once, on any thread.
    virtual void ShowFullScreen(Kind kind, const std::string& picture, double lengthSeconds,
                                std::function<void(bool watchedToTheEnd)> closed) = 0;
    // The banner at the bottom (or top) of the screen; an empty picture hides it.
    virtual void ShowBanner(const std::string& picture, AdPosition position, int heightPixels) = 0;
};

class AdSdk {
  public:
    virtual ~AdSdk() = default;

    // Consent flags of the mediation partners (`key` is the partner's metadata key, or empty).
    virtual void SetMediationConsent(const std::string& partner, const std::string& key, bool granted) = 0;
    virtual void SetRaiseAdEventsOnUnityMainThread(bool onMainThread) = 0;
    virtual void Initialize(std::function<void()> onInitialized) = 0;

    virtual AdSize GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) = 0;
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                         AdPosition position) = 0;
    // `loaded` receives the ad, or null and the error text.
    using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd> ad, const std::string& error)>;
    virtual void LoadInterstitialAd(const std::string& unitId, LoadCallback loaded) = 0;
    virtual void LoadRewardedAd(const std::string& unitId, LoadCallback loaded) = 0;
    virtual void OpenAdInspector(std::function<void(const std::string& error)> closed) = 0;

    virtual void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent,
                                          std::function<void(const std::string& error)> updated) = 0;
    virtual bool IsConsentFormAvailable() = 0;
    virtual ConsentStatus GetConsentStatus() = 0;
    using ConsentFormCallback =
        std::function<void(std::shared_ptr<ConsentForm> form, const std::string& error)>;
    virtual void LoadConsentForm(ConsentFormCallback loaded) = 0;
};

}  // namespace Platform
