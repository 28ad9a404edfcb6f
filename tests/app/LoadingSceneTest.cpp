#include <gmock/gmock.h>

#include "GameFixture.h"

namespace AppTest {
namespace {

using Spades::Scenes::LoadingScene;

class LoadingSceneTest : public GameFixture {
  protected:
    LoadingScene* Loading() { return MySceneManager::GetDefault().Find<LoadingScene>(); }
};

TEST_F(LoadingSceneTest, RunsItsStepsAndHandsOverToThePlayScreen) {
    int opened = 0, remote = 0;
    LoadingScene::Steps().openPlayScreen = [&] {
        ++opened;
        MySceneManager::GetDefault().Navigation("Layouts/TransitionScene", {}, {}, 0.67f);
    };
    Spades::Data::GameData::Get().set_playTeamModeTutorial(false);  // a player past the tutorial
    Spades::App& game = Start();
    game.hooks.startRemoteContent = [&] { ++remote; };
    LoadingScene* loading = Loading();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->StepReached(), 0);  // starts at the first frame step
    EXPECT_TRUE(engine_->RunUntil([&] { return opened > 0; }, 1.0));
    EXPECT_TRUE(loading->Finished());
    EXPECT_TRUE(Spades::MusicManager::HasInstance());
    EXPECT_TRUE(game.RemoteContentScheduled());
    Run(0.5);
    EXPECT_EQ(Loading(), nullptr);  // replaced by the play screen
    EXPECT_EQ(MySceneManager::GetDefault().SceneCount(), 1);
    EXPECT_EQ(remote, 0);
    Run(4.6);
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(LoadingSceneTest, ARestartCancelsTheRemoteStartThatHasNotHappened) {
    Spades::Data::GameData::Get().set_playTeamModeTutorial(false);
    Spades::App& game = Start();
    int remote = 0;
    game.hooks.startRemoteContent = [&] { ++remote; };
    Run(3);
    EXPECT_TRUE(game.RemoteContentScheduled());
    Spades::Data::GameData::Save();  // the restart reloads the stored document
    game.RestartApplication();
    EXPECT_FALSE(game.RemoteContentScheduled());
    Run(3);
    EXPECT_EQ(remote, 0);  // the first start was dropped; the new loading screen scheduled its own
    Run(2.5);
    EXPECT_EQ(remote, 1);
}

TEST_F(LoadingSceneTest, NoRemoteContentDuringTheTutorial) {
    auto& data = Spades::Data::GameData::Get();
    data.set_playTeamModeTutorial(true);
    ASSERT_TRUE(data.playTeamModeTutorial());  // a new player
    Spades::App& game = Start();
    int remote = 0;
    game.hooks.startRemoteContent = [&] { ++remote; };
    Run(0.5);
    ASSERT_NE(Loading(), nullptr);
    EXPECT_TRUE(Loading()->Finished());  // without a play screen the loading screen stays
    EXPECT_FALSE(game.RemoteContentScheduled());
    Run(6);
    EXPECT_EQ(remote, 0);
}

Engine::Routine WaitForFlag(const bool* flag) {
    co_await Engine::Until([flag] { return *flag; });
}

TEST_F(LoadingSceneTest, EverythingWaitsForTheVersionCheck) {
    bool answered = false;
    LoadingScene::Steps().versionCheck = [&answered] { return WaitForFlag(&answered); };
    Start();
    Run(2);
    ASSERT_NE(Loading(), nullptr);
    EXPECT_EQ(Loading()->StepReached(), 1);
    EXPECT_FALSE(Spades::MusicManager::HasInstance());
    answered = true;
    Run(0.2);
    EXPECT_TRUE(Loading()->Finished());
}

TEST_F(LoadingSceneTest, SoundOffMutesTheEffects) {
    Spades::Data::GameData::Get().SoundOn = false;
    Start();
    Run(0.2);
    EXPECT_TRUE(Quillmere::Helpers::AudioHelper::GetSound().IsMuteVolume());
}

}  // namespace
}  // namespace AppTest
