#pragma once
// HouseAdDisplay: what the desktop game's ad SDK shows, drawn by the game itself over every screen.
//
//   - the banner along the bottom (or top) edge, its height in screen pixels as the SDK gives it;
//   - a full-screen interstitial with an "AD" label and a close button;
//   - the rewarded clip: a countdown to the reward and a close button; closing early earns nothing, and at
//     its end the reward is earned and the clip closes by itself;
//   - the consent form (an agree button) and the SDK's inspector (its facts, a close button).
// Calls may come from any thread: they are moved to the main thread first. While a full-screen piece
// shows, the back key is held busy and every touch below it is blocked.
#include <functional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Node.h"
#include "platform/AdSdk.h"

namespace Spades {

class HouseAdDisplay : public Platform::AdDisplay {
  public:
    static constexpr const char* kBusyKey = "house_ad_showing";
    static constexpr int kFullScreenOrder = 31000;
    static constexpr int kBannerOrder = 30500;

    // Text lines the inspector shows (the SDK's facts); read on the main thread when it opens.
    std::function<std::vector<std::string>()> inspectorFacts;

    ~HouseAdDisplay() override;

    void ShowFullScreen(Kind kind, const std::string& picture, double lengthSeconds,
                        std::function<void(bool watchedToTheEnd)> closed) override;
    void ShowBanner(const std::string& picture, Platform::AdPosition position, int heightPixels) override;

    // For tests and the testers' tools (main thread).
    Engine::Node* FullScreen() const { return fullScreen_.Get(); }
    Engine::Node* Banner() const { return banner_.Get(); }
    // Closes what shows full screen as the player's close button does.
    void CloseFullScreen();

  private:
    void Open(Kind kind, const std::string& picture, double lengthSeconds, std::function<void(bool)> closed);
    void Finish(bool watchedToTheEnd);

    Engine::NodeHandle fullScreen_;
    Engine::NodeHandle countdown_;
    Engine::NodeHandle banner_;
    Engine::App::CallbackId tick_ = 0;
    Engine::App* tickApp_ = nullptr;
    std::function<void(bool)> closed_;
    double remaining_ = 0;
    bool rewarded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Spades
