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
// Steps of parts that are not built yet run through the hooks in Steps(); an empty hook is skipped.
// Without a play-screen opener the loading screen stays (and says so in the log).
#include <functional>
#include <string>

#include "engine/Routine.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class LoadingScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/LoadingScene";
    static constexpr double kRemoteContentDelay = 5.0;

    struct Hooks {
        // The remote version check: its initialisation and then the check, as one routine.
        std::function<Engine::Routine()> versionCheck;
        // The relay that holds the back key busy while a full-screen advertisement shows.
        std::function<void()> initAdBusyRelay;
        std::function<void()> initThemeEvents;
        // Opens the partnership play screen on the default layer by navigation (no effects, 0.67).
        std::function<void()> openPlayScreen;
        // A theme event is open, its styles are not applied, its notice time has passed and the game was
        // not opened through a link.
        std::function<bool()> themeEventNoticeDue;
        std::function<void()> showThemeEventNotice;
    };
    static Hooks& Steps();

    // The step the sequence reached (1..7; 8 when it ended).
    int StepReached() const { return step_; }
    bool Finished() const { return step_ > 7; }

    void Start() override;

  private:
    static Engine::Routine Sequence(Engine::NodeHandle self);
    int step_ = 0;
};

// Registers the layout types of the game's screens (LoadingScene) and the screen sound ("SceneSound").
void RegisterGameScenes();

}  // namespace Spades::Scenes
