#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("spades-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "prefs.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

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
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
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
    store.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetString("doc"), "first");
    EXPECT_FALSE(reopened->HasKey("zzz"));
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
    for (auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind("prefs.sqlite.unreadable-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("kept it as"), std::string::npos);
    Platform::PrefsStore::SetDefault(nullptr);
    Platform::SetDataFolder("");
}

}  // namespace
