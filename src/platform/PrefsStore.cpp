#include "platform/PrefsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace Platform {

namespace {
constexpr const char* kTag = "Prefs";

std::string SqliteError(sqlite3* db, const char* what) {
    return std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error != nullptr) *error = std::string(sql) + ": " + (message != nullptr ? message : "failed");
    sqlite3_free(message);
    return false;
}

// A prepared statement that finalizes itself.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::unique_ptr<PrefsStore>& DefaultSlot() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}
std::mutex& DefaultMutex() {
    static std::mutex m;
    return m;
}

std::string TimeStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}
}  // namespace

PrefsStore::PrefsStore(Passkey, sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PrefsStore::~PrefsStore() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::string& path, std::string* error) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (error != nullptr) *error = SqliteError(db, "open");
        sqlite3_close_v2(db);
        return nullptr;
    }
    auto store = std::make_unique<PrefsStore>(Passkey{}, db, path);
    sqlite3_busy_timeout(db, 5000);
    std::string why;
    // WAL keeps the last committed state readable whenever the process dies; FULL makes every commit
    // durable before Flush returns.
    if (!Exec(db, "PRAGMA journal_mode=WAL", &why) || !Exec(db, "PRAGMA synchronous=FULL", &why) ||
        !Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
              &why) ||
        !store->LoadAll(&why)) {
        if (error != nullptr) *error = why;
        return nullptr;
    }
    return store;
}

bool PrefsStore::LoadAll(std::string* error) {
    Statement select(db_, "SELECT key, value FROM prefs");
    if (!select) {
        if (error != nullptr) *error = SqliteError(db_, "select");
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        std::string key =
            k != nullptr ? std::string(k, sqlite3_column_bytes(select.get(), 0)) : std::string();
        if (sqlite3_column_type(select.get(), 1) == SQLITE_INTEGER) {
            values_[key] = static_cast<int64_t>(sqlite3_column_int64(select.get(), 1));
        } else {
            auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
            values_[key] =
                v != nullptr ? std::string(v, sqlite3_column_bytes(select.get(), 1)) : std::string();
        }
    }
    if (rc != SQLITE_DONE) {
        if (error != nullptr) *error = SqliteError(db_, "read");
        return false;
    }
    return true;
}

PrefsStore& PrefsStore::Default() {
    std::lock_guard lock(DefaultMutex());
    auto& slot = DefaultSlot();
    if (slot) return *slot;
    std::string path = DataPath(kFileName);
    std::string error;
    slot = Open(path, &error);
    if (!slot) {
        // Keep the unusable file for recovery, then start an empty store.
        std::string kept = path + ".unreadable-" + TimeStamp();
        std::error_code ec;
        std::filesystem::rename(path, kept, ec);
        std::filesystem::remove(path + "-wal", ec);
        std::filesystem::remove(path + "-shm", ec);
        LogError(kTag, "Preference store " + path + " could not be opened (" + error + "); kept it as " +
                           kept + " and started a new one.");
        slot = Open(path, &error);
    }
    if (!slot) {
        // Last resort so that the game runs: a store in memory only.
        LogError(kTag, "Preference store unavailable (" + error + "); settings will not be kept.");
        slot = Open(":memory:", &error);
    }
    return *slot;
}

void PrefsStore::SetDefault(std::unique_ptr<PrefsStore> store) {
    std::lock_guard lock(DefaultMutex());
    DefaultSlot() = std::move(store);
}

bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

int64_t PrefsStore::GetInt(std::string_view key, int64_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int64_t>(&it->second)) return *i;
    return fallback;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    pending_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void PrefsStore::SetInt(std::string_view key, int64_t value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(value));
    pending_.insert_or_assign(std::string(key), Value(value));
}

void PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void PrefsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    pending_.clear();
    pendingClear_ = true;
}

bool PrefsStore::HasPendingWrites() const {
    std::lock_guard lock(mutex_);
    return pendingClear_ || !pending_.empty();
}

bool PrefsStore::Flush(std::string* error) {
    std::lock_guard lock(mutex_);
    if (!pendingClear_ && pending_.empty()) return true;
    std::string why;
    auto fail = [&](std::string message) {
        Exec(db_, "ROLLBACK", nullptr);
        if (error != nullptr) *error = std::move(message);
        return false;
    };
    if (!Exec(db_, "BEGIN IMMEDIATE", &why)) {
        if (error != nullptr) *error = why;
        return false;
    }
    if (pendingClear_ && !Exec(db_, "DELETE FROM prefs", &why)) return fail(why);
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert || !remove) return fail(SqliteError(db_, "prepare"));
    for (auto& [key, value] : pending_) {
        sqlite3_stmt* stmt = value ? upsert.get() : remove.get();
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            if (auto* s = std::get_if<std::string>(&*value)) {
                sqlite3_bind_text64(stmt, 2, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
            } else {
                sqlite3_bind_int64(stmt, 2, std::get<int64_t>(*value));
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) return fail(SqliteError(db_, "write"));
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(SqliteError(db_, "commit"));
    pending_.clear();
    pendingClear_ = false;
    return true;
}

}  // namespace Platform
