/*
 * Plays whole matches through HeadlessMatch without a screen and checks them from outside, through
 * listener callbacks. Checker follows the calls from deal to bids, plays, tricks and scoring,
 * keeps its own count of what should come next, and writes a text log that lets two runs be
 * compared as strings. The fixture adds two ways to run a match: straight through from a seed, or
 * stopped, stripped down to its saved fields and resumed by a second driver. Both work on the
 * shared `match` and `seats`, so a test that plays again puts a new TeamMatch in `match` first,
 * while the seats carry over. Seeding comes before the driver is built, since equal logs depend on
 * equal random draws.
 */
#include <algorithm>
#include <set>
#include <sstream>

#include "ai/HeadlessMatch.h"
#include "rules/RulesFixture.h"

namespace Spades::Data::Testing {
namespace {

// Records every event as text and checks the rules on the way.
class Checker : public MatchFlowListener {
  public:
    // The log holds seats, cards, bids and scores but no times or pointers, so equal strings mean
    // the same course of play.
    std::ostringstream log;
    int rounds = 0;
    int tricksInRound = 0;
    int bidsInRound = 0;
    int stopAfterTricks = -1;  // RequestStop once this many tricks are done
    // Counted over the whole match, not per round, because `plays` is not reset at a deal. The
    // default -1 never matches, as the counter is compared after it has gone up to at least 1.
    int stopAtPlay = -1;       // RequestStop after this many plays
    int stopAtBid = -1;        // RequestStop after this many bids
    // Runs on across rounds, unlike bidsInRound: the third bid of the second round is number 7.
    int bidsMade = 0;
    int plays = 0;
    int ledSuit = 0;
    int playsInTrick = 0;
    // Seat index 0 to 3 that must act next. It is set at the deal for the bidding and set again by
    // the leader of each trick.
    int expectedSeat = -1;
    bool spadesBroken = false;
    int roundStarter = -1;
    // Match scores at the deal, ours at 0 and theirs at 1, kept so that OnRoundScored can check
    // that exactly the round's total was added.
    int scoreBefore[2] = {0, 0};
    bool stopAtRoundEnd = false;

    void OnMatchStarted(MatchFlow& d) override { log << "start " << d.Match().NilScore << "\n"; }

    void OnDealt(MatchFlow& d, const std::vector<int>& dealt) override {
        TeamMatch& m = d.Match();
        ++rounds;
        tricksInRound = 0;
        bidsInRound = 0;
        spadesBroken = false;
        // A set drops duplicates, so a size of 52 means that 52 different cards were dealt.
        EXPECT_EQ(std::set<int>(dealt.begin(), dealt.end()).size(), 52u);
        for (Player* p : m.Players) EXPECT_EQ(p->HandCards.size(), 13u);
        roundStarter = m.GetRoundStarter()->PlayerIndex;
        expectedSeat = roundStarter;
        scoreBefore[0] = m.OurTeam->MatchScore;
        scoreBefore[1] = m.TheirTeam->MatchScore;
        log << "deal " << m.Round << " " << roundStarter << ":";
        for (int c : dealt) log << " " << c;
        log << "\n";
    }

    void OnBid(MatchFlow& d, Player& seat, int bid) override {
        EXPECT_EQ(seat.PlayerIndex, expectedSeat) << "bids go round from the round starter";
        expectedSeat = (expectedSeat + 1) % 4;
        ++bidsInRound;
        EXPECT_GE(bid, 0);
        EXPECT_LE(bid, 13);
        // A bid of 0 is accepted only from the other team: the human seat and its partner must bid
        // at least 1 here.
        if (seat.IsMe || seat.IsPartner) {
            EXPECT_GE(bid, 1);
        }
        log << "bid " << seat.PlayerIndex << " " << bid << "\n";
        if (++bidsMade == stopAtBid) d.RequestStop();
    }

    // Runs while the card is still in the seat's HandCards, and the checks below rely on that: the
    // suits held are judged with the played card included. A failed ASSERT leaves only this
    // callback, so the counters after it would then stay behind.
    void OnPlay(MatchFlow& d, Player& seat, int card, int trick) override {
        TeamMatch& m = d.Match();
        EXPECT_EQ(trick, tricksInRound + 1);
        if (playsInTrick == 0) {
            // The winner of the last trick may sit anywhere, so the expected seat is taken afresh
            // from the leader after checking it against the match's TrickStarter. The next three
            // plays must then go round by one seat, 3 being followed by 0.
            EXPECT_EQ(seat.PlayerId, m.TrickStarter);
            expectedSeat = seat.PlayerIndex;
        }
        EXPECT_EQ(seat.PlayerIndex, expectedSeat) << "plays go round from the leader";
        expectedSeat = (expectedSeat + 1) % 4;
        const auto& hand = seat.HandCards;
        ASSERT_NE(std::find(hand.begin(), hand.end(), card), hand.end()) << "card not in hand";
        const int suit = Poker::GetSuit(card);
        auto holds = [&](int s) {
            return std::any_of(hand.begin(), hand.end(), [&](int c) { return Poker::GetSuit(c) == s; });
        };
        if (playsInTrick == 0) {
            ledSuit = suit;
            // The hand still contains the led card, so this is true when the seat had nothing but
            // spades to choose from, the one case where a spade may be led unbroken.
            const bool onlySpades = std::all_of(hand.begin(), hand.end(), Poker::IsSpade);
            if (suit == 1 && !spadesBroken) {
                EXPECT_TRUE(onlySpades) << "spade led before spades were broken";
            }
        } else if (suit != ledSuit) {
            // A card of another suit is allowed only when the hand has none of the led suit.
            EXPECT_FALSE(holds(ledSuit)) << "did not follow suit";
        }
        // Set after the lead check, so a spade lead is judged by what was played before it. A
        // spade thrown on another suit breaks spades just as a lead does.
        if (suit == 1) spadesBroken = true;
        ++playsInTrick;
        ++plays;
        log << "play " << seat.PlayerIndex << " " << card << "\n";
        if (plays == stopAtPlay) d.RequestStop();
    }

    void OnTrickWon(MatchFlow& d, int trick, Player& winner) override {
        EXPECT_EQ(playsInTrick, 4);
        const Trick& t = *d.Match().CurrentTrick();
        ASSERT_TRUE(t.IsCompleted());
        // Finds the winner a second time, without the match's own bookkeeping: start from the
        // first step and move on whenever BigThan says a later card beats the best so far.
        int best = t.PlayerSteps[0].Card;
        int bestSeat = t.PlayerSteps[0].Seat;
        for (int i = 1; i < 4; ++i) {
            if (Poker::BigThan(t.PlayerSteps[i].Card, best)) {
                best = t.PlayerSteps[i].Card;
                bestSeat = t.PlayerSteps[i].Seat;
            }
        }
        // The seat is used as an index on the next line, so a negative one has to stop the
        // callback here.
        ASSERT_GE(bestSeat, 0);
        EXPECT_EQ(d.Match().Players[bestSeat], &winner);
        playsInTrick = 0;
        ++tricksInRound;
        log << "trick " << trick << " " << winner.PlayerIndex << "\n";
        // TricksPlayed counts through the match, so 13 means the end of the first round's last
        // trick, before it is scored.
        if (stopAfterTricks >= 0 && d.TricksPlayed() == stopAfterTricks) d.RequestStop();
    }

    void OnRoundScored(MatchFlow& d, TeamRoundResult& result) override {
        TeamMatch& m = d.Match();
        EXPECT_EQ(tricksInRound, 13);
        EXPECT_EQ(bidsInRound, 4);
        EXPECT_EQ(m.OurTeam->RoundTricks + m.TheirTeam->RoundTricks, 13);
        // The round's score has already been added when this callback runs, so the old score plus
        // the round total must give the present one.
        EXPECT_EQ(m.OurTeam->MatchScore, scoreBefore[0] + m.OurTeam->TotalRoundScore());
        EXPECT_EQ(m.TheirTeam->MatchScore, scoreBefore[1] + m.TheirTeam->TotalRoundScore());
        // Checked in both directions: the state may not say the match is over too early, nor miss
        // it when it is.
        EXPECT_EQ(m.State == MatchState::MatchOver, m.IsMatchOver());
        ASSERT_EQ(result.Teams.size(), 2u);
        EXPECT_EQ(result.Teams[0]->MatchScore, m.OurTeam->MatchScore);
        EXPECT_EQ(result.Round, m.Round);
        for (Player* p : m.Players) EXPECT_TRUE(p->HandCards.empty());
        log << "round " << m.Round << " " << m.OurTeam->MatchScore << " " << m.TheirTeam->MatchScore << "\n";
    }

    void OnRoundEnded(MatchFlow& d, TeamRoundResult&) override {
        if (stopAtRoundEnd) d.RequestStop();
    }
};

class HeadlessMatchTest : public MatchFixture {
  protected:
    // Plays the current `match` to its end and returns the checker's log. The finished match stays
    // in `match` so that the caller can look at its scores and records.
    std::string PlayWhole(uint64_t seed, Checker& checker) {
        Platform::SeedAllRandom(seed);
        HeadlessMatch driver(*match, Seats());
        driver.AddListener(&checker);
        EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
        EXPECT_EQ(match->State, MatchState::MatchOver);
        return checker.log.str();
    }

    // What a save and a load keep: only the saved fields. Everything else is dropped here.
    void DropUnsavedState() {
        // Must come first: it writes the saved trick list from CurrentRoundTricks, which the next
        // line empties. The other way round, the tricks of the round would be lost.
        match->OnBeforeSerialize();
        match->CurrentRoundTricks.clear();
        match->_biggestTrickPoker = nullptr;
        match->Players.clear();
        match->OurTeam = match->TheirTeam = nullptr;
        match->ResetRemainingCardsGroupBySuit();  // the bookkeeping beside RemainingCards
        for (auto& t : match->Teams) {
            t->Players.clear();
            t->Match = nullptr;
            t->Opponents = nullptr;
            t->MatchScoreDisplay = 0;
        }
        // The seat objects themselves stay, with their HandCards, and only their links and card
        // objects go. RestoreData gets the same seats back and has to connect them again.
        for (auto& s : seats) {
            s->HandPokers.reset();
            s->TablePoker.reset();
            s->team = nullptr;
            s->_match = nullptr;
            s->Previous = s->Next = s->Partner = nullptr;
        }
        // Same order as a real load: first the live trick list is rebuilt from the saved one, then
        // the match is joined to its seats.
        match->OnAfterDeserialize();
        match->RestoreData(seats);
    }

    // Plays with `seed`, stopped by `checker`, drops the unsaved state, resumes and plays to the end.
    std::pair<int, int> PlayInterrupted(uint64_t seed, Checker& checker) {
        // The random generators are seeded once and not again before the resumed half, so its
        // later deals follow on from the draws made before the stop. That makes the final score
        // comparable with an uninterrupted run of the same seed.
        Platform::SeedAllRandom(seed);
        {
            HeadlessMatch driver(*match, Seats());
            driver.AddListener(&checker);
            EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::Stopped);
        }
        DropUnsavedState();
        EXPECT_EQ(match->Players.size(), 4u);
        // The checker is not added to this driver: its stop settings would still be active, and
        // its counters belong to the first half. Only the final scores are compared.
        HeadlessMatch resumed(*match, Seats());
        resumed.Restore();
        EXPECT_EQ(resumed.PlayMatch(), HeadlessMatch::Result::MatchOver);
        return {match->OurTeam->MatchScore, match->TheirTeam->MatchScore};
    }
};

TEST_F(HeadlessMatchTest, PlaysWholeMatchesByTheRules) {
    for (uint64_t seed : {1, 2, 3, 42}) {
        // PlayWhole leaves a finished match behind, so each seed needs a new one.
        match = std::make_unique<TeamMatch>();
        Checker checker;
        PlayWhole(seed, checker);
        EXPECT_GE(checker.rounds, 1);
        EXPECT_TRUE(match->IsMatchOver());
    }
}

TEST_F(HeadlessMatchTest, SandbagMercyAndFiveHundredPointMatches) {
    settings.sandbag = true;
    settings.mercyScore = -200;
    settings.matchPoint = 500;
    for (uint64_t seed : {5, 6, 7}) {
        match = std::make_unique<TeamMatch>();
        Checker checker;
        PlayWhole(seed, checker);
        EXPECT_EQ(match->NilScore, 100);
    }
}

// A table that counts what it is told and takes its time.
struct CountingTable : TableObserver {
    int flights = 0, collects = 0, spadesBroken = 0, boardChanges = 0, seatsAssigned = 0, humanCards = 0;
    // The returned times are fixed so that tests can work out the expected waits: a flight that
    // starts at delay 0.3 ends at 0.55.
    float PlayCardFlight(Player&, Poker&, float delay, bool) override {
        ++flights;
        return delay + 0.25f;
    }
    float CollectCardFlight(Player&, Player*, int order) override {
        ++collects;
        return 0.75f + 0.05f * order;
    }
    void OnSpadesBroken(Match&, Poker& card, float) override {
        ++spadesBroken;
        EXPECT_TRUE(Poker::IsSpade(card.Index));
    }
    void OnHumanCardPlayed(Match&, Poker& card) override {
        ++humanCards;
        EXPECT_TRUE(card.Owner->IsMe);
    }
    float OnBoardChanged(Team&, const BoardLines&, bool pulse) override {
        ++boardChanges;
        return pulse ? 0.45f : 0.f;
    }
    float OnBoardNewRound(Team&, const BoardLines&, bool grow) override { return grow ? 0.1f : 0.45f; }
    void OnSeatAssigned(Player&) override { ++seatsAssigned; }
};

TEST_F(HeadlessMatchTest, TheTableSeesEveryStepAndChangesNothing) {
    Checker plain;
    const std::string without = PlayWhole(17, plain);
    match = std::make_unique<TeamMatch>();
    CountingTable table;
    // Set before the match is played, so that the seat assignments at its start are counted too.
    match->Observer = &table;
    Checker observed;
    const std::string with = PlayWhole(17, observed);
    EXPECT_EQ(with, without);
    // 13 tricks of four cards make 52 flights a round, and the same number of cards is collected
    // again.
    EXPECT_EQ(table.flights, 52 * observed.rounds);
    EXPECT_EQ(table.collects, 52 * observed.rounds);
    EXPECT_EQ(table.humanCards, 13 * observed.rounds);
    EXPECT_GE(table.spadesBroken, 1);
    // Spades can be announced as broken at most once in a round.
    EXPECT_LE(table.spadesBroken, observed.rounds);
    EXPECT_EQ(table.seatsAssigned, 4);
    EXPECT_GT(table.boardChanges, 0);
}

TEST_F(HeadlessMatchTest, StepsReturnTheTablesTimes) {
    CountingTable table;
    Seat();
    match->Observer = &table;
    match->NewRound();
    // The two values tell the branches of OnBoardNewRound apart: 0.1 when the boards grow, 0.45 in
    // the second round when they don't.
    EXPECT_FLOAT_EQ(match->DealCardsCompleted(), 0.1f);  // first round: the boards grow
    match->NewRound();
    EXPECT_FLOAT_EQ(match->DealCardsCompleted(), 0.45f);
    match->DealCards();
    // Takes the place of the driver's bidding: hands are ordered and each seat bids 2, after which
    // the state is set by hand so that a trick can be opened.
    for (Player* p : match->Players) {
        p->OrderCards(true, false);
        p->ApplyBid(2);
    }
    match->State = MatchState::PlayTrick;
    match->OpenTrickIfNeeded();
    // A card's wait is the longer of its flight and the spades-broken announcement.
    Player* leader = match->GetTrickStarter();
    // Position 0 follows the visit order, which ends with spades, so this is a spade only in a
    // hand of nothing else.
    Poker* card = leader->HandPokers->PokerAt(0);
    const bool spade = Poker::IsSpade(card->Index);
    // The test does not choose the deal, so both cases are covered. An ordinary card takes its
    // flight, 0.3 + 0.25 = 0.55. A spade takes 0.3 + 2.25 = 2.55, because the announcement
    // outlasts the flight.
    EXPECT_FLOAT_EQ(leader->PutCard(card, 0.3f), spade ? 0.3f + 2.25f : 0.55f);
}

TEST_F(HeadlessMatchTest, OneSeedOneMatch) {
    Checker a, b, c;
    const std::string first = PlayWhole(9, a);
    match = std::make_unique<TeamMatch>();
    const std::string second = PlayWhole(9, b);
    match = std::make_unique<TeamMatch>();
    const std::string third = PlayWhole(10, c);
    EXPECT_EQ(first, second);
    // A different seed must change the log, otherwise the equality above could hold simply because
    // the seed has no effect.
    EXPECT_NE(first, third);
}

// A session hands a finished match's trick records to the next match: that match plays and saves exactly as
// a match on new records, and the finished match keeps none.
TEST_F(HeadlessMatchTest, AMatchOnTheRecordsOfAFinishedOnePlaysAsOnNewOnes) {
    // Reads whatever `match` holds at the time of the call, so the same lambda serves the match on
    // new records and later the one on reused records. The steps are copied out and outlive the
    // match they came from.
    auto savedSteps = [&] {
        match->OnBeforeSerialize();
        std::vector<std::pair<std::string, std::vector<SavedStepData>>> out;
        for (const SavedTeamTrick& t : match->currentRoundTricks_team)
            out.emplace_back(t.TrickStarter, t.PlayerSteps);
        return out;
    };
    Checker fresh;
    PlayWhole(17, fresh);  // a first match, so the second one below starts from a used seat list
    match = std::make_unique<TeamMatch>();
    Checker onNew;
    const std::string expected = PlayWhole(9, onNew);
    const auto expectedSteps = savedSteps();
    // Without this, two empty lists would compare equal at the end and prove nothing.
    ASSERT_FALSE(expectedSteps.empty());

    auto next = std::make_unique<TeamMatch>();
    // Must come before `match` is replaced, since the assignment below destroys the finished match
    // along with any records it still holds.
    next->TakeSpareRecords(*match);
    EXPECT_TRUE(match->CurrentRoundTricks.empty());
    match = std::move(next);
    Checker onReused;
    EXPECT_EQ(PlayWhole(9, onReused), expected);
    EXPECT_EQ(savedSteps(), expectedSteps);
}

TEST_F(HeadlessMatchTest, ResumingAfterASaveEndsTheMatchAsIfUninterrupted) {
    Checker whole;
    PlayWhole(21, whole);
    // Copied now, because the loop below replaces the match these scores belong to.
    const std::pair<int, int> expected{match->OurTeam->MatchScore, match->TheirTeam->MatchScore};
    // Two of the stops lie in the second round, so a match of one round would never reach them.
    ASSERT_GT(whole.rounds, 1);

    // -1 or false leaves a kind of stop switched off. The entries are filled by position, so the
    // order of the fields matters: tricks, play, round end, bid.
    struct Stop {
        const char* where;
        int afterTricks = -1, atPlay = -1;
        bool atRoundEnd = false;
        int atBid = -1;
    };
    // Plays and bids are counted through the match. Play 6 is 4 + 2, the second card of trick 2.
    // Play 63 is 52 + 8 + 3: the first round, tricks 14 and 15, then three cards of trick 16. Bid
    // 7 is 4 + 3, the third bid of the second round.
    const Stop stops[] = {
        {"after trick 5", 5},
        {"after the last trick, before scoring", 13},
        {"at the first round end", -1, -1, true},
        {"in the middle of trick 2 (two cards down)", -1, 6},
        {"in the middle of trick 16 (three cards down)", -1, 63},
        {"during the first bidding (two bids made)", -1, -1, false, 2},
        {"during the second round's bidding (three bids made)", -1, -1, false, 7},
    };
    for (const Stop& stop : stops) {
        match = std::make_unique<TeamMatch>();
        Checker checker;
        checker.stopAfterTricks = stop.afterTricks;
        checker.stopAtPlay = stop.atPlay;
        checker.stopAtRoundEnd = stop.atRoundEnd;
        checker.stopAtBid = stop.atBid;
        EXPECT_EQ(PlayInterrupted(21, checker), expected) << stop.where;
    }
}

TEST_F(HeadlessMatchTest, RestoreRebuildsSeatsRemainingCardsAndTheWinningCard) {
    Checker checker;
    checker.stopAtPlay = 7;  // trick 2, three cards down
    Platform::SeedAllRandom(33);
    {
        HeadlessMatch driver(*match, Seats());
        driver.AddListener(&checker);
        ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::Stopped);
    }
    // Taken as copies before the state is dropped, so that the rebuilt values are compared with
    // the old ones and not with themselves.
    const auto groups = match->RemainingCardsGroupBySuit();
    const RemainingMasks numbers = match->RemainingNumbers();
    const Player* winner = match->GetBiggestPokerOwner();
    ASSERT_NE(winner, nullptr);
    const std::string winnerId = winner->PlayerId;
    const size_t tricks = match->CurrentRoundTricks.size();
    DropUnsavedState();
    HeadlessMatch resumed(*match, Seats());
    // Has to exist before Restore runs, as the last check looks for a line logged during it.
    LogCapture log("RestoreMatch");
    resumed.Restore();
    EXPECT_EQ(match->RemainingCardsGroupBySuit(), groups);
    EXPECT_EQ(match->RemainingNumbers().bySuit, numbers.bySuit);
    ASSERT_NE(match->GetBiggestPokerOwner(), nullptr);
    EXPECT_EQ(match->GetBiggestPokerOwner()->PlayerId, winnerId);
    EXPECT_EQ(match->CurrentRoundTricks.size(), tricks);
    EXPECT_EQ(match->Players[0], seats[0].get());
    // Partners sit two seats apart, so seats 0 and 2 form our team, with seat 2 as its second
    // player.
    EXPECT_EQ(match->Players[0]->Partner, match->Players[2]);
    EXPECT_EQ(match->OurTeam->Players[1], match->Players[2]);
    int waiting = 0;
    for (Player* p : match->Players) waiting += p->State == PlayerState::WaitPlayTrick ? 1 : 0;
    // Three cards are down in trick 2, so exactly one seat, the fourth, may be waiting to play.
    EXPECT_EQ(waiting, 1);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "AssignSeat"), log.lines.end());
}

TEST_F(HeadlessMatchTest, DamagedTeamsGiveAnEmptySeatListAndANewMatch) {
    Checker checker;
    checker.stopAfterTricks = 3;
    Platform::SeedAllRandom(2);
    {
        HeadlessMatch driver(*match, Seats());
        driver.AddListener(&checker);
        ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::Stopped);
    }
    // Breaks the saved data before the reload: with one id missing from a team, the seats cannot
    // be matched and RestoreData leaves Players empty. Restore answers with a new match instead of
    // resuming, and that match must still play to its end.
    match->Teams[1]->Ids.pop_back();
    DropUnsavedState();
    EXPECT_TRUE(match->Players.empty());
    HeadlessMatch resumed(*match, Seats());
    resumed.Restore();
    EXPECT_EQ(match->State, MatchState::NewMatch);
    EXPECT_EQ(resumed.PlayMatch(), HeadlessMatch::Result::MatchOver);
}

TEST_F(HeadlessMatchTest, MatchSavedOverStartsANewOne) {
    Checker checker;
    PlayWhole(4, checker);
    // A finished match has nothing to resume, so Restore sets it up to begin again.
    HeadlessMatch again(*match, Seats());
    again.Restore();
    EXPECT_EQ(match->State, MatchState::NewMatch);
}

// A seat that finds no card stops the match at its turn: the driver fails and says so once, the seat still
// waits to play, and only the seats before it in the trick have played.
TEST_F(HeadlessMatchTest, ASeatWithNoCardFailsTheMatchAtItsTurn) {
    struct EmptyHand : MatchFlowListener {
        int bids = 0;
        int played = 0;
        void OnBid(MatchFlow& d, Player&, int) override {
            // Acts exactly once, on the fourth bid, when the bidding of the first round is
            // complete and no card has been played.
            if (++bids != 4) return;
            Player& seat = *d.Match().Players[2];
            // Both forms of the hand are emptied, the card numbers and the card objects, so that
            // neither still offers a card.
            seat.HandCards.clear();
            seat.HandPokers->Clear();
        }
        void OnPlay(MatchFlow&, Player&, int, int) override { ++played; }
    } emptied;
    LogCapture errors("HeadlessMatch");
    Platform::SeedAllRandom(5);
    HeadlessMatch driver(*match, Seats());
    driver.AddListener(&emptied);
    EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::Failed);
    ASSERT_NE(match->GetTrickStarter(), nullptr);
    // Counts the seats from the leader up to seat 2. With seat 3 leading, (2 - 3 + 4) % 4 = 3, so
    // seats 3, 0 and 1 play first. With seat 2 leading it is 0. Adding 4 keeps the remainder from
    // being negative.
    EXPECT_EQ(emptied.played, (2 - match->GetTrickStarter()->PlayerIndex + 4) % 4);
    EXPECT_EQ(match->Players[2]->State, PlayerState::WaitPlayTrick);
    EXPECT_EQ(errors.lines.size(), 1u);
    // A failed driver stays failed: another step is refused and, as the next check shows, no
    // further card is played.
    EXPECT_FALSE(driver.Step());
    EXPECT_EQ(emptied.played, (2 - match->GetTrickStarter()->PlayerIndex + 4) % 4);
}

// A driver moved on to the next match plays it as a new driver would: the same deals, bids and cards, the
// stop asked for in the match before forgotten and its tricks counted afresh.
TEST_F(HeadlessMatchTest, ADriverMovedOnToTheNextMatchPlaysItAsANewOne) {
    Checker onNew;
    const std::string expected = PlayWhole(9, onNew);

    match = std::make_unique<TeamMatch>();
    Platform::SeedAllRandom(17);
    Checker first;
    first.stopAtRoundEnd = true;
    HeadlessMatch driver(*match, Seats());
    driver.AddListener(&first);
    ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::Stopped);

    auto next = std::make_unique<TeamMatch>();
    // Seeded before NextMatch, just as PlayWhole seeds before it builds its driver, so that draws
    // made while setting up fall at the same place in the sequence.
    Platform::SeedAllRandom(9);
    Checker moved;
    // The first checker would ask for a stop again at the next round end, and its counters still
    // describe the old match.
    driver.RemoveListener(&first);
    driver.AddListener(&moved);
    driver.NextMatch(*next, Seats());
    EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
    EXPECT_EQ(moved.log.str(), expected);
    // Four plays make a trick, so this holds only if the 13 tricks of the stopped match are no
    // longer counted.
    EXPECT_EQ(driver.TricksPlayed() * 4, moved.plays);
    EXPECT_EQ(&driver.Match(), next.get());
    EXPECT_EQ(match->Round, 1);  // the match before is left as it stopped
}

TEST_F(HeadlessMatchTest, SaveFormOfTheTrickList) {
    match->CurrentRoundTricks.push_back(std::make_unique<TeamTrick>());
    // The second value is the card, 5, which is looked up again in the saved form below. The other
    // trick stays without steps, to show that an empty trick is saved as well.
    match->CurrentRoundTricks.back()->PlayerSteps.push_back({0, 5, 1, false});
    match->CurrentRoundTricks.push_back(std::make_unique<TeamTrick>());
    match->OnBeforeSerialize();
    ASSERT_EQ(match->currentRoundTricks_team.size(), 2u);
    EXPECT_EQ(match->currentRoundTricks_team[0].PlayerSteps[0].Card, 5);
    match->CurrentRoundTricks.clear();
    match->OnBeforeSerialize();  // no trick yet in this round: nothing of an earlier round is kept
    EXPECT_TRUE(match->currentRoundTricks_team.empty());
    // Three blank saved tricks must come back as three live ones, and as TeamTrick objects, not
    // merely objects of the base type.
    match->currentRoundTricks_team.resize(3);
    match->OnAfterDeserialize();
    EXPECT_EQ(match->CurrentRoundTricks.size(), 3u);
    EXPECT_NE(dynamic_cast<TeamTrick*>(match->CurrentRoundTricks[2].get()), nullptr);
}

}  // namespace
}  // namespace Spades::Data::Testing
