#pragma once
// The one set-up of the tests that open screens (tests/table, tests/dialogs, tests/app, tests/play):
// a manual-clock engine app with the screen stack, over the build's packaged content (or a writable copy
// of it, or an empty content folder the test fills), a fresh data folder with its own preference store
// and saved-state document, a silent sound output, English texts, and recording collaborators for every
// screen that is made with them (PlayServices, LoadingServices, GameParts).
//
//   class MyTest : public ::testing::Test {
//       TestHarness::ScreenHarness h{"my-test", {.content = TestHarness::Content::Copy}};
//   };
//   h.OpenPlayScreen();   h.Tap(node);   h.Run(0.5);
//
// The destructor puts back every class-wide service it touched (content root, sound, music, the document
// and its store, the logger, the clocks, the network override, the registered screen types).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdService.h"
#include "app/App.h"
#include "app/Composition.h"
#include "app/MenuServices.h"
#include "app/Program.h"
#include "app/TableLinks.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/LoadingScene.h"
#include "content/LoaderHelper.h"
#include "content/LoaderTextAssets.h"
#include "content/RemoteServices.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/App.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/AudioDevice.h"
#include "platform/DataFolder.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "play/PlayDriver.h"
#include "play/PlayServices.h"
#include "play/table/PlayScene.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "support/OffscreenWindow.h"
#include "support/TestFiles.h"
#include "ui/ContentWidgets.h"

namespace TestHarness {

namespace fs = std::filesystem;

// ---- recording collaborators -------------------------------------------------------------------------

struct FakeDriver : Spades::Misc::TableDriver {
    int starts = 0;
    std::function<void(Spades::Scenes::PlayScene&)> start;  // absent: no driver (the table alone)
    void StartDriver(Spades::Scenes::PlayScene& scene) override {
        ++starts;
        if (start) start(scene);
    }
};

struct FakeMenu : Spades::Scenes::MenuScreen {
    int opened = 0;
    void OpenMenu() override { ++opened; }
};

struct FakeThemeEvents : Spades::ThemeEvents {
    std::string eventStyle;                        // the style that is the event's table
    std::optional<Spades::ThemeEventTable> table;  // its look
    bool noticeOpen = false;
    int inits = 0, notices = 0;
    void Init() override { ++inits; }
    std::optional<Spades::ThemeEventTable> EventTable(const std::string& style) override {
        return style == eventStyle ? table : std::nullopt;
    }
    bool NoticeOpen() override { return noticeOpen; }
    void ShowNotice() override { ++notices; }
};

struct FakeAds : Spades::AdService {
    int relays = 0, rewardedAsks = 0;
    // How a rewarded request ends; absent: no video.
    std::function<void(std::function<void(bool)>& onLoadEnd, std::function<void(bool)>& onClosed)> rewarded;
    void InitBusyRelay() override { ++relays; }
    void ShowRewarded(const std::string&, std::function<void(bool)> onLoadEnd,
                      std::function<void(bool)> onClosed) override {
        ++rewardedAsks;
        if (rewarded)
            rewarded(onLoadEnd, onClosed);
        else if (onLoadEnd)
            onLoadEnd(false);
    }
    float BannerHeightInPixels() override { return 0; }
};

struct FakeRemoteStart : Spades::Misc::RemoteContentStart {
    std::vector<double> delays;
    void ScheduleRemoteContent(double delay) override { delays.push_back(delay); }
};

struct FakeRemote : Spades::RemoteContent {
    int tidies = 0, records = 0, starts = 0;
    void TidyTemporaryFiles() override { ++tidies; }
    void SaveBundleRecord() override { ++records; }
    void StartBackgroundSequence() override { ++starts; }
};

struct FakeVersionCheck : Spades::VersionCheck {
    int runs = 0;
    std::function<Engine::Routine()> run;  // absent: answers at once
    Engine::Routine Run() override {
        ++runs;
        if (run) return run();
        return {};
    }
};

// The round result screens' host: the rating prompt closes at once; no ad is due.
struct FakeResults : Spades::Scenes::RoundResultHost {
    int ratings = 0;
    Spades::Scenes::AdPlacementStandIn ads;
    void OpenRating(std::function<void()> completion) override {
        ++ratings;
        if (completion) completion();
    }
    Spades::Scenes::RoundResultAds& Ads() override { return ads; }
};

// Every collaborator a screen of the tests is made with.
struct Fakes {
    FakeDriver driver;
    FakeMenu menu;
    FakeThemeEvents themes;
    FakeAds ads;
    FakeRemoteStart remoteStart;
    FakeRemote remote;
    FakeVersionCheck versionCheck;
    FakeResults results;
    Spades::Misc::PlayServices Play() { return {driver, menu, themes, ads, remoteStart, results}; }
    Spades::Scenes::LoadingServices Loading() { return {versionCheck, ads, themes, remoteStart}; }
};

// The play screens registered with the game's match driver and recording collaborators around the table
// (for fixtures that make their own app and screen stack). Unregistered when it goes.
struct GameTableScreens {
    Fakes fakes;
    Spades::Misc::GameTableDriver driver{fakes.remote, fakes.remoteStart};
    Spades::Misc::PlayServices services{driver,    fakes.menu,        fakes.themes,
                                        fakes.ads, fakes.remoteStart, fakes.results};
    GameTableScreens() { Spades::Scenes::RegisterPlayScenes(services); }
    ~GameTableScreens() { Spades::Scenes::UnregisterPlayScenes(); }
    GameTableScreens(const GameTableScreens&) = delete;
    GameTableScreens& operator=(const GameTableScreens&) = delete;
};

struct NoThemeStyles : Spades::Scenes::ThemeStyleSource {
    std::optional<Spades::Scenes::ThemeEventStyles> OpenEventStyles() override { return std::nullopt; }
};

// Game parts that record, for composing the root in tests (each points at its own fake; the composed
// game owns them, the test reads them through the returned pointers).
struct RecordingParts {
    Spades::GameParts parts;
    FakeRemote* remote = nullptr;
    FakeVersionCheck* versionCheck = nullptr;
    FakeThemeEvents* themes = nullptr;
    FakeAds* ads = nullptr;
    FakeMenu* menu = nullptr;
    static RecordingParts Make() {
        RecordingParts r;
        auto remote = std::make_unique<FakeRemote>();
        auto version = std::make_unique<FakeVersionCheck>();
        auto themes = std::make_unique<FakeThemeEvents>();
        auto ads = std::make_unique<FakeAds>();
        auto menu = std::make_unique<FakeMenu>();
        r.remote = remote.get();
        r.versionCheck = version.get();
        r.themes = themes.get();
        r.ads = ads.get();
        r.menu = menu.get();
        r.parts.remoteContent = std::move(remote);
        r.parts.versionCheck = std::move(version);
        r.parts.themeEvents = std::move(themes);
        r.parts.ads = std::move(ads);
        r.parts.customization = std::make_unique<Spades::GameCustomization>();
        r.parts.debugMenu = std::make_unique<Spades::GameDebugMenu>();
        r.parts.menu = std::move(menu);
        r.parts.themeStyles = std::make_shared<NoThemeStyles>();
        r.parts.resultAds = std::make_unique<Spades::Scenes::AdPlacementStandIn>();
        r.parts.results = std::make_unique<Spades::TableResultHost>(*r.parts.resultAds);
        r.parts.textAssets = std::make_unique<Quillmere::Helpers::LoaderTextAssets>();
        return r;
    }
};

// Lines of the logging facade (every tag and level) while alive.
struct LogLines {
    std::vector<std::string> lines;  // "tag: message"
    Platform::ScopedLogListener listener{[this](const Platform::LogRecord& r) {
        lines.push_back(std::string(r.tag) + ": " + std::string(r.message));
    }};
    bool Contains(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& part) const {
        int n = 0;
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
};

// ---- the harness -------------------------------------------------------------------------------------

enum class Content {
    Packaged,  // the build's packaged content, read in place
    Copy,      // a writable copy of it (tests add layouts)
    Empty,     // an empty folder the test fills
};

struct Options {
    Content content = Content::Packaged;
    bool window = false;  // draw through an offscreen software window (pictures); else nothing is drawn
    int width = 1080, height = 2400;
    bool scenes = true;            // the screen stack
    bool manualWallClock = false;  // Program's wall clock moved by Advance
};

class ScreenHarness {
  public:
    static constexpr double kFrame = 1.0 / 120;

    explicit ScreenHarness(const std::string& name, Options options = {}) : options_(options) {
        data = TestFiles::FreshFolder(name, "data");
        Platform::SetDataFolder(data.string());
        Spades::MyLogger::SetDataFolder(data.string());
        if (options.content == Content::Packaged) {
            content = fs::path(SPADES_BINARY_DIR) / "assets";
        } else {
            content = TestFiles::FreshFolder(name, "content");
            ownsContent_ = true;
            if (options.content == Content::Copy)
                fs::copy(fs::path(SPADES_BINARY_DIR) / "assets", content,
                         fs::copy_options::recursive | fs::copy_options::skip_existing);
        }
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(content.string());
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Localization::LanguageConfig::SelectLanguage("English");
        Quillmere::Localization::LocalizationHelper::Clear();
        std::string error;
        store = Platform::PrefsStore::Open((data / "prefs.sqlite").string(), &error);
        EXPECT_TRUE(store) << error;
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetStore(store.get());
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        if (options.manualWallClock) {
            now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
            Quillmere::Program::SetClock([this] { return now; });
        }
        MakeApp();
    }

    ~ScreenHarness() {
        game.reset();
        scenes.reset();
        app.reset();
        window.reset();
        Spades::Scenes::UnregisterPlayScenes();
        Spades::Scenes::UnregisterLoadingScene();
        Spades::Misc::SetDriverSettings({});
        Spades::MusicManager::DestroyInstance();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        if (options_.manualWallClock) Quillmere::Program::SetClock({});
        Platform::SetInternetReachabilityOverride(std::nullopt);
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetStore(nullptr);
        Spades::Data::MatchSettings::SetCurrent(nullptr);
        Spades::MyLogger::Shutdown();
        store.reset();
        Platform::PrefsStore::SetDefault(nullptr);  // the next test opens its own data folder
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        std::error_code ec;
        if (ownsContent_) fs::remove_all(content, ec);
        fs::remove_all(data, ec);
    }

    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // A new engine app (and screen stack), e.g. with a window of another size. The screens go first.
    void MakeApp(Engine::App::Options* custom = nullptr) {
        game.reset();
        scenes.reset();
        app.reset();
        Engine::App::Options o;
        if (custom) o = std::move(*custom);
        if (!custom && options_.window) {
            std::string error;
            window = TestFiles::MakeOffscreenWindow(options_.width, options_.height, &error);
            if (!window) {
                skipped = error;
            } else {
                o.renderer = &window->Renderer();
                o.windowWidth = window->PixelWidth();
                o.windowHeight = window->PixelHeight();
            }
        }
        app = std::make_unique<Engine::App>(std::move(o));
        Quillmere::Helpers::LoaderHelper::InstallInto(*app);
        if (options_.scenes) scenes = std::make_unique<Quillmere::ScenesManager::SceneSystem>(*app);
    }

    // The screens made with collaborators, registered with the fakes.
    void RegisterScreens() {
        Spades::Scenes::RegisterPlayScenes(
            *(play_ = std::make_unique<Spades::Misc::PlayServices>(fakes.Play())));
        Spades::Scenes::RegisterLoadingScene(
            *(loading_ = std::make_unique<Spades::Scenes::LoadingServices>(fakes.Loading())));
    }

    // Opens a play screen as the only screen of the default layer (the fake driver starts nothing unless
    // told) and runs two frames.
    Spades::Scenes::PlayScene* OpenPlayScreen(bool multi = false) {
        RegisterScreens();
        Spades::Scenes::PlayScene* scene = nullptr;
        auto& layer = Quillmere::ScenesManager::MySceneManager::GetDefault();
        if (multi)
            scene = layer.Navigation<Spades::Scenes::PlayScene_MultiTeam>(
                Spades::Scenes::PlayScene_MultiTeam::kAddress);
        else
            scene =
                layer.Navigation<Spades::Scenes::PlayScene_Team>(Spades::Scenes::PlayScene_Team::kAddress);
        Frames(2);
        return scene;
    }

    // The game's root composed on the app with the given parts (the harness keeps it) and started.
    Spades::App& Compose(Spades::GameParts parts, std::unique_ptr<Spades::DeviceSettings> device = nullptr) {
        game.reset();
        scenes.reset();  // the root makes its own screen stack
        game = Spades::ComposeGame(*app, std::move(parts), std::move(device));
        game->Start();
        return game->Root();
    }

    // ---- time and input ----
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) app->Step(kFrame);
    }
    void Run(double seconds) { app->RunFor(seconds); }
    bool RunUntil(const std::function<bool()>& until, double limit) { return app->RunUntil(until, limit); }
    void Advance(std::chrono::system_clock::duration d) { now += d; }
    void Back() {
        app->PostEvent(Engine::InputEvent::Back());
        app->Step(kFrame);
    }
    void TapAt(Engine::Vec2 p) {
        app->PostEvent(Engine::InputEvent::Down(p));
        app->PostEvent(Engine::InputEvent::Up(p));
        app->Step(kFrame);
    }
    // A tap at the centre of a node (press and release in one frame).
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        TapAt(node->LocalToWorld(node->LocalRect().Center()));
    }

    fs::path content, data;
    std::unique_ptr<Platform::PrefsStore> store;
    std::unique_ptr<Engine::SdlWindow> window;
    std::unique_ptr<Engine::App> app;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes;
    std::unique_ptr<Spades::ComposedGame> game;
    Fakes fakes;
    std::chrono::system_clock::time_point now;
    std::string skipped;  // why the window could not be made (the test skips)

  private:
    Options options_;
    bool ownsContent_ = false;
    std::unique_ptr<Spades::Misc::PlayServices> play_;
    std::unique_ptr<Spades::Scenes::LoadingServices> loading_;
};

}  // namespace TestHarness
