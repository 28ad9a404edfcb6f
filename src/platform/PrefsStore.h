#pragma once
// The key-value preference store: one SQLite file in the data folder with one table of keys.
// Reads see every write at once; writes reach the file only at a flush, which commits all of them in one
// transaction (write-ahead log, synchronous=FULL), so a process killed at any instant leaves the file
// holding exactly the last committed state. A flush either commits on the caller's thread (Flush) or
// hands its writes to the store's writer thread (FlushInBackground); either way the flushes reach the file
// one transaction each, in the order they were made.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

struct sqlite3;

namespace Platform {

// Why a store could not be opened or written.
enum class StoreFault {
    None,
    NotAStore,  // the file is no database or is corrupt: the only fault that sets a file aside
    Busy,       // another program holds the file longer than the store waits
    Full,       // the disk (or quota) is full
    IoError,    // the system reported an input/output error
    ReadOnly,   // the file or its folder cannot be written
    Symlink,    // the store path is a symbolic link, which is never followed
    InUse,      // another process of the game owns the data folder
    Other,
};
const char* ToString(StoreFault fault);

class PrefsStore {
    struct Passkey {
        explicit Passkey() = default;
    };

  public:
    enum class Mode {
        ReadWrite,  // creates the file when missing; write-ahead log
        ReadOnly,   // never creates or changes anything (also in a folder that cannot be written)
    };

    // Opens the store file at path. An absent result means the file cannot be used; error (when given)
    // says why and fault what kind of failure it was. A store that is busy is waited for (about 15 s).
    // A symbolic link is never followed.
    static std::unique_ptr<PrefsStore> Open(const std::string& path, std::string* error = nullptr,
                                            StoreFault* fault = nullptr, Mode mode = Mode::ReadWrite);

    // The class-wide store: "prefs.sqlite" in the data folder, opened on first use, with the data
    // folder's lock held while it lives. A file that is no database or is corrupt is kept aside under a
    // name with the time (with its -wal and -shm files) and a fresh store is made. Any other failure
    // (busy, full disk, I/O error, read-only folder, a link, the folder in use) leaves every file as it
    // is: the store is then a stand-in in memory (IsStandIn) and DefaultStatus says why.
    static PrefsStore& Default();
    // Opens the class-wide store on a helper thread, as Default() would (the data folder must be chosen
    // by then): creating or opening the file waits for the disk (tens of milliseconds on a new one), which
    // the start of the game spends on the window instead. Default() waits for it when it is still opening.
    static void OpenDefaultAhead();
    struct DefaultStatus {
        StoreFault fault = StoreFault::None;  // why the real store is not open (None when it is)
        std::string error;                    // the message, when not None
        std::string keptAs;                   // where an unreadable store was kept, when one was
    };
    // The outcome of the last opening of the class-wide store.
    static DefaultStatus DefaultState();
    // When the class-wide store is a stand-in: tries to open the real one again; true when it is open
    // now (the stand-in's contents are dropped; read the real store again).
    static bool RetryDefault();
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

    // Commits every write since the last flush in one transaction, after the flushes handed to the writer
    // thread before it (waiting for the one being committed): when it returns true, everything flushed so
    // far is in the file. On failure nothing of the failed flush (nor of any later one) reaches the file,
    // the writes stay pending (the next flush tries again) and error says why.
    bool Flush(std::string* error = nullptr);
    // Hands every write since the last flush to the store's writer thread and returns at once: the writer
    // commits it in one transaction after the flushes before it. A commit that fails stops the writer
    // with it and every later flush still waiting (they stay pending, in order); the next flush of
    // either kind tries again from the failed one. TakeBackgroundOutcome says how the commits went.
    void FlushInBackground();
    // What the writer thread did since the last call: flushes committed, attempts that failed, and the
    // last failure.
    struct BackgroundOutcome {
        int committed = 0;
        int failed = 0;
        bool lastFailed = false;  // the writer's latest attempt failed (its writes are still pending)
        StoreFault fault = StoreFault::None;
        std::string error;
    };
    BackgroundOutcome TakeBackgroundOutcome();
    // Writes not yet in the file: since the last flush, or flushed and not committed yet.
    bool HasPendingWrites() const;
    // The kind of failure of the last Flush (None after a good one).
    StoreFault LastFlushFault() const;

    const std::string& Path() const { return path_; }
    // A store in memory standing in for one that could not be opened: nothing written to it is kept.
    bool IsStandIn() const { return standIn_; }

    // Only Open makes a store (the passkey is private to it).
    PrefsStore(Passkey, sqlite3* db, std::string path);

  private:
    using Value = std::variant<std::string, int64_t>;
    using Writes = std::map<std::string, std::optional<Value>, std::less<>>;  // absent = deleted
    // One flush: committed as one transaction.
    struct Batch {
        Writes writes;
        bool clear = false;  // every key deleted first
    };
    bool LoadAll(std::string* error, StoreFault* fault = nullptr);
    // Moves the writes since the last flush to the end of the queue (mutex_ held).
    void QueuePending();
    // Commits the queued flushes in order until none is left (true) or one fails (false).
    bool CommitQueued(std::string* error, StoreFault* fault);
    bool CommitBatch(const Batch& batch, std::string& why, StoreFault& fault);
    void WriterLoop();

    // mutex_ guards everything below but db_, which is used under commitMutex_ only (one commit at a
    // time, on the writer thread or a flushing caller) once the store is open.
    mutable std::mutex mutex_;
    std::mutex commitMutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;  // what reads see
    Writes pending_;
    bool pendingClear_ = false;
    std::deque<std::unique_ptr<Batch>> queue_;  // flushed, not committed yet; the front is committed next
    bool standIn_ = false;
    StoreFault lastFlushFault_ = StoreFault::None;
    // The writer thread: started by the first FlushInBackground.
    std::thread writer_;
    std::condition_variable wake_;
    std::uint64_t requested_ = 0;  // background flushes asked for, and handled by the writer
    std::uint64_t handled_ = 0;
    bool stopping_ = false;
    BackgroundOutcome outcome_;
};

}  // namespace Platform
