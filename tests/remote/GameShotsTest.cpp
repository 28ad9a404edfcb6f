// The whole game against the local content server: the published theme event and card back arrive in
// the background and are used from the next start; the event is offered and dresses the table; the
// update dialogs stop the loading screen. Pictures go to <build>/screenshots/remote_*.png for a person
// to look at; the tests check what the screens and a pixel can tell.
#include <gmock/gmock.h>

#include "RemoteFixture.h"
#include "app/App.h"
#include "app/Composition.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/LoadingScene.h"
#include "content/AssetBundle.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/remote/MySystemHelper.h"
#include "content/remote/ThemeEventHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/sdl/Screenshot.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "play/PlayDriver.h"
#include "play/dialogs/BidSequence.h"
#include "play/table/PlayScene.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/dialogs/ConfirmScene.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace RemoteTest {
namespace {

using Quillmere::ScenesManager::MySceneManager;
using Spades::ThemeEventHelper;
using Spades::Data::GameData;
using Spades::Scenes::ConfirmScene;

const fs::path kBuild = SPADES_BINARY_DIR;
const fs::path kEventBundle = kBuild / "remote-content/themeevent_assets_xmasthemeevent.bundle";

class GameShotsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = TestFiles::FreshFolder("remote-game",
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        data_ = base_ / "data";
        content_ = base_ / "content";
        fs::create_directories(data_);
        Platform::SetDataFolder(data_.string());
        Spades::MyLogger::SetDataFolder(data_.string());
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open((data_ / "prefs.sqlite").string()));
        GameData::SetStore(&Platform::PrefsStore::Default());
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot((kBuild / "assets").string());
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        Spades::ServerConfig::Reset();
        Spades::MySystemHelper::ResetServerTime();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        if (!window_) GTEST_SKIP() << error;
        shots_ = kBuild / "screenshots";
        fs::create_directories(shots_);

        Spades::Misc::SetDriverSettings(Spades::Misc::DriverSettings{});
    }
    void TearDown() override {
        Stop();
        if (server_) server_->Stop();
        Spades::MusicManager::DestroyInstance();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        Spades::ServerConfig::OverrideContentServer("");
        Spades::ServerConfig::Reset();
        Spades::MySystemHelper::ResetServerTime();
        GameData::DropInstance();
        GameData::SetStore(nullptr);
        Spades::MyLogger::Shutdown();
        Platform::PrefsStore::SetDefault(nullptr);
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Platform::SetDataFolder({});
        window_.reset();
        fs::remove_all(base_);
    }

    // A start of the game on the offscreen window.
    void Start() {
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        engine_ = std::make_unique<Engine::App>(std::move(ao));
        game_ = Spades::ComposeGame(*engine_, Spades::GameParts::Standard(*engine_));  // as spades does
        game_->Start();
    }
    // The end of the run: the exit step, then everything goes as at a process end.
    void Stop() {
        if (game_) game_->Root().Quitting();
        game_.reset();
        engine_.reset();
        GameData::DropInstance();
    }
    // Frames of 1/60 s with a little real time for the network; false after `realSeconds`.
    // The real-time limit only guards against a hang: a sanitizer build on a loaded machine draws a frame
    // of the table in tens of milliseconds.
    bool RunUntil(const std::function<bool()>& done, double realSeconds = 180) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            engine_->Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Run(double seconds) { engine_->RunFor(seconds); }
    fs::path Shoot(const std::string& name) {
        fs::path out = shots_ / ("remote_" + name + ".png");
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*engine_, window_->Renderer(), out.string(), &error)) << error;
        return out;
    }
    ConfirmScene* TopDialog(MySceneManager& layer) {
        return dynamic_cast<ConfirmScene*>(layer.GetTopScene());
    }
    std::string Text(ConfirmScene* d, const char* part) {
        Engine::Node* n = d ? d->GetNode().Find(std::string("Root/") + part) : nullptr;
        return n ? n->DisplayText() : "";
    }
    void Press(ConfirmScene* d, const char* button) {
        Engine::Node* n = d ? d->GetNode().Find(std::string("Root/Buttons/") + button) : nullptr;
        ASSERT_TRUE(n && n->button && n->Button().onClick) << button;
        n->Button().onClick();
    }
    // Moves the game clock into the event's days (the published configuration's start, plus a day).
    void IntoTheEvent() {
        auto bundle = Quillmere::Helpers::AssetBundle::LoadFromFile(kEventBundle.string());
        ASSERT_TRUE(bundle);
        auto config =
            Spades::ThemeEventConfig::Parse(bundle->ReadText("Configs/ThemeEventConfig.csv").value_or(""));
        ASSERT_TRUE(config);
        const double seconds =
            double(config->startDate + Platform::TicksPerDay - Spades::MySystemHelper::Now()) /
            Platform::TicksPerSecond;
        Spades::MySystemHelper::AdjustServerTime(seconds);
    }

    fs::path base_, data_, content_, shots_;
    std::unique_ptr<Engine::SdlWindow> window_;
    std::unique_ptr<SpadesTools::ContentServer> server_;
    std::unique_ptr<Engine::App> engine_;
    std::unique_ptr<Spades::ComposedGame> game_;
};

TEST_F(GameShotsTest, PublishedEventAndCardBackArriveAndDressTheTable) {
    ASSERT_TRUE(fs::exists(kEventBundle)) << "built with the assets";
    SpadesTools::PublishOptions publish;
    publish.assets = (kBuild / "assets").string();
    publish.bundles = {(kBuild / "remote-content").string()};
    publish.out = content_.string();
    publish.cardBacks = {{"back9", (kBuild / "assets/back2").string()}};
    publish.storeVersion = Platform::ApplicationVersion();
    std::string error;
    ASSERT_TRUE(SpadesTools::Publish(publish, &error)) << error;
    server_ = std::make_unique<SpadesTools::ContentServer>(content_.string());
    ASSERT_GT(server_->Start(), 0);
    Spades::ServerConfig::OverrideContentServer(server_->BaseUrl());
    IntoTheEvent();

    // First start: past the teaching round, the background sequence fetches everything while the table runs.
    GameData::Get().SkipTeamGameTutorial();
    GameData::Save();
    Start();
    ASSERT_TRUE(RunUntil([&] {
        return fs::exists(data_ / kEventBundle.filename()) && fs::exists(data_ / "cardbacks_remote.bundle");
    })) << "downloads";
    EXPECT_NE(Spades::Scenes::PlayScene::Instance, nullptr) << "the table went on meanwhile";
    EXPECT_FALSE(ThemeEventHelper::OpenThemeEvent) << "used from the next start";
    Stop();

    // Next start: the event is open and offered over the table.
    Start();
    ASSERT_TRUE(RunUntil([&] { return TopDialog(MySceneManager::GetFront()) != nullptr; }, 10));
    Run(1.0);
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent);
    ConfirmScene* offer = TopDialog(MySceneManager::GetFront());
    EXPECT_EQ(Text(offer, "Title"), "Winter Table");
    Shoot("event_offer");
    auto back9 =
        Quillmere::Helpers::LoaderHelper::Instance().GetText("Configs/BackStyleConfig.asset").value_or("");
    EXPECT_THAT(back9, ::testing::HasSubstr("back9")) << "the published card back is a style now";
    EXPECT_TRUE(Quillmere::Helpers::LoaderHelper::Instance().Exists("back9"));

    // Taken: the preset preview, then its confirmation dresses the table.
    Press(offer, "Yes");
    Run(1.0);
    auto* preview =
        dynamic_cast<Spades::Scenes::CustomizePresentScene*>(MySceneManager::GetDefault().GetTopScene());
    ASSERT_NE(preview, nullptr);
    Shoot("event_preview");
    preview->OnConfirmConfirm();
    Run(1.5);
    GameData& d = GameData::Get();
    EXPECT_TRUE(d.HasThemeEventPreset);
    EXPECT_EQ(d.GetAppliedBackgroundStyle(), "XmasThemeEvent/Textures/Table.jpg");
    EXPECT_EQ(d.GetAppliedCardBackStyle(), "XmasThemeEvent/Textures/CardBack.png");
    EXPECT_TRUE(ThemeEventHelper::HasAllThemeApplied());
    fs::path table = Shoot("event_table");
    auto px = TestFiles::PixelOf(table, 270, 950);  // the felt between the player and the hand
    EXPECT_GT(px[2], px[1]) << "the winter felt is blue";
}

// A new install plays the teaching round first: the downloads wait for its end (or a skip).
TEST_F(GameShotsTest, DownloadsWaitForTheTeachingRound) {
    Start();
    Run(1.5);
    ASSERT_TRUE(GameData::Get().playTeamModeTutorial());
    EXPECT_FALSE(game_->Root().RemoteContentScheduled());
    GameData::StartRemoteDownloadLater();
    EXPECT_TRUE(game_->Root().RemoteContentScheduled());
}

class UpdateShotsTest : public GameShotsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UpdateShotsTest, UpdateDialogsHoldTheLoadingScreen) {
    const bool forced = GetParam();
    const std::string newer = "9.0.0";
    TestFiles::WriteFile(data_ / "game_version.txt",
                         "GooglePlay," + newer + "," + (forced ? newer : "0.1") + "\n");
    std::vector<std::string> opened;
    Platform::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Start();
    Run(1.5);
    ConfirmScene* dialog = TopDialog(MySceneManager::GetDefault());
    ASSERT_NE(dialog, nullptr);
    Shoot(forced ? "update_forced" : "update_optional");
    Engine::Node* no = dialog->GetNode().Find("Root/Buttons/No");
    EXPECT_EQ(no && no->Active(), !forced);
    Press(dialog, "Yes");
    Run(1.0);
    EXPECT_EQ(opened.size(), 1u) << "the store page";
    EXPECT_EQ(Spades::Scenes::PlayScene::Instance, nullptr) << "loading does not go on";
    if (forced) {
        EXPECT_EQ(TopDialog(MySceneManager::GetDefault()), dialog) << "a forced update stays";
    } else {
        Stop();
        Start();
        Run(1.5);
        Press(TopDialog(MySceneManager::GetDefault()), "No");
        Run(2.0);
        EXPECT_NE(Spades::Scenes::PlayScene::Instance, nullptr) << "close lets loading go on";
    }
    Platform::SetUrlOpener({});
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateShotsTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Forced") : std::string("Optional");
});

}  // namespace
}  // namespace RemoteTest
