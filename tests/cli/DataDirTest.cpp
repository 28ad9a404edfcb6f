// spades-cli on a data folder: what it says and how it exits when the saved game cannot be kept, and
// that nothing of the player's is lost on the way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "CliRun.h"
#include "support/TestFiles.h"

namespace {

using CliTest::RunCli;

// Each test gets its own data folder, and what one spades-cli run leaves for the next passes
// through that folder alone.
class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = TestFiles::FreshFolder("cli", "datadir"); }
    // remove_all deletes a symbolic link itself and does not follow it, so the link test cleans up
    // the same way as the others.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Dir() const { return dir_.string(); }

    std::filesystem::path dir_;
};

// Reads the number after the 14 characters of "Games played: ". A missing line gives -1, which
// cannot be mistaken for a real count of 0.
int GamesPlayed(const std::string& stats) {
    const auto at = stats.find("Games played: ");
    return at == std::string::npos ? -1 : std::stoi(stats.substr(at + 14));
}

TEST_F(DataDirTest, AFailedSaveIsSaidAndExitsNonZeroAndTheNextRunCarriesOn) {
    // The store refuses any document that counts a finished match: the match-end save fails.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    // The table exists before the CLI first runs, so its saves meet the CHECK. A document with
    // "TotalMatch":0 passes and one with "TotalMatch":1 is refused, so saves succeed during the
    // match and fail only when it is counted.
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value, "
                     "CHECK (instr(value, '\"TotalMatch\":1') = 0)) WITHOUT ROWID",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The test gives up its own connection before the CLI opens the same database.
    sqlite3_close(db);
    const auto run = RunCli("play --seed 4 --data-dir " + Dir());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("could not be saved"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("did not reach the store"), std::string::npos) << run.err;
    // The stored document is still the one from before the refused save, so the finished match is
    // not counted yet.
    EXPECT_EQ(GamesPlayed(RunCli("stats --data-dir " + Dir()).out), 0);

    // The store takes any document again: the match resumes from its last good save and counts once.
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    // The rows are parked in a second table while prefs is rebuilt without the CHECK, then copied
    // back. Dropping prefs without this would lose the very save the next run has to resume from.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE plain AS SELECT * FROM prefs; DROP TABLE prefs; CREATE TABLE prefs (key "
                  "TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; INSERT INTO prefs SELECT * FROM plain; "
                  "DROP TABLE plain",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto again = RunCli("play --seed 4 --data-dir " + Dir());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // A count of 1 shows that the resumed match was counted, and that the failed attempt before it
    // added nothing.
    EXPECT_EQ(GamesPlayed(RunCli("stats --data-dir " + Dir()).out), 1);
}

TEST_F(DataDirTest, ASecondProcessOnTheSameFolderIsRefused) {
    // The shell starts the game in the background and prints its pid with $!. The game's own
    // output goes to /dev/null, so only the pid arrives on the pipe. The huge match count keeps
    // the owner busy while the second run tries the folder.
    const std::string command = std::string(SPADES_BINARY_DIR) +
                                "/spades-cli play --matches 100000 --data-dir " + Dir() +
                                " >/dev/null 2>&1 & echo $!";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    long pid = 0;
    ASSERT_EQ(std::fscanf(p, "%ld", &pid), 1);
    ::pclose(p);
    // Waits up to 2 seconds (200 times 10 ms) for the lock file. Without the wait the second run
    // could reach the folder first and become its owner.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / "spades.lock"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto second = RunCli("play --data-dir " + Dir());
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_EQ(second.exitCode, 4) << second.err;
    // The message must name the pid that the shell printed, which ties the refusal to the actual
    // owner.
    EXPECT_NE(second.err.find("in use by another Spades process (pid " + std::to_string(pid) + ")"),
              std::string::npos)
        << second.err;
    // The killed owner left its lock file behind: it is stale and the next run takes it over.
    for (int i = 0; i < 200 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives the killed process up to 2 seconds to vanish, since signal 0 only asks
    // whether the pid exists. A pid that still exists could make the lock look owned.
    const auto next = RunCli("play --stop-after-tricks 1 --data-dir " + Dir());
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("which has ended, was taken over"), std::string::npos) << next.err;
    EXPECT_NE(next.out.find("Stopped; the match is saved in"), std::string::npos) << next.out;
}

TEST_F(DataDirTest, AStoreThatIsALinkIsNeverFollowed) {
    const auto outside = dir_ / "outside";
    // The link dangles: not even the folder it points into exists. Had the CLI opened the store
    // through it, something could have been created there, which the check on the outside folder
    // would show.
    std::filesystem::create_symlink(outside / "prefs.sqlite", dir_ / "prefs.sqlite");
    const auto run = RunCli("play --data-dir " + Dir());
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "prefs.sqlite"));
    // The command that only prints the document refuses the link with the same exit code as play.
    EXPECT_EQ(RunCli("doc --data-dir " + Dir()).exitCode, 3);
}

TEST_F(DataDirTest, AnUnreadableStoreIsKeptAndDocSaysWhere) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the CLI starts.
    std::ofstream(dir_ / "prefs.sqlite", std::ios::binary)
        << "garbage that is no database, long enough to be read as a header by the library.........";
    const auto run = RunCli("play --stop-after-tricks 2 --data-dir " + Dir());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("kept it as"), std::string::npos) << run.err;
    const auto doc = RunCli("doc --data-dir " + Dir());
    EXPECT_EQ(doc.exitCode, 0) << doc.err;
    // This is a later process than the one that set the file aside, so the notice must outlive the
    // run that caused it. It goes to stderr, which leaves stdout as pure JSON for the check below.
    EXPECT_NE(doc.err.find("an unreadable saved game was kept as " + Dir() + "/prefs.sqlite.unreadable-"),
              std::string::npos)
        << doc.err;
    EXPECT_TRUE(nlohmann::json::accept(doc.out));
}

TEST_F(DataDirTest, AStopAfterNoTrickPlaysNone) {
    // Zero is the edge case: it must count as a limit that is already reached, not as no limit at
    // all.
    const auto run = RunCli("play --stop-after-tricks 0 --data-dir " + Dir());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Stopped; the match is saved"), std::string::npos) << run.out;
    const auto doc = nlohmann::json::parse(RunCli("doc --data-dir " + Dir()).out);
    // With no card played, each seat's TableCard is -1 and the list of the round's tricks is
    // empty.
    for (const auto& seat : doc["game"]["Players"]) EXPECT_EQ(seat["TableCard"], -1);
    EXPECT_TRUE(doc["game"]["match"]["currentRoundTricks_team"].empty());
}

TEST(CliArgumentsTest, BadNumbersAndDealsAreRefusedInPlainWords) {
    const std::string shortDeal = TestFiles::FreshFolder("cli", "deal").string() + "/short.txt";
    TestFiles::WriteFile(shortDeal, "0 1 2\n");
    struct Case {
        std::string args;
        std::string mention;
    };
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit seed, so the second case is exactly one
    // too many. In 1e3 a parser that stopped at the letter would accept 1. /dev/zero never ends,
    // so only a size limit lets that read finish.
    const Case cases[] = {
        {"play --seed -1", "--seed must be a whole number from 0 to 18446744073709551615, not -1"},
        {"play --seed 18446744073709551616", "not 18446744073709551616"},
        {"simulate --seed 1e3", "--seed must be a whole number"},
        {"play --matches 0", "--matches must be at least 1, not 0"},
        {"play --deal /dev/zero", "larger than 65536 bytes"},
        {"play --deal " + shortDeal, "the deal text has too few lines (指定局格式不对，缺少行！)"},
    };
    for (const Case& c : cases) {
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        // Exactly one newline means a single message line, with no usage text around it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << c.args << ": " << run.err;
    }
    std::filesystem::remove_all(std::filesystem::path(shortDeal).parent_path());
}

TEST(CliArgumentsTest, AFixedDealNoTeamCanEndStopsAtTheRoundLimit) {
    std::string text = "# every seat bids all thirteen\n";
    // Seat s gets cards 13s to 13s + 12, so seat 1 holds 13 to 25, followed by a line with its bid
    // of 13. Two partners then ask for 26 tricks where a round has 13, so neither side can make
    // its bid.
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 13; ++i) text += std::to_string(s * 13 + i) + (i < 12 ? " " : "\n");
        text += "13\n";
    }
    const auto dir = TestFiles::FreshFolder("cli", "fixed");
    TestFiles::WriteFile(dir / "deal.txt", text);
    const auto run = RunCli("play --seed 1 --deal " + (dir / "deal.txt").string());
    std::filesystem::remove_all(dir);
    // The exit code is 1 and not the 2 of bad arguments: the deal file is valid, but the match
    // cannot be finished.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("has no winner after 200 rounds; it was stopped"), std::string::npos) << run.err;
}

TEST(CliArgumentsTest, SimulatePrintsEachSeatAndASummary) {
    const auto run = RunCli("simulate --seed 3 --rounds 2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Finding round 2 with all 13 tricks shows that the second requested round was played to its
    // end.
    EXPECT_NE(run.out.find("Round 2 (13 tricks): You (seat 0) bid "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Summary of 2 rounds:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Partner (seat 2):"), std::string::npos) << run.out;
}

}  // namespace
