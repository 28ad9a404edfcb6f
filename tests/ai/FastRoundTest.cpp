// The bit-mask round against the match model: whole matches are played by the match driver (rule lists
// and a light expert, so nil bids and odd plays occur) and mirrored card by card into a FastRound, which
// must agree on the legal cards, the seat to play, every trick's winner and every round's team scores.
#include <gtest/gtest.h>

#include <memory>

#include "ai/FastRound.h"
#include "ai/HeadlessMatch.h"
#include "ai/SeatDecisions.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"
#include "rules/Team.h"

namespace {

using namespace Spades::Data;
using namespace Spades::Ai;

CardMask MaskOf(const std::vector<int>& cards) {
    CardMask m = 0;
    for (int c : cards) m |= Bit(c);
    return m;
}

class Mirror : public MatchFlowListener {
  public:
    FastRound round;
    int bagsBefore[2] = {};
    int plays = 0;
    int rounds = 0;
    int nils = 0;

    void OnDealt(MatchFlow& d, const std::vector<int>& /*dealt*/) override {
        TeamMatch& m = d.Match();
        round = FastRound{};
        for (int s = 0; s < 4; ++s) round.hands[s] = MaskOf(m.Players[static_cast<size_t>(s)]->HandCards);
        bagsBefore[0] = m.OurTeam->Sandbag;
        bagsBefore[1] = m.TheirTeam->Sandbag;
    }
    void OnBid(MatchFlow& /*d*/, Player& seat, int bid) override {
        round.bids[seat.PlayerIndex] = static_cast<int8_t>(bid);
        if (bid == 0) ++nils;
    }
    void OnPlay(MatchFlow& d, Player& seat, int card, int /*trick*/) override {
        TeamMatch& m = d.Match();
        if (round.played == 0) {
            // The round's first lead tells the mirror who starts.
            round.leader = static_cast<int8_t>(seat.PlayerIndex);
            round.turn = round.leader;
        }
        ++plays;
        ASSERT_EQ(round.turn, seat.PlayerIndex);
        ASSERT_EQ(round.spadesBroken, m.SpadesBroken);
        CardMask legal = 0;
        for (int suit : seat.AvailableSuits())
            for (int c : seat.HandCards)
                if (Poker::GetSuit(c) == suit) legal |= Bit(c);
        ASSERT_EQ(round.Legal(seat.PlayerIndex), legal) << "seat " << seat.PlayerIndex;
        ASSERT_NE(legal & Bit(card), 0u);
        round.Play(card);
    }
    void OnTrickWon(MatchFlow& /*d*/, int trick, Player& winner) override {
        ASSERT_EQ(round.trickNumber, trick);
        ASSERT_EQ(round.leader, winner.PlayerIndex);
        for (int s = 0; s < 4; ++s)
            ASSERT_EQ(round.tricks[s], winner._match->Players[static_cast<size_t>(s)]->RoundTricks);
    }
    void OnRoundScored(MatchFlow& d, TeamRoundResult& /*result*/) override {
        TeamMatch& m = d.Match();
        ++rounds;
        ASSERT_TRUE(round.Over());
        const RoundRules rules{m.SandbagEnabled, m.NilScore};
        for (int t = 0; t < 2; ++t) {
            const Team& team = t == 0 ? *m.OurTeam : *m.TheirTeam;
            const TeamRoundScore score = round.Score(t, bagsBefore[t], rules);
            EXPECT_EQ(score.score, team.TotalRoundScore()) << "round " << m.Round << " team " << t;
            EXPECT_EQ(score.bagsAfter, team.Sandbag);
            EXPECT_EQ(score.bidMet, team.MeetBid);
        }
    }
};

TEST(FastRound, AgreesWithTheMatchModelOnWholeMatches) {
    struct Case {
        bool sandbag;
        int points;
    };
    for (const Case c : {Case{true, 250}, Case{false, 500}, Case{true, 500}}) {
        PlainMatchSettings settings;
        settings.tutorialRound = 9999;
        settings.sandbag = c.sandbag;
        settings.matchPoint = c.points;
        ScopedMatchSettings scoped(settings);
        Platform::SeedAllRandom(static_cast<uint64_t>(c.points + c.sandbag));
        std::vector<std::unique_ptr<Player>> owned;
        std::vector<Player*> seats;
        owned.push_back(std::make_unique<Player>("me", "Me", "", true));
        for (int i = 1; i < 4; ++i)
            owned.push_back(std::make_unique<Player>("cpu" + std::to_string(i), "P", "", false));
        owned[2]->IsPartner = true;
        for (auto& s : owned) seats.push_back(s.get());
        // A light expert on one side makes nil bids, broken nils and both-nil teams come up.
        ExpertOptions light;
        light.cardPlayBudget = 2000;
        light.minDeals = 2;
        light.maxDeals = 4;
        light.bidDeals = 12;
        light.nilMargin = -40;  // eager to go nil
        ExpertBrain expertA(7, light), expertB(8, light);
        owned[1]->Brain = &expertA;
        owned[3]->Brain = &expertB;

        Mirror mirror;
        for (int k = 0; k < 6; ++k) {
            TeamMatch match;
            HeadlessMatch driver(match, seats);
            driver.AddListener(&mirror);
            ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
        }
        for (auto& s : owned) s->Brain = nullptr;
        EXPECT_GT(mirror.rounds, 10);
        EXPECT_GT(mirror.nils, 0);
        EXPECT_EQ(mirror.plays, mirror.rounds * 52);
    }
}

TEST(FastRound, ScoresBagsNilAndBlindNil) {
    const RoundRules rules{true, 50};
    FastRound r;
    r.trickNumber = 13;
    struct Case {
        int bids[2];
        int tricks[2];
        bool blind;
        int bagsBefore;
        int score;
        int bagsAfter;
    };
    // Team 0 is seats 0 and 2.
    const Case cases[] = {
        {{5, 0}, {4, 0}, false, 0, -50 + 50, 0},      // set; the nil holds
        {{3, 2}, {5, 3}, false, 8, 53 - 100, 1},      // three bags over 8: one penalty
        {{4, 0}, {4, 2}, false, 0, 40 + 2 - 50, 2},   // the nil breaks, its tricks count as bags
        {{0, 0}, {1, 0}, false, 0, 1 + -50 + 50, 1},  // both nil: every trick is a bag
        {{0, 3}, {0, 3}, true, 9, 100 + 30, 9},       // blind nil counts double
        {{0, 3}, {1, 3}, true, 9, -100 + 30 + 1 - 100, 0},
        {{13, 0}, {13, 0}, false, 0, 130 + 50, 0},
    };
    for (const Case& c : cases) {
        r.bids[0] = static_cast<int8_t>(c.bids[0]);
        r.bids[2] = static_cast<int8_t>(c.bids[1]);
        r.tricks[0] = static_cast<int8_t>(c.tricks[0]);
        r.tricks[2] = static_cast<int8_t>(c.tricks[1]);
        r.blindNil = c.blind ? 1 : 0;
        const TeamRoundScore s = r.Score(0, c.bagsBefore, rules);
        EXPECT_EQ(s.score, c.score) << c.bids[0] << "+" << c.bids[1] << " took " << c.tricks[0] << "+"
                                    << c.tricks[1];
        EXPECT_EQ(s.bagsAfter, c.bagsAfter);
    }
    // Without the sandbag rule overtricks still score one each but cost nothing.
    r.bids[0] = 2;
    r.bids[2] = 2;
    r.tricks[0] = 9;
    r.tricks[2] = 4;
    r.blindNil = 0;
    EXPECT_EQ(r.Score(0, 9, RoundRules{false, 50}).score, 49);
}

TEST(FastRound, ThePolicyPlaysOnlyLegalCardsToTheEnd) {
    const RoundRules rules{true, 50};
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        FastRound r = DealRandom(seed);
        for (int s = 0; s < 4; ++s) r.bids[s] = static_cast<int8_t>((seed + static_cast<uint64_t>(s)) % 5);
        r.leader = r.turn = static_cast<int8_t>(seed % 4);
        while (!r.Over()) {
            const int card = PolicyCard(r, rules);
            ASSERT_GE(card, 0);
            ASSERT_NE(r.Legal(r.turn) & Bit(card), 0u) << "seed " << seed;
            r.Play(card);
        }
        EXPECT_EQ(r.tricks[0] + r.tricks[1] + r.tricks[2] + r.tricks[3], 13);
        EXPECT_EQ(r.played, kAllCards);
    }
}

// PlayOut keeps its own trick state (the led suit, the winner's beaters, what each side still needs): from
// rounds stopped anywhere, with nils, blind nils and both score settings, it must reach the very state
// that stepping PolicyCard and Play reaches.
TEST(FastRound, PlayOutMatchesThePolicyCardByCard) {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 3000; ++i) {
        FastRound r = DealRandom(next());
        for (int s = 0; s < 4; ++s) {
            r.bids[s] = next() % 4 == 0 ? 0 : static_cast<int8_t>(1 + next() % 7);
            if (r.bids[s] == 0 && next() % 3 == 0) r.blindNil = static_cast<uint8_t>(r.blindNil | (1u << s));
        }
        r.leader = r.turn = static_cast<int8_t>(next() & 3);
        const RoundRules rules{(next() & 1) != 0, (next() & 1) != 0 ? 50 : 100};
        // Random legal cards up to a random point, mid-trick included.
        for (int k = static_cast<int>(next() % 52); k > 0; --k) {
            CardMask legal = r.Legal(r.turn);
            for (int skip = static_cast<int>(next() % static_cast<uint64_t>(Count(legal))); skip > 0; --skip)
                legal &= legal - 1;
            r.Play(Lowest(legal));
        }
        FastRound stepped = r;
        while (!stepped.Over()) stepped.Play(PolicyCard(stepped, rules));
        PlayOut(r, rules);
        for (int s = 0; s < 4; ++s) {
            ASSERT_EQ(r.hands[s], stepped.hands[s]) << "round " << i;
            ASSERT_EQ(r.tricks[s], stepped.tricks[s]) << "round " << i;
            ASSERT_EQ(r.voids[s], stepped.voids[s]) << "round " << i;
            ASSERT_EQ(r.trick[s], stepped.trick[s]) << "round " << i;
        }
        ASSERT_EQ(r.played, stepped.played);
        ASSERT_EQ(r.leader, stepped.leader);
        ASSERT_EQ(r.turn, stepped.turn);
        ASSERT_EQ(r.count, stepped.count);
        ASSERT_EQ(r.trickNumber, stepped.trickNumber);
        ASSERT_EQ(r.winSeat, stepped.winSeat);
        ASSERT_EQ(r.winCard, stepped.winCard);
        ASSERT_EQ(r.spadesBroken, stepped.spadesBroken);
    }
}

}  // namespace
