#pragma once
// LoadingScene: the first screen of every run and of every restart. It prepares the services the table
// needs, then replaces itself with the partnership play screen. It runs by itself once opened.
//
// Its steps, in order (each "frame" is a wait of one frame):
//   1. the remote version check (initialisation, then the check; the rest waits for its answer);
//   2. the logger and the input-busy relay of advertisements; frame;
//   3. theme events; the cache of translation tables is emptied; the sound configuration is loaded;
//   4. sound effects muted when sound is off; the music player; frame;
//   5. unless the partnership tutorial is due, the remote content starts five seconds later; frame;
//   6. the partnership play screen by navigation (no effects, dimming 0.67), which closes this screen;
//   7. the theme-event notice when it is due.
// The screen is made with its collaborators (LoadingServices, registered by the game's composition), so
// none of its steps can be missing; the parts that later work builds are stand-ins that say so in the log.
#include <functional>
#include <string>

#include "engine/Routine.h"
#include "screens/BaseScene.h"

namespace Spades {
class AdService;
class ThemeEvents;
class VersionCheck;
}  // namespace Spades

namespace Spades::Misc {
class RemoteContentStart;
}

namespace Spades::Scenes {

// The loading screen's collaborators. The play screen is opened directly (OpenPlayScreen below).
struct LoadingServices {
    VersionCheck& versionCheck;
    AdService& ads;  // the input-busy relay
    ThemeEvents& themeEvents;
    // Step 5: the remote-content download five seconds later (the game's root).
    Misc::RemoteContentStart& remoteStart;
};

class LoadingScene : public Quillmere::ScenesManager::BaseScene {
  public:
    explicit LoadingScene(const LoadingServices& services) : services_(services) {}
    static constexpr const char* kAddress = "Layouts/LoadingScene";
    static constexpr double kRemoteContentDelay = 5.0;
    // Seconds after the sequence ends when the pictures decoded ahead that were not taken are let go.
    static constexpr double kDropDecodedAheadAfter = 5.0;
    // The longest the screen waits for the table's pictures to be decoded, and how often it looks.
    static constexpr double kTablePicturesWait = 0.5;
    static constexpr double kTablePicturesPoll = 0.002;

    // The step the sequence reached (1..7; 8 when it ended).
    int StepReached() const { return step_; }
    bool Finished() const { return step_ > 7; }

    void Start() override;

    // Step 6: the partnership play screen on the default layer by navigation (no effects, dimming 0.67).
    static void OpenPlayScreen();

  private:
    static Engine::Routine Sequence(Engine::NodeHandle self, LoadingServices services);
    LoadingServices services_;
    int step_ = 0;
};

// Registers the loading screen's layout type with its collaborators (kept by reference: they must outlive
// every loading screen; UnregisterLoadingScene before they go).
void RegisterLoadingScene(const LoadingServices& services);
void UnregisterLoadingScene();

}  // namespace Spades::Scenes
