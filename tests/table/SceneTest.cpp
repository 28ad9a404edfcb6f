// The play screen: card register, score board, team boards, and the lengths of the table's animations.
#include "TableFixture.h"

#include <algorithm>

namespace TableTest {
namespace {

class SceneTest : public TableFixture {
  protected:
    void SetUp() override { Open(); }
    // A round in play: stopped when `plays` cards have been played.
    void MidRound(int plays, std::uint64_t seed = 11) {
        StopAt stop;
        stop.stopAtPlay = plays;
        PlayUntil(seed, stop);
        ShowMatch();
    }
    Node* Find(const std::string& path) { return scene_->Root()->Find(path); }
};

TEST_F(SceneTest, RegisterCellsFollowRowAndColumnOfEachCard) {
    for (int c = 0; c < 52; ++c) {
        EXPECT_EQ(PlayScene::RegisterRow(c), 3 - c / 13);
        EXPECT_EQ(PlayScene::RegisterColumn(c), c % 13);
        Node* cell = scene_->RegisterCell(c);
        ASSERT_NE(cell, nullptr) << c;
        // The cell shows the card it stands for: its rank and its suit, diamonds in the top row.
        static const char* kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
        EXPECT_EQ(cell->Find("Number")->Text().text, kRanks[c % 13]) << c;
        EXPECT_EQ(cell->Find("Suit")->Image().sprite,
                  "Poker1Atlas[Suit_" + std::to_string(c / 13 + 1) + "_s]")
            << c;
    }
    // Rows top to bottom: diamonds, clubs, hearts, spades; columns left to right from the two.
    EXPECT_GT(scene_->RegisterCell(51)->position.y, scene_->RegisterCell(26)->position.y);
    EXPECT_GT(scene_->RegisterCell(26)->position.y, scene_->RegisterCell(13)->position.y);
    EXPECT_GT(scene_->RegisterCell(13)->position.y, scene_->RegisterCell(0)->position.y);
    EXPECT_LT(scene_->RegisterCell(0)->position.x, scene_->RegisterCell(12)->position.x);
}

TEST_F(SceneTest, OpeningTheRegisterShowsExactlyTheCardsNotYetPlayed) {
    MidRound(6);
    ASSERT_EQ(match_->RemainingCards.size(), 46u);
    scene_->SetCardRegisterActive(true, false);
    scene_->ToggleCardRegister();
    for (int c = 0; c < 52; ++c) {
        bool remaining = std::find(match_->RemainingCards.begin(), match_->RemainingCards.end(), c) !=
                         match_->RemainingCards.end();
        EXPECT_FLOAT_EQ(scene_->RegisterCell(c)->opacity, remaining ? 1.f : 0.3f) << c;
    }
    // One cell at a time, as each card reaches the table.
    scene_->UpdateCardRegister(match_->RemainingCards.front(), 0.3f);
    EXPECT_FLOAT_EQ(scene_->RegisterCell(match_->RemainingCards.front())->opacity, 0.3f);
    // While the button area is hidden nothing changes.
    scene_->SetCardRegisterActive(false, false);
    scene_->UpdateCardRegister(match_->RemainingCards.back(), 0.3f);
    EXPECT_FLOAT_EQ(scene_->RegisterCell(match_->RemainingCards.back())->opacity, 1.f);
}

TEST_F(SceneTest, RegisterOpensIn03AndClosesIn02IgnoringTapsMeanwhile) {
    Node* panel = Find("Register");
    scene_->ToggleCardRegister();
    EXPECT_TRUE(panel->Active());
    EXPECT_EQ(panel->scale.x, 0.f);
    Run(0.15);
    scene_->ToggleCardRegister();  // ignored: still opening
    EXPECT_TRUE(scene_->CardRegisterAnimating());
    Run(0.15 - 1e-3);
    EXPECT_TRUE(scene_->CardRegisterAnimating());
    Frames(1);
    EXPECT_FALSE(scene_->CardRegisterAnimating());
    EXPECT_FLOAT_EQ(panel->scale.x, 1.f);
    // The close button: shrinks in 0.2 s, is hidden and left at half size.
    app_->PostEvent(Engine::InputEvent::Down(Find("Register/Close")->WorldPosition()));
    app_->PostEvent(Engine::InputEvent::Up(Find("Register/Close")->WorldPosition()));
    Frames(1);
    EXPECT_TRUE(scene_->CardRegisterAnimating());
    Run(0.2);
    EXPECT_FALSE(panel->Active());
    EXPECT_FLOAT_EQ(panel->scale.x, 0.5f);
    // The register button toggles it again.
    Node* button = Find("RegisterBtnArea/RegisterButton");
    app_->PostEvent(Engine::InputEvent::Down(button->WorldPosition()));
    app_->PostEvent(Engine::InputEvent::Up(button->WorldPosition()));
    Frames(1);
    EXPECT_TRUE(panel->Active());
}

TEST_F(SceneTest, ScoreBoardTexts) {
    settings_.sandbag = false;
    MidRound(20);
    match_->OurTeam->MatchScoreDisplay = 120;
    match_->TheirTeam->MatchScoreDisplay = -40;
    match_->OurTeam->Sandbag = 3;
    scene_->UpdateBoard(false);
    scene_->UpdateBag(false);
    EXPECT_EQ(scene_->MatchPointText(), "250");
    EXPECT_EQ(scene_->ScoreText(true), "120");
    EXPECT_EQ(scene_->ScoreText(false), "-40");
    // Sandbag off: the counters stay hidden.
    EXPECT_FALSE(Find("ScoreBoard/OurBag")->Active());
    EXPECT_FALSE(Find("ScoreBoard/TheirBag")->Active());
    match_->SandbagEnabled = true;
    scene_->UpdateBag(false);
    EXPECT_TRUE(Find("ScoreBoard/OurBag")->Active());
    EXPECT_EQ(scene_->BagText(true), "3");
    EXPECT_EQ(scene_->BagText(false), "0");
    scene_->UpdateBoard(true);
    EXPECT_EQ(scene_->MatchPointText(), "0");
    EXPECT_EQ(scene_->ScoreText(true), "0");
    // During the tutorial the board shows no scores.
    settings_.playTeamModeTutorial = true;
    scene_->UpdateBoard(false);
    EXPECT_EQ(scene_->MatchPointText(), "");
    EXPECT_EQ(scene_->ScoreText(false), "");
}

TEST_F(SceneTest, TeamBoardsShowTheirLinesAndPulse) {
    Spades::Data::BoardLines lines;
    lines.row1 = {true, "bid_met"};
    lines.row2 = {true, "+54"};
    EXPECT_FLOAT_EQ(scene_->ShowBoardLines(true, lines, true), 0.45f);
    Node* board = scene_->TeamBoard(true);
    EXPECT_EQ(board->Find("row1")->Text().key, "bid_met");
    EXPECT_EQ(board->Find("row2")->Text().text, "+54");
    EXPECT_FALSE(board->Find("row")->Active());
    Run(0.05);
    EXPECT_NEAR(board->scale.x, 1.2f, 1e-4);
    Run(0.4);
    EXPECT_NEAR(board->scale.x, 1.f, 1e-5);
    // Bid not met: only the tricks over the bid.
    Spades::Data::BoardLines notMet;
    notMet.row = {true, "2 / 5"};
    scene_->ShowBoardLines(false, notMet, false);
    EXPECT_EQ(scene_->TeamBoard(false)->Find("row")->Text().text, "2 / 5");
    EXPECT_FALSE(scene_->TeamBoard(false)->Find("row2")->Active());
    // Round start of a match's first round: grows from nothing in 0.1 s.
    EXPECT_FLOAT_EQ(scene_->BoardNewRound(false, notMet, true, false), 0.1f);
    EXPECT_EQ(scene_->TeamBoard(false)->scale.x, 0.f);
    Run(0.1);
    EXPECT_FLOAT_EQ(scene_->TeamBoard(false)->scale.x, 1.f);
}

TEST_F(SceneTest, DealFlightsLandExactlyWhenTheirTimeIsUp) {
    MidRound(0);  // the whole match was played; deal a fresh hand for the pictures
    std::vector<int> hand = {0, 5, 14, 27, 40, 51};
    auto cards = Table().MakeCards(0, hand, true);
    ASSERT_EQ(cards.size(), 6u);
    EXPECT_FALSE(cards[0]->GetNode().Active()) << "hidden until its flight starts";
    double len = Table().DealFlight(0, 2, 1, 0.3);
    EXPECT_DOUBLE_EQ(len, 0.55);
    Node& card = cards[2]->GetNode();
    EXPECT_TRUE(card.Active());
    EXPECT_FLOAT_EQ(card.rotation, 180.f);
    Run(0.55 - 0.01);
    EXPECT_GT((card.position - Vec2{0, 0}).Length(), 0.01f);
    Run(0.01);
    EXPECT_EQ(card.position, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(card.rotation, 0.f);
    EXPECT_DOUBLE_EQ(PlayTable::DealLength(13), 1.78);
}

TEST_F(SceneTest, WholeDealTurnAndLengths) {
    MidRound(0);
    for (int s = 0; s < 4; ++s) {
        std::vector<int> cards;
        for (int n = 0; n < 13; ++n) cards.push_back(s * 13 + n);
        Table().MakeCards(s, cards, true);
    }
    double deal = Table().DealAll(3);
    EXPECT_NEAR(deal, 1.78, 1e-9);
    Run(1.78);
    for (int s = 0; s < 4; ++s)
        for (PokerView* v : Table().HandCards(s)) EXPECT_EQ(v->GetNode().position, (Vec2{0, 0}));
    double turn = Table().TurnCards(0);
    EXPECT_NEAR(turn, 12 * 0.04 + 0.1, 1e-9);
    Run(turn);
    for (PokerView* v : Table().HandCards(0)) EXPECT_TRUE(v->FaceUp());
    for (PokerView* v : Table().HandCards(2)) EXPECT_FALSE(v->FaceUp());
}

TEST_F(SceneTest, PlayedCardFliesCollectsAndReturnsTheLengthsItTakes) {
    MidRound(0);
    Table().MakeCards(0, {5, 20}, false);
    Table().MakeCards(1, {33}, false);
    Table().MakeCards(2, {40, 41, 44}, false);
    Table().PutCardFlight(2, 41, 0, false, false);
    // The human's card: 0.05 s to leave the hand, 0.25 s flight.
    bool landed = false;
    double put = Table().PutCardFlight(0, 20, 0.3, true, false, [&] { landed = true; });
    EXPECT_NEAR(put, 0.3 + 0.05 + 0.25, 1e-9);
    double put1 = Table().PutCardFlight(1, 33, 0, false, false);
    EXPECT_NEAR(put1, 0.3, 1e-9);
    Run(0.3);
    ASSERT_NE(Table().TableCard(1), nullptr);
    PokerView* computer = Table().TableCard(1);
    EXPECT_TRUE(computer->FaceUp()) << "a computer seat's card turns face up on the way";
    // The partner's two cards left close up, centred.
    auto partner = Table().HandCards(2);
    ASSERT_EQ(partner.size(), 2u);
    EXPECT_NEAR(partner[0]->GetNode().Parent()->position.x, -partner[1]->GetNode().Parent()->position.x,
                1e-3);
    EXPECT_TRUE(computer->Masked()) << "not the winning card";
    EXPECT_NEAR((computer->GetNode().WorldPosition() - Table().Seat(1).slot->WorldPosition()).Length(), 0,
                0.01);
    Run(0.3 - 0.01);
    EXPECT_FALSE(landed);
    Run(0.01);
    EXPECT_TRUE(landed);
    Run(0.1);
    PokerView* human = Table().TableCard(0);
    ASSERT_NE(human, nullptr);
    EXPECT_FALSE(human->Masked());
    EXPECT_EQ(Table().HandCards(0).size(), 1u) << "its holder is gone from the hand";
    // The hand closes up around the gap (a single card sits at the centre).
    EXPECT_EQ(Table().HandCards(0)[0]->GetNode().Parent()->position, (Vec2{0, 0}));
    // Collected by seat 0: its own card goes first, seat 1's 0.05 s later.
    EXPECT_NEAR(Table().CollectFlight(0, 0, 0), 0.75, 1e-9);
    EXPECT_NEAR(Table().CollectFlight(1, 0, 1), 0.8, 1e-9);
    EXPECT_NEAR(PlayTable::CollectLength(3), 0.9, 1e-9);
    // Seat 0's card arrives after 0.2 + 0.5 s (the returned time adds 0.05), seat 1's 0.05 s later.
    Run(0.7 - 0.02);
    EXPECT_NE(Table().TableCard(0), nullptr);
    Run(0.02);
    EXPECT_EQ(Table().TableCard(0), nullptr);
    EXPECT_NE(Table().TableCard(1), nullptr);
    Run(0.05);
    EXPECT_EQ(Table().TableCard(0), nullptr);
    EXPECT_EQ(Table().TableCard(1), nullptr);
}

TEST_F(SceneTest, BidBubbleAvatarAndBannerTimings) {
    Spades::Misc::BidPopAnimArgs args = scene_->bidPopAnimArgs;
    Table().ShowBidPop(2, "Bid 4", true, args);
    Node* bg = Table().Seat(2).bidPopBg.Get();
    EXPECT_FLOAT_EQ(bg->scale.x, args.InitialScale);
    Run(args.ScaleOutDuration);
    EXPECT_NEAR(bg->scale.x, args.MaxScale, 1e-4);
    Run(args.ScaleInDuration);
    EXPECT_NEAR(bg->scale.x, 1.f, 1e-5);
    bool done = false;
    EXPECT_DOUBLE_EQ(Table().DoBidFlyAnim(2, [&] { done = true; }), 0.3);
    Run(0.29);
    EXPECT_FALSE(done);
    Run(0.01);
    EXPECT_TRUE(done);
    EXPECT_FALSE(Table().Seat(2).bidPop->Active());
    EXPECT_FLOAT_EQ(bg->scale.x, 1.f) << "its size is restored";

    EXPECT_NEAR(Table().PulseAvatar(1), 0.45, 1e-9);
    Run(0.05);
    EXPECT_NEAR(Table().Seat(1).avatar->scale.x, 1.2f, 1e-4);

    EXPECT_NEAR(scene_->ShowRoundBanner(false), 2.1, 1e-9);
    Node* banner = scene_->Root()->Find("RoundBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->Find("Word")->Image().sprite, "RoundComplete.png");
    EXPECT_GT(banner->canvas->sortingOrder, scene_->UICanvas()->canvas->sortingOrder) << "above the table";
    Run(0.3);
    EXPECT_FLOAT_EQ(banner->scale.x, 1.f);
    Run(1.8);
    Frames(1);
    EXPECT_EQ(scene_->Root()->Find("RoundBanner"), nullptr);
    scene_->ShowRoundBanner(true);
    EXPECT_EQ(scene_->Root()->Find("RoundBanner/Word")->Image().sprite, "WellDone.png");
}

TEST_F(SceneTest, IntroductionLastsItsSteps) {
    Engine::RoutineRunner runner;
    auto id = runner.Start(scene_->WaitPlayerEffect());
    EXPECT_FALSE(Find("Seats/Seat0/Avatar")->Active());
    EXPECT_FALSE(Find("ScoreBoard/MatchPointBox")->Active());
    Run(PlayScene_Team::kIntroLength - 0.02);
    EXPECT_TRUE(runner.IsRunning(id));
    Run(0.03);
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_NEAR(PlayScene_Team::kIntroLength, 4.2, 1e-9);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(Find("Seats/Seat" + std::to_string(s) + "/Avatar")->Active());
    EXPECT_TRUE(Find("ScoreBoard/MatchPointBox")->Active());
    EXPECT_TRUE(Find("ScoreBoard/OurScoreBox")->Active());
    EXPECT_FALSE(Find("RoundStart")->Active());
}

TEST_F(SceneTest, MarkingPlayableCardsDimsTheOthersAndSpreadsThePlayable) {
    StopAt stop;
    // Stop just before the human follows a trick led by someone else.
    stop.stopWhen = [](MatchFlow& d, Player& seat, int) {
        return seat.IsMe && d.Match().TrickStarter != seat.PlayerId && d.TricksPlayed() > 0;
    };
    PlayUntil(3, stop);
    // The human's card was just played; put it back in the hand for the test of the marking.
    ShowMatch();
    Player& me = Seat(0);
    std::vector<int> playable;
    for (auto* p : me.ToggleAvailableSuit(false)) playable.push_back(p->Index);
    scene_->View().ToggleAvailableSuit(0, playable, false, false);
    auto cards = Table().HandCards(0);
    std::vector<bool> flags;
    for (PokerView* v : cards) {
        bool ok = std::find(playable.begin(), playable.end(), v->CardIndex) != playable.end();
        flags.push_back(ok);
        EXPECT_EQ(v->Masked(), !ok);
    }
    auto places = Spades::Misc::PokerLayout::HumanFan(static_cast<int>(cards.size()), flags);
    for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_NEAR(cards[i]->GetNode().Parent()->rotation, places[i].rotation, 1e-4);
    // Forced unavailable: all dimmed, equal gaps.
    scene_->View().ToggleAvailableSuit(0, playable, true, false);
    for (PokerView* v : Table().HandCards(0)) EXPECT_TRUE(v->Masked());
}

}  // namespace
}  // namespace TableTest

namespace TableTest {
namespace {

TEST_F(SceneTest, HintRaisesTheCardAndTheDraggedHandGoesAboveTheTable) {
    MidRound(0);
    Table().MakeCards(0, {3, 16, 29, 42}, false);
    PokerView* card = Table().FindCard(29);
    ASSERT_NE(card, nullptr);
    EXPECT_DOUBLE_EQ(Table().ShowHint(29), 0.15);
    EXPECT_TRUE(card->HintShown());
    EXPECT_FALSE(card->ShadowShown());
    Run(0.15);
    EXPECT_FLOAT_EQ(card->GetNode().position.y, 100.f);
    Table().CancelHint(29);
    EXPECT_FALSE(card->HintShown());
    EXPECT_TRUE(card->ShadowShown());
    Run(0.15);
    EXPECT_FLOAT_EQ(card->GetNode().position.y, 0.f);
    EXPECT_FALSE(card->Part("HintGlow")->Active());

    // Shaken sideways and back in 0.35 s.
    Table().Shake(16);
    Node& shaken = Table().FindCard(16)->GetNode();
    Run(0.35 / 6);
    EXPECT_NEAR(shaken.position.x, 20.f, 1e-3);
    Run(0.35 - 0.35 / 6);
    EXPECT_NEAR(shaken.position.x, 0.f, 1e-5);

    // A dragged card follows the pointer and returns in 0.15 s.
    scene_->View().MoveCardTo(42, {500, 900});
    EXPECT_NEAR(scene_->View().CardPosition(42).y, 900.f, 1e-3);
    EXPECT_LT(scene_->View().CardPosition(42).y, scene_->View().TableSlotY());
    EXPECT_DOUBLE_EQ(Table().ReturnToHand(42), 0.15);
    Run(0.15);
    EXPECT_EQ(Table().FindCard(42)->GetNode().position, (Vec2{0, 0}));

    // While dragged the hand draws above the whole screen, and back afterwards.
    Table().RaiseHumanHand(true);
    Node* seat = Table().Seat(0).seat.Get();
    ASSERT_TRUE(seat->canvas.has_value());
    EXPECT_GT(seat->canvas->sortingOrder, scene_->UICanvas()->canvas->sortingOrder);
    Table().RaiseHumanHand(false);
    EXPECT_FALSE(seat->canvas.has_value());
}

}  // namespace
}  // namespace TableTest
