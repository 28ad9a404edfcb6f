/*
 * Ties the game to the engine's life cycle: start, loss of focus, pause, return, restart and exit.
 * Starting sets up the device, loader, sound, widgets and log before opening the loading screen,
 * and a restart returns to that screen after clearing scenes and game data. Progress is saved when
 * focus is lost, and a flag shared by the focus and exit handlers avoids saving again on exit.
 * Remote content starts later through a named routine that can be queried and stopped.
 */
#include "app/App.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/screens/LoadingScene.h"
#include "content/LoaderHelper.h"
#include "content/RemoteServices.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "diagnostics/MyLogger.h"
#include "platform/Device.h"
#include "platform/PlatformLog.h"
#include "save/GameData.h"
#include "screens/dialogs/ConfirmScene.h"
#include "ui/ContentWidgets.h"

namespace Spades {

using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;

namespace {
// Starting, stopping and querying the routine all go by this one name.
constexpr const char* kRemoteContentRoutine = "RemoteContent";
}  // namespace

// Holds a plain pointer across the wait, so `remote` must live until the routine ends or is
// stopped; the destructor and RestartApplication both stop it.
Engine::Routine App::StartRemoteContentLater(RemoteContent* remote, double delay) {
    co_await Engine::Seconds(delay);
    remote->StartBackgroundSequence();
}

// Without a device object the system's own settings are used.
App::App(Engine::App& engine, RemoteContent& remote, std::unique_ptr<DeviceSettings> device)
    : Program(engine), remote_(remote), device_(device ? std::move(device) : MakeSystemDeviceSettings()) {
    scenes_ = std::make_unique<SceneSystem>(engine);
    saveNotice_ = std::make_unique<Misc::SaveProblemNotice>();
    Data::GameData::SetSaveProblemView(saveNotice_.get());
    // Runs each frame and checks for the instance, because there is none after a restart has
    // dropped it.
    saveReports_ = engine.AddFrameCallback([](const Engine::FrameTime&) {
        if (Data::GameData::Instance()) Data::GameData::ReportBackgroundSaves();
    });
}

App::~App() {
    // The frame callback and the notice view are unregistered first, as GameData holds only a
    // plain pointer to the notice. Routines stop before the scenes are destroyed, so none resumes
    // on a scene that is gone.
    GetApp().RemoveFrameCallback(saveReports_);
    Data::GameData::SetSaveProblemView(nullptr);
    Routines().StopAll();
    scenes_.reset();
}

App* App::Instance() {
    // Gives nullptr when no program is running or when it is not an App.
    return dynamic_cast<App*>(Program::Instance());
}

void App::PrepareSoundAhead() {
    const auto effects = AudioConfig::StoredAddresses();
    std::vector<std::string> clips(effects.begin(), effects.end());
    // The music clip is not among the stored effect addresses, so it is added here to be prepared
    // with them.
    clips.emplace_back(MusicManager::kMusicAddress);
    Quillmere::Helpers::AudioHelper::PrepareAhead(clips);
}

void App::RegisterUnfocusListener(const Action& action) {
    if (!action) return;
    // A listener is kept once however often it is registered, so a single removal is enough.
    if (std::find(OnAppUnfocusListeners.begin(), OnAppUnfocusListeners.end(), action) !=
        OnAppUnfocusListeners.end())
        return;
    OnAppUnfocusListeners.push_back(action);
}

void App::RemoveUnfocusListener(const Action& action) {
    std::erase(OnAppUnfocusListeners, action);
}

void App::OnAppStart() {
    _gameDataSavedWhenFocus = false;
    Engine::App& engine = GetApp();
    engine.SetTargetFrameRate(Engine::App::FrameRateForRefresh(device_->RefreshRate()));
    device_->KeepScreenOn();
    device_->LockPortrait();
    device_->SingleTouch();

    remote_.TidyTemporaryFiles();
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    loader.Init();
    // The sound output and the clips are made on a helper thread while the loading screen is drawn (begun
    // before the window opened when the game binary started it: then this does nothing).
    PrepareSoundAhead();
    loader.InstallInto(engine);
    Quillmere::UI::UIs::RegisterContentWidgets();
    MyLogger::Init();

    using Platform::PlatformLogKind;
    const Engine::Viewport& vp = engine.GetViewport();
    Platform::WritePlatformLog(PlatformLogKind::Warning, "当前使用正式机");
    Platform::WritePlatformLog(PlatformLogKind::Warning,
                               fmt::format("Screen=({},{})", vp.windowWidth, vp.windowHeight));
    Platform::WritePlatformLog(
        PlatformLogKind::Warning,
        fmt::format("safeArea=(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})",
                    static_cast<double>(vp.safeArea.x), static_cast<double>(vp.safeArea.y),
                    static_cast<double>(vp.safeArea.w), static_cast<double>(vp.safeArea.h)));
    auto language = Platform::DefaultLanguageName();
    Platform::WritePlatformLog(PlatformLogKind::Warning,
                               "systemLanguage = " + (language ? *language : "Unknow"));

    std::string sustained = device_->SustainedPerformanceMode();
    MyLogger::LogInfo("App", "sustained performance: " + sustained);

    OpenLoadingScreen();
}

void App::OpenLoadingScreen() {
    MySceneManager::GetDefault().Navigation<Scenes::LoadingScene>(Scenes::LoadingScene::kAddress, {}, {},
                                                                  kGray);
}

void App::SaveState() {
    // Game data may not exist, for example right after a restart; the bundle record is saved
    // regardless.
    if (Data::GameData::Instance()) Data::GameData::Save();
    remote_.SaveBundleRecord();
}

void App::OnAppPause() {
    // The day's log lines reach their file while the game is in the background.
    MyLogger::Flush();
}

void App::OnAppUnFocus() {
    SaveState();
    // Tells OnAppExit that the state is already saved. OnAppActive clears it, since play may
    // change the data again.
    _gameDataSavedWhenFocus = true;
    auto listeners = OnAppUnfocusListeners;  // a listener may remove itself
    for (const Action& action : listeners)
        if (action && *action) (*action)();
}

void App::OnAppActive(TimeSpan timeSpan) {
    _gameDataSavedWhenFocus = false;
    // A span equal to the limit already restarts. The return matters: RestartApplication has just
    // dropped the game data that the code below would read.
    if (timeSpan >= kRestartAfter) {
        RestartApplication();
        return;
    }
    Data::Game* current = Data::GameData::Get().GetCurrentGame();
    // Only a multiplayer game in progress needs the network, so other games resume without a
    // notice.
    if (current && current->MutilPlayer && !Platform::IsInternetReachable())
        Scenes::ConfirmScene::PopNetworkError(/*offline=*/true);
}

void App::OnAppExit() {
    // Skips the save when losing focus has already made it; waiting for the writer and flushing
    // the log happen either way.
    if (!_gameDataSavedWhenFocus) SaveState();
    // The saves still on the store's writer thread reach the file before the game goes.
    if (Data::GameData::Instance()) Data::GameData::WaitForSaves();
    MyLogger::Flush();
}

void App::RestartApplication() {
    ++restarts_;
    MyLogger::LogInfo("App", "RestartApplication");
    // Stopped first, because ScheduleRemoteContent ignores requests while the routine runs, and
    // the new session could not schedule its own.
    Routines().Stop(kRemoteContentRoutine);
    // Both scene managers are cleared before the game data is dropped, so that screens do not stay
    // open over data that is gone.
    MySceneManager::GetFront().Clear();
    MySceneManager::GetDefault().Clear();
    Data::GameData::DropInstance();
    Quillmere::Helpers::LoaderHelper::Instance().Init();
    OpenLoadingScreen();
}

void App::ScheduleRemoteContent(double delay) {
    // A second request during the wait is ignored and the first delay stands: asking for 5 seconds
    // and then for 1 still waits 5.
    if (Routines().IsRunning(kRemoteContentRoutine)) return;
    Routines().Start(kRemoteContentRoutine, StartRemoteContentLater(&remote_, delay));
}

bool App::RemoteContentScheduled() const {
    // The cast is needed only because Routines() is not const; nothing is changed. The answer
    // covers the wait, not the background sequence it starts, as the routine ends after that call.
    return const_cast<App*>(this)->Routines().IsRunning(kRemoteContentRoutine);
}

}  // namespace Spades
