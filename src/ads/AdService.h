#pragma once
// AdService: what the game asks of its advertising outside the round result (the rewarded video of the
// redeal, the banner's height and the relay that holds the back key while a full-screen advertisement
// shows; the round result's interstitial and banner steps are Scenes::RoundResultAds, results screen). The
// game is composed with one (app/Composition.h): GameAdService, the house ads of the desktop game.
//
// All calls come on the main thread; call-backs run on the main thread, each at most once.
#include <functional>
#include <memory>
#include <string>

#include "engine/App.h"

namespace Platform {
class SimulatedAdSdk;
}

namespace Spades {

class AdService {
  public:
    virtual ~AdService() = default;

    // Loading step: the relay that holds the back key busy while a full-screen advertisement shows.
    virtual void InitBusyRelay() = 0;

    // A rewarded video for a placement ("redeal" of the bid dialog). onLoadEnd(false) when loading ends
    // without a video (onClosed is then never called); onLoadEnd(true) when a video is about to show, then
    // onClosed(rewarded) when it is closed. Nothing is ever rewarded without a video.
    virtual void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                              std::function<void(bool rewarded)> onClosed) = 0;

    // Height in pixels of the banner showing at the bottom of the screen (0 when none).
    virtual float BannerHeightInPixels() = 0;
};

class HouseAdDisplay;

// The game's advertising: the service of GoogleAdHelper and MyVideoHelper (placement rules, the load with
// its time-out and the input-busy gate) on the desktop's SDK, SimulatedAdSdk, which asks the house-ad
// network at `network` ("http://127.0.0.1:PORT", spades-ad-network) and draws what it shows with
// HouseAdDisplay. Without a network no SDK exists: every load fails at once and the game goes on without
// ads. It hands its SDK to GoogleAdHelper while it lives (one at a time); the SDK starts once per run,
// at the loading screen's background sequence (AssetbundleHelper::NetworkActivity).
class GameAdService : public AdService {
  public:
    // The back key's busy key while a full-screen ad shows.
    static constexpr const char* kBusyKey = "full_screen_ad";

    GameAdService(Engine::App& engine, const std::string& network);
    ~GameAdService() override;
    GameAdService(const GameAdService&) = delete;
    GameAdService& operator=(const GameAdService&) = delete;

    void InitBusyRelay() override;
    void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                      std::function<void(bool rewarded)> onClosed) override;
    float BannerHeightInPixels() override;

    // Null without a network.
    Platform::SimulatedAdSdk* Sdk() const { return sdk_.get(); }
    HouseAdDisplay* Display() const { return display_.get(); }

    // The network the standard composition's service asks (spades --ad-network or SPADES_AD_NETWORK);
    // empty: none.
    static void SetNetwork(std::string network);
    static const std::string& Network();

  private:
    Engine::App& engine_;
    std::unique_ptr<HouseAdDisplay> display_;
    std::unique_ptr<Platform::SimulatedAdSdk> sdk_;
    Engine::App::CallbackId relay_ = 0;
    bool holding_ = false;
};

// No advertisement is ever shown: no video (the dialog says "no_video"), no banner.
class AdServiceStandIn : public AdService {
  public:
    void InitBusyRelay() override;
    void ShowRewarded(const std::string& placement, std::function<void(bool videoShown)> onLoadEnd,
                      std::function<void(bool rewarded)> onClosed) override;
    float BannerHeightInPixels() override { return 0; }
};

}  // namespace Spades
