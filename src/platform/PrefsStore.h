#pragma once
// The key-value preference store: one SQLite file in the data folder with one table of keys.
// Reads see every write at once; writes reach the file only at Flush, which commits all of them in one
// transaction (write-ahead log, synchronous=FULL), so a process killed at any instant leaves the file
// holding exactly the last flushed state.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace Platform {

class PrefsStore {
    struct Passkey {
        explicit Passkey() = default;
    };

  public:
    // Opens (creating if needed) the store file at path. An absent result means the file cannot be used;
    // error (when given) says why.
    static std::unique_ptr<PrefsStore> Open(const std::string& path, std::string* error = nullptr);

    // The class-wide store: "prefs.sqlite" in the data folder, opened on first use. A file that is not a
    // readable store is kept aside under a name with the time and a fresh store is made.
    static PrefsStore& Default();
    // Replaces the class-wide store (tests, tools); an absent store makes the next Default() open again.
    static void SetDefault(std::unique_ptr<PrefsStore> store);
    // File name of the class-wide store inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool HasKey(std::string_view key) const;
    // The stored text; fallback when the key is missing or holds an integer.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    // The stored integer; fallback when the key is missing or holds text.
    int64_t GetInt(std::string_view key, int64_t fallback = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int64_t value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits every write since the last flush in one transaction. On failure nothing of it reaches the
    // file, the writes stay pending (the next Flush tries again) and error says why.
    bool Flush(std::string* error = nullptr);
    bool HasPendingWrites() const;

    const std::string& Path() const { return path_; }

    // Only Open makes a store (the passkey is private to it).
    PrefsStore(Passkey, sqlite3* db, std::string path);

  private:
    using Value = std::variant<std::string, int64_t>;
    bool LoadAll(std::string* error);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;                  // what reads see
    std::map<std::string, std::optional<Value>, std::less<>> pending_;  // absent = deleted
    bool pendingClear_ = false;
};

}  // namespace Platform
