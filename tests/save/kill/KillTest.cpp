// Kills `spades-cli play --data-dir DIR` with SIGKILL at random instants, again and again, and checks after
// every kill that the stored document loads, that the saved match can be played on (52 distinct cards
// between the hands and the tricks, remaining cards = hands), that every round was scored exactly once,
// and that every finished match counted once in the statistics. Each campaign resumes in one folder until
// the match finishes on its own. SPADES_KILL_SECONDS sets the length (default 60).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/PrefsStore.h"
#include "rules/MatchState.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/Resume.h"

namespace {

using Spades::Data::GameData;
using Spades::Data::MatchState;

std::string CliPath() {
    return std::string(SPADES_BINARY_DIR) + "/spades-cli";
}

// Starts the command with its output discarded; returns the process id.
pid_t Start(const std::vector<std::string>& args) {
    // The parent returns at once with the child's id and must reap it with waitpid. A failed fork
    // returns -1, which the kill loop rules out before it uses the id.
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // The pointers refer to the strings in args, which the child has as its own copy after the
        // fork. execv needs the closing null pointer to find the end of the list.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the test program's exit
        // handlers or flushing its copied output buffers, and the code 127 shows up in the parent
        // as a failed run.
        _exit(127);
    }
    return pid;
}

// Tallies for the closing summary line. statesAfterStop takes every run that exited by itself,
// including one that played its match to the end without any stop option.
struct Figures {
    int runs = 0;
    int kills = 0;
    int finishedRuns = 0;
    int matches = 0;
    int emptyFolders = 0;
    int stopRuns = 0;
    std::map<std::string, int> statesAfterKill;
    std::map<std::string, int> statesAfterStop;
};

// Checks the stored document of a folder. Returns the saved match state (-1: nothing stored yet).
int CheckFolder(const std::filesystem::path& dir, Figures& figures, int& matchesCounted) {
    std::string error;
    auto store = Platform::PrefsStore::Open((dir / "prefs.sqlite").string(), &error);
    EXPECT_TRUE(store) << "the store does not open: " << error;
    if (!store) return -2;
    if (!store->HasKey(GameData::kPrefsKey)) return -1;
    std::unique_ptr<GameData> d;
    // Reading throws on a document it cannot parse or accept. Turning that into a test failure
    // lets the caller add the folder's name before it stops.
    try {
        d = Spades::Data::Document::Read(store->GetString(GameData::kPrefsKey));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the stored document does not load: " << e.what();
        return -2;
    }
    Spades::Data::TeamGame* g = d->teamGame();
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return -2;
    EXPECT_FALSE(g->Id.empty());
    auto* m = g->ExistingMatch();
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return -2;
    // The match gets the record's players back before it is checked, since the check compares
    // hands and tricks. The failure text dereferences the fault only when there is one, because
    // the streamed message is evaluated only on failure.
    m->RestoreData(g->Players);
    auto fault = Spades::Data::CheckRestoredMatch(*m);
    EXPECT_FALSE(fault.has_value()) << *fault << "\n" << store->GetString(GameData::kPrefsKey);

    // Every round scored exactly once: the rounds counted so far are the finished matches' rounds plus
    // the scored rounds of the match being played.
    int scoredInMatch = 0;
    // Round counts from 1 and includes the round in progress. In round 4, three rounds are scored
    // while bidding or playing and four at RoundOver. Once the match is over its rounds are
    // already in g->Rounds, so the default adds nothing; adding them again would count them twice.
    switch (m->State) {
        case MatchState::DealCards:
        case MatchState::WaitBid:
        case MatchState::PlayTrick:
        case MatchState::TrickOver:
            scoredInMatch = m->Round - 1;
            break;
        case MatchState::RoundOver:
            scoredInMatch = m->Round;
            break;
        default:
            scoredInMatch = 0;
            break;
    }
    EXPECT_EQ(d->TotalRound, g->Rounds + scoredInMatch) << "state " << Spades::Data::ToString(m->State);
    // Every finished match counted once.
    EXPECT_EQ(d->TotalMatch, g->Won + g->Lost);
    matchesCounted = d->TotalMatch;
    if (m->State == MatchState::MatchOver) {
        EXPECT_EQ(g->Rounds, d->TotalRound);
        EXPECT_GE(g->MostRoundsPerGame, m->Round);
    }
    return static_cast<int>(m->State);
}

TEST(KillTest, SpadesCliSurvivesSigkillAtAnyInstant) {
    ASSERT_TRUE(std::filesystem::exists(CliPath())) << CliPath();
    const char* env = std::getenv("SPADES_KILL_SECONDS");
    // A text that is not a number gives 0, so the loop is never entered and the final check on the
    // number of kills fails. The baseline run below also uses up part of this time.
    const double seconds = env != nullptr ? std::atof(env) : 60.0;
    std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
    const auto root = std::filesystem::temp_directory_path() / ("spades-kill-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);

    Figures figures;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int campaign = 0;
    // How long one uninterrupted match takes, so that the kills land all over a run.
    double typicalRunMs = 0;
    {
        const auto scratch = root / "baseline";
        std::filesystem::create_directories(scratch);
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(Start({CliPath(), "play", "--data-dir", scratch.string(), "--seed", "1"}), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The extra tenth lets some waits outlast the run: a baseline of 200 ms gives waits from 0
        // to 220 ms, so a run can also reach its own end.
        typicalRunMs =
            1.1 *
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::filesystem::remove_all(scratch);
    }
    while (std::chrono::steady_clock::now() < deadline) {
        const auto dir = root / std::to_string(campaign++);
        std::filesystem::create_directories(dir);
        // The seed is drawn once per campaign, so every attempt in the folder starts with the same
        // one.
        const std::string seed = std::to_string(random() % 100000);
        int counted = 0;
        int lastCounted = 0;
        bool finished = false;
        for (int attempt = 0; attempt < 400 && !finished; ++attempt) {
            std::vector<std::string> args = {CliPath(), "play", "--data-dir", dir.string(), "--seed", seed};
            // campaign was already incremented when the folder was named, so folders 2, 5, 8 and
            // so on get these options. The value does not change between attempts, which keeps the
            // rules the same for the whole match.
            if (campaign % 3 == 0) args.insert(args.end(), {"--sandbag", "--mercy"});
            // Some runs stop by themselves in a chosen state (as a save on losing focus, then a kill).
            const bool stopping = random() % 4 == 0;
            if (stopping) {
                static const char* states[] = {"WaitBid", "PlayTrick", "TrickOver", "TrickOverEmpty",
                                               "RoundOver"};
                args.insert(args.end(), {"--stop-after-tricks", std::to_string(random() % 40), "--stop-in",
                                         states[random() % 5]});
                ++figures.stopRuns;
            }
            pid_t pid = Start(args);
            ASSERT_GT(pid, 0);
            ++figures.runs;
            // Uniform over the whole length of a run, so that kills fall in start-up, play and the
            // final save alike.
            const int waitUs =
                static_cast<int>(std::uniform_real_distribution<double>(0, typicalRunMs * 1000)(random));
            std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
            int status = 0;
            // Without blocking, 0 means that the child is still running. If it ends just before
            // the kill below, it stays unreaped, so its id cannot have passed to another process;
            // the run is then tallied as a kill.
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ++figures.kills;
            } else {
                // For the moment this means only that the run exited cleanly, and exited keeps
                // that value. After the folder check, finished is set again from the saved state,
                // so a run that stopped early on request does not end the campaign.
                finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                ASSERT_TRUE(WIFEXITED(status)) << "spades-cli died by itself";
                ASSERT_EQ(WEXITSTATUS(status), 0) << "spades-cli failed in " << dir;
                ++figures.finishedRuns;
            }
            const bool exited = finished;
            const int state = CheckFolder(dir, figures, counted);
            // Returning here skips the clean-up at the end, so the folder with the failing
            // document stays on disk.
            if (HasFailure()) {
                ADD_FAILURE() << "in " << dir;
                return;
            }
            if (state == -1) ++figures.emptyFolders;
            if (state >= 0) {
                auto& tally = exited ? figures.statesAfterStop : figures.statesAfterKill;
                tally[Spades::Data::ToString(static_cast<MatchState>(state))]++;
            }
            // A run that ends by itself leaves the finished match; a kill may land after that write too.
            if (exited && !stopping) {
                EXPECT_EQ(state, static_cast<int>(MatchState::MatchOver)) << "in " << dir;
            }
            // The saved state decides, not the way the run ended: a kill that lands after the last
            // save also ends the campaign. Another attempt would start a second match and break
            // the limit of one below.
            finished = state == static_cast<int>(MatchState::MatchOver);
            // A later run must never lose a match that an earlier save had already counted.
            EXPECT_GE(counted, lastCounted);
            EXPECT_LE(counted, 1) << "a second match was counted in " << dir;
            lastCounted = counted;
            // When time is up, an unfinished match is left unjudged, and the missing count is not
            // an error.
            if (std::chrono::steady_clock::now() >= deadline && !finished) break;
        }
        if (finished) {
            EXPECT_EQ(counted, 1) << "the finished match was not counted once in " << dir;
            ++figures.matches;
            std::filesystem::remove_all(dir);
        }
    }
    std::filesystem::remove_all(root);
    std::string states, stops;
    for (auto& [s, n] : figures.statesAfterKill) states += " " + s + "=" + std::to_string(n);
    for (auto& [s, n] : figures.statesAfterStop) stops += " " + s + "=" + std::to_string(n);
    std::printf(
        "kill test: %d runs (%d with a stop state), %d kills, %d matches finished across kills, %d kills "
        "before the first save; saved states after a kill:%s; after a run's own end:%s\n",
        figures.runs, figures.stopRuns, figures.kills, figures.matches, figures.emptyFolders, states.c_str(),
        stops.c_str());
    // If every run ended before its kill, the test would have shown nothing about interrupted
    // saves.
    EXPECT_GT(figures.kills, 0);
}

}  // namespace

namespace {

// Runs spades-cli to its end and returns its standard output.
std::string RunCli(const std::vector<std::string>& args, int& exitCode) {
    std::string command = CliPath();
    for (const auto& a : args) command += " '" + a + "'";
    // The command goes through a shell, so each argument is put in single quotes to keep paths
    // with spaces whole. Only standard output is read; error messages go to the test's own error
    // stream.
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = ::pclose(pipe);
    // pclose waits for the command to end. -1 stands for anything but a normal exit and so matches
    // none of the expected codes.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

struct StopCase {
    const char* state;
    MatchState saved;
};

// Each case stops one run in a given state, inspects the stored document, lets a second run finish
// from the same folder, and then checks the statistics. TrickOver and TrickOverEmpty are saved as
// the same state and differ only in whether the players still hold cards.
TEST(SpadesCliDataDir, StopsInEveryStateAndTheNextRunFinishesTheMatch) {
    ASSERT_TRUE(std::filesystem::exists(CliPath())) << CliPath();
    const StopCase cases[] = {{"WaitBid", MatchState::WaitBid},     {"PlayTrick", MatchState::PlayTrick},
                              {"TrickOver", MatchState::TrickOver}, {"TrickOverEmpty", MatchState::TrickOver},
                              {"RoundOver", MatchState::RoundOver}, {"MatchOver", MatchState::MatchOver}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto dir = std::filesystem::temp_directory_path() /
                         ("spades-cli-stop-" + std::to_string(::getpid()) + "-" + c.state);
        std::filesystem::remove_all(dir);
        int code = -1;
        RunCli({"play", "--data-dir", dir.string(), "--seed", "17", "--stop-after-tricks", "15", "--stop-in",
                c.state},
               code);
        ASSERT_EQ(code, 0);
        const std::string doc = RunCli({"doc", "--data-dir", dir.string()}, code);
        ASSERT_EQ(code, 0);
        auto j = Spades::Data::Document::Json::parse(doc);
        const auto& match = j["game"]["match"];
        EXPECT_EQ(match["State"].get<int>(), static_cast<int>(c.saved));
        int onTable = 0;
        size_t held = 0;
        for (const auto& p : j["game"]["Players"]) {
            // TableCard is negative while a player has no card on the table, so the comparison
            // adds 1 for each card played to the open trick.
            onTable += p["TableCard"].get<int>() >= 0;
            held += p["HandCards"].size();
        }
        const std::string state = c.state;
        if (state == "PlayTrick") {
            // The stop has to fall in the middle of a trick, with two cards down, which is harder
            // to resume than a trick boundary.
            EXPECT_EQ(onTable, 2);
        }
        if (state == "TrickOverEmpty") {
            EXPECT_EQ(held, 0u);
        }
        if (state == "TrickOver") {
            EXPECT_GT(held, 0u);
        }
        if (std::string(c.state) == "WaitBid") {
            int bids = 0;
            for (const auto& p : j["game"]["Players"]) bids += p["HaveBid"].get<bool>();
            // Bidding is likewise caught halfway, with two bids made.
            EXPECT_EQ(bids, 2);
        }
        int figuresDummy = 0;
        Figures figures;
        // Rules out both -1, nothing stored, and -2, a document that does not load.
        EXPECT_GE(CheckFolder(dir, figures, figuresDummy), 0);

        const std::string trace = RunCli({"play", "--data-dir", dir.string(), "--trace"}, code);
        ASSERT_EQ(code, 0);
        EXPECT_NE(trace.find("\"event\":\"match_over\""), std::string::npos);
        // For RoundOver and MatchOver the trace is not required to report a resumed match.
        if (c.saved != MatchState::MatchOver && c.saved != MatchState::RoundOver) {
            EXPECT_NE(trace.find("\"resumed\":true"), std::string::npos);
        }
        const std::string stats = RunCli({"stats", "--data-dir", dir.string()}, code);
        ASSERT_EQ(code, 0);
        // Saved at match end, the next run plays a whole new match: two matches then.
        const std::string played =
            c.saved == MatchState::MatchOver ? "  Games played: 2\n" : "  Games played: 1\n";
        // Cut before the Hard section, whose own count of games played could otherwise satisfy the
        // search.
        const std::string normal = stats.substr(0, stats.find("\nHard\n"));
        EXPECT_NE(normal.find(played), std::string::npos) << stats;
        EXPECT_NE(stats.find("Hard\n  Games won: 0 (0.00%)\n  Games played: 0\n"), std::string::npos)
            << stats;
        EXPECT_EQ(CheckFolder(dir, figures, figuresDummy), static_cast<int>(MatchState::MatchOver));
        std::filesystem::remove_all(dir);
    }
}

// Exit code 2 is expected for a stop option without a data folder, for a folder that does not
// exist, and for an unknown stop state.
TEST(SpadesCliDataDir, BadArgumentsAreRefused) {
    int code = -1;
    RunCli({"play", "--stop-after-tricks", "3"}, code);
    EXPECT_EQ(code, 2);
    RunCli({"doc", "--data-dir", "/nonexistent/spades"}, code);
    EXPECT_EQ(code, 2);
    RunCli({"play", "--data-dir", "/tmp/x", "--stop-in", "Nowhere"}, code);
    EXPECT_EQ(code, 2);
}

}  // namespace
