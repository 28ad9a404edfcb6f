#include "ads/AdService.h"

#include "ads/GoogleAdHelper.h"
#include "ads/HouseAdDisplay.h"
#include "ads/MyVideoHelper.h"
#include "content/RemoteServices.h"
#include "diagnostics/MyLogger.h"
#include "platform/SimulatedAdSdk.h"
#include "screens/EscapeInputHelper.h"

namespace Spades {

namespace {
std::string& NetworkSlot() {
    static std::string network;
    return network;
}

// The service whose SDK GoogleAdHelper uses.
GameAdService*& Current() {
    // Names the newest service, so that an older one destroyed after its replacement was built
    // leaves the replacement's wrappers alone.
    static GameAdService* current = nullptr;
    return current;
}
}  // namespace

// Only stores the name; a service already built keeps the network it was constructed with.
void GameAdService::SetNetwork(std::string network) {
    NetworkSlot() = std::move(network);
}

const std::string& GameAdService::Network() {
    return NetworkSlot();
}

GameAdService::GameAdService(Engine::App& engine, const std::string& network) : engine_(engine) {
    Current() = this;
    GoogleAdHelper::Reset();
    MyVideoHelper::Reset();
    if (network.empty()) {
        GoogleAdHelper::Use(nullptr);
        return;
    }
    // Built before the SDK, which receives a raw pointer to it.
    display_ = std::make_unique<HouseAdDisplay>();
    Platform::SimulatedAdSdk::Settings settings;
    settings.network = network;
    sdk_ = std::make_unique<Platform::SimulatedAdSdk>(settings, display_.get());
    Platform::SimulatedAdSdk* sdk = sdk_.get();
    // The facts are gathered at each call, so the inspector shows current figures rather than
    // those at construction.
    display_->inspectorFacts = [sdk] {
        const Platform::SimulatedAdSdk::Settings now = sdk->CurrentSettings();
        GoogleAdHelper& ads = GoogleAdHelper::Instance();
        return std::vector<std::string>{
            "Network " + now.network,
            std::string("Started: ") + (ads.interstitialAd ? "yes" : "no"),
            "Loads asked: " + std::to_string(sdk->LoadRequests()),
            "Interstitials this run: " + std::to_string(ads.ShownThisRun()),
            std::string("Banner: ") + (ads.IsBannerShowing() ? "showing" : "none"),
        };
    };
    GoogleAdHelper::Use(sdk);
    MyLogger::LogInfo("Ads", "House-ad network " + network);
}

GameAdService::~GameAdService() {
    // The callback captures `this`, so it must be gone before the members are. Since it can then
    // no longer release the busy key, the next step does so if the key is still held.
    if (relay_) engine_.RemoveFrameCallback(relay_);
    if (holding_)
        if (auto* input = Quillmere::ScenesManager::EscapeInputHelper::Instance())
            input->RemoveBusy(kBusyKey);
    // The wrappers go before the SDK they hold, the SDK (its threads joined) before its display.
    if (Current() == this) {
        Current() = nullptr;
        GoogleAdHelper::Reset();
        MyVideoHelper::Reset();
        GoogleAdHelper::Use(nullptr);
    }
    sdk_.reset();
    display_.reset();
}

void GameAdService::InitBusyRelay() {
    if (relay_) return;  // once per run: a restart in place keeps it
    relay_ = engine_.AddFrameCallback([this](const Engine::FrameTime&) {
        const bool showing = GoogleAdHelper::Instance().FullScreenAdShowing();
        if (showing == holding_) return;
        auto* input = Quillmere::ScenesManager::EscapeInputHelper::Instance();
        // Returning before `holding_` changes makes the next frame try again, so a change is not
        // lost while the input helper is absent.
        if (!input) return;
        holding_ = showing;
        if (showing)
            input->AppendBusy(kBusyKey);
        else
            input->RemoveBusy(kBusyKey);
    });
}

void GameAdService::ShowRewarded(const std::string& placement, std::function<void(bool)> onLoadEnd,
                                 std::function<void(bool)> onClosed) {
    if (MyVideoHelper::loadingReward) {
        // A load already runs (it answers its own caller): this one has no video.
        if (onLoadEnd) onLoadEnd(false);
        return;
    }
    MyLogger::LogInfo("Ads", "Rewarded video for \"" + placement + "\"");
    // Both callbacks are wrapped because calling an empty std::function throws, and callers may
    // leave either one out.
    MyVideoHelper::ShowRewardedAd(
        [onLoadEnd](bool shown) {
            if (onLoadEnd) onLoadEnd(shown);
        },
        [onClosed](bool rewarded) {
            if (onClosed) onClosed(rewarded);
        });
}

float GameAdService::BannerHeightInPixels() {
    return GoogleAdHelper::Instance().ShowingBannerPixels();
}

void AdServiceStandIn::InitBusyRelay() {
    LogStandIn("AdService", "no advertisement can hold the back key");
}

void AdServiceStandIn::ShowRewarded(const std::string& placement, std::function<void(bool)> onLoadEnd,
                                    std::function<void(bool)> /*onClosed*/) {
    // `onClosed` is never called here, so a caller must carry on from onLoadEnd(false).
    LogStandIn("AdService", "no rewarded video for \"" + placement + "\"");
    if (onLoadEnd) onLoadEnd(false);
}

}  // namespace Spades
