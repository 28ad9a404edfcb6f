// The simulated round on real deals, and whole matches played by the advice through the headless driver:
// every decision legal and reported by exactly one "Hint" line.
#include <gtest/gtest.h>

#include <regex>

#include "AiTestSupport.h"
#include "ai/HeadlessMatch.h"
#include "ai/SimulatedRound.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"

namespace {

using namespace AiTest;

// Deals real rounds through the headless driver, lets SimulatePlay finish them, and compares its
// result with the match it started from. Seats owns the players, DealFirstRound stops at the
// bidding, and Snapshot turns the match into text so that two moments can be compared. Log
// listeners catch the lines written meanwhile, which must agree with the returned numbers. The
// last test plays whole matches instead, with LegalityCheck judging each card as the driver
// reports it.
struct Seats {
    Seats() {
        owned.push_back(std::make_unique<Player>("me", "Me", "", true));
        for (int i = 1; i < 4; ++i)
            owned.push_back(
                std::make_unique<Player>("cpu" + std::to_string(i), "Player" + std::to_string(i), "", false));
        for (auto& s : owned) list.push_back(s.get());
    }
    std::vector<std::unique_ptr<Player>> owned;
    std::vector<Player*> list;
};

// Drives a new match until the cards of the first round are dealt.
void DealFirstRound(HeadlessMatch& driver) {
    // The limit of ten steps turns a driver that never reaches the bidding into a failure instead
    // of an endless loop.
    for (int guard = 0; guard < 10 && driver.Match().State != MatchState::WaitBid; ++guard) driver.Step();
    ASSERT_EQ(driver.Match().State, MatchState::WaitBid);
}

// Writes hands in their stored order, so even a reordering shows up as a difference. A card on the
// table is recorded just as present or absent, and the suit groups by their sizes.
std::string Snapshot(const TeamMatch& match) {
    std::string out;
    for (const Player* p : match.Players) {
        out += std::to_string(p->RoundBid) + "/" + std::to_string(p->RoundTricks) + ":" +
               Walk(*p->HandPokers) + ":";
        for (int c : p->HandCards) out += std::to_string(c) + ",";
        out += p->TablePoker ? "T" : "-";
        out += "|";
    }
    for (int c : match.RemainingCards) out += std::to_string(c) + ",";
    for (const auto& [suit, nums] : match.RemainingCardsGroupBySuit())
        out += "|" + std::to_string(nums.size());
    return out;
}

TEST(SimulatedRound, PlaysTheDealOutOnCopies) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    ScopedMatchSettings scoped(settings);
    // The three groups are seat, bid and tricks; the last number is worded as a score but is
    // checked against RoundTricks.
    const std::regex line("玩家([0-3])：叫分([0-9]+)，得分([0-9]+)。");
    for (uint64_t seed : {1u, 7u, 42u, 1234u, 99999u}) {
        SCOPED_TRACE(seed);
        Platform::SeedAllRandom(seed);
        Seats seats;
        TeamMatch match;
        HeadlessMatch driver(match, seats.list);
        DealFirstRound(driver);
        const std::string before = Snapshot(match);

        // Declared before the listener that fills it, so it is still alive when the listener is
        // removed.
        std::vector<std::string> lines;
        Platform::ScopedLogListener capture([&](const Platform::LogRecord& r) {
            if (r.tag == "SimulatePlay") lines.emplace_back(r.message);
        });
        const SimulatedRoundResult result = SimulatePlay(match);

        ASSERT_TRUE(result.Valid);
        EXPECT_EQ(result.Tricks, 13);
        int tricks = 0;
        for (int i = 0; i < 4; ++i) {
            const SimulatedSeat& s = result.Seats[static_cast<size_t>(i)];
            EXPECT_EQ(s.PlayerIndex, i);
            EXPECT_EQ(s.CardsPlayed, 13);
            tricks += s.RoundTricks;
            int maxBid = 0;
            bool specify = false;
            // Asks the real player after the simulation and expects the bid its copy made. The two
            // extra arguments are needed for the call; what they hold afterwards is not checked.
            EXPECT_EQ(s.RoundBid, match.Players[static_cast<size_t>(i)]->HintBidV2(maxBid, specify));
        }
        EXPECT_EQ(tricks, 13);
        // Seats 0 and 2 must bid at least one; a bid of zero from seats 1 and 3 would pass.
        EXPECT_GE(result.Seats[0].RoundBid, 1);
        EXPECT_GE(result.Seats[2].RoundBid, 1);
        // Fatal, because the loop below indexes four lines. Line i must also speak of seat i, so
        // the order of the lines is fixed.
        ASSERT_EQ(lines.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[static_cast<size_t>(i)], m, line))
                << lines[static_cast<size_t>(i)];
            EXPECT_EQ(std::stoi(m[1]), i);
            EXPECT_EQ(std::stoi(m[2]), result.Seats[static_cast<size_t>(i)].RoundBid);
            EXPECT_EQ(std::stoi(m[3]), result.Seats[static_cast<size_t>(i)].RoundTricks);
        }
        // The HintBidV2 calls above also ran since the first snapshot, so they too must leave the
        // match as it was.
        EXPECT_EQ(Snapshot(match), before);  // the real match is untouched
    }
}

TEST(SimulatedRound, LaterInTheRoundPlaysWhatIsLeft) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    ScopedMatchSettings scoped(settings);
    Platform::SeedAllRandom(5);
    Seats seats;
    TeamMatch match;
    HeadlessMatch driver(match, seats.list);
    DealFirstRound(driver);
    while (driver.TricksPlayed() < 4) driver.Step();
    while (match.State != MatchState::PlayTrick) driver.Step();
    const SimulatedRoundResult result = SimulatePlay(match);
    ASSERT_TRUE(result.Valid);
    // Four of the thirteen tricks are done, so nine are left to simulate, with nine cards from
    // each seat.
    EXPECT_EQ(result.Tricks, 9);
    int taken = 0, already = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.Seats[static_cast<size_t>(i)].CardsPlayed, 9);
        taken += result.Seats[static_cast<size_t>(i)].RoundTricks;
        already += match.Players[static_cast<size_t>(i)]->RoundTricks;
    }
    // A simulated seat's RoundTricks starts from what the real seat has already won: 4 taken
    // before plus 9 simulated make 13, while CardsPlayed counts the simulated part alone.
    EXPECT_EQ(taken, already + 9);
}

// No player has joined, so the simulation must answer with Valid false instead of reaching for a
// seat.
TEST(SimulatedRound, RefusesAMatchWithoutSeats) {
    TeamMatch match;
    EXPECT_FALSE(SimulatePlay(match).Valid);
}

// Checks every decision of whole matches: legal, and exactly one Hint line per card.
class LegalityCheck : public MatchFlowListener {
  public:
    // Works out the permitted suits afresh from the hand and the trick. It relies on being called
    // before the card leaves the hand: a seat following with its last heart would otherwise seem
    // to have had none.
    void OnPlay(MatchFlow& driver, Player& seat, int card, int /*trick*/) override {
        ++plays;
        const TeamMatch& m = driver.Match();
        const Player* starter = m.GetTrickStarter();
        const bool leading = starter == &seat;
        const int trickSuit = Poker::GetSuit(starter->TableCard);
        const SuitList legal = seat.HandPokers->GetAvailableSuits(leading, trickSuit, m.SpadesBroken);
        if (!legal.Contains(Poker::GetSuit(card))) ++illegal;
    }
    int plays = 0;
    // Counted here and compared once at the end, so one bad card does not cut the matches short.
    int illegal = 0;
};

TEST(SimulatedRound, WholeMatchesByTheAdviceAreLegalAndTraced) {
    for (bool sandbag : {false, true}) {
        PlainMatchSettings settings;
        settings.tutorialRound = 9999;
        settings.sandbag = sandbag;
        ScopedMatchSettings scoped(settings);
        Platform::SeedAllRandom(sandbag ? 11 : 10);
        int hintLines = 0;
        Platform::ScopedLogListener capture([&](const Platform::LogRecord& r) {
            // Counts Info lines under this tag whatever they concern, so a bid logged the same way
            // would upset the total below.
            if (r.tag == "Hint" && r.level == Platform::LogLevel::Info) ++hintLines;
        });
        Seats seats;
        // Lives as long as hintLines does, across all twenty matches, so the two totals cover the
        // same cards.
        LegalityCheck check;
        for (int k = 0; k < 20; ++k) {
            TeamMatch match;
            HeadlessMatch driver(match, seats.list);
            driver.AddListener(&check);
            ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
        }
        // Needed because the checks below would also hold if nothing were played: 0 % 52 is 0, and
        // zero lines would equal zero plays.
        EXPECT_GT(check.plays, 0);
        // A full round is 4 hands of 13 cards. Five rounds give 260 and leave no remainder; one
        // unreported card would give 259 and leave 51.
        EXPECT_EQ(check.plays % 52, 0);
        EXPECT_EQ(check.illegal, 0);
        EXPECT_EQ(hintLines, check.plays);
    }
}

}  // namespace
