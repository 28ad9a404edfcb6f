#include "platform/SimulatedAdSdk.h"

#include <algorithm>
#include <atomic>

#include "platform/Log.h"

namespace Platform {
namespace {

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

class SimulatedFullScreenAd : public FullScreenAd,
                              public std::enable_shared_from_this<SimulatedFullScreenAd> {
  public:
    SimulatedFullScreenAd(SimulatedAdSdk& sdk, bool rewarded, std::string picture, double length)
        : sdk_(sdk), rewarded_(rewarded), picture_(std::move(picture)), length_(length) {}

    bool CanShowAd() const override { return !shown_ && !destroyed_; }

    void Show(std::function<void()> onRewardEarned) override {
        if (!CanShowAd()) return;
        shown_ = true;
        auto self = shared_from_this();
        auto closed = [self, onRewardEarned](bool watchedToTheEnd) {
            if (self->rewarded_ && watchedToTheEnd && onRewardEarned) onRewardEarned();
            if (self->OnAdFullScreenContentClosed) self->OnAdFullScreenContentClosed();
        };
        const auto kind = rewarded_ ? AdDisplay::Kind::Rewarded : AdDisplay::Kind::Interstitial;
        if (AdDisplay* display = sdk_.Display()) {
            display->ShowFullScreen(kind, picture_, length_, closed);
        } else {
            sdk_.After(length_, [closed] { closed(true); });
        }
    }

    void Destroy() override { destroyed_ = true; }

  private:
    SimulatedAdSdk& sdk_;
    bool rewarded_;
    std::string picture_;
    double length_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> destroyed_{false};
};

class SimulatedBanner : public BannerView {
  public:
    SimulatedBanner(SimulatedAdSdk& sdk, AdPosition position) : sdk_(sdk), position_(position) {}

    void LoadAd() override {
        sdk_.After(sdk_.CurrentSettings().latencySeconds, [this, alive = alive_] {
            if (!*alive) return;
            const auto settings = sdk_.CurrentSettings();
            if (!settings.fill) {
                if (OnBannerAdLoadFailed) OnBannerAdLoadFailed("No fill");
                return;
            }
            loaded_ = true;
            Present();
            if (OnBannerAdLoaded) OnBannerAdLoaded();
        });
    }
    void Show() override {
        visible_ = true;
        Present();
    }
    void Hide() override {
        visible_ = false;
        Present();
    }
    void SetPosition(AdPosition position) override {
        position_ = position;
        Present();
    }
    void Destroy() override {
        *alive_ = false;
        visible_ = false;
        loaded_ = false;
        Present();
    }
    float GetHeightInPixels() const override {
        return loaded_ ? float(sdk_.CurrentSettings().bannerHeightPixels) : 0.f;
    }
    ~SimulatedBanner() override { *alive_ = false; }

  private:
    void Present() {
        if (AdDisplay* display = sdk_.Display()) {
            const auto settings = sdk_.CurrentSettings();
            display->ShowBanner(loaded_ && visible_ ? settings.bannerPicture : std::string(), position_,
                                settings.bannerHeightPixels);
        }
    }
    SimulatedAdSdk& sdk_;
    AdPosition position_;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> visible_{true};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

class SimulatedConsentForm : public ConsentForm {
  public:
    explicit SimulatedConsentForm(SimulatedAdSdk& sdk) : sdk_(sdk) {}
    void Show(std::function<void(const std::string& error)> onDismissed) override {
        auto done = [this, onDismissed](bool) {
            sdk_.SetConsentStatus(ConsentStatus::Obtained);
            if (onDismissed) onDismissed("");
        };
        if (AdDisplay* display = sdk_.Display())
            display->ShowFullScreen(AdDisplay::Kind::ConsentForm, "", 0, done);
        else
            sdk_.After(0, [done] { done(true); });
    }

  private:
    SimulatedAdSdk& sdk_;
};

}  // namespace

SimulatedAdSdk::SimulatedAdSdk(Settings settings, AdDisplay* display)
    : settings_(std::move(settings)), display_(display), worker_([this] { Worker(); }) {}

SimulatedAdSdk::~SimulatedAdSdk() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SimulatedAdSdk::SetSettings(const Settings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

SimulatedAdSdk::Settings SimulatedAdSdk::CurrentSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

int SimulatedAdSdk::LoadRequests() const {
    std::lock_guard lock(mutex_);
    return loadRequests_;
}

void SimulatedAdSdk::After(double delaySeconds, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back({std::chrono::steady_clock::now() + Seconds(delaySeconds), std::move(task)});
    }
    wake_.notify_all();
}

void SimulatedAdSdk::Worker() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = std::min_element(tasks_.begin(), tasks_.end(),
                                     [](const Task& a, const Task& b) { return a.due < b.due; });
        if (next->due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, next->due);
            continue;
        }
        std::function<void()> run = std::move(next->run);
        tasks_.erase(next);
        lock.unlock();
        run();
        lock.lock();
    }
}

void SimulatedAdSdk::SetMediationConsent(const std::string& partner, const std::string& key, bool granted) {
    LogInfo("AdSdk", "Mediation consent " + partner + (key.empty() ? "" : " (" + key + ")") + ": " +
                         (granted ? "granted" : "denied"));
}

void SimulatedAdSdk::SetRaiseAdEventsOnUnityMainThread(bool) {
    // The simulated network always answers on its own thread; the game moves every answer itself.
}

void SimulatedAdSdk::Initialize(std::function<void()> onInitialized) {
    After(CurrentSettings().latencySeconds, [onInitialized] {
        if (onInitialized) onInitialized();
    });
}

AdSize SimulatedAdSdk::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    return {width, std::max(50, width / 8)};
}

std::unique_ptr<BannerView> SimulatedAdSdk::CreateBannerView(const std::string&, AdSize,
                                                             AdPosition position) {
    return std::make_unique<SimulatedBanner>(*this, position);
}

void SimulatedAdSdk::Load(bool rewarded, const std::string& unitId, LoadCallback loaded) {
    const Settings settings = CurrentSettings();
    {
        std::lock_guard lock(mutex_);
        ++loadRequests_;
    }
    After(settings.latencySeconds, [this, rewarded, unitId, loaded] {
        const Settings now = CurrentSettings();
        if (!now.fill || unitId.empty()) {
            loaded(nullptr, unitId.empty() ? "No ad unit" : "No fill");
            return;
        }
        loaded(std::make_shared<SimulatedFullScreenAd>(
                   *this, rewarded, rewarded ? now.rewardedPicture : now.interstitialPicture,
                   now.adLengthSeconds),
               "");
    });
}

void SimulatedAdSdk::LoadInterstitialAd(const std::string& unitId, LoadCallback loaded) {
    Load(false, unitId, std::move(loaded));
}

void SimulatedAdSdk::LoadRewardedAd(const std::string& unitId, LoadCallback loaded) {
    Load(true, unitId, std::move(loaded));
}

void SimulatedAdSdk::OpenAdInspector(std::function<void(const std::string& error)> closed) {
    if (display_)
        display_->ShowFullScreen(AdDisplay::Kind::Inspector, "", 0, [closed](bool) {
            if (closed) closed("");
        });
    else if (closed)
        After(0, [closed] { closed("No display for the inspector"); });
}

void SimulatedAdSdk::RequestConsentInfoUpdate(bool, std::function<void(const std::string& error)> updated) {
    After(CurrentSettings().latencySeconds, [this, updated] {
        {
            std::lock_guard lock(mutex_);
            if (consent_ == ConsentStatus::Unknown)
                consent_ = settings_.consentRequired ? ConsentStatus::Required : ConsentStatus::NotRequired;
        }
        if (updated) updated("");
    });
}

bool SimulatedAdSdk::IsConsentFormAvailable() {
    std::lock_guard lock(mutex_);
    return settings_.consentRequired;
}

ConsentStatus SimulatedAdSdk::GetConsentStatus() {
    std::lock_guard lock(mutex_);
    return consent_;
}

void SimulatedAdSdk::SetConsentStatus(ConsentStatus status) {
    std::lock_guard lock(mutex_);
    consent_ = status;
}

void SimulatedAdSdk::LoadConsentForm(ConsentFormCallback loaded) {
    After(CurrentSettings().latencySeconds, [this, loaded] {
        if (!IsConsentFormAvailable()) {
            loaded(nullptr, "No consent form");
            return;
        }
        loaded(std::make_shared<SimulatedConsentForm>(*this), "");
    });
}

}  // namespace Platform
