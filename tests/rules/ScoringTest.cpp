/*
 * Plays whole rounds without cards: bids and won tricks are fed straight to the seats, and the
 * team figures are compared with sums worked out by hand. Bids have to come before tricks, because
 * each trick is scored against them at once, and RoundOver then adds the round's result to the
 * match score. Seats 0 and 2 are our team, seats 1 and 3 the other. Bags and the match score carry
 * over between rounds, so tests that need a clean start make a new match.
 */
#include "RulesFixture.h"

namespace Spades::Data::Testing {
namespace {

// A bid of 0 is a nil bid. The tricks of the four seats need not add up to 13, since no cards are
// dealt.
struct SeatPlay {
    int bid;
    int tricks;
    bool blind = false;
};

class ScoringTest : public MatchFixture {
  protected:
    // Opens a round, lets every seat bid, gives the tricks (seat 0, 2, 1, 3 in that order, each seat's
    // tricks in a row) and scores the round.
    void PlayRound(SeatPlay s0, SeatPlay s2, SeatPlay s1 = {13, 0}, SeatPlay s3 = {0, 0},
                   int ourSandbag = 0) {
        // Only an empty match is seated, so a test can seat it first and set scores, or play a
        // second round on the same match.
        if (match->Players.empty()) Seat();
        match->NewRound();
        // Our team exists only once the seats have joined, so this has to follow Seat().
        match->OurTeam->Sandbag = ourSandbag;
        // The parameters come team by team (0, 2, 1, 3); the array puts them back in seat order.
        const SeatPlay plays[4] = {s0, s1, s2, s3};
        for (int i = 0; i < 4; ++i) {
            match->Players[i]->State = PlayerState::WaitBid;
            // Set after NewRound(), which clears the flag, and before the bid that uses it.
            match->Players[i]->BlindNil = plays[i].blind;
        }
        for (int i : {0, 1, 2, 3}) match->Players[i]->ApplyBid(plays[i].bid);
        for (int i : {0, 2, 1, 3})
            for (int t = 0; t < plays[i].tricks; ++t) match->Players[i]->WinTrick();
        match->RoundOver();
    }
    Team& Ours() { return *match->OurTeam; }
};

TEST_F(ScoringTest, BidTricksAndOvertricks) {
    struct Case {
        int bid0, bid2, tricks0, tricks2;
        int roundScore, bags;
    };
    const Case cases[] = {
        {3, 2, 2, 2, -50, 0},  // bid 5, took 4
        {3, 2, 3, 2, 50, 0},   // took 5
        {3, 2, 5, 3, 53, 3},   // took 8: three overtricks, three bags
        {7, 6, 7, 6, 130, 0},  // bid 13, took 13
    };
    // NewMatch() copies the settings into the match, so this has to be set before PlayRound seats
    // it.
    settings.sandbag = true;
    for (const Case& c : cases) {
        match = std::make_unique<TeamMatch>();
        PlayRound({c.bid0, c.tricks0}, {c.bid2, c.tricks2});
        // A made bid gives ten a trick plus one for each overtrick, 5 * 10 + 3 = 53; a missed one
        // costs ten for each trick bid, -50.
        EXPECT_EQ(Ours().RoundScore, c.roundScore) << c.bid0 << "+" << c.bid2;
        EXPECT_EQ(Ours().RoundBag, c.bags);
        EXPECT_EQ(Ours().Sandbag, c.bags);
        EXPECT_EQ(Ours().MatchScore, c.roundScore);
        EXPECT_EQ(Ours().MeetBid, c.roundScore > 0);
    }
}

TEST_F(ScoringTest, BothSeatsNil) {
    settings.sandbag = true;
    Seat();
    match->NewRound();
    for (Player* p : match->Players) p->State = PlayerState::WaitBid;
    match->Players[0]->ApplyBid(0);
    // With one of the two seats still to bid, a team bid of 0 does not yet count as met.
    EXPECT_FALSE(Ours().MeetBid);
    match->Players[2]->ApplyBid(0);
    EXPECT_TRUE(Ours().MeetBid);  // a bid of 0 is met before any trick
    match->Players[1]->ApplyBid(6);
    match->Players[3]->ApplyBid(4);
    match->Players[0]->WinTrick();
    match->Players[2]->WinTrick();
    match->Players[2]->WinTrick();
    // The figures run with each trick and can be read before RoundOver(). Against a team bid of 0
    // all three tricks are overtricks: three points and three bags.
    EXPECT_EQ(Ours().RoundScore, 3);
    EXPECT_EQ(Ours().RoundBag, 3);
    EXPECT_EQ(Ours().NilScore, -100);  // each nil bidder's first trick costs the nil value
    match->RoundOver();
    EXPECT_EQ(Ours().MatchScore, 3 - 100);
}

TEST_F(ScoringTest, NilSuccessFailureAndBlindNil) {
    // A nil bidder taking three tricks costs the nil value once: 4 met (40) + 3 overtricks - 50.
    PlayRound({0, 3}, {4, 4});
    EXPECT_EQ(Ours().RoundScore, 43);
    EXPECT_EQ(Ours().NilScore, -50);
    EXPECT_EQ(Ours().MatchScore, -7);
    EXPECT_EQ(match->NilSuccess, 0);
    EXPECT_EQ(match->NilRounds, 1);

    // Blind nil at a winning score of 500 (nil 100) counts double.
    settings.matchPoint = 500;
    // The nil value is worked out when the match is seated, so the changed winning score needs a
    // new match. The counters start again from 0 as well.
    match = std::make_unique<TeamMatch>();
    PlayRound({0, 0, true}, {4, 4});
    EXPECT_EQ(match->NilScore, 100);
    EXPECT_EQ(Ours().NilScore, 200);
    EXPECT_EQ(match->NilSuccess, 1);
    match = std::make_unique<TeamMatch>();
    PlayRound({0, 1, true}, {4, 4});
    EXPECT_EQ(Ours().NilScore, -200);

    // Blind nil does not carry into the next round: a plain nil scores plain.
    PlayRound({0, 0}, {4, 4});
    // This is the second round of the same match. The result is 100 and not -200 + 100, so the
    // team's nil score starts afresh each round.
    EXPECT_EQ(Ours().NilScore, 100);
}

TEST_F(ScoringTest, OpponentAndPartnerNilCounters) {
    // Seat 2 bids nil and takes nothing, seat 1 bids nil and takes one trick. The partner's and
    // the opponents' nils have counters of their own.
    PlayRound({3, 3}, {0, 0}, {0, 1}, {4, 4});
    EXPECT_EQ(match->PartnerNilRounds, 1);
    EXPECT_EQ(match->PartnerNilSuccess, 1);
    EXPECT_EQ(match->OpponentNilRounds, 1);
    EXPECT_EQ(match->OpponentNilSuccess, 0);
}

TEST_F(ScoringTest, SandbagPenaltyAtTenBags) {
    settings.sandbag = true;
    PlayRound({2, 4}, {1, 0}, {13, 0}, {0, 0}, 9);  // bid 3, took 4: one bag on top of 9
    // The tenth bag costs 100 and takes ten bags off the count: 9 + 1 - 10 = 0. The round itself
    // is worth 30 + 1.
    EXPECT_EQ(Ours().SandbagScore, -100);
    EXPECT_EQ(Ours().Sandbag, 0);
    EXPECT_TRUE(Ours().SandbagFaildCurRound);
    EXPECT_EQ(Ours().MatchScore, 31 - 100);

    match = std::make_unique<TeamMatch>();
    PlayRound({1, 13}, {0, 0}, {0, 0}, {0, 0}, 9);  // 12 bags on top of 9 = 21
    // Each full ten is charged: 21 bags make two penalties and leave one bag. Seat 2's bid of 0 is
    // a nil, so it adds no tricks to the team bid of 1.
    EXPECT_EQ(Ours().SandbagScore, -200);
    EXPECT_EQ(Ours().Sandbag, 1);

    settings.sandbag = false;
    match = std::make_unique<TeamMatch>();
    PlayRound({1, 13}, {1, 0}, {0, 0}, {0, 0}, 0);
    EXPECT_EQ(Ours().Sandbag, 0);
    EXPECT_EQ(Ours().RoundBag, 0);
    EXPECT_EQ(Ours().SandbagScore, 0);
    EXPECT_EQ(Ours().RoundScore, 20 + 11);  // overtricks still score one each
}

TEST_F(ScoringTest, WorkedRound) {
    settings.sandbag = true;
    // Our team bids 4 + nil, takes 6 with the nil seat taking none; Sandbag was 8. They bid 6, take 7.
    PlayRound({4, 6}, {0, 0}, {3, 4}, {3, 3}, 8);
    // Bid 4, took 6: 40 + 2. The two overtricks bring the bags from 8 to 10, so the total is 42 -
    // 100 + 50 = -8. The other team makes 60 + 1, and its single bag costs nothing.
    EXPECT_EQ(Ours().RoundScore, 42);
    EXPECT_EQ(Ours().SandbagScore, -100);
    EXPECT_EQ(Ours().Sandbag, 0);
    EXPECT_EQ(Ours().NilScore, 50);
    EXPECT_EQ(Ours().TotalRoundScore(), -8);
    EXPECT_EQ(Ours().MatchScore, -8);
    EXPECT_EQ(match->TheirTeam->MatchScore, 61);
    EXPECT_EQ(match->State, MatchState::RoundOver);
}

TEST_F(ScoringTest, MatchEnd) {
    struct Case {
        int mercy, us, them;
        bool over, won;
    };
    // INT_MIN switches the mercy rule off, as the -500 row shows. Both limits count when reached
    // exactly: 250 ends the match and so does -200, while -190 does not. A team that falls to the
    // mercy score loses, so -50 wins against -210.
    const Case cases[] = {
        {INT_MIN, 260, 260, false, false},  // equal scores always go on
        {INT_MIN, 250, 240, true, true},   {INT_MIN, 100, 251, true, false},
        {-200, -200, 10, true, false},     {-200, -190, 10, false, false},
        {-200, -50, -210, true, true},     {INT_MIN, -500, 10, false, false},
    };
    Seat();
    for (const Case& c : cases) {
        // Written straight into the match after Seat(), replacing what NewMatch() copied from the
        // settings.
        match->MercyScore = c.mercy;
        match->MatchPoint = 250;
        Ours().MatchScore = c.us;
        match->TheirTeam->MatchScore = c.them;
        EXPECT_EQ(match->IsMatchOver(), c.over) << c.us << " " << c.them;
        if (c.over) {
            EXPECT_EQ(match->OurTeamWon(), c.won);
        }
    }
}

TEST_F(ScoringTest, MatchOverReportsTheResultOutsideTheTutorial) {
    struct Recorder : PlainMatchSettings {
        int calls = 0;
        bool won = false;
        void OnTeamMatchOver(TeamMatch&, bool w) override {
            ++calls;
            won = w;
        }
    } recorder;
    recorder.tutorialRound = 9999;
    // Installed before Seat(), so that the match is set up from these settings. Being declared
    // after the recorder, it is destroyed first and the recorder outlives it.
    ScopedMatchSettings scoped(recorder);
    Seat();
    // PlayRound finds the match seated and leaves it so; a new seating would run NewMatch() and
    // overwrite this value.
    match->MatchPoint = 250;
    Ours().MatchScore = 240;
    PlayRound({3, 3}, {3, 3});  // +60: 300 for us
    EXPECT_EQ(match->State, MatchState::MatchOver);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.won);
}

TEST_F(ScoringTest, PerSeatRoundFigureConsumesBagsInThrees) {
    Seat();
    Player* p = match->Players[1];
    p->State = PlayerState::WaitPlayTrick;
    p->RoundBid = 2;
    p->RoundTricks = 5;
    p->MatchBag = 4;
    // The call changes the seat: 2 * 10 + 3 overtricks = 23, and three of the four bags are used
    // up for -30, leaving one.
    EXPECT_EQ(p->TotalRoundScore(), 23 - 30);
    EXPECT_EQ(p->MatchBag, 1);
    p->RoundBid = 0;
    p->RoundTricks = 0;
    EXPECT_EQ(p->TotalRoundScore(), match->NilScore);
}

TEST_F(ScoringTest, BoardTexts) {
    Seat();
    match->NewRound();
    for (Player* p : match->Players) p->State = PlayerState::WaitBid;
    match->Players[0]->ApplyBid(3);
    EXPECT_EQ(Ours().Board.row1, (BoardLine{true, "team_bid"}));
    EXPECT_EQ(Ours().Board.row2, (BoardLine{true, "3"}));
    // A preview of the seat's choice: 3 + 2 is shown but not kept, as the later total of 3 + 1 = 4
    // proves.
    Ours().OnPlayerSelectBid(2);
    EXPECT_EQ(Ours().Board.row2.Text, "5");
    match->Players[2]->ApplyBid(1);
    match->CompleteBid();
    EXPECT_EQ(Ours().Board.row, (BoardLine{true, "0 / 4"}));
    EXPECT_FALSE(Ours().Board.row1.Visible);
    for (int i = 0; i < 3; ++i) {
        match->Players[0]->WinTrick();
        // The row is brought up to date by this call after the tricks are counted.
        Ours().UpdateBoard();
    }
    EXPECT_EQ(Ours().Board.row.Text, "3 / 4");
    match->Players[2]->WinTrick();
    Ours().UpdateBoard();
    // At 4 of 4 the progress row gives way to the two rows with the result.
    EXPECT_FALSE(Ours().Board.row.Visible);
    EXPECT_EQ(Ours().Board.row1.Text, "bid_met");
    EXPECT_EQ(Ours().Board.row2.Text, "+40");
    EXPECT_EQ(match->TheirTeam->GetBoardScore(), "+0");
    match->TheirTeam->RoundScore = -30;
    EXPECT_EQ(match->TheirTeam->GetBoardScore(), "-30");
}

}  // namespace
}  // namespace Spades::Data::Testing
