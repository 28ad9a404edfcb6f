#pragma once
// App: the game's application root (a Program). At start it configures the device, initialises content
// and the logger and opens the loading screen; it saves the saved-state document whenever focus is lost
// (and at exit when no such save happened since), restarts in place after an absence of 30 minutes or
// more, and shows the network dialog when focus returns to the multi-team table without a connection.
//
//   Engine::App engine(options);                     // the frame loop, window and renderer
//   auto game = Spades::ComposeGame(engine, Spades::GameParts::Standard(engine));   // app/Composition.h
//   engine.Run();
//
// The root is made by the game's composition with its collaborators (remote content for the bundle state
// record, its tidying and the background download); the saved-state document is saved directly and the
// network dialog is the confirmation dialog's.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/DeviceSettings.h"
#include "play/PlayServices.h"
#include "screens/MySceneManager.h"
#include "screens/dialogs/SaveProblemNotice.h"

namespace Spades {

class RemoteContent;

class App : public Quillmere::Program, public Misc::RemoteContentStart {
  public:
    static constexpr auto kRestartAfter = std::chrono::minutes(30);
    static constexpr float kGray = 0.67f;

    // An action registered on the unfocus event; the same action object is never held twice.
    using Action = std::shared_ptr<const std::function<void()>>;
    static Action MakeAction(std::function<void()> fn) {
        return std::make_shared<const std::function<void()>>(std::move(fn));
    }

    // Builds the root on the engine app with its screen stack; nothing starts before Created(). `remote`
    // must outlive the root.
    App(Engine::App& engine, RemoteContent& remote, std::unique_ptr<DeviceSettings> device = nullptr);
    ~App() override;

    static App* Instance();
    // Opens the sound output and decodes the effects and the music the loading screen starts, on a helper
    // thread (once a run: a second call while it works or after it has been taken does nothing).
    static void PrepareSoundAhead();

    std::vector<Action> OnAppUnfocusListeners;  // raised in order when focus is lost
    bool _gameDataSavedWhenFocus = false;

    void RegisterUnfocusListener(const Action& action);
    void RemoveUnfocusListener(const Action& action);

    void OnAppStart() override;
    void OnAppPause() override;
    void OnAppUnFocus() override;
    void OnAppActive(TimeSpan timeSpan) override;
    void OnAppExit() override;

    // Closes the front and default layers without effects, drops the in-memory document without saving,
    // initialises the asset catalog again and opens the loading screen.
    void RestartApplication();
    int Restarts() const { return restarts_; }

    // Starts the remote content's background sequence after `delay` seconds, once; a restart cancels a
    // start that has not happened yet.
    void ScheduleRemoteContent(double delay) override;
    bool RemoteContentScheduled() const;

    Quillmere::ScenesManager::SceneSystem& Scenes() { return *scenes_; }
    DeviceSettings& Device() { return *device_; }
    // The remote content the root was made with (the debug tools reach the bundles through it).
    RemoteContent& Remote() { return remote_; }

  private:
    void OpenLoadingScreen();
    void SaveState();

    static Engine::Routine StartRemoteContentLater(RemoteContent* remote, double delay);

    RemoteContent& remote_;
    std::unique_ptr<DeviceSettings> device_;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes_;
    // Shows on the table, for as long as it lasts, that the saved game cannot be kept.
    std::unique_ptr<Misc::SaveProblemNotice> saveNotice_;
    Engine::App::CallbackId saveReports_ = 0;  // the background saves' outcomes, once a frame
    int restarts_ = 0;
};

}  // namespace Spades
