/*
 * Carries ad requests from the game to an SDK supplied from outside and brings the answers back as
 * main-thread steps. Initialize has to run first: the three wrappers are made only when the SDK
 * reports ready, and until then a request to load answers false. A full-screen ad is requested,
 * shown and then reported closed, and a new request discards the ad held before. The wrappers and
 * the service guard their queued steps with a shared alive flag, because a step may run after its
 * owner is gone. Showing an interstitial writes its time and count to the saved data, which the
 * placement rules read at the next decision.
 */
#include "ads/GoogleAdHelper.h"

#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/App.h"
#include "save/Game.h"
#include "save/GameData.h"

namespace Spades {

using Platform::AdPosition;

namespace {

// interstitialRead tells "file not found yet" from "found but malformed": both leave interstitial
// empty, but only the first is tried again.
struct RunConfig {
    bool interstitialRead = false;
    std::optional<InterstitialConfig> interstitial;
    std::optional<BannerConfig> banner;
};

// The loaded configurations point into this object, so pointers and references to them must not be
// kept across GoogleAdHelper::Reset, which overwrites it.
RunConfig& Config() {
    static RunConfig config;
    return config;
}

// Kept apart from the helper so that the SDK can be set before the helper exists and is still
// known after Reset.
Platform::AdSdk*& SdkSlot() {
    static Platform::AdSdk* sdk = nullptr;
    return sdk;
}

std::unique_ptr<GoogleAdHelper>& HelperSlot() {
    static std::unique_ptr<GoogleAdHelper> helper;
    return helper;
}

std::string UnitId(const char* key) {
    return Quillmere::Helpers::PlatformStringHelper::GetString(key);
}

}  // namespace

// With a frame loop the action is queued and the caller goes on first. Without one it runs inside
// this call and the delay is ignored, so callers must have their own state in order before they
// call. The action itself has to check the owner's alive flag; nothing here does.
void OnMainThread(std::function<void()> action, double delaySeconds) {
    if (Engine::App* app = Engine::App::Current()) {
        app->PostToMainThread(std::move(action), delaySeconds);
        return;
    }
    action();
}

AdFacts CurrentAdFacts() {
    AdFacts facts;
    Data::GameData& data = Data::GameData::Get();
    facts.totalMatch = data.TotalMatch;
    facts.interstitialsShown = data.interstitialAdPlayedCount;
    facts.lastInterstitial = data.lastInterstitialAdTime;
    facts.now = Data::GameData::UtcNowTicks();
    // Without a current game, or with a game that has no match yet, the round facts keep the
    // defaults of AdFacts.
    if (Data::Game* game = data.GetCurrentGame()) {
        facts.partnershipGame = dynamic_cast<Data::TeamGame*>(game) != nullptr;
        if (Data::Match* match = game->ExistingMatch()) {
            facts.round = match->Round;
            facts.state = match->State;
        }
    }
    return facts;
}

// Returns null while the file is missing and also when it is malformed. A malformed file is logged
// once and not parsed again before Reset, while a missing one is looked for at each call.
const InterstitialConfig* LoadedInterstitialConfig() {
    RunConfig& config = Config();
    if (!config.interstitialRead) {
        // Read at the first decision that finds the file, then kept for the run.
        auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(InterstitialConfig::kAddress);
        if (text) {
            config.interstitialRead = true;
            std::string error;
            config.interstitial = InterstitialConfig::Parse(*text, &error);
            if (!config.interstitial)
                MyLogger::LogError("Ads",
                                   std::string(InterstitialConfig::kAddress) + " cannot be read: " + error);
        }
    }
    return config.interstitial ? &*config.interstitial : nullptr;
}

const BannerConfig& LoadedBannerConfig() {
    RunConfig& config = Config();
    if (!config.banner) {
        auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(BannerConfig::kAddress);
        // A missing file is parsed as empty text and that result is kept too, so unlike the
        // interstitial's file it is not looked for again in this run.
        config.banner = BannerConfig::Parse(text ? *text : std::string());
    }
    return *config.banner;
}

// ---- banner ----------------------------------------------------------------------------------------

AdmobBannerAd::AdmobBannerAd(Platform::AdSdk& sdk) : sdk_(sdk) {
    // The placement rule is asked now, but the request follows a second later. Without a frame
    // loop it runs inside this constructor, which works because the members are already
    // initialised when the body starts.
    if (ShouldPopBanner())
        OnMainThread(
            [this, alive = alive_] {
                if (*alive) RequestAd();
            },
            1.0);
}

// Queued steps hold a copy of the flag, not of the wrapper. Lowering it before the view is
// destroyed makes the steps still waiting return before they touch a member.
AdmobBannerAd::~AdmobBannerAd() {
    *alive_ = false;
    if (view_) view_->Destroy();
}

bool AdmobBannerAd::ShouldPopBanner() {
    // The qualifier selects the free rule function of the policy; the bare name would find this
    // static member, which takes no arguments.
    return Spades::ShouldPopBanner(LoadedBannerConfig(), CurrentAdFacts());
}

// The first call creates the view and starts a load; later calls bring the same view back without
// a new load. DestoryAd drops the view, so the call after it starts from the beginning.
void AdmobBannerAd::RequestAd() {
    MyLogger::LogInfo("Banner 初始化");
    if (view_) {
        if (showing_) return;
        view_->Show();
        view_->SetPosition(AdPosition::Bottom);
        // The view had loaded before: it is on screen again.
        showing_ = true;
        return;
    }
    // The adaptive size follows the window's width; 1080 stands in when there is no app to ask.
    int width = 1080;
    if (Engine::App* app = Engine::App::Current()) width = app->GetViewport().windowWidth;
    const Platform::AdSize size = sdk_.GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(width);
    view_ = sdk_.CreateBannerView(UnitId("bannerView"), size, AdPosition::Bottom);
    Platform::BannerView* view = view_.get();
    // Each failed load schedules another try 30 seconds later, for as long as this view is the
    // current one. The comparison with view_ drops a retry whose view was destroyed or replaced
    // during the wait.
    view_->OnBannerAdLoadFailed = [this, alive = alive_, view](const std::string& error) {
        OnMainThread(
            [this, alive, view] {
                // A new request into the same view, when it still exists.
                if (*alive && view_.get() == view) view_->LoadAd();
            },
            30.0);
    };
    view_->OnBannerAdLoaded = [this, alive = alive_, view] {
        OnMainThread([this, alive, view] {
            if (*alive && view_.get() == view) showing_ = true;
        });
    };
    view_->LoadAd();
}

void AdmobBannerAd::DestoryAd() {
    if (view_) {
        // The handler is removed first so that destroying the view cannot schedule another retry.
        view_->OnBannerAdLoadFailed = nullptr;
        view_->Destroy();
        view_.reset();
    }
    showing_ = false;
}

// The call-back is not used; the result alone says whether the banner is on screen. With a frame
// loop, the call that starts the first load answers false, since showing_ is set by a later step.
bool AdmobBannerAd::ShowAd(std::function<void(bool)>) {
    if (showing_) return true;
    RequestAd();
    return showing_;
}

void AdmobBannerAd::HideAd(std::function<void()> call_back) {
    // The view is only hidden and stays loaded for the next RequestAd.
    if (view_) view_->Hide();
    if (call_back) call_back();
    showing_ = false;
}

void AdmobBannerAd::SetPosition(AdPosition position) {
    if (view_) view_->SetPosition(position);
}

float AdmobBannerAd::ScreenPixelHeight() const {
    return view_ ? view_->GetHeightInPixels() : 0.f;
}

float AdmobBannerAd::GetHeightInPixels() {
    if (!view_) return 0;
    const float h = view_->GetHeightInPixels();
    float W = 1080, H = 2400;
    if (Engine::App* app = Engine::App::Current()) {
        W = float(app->GetViewport().windowWidth);
        H = float(app->GetViewport().windowHeight);
    }
    if (W <= 0 || H <= 0) return 0;
    // The larger of the two scales 2400/H and 1080/W is used, compared by cross-multiplication.
    // For a 1080 x 1920 window, 1920 * 1080 = 2073600 is below 1080 * 2400 = 2592000, so a banner
    // of 150 pixels becomes 150 * 2400 / 1920 = 187.5. For 1440 x 3200 both products are equal and
    // 150 becomes 150 * 1080 / 1440 = 112.5.
    if (H * 1080 < W * 2400) return h * 2400 / H;
    return h * 1080 / W;
}

// ---- interstitial ----------------------------------------------------------------------------------

AdmobInterstitialAd::AdmobInterstitialAd(Platform::AdSdk& sdk) : sdk_(sdk) {}

AdmobInterstitialAd::~AdmobInterstitialAd() {
    *alive_ = false;
    if (ad_) ad_->Destroy();
}

bool AdmobInterstitialAd::ShouldPopInterstitial() {
    return Spades::ShouldPopInterstitial(LoadedInterstitialConfig(), CurrentAdFacts());
}

bool AdmobInterstitialAd::FistTimeGDPR() {
    return Spades::FistTimeGDPR(CurrentAdFacts());
}

// onFinishLoad gets true once the ad is stored and ready to be asked for, false when the load
// brought none. It is not called when this wrapper is destroyed before the answer arrives.
void AdmobInterstitialAd::RequestAd(std::function<void(bool)> onFinishLoad) {
    DestoryAd();
    sdk_.LoadInterstitialAd(
        UnitId("interstitial"),
        [this, alive = alive_, onFinishLoad](std::shared_ptr<Platform::FullScreenAd> ad, const std::string&) {
            OnMainThread([this, alive, onFinishLoad, ad] {
                if (!*alive) return;
                // Two requests can overlap: both clear ad_ at their start, then the first answer
                // stores its ad. The second answer must destroy that ad before it stores its own.
                DestoryAd();
                ad_ = ad;
                if (!ad_) {
                    if (onFinishLoad) onFinishLoad(false);
                    return;
                }
                Platform::FullScreenAd* raw = ad_.get();
                ad_->OnAdFullScreenContentClosed = [this, alive, raw] {
                    OnMainThread([this, alive, raw] {
                        if (!*alive) return;
                        // A late close from an ad that has since been replaced must not clear the
                        // flag of its successor.
                        if (ad_.get() == raw) onScreen_ = false;
                        RaiseClosed(true);
                        MyLogger::LogWarn("插页式广告：关闭.");
                    });
                };
                if (onFinishLoad) onFinishLoad(true);
            });
        });
}

bool AdmobInterstitialAd::IsReady() {
    return ad_ && ad_->CanShowAd();
}

void AdmobInterstitialAd::DestoryAd() {
    onScreen_ = false;
    if (ad_) {
        // Detached before Destroy, so tearing the ad down is not taken for a close by the player.
        ad_->OnAdFullScreenContentClosed = nullptr;
        ad_->Destroy();
        ad_.reset();
    }
}

void AdmobInterstitialAd::RaiseClosed(bool result) {
    // The list is emptied before anyone is called, so a listener may show another ad and register
    // a new listener without disturbing this loop.
    auto listeners = std::move(closeListeners_);
    closeListeners_.clear();
    for (auto& listener : listeners)
        if (listener) listener(result);
}

// When no ad is ready, call_back hears false before this returns. Otherwise it hears true at the
// close, and listeners left from an earlier show are dropped.
bool AdmobInterstitialAd::ShowAd(std::function<void(bool)> call_back) {
    if (!IsReady()) {
        if (call_back) call_back(false);
        return false;
    }
    closeListeners_.clear();
    closeListeners_.push_back([call_back](bool) {
        if (call_back) call_back(true);
    });
    // The listeners hear the player's close (the SDK's closed event): the game goes on behind the ad only
    // once it is gone.
    ad_->Show();
    onScreen_ = true;
    return true;
}

// ---- rewarded --------------------------------------------------------------------------------------

AdmobRewardedAd::AdmobRewardedAd(Platform::AdSdk& sdk) : sdk_(sdk) {}

AdmobRewardedAd::~AdmobRewardedAd() {
    *alive_ = false;
    if (ad_) ad_->Destroy();
}

void AdmobRewardedAd::RequestAd(std::function<void(bool)> onFinishLoad) {
    // The whole request is moved to the main thread, including the removal of the old ad. With a
    // frame loop, IsReady therefore still speaks for the old ad until this step runs.
    OnMainThread([this, alive = alive_, onFinishLoad] {
        if (!*alive) return;
        DestoryAd();
        MyLogger::LogInfo("激励广告：客户端申请.");
        sdk_.LoadRewardedAd(
            UnitId("rewardedAd"),
            [this, alive, onFinishLoad](std::shared_ptr<Platform::FullScreenAd> ad, const std::string&) {
                OnMainThread([this, alive, onFinishLoad, ad] {
                    if (!*alive) return;
                    if (!ad) {
                        if (onFinishLoad) onFinishLoad(false);
                        return;
                    }
                    ad_ = ad;
                    ad_->OnAdFullScreenContentClosed = [this, alive] {
                        OnMainThread([this, alive] {
                            if (*alive) onScreen_ = false;
                        });
                        // The reward and the close are separate reports of the SDK. The listeners
                        // wait 0.2 seconds so that a reward reported just after the close still
                        // sets earned_ in time; onScreen_ does not wait for that.
                        OnMainThread(
                            [this, alive] {
                                if (!*alive) return;
                                auto listeners = std::move(rewardListeners_);
                                rewardListeners_.clear();
                                // Copied and reset before the listeners run, so a reward counts
                                // for one show only.
                                const bool earned = earned_;
                                earned_ = false;
                                for (auto& listener : listeners)
                                    if (listener) listener(earned);
                                MyLogger::LogInfo("激励广告关闭");
                            },
                            0.2);
                    };
                    if (onFinishLoad) onFinishLoad(true);
                });
            });
    });
}

bool AdmobRewardedAd::IsReady() {
    return ad_ && ad_->CanShowAd();
}

void AdmobRewardedAd::DestoryAd() {
    onScreen_ = false;
    if (ad_) {
        ad_->OnAdFullScreenContentClosed = nullptr;
        ad_->Destroy();
        ad_.reset();
    }
}

bool AdmobRewardedAd::ShowAd(std::function<void(bool)> callBack) {
    // Cleared even when no ad is ready, so neither a reward nor a listener of an earlier show
    // carries over.
    earned_ = false;
    rewardListeners_.clear();
    if (!IsReady()) return false;
    rewardListeners_.push_back([callBack](bool earned) {
        if (callBack) callBack(earned);
    });
    ad_->Show([this, alive = alive_] {
        OnMainThread([this, alive] {
            if (*alive) earned_ = true;
        });
    });
    onScreen_ = true;
    return true;
}

// ---- the service -----------------------------------------------------------------------------------

GoogleAdHelper& GoogleAdHelper::Instance() {
    auto& helper = HelperSlot();
    if (!helper) {
        helper = std::make_unique<GoogleAdHelper>();
        helper->sdk_ = SdkSlot();
    }
    return *helper;
}

// Updates a helper that already exists as well as the slot. Wrappers already made keep a reference
// to the SDK they were built with.
void GoogleAdHelper::Use(Platform::AdSdk* sdk) {
    SdkSlot() = sdk;
    if (auto& helper = HelperSlot()) helper->sdk_ = sdk;
}

void GoogleAdHelper::Reset() {
    // The helper's own queued steps are told here, before it is deleted; the wrappers lower their
    // flags in their destructors. The SDK slot stays, so the next Instance() starts with the same
    // SDK.
    if (auto& helper = HelperSlot()) *helper->alive_ = false;
    HelperSlot().reset();
    Config() = RunConfig();
}

void GoogleAdHelper::Initialize() {
    if (Initialized) return;
    // Set before the SDK answers, so that further calls do not start it twice. Initialized
    // therefore means "started": the wrappers may still be null, and callers must test them too.
    Initialized = true;
    if (!sdk_) {
        MyLogger::LogWarn("Ads", "No advertising SDK: the game goes on without ads");
        return;
    }
    sdk_->SetMediationConsent("AppLovin", "", true);
    sdk_->SetMediationConsent("UnityAds", "gdpr.consent", true);
    sdk_->SetRaiseAdEventsOnUnityMainThread(true);
    Platform::AdSdk* sdk = sdk_;
    sdk_->Initialize([this, alive = alive_, sdk] {
        OnMainThread([this, alive, sdk] {
            if (!*alive) return;
            bannerAd = std::make_unique<AdmobBannerAd>(*sdk);
            interstitialAd = std::make_unique<AdmobInterstitialAd>(*sdk);
            rewardedAd = std::make_unique<AdmobRewardedAd>(*sdk);
        });
    });
}

void GoogleAdHelper::ShowBanner() {
    if (Data::GameData::Get().IsAdsRemoved()) return;
    if (!Initialized) {
        // This first call only starts the SDK. The banner then comes from the AdmobBannerAd
        // constructor, if the placement rule allows it.
        Initialize();
        return;
    }
    if (bannerAd) bannerAd->ShowAd({});
}

void GoogleAdHelper::HideBanner() {
    if (bannerAd) bannerAd->HideAd({});
}

void GoogleAdHelper::DestroyBanner() {
    if (bannerAd) bannerAd->DestoryAd();
}

void GoogleAdHelper::SetBannerPosition(AdPosition position) {
    if (bannerAd) bannerAd->SetPosition(position);
}

bool GoogleAdHelper::IsBannerShowing() const {
    return bannerAd && bannerAd->IsShowing();
}

float GoogleAdHelper::BannerHeight() const {
    return bannerAd ? bannerAd->GetHeightInPixels() : 0.f;
}

float GoogleAdHelper::ShowingBannerPixels() const {
    return IsBannerShowing() ? bannerAd->ScreenPixelHeight() : 0.f;
}

bool GoogleAdHelper::FullScreenAdShowing() const {
    return (interstitialAd && interstitialAd->OnScreen()) || (rewardedAd && rewardedAd->OnScreen());
}

void GoogleAdHelper::RequestInterstitialAd(std::function<void(bool)> onFinishLoad) {
    if (!interstitialAd) {
        if (onFinishLoad) onFinishLoad(false);
        return;
    }
    interstitialAd->RequestAd(std::move(onFinishLoad));
}

void GoogleAdHelper::ShowInterstitial(std::function<void(bool)> interstitial_close_call_back) {
    Data::GameData& data = Data::GameData::Get();
    if (data.IsAdsRemoved()) {
        IsInterstitialShowing = false;
        return;
    }
    if (!Initialized) {
        Initialize();
        if (interstitial_close_call_back) interstitial_close_call_back(false);
        return;
    }
    if (!interstitialAd) {
        if (interstitial_close_call_back) interstitial_close_call_back(false);
        return;
    }
    // Tells the two ways the call-back can arrive apart: during ShowAd, when no ad was ready and
    // the flag is still false, or at the close, after the flag was set below.
    auto shown = std::make_shared<bool>(false);
    const bool ok =
        interstitialAd->ShowAd([this, alive = alive_, shown, interstitial_close_call_back](bool result) {
            if (!*shown) {
                // Could not be shown: the call-back hears it once, from here.
                if (interstitial_close_call_back) interstitial_close_call_back(false);
                return;
            }
            if (interstitial_close_call_back) interstitial_close_call_back(result);
            // IsInterstitialShowing outlasts the ad by 15 seconds, while OnScreen() ends with the
            // close. Use FullScreenAdShowing to learn what is on the screen now.
            OnMainThread(
                [this, alive] {
                    if (*alive) IsInterstitialShowing = false;
                },
                15.0);
        });
    if (!ok) return;
    *shown = true;
    IsInterstitialShowing = true;
    // Counted at the show, not at the close. CurrentAdFacts hands both saved values to the
    // placement rules.
    data.lastInterstitialAdTime = Data::GameData::UtcNowTicks();
    data.interstitialAdPlayedCount += 1;
    shownThisRun_ += 1;
}

void GoogleAdHelper::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->DestoryAd();
    IsInterstitialShowing = false;
}

void GoogleAdHelper::RequestRewardedAd(std::function<void(bool)> onFinishLoad) {
    if (!rewardedAd) {
        if (onFinishLoad) onFinishLoad(false);
        return;
    }
    rewardedAd->RequestAd(std::move(onFinishLoad));
}

void GoogleAdHelper::ShowRewarded(std::function<void(bool)> rewarded_close_call_back) {
    if (!Initialized) {
        Initialize();
        if (rewarded_close_call_back) rewarded_close_call_back(false);
        return;
    }
    // The wrapper does not call back when it answers false, so the refusal is reported here, and
    // the caller hears it once.
    if (!rewardedAd || !rewardedAd->ShowAd(rewarded_close_call_back)) {
        if (rewarded_close_call_back) rewarded_close_call_back(false);
    }
}

void GoogleAdHelper::StartGDPR() {
    if (gdpr_started) return;
    gdpr_started = true;
    if (!sdk_) return;
    sdk_->RequestConsentInfoUpdate(false, [this, alive = alive_](const std::string& error) {
        OnMainThread([this, alive, error] {
            // An empty error text means success; after a failed update no form is loaded.
            if (!*alive || !error.empty()) return;
            if (sdk_ && sdk_->IsConsentFormAvailable()) LoadAndShowConsentForm();
        });
    });
}

// Repeats itself: each form dismissed without an error leads to another load, and the chain ends
// when the status is no longer Required or a step fails. consentForm_ keeps the form alive after
// the step that showed it has ended.
void GoogleAdHelper::LoadAndShowConsentForm() {
    if (!sdk_) return;
    sdk_->LoadConsentForm(
        [this, alive = alive_](std::shared_ptr<Platform::ConsentForm> form, const std::string&) {
            OnMainThread([this, alive, form] {
                if (!*alive || !form || !sdk_) return;
                *consentForm_ = form;
                if (sdk_->GetConsentStatus() != Platform::ConsentStatus::Required) return;
                form->Show([this, alive](const std::string& error) {
                    OnMainThread([this, alive, error] {
                        if (*alive && error.empty()) LoadAndShowConsentForm();
                    });
                });
            });
        });
}

void GoogleAdHelper::OpenAdInspector() {
    if (!sdk_) {
        MyLogger::LogWarn("Ads", "No advertising SDK: no inspector");
        return;
    }
    sdk_->OpenAdInspector([](const std::string& error) {
        // Captures nothing of the helper, so it needs no alive check.
        if (!error.empty()) OnMainThread([error] { MyLogger::LogWarn("Ads", "Ad inspector: " + error); });
    });
}

}  // namespace Spades
