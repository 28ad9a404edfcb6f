// Saves committed on the store's writer thread: every saved state reaches the file, whole and in the
// order it was saved, across failures and kills; failures are still reported; waiting leaves nothing out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SaveTestSupport.h"
#include "save/GameData.h"

using Spades::Data::GameData;
using Spades::Data::SaveProblem;

namespace {

// Beside the store's table, a second table in the same file takes down the TotalMatch of every document
// a commit writes, in commit order (a trigger, inside the commit's own transaction).
constexpr const char* kCommitLog =
    "CREATE TABLE IF NOT EXISTS saved (total_match INTEGER); "
    "CREATE TRIGGER IF NOT EXISTS saved_after_write AFTER INSERT ON prefs WHEN new.key = '_________.dat' "
    "BEGIN INSERT INTO saved VALUES (json_extract(new.value, '$.TotalMatch')); END";

class BackgroundSaveTest : public SaveTest::SaveFixture {
  protected:
    // Runs sql on a connection of its own, as another program would, in one transaction (so that the
    // writer's retry cannot commit between its statements).
    void Exec(const std::string& sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &other), SQLITE_OK);
        // The store's writer may still be retrying a refused commit: wait for its lock as a program would.
        sqlite3_busy_timeout(other, 20000);
        char* message = nullptr;
        EXPECT_EQ(
            sqlite3_exec(other, ("BEGIN IMMEDIATE; " + sql + "; COMMIT").c_str(), nullptr, nullptr, &message),
            SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(other);
    }
    // The TotalMatch of every committed document, oldest first, and that of the stored one (-1: none).
    std::vector<int> Committed(int* stored = nullptr) {
        std::vector<int> values;
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 20000);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT total_match FROM saved ORDER BY rowid", -1, &stmt, nullptr);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW)
            values.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        if (stored != nullptr) {
            *stored = -1;
            sqlite3_prepare_v2(
                other, "SELECT json_extract(value, '$.TotalMatch') FROM prefs WHERE key = '_________.dat'",
                -1, &stmt, nullptr);
            if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) *stored = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(other);
        return values;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(i);
        return v;
    }
};

struct RecordingView : Spades::Data::SaveProblemView {
    std::vector<std::string> shown;
    int cleared = 0;
    void ShowSaveProblem(const SaveProblem& p) override { shown.push_back(p.message); }
    void ClearSaveProblem() override { ++cleared; }
};

TEST_F(BackgroundSaveTest, EverySaveReachesTheFileWholeAndInOrder) {
    Exec(kCommitLog);
    GameData& d = GameData::Get();
    const int failedBefore = GameData::FailedSaveCount();
    for (int i = 1; i <= 40; ++i) {
        d.TotalMatch = i;
        ASSERT_TRUE(GameData::SaveInBackground());
        // Reads never wait for the file.
        EXPECT_NE(store_->GetString(GameData::kPrefsKey).find("\"TotalMatch\":" + std::to_string(i)),
                  std::string::npos);
    }
    ASSERT_TRUE(GameData::WaitForSaves());
    EXPECT_FALSE(store_->HasPendingWrites());
    int stored = 0;
    EXPECT_EQ(Committed(&stored), Range(1, 40));  // none merged into a later one, none left out
    EXPECT_EQ(stored, 40);
    EXPECT_EQ(GameData::FailedSaveCount(), failedBefore);
    EXPECT_EQ(Restart().TotalMatch, 40);
}

TEST_F(BackgroundSaveTest, AFailureIsReportedAndTheSavesAfterItWaitTheirTurn) {
    GameData& d = GameData::Get();
    d.TotalMatch = 1;
    ASSERT_TRUE(GameData::Save());
    // Another program changes the table so that the document of TotalMatch 2 is refused.
    Exec(
        "CREATE TABLE kept AS SELECT * FROM prefs; DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY "
        "KEY NOT NULL, value, CHECK (instr(value, '\"TotalMatch\":2,') = 0)); INSERT INTO prefs SELECT * "
        "FROM kept; DROP TABLE kept; " +
        std::string(kCommitLog));
    SaveTest::LogCapture log;
    RecordingView view;
    GameData::SetSaveProblemView(&view);
    const int failedBefore = GameData::FailedSaveCount();
    d.TotalMatch = 2;
    ASSERT_TRUE(GameData::SaveInBackground());  // handed over; the commit fails on the writer

    // The failure is reported from the writer's outcome, as the per-frame report does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GameData::CurrentSaveProblem().kind == SaveProblem::Kind::None &&
           std::chrono::steady_clock::now() < deadline) {
        GameData::ReportBackgroundSaves();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(GameData::CurrentSaveProblem().kind, SaveProblem::Kind::SaveFailed);
    EXPECT_EQ(GameData::FailedSaveCount(), failedBefore + 1);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_NE(view.shown[0].find("could not be saved"), std::string::npos);
    EXPECT_TRUE(log.HasPrefix("GameData|保存游戏数据失败，"));

    // A later save waits behind the failed one: the file never skips a state.
    d.TotalMatch = 3;
    ASSERT_TRUE(GameData::SaveInBackground());
    EXPECT_FALSE(GameData::WaitForSaves());
    int stored = 0;
    EXPECT_EQ(Committed(&stored), std::vector<int>{});
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(store_->HasPendingWrites());

    // The cause goes away: the next save commits the waiting ones first, in order, and the notice goes.
    Exec(
        "CREATE TABLE plain AS SELECT * FROM prefs; DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY "
        "KEY NOT NULL, value); INSERT INTO prefs SELECT * FROM plain; DROP TABLE plain; DELETE FROM saved; " +
        std::string(kCommitLog));
    d.TotalMatch = 4;
    ASSERT_TRUE(GameData::SaveInBackground());
    ASSERT_TRUE(GameData::WaitForSaves());
    EXPECT_EQ(Committed(&stored), Range(2, 4));
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(view.cleared, 1);
    EXPECT_EQ(GameData::CurrentSaveProblem().kind, SaveProblem::Kind::None);
    GameData::SetSaveProblemView(nullptr);
}

// A game killed at any instant resumes from its last completed save: the file holds one whole saved
// document, every save before it committed, one by one, in order.
TEST_F(BackgroundSaveTest, AKillAtAnyInstantLeavesTheLastCompletedSave) {
    Exec(kCommitLog);
    GameData::SetStore(nullptr);
    store_.reset();
    int expected = 0;
    for (int run = 0; run < 6; ++run) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child: a game saving in the background as fast as it can, until it is killed.
            std::string error;
            auto store = Platform::PrefsStore::Open((dir_ / "prefs.sqlite").string(), &error);
            if (!store) _exit(2);
            GameData::DropInstance();
            GameData::SetStore(store.get());
            GameData& d = GameData::Get();
            while (true) {
                ++d.TotalMatch;
                GameData::SaveInBackground();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        // Killed a little after its first new commit (a busy disk can hold that up for long), at a
        // different instant each run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int seen = expected;
        while (Committed(&seen), seen <= expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 37 * run));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
        int stored = 0;
        const std::vector<int> committed = Committed(&stored);
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(committed, Range(1, static_cast<int>(committed.size())));
        EXPECT_EQ(stored, committed.back());
        EXPECT_GT(stored, expected) << "run " << run << " saved nothing";
        expected = stored;
    }
    OpenStore();
    EXPECT_EQ(GameData::Get().TotalMatch, expected);
}

}  // namespace
