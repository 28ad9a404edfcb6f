/*
 * Plays the part of an ad network: full-screen ads, banners and consent are answered from the
 * settings, or fetched over HTTP when settings.network is set. Timed answers go through After to
 * one worker thread, while a web request runs on a thread of its own, so callbacks arrive from
 * those threads or from the display. Settings, consent status, tasks and request threads are
 * shared under mutex_, which is not held while callbacks run. Ads, banners and consent forms keep
 * a plain reference to the SDK, so it must outlive them.
 */
#include "platform/SimulatedAdSdk.h"

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/CurlLibrary.h"
#include "platform/Log.h"

namespace Platform {
namespace {

// A negative delay counts as zero, so such a task is due at once.
std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

// One ad for one showing: a second Show does nothing, nor does one after Destroy. Instances must
// be owned by a shared_ptr, as Load makes them, because Show calls shared_from_this.
class SimulatedFullScreenAd : public FullScreenAd,
                              public std::enable_shared_from_this<SimulatedFullScreenAd> {
  public:
    SimulatedFullScreenAd(SimulatedAdSdk& sdk, bool rewarded, std::string picture, double length)
        : sdk_(sdk), rewarded_(rewarded), picture_(std::move(picture)), length_(length) {}

    bool CanShowAd() const override { return !shown_ && !destroyed_; }

    void Show(std::function<void()> onRewardEarned) override {
        if (!CanShowAd()) return;
        shown_ = true;
        // The closing callback holds the ad, so it lives until the display or the timer has closed
        // it, even if the game drops its own pointer earlier.
        auto self = shared_from_this();
        auto closed = [self, onRewardEarned](bool watchedToTheEnd) {
            // The reward comes before the closed event, so a handler of the latter can already
            // count on it. An interstitial, or a rewarded ad left early, earns none.
            if (self->rewarded_ && watchedToTheEnd && onRewardEarned) onRewardEarned();
            if (self->OnAdFullScreenContentClosed) self->OnAdFullScreenContentClosed();
        };
        const auto kind = rewarded_ ? AdDisplay::Kind::Rewarded : AdDisplay::Kind::Interstitial;
        if (AdDisplay* display = sdk_.Display()) {
            display->ShowFullScreen(kind, picture_, length_, closed);
        } else {
            // With no display nobody can leave early, so the ad counts as watched to the end after
            // length_ seconds.
            sdk_.After(length_, [closed] { closed(true); });
        }
    }

    // Blocks a later Show; an ad already showing still runs its closing callbacks.
    void Destroy() override { destroyed_ = true; }

  private:
    SimulatedAdSdk& sdk_;
    bool rewarded_;
    std::string picture_;
    double length_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> destroyed_{false};
};

// A banner appears once it is both loaded and visible. Changes of state, position or picture go
// through Present, which hands the display the whole current state rather than the change.
class SimulatedBanner : public BannerView {
  public:
    SimulatedBanner(SimulatedAdSdk& sdk, AdSize size, AdPosition position)
        : sdk_(sdk), position_(position), height_(size.height) {}

    void LoadAd() override {
        // The callback copies the pointer to the alive flag, so the flag can be read even when the
        // banner is gone, and an answer that finds it false touches no member. Destroy clears the
        // flag for good, so answers to later loads are dropped as well.
        sdk_.AskForAd("banner", "", [this, alive = alive_](SimulatedAdSdk::NetworkAd answer) {
            if (!*alive) return;
            // A failed reload leaves loaded_ and picture_ alone, so a banner loaded earlier stays
            // up.
            if (!answer.fill) {
                if (OnBannerAdLoadFailed) OnBannerAdLoadFailed(answer.error);
                return;
            }
            if (!answer.creative.empty()) picture_ = answer.creative;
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
        // Both flags are cleared before Present, so that it passes the display an empty picture.
        visible_ = false;
        loaded_ = false;
        Present();
    }
    float GetHeightInPixels() const override { return loaded_ ? float(Height()) : 0.f; }
    ~SimulatedBanner() override { *alive_ = false; }

  private:
    // Until the banner is loaded and visible, the display gets an empty picture name. A loaded
    // banner without a picture of its own takes the one in the settings at this moment.
    void Present() {
        if (AdDisplay* display = sdk_.Display()) {
            const auto settings = sdk_.CurrentSettings();
            display->ShowBanner(
                loaded_ && visible_ ? (picture_.empty() ? settings.bannerPicture : picture_) : std::string(),
                position_, Height());
        }
    }
    // The adaptive size asked for; without one the settings' height.
    int Height() const { return height_ > 0 ? height_ : sdk_.CurrentSettings().bannerHeightPixels; }
    SimulatedAdSdk& sdk_;
    AdPosition position_;
    int height_;
    std::atomic<bool> loaded_{false};
    // Starts true, so a banner appears as soon as it is loaded, without a call of Show.
    std::atomic<bool> visible_{true};
    std::string picture_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

class SimulatedConsentForm : public ConsentForm {
  public:
    explicit SimulatedConsentForm(SimulatedAdSdk& sdk) : sdk_(sdk) {}
    void Show(std::function<void(const std::string& error)> onDismissed) override {
        // The flag from the display is ignored: whichever way the form closes, consent becomes
        // Obtained. It is stored before onDismissed runs, so the handler reads the new status.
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

// The worker starts running during construction, so the members Worker uses (mutex_, wake_,
// tasks_, stopping_) must be initialised before worker_, which their order of declaration decides.
SimulatedAdSdk::SimulatedAdSdk(Settings settings, AdDisplay* display)
    : settings_(std::move(settings)), display_(display), worker_([this] { Worker(); }) {}

SimulatedAdSdk::~SimulatedAdSdk() {
    {
        // Set under the lock so that Worker cannot check stopping_, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Makes running transfers give up through Abort, so the joins below need not wait for the full
    // web timeout.
    stopWeb_ = true;
    wake_.notify_all();
    worker_.join();
    for (auto& request : requests_) request.thread.join();
}

void SimulatedAdSdk::SetSettings(const Settings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

// Returns a copy, so callers can go on reading it without the lock while SetSettings replaces the
// original.
SimulatedAdSdk::Settings SimulatedAdSdk::CurrentSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

int SimulatedAdSdk::LoadRequests() const {
    std::lock_guard lock(mutex_);
    return loadRequests_;
}

// Runs the task on the worker thread once the delay has passed. Tasks share that thread, so a slow
// one holds up the rest, and those still waiting when the SDK is destroyed are dropped unrun.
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
        // Chosen afresh on each pass, because After may have added an earlier task during the
        // wait. Among equal due times the one added first wins.
        auto next = std::min_element(tasks_.begin(), tasks_.end(),
                                     [](const Task& a, const Task& b) { return a.due < b.due; });
        if (next->due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, next->due);
            continue;
        }
        // The task is moved out and erased before the lock is released, since After may change
        // tasks_ while it runs. The lock must be off during the run because tasks take mutex_
        // themselves, for instance through CurrentSettings.
        std::function<void()> run = std::move(next->run);
        tasks_.erase(next);
        lock.unlock();
        run();
        lock.lock();
    }
}

// The choice is logged and not stored, so it has no effect on which ads come.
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

// Adding 540, half the divisor, rounds the height to the nearest pixel: width 1080 gives 168, and
// width 320 gives 54300 / 1080 = 50.
AdSize SimulatedAdSdk::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    // The house banners are drawn 1080 x 168: the slot has their proportions (and at least 50 high).
    return {width, std::max(50, (width * 168 + 540) / 1080)};
}

// The unit id is not used; the banner asks for its ad with an empty one.
std::unique_ptr<BannerView> SimulatedAdSdk::CreateBannerView(const std::string&, AdSize size,
                                                             AdPosition position) {
    return std::make_unique<SimulatedBanner>(*this, size, position);
}

namespace {

// curl takes a return value other than the number of bytes offered as a write error and ends the
// transfer, so an oversized answer arrives as a failure, not as a cut-off body.
size_t AppendBody(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    if (body->size() + size * count > 64 * 1024) return 0;  // an ad answer is small: refuse anything else
    body->append(data, size * count);
    return size * count;
}

// A non-zero result tells curl to abort the transfer.
int Abort(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

}  // namespace

// Fetches a path of the network on a new thread and calls done there, with the body after a 200
// answer, else with no body and the reason.
void SimulatedAdSdk::Request(std::string path,
                             std::function<void(std::optional<std::string> body, std::string error)> done) {
    // CurrentSettings takes mutex_ itself, so it is called before this function locks it.
    const std::string url = CurrentSettings().network + path;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    // Once destruction has begun no thread is started, and done is not called.
    if (stopping_) return;
    // Finished request threads are joined as new ones start.
    for (auto it = requests_.begin(); it != requests_.end();) {
        // The flag is set as the thread's last step, so this join hardly waits. A request made
        // from inside a done callback does not try to join its own thread, whose flag is still
        // false.
        if (it->finished->load()) {
            it->thread.join();
            it = requests_.erase(it);
        } else {
            ++it;
        }
    }
    // Started and stored under the same lock that guards stopping_, so the destructor finds every
    // thread that got past the check above.
    requests_.push_back({std::thread([this, url, done, finished] {
                             std::string body;
                             std::string error;
                             long status = 0;
                             const CurlLibrary* api = CurlLibrary::Get(&error);
                             CURL* curl = api ? api->easy_init() : nullptr;
                             if (!api) {
                                 error = "No web client: " + error;
                             } else if (!curl) {
                                 error = "No web client";
                             } else {
                                 api->easy_setopt(curl, CURLOPT_URL, url.c_str());
                                 api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
                                 api->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
                                 api->easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
                                 api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
                                 // Keeps curl from using signals for its timeouts, which does not
                                 // work well with several threads.
                                 api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                                 api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
                                 // curl calls the progress function just when NOPROGRESS is 0;
                                 // without this line Abort would never run.
                                 api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
                                 api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Abort);
                                 api->easy_setopt(curl, CURLOPT_XFERINFODATA, &stopWeb_);
                                 const CURLcode code = api->easy_perform(curl);
                                 // Must be read before easy_cleanup, which frees the handle.
                                 api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                                 api->easy_cleanup(curl);
                                 if (code != CURLE_OK)
                                     error = api->easy_strerror(code);
                                 else if (status != 200)
                                     error = "HTTP " + std::to_string(status);
                             }
                             // During shutdown the answer is dropped, because the objects waiting
                             // for it may be going away too.
                             if (!stopWeb_)
                                 done(error.empty() ? std::optional<std::string>(body) : std::nullopt, error);
                             *finished = true;
                         }),
                         finished});
}

// Gets one ad answer, from the settings when no network is set and from the web otherwise. Both
// ways end in answered, called on the worker or the request thread; the exception is shutdown,
// when it may not be called.
void SimulatedAdSdk::AskForAd(const std::string& format, const std::string& unitId,
                              std::function<void(NetworkAd)> answered) {
    const Settings settings = CurrentSettings();
    if (settings.network.empty()) {
        After(settings.latencySeconds, [this, format, answered] {
            // Read again when the answer is due, so a change of fill or pictures made during the
            // latency already counts.
            const Settings now = CurrentSettings();
            NetworkAd ad;
            ad.fill = now.fill;
            ad.length = now.adLengthSeconds;
            ad.creative = format == "banner"     ? now.bannerPicture
                          : format == "rewarded" ? now.rewardedPicture
                                                 : now.interstitialPicture;
            if (!ad.fill) ad.error = "No fill";
            answered(ad);
        });
        return;
    }
    Request("/v1/ad?format=" + format + "&unit=" + unitId,
            [format, answered](std::optional<std::string> body, std::string error) {
                NetworkAd ad;
                if (!body) {
                    ad.error = error;
                    LogWarn("AdSdk", "The ad network did not answer a " + format + " request: " + error);
                    answered(ad);
                    return;
                }
                // With exceptions switched off, a malformed body gives a discarded value, which is
                // not an object and so ends in the error below.
                nlohmann::json json = nlohmann::json::parse(*body, nullptr, false);
                if (!json.is_object()) {
                    ad.error = "The ad network's answer is not JSON";
                    answered(ad);
                    return;
                }
                ad.fill = json.value("fill", false);
                ad.error = json.value("error", ad.fill ? "" : "No fill");
                if (auto it = json.find("creative"); it != json.end() && it->is_string()) ad.creative = *it;
                // A length of 0.2 becomes 0.5 and one of 90 becomes 60; a missing or non-numeric
                // one leaves the default of NetworkAd.
                if (auto it = json.find("length"); it != json.end() && it->is_number())
                    ad.length = std::clamp(it->get<double>(), 0.5, 60.0);
                // rfind from position 0 tests for the prefix alone. A filled answer without a
                // creative fails it too and turns into no fill.
                if (ad.fill && ad.creative.rfind("HouseAds/", 0) != 0) {
                    // Only the game's own house-ad pictures are shown.
                    ad.fill = false;
                    ad.error = "Unknown creative";
                }
                answered(ad);
            });
}

// Counts the request before anything can fail, so LoadRequests includes those without an ad unit.
void SimulatedAdSdk::Load(bool rewarded, const std::string& unitId, LoadCallback loaded) {
    {
        std::lock_guard lock(mutex_);
        ++loadRequests_;
    }
    if (unitId.empty()) {
        // Goes through After so that the callback comes from the worker thread, as other answers
        // do, and not from inside the caller's own call.
        After(0, [loaded] { loaded(nullptr, "No ad unit"); });
        return;
    }
    AskForAd(rewarded ? "rewarded" : "interstitial", unitId, [this, rewarded, loaded](NetworkAd answer) {
        if (!answer.fill) {
            loaded(nullptr, answer.error.empty() ? "No fill" : answer.error);
            return;
        }
        // The shared_ptr made here is what lets the ad's Show call shared_from_this.
        loaded(std::make_shared<SimulatedFullScreenAd>(*this, rewarded, answer.creative, answer.length), "");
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

// Brings the consent requirement up to date, from the network or from the settings after the
// latency. The flag passed in is ignored.
void SimulatedAdSdk::RequestConsentInfoUpdate(bool, std::function<void(const std::string& error)> updated) {
    if (!CurrentSettings().network.empty()) {
        Request("/v1/consent", [this, updated](std::optional<std::string> body, std::string error) {
            if (!body) {
                if (updated) updated(error);
                return;
            }
            nlohmann::json json = nlohmann::json::parse(*body, nullptr, false);
            const bool required = json.is_object() && json.value("required", false);
            {
                std::lock_guard lock(mutex_);
                // Overwrites the setting itself, since IsConsentFormAvailable decides by it.
                settings_.consentRequired = required;
                // Just an Unknown status is replaced, so a repeated update does not undo consent
                // already Obtained.
                if (consent_ == ConsentStatus::Unknown)
                    consent_ = required ? ConsentStatus::Required : ConsentStatus::NotRequired;
            }
            // Called after the lock's block has ended, so the handler can ask for
            // GetConsentStatus, which takes mutex_.
            if (updated) updated("");
        });
        return;
    }
    After(CurrentSettings().latencySeconds, [this, updated] {
        {
            std::lock_guard lock(mutex_);
            if (consent_ == ConsentStatus::Unknown)
                consent_ = settings_.consentRequired ? ConsentStatus::Required : ConsentStatus::NotRequired;
        }
        if (updated) updated("");
    });
}

// Goes by the setting and not by the status, so the form stays available after consent was
// obtained, for a player who wants to open it again.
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
    // Availability is checked when the task runs, so a consent update that finishes during the
    // latency still counts.
    After(CurrentSettings().latencySeconds, [this, loaded] {
        if (!IsConsentFormAvailable()) {
            loaded(nullptr, "No consent form");
            return;
        }
        loaded(std::make_shared<SimulatedConsentForm>(*this), "");
    });
}

}  // namespace Platform
