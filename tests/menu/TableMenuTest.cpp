// The menu on the running game, from a fresh data folder: the table's menu button opens it, and changing
// the winning score to 500 with "new_game" starts a 500-point match through the transition curtain.
#include "app/GameFixture.h"
#include "app/TableLinks.h"
#include "app/screens/MenuScene.h"
#include "play/GamePlay.h"
#include "play/PlayDriver.h"
#include "play/dialogs/BidSequence.h"
#include "play/table/PlayScene.h"
#include "rules/TeamMatch.h"
#include "screens/dialogs/ConfirmScene.h"

namespace AppTest {
namespace {

using Spades::Scenes::MenuScene;
using Spades::Scenes::PlayScene;

class TableMenuTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        Spades::Misc::DriverSettings settings;
        settings.autoplay = true;
        settings.seed = 77;
        Spades::Misc::SetDriverSettings(settings);
        Spades::Scenes::InstallPlayScreens();
        Spades::Scenes::LoadingScene::Steps().openPlayScreen = [] { Spades::Scenes::OpenPartnershipTable(); };
        Spades::InstallTableLinks();
        Spades::Misc::InstallTableDialogs();
        Spades::Misc::InstallPlayDriver();
        Spades::Data::GameData::Get().SkipTeamGameTutorial();
    }
    void TearDown() override {
        GameFixture::TearDown();
        PlayScene::Setup() = {};
        Spades::Misc::SetDriverSettings({});
    }
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        Engine::Vec2 p = node->LocalToWorld(node->LocalRect().Center());
        engine_->PostEvent(Engine::InputEvent::Down(p));
        engine_->PostEvent(Engine::InputEvent::Up(p));
        engine_->Step(1.0 / 120);
    }
    Engine::Node* MenuRow(const std::string& path) {
        Engine::Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        Engine::Node* n = list->Find("Content/" + path);
        // Scroll the row into the middle of the list.
        const float mid = list->LocalToWorld(list->LocalRect().Center()).y;
        list->Find("Content")->position.y += mid - n->LocalToWorld(n->LocalRect().Center()).y;
        engine_->Step(1.0 / 120);
        return n;
    }
    Spades::Data::TeamMatch* Match() {
        auto* game = Spades::Data::GameData::Get().GetCurrentGame();
        return game ? dynamic_cast<Spades::Data::TeamMatch*>(game->ExistingMatch()) : nullptr;
    }
};

TEST_F(TableMenuTest, WinningScore500WithNewGameStartsA500PointMatch) {
    Start();
    auto menuButtonReady = [] {
        PlayScene* s = PlayScene::Instance;
        Engine::Node* b = s ? s->Root()->Find("TopMenu/MenuButton") : nullptr;
        return b && b->button && b->button->interactable && PlayScene::IsTopScene();
    };
    ASSERT_TRUE(engine_->RunUntil(menuButtonReady, 120));
    ASSERT_EQ(Match()->MatchPoint, 250);
    PlayScene* before = PlayScene::Instance;
    Tap(before->Root()->Find("TopMenu/MenuButton"));
    Run(0.3);
    ASSERT_NE(MenuScene::Instance, nullptr);
    Tap(MenuRow("RulesGroup/WinningScore/Score500"));
    Run(0.4);
    auto* dialog = dynamic_cast<Spades::Scenes::ConfirmScene*>(
        Quillmere::ScenesManager::MySceneManager::GetDefault().GetTopScene());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetNode().Find("Root/Content/Desc")->DisplayText().find("500"), std::string::npos);
    Tap(dialog->GetNode().Find("Root/Buttons/Yes"));
    // The curtain: 0.5 s, its fades, the new table; the new match starts with the new score.
    ASSERT_TRUE(engine_->RunUntil([&] { return PlayScene::Instance && PlayScene::Instance != before; }, 5));
    ASSERT_TRUE(engine_->RunUntil([&] { return Match() && Match()->MatchPoint == 500; }, 10));
    ASSERT_TRUE(engine_->RunUntil([&] { return Match()->Round == 1; }, 10));
    EXPECT_EQ(MenuScene::Instance, nullptr);
    EXPECT_EQ(Spades::Data::GameData::Get().MatchPoint, 500);
}

}  // namespace
}  // namespace AppTest
