#include "RulesFixture.h"

namespace Spades::Data::Testing {
namespace {

// Cards by name: suit 1 spades, 2 hearts, 3 clubs, 4 diamonds; number 1 = two ... 13 = ace.
constexpr int C(int suit, int number) {
    return Poker::GetIndex(suit, number);
}

class TrickTest : public MatchFixture {
  protected:
    void SetUp() override {
        MatchFixture::SetUp();
        Seat();
        match->NewRound();
        match->State = MatchState::PlayTrick;
        for (Player* p : match->Players) {
            p->State = PlayerState::WaitPlayTrick;
            p->RoundBid = 3;
            p->HaveBid = true;
        }
        match->TrickStarter = match->Players[0]->PlayerId;
    }
};

TEST_F(TrickTest, LegalSuitsForLeaderAndFollower) {
    GiveHand(0, {C(2, 5), C(1, 3)});
    const HandPokers& hand = *match->Players[0]->HandPokers;
    // Leading, spades not broken: hearts only; broken: both.
    EXPECT_EQ(hand.GetAvailableSuits(true, 1, false).ToVector(), (std::vector<int>{2}));
    EXPECT_EQ(hand.GetAvailableSuits(true, 1, true).ToVector(), (std::vector<int>{2, 1}));
    // Following hearts: hearts only; following clubs (void): everything, spades included.
    EXPECT_EQ(hand.GetAvailableSuits(false, 2, false).ToVector(), (std::vector<int>{2}));
    EXPECT_EQ(hand.GetAvailableSuits(false, 3, false).ToVector(), (std::vector<int>{2, 1}));
    GiveHand(1, {C(1, 3), C(1, 9)});
    EXPECT_EQ(match->Players[1]->HandPokers->GetAvailableSuits(true, 1, false).ToVector(),
              (std::vector<int>{1}));
}

TEST_F(TrickTest, SeatsMarkTheirPlayableCards) {
    GiveHand(0, {C(2, 5), C(1, 3), C(3, 7)});
    GiveHand(1, {C(3, 9), C(1, 4)});
    GiveHand(2, {C(2, 9), C(1, 8)});
    Player* me = match->Players[0];
    EXPECT_EQ(me->AvailableSuits(), (std::vector<int>{3, 2}));  // leading, spades not broken
    auto playable = me->ToggleAvailableSuit(false);
    EXPECT_EQ(playable.size(), 2u);
    EXPECT_FALSE(CardOf(0, C(1, 3))->Clickable);
    EXPECT_TRUE(CardOf(0, C(2, 5))->Clickable);
    EXPECT_TRUE(me->ToggleAvailableSuit(true).empty());
    EXPECT_FALSE(CardOf(0, C(2, 5))->Clickable);

    match->OpenTrickIfNeeded();
    Play(0, C(3, 7));
    EXPECT_EQ(match->Players[1]->AvailableSuits(), (std::vector<int>{3}));     // follows clubs
    EXPECT_EQ(match->Players[2]->AvailableSuits(), (std::vector<int>{2, 1}));  // void: anything, spades too
}

TEST_F(TrickTest, PlayingRecordsWinnerVoidsRemainingCardsAndTheTrickRecord) {
    GiveHand(0, {C(3, 5), C(3, 9)});
    GiveHand(1, {C(4, 13), C(4, 2)});
    GiveHand(2, {C(3, 12), C(2, 2)});
    GiveHand(3, {C(1, 1), C(3, 2)});
    ASSERT_TRUE(match->OpenTrickIfNeeded());
    EXPECT_FALSE(match->OpenTrickIfNeeded());

    Play(0, C(3, 5));
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[0]);
    EXPECT_TRUE(match->Players[0]->RunOutSuits.empty());  // the leader never gains a void from its lead
    Play(1, C(4, 13));                                    // diamond on a club lead
    EXPECT_EQ(match->Players[1]->RunOutSuits, (std::vector<int>{3}));
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[0]);
    Play(2, C(3, 12));
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[2]);
    EXPECT_FALSE(match->CurrentTrick()->IsCompleted());
    EXPECT_EQ(match->CurrentTrick()->PlayerSteps.size(), 3u);
    const float wait = Play(3, C(1, 1), 0.3f);  // the two of spades trumps and breaks spades
    EXPECT_FLOAT_EQ(wait, 0.3f + 2.25f);
    EXPECT_TRUE(match->SpadesBroken);
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[3]);
    EXPECT_EQ(match->Players[3]->RunOutSuits, (std::vector<int>{3}));
    EXPECT_EQ(match->Players[3]->State, PlayerState::WaitNextTrick);
    EXPECT_EQ(match->Players[3]->TableCard, C(1, 1));
    EXPECT_EQ(match->Players[3]->HandCards, (std::vector<int>{C(3, 2)}));

    const Trick& trick = *match->CurrentTrick();
    EXPECT_TRUE(trick.IsCompleted());
    EXPECT_EQ(trick.BiggestCard, C(1, 1));
    EXPECT_EQ(trick.PlayerSteps[1].Seat, 1);
    EXPECT_EQ(trick.TrickStarter, 0);
    EXPECT_EQ(trick.PlayerSteps[1].Card, C(4, 13));
    const auto& teamTrick = dynamic_cast<const TeamTrick&>(trick);
    EXPECT_TRUE(teamTrick.OurTeamStep.has_value());
    EXPECT_TRUE(teamTrick.TheirTeamStep.has_value());

    for (int c : {C(3, 5), C(4, 13), C(3, 12), C(1, 1)}) {
        EXPECT_EQ(std::count(match->RemainingCards.begin(), match->RemainingCards.end(), c), 0);
    }
    EXPECT_EQ(match->RemainingCardsGroupBySuit().at(1), std::vector<int>{});
    EXPECT_EQ(match->RemainingCardsGroupBySuit().at(3).size(), 2u);

    EndTrick();
    EXPECT_EQ(match->State, MatchState::TrickOver);
    EXPECT_EQ(match->TrickStarter, match->Players[3]->PlayerId);
    EXPECT_EQ(match->Players[3]->RoundTricks, 1);
    for (Player* p : match->Players) {
        EXPECT_EQ(p->State, PlayerState::WaitPlayTrick);
        EXPECT_EQ(p->TableCard, -1);
        EXPECT_EQ(p->TablePoker, nullptr);
    }
    EXPECT_EQ(match->TheirTeam->RoundTricks, 1);
    // A new record opens once the trick is cleared.
    EXPECT_TRUE(match->OpenTrickIfNeeded());
    EXPECT_EQ(match->CurrentRoundTricks.size(), 2u);
    EXPECT_TRUE(match->CurrentTrick()->SpadesBroken);
}

// The records name seats by their place; the saved form names them by id, and a loaded saved form finds its
// seats by id again among the restored seats, whatever their order. An id no seat has names no seat.
TEST_F(TrickTest, TheSavedFormNamesTheSeatsByIdAndALoadFindsThemAgain) {
    GiveHand(0, {C(2, 5)});
    GiveHand(1, {C(2, 9)});
    GiveHand(2, {C(2, 3)});
    match->OpenTrickIfNeeded();
    Play(0, C(2, 5));
    Play(1, C(2, 9));
    Play(2, C(2, 3));
    match->OnBeforeSerialize();
    ASSERT_EQ(match->currentRoundTricks_team.size(), 1u);
    const SavedTeamTrick& saved = match->currentRoundTricks_team[0];
    std::vector<std::string> ids;
    for (const SavedStepData& s : saved.PlayerSteps) ids.push_back(s.Id);
    const auto& seat = match->Players;
    EXPECT_EQ(ids, (std::vector<std::string>{seat[0]->PlayerId, seat[1]->PlayerId, seat[2]->PlayerId}));
    EXPECT_EQ(saved.TrickStarter, seat[0]->PlayerId);
    EXPECT_EQ(saved.PlayerSteps[1].Card, C(2, 9));
    EXPECT_EQ(saved.BiggestCard, C(2, 9));

    // Loaded into a match whose seats come back in another order: each step names the seat of its id.
    SoloMatch loaded;
    loaded.currentRoundTricks_team = match->currentRoundTricks_team;
    loaded.currentRoundTricks_team[0].PlayerSteps[2].Id = "nobody";
    loaded.OnAfterDeserialize();
    loaded.OnBeforeSerialize();  // not bound to seats yet: written back as read
    EXPECT_EQ(loaded.currentRoundTricks_team[0].PlayerSteps[2].Id, "nobody");
    loaded.RestoreData({seat[2], seat[0], seat[3], seat[1]});
    const Trick& back = *loaded.CurrentRoundTricks.at(0);
    ASSERT_EQ(back.PlayerSteps.size(), 3u);
    EXPECT_EQ(back.TrickStarter, 1);
    EXPECT_EQ(back.PlayerSteps[0].Seat, 1);
    EXPECT_EQ(back.PlayerSteps[1].Seat, 3);
    EXPECT_EQ(back.PlayerSteps[2].Seat, -1);
    EXPECT_EQ(back.PlayerSteps[1].Card, C(2, 9));
    loaded.OnBeforeSerialize();  // bound: written from the records, in the new seats' ids
    EXPECT_EQ(loaded.currentRoundTricks_team[0].PlayerSteps[1].Id, seat[1]->PlayerId);
    EXPECT_EQ(loaded.currentRoundTricks_team[0].PlayerSteps[2].Id, "");
}

// A record emptied for the next round names the seats that play in it now, and a copy is the same.
TEST_F(TrickTest, AReusedTrickRecordNamesTheSeatsThatPlayNow) {
    TeamTrick trick;
    auto play = [&](std::vector<int> order) {
        for (int s : order) {
            match->Players[s]->TableCard = C(2, 2 + s);
            trick.PutCard(*match->Players[s], false);
        }
    };
    auto seats = [&] {
        std::vector<int> out;
        for (const auto& step : trick.PlayerSteps) out.push_back(step.Seat);
        return out;
    };
    play({0, 1, 2, 3});
    trick.Reset();
    EXPECT_TRUE(trick.PlayerSteps.empty());
    play({2, 3, 0, 1});
    EXPECT_EQ(seats(), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(trick.PlayerSteps[2].Card, C(2, 2));
    const std::unique_ptr<Trick> copy = trick.Clone();
    EXPECT_EQ(copy->PlayerSteps, trick.PlayerSteps);
    trick.Reset();
    play({1, 0});
    EXPECT_EQ(seats(), (std::vector<int>{1, 0}));
}

TEST_F(TrickTest, OnlyTheFirstSpadeWaitsForTheAnnouncementAndVoidsAreKeptOnce) {
    GiveHand(0, {C(3, 5), C(3, 6)});
    GiveHand(1, {C(1, 4), C(1, 5)});
    GiveHand(2, {C(3, 7), C(3, 8)});
    GiveHand(3, {C(2, 4), C(2, 5)});
    match->OpenTrickIfNeeded();
    Play(0, C(3, 5));
    EXPECT_FLOAT_EQ(Play(1, C(1, 4)), 2.25f);
    Play(2, C(3, 7));
    Play(3, C(2, 4));
    EndTrick();
    match->TrickStarter = match->Players[0]->PlayerId;  // pretend the human leads again
    match->OpenTrickIfNeeded();
    Play(0, C(3, 6));
    EXPECT_FLOAT_EQ(Play(1, C(1, 5), 0.3f), 0.f);
    Play(2, C(3, 8));
    Play(3, C(2, 5));
    EXPECT_EQ(match->Players[1]->RunOutSuits, (std::vector<int>{3}));
    EXPECT_EQ(match->Players[3]->RunOutSuits, (std::vector<int>{3}));
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[1]);
}

TEST_F(TrickTest, WinningTricksCountsBagsAndBreaksNilOnce) {
    Player* p = match->Players[1];
    p->RoundBid = 3;
    for (int i = 0; i < 5; ++i) p->WinTrick();
    EXPECT_EQ(p->RoundTricks, 5);
    EXPECT_EQ(p->MatchBag, 2);

    Player* nil = match->Players[3];
    nil->RoundBid = 0;
    const int nilValue = match->NilScore;
    nil->WinTrick();
    EXPECT_TRUE(nil->NilBroken);
    EXPECT_EQ(match->TheirTeam->NilScore, -nilValue);
    nil->WinTrick();  // a second trick does not fail the nil again
    EXPECT_EQ(match->TheirTeam->NilScore, -nilValue);
    EXPECT_EQ(nil->MatchBag, 2);  // every trick of a nil bidder is a bag
}

TEST_F(TrickTest, ReCalcBiggestPokerFindsTheWinnerOfAHalfPlayedTrick) {
    GiveHand(0, {C(2, 10)});
    GiveHand(1, {C(2, 12)});
    match->OpenTrickIfNeeded();
    Play(0, C(2, 10));
    Play(1, C(2, 12));
    match->_biggestTrickPoker = nullptr;
    match->ReCalcBiggestPoker();
    EXPECT_EQ(match->GetBiggestPokerOwner(), match->Players[1]);
}

TEST_F(TrickTest, APlayedCardLeavesTheHandListWithTheOthersInTheirOrder) {
    const std::vector<int> hand{C(2, 4), C(3, 9), C(2, 11), C(4, 1), C(3, 2)};
    struct Case {
        int card;
        std::vector<int> left;
    };
    const Case cases[] = {
        {C(2, 4), {C(3, 9), C(2, 11), C(4, 1), C(3, 2)}},            // the first entry
        {C(2, 11), {C(2, 4), C(3, 9), C(4, 1), C(3, 2)}},            // one in the middle
        {C(3, 2), {C(2, 4), C(3, 9), C(2, 11), C(4, 1)}},            // the last entry
        {C(1, 13), {C(2, 4), C(3, 9), C(2, 11), C(4, 1), C(3, 2)}},  // a card the list does not hold
    };
    for (const Case& c : cases) {
        GiveHand(0, {c.card});  // the card object the seat plays
        match->Players[0]->HandCards = hand;
        match->Players[0]->PutCard(CardOf(0, c.card), 0.f);
        EXPECT_EQ(match->Players[0]->HandCards, c.left) << "card " << c.card;
    }
    GiveHand(1, {C(2, 6)});  // a one-card hand
    Play(1, C(2, 6));
    EXPECT_TRUE(match->Players[1]->HandCards.empty());
}

TEST_F(TrickTest, TheRoundOfTrickRecordsStopsAtThirteen) {
    for (int i = 0; i < 13; ++i) {
        match->CurrentRoundTricks.push_back(std::make_unique<TeamTrick>());
        match->CurrentRoundTricks.back()->PlayerSteps.resize(4);
    }
    EXPECT_FALSE(match->OpenTrickIfNeeded());
    EXPECT_EQ(match->CurrentRoundTricks.size(), 13u);
}

}  // namespace
}  // namespace Spades::Data::Testing
