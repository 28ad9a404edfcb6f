/*
 * Checks how focus, pause and quit notifications become operations, and what the game's root does
 * with them: saving, restarting after a long absence, reporting a lost connection and calling
 * unfocus listeners. One test records the operations of a bare program; the others compose the
 * root. Advance moves the wall clock that absences are measured by, while Run steps frames. Focus
 * starts out as lost, so a test must report a gain before a loss counts as a change.
 */
#include <gmock/gmock.h>

#include <mutex>

#include "GameFixture.h"
#include "platform/PlatformLog.h"
#include "screens/dialogs/ConfirmScene.h"

namespace AppTest {
namespace {

using namespace std::chrono_literals;
using Spades::Scenes::LoadingScene;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// ---- Program --------------------------------------------------------------------------------------------

class RecordingProgram : public Quillmere::Program {
  public:
    using Program::Program;
    // In call order, so comparing the whole list also shows that a repeated notification added
    // nothing.
    std::vector<std::string> calls;
    std::vector<TimeSpan> spans;
    void OnAppStart() override { calls.push_back("Start"); }
    void OnAppPause() override { calls.push_back("Pause"); }
    void OnAppUnFocus() override { calls.push_back("UnFocus"); }
    void OnAppActive(TimeSpan span) override {
        calls.push_back("Active");
        spans.push_back(span);
    }
    void OnAppExit() override { calls.push_back("Exit"); }
};

class ProgramTest : public GameFixture {};

TEST_F(ProgramTest, NotificationsBecomeOperations) {
    RecordingProgram program(*engine_);
    Advance(10s);
    program.Created();
    // The second call must not add another Start.
    program.Created();
    // The first focus gain reports the time since the root was built.
    engine_->PostEvent(Engine::InputEvent::Focus(true));
    engine_->Step(0.01);
    ASSERT_EQ(program.spans.size(), 1u);
    EXPECT_EQ(program.spans[0], std::chrono::duration_cast<Quillmere::Program::TimeSpan>(10s));
    // Repeated states are ignored.
    program.FocusChanged(true);
    Advance(5s);
    program.FocusChanged(false);
    program.FocusChanged(false);
    // The expected span is 7 s and not 12 s, as the 5 s spent in focus do not count.
    Advance(7s);
    program.FocusChanged(true);
    EXPECT_EQ(program.spans.back(), std::chrono::duration_cast<Quillmere::Program::TimeSpan>(7s));
    program.PauseChanged(false);  // not paused already: nothing
    program.PauseChanged(true);
    program.PauseChanged(true);
    program.PauseChanged(false);
    engine_->PostEvent(Engine::InputEvent::Quit());
    engine_->Step(0.01);
    // The quit event has already caused the exit, so this must not record a second one.
    program.Quitting();
    EXPECT_THAT(program.calls, ElementsAre("Start", "Active", "UnFocus", "Active", "Pause", "Exit"));
    EXPECT_TRUE(engine_->QuitRequested());
    // The last focus loss lies 7 s back on the wall clock, so this holds only if a later
    // notification stamped the time again.
    EXPECT_EQ(program._LeaveTime, h_->now);
}

// ---- App: start ------------------------------------------------------------------------------------------

TEST_F(ProgramTest, FrameRateFollowsTheDisplay) {
    struct Case {
        int hz;
        int fps;
    };
    // The change from 30 to 120 frames falls above 50 Hz and no higher than 60 Hz. A reported 0
    // gets 120 too, so the choice is not a plain comparison with one limit.
    for (Case c : {Case{90, 120}, Case{60, 120}, Case{50, 30}, Case{0, 120}}) {
        Start(c.hz);
        EXPECT_EQ(engine_->TargetFrameRate(), c.fps) << c.hz << " Hz";
    }
}

TEST_F(ProgramTest, StartConfiguresTheDeviceLogsAndOpensTheLoadingScreen) {
    std::mutex mutex;
    std::vector<std::string> warnings;
    // Added before Start because the messages are logged while the root is composed. The mutex
    // covers callbacks from other threads.
    int token = Platform::AddPlatformLogListener([&](const Platform::PlatformLogMessage& m) {
        std::lock_guard lock(mutex);
        if (m.kind == Platform::PlatformLogKind::Warning) warnings.emplace_back(m.text);
    });
    Spades::App& game = Start();
    // Removed before the list is read without the lock and before the captured locals go away.
    Platform::RemovePlatformLogListener(token);

    EXPECT_THAT(deviceCalls_,
                ElementsAre("KeepScreenOn", "LockPortrait", "SingleTouch", "SustainedPerformanceMode"));
    EXPECT_FALSE(game._gameDataSavedWhenFocus);
    EXPECT_TRUE(Quillmere::Helpers::LoaderHelper::Instance().Initialized());
    EXPECT_TRUE(Spades::MyLogger::Initialized());
    EXPECT_THAT(warnings, Contains("当前使用正式机"));
    EXPECT_THAT(warnings, Contains("Screen=(1080,2400)"));
    EXPECT_THAT(warnings, Contains("safeArea=(x:0.00, y:0.00, width:1080.00, height:2400.00)"));
    EXPECT_THAT(warnings, Contains(StartsWith("systemLanguage = ")));

    // No frame has been run yet, so the start steps themselves opened this screen.
    auto& layer = MySceneManager::GetDefault();
    ASSERT_EQ(layer.SceneCount(), 1);
    EXPECT_NE(dynamic_cast<LoadingScene*>(layer.GetTopScene()), nullptr);
    EXPECT_TRUE(layer.GetTopScene()->IsFullScreen);
}

// ---- App: focus, saving and the restart -----------------------------------------------------------------

TEST_F(ProgramTest, LongAbsenceRestartsInPlace) {
    struct Case {
        std::chrono::minutes away;
        bool restart;
    };
    // The limit is inclusive: 29 minutes away keeps the game, exactly 30 restarts it.
    for (Case c : {Case{29min, false}, Case{30min, true}, Case{5h, true}}) {
        Spades::App& game = Start();
        game.FocusChanged(true);
        game.FocusChanged(false);
        Advance(c.away);
        game.FocusChanged(true);
        EXPECT_EQ(game.Restarts(), c.restart ? 1 : 0) << c.away.count() << " min";
    }
}

TEST_F(ProgramTest, FocusLostThenQuitSavesOnce) {
    Spades::App& game = Start();
    Run(0.2);  // the loading screen loads the document
    auto stored = [&] { return store_->GetString(Spades::Data::GameData::kPrefsKey); };
    Spades::Data::GameData::Get().Nickname = "At focus loss";
    game.FocusChanged(true);
    game.FocusChanged(false);
    game.FocusChanged(false);
    EXPECT_TRUE(game._gameDataSavedWhenFocus);
    EXPECT_NE(stored().find("At focus loss"), std::string::npos);
    Spades::Data::GameData::Get().Nickname = "At quit";
    // The flag set at the focus loss makes the quit skip its save, so the newer nickname stays out
    // of the store.
    game.Quitting();
    EXPECT_EQ(stored().find("At quit"), std::string::npos) << "not written a second time";
    // The remote record goes with the save: one at the focus loss, none at the quit.
    EXPECT_EQ(parts_.remote->records, 1);
}

TEST_F(ProgramTest, QuitAfterFocusCameBackSavesAgain) {
    Spades::App& game = Start();
    Run(0.2);
    game.FocusChanged(true);
    game.FocusChanged(false);
    game.FocusChanged(true);
    // Coming back clears the flag, so changes made from here on are saved by the quit.
    EXPECT_FALSE(game._gameDataSavedWhenFocus);
    Spades::Data::GameData::Get().Nickname = "At quit";
    engine_->PostEvent(Engine::InputEvent::Quit());
    engine_->Step(0.01);
    EXPECT_NE(store_->GetString(Spades::Data::GameData::kPrefsKey).find("At quit"), std::string::npos);
    // One record from the focus loss and one from the quit.
    EXPECT_EQ(parts_.remote->records, 2);
}

TEST_F(ProgramTest, LosingFocusWritesTheDocument) {
    Spades::App& game = Start();
    Run(0.2);  // the loading screen loads the document
    Spades::Data::GameData::Get().Nickname = "Focus Test";
    game.FocusChanged(true);
    game.FocusChanged(false);
    std::string stored = store_->GetString(Spades::Data::GameData::kPrefsKey);
    EXPECT_NE(stored.find("Focus Test"), std::string::npos);
    // A second store on the same file sees it: it was flushed.
    auto reopened = Platform::PrefsStore::Open((data_ / "prefs.sqlite").string());
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened->GetString(Spades::Data::GameData::kPrefsKey).find("Focus Test"), std::string::npos);
}

TEST_F(ProgramTest, RestartDropsTheDocumentWithoutSavingAndReopensTheLoadingScreen) {
    Spades::App& game = Start();
    Run(0.2);
    Spades::Data::GameData::Get().Nickname = "Kept";
    // Gives the front layer a scene, so that finding it empty later shows the restart cleared it.
    MySceneManager::GetFront().Popup("Layouts/TransitionScene");
    auto* firstLoading = MySceneManager::GetDefault().GetTopScene();

    game.FocusChanged(true);
    game.FocusChanged(false);                              // saves "Kept"
    Spades::Data::GameData::Get().Nickname = "Not saved";  // after the focus loss's save
    Advance(31min);
    game.FocusChanged(true);
    EXPECT_EQ(game.Restarts(), 1);
    EXPECT_EQ(parts_.remote->records, 1);
    // Checked before another frame runs: the old document is gone and the new loading screen has
    // yet to load the stored one.
    EXPECT_EQ(Spades::Data::GameData::Instance(), nullptr);
    EXPECT_EQ(MySceneManager::GetFront().SceneCount(), 0);
    ASSERT_EQ(MySceneManager::GetDefault().SceneCount(), 1);
    auto* loading = dynamic_cast<LoadingScene*>(MySceneManager::GetDefault().GetTopScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(loading, firstLoading);
    Run(0.5);
    EXPECT_EQ(Spades::Data::GameData::Get().Nickname, "Kept");
    EXPECT_EQ(MySceneManager::GetFront().GetScenesInHierarchy().size(), 0u);
}

TEST_F(ProgramTest, NetworkDialogOnlyForTheMultiTeamTableWithoutConnection) {
    struct Case {
        bool multiTeam;
        bool online;
        int dialogs;
    };
    // Only the multi-team table without a connection gets the dialog; each other case changes one
    // of the two conditions.
    for (Case c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}}) {
        Spades::App& game = Start();
        auto dialogs = [] { return Spades::Scenes::ConfirmScene::NetWorkErrorScene() != nullptr ? 1 : 0; };
        game.FocusChanged(true);
        auto& data = Spades::Data::GameData::Get();
        if (c.multiTeam)
            data.SwitchToMultiTeamGame();
        else
            data.SwitchToTeamGame();
        Platform::SetInternetReachabilityOverride(
            c.online ? Platform::NetworkReachability::ReachableViaLocalAreaNetwork
                     : Platform::NetworkReachability::NotReachable);
        if (auto* open = Spades::Scenes::ConfirmScene::NetWorkErrorScene()) {
            MySceneManager::GetDefault().Close(open);  // (the first focus gain found the previous case's)
            // Lets the close take effect before the dialogs are counted.
            Run(0.1);
        }
        ASSERT_EQ(dialogs(), 0);
        game.FocusChanged(false);
        // Stays well below the 30 minutes that would restart the game, so only the dialog is in
        // question.
        Advance(2min);
        game.FocusChanged(true);
        EXPECT_EQ(dialogs(), c.dialogs) << "multi-team " << c.multiTeam << " online " << c.online;
        EXPECT_EQ(game.Restarts(), 0);
    }
}

TEST_F(ProgramTest, UnfocusListenersAreHeldOnce) {
    Spades::App& game = Start();
    int calls = 0;
    // One handle serves both registrations and both removals; the second of each must change
    // nothing.
    auto action = Spades::App::MakeAction([&] { ++calls; });
    game.RegisterUnfocusListener(action);
    game.RegisterUnfocusListener(action);
    EXPECT_EQ(game.OnAppUnfocusListeners.size(), 1u);
    game.FocusChanged(true);
    game.FocusChanged(false);
    EXPECT_EQ(calls, 1);
    game.RemoveUnfocusListener(action);
    game.RemoveUnfocusListener(action);
    // A gain is needed first: a second loss in a row would be ignored, and the count would stay 1
    // even with the listener still held.
    game.FocusChanged(true);
    game.FocusChanged(false);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace AppTest
