#pragma once
// TransitionScene: the curtain used to (re)enter a play screen. It opens alone on the front layer, fades
// its full-screen "Background" in, swaps the default layer's screens behind it, fades out and closes.
// The fade times are layout properties: {"type": "TransitionScene", "scaleInTime": 0.3, "scaleOutTime": 0.3}.
#include <functional>
#include <string>

#include "screens/BaseScene.h"
#include "screens/MySceneManager.h"

namespace Quillmere::ScenesManager {

class TransitionScene : public BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/TransitionScene";

    double scaleInTime = 0.3;
    double scaleOutTime = 0.3;

    void ReadProperties(const nlohmann::json& properties) override;

    // Opens the screen at `address` on the default layer by navigation.
    using Opener = std::function<BaseScene*(const std::string& address)>;
    template <class T>
    static Opener OpenerOf() {
        return [](const std::string& address) -> BaseScene* {
            return MySceneManager::GetDefault().Navigation<T>(address, {}, {},
                                                              BackgroundHelper::kDefaultGray);
        };
    }

    // Waits 0.5 s; then tells the screens of the default layer that the curtain comes
    // (BaseScene::StopBeforeTransition: the play screen stops its match driver), opens the curtain alone on
    // the front layer (no effects, dimming 0) and runs its OnStart with the address. Runs on the scene
    // system's routines (it outlives the screens it swaps).
    template <class T>
    static void DelayTransition(const std::string& address) {
        StartDelayTransition(address, OpenerOf<T>());
    }
    static void StartDelayTransition(const std::string& address, Opener opener);

    // Hides the dim layer; fades the background in from transparent over scaleInTime; opens the screen
    // on the default layer; fades the background out over scaleOutTime; closes the curtain (no effects),
    // shows the dim layer (0.67, at once) and updates it. The screen is reached through the default layer.
    template <class T>
    Engine::Routine OnStart(std::string address) {
        return Run(GetNodeHandle(), std::move(address), OpenerOf<T>());
    }
    static Engine::Routine Run(Engine::NodeHandle curtain, std::string address, Opener opener);
};

}  // namespace Quillmere::ScenesManager
