/*
 * Runs the loading screen frame by frame on the manual-clock app and checks what it starts, what
 * it waits for and what takes its place. Where a case depends on the game document, the test sets
 * it first, then composes the root, steps frames with Run and reads the counters of the recording
 * parts. Those parts are made anew for each composed root, so a case that starts again counts from
 * zero.
 */
#include <gmock/gmock.h>

#include "GameFixture.h"
#include "play/table/PlayScene.h"

namespace AppTest {
namespace {

using Spades::Scenes::LoadingScene;

class LoadingSceneTest : public GameFixture {
  protected:
    LoadingScene* Loading() { return MySceneManager::GetDefault().Find<LoadingScene>(); }
};

TEST_F(LoadingSceneTest, RunsItsStepsAndHandsOverToThePlayScreen) {
    Spades::Data::GameData::Get().set_playTeamModeTutorial(false);  // a player past the tutorial
    Spades::App& game = Start();
    LoadingScene* loading = Loading();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->StepReached(), 0);  // starts at the first frame step
    auto playScreen = [] { return Spades::Scenes::PlayScene::Instance; };
    EXPECT_TRUE(engine_->RunUntil([&] { return playScreen() != nullptr; }, 1.0));
    // Read before more frames run, while the loading screen behind this pointer has yet to be
    // replaced.
    EXPECT_TRUE(loading->Finished());
    EXPECT_EQ(parts_.versionCheck->runs, 1);
    EXPECT_EQ(parts_.ads->relays, 1);
    EXPECT_EQ(parts_.themes->inits, 1);
    EXPECT_TRUE(Spades::MusicManager::HasInstance());
    EXPECT_TRUE(game.RemoteContentScheduled());
    Run(0.5);
    EXPECT_EQ(Loading(), nullptr);  // replaced by the play screen
    EXPECT_EQ(MySceneManager::GetDefault().SceneCount(), 1);
    EXPECT_NE(dynamic_cast<Spades::Scenes::PlayScene_Team*>(MySceneManager::GetDefault().GetTopScene()),
              nullptr);
    EXPECT_EQ(parts_.remote->starts, 0);
    // Brings the time since the table appeared to 0.5 + 4.6 = 5.1 s, which is enough for the
    // delayed remote start.
    Run(4.6);
    EXPECT_EQ(parts_.remote->starts, 1);
}

TEST_F(LoadingSceneTest, ARestartCancelsTheRemoteStartThatHasNotHappened) {
    Spades::Data::GameData::Get().set_playTeamModeTutorial(false);
    Spades::App& game = Start();
    Run(3);
    EXPECT_TRUE(game.RemoteContentScheduled());
    Spades::Data::GameData::Save();  // the restart reloads the stored document
    game.RestartApplication();
    EXPECT_FALSE(game.RemoteContentScheduled());
    // 3 s before and 3 s after the restart add up to 6 s, so a surviving first start would show
    // here.
    Run(3);
    EXPECT_EQ(parts_.remote->starts,
              0);  // the first start was dropped; the new loading screen scheduled its own
    Run(2.5);
    EXPECT_EQ(parts_.remote->starts, 1);
}

TEST_F(LoadingSceneTest, NoRemoteContentDuringTheTutorial) {
    auto& data = Spades::Data::GameData::Get();
    data.set_playTeamModeTutorial(true);
    ASSERT_TRUE(data.playTeamModeTutorial());  // a new player
    Spades::App& game = Start();
    Run(0.5);
    EXPECT_NE(Spades::Scenes::PlayScene::Instance, nullptr);
    EXPECT_FALSE(game.RemoteContentScheduled());
    Run(6);
    EXPECT_EQ(parts_.remote->starts, 0);
}

TEST_F(LoadingSceneTest, TheThemeEventNoticeOnlyWhenDue) {
    struct Case {
        bool open, preset, tutorial;
        int notices;
    };
    // Only the first case meets all three conditions; each of the others changes one of them.
    for (Case c : {Case{true, false, false, 1}, Case{false, false, false, 0}, Case{true, true, false, 0},
                   Case{true, false, true, 0}}) {
        auto& data = Spades::Data::GameData::Get();
        data.set_playTeamModeTutorial(c.tutorial);
        data.HasThemeEventPreset = c.preset;
        Spades::Data::GameData::Save();
        Start();
        // Set after Start, which replaces the recording parts, and before the frames that read it.
        parts_.themes->noticeOpen = c.open;
        Run(0.5);
        EXPECT_EQ(parts_.themes->notices, c.notices)
            << "open " << c.open << " preset " << c.preset << " tutorial " << c.tutorial;
    }
}

// Holds the version check open until the flag turns true. Only the address is kept, so the flag
// must outlive the wait.
Engine::Routine WaitForFlag(const bool* flag) {
    co_await Engine::Until([flag] { return *flag; });
}

TEST_F(LoadingSceneTest, EverythingWaitsForTheVersionCheck) {
    bool answered = false;
    parts_ = TestHarness::RecordingParts::Make();
    // Start would make fresh parts, so the root is composed by hand with the check already
    // replaced.
    parts_.versionCheck->run = [&answered] { return WaitForFlag(&answered); };
    h_->Compose(std::move(parts_.parts), std::make_unique<FakeDevice>(60, &deviceCalls_));
    Run(2);
    ASSERT_NE(Loading(), nullptr);
    EXPECT_EQ(Loading()->StepReached(), 1);
    EXPECT_FALSE(Spades::MusicManager::HasInstance());
    answered = true;
    Run(0.2);
    EXPECT_NE(Spades::Scenes::PlayScene::Instance, nullptr) << "the loading went on to the table";
}

TEST_F(LoadingSceneTest, TheSoundSettingIsAppliedBothWays) {
    for (bool on : {false, true}) {
        // The effects were muted before (an earlier run of the loading screen with sound off).
        Quillmere::Helpers::AudioHelper::GetSound().SetMuteVolume(on);
        // With on true the effects begin muted and must end unmuted, so a loading screen that left
        // the mute state alone would fail.
        Spades::Data::GameData::Get().SoundOn = on;
        Spades::Data::GameData::Save();
        Start();
        Run(0.2);
        EXPECT_EQ(Quillmere::Helpers::AudioHelper::GetSound().IsMuteVolume(), !on) << "SoundOn " << on;
    }
}

}  // namespace
}  // namespace AppTest
