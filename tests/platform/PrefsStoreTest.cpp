#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test an empty folder and a store path inside it. The process id and the test name in
// the folder's name keep parallel runs apart.
class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("spades-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before its teardown may have left under the same name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "prefs.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Creates the file when it is missing. A failure is recorded with EXPECT, which does not stop
    // the test, so the null pointer is still handed to the caller.
    std::unique_ptr<Platform::PrefsStore> OpenStore() {
        std::string error;
        auto store = Platform::PrefsStore::Open(path_, &error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(PrefsStoreTest, ValuesAreReadBackAtOnceAndKeptOnlyAfterFlush) {
    {
        auto store = OpenStore();
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetString("a", "fallback"), "fallback");
        EXPECT_EQ(store->GetInt("n", -7), -7);
        store->SetString("a", "text \xe4\xbd\xa0\xe5\xa5\xbd");
        // 1LL << 40 is 1099511627776, too large for 32 bits, so reading it back shows that the
        // full width is kept both in memory and in the file.
        store->SetInt("n", 1LL << 40);
        store->SetString("unflushed-later", "x");
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_EQ(store->GetString("a"), "text \xe4\xbd\xa0\xe5\xa5\xbd");
        EXPECT_EQ(store->GetInt("n"), 1LL << 40);
        // The kinds do not mix: text asked as a number (and the other way) gives the fallback.
        EXPECT_EQ(store->GetInt("a", 3), 3);
        EXPECT_EQ(store->GetString("n", "none"), "none");
        std::string error;
        ASSERT_TRUE(store->Flush(&error)) << error;
        EXPECT_FALSE(store->HasPendingWrites());
        // These two changes come after the flush, and closing the store must drop them: the file
        // keeps the state of the last flush.
        store->SetString("never", "flushed");
        store->DeleteKey("unflushed-later");
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetString("a"), "text \xe4\xbd\xa0\xe5\xa5\xbd");
    EXPECT_EQ(store->GetInt("n"), 1LL << 40);
    EXPECT_EQ(store->GetString("unflushed-later"), "x");  // its deletion was never flushed
    EXPECT_FALSE(store->HasKey("never"));
}

TEST_F(PrefsStoreTest, DeleteAllAndDeleteKeyReachTheFileAtFlush) {
    {
        auto store = OpenStore();
        store->SetString("a", "1");
        store->SetString("b", "2");
        ASSERT_TRUE(store->Flush());
        // The clear is a pending write like the others: the view is empty at once, while the file
        // holds both keys until the next flush. That flush must apply the clear before the write
        // of "c", or "c" would be lost.
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        store->SetString("c", "3");  // a write after the clear survives it
        ASSERT_TRUE(store->Flush());
    }
    {
        auto store = OpenStore();
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetString("c"), "3");
        store->DeleteKey("c");
        ASSERT_TRUE(store->Flush());
    }
    EXPECT_FALSE(OpenStore()->HasKey("c"));
}

TEST_F(PrefsStoreTest, FailedFlushKeepsTheWritesPendingAndCommitsNothing) {
    auto store = OpenStore();
    store->SetString("doc", "first");
    ASSERT_TRUE(store->Flush());

    // Another program changes the table so that one of the two pending writes is refused: the flush
    // must commit neither of them.
    sqlite3* other = nullptr;
    // A second connection changes the file while the store still has its own open.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // The old row is put back into the new table, so a flush that commits nothing leaves "first"
    // to be found at the end. The CHECK accepts "second" and refuses only "refused".
    ASSERT_EQ(sqlite3_exec(other,
                           "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value, "
                           "CHECK (value <> 'refused')); INSERT INTO prefs VALUES ('doc', 'first')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    store->SetString("doc", "second");
    store->SetString("zzz", "refused");
    std::string error;
    EXPECT_FALSE(store->Flush(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(store->HasPendingWrites());
    EXPECT_EQ(store->GetString("doc"), "second");  // the in-memory view keeps the writes
    // Closing must not commit what the failed flush left pending; reopening then reads the file
    // and not the old in-memory view.
    store.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetString("doc"), "first");
    EXPECT_FALSE(reopened->HasKey("zzz"));
}

TEST_F(PrefsStoreTest, BackgroundFlushesAreAllCommittedBeforeTheStoreCloses) {
    {
        auto store = OpenStore();
        // Each pass writes one of the keys n0 to n6 and asks for a flush without waiting, so
        // requests can pile up behind the writer.
        for (int i = 0; i < 60; ++i) {
            store->SetInt("n" + std::to_string(i % 7), i);
            store->SetString("last", std::to_string(i));
            store->FlushInBackground();
        }
        // The last value given to n0 is 56, at i = 56. The deletion is queued after it and must
        // win, so batches have to be applied in the order they were handed over.
        store->DeleteKey("n0");
        store->FlushInBackground();
        store->SetString("unflushed", "x");  // never flushed: never kept
    }  // closing waits for the writer and commits what it had not reached
    auto store = OpenStore();
    EXPECT_EQ(store->GetString("last"), "59");
    EXPECT_FALSE(store->HasKey("n0"));
    // The last i below 60 that falls on key k is 59 - (59 - k) % 7. For k = 1, 58 % 7 = 2 gives
    // 57, and 57 % 7 is 1; for k = 3, 56 % 7 = 0 gives 59 itself.
    for (int k = 1; k < 7; ++k) EXPECT_EQ(store->GetInt("n" + std::to_string(k)), 59 - (59 - k) % 7) << k;
    EXPECT_FALSE(store->HasKey("unflushed"));
}

TEST_F(PrefsStoreTest, AFileThatIsNoStoreDoesNotOpen) {
    {
        std::ofstream out(path_, std::ios::binary);
        out << "this is not an SQLite database, only some text that is long enough to be a header......";
    }
    std::string error;
    EXPECT_FALSE(Platform::PrefsStore::Open(path_, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace {

TEST_F(PrefsStoreTest, TheClassWideStoreKeepsAnUnusableFileAsideAndStartsAnew) {
    {
        std::ofstream out(path_, std::ios::binary);
        out << "garbage that is no database, long enough to be read as a header by the library........";
    }
    Platform::SetDataFolder(dir_.string());
    // Drops any default store already open, so that Default() below opens one in the folder just
    // set.
    Platform::PrefsStore::SetDefault(nullptr);
    std::vector<std::string> errors;
    Platform::ScopedLogListener listen([&](const Platform::LogRecord& r) {
        if (r.level == Platform::LogLevel::Error) errors.emplace_back(r.message);
    });
    Platform::PrefsStore& store = Platform::PrefsStore::Default();
    store.SetString("k", "v");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.Path(), path_);
    int kept = 0;
    // Only the start of the kept file's name is fixed, so files are counted by prefix: rfind with
    // position 0 can match nowhere but at the start.
    for (auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind("prefs.sqlite.unreadable-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("kept it as"), std::string::npos);
    // The store is closed before the data folder is unset and before teardown deletes the files
    // under it.
    Platform::PrefsStore::SetDefault(nullptr);
    Platform::SetDataFolder("");
}

}  // namespace

#include <sys/wait.h>

#include <thread>

namespace {

using Platform::DataFolderLock;
using Platform::PrefsStore;
using Platform::StoreFault;

// A store file written the way an earlier version of the game left it: a rollback journal, no WAL.
void WriteRollbackStore(const std::string& path) {
    sqlite3* db = nullptr;
    // An ASSERT returns from this helper only, so the calling test goes on even when the file
    // could not be prepared.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=DELETE; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
                           "value) WITHOUT ROWID; INSERT INTO prefs VALUES ('games', 'three')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(PrefsStoreTest, ABusyStoreIsWaitedForAndNotSetAside) {
    WriteRollbackStore(path_);
    // Another program reads the old store for a second: the switch to the write-ahead log has to wait.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &reader), SQLITE_OK);
    // Within BEGIN the finished SELECT keeps its shared lock until COMMIT. Without the transaction
    // the lock would be gone before the store is opened.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT * FROM prefs;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The release needs its own thread because the test's thread is waiting inside Open meanwhile.
    // From here on only this thread uses the reader connection.
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    });
    std::string error;
    // Starts at a value other than the expected one, so the check below shows that a successful
    // Open sets None.
    StoreFault fault = StoreFault::Other;
    auto store = PrefsStore::Open(path_, &error, &fault);
    release.join();
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(fault, StoreFault::None);
    EXPECT_EQ(store->GetString("games"), "three");
}

TEST_F(PrefsStoreTest, OpenFailuresSayWhatKindTheyAre) {
    // The prepare step is a plain function pointer, so its lambdas cannot capture the fixture and
    // get the folder and the store path as arguments.
    struct Case {
        const char* name;
        void (*prepare)(const std::filesystem::path& dir, const std::string& path);
        StoreFault expected;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::filesystem::path&, const std::string& path) {
             std::ofstream(path, std::ios::binary)
                 << "garbage that is no database, long enough to be read as a header by the library.....";
         },
         StoreFault::NotAStore},
        {"dangling link",
         [](const std::filesystem::path& dir, const std::string& path) {
             // The folder "elsewhere" does not exist. Opening through the link would have to
             // create something outside the given path, which the check after Open rules out.
             std::filesystem::create_symlink(dir / "elsewhere" / "prefs.sqlite", path);
         },
         StoreFault::Symlink},
        {"link to a good store",
         [](const std::filesystem::path& dir, const std::string& path) {
             // The target is a valid store, so the refusal can only come from the link itself.
             WriteRollbackStore((dir / "real.sqlite").string());
             std::filesystem::create_symlink(dir / "real.sqlite", path);
         },
         StoreFault::Symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts a file or link at the same path, and create_symlink throws if something
        // is already there.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        c.prepare(dir_, path_);
        std::string error;
        StoreFault fault = StoreFault::None;
        EXPECT_FALSE(PrefsStore::Open(path_, &error, &fault));
        EXPECT_EQ(fault, c.expected) << error;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));  // nothing is made through the link
    }
}

TEST_F(PrefsStoreTest, ReadOnlyOpeningChangesNothing) {
    std::string error;
    StoreFault fault = StoreFault::None;
    EXPECT_FALSE(PrefsStore::Open(path_, &error, &fault, PrefsStore::Mode::ReadOnly));
    EXPECT_FALSE(std::filesystem::exists(path_));  // a missing store is not created
    WriteRollbackStore(path_);
    auto store = PrefsStore::Open(path_, &error, &fault, PrefsStore::Mode::ReadOnly);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetString("games"), "three");
    // A read-only store still takes the write into its in-memory view; the refusal comes at the
    // flush, with ReadOnly as its fault.
    store->SetString("games", "four");
    EXPECT_FALSE(store->Flush(&error));
    EXPECT_EQ(store->LastFlushFault(), StoreFault::ReadOnly) << error;
    store.reset();
    EXPECT_EQ(OpenStore()->GetString("games"), "three");
}

// Points the process-wide default store at the test's folder. Teardown goes the other way round:
// the store is closed first, then the data folder is unset, then the files are deleted.
class DefaultStoreTest : public PrefsStoreTest {
  protected:
    void SetUp() override {
        PrefsStoreTest::SetUp();
        Platform::SetDataFolder(dir_.string());
        PrefsStore::SetDefault(nullptr);
    }
    void TearDown() override {
        PrefsStore::SetDefault(nullptr);
        Platform::SetDataFolder("");
        PrefsStoreTest::TearDown();
    }
};

TEST_F(DefaultStoreTest, AnUnreadableStoreIsKeptWithItsLogFilesAndSaidWhere) {
    std::ofstream(path_, std::ios::binary)
        << "garbage that is no database, long enough to be read as a header by the library.........";
    // SQLite finds a write-ahead log by the database's name plus "-wal", so the log has to move
    // under the same new name as its store to stay paired with it.
    std::ofstream(path_ + "-wal", std::ios::binary) << "log pages";
    PrefsStore& store = PrefsStore::Default();
    EXPECT_FALSE(store.IsStandIn());
    const auto status = PrefsStore::DefaultState();
    // The fault is None because a fresh store did open at the path; keptAs is what tells that an
    // older file was moved.
    EXPECT_EQ(status.fault, StoreFault::None);
    ASSERT_FALSE(status.keptAs.empty());
    EXPECT_TRUE(std::filesystem::exists(status.keptAs));
    std::ifstream wal(status.keptAs + "-wal");
    std::string text;
    std::getline(wal, text);
    EXPECT_EQ(text, "log pages");  // moved beside the kept store, never deleted
}

TEST_F(DefaultStoreTest, OtherFailuresLeaveTheFilesAloneUntilARetryOpensThem) {
    // The store path is a link out of the data folder: nothing is followed, created or moved.
    const auto outside = dir_ / "outside";
    std::filesystem::create_symlink(outside / "prefs.sqlite", path_);
    PrefsStore& standIn = PrefsStore::Default();
    EXPECT_TRUE(standIn.IsStandIn());
    EXPECT_EQ(PrefsStore::DefaultState().fault, StoreFault::Symlink);
    EXPECT_TRUE(PrefsStore::DefaultState().keptAs.empty());
    // The cause is still there, so the retry fails and must leave the link as it was.
    EXPECT_FALSE(PrefsStore::RetryDefault());
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(path_));

    std::filesystem::remove(path_);
    WriteRollbackStore(path_);
    ASSERT_TRUE(PrefsStore::RetryDefault());
    EXPECT_FALSE(PrefsStore::Default().IsStandIn());
    EXPECT_EQ(PrefsStore::Default().GetString("games"), "three");
    EXPECT_EQ(PrefsStore::DefaultState().fault, StoreFault::None);
}

TEST_F(DefaultStoreTest, OneProcessAtATimeOwnsTheDataFolder) {
    // Opening the default store is what takes the folder's lock.
    PrefsStore::Default();
    EXPECT_TRUE(std::filesystem::exists(dir_ / DataFolderLock::kFileName));
    // Another process asks for the same folder.
    pid_t child = fork();
    if (child == 0) {
        std::string error;
        DataFolderLock::Fault fault = DataFolderLock::Fault::None;
        auto lock = DataFolderLock::Acquire(dir_.string(), &error, &fault);
        // A refusal counts only if no lock is returned, the fault is InUse and the error names the
        // holder, which is this child's parent.
        const bool refused = !lock && fault == DataFolderLock::Fault::InUse &&
                             error.find("pid " + std::to_string(::getppid())) != std::string::npos;
        // _exit skips destructors and exit handlers, so the child's copy of the fixture does not
        // delete the folder its parent still uses. A failed EXPECT in the child would not reach
        // the parent, so the result travels as the exit status.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process was not refused";

    PrefsStore::SetDefault(nullptr);  // released on close
    EXPECT_FALSE(std::filesystem::exists(dir_ / DataFolderLock::kFileName));
    // The lock went with the store, so the same process can take the folder again.
    EXPECT_TRUE(DataFolderLock::Acquire(dir_.string()));
}

TEST_F(DefaultStoreTest, AStaleLockOfAnEndedProcessIsTakenOver) {
    // This number lies above Linux's highest possible process id, so no running process can own
    // the lock.
    std::ofstream(dir_ / DataFolderLock::kFileName) << "999999999\n";
    std::string error;
    auto lock = DataFolderLock::Acquire(dir_.string(), &error);
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(lock->StalePid(), 999999999);
    // Taking over rewrites the file with the new owner's id, while the old one is still known
    // through StalePid.
    std::ifstream in(dir_ / DataFolderLock::kFileName);
    long pid = 0;
    in >> pid;
    EXPECT_EQ(pid, static_cast<long>(::getpid()));
}

}  // namespace
