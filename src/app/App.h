#pragma once
// App: the game's application root (a Program). At start it configures the device, initialises content
// and the logger and opens the loading screen; it saves the saved-state document whenever focus is lost
// (and at exit when no such save happened since), restarts in place after an absence of 30 minutes or
// more, and shows the network dialog when focus returns to the multi-team table without a connection.
//
//   Engine::App engine(options);                     // the frame loop, window and renderer
//   auto game = Spades::StartGame(engine);           // this root, its screen stack, the loading screen
//   engine.Run();
//
// Parts of the game that are not built yet are reached through the hooks (saving the asset-bundle state
// record, the remote-content start, the network dialog); an empty hook does nothing.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/RemoteContent.h"
#include "platform/DeviceSettings.h"
#include "screens/MySceneManager.h"
#include "screens/dialogs/SaveProblemNotice.h"

namespace Spades {

class App : public Quillmere::Program {
  public:
    static constexpr auto kRestartAfter = std::chrono::minutes(30);
    static constexpr float kGray = 0.67f;

    struct Hooks {
        // Writes the saved-state document. Default: GameData::Save when a document is in memory.
        std::function<void()> saveDocument;
        // Writes the asset-bundle state record (remote bundles).
        std::function<void()> saveBundleRecord;
        // Puts kept bundle downloads in place and tidies the temporary files of remote content.
        std::function<void()> tidyRemoteContent;
        // The network-error dialog in its retry form.
        std::function<void()> showNetworkDialog;
        // The background network sequence (ad SDK start, version file, catalog, bundle check).
        std::function<void()> startRemoteContent;
    };

    // An action registered on the unfocus event; the same action object is never held twice.
    using Action = std::shared_ptr<const std::function<void()>>;
    static Action MakeAction(std::function<void()> fn) {
        return std::make_shared<const std::function<void()>>(std::move(fn));
    }

    // Builds the root on the engine app with its screen stack; nothing starts before Created().
    explicit App(Engine::App& engine, std::unique_ptr<DeviceSettings> device = nullptr);
    ~App() override;

    static App* Instance();

    Hooks hooks;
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

    // Starts the remote content (hooks.startRemoteContent) after `delay` seconds, once; a restart
    // cancels a start that has not happened yet.
    void ScheduleRemoteContent(double delay);
    bool RemoteContentScheduled() const;

    Quillmere::ScenesManager::SceneSystem& Scenes() { return *scenes_; }
    DeviceSettings& Device() { return *device_; }
    RemoteContent& Remote() { return *remote_; }

  private:
    void OpenLoadingScreen();
    void SaveState();

    std::unique_ptr<DeviceSettings> device_;
    std::unique_ptr<RemoteContent> remote_;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes_;
    // Shows on the table, for as long as it lasts, that the saved game cannot be kept.
    std::unique_ptr<Misc::SaveProblemNotice> saveNotice_;
    int restarts_ = 0;
};

// The entry point the `spades` executable calls: makes the root on the engine app and runs its start
// steps (the loading screen is open when it returns). Keep the result alive while engine.Run() runs.
std::unique_ptr<App> StartGame(Engine::App& engine, std::unique_ptr<DeviceSettings> device = nullptr);
// StartGame, then engine.Run() until the game quits, then the exit step (once, also when the loop was
// ended by RequestQuit rather than a quit notification). Returns the process exit code.
int RunGame(Engine::App& engine, std::unique_ptr<DeviceSettings> device = nullptr);

}  // namespace Spades
