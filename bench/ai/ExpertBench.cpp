// Speed of the expert player's parts: one whole round on the bit-mask round played out by the policy
// from the deal, and one card and one bid decision of the expert at the start of a round.
#include <benchmark/benchmark.h>

#include "ai/ExpertPlayer.h"
#include "ai/FastRound.h"
#include "ai/SeatView.h"

namespace {

using namespace Spades::Ai;

// Deals prepared outside the timing: 256 different rounds with their bids, cycled through.
struct Deals {
    Deals() {
        for (int i = 0; i < 256; ++i) {
            rounds[i] = DealRandom(static_cast<uint64_t>(i) + 1);
            for (int s = 0; s < 4; ++s)
                rounds[i].bids[s] = static_cast<int8_t>(EstimateBid(rounds[i].hands[s]));
            rounds[i].leader = rounds[i].turn = static_cast<int8_t>(i & 3);
        }
    }
    FastRound rounds[256];
};

void BM_FastRoundPlayOut(benchmark::State& state) {
    static const Deals deals;
    const RoundRules rules{true, 50};
    int i = 0;
    for (auto _ : state) {
        FastRound r = deals.rounds[i++ & 255];
        PlayOut(r, rules);
        benchmark::DoNotOptimize(r.tricks);
    }
}
BENCHMARK(BM_FastRoundPlayOut)->Unit(benchmark::kNanosecond);

SeatView FirstLead(const FastRound& r) {
    SeatView v;
    v.seat = r.leader;
    v.leader = r.leader;
    v.hand = r.hands[r.leader];
    for (int s = 0; s < 4; ++s) v.bids[static_cast<size_t>(s)] = r.bids[s];
    return v;
}

void BM_ExpertFirstCard(benchmark::State& state) {
    static const Deals deals;
    ExpertPlayer expert(9);
    int i = 0;
    for (auto _ : state) {
        const SeatView v = FirstLead(deals.rounds[i++ & 255]);
        benchmark::DoNotOptimize(expert.ChooseCard(v).value);
    }
}
BENCHMARK(BM_ExpertFirstCard)->Unit(benchmark::kMillisecond);

void BM_ExpertBid(benchmark::State& state) {
    static const Deals deals;
    ExpertPlayer expert(10);
    int i = 0;
    for (auto _ : state) {
        SeatView v = FirstLead(deals.rounds[i++ & 255]);
        v.bids = {-1, -1, -1, -1};
        benchmark::DoNotOptimize(expert.ChooseBid(v).value);
    }
}
BENCHMARK(BM_ExpertBid)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
