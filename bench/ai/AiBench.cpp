// Speed of the computer players: one card decision (leading, following, void), one bid advice, and whole
// rounds played by the advice (the simulated round, and a dealt, bid, played and scored round).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ai/BidAdvice.h"
#include "ai/CardAdvice.h"
#include "ai/HeadlessMatch.h"
#include "ai/SimulatedRound.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rules/CollectionExtensions.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"

namespace {

using namespace Spades::Data;

// A partnership table with full hands of a fixed deal, set up for one decision.
struct Table {
    // `voidSeat0`: pick the first deal (from a fixed seed) in which seat 0 lacks a side suit.
    explicit Table(bool voidSeat0 = false) {
        for (int i = 0; i < 4; ++i)
            seats[i] =
                std::make_unique<Player>("P" + std::to_string(i), "Player" + std::to_string(i), "", i == 0);
        match.PlayerJoin({seats[0].get(), seats[1].get(), seats[2].get(), seats[3].get()});
        std::vector<int> deck(52);
        Platform::Random random(77);
        for (;;) {
            for (int i = 0; i < 52; ++i) deck[i] = i;
            CollectionExtensions::Shuffle(deck, random);
            bool suits[5] = {};
            for (int i = 0; i < 13; ++i) suits[Poker::GetSuit(deck[i])] = true;
            if (!voidSeat0 || !suits[2] || !suits[3] || !suits[4]) break;
        }
        for (int s = 0; s < 4; ++s) {
            Player& p = *seats[s];
            p.RecordOthers();
            p.State = PlayerState::WaitPlayTrick;
            p.RoundBid = 3;
            p.HandCards.assign(deck.begin() + s * 13, deck.begin() + s * 13 + 13);
            p.OrderCards(false, true);
        }
        match.RemainingCards = deck;
        match.RebuildRemainingCardsGroupBySuit();
    }
    // Seat `seat` plays its `pick`-th card of `suit` (or its first card when it has none) to the trick.
    void Put(int seat, int suit) {
        Player& p = *seats[seat];
        Poker* card =
            p.HandPokers->HasSuit(suit) ? p.HandPokers->Pokers[suit].back() : p.HandPokers->PokerAt(0);
        p.PutCard(card, 0.f);
    }
    TeamMatch match;
    std::array<std::unique_ptr<Player>, 4> seats;
};

// The suit seat 0 holds (for following) or lacks (for the void situation).
int SuitHeldBy(const Player& p, bool held) {
    for (int s = 4; s >= 2; --s)
        if (p.HandPokers->HasSuit(s) == held) return s;
    return 0;
}

void Decide(benchmark::State& state, Table& t, int seat) {
    Player& p = *t.seats[seat];
    Player* starter = t.match.GetTrickStarter();
    for (auto _ : state) {
        Poker* card = p.HandPokers->Hint(p, starter, t.match.SpadesBroken, &t.match, false);
        benchmark::DoNotOptimize(card);
    }
}

void BM_HintLeading(benchmark::State& state) {
    Table t;
    t.match.TrickStarter = t.seats[0]->PlayerId;
    Decide(state, t, 0);
}
BENCHMARK(BM_HintLeading);

void BM_HintFollowing(benchmark::State& state) {
    Table t;
    const int suit = SuitHeldBy(*t.seats[0], true);
    t.match.TrickStarter = t.seats[2]->PlayerId;  // the partner led, the previous seat followed
    t.Put(2, suit);
    t.Put(3, suit);
    Decide(state, t, 0);
}
BENCHMARK(BM_HintFollowing);

void BM_HintVoid(benchmark::State& state) {
    Table t(/*voidSeat0=*/true);
    const int suit = SuitHeldBy(*t.seats[0], false);
    if (suit == 0) {
        state.SkipWithError("the fixed deal gives seat 0 no void side suit");
        return;
    }
    t.match.TrickStarter =
        t.seats[1]->PlayerId;  // an opponent led, the partner and the previous seat followed
    t.Put(1, suit);
    t.Put(2, suit);
    t.Put(3, suit);
    Decide(state, t, 0);
}
BENCHMARK(BM_HintVoid);

// The same decision when a listener takes the Hint line (the message is formatted).
void BM_HintFollowingWithListener(benchmark::State& state) {
    Platform::ScopedLogListener listener(
        [](const Platform::LogRecord& r) { benchmark::DoNotOptimize(r.message.data()); });
    BM_HintFollowing(state);
}
BENCHMARK(BM_HintFollowingWithListener);

void BM_BidAdvice(benchmark::State& state) {
    Table t;
    Player& p = *t.seats[1];
    for (auto _ : state) {
        int maxBid = 0;
        bool specify = false;
        benchmark::DoNotOptimize(p.HintBidV2(maxBid, specify));
    }
}
BENCHMARK(BM_BidAdvice);

// Bid advice plus 52 card decisions on copies of a dealt round.
void BM_SimulatedRound(benchmark::State& state) {
    Table t;
    t.match.RoundStarter = t.seats[1]->PlayerId;
    for (auto _ : state) benchmark::DoNotOptimize(SimulatePlay(t.match).Tricks);
}
BENCHMARK(BM_SimulatedRound)->Unit(benchmark::kMicrosecond);

// A whole round through the headless driver: from the opening of a round (deal, four bids, 13 tricks,
// scoring) to the opening of the next one; a finished match is replaced by a new one outside the timing.
void BM_HeadlessRound(benchmark::State& state) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    ScopedMatchSettings scoped(settings);
    std::vector<std::unique_ptr<Player>> owned;
    std::vector<Player*> seats;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<Player>("S" + std::to_string(i), "Player", "", i == 0));
        seats.push_back(owned.back().get());
    }
    Platform::SeedAllRandom(1);
    auto match = std::make_unique<TeamMatch>();
    auto driver = std::make_unique<HeadlessMatch>(*match, seats);
    int64_t rounds = 0;
    for (auto _ : state) {
        // One round: from its deal to its scoring.
        const int round = match->Round;
        while (match->Round == round && driver->Step()) {
        }
        if (match->State == MatchState::MatchOver || match->State == MatchState::NewMatch) {
            state.PauseTiming();
            match = std::make_unique<TeamMatch>();
            driver = std::make_unique<HeadlessMatch>(*match, seats);
            state.ResumeTiming();
        }
        ++rounds;
    }
    state.counters["rounds"] = static_cast<double>(rounds);
}
BENCHMARK(BM_HeadlessRound)->Unit(benchmark::kMicrosecond);

// A whole match through the headless driver (what `spades-cli play` does per match, without output).
void BM_HeadlessMatch(benchmark::State& state) {
    PlainMatchSettings settings;
    settings.tutorialRound = 9999;
    ScopedMatchSettings scoped(settings);
    std::vector<std::unique_ptr<Player>> owned;
    std::vector<Player*> seats;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<Player>("S" + std::to_string(i), "Player", "", i == 0));
        seats.push_back(owned.back().get());
    }
    Platform::SeedAllRandom(1);
    int64_t rounds = 0;
    for (auto _ : state) {
        TeamMatch match;
        HeadlessMatch driver(match, seats);
        driver.PlayMatch();
        rounds += match.Round;
    }
    state.counters["rounds/match"] =
        benchmark::Counter(static_cast<double>(rounds) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeadlessMatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
