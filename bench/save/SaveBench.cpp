// Writing the saved-state document after a trick (the match driver's save: JSON text, preference store,
// one committed SQLite transaction with synchronous=FULL), against writing the same bytes to a plain file
// with fsync, and the parts of it on their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "ai/HeadlessMatch.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "platform/Random.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"

using namespace Spades::Data;

namespace {

std::filesystem::path BenchFolder() {
    auto dir = std::filesystem::temp_directory_path() / ("spades-save-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Stops a match in the middle of its second round, after its seventh trick.
struct StopMidRound : MatchFlowListener {
    void OnAfterTrick(MatchFlow& d) override {
        if (d.Match().Round == 2 && d.Match().CurrentRoundTricks.size() == 7) d.RequestStop();
    }
};

// The instance with a match in the middle of a round, its store in a fresh folder.
struct Setup {
    std::unique_ptr<Platform::PrefsStore> store;
    Setup() {
        const auto dir = BenchFolder();
        std::filesystem::remove(dir / "prefs.sqlite");
        std::filesystem::remove(dir / "prefs.sqlite-wal");
        std::filesystem::remove(dir / "prefs.sqlite-shm");
        Platform::SetDataFolder(dir.string());
        store = Platform::PrefsStore::Open((dir / "prefs.sqlite").string());
        GameData::SetStore(store.get());
        GameData::DropInstance();
        Platform::SeedAllRandom(11);
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        TeamGame* g = d.GetTeamGame(true);
        HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
        StopMidRound stop;
        driver.AddListener(&stop);
        driver.PlayMatch();
        GameData::Save();
    }
    ~Setup() {
        GameData::DropInstance();
        GameData::SetStore(nullptr);
    }
};

void BM_SaveAfterTrick(benchmark::State& state) {
    Setup setup;
    const size_t bytes = GameData::Get().ToString().size();
    for (auto _ : state) GameData::Save();
    state.counters["doc_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveAfterTrick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DocumentText(benchmark::State& state) {
    Setup setup;
    GameData& d = GameData::Get();
    for (auto _ : state) benchmark::DoNotOptimize(d.ToString());
}
BENCHMARK(BM_DocumentText)->Unit(benchmark::kMicrosecond);

void BM_LoadDocument(benchmark::State& state) {
    Setup setup;
    const std::string text = GameData::Get().ToString();
    for (auto _ : state) {
        auto d = Document::Read(text);
        TeamGame* g = d->teamGame();
        g->ExistingMatch()->RestoreData(g->Players);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMicrosecond);

// The same bytes to a plain file: write and fsync.
void BM_PlainFileFsync(benchmark::State& state) {
    Setup setup;
    const std::string text = GameData::Get().ToString();
    const std::string path = (BenchFolder() / "plain.dat").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            state.SkipWithError("write");
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainFileFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain file made safe against a kill mid-write: a temporary file, fsync, rename, fsync of the folder.
void BM_PlainFileAtomicReplace(benchmark::State& state) {
    Setup setup;
    const std::string text = GameData::Get().ToString();
    const auto dir = BenchFolder();
    const std::string path = (dir / "plain.dat").string();
    const std::string temp = path + ".tmp";
    for (auto _ : state) {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            state.SkipWithError("write");
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), path.c_str());
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dfd);
        ::close(dfd);
    }
}
BENCHMARK(BM_PlainFileAtomicReplace)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
