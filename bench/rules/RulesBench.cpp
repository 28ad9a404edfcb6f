// Rules-level costs: the deal, the data steps of one trick, the deal-text parser, a whole headless match and
// the matches of `spades-cli play`.
#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ai/HeadlessMatch.h"
#include "platform/Guid.h"
#include "platform/Random.h"
#include "rules/GamePlayConfig.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"

using namespace Spades::Data;

namespace {

struct Table {
    PlainMatchSettings settings;
    std::vector<std::unique_ptr<Player>> seats;
    std::unique_ptr<TeamMatch> match;

    Table() {
        settings.tutorialRound = 9999;
        MatchSettings::SetCurrent(&settings);
        seats.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 1; i <= 3; ++i)
            seats.push_back(std::make_unique<Player>("0123456789abcdef0123456789abcde" + std::to_string(i),
                                                     "Player" + std::to_string(i), "", false));
        match = std::make_unique<TeamMatch>();
        match->NewMatch();
        std::vector<Player*> raw;
        for (auto& s : seats) raw.push_back(s.get());
        match->PlayerJoin(raw);
        for (Player* p : match->Players) p->RecordOthers();
    }
    ~Table() { MatchSettings::SetCurrent(nullptr); }
};

void BM_DealCards(benchmark::State& state) {
    GamePlayConfig config;
    config.MinSpades = static_cast<int>(state.range(0));
    GamePlayConfig::Set(config);
    Table table;
    Platform::SeedAllRandom(1);
    for (auto _ : state) {
        table.match->NewRound();
        benchmark::DoNotOptimize(table.match->DealCards());
    }
    GamePlayConfig::Set(GamePlayConfig{});
}
BENCHMARK(BM_DealCards)->Arg(0)->Arg(26);

// One trick's data steps: four cards put down, the trick closed and cleared (no advice).
void BM_TrickDataSteps(benchmark::State& state) {
    Table table;
    Platform::SeedAllRandom(2);
    TeamMatch& m = *table.match;
    for (auto _ : state) {
        state.PauseTiming();
        m.NewRound();
        m.DealCards();
        for (Player* p : m.Players) {
            p->OrderCards(true, true);
            p->ApplyBid(3);
        }
        m.State = MatchState::PlayTrick;
        state.ResumeTiming();
        for (int t = 0; t < 13; ++t) {
            m.OpenTrickIfNeeded();
            for (Player* p : m.AllPlayers()) p->PutCard(p->HandPokers->PokerAt(0), 0.3f);
            m.EachPlayer([](Player* p) { p->TrickOver(); });
            m.TrickOver();
            m.ClearTrick();
        }
    }
    state.SetItemsProcessed(state.iterations() * 13);
}
BENCHMARK(BM_TrickDataSteps);

void BM_SpecifyRoundParse(benchmark::State& state) {
    std::string text = "# deal\n";
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 13; ++i) text += std::to_string(s * 13 + i) + " ";
        text += "\n-1\n";
    }
    text += "2\n";
    for (auto _ : state) benchmark::DoNotOptimize(Match::SpecifyRound(text));
}
BENCHMARK(BM_SpecifyRoundParse);

// A whole partnership match to 250 points, every seat on the advice.
void BM_HeadlessMatch(benchmark::State& state) {
    Table table;
    Platform::SeedAllRandom(3);
    std::vector<Player*> raw;
    for (auto& s : table.seats) raw.push_back(s.get());
    int64_t rounds = 0;
    for (auto _ : state) {
        TeamMatch match;
        HeadlessMatch driver(match, raw);
        driver.PlayMatch();
        rounds += match.Round;
    }
    state.counters["rounds/match"] = benchmark::Counter(static_cast<double>(rounds) / state.iterations());
}
BENCHMARK(BM_HeadlessMatch);

// The matches of `spades-cli play --seed 1` as the command plays them: the seats of a new record (the
// human "me", three computer seats with 32-hex-digit ids), the play command's settings, a new match per
// match and one listener that prints nothing (the summary printer without --trace). items/s is matches/s
// on one core, without the command's start-up.
class QuietListener : public MatchFlowListener {
  public:
    int bids = 0;
    void OnBid(MatchFlow& /*flow*/, Player& /*seat*/, int /*bid*/) override { ++bids; }
};

void BM_PlayMatches(benchmark::State& state) {
    PlainMatchSettings settings;
    settings.matchPoint = 250;
    settings.mercyScore = INT_MIN;
    settings.tutorialRound = 9999;
    settings.playTeamModeTutorial = false;
    ScopedMatchSettings installed(settings);
    std::vector<std::unique_ptr<Player>> seats;
    seats.push_back(std::make_unique<Player>("me", "Me", "2", true));
    for (int i = 0; i < 3; ++i) {
        auto seat = std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i + 1),
                                             i == 1 ? "1" : std::to_string(3 + i), false);
        seat->IsPartner = i == 1;
        seats.push_back(std::move(seat));
    }
    std::vector<Player*> raw;
    for (auto& s : seats) raw.push_back(s.get());
    Platform::SeedAllRandom(1);
    QuietListener listener;
    int64_t rounds = 0;
    std::unique_ptr<TeamMatch> match;
    for (auto _ : state) {
        auto next = std::make_unique<TeamMatch>();
        if (match) next->TakeSpareRecords(*match);  // as the command's session does
        match = std::move(next);
        HeadlessMatch driver(*match, raw);
        driver.AddListener(&listener);
        if (driver.PlayMatch() != HeadlessMatch::Result::MatchOver)
            state.SkipWithError("a match did not end");
        rounds += match->Round;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rounds/match"] = benchmark::Counter(static_cast<double>(rounds) / state.iterations());
}
BENCHMARK(BM_PlayMatches);

}  // namespace

BENCHMARK_MAIN();
