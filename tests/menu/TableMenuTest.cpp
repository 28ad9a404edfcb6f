// The menu on the running game, from a fresh data folder: the table's menu button opens it, and changing
// the winning score to 500 with "new_game" starts a 500-point match through the transition curtain.
#include <filesystem>

#include "app/GameFixture.h"
#include "app/TableLinks.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/MenuScene.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/sdl/Screenshot.h"
#include "play/GamePlay.h"
#include "play/PlayDriver.h"
#include "play/table/PlayScene.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "screens/dialogs/ConfirmScene.h"
#include "support/OffscreenWindow.h"

namespace AppTest {
namespace {

using Spades::Scenes::MenuScene;
using Spades::Scenes::PlayScene;

// Runs the whole game with the computer playing the hands, and taps real nodes on the table and in
// the menu. The fixed seed is there so that each run deals and plays alike.
class TableMenuTest : public GameFixture {
  protected:
    // The driver settings and the skipped tutorial have to be in place before a test calls
    // StartStandard(). The settings are global, so TearDown puts the defaults back for later
    // tests.
    void SetUp() override {
        GameFixture::SetUp();
        Spades::Misc::DriverSettings settings;
        settings.autoplay = true;
        settings.seed = 77;
        Spades::Misc::SetDriverSettings(settings);
        Spades::Data::GameData::Get().SkipTeamGameTutorial();
    }
    void TearDown() override {
        GameFixture::TearDown();  // the app and the loader let go of the window's textures first
        window_.reset();
        Spades::Misc::SetDriverSettings({});
    }
    // Stays null except in the last-trick test, which draws through it when a window can be made.
    std::unique_ptr<Engine::SdlWindow> window_;
    // Posts press and release at the node's centre and then steps one frame, so both are handled
    // together as a tap. The null check leaves only this helper: the test is marked failed, but
    // its body goes on.
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        Engine::Vec2 p = node->LocalToWorld(node->LocalRect().Center());
        engine_->PostEvent(Engine::InputEvent::Down(p));
        engine_->PostEvent(Engine::InputEvent::Up(p));
        engine_->Step(1.0 / 120);
    }
    // Finds a row of the open menu and brings it into view, since a tap is sent to a position and
    // a row outside the list couldn't be hit.
    Engine::Node* MenuRow(const std::string& path) {
        Engine::Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        Engine::Node* n = list->Find("Content/" + path);
        // Scroll the row into the middle of the list.
        const float mid = list->LocalToWorld(list->LocalRect().Center()).y;
        // Moves the content by the distance between the two centres: with the list's middle at 600
        // and the row at 100, the content shifts by 500 and the row lands at 600. The step below
        // lets the move take effect before the caller works out where to tap.
        list->Find("Content")->position.y += mid - n->LocalToWorld(n->LocalRect().Center()).y;
        engine_->Step(1.0 / 120);
        return n;
    }
    // Returns null while there is no game or no match yet, and also for a match of another kind.
    // Waiting code can therefore call it on every frame while the table is being replaced.
    Spades::Data::TeamMatch* Match() {
        auto* game = Spades::Data::GameData::Get().GetCurrentGame();
        return game ? dynamic_cast<Spades::Data::TeamMatch*>(game->ExistingMatch()) : nullptr;
    }
};

TEST_F(TableMenuTest, WinningScore500WithNewGameStartsA500PointMatch) {
    StartStandard();
    // Checked on every frame from the start, so each link may still be missing: the scene, the
    // button node, its button part. The table must also be the top scene, or the tap would go to
    // whatever covers it.
    auto menuButtonReady = [] {
        PlayScene* s = PlayScene::Instance;
        Engine::Node* b = s ? s->Root()->Find("TopMenu/MenuButton") : nullptr;
        return b && b->button && b->button->interactable && PlayScene::IsTopScene();
    };
    ASSERT_TRUE(engine_->RunUntil(menuButtonReady, 120));
    ASSERT_EQ(Match()->MatchPoint, 250);
    // Kept to tell the new table from the old one. Once the transition has begun it is only
    // compared and no longer used to reach the scene.
    PlayScene* before = PlayScene::Instance;
    Tap(before->Root()->Find("TopMenu/MenuButton"));
    Run(0.3);
    ASSERT_NE(MenuScene::Instance, nullptr);
    // Choosing the score in the middle of a match asks first; the new match starts only after Yes.
    Tap(MenuRow("RulesGroup/WinningScore/Score500"));
    Run(0.4);
    auto* dialog = dynamic_cast<Spades::Scenes::ConfirmScene*>(
        Quillmere::ScenesManager::MySceneManager::GetDefault().GetTopScene());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetNode().Find("Root/Content/Desc")->DisplayText().find("500"), std::string::npos);
    Tap(dialog->GetNode().Find("Root/Buttons/Yes"));
    // The curtain: 0.5 s, its fades, the new table; the new match starts with the new score.
    ASSERT_TRUE(engine_->RunUntil([&] { return PlayScene::Instance && PlayScene::Instance != before; }, 5));
    // The new table can exist before its match does, hence the null check, and the match before
    // its first round, hence the separate wait below.
    ASSERT_TRUE(engine_->RunUntil([&] { return Match() && Match()->MatchPoint == 500; }, 10));
    ASSERT_TRUE(engine_->RunUntil([&] { return Match()->Round == 1; }, 10));
    EXPECT_EQ(MenuScene::Instance, nullptr);
    // The choice must also be kept in the save and not only in the running match.
    EXPECT_EQ(Spades::Data::GameData::Get().MatchPoint, 500);
}

TEST_F(TableMenuTest, TableOptionsTakeEffectOnTheRunningTable) {
    StartStandard();
    auto menuButtonReady = [] {
        PlayScene* s = PlayScene::Instance;
        Engine::Node* b = s ? s->Root()->Find("TopMenu/MenuButton") : nullptr;
        return b && b->button && b->button->interactable && PlayScene::IsTopScene();
    };
    ASSERT_TRUE(engine_->RunUntil(menuButtonReady, 120));
    PlayScene* table = PlayScene::Instance;
    Engine::Node* hint = table->Root()->Find("HintButton");
    // Taken before the menu opens, as the starting point for the mirror check further down.
    const float hintX = hint->LocalToWorld(hint->LocalRect().Center()).x;
    Tap(table->Root()->Find("TopMenu/MenuButton"));
    Run(0.3);
    ASSERT_NE(MenuScene::Instance, nullptr);
    Tap(MenuRow("TableGroup/Title"));
    Run(0.4);
    // Fast animations: the frame loop runs the table at twice the speed.
    Tap(MenuRow("TableGroup/AnimationSpeed/Fast"));
    // Read right after the tap's single frame, so the new speed has to apply at once and not when
    // the menu closes.
    EXPECT_DOUBLE_EQ(engine_->TimeScale(), 2.0);
    Tap(MenuRow("TableGroup/AnimationSpeed/Normal"));
    EXPECT_DOUBLE_EQ(engine_->TimeScale(), 1.0);
    // Left-handed: the hint button moves to the other side of the table at once.
    Tap(MenuRow("TableGroup/LeftHanded/Toggle"));
    EXPECT_FALSE(Spades::Data::GameData::Get().RightHanded);
    const float mirrored = hint->LocalToWorld(hint->LocalRect().Center()).x;
    const float width = table->Root()->RectSize().x;
    // The button is mirrored about the table's middle: on a table 540 wide, a centre at 480 would
    // move to 60. One unit is allowed for rounding.
    EXPECT_NEAR(mirrored, width - hintX, 1.0);
    // The customize rows open the customization screen on their page.
    Tap(MenuRow("CustomizeGroup/CardBack"));
    Run(0.5);
    auto* customize = Spades::Scenes::CustomizeScene::Instance;
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->CurrentPage(), Spades::Scenes::CustomizeScene::CARD_BACK);
}

TEST_F(TableMenuTest, LastTrickShowsTheCompletedTrickUntilTheNextTap) {
    // Set before the table is built, so that it starts with the option on.
    Spades::Data::GameData::Get().ShowLastTrick = true;
    // Drawn through the offscreen window when there is one, for a picture of the view.
    std::string error;
    // A missing window doesn't skip this test: the checks run either way and only the picture is
    // left out.
    window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
    if (window_) {
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        h_->MakeApp(&ao);  // the fixture's app goes first: apps restore the one made before them
        // engine_ still points at the app that has just been replaced, and everything below goes
        // through it, so it has to follow.
        engine_ = h_->app.get();
    }
    StartStandard();
    // Two tricks with the first one completed mean play has moved on within the round, so there is
    // a last trick to show.
    auto trickDone = [this] {
        auto* m = Match();
        return PlayScene::Instance && m && m->CurrentRoundTricks.size() >= 2 &&
               m->CurrentRoundTricks.front()->IsCompleted();
    };
    ASSERT_TRUE(engine_->RunUntil(trickDone, 300));
    PlayScene* table = PlayScene::Instance;
    Tap(table->Root()->Find("LastTrickArea"));
    ASSERT_TRUE(table->LastTrickShown());
    // The trick at the end of the list may still be in play, so the loop keeps the latest
    // completed one.
    const Spades::Data::Trick* last = nullptr;
    for (const auto& t : Match()->CurrentRoundTricks)
        if (t->IsCompleted()) last = t.get();
    Engine::Node* view = table->Root()->Find("LastTrickView/Panel");
    int cards = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (Engine::Node* c = view->Find("Card" + std::to_string(seat))) {
            ++cards;
            bool found = false;
            // Accepts any card of the trick at any seat, so the seating itself isn't checked. A
            // missing card node is passed over here and caught by the count of 4.
            for (const auto& step : last->PlayerSteps)
                found = found || c->Find("Text")->DisplayText() == PlayScene::CardText(step.Card);
            EXPECT_TRUE(found) << seat;
        }
    EXPECT_EQ(cards, 4);
    if (window_) {
        // One more frame, so the view just opened is drawn before the picture is taken.
        engine_->Step(1.0 / 120);
        const auto dir = std::filesystem::path(SPADES_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(Engine::WriteScreenshot(*engine_, window_->Renderer(),
                                            (dir / "menu_last_trick_en.png").string(), &error))
            << error;
    }
    // The winner is whoever played the trick's biggest card. The seat is checked against the
    // player list before it is used as an index, and the name stays empty if no step matches,
    // which the assertion below catches.
    std::string winner;
    for (const auto& step : last->PlayerSteps)
        if (step.Card == last->BiggestCard)
            if (step.Seat >= 0 && step.Seat < static_cast<int>(Match()->Players.size()))
                winner = Match()->Players[step.Seat]->Nickname;
    ASSERT_FALSE(winner.empty());
    EXPECT_EQ(view->Find("Winner")->DisplayText(),
              Quillmere::Localization::GetFormat("last_trick_winner", "", winner));
    // A tap on the view itself puts it away.
    Tap(table->Root()->Find("LastTrickView"));
    engine_->Step(1.0 / 120);
    EXPECT_FALSE(table->LastTrickShown());
    // Both samples fit thirteen cards to a suit counted from the two: 8 is the ninth card, the
    // ten, and 51 = 3 * 13 + 12 is the ace of the fourth suit.
    EXPECT_EQ(PlayScene::CardText(51), "A\u2666");
    EXPECT_EQ(PlayScene::CardText(8), "10\u2660");
}

}  // namespace
}  // namespace AppTest
