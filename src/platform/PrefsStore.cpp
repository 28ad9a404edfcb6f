/*
 * Keeps key-value preferences in memory and persists them in an SQLite table. Opening loads the
 * rows into a map that answers the reads; setters change the map and note the change as pending. A
 * flush turns pending changes into a batch on a queue, and CommitQueued writes batches oldest
 * first, one transaction each, on the caller's or the writer's thread. mutex_ guards the memory
 * state and is released during commits, while commitMutex_ admits one committer at a time. The
 * class-wide store adds a folder lock, sets an unreadable file aside and falls back to an
 * in-memory store.
 */
#include "platform/PrefsStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace Platform {

namespace {
constexpr const char* kTag = "Prefs";

std::string SqliteError(sqlite3* db, const char* what) {
    return std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// The kind of a failed SQLite call (rc is its result code).
StoreFault Classify(sqlite3* db, int rc) {
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    // The low byte is the primary code. SQLITE_IOERR_WRITE, 778 or 0x30A, masks to 0x0A, which is
    // SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreFault::NotAStore;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFault::Busy;
        case SQLITE_FULL:
            return StoreFault::Full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StoreFault::ReadOnly;
        case SQLITE_IOERR:
            return StoreFault::IoError;
        case SQLITE_CANTOPEN: {
            if (extended == SQLITE_CANTOPEN_SYMLINK) return StoreFault::Symlink;
            // CANTOPEN alone does not say why, so the system's errno separates a folder without
            // write access from a full disk.
            const int err = db != nullptr ? sqlite3_system_errno(db) : 0;
            if (err == EROFS || err == EACCES || err == EPERM) return StoreFault::ReadOnly;
            if (err == ENOSPC || err == EDQUOT) return StoreFault::Full;
            return StoreFault::IoError;
        }
        default:
            return StoreFault::Other;
    }
}

// Runs sql; on failure error says why and fault what kind of failure it was.
bool Exec(sqlite3* db, const char* sql, std::string* error, StoreFault* fault = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    if (error != nullptr) *error = std::string(sql) + ": " + (message != nullptr ? message : "failed");
    if (fault != nullptr) *fault = Classify(db, rc);
    // SQLite allocated the message, so it is freed here, after its text has been copied into
    // error.
    sqlite3_free(message);
    return false;
}

// True when the store has no write-ahead log with pages in it (none, or an empty one).
bool WalIsEmpty(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path + "-wal", ec);
    return ec || size == 0;
}

// "file:" URI of a path (for the immutable read-only form).
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        // These characters would be read as URI syntax or are not allowed in one: "a b?.db"
        // becomes "file:a%20b%3F.db".
        if (c == '%' || c == '?' || c == '#' || c < 0x21) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// A prepared statement that finalizes itself.
class Statement {
  public:
    // A failed prepare leaves stmt_ null, which the bool conversion reports; finalizing a null
    // statement does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

struct DefaultSlots {
    // The lock is declared first so that it is released after the store is closed.
    std::unique_ptr<DataFolderLock> lock;
    std::unique_ptr<PrefsStore> store;
    PrefsStore::DefaultStatus status;
};
DefaultSlots& Slots() {
    static DefaultSlots slots;
    return slots;
}
std::mutex& DefaultMutex() {
    static std::mutex m;
    return m;
}

// UTC in whole seconds, so two calls within one second give the same text; KeepAside adds a number
// when the name is taken.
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

// The writer leaves its loop as soon as it sees stopping_, even with batches still queued, so it
// is joined first and the rest is committed on this thread. Changes still in pending_ are not
// queued here; they need a Flush before the store is destroyed.
PrefsStore::~PrefsStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    // What was handed to the writer and not committed yet gets its last chance.
    std::string error;
    if (!CommitQueued(&error, nullptr))
        LogError(kTag, "Writes to " + path_ + " were lost when the store was closed: " + error);
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

const char* ToString(StoreFault fault) {
    switch (fault) {
        case StoreFault::None:
            return "none";
        case StoreFault::NotAStore:
            return "not a store";
        case StoreFault::Busy:
            return "busy";
        case StoreFault::Full:
            return "disk full";
        case StoreFault::IoError:
            return "input/output error";
        case StoreFault::ReadOnly:
            return "read-only";
        case StoreFault::Symlink:
            return "symbolic link";
        case StoreFault::InUse:
            return "in use";
        case StoreFault::Other:
            break;
    }
    return "failure";
}

namespace {
// One attempt at opening; Busy faults are retried by Open.
std::unique_ptr<PrefsStore> OpenOnce(const std::string& path, const std::string& name, int flags,
                                     PrefsStore::Mode mode, std::string& why, StoreFault& fault,
                                     std::unique_ptr<PrefsStore> (*make)(sqlite3*, const std::string&)) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The reason is read from it
        // before it is closed.
        why = SqliteError(db, "open");
        fault = Classify(db, rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The store owns the handle from here on, so the early returns below close it through the
    // destructor.
    auto store = make(db, path);
    // SQLite itself waits up to five seconds for another connection's lock; the retry loop in Open
    // comes on top of that.
    sqlite3_busy_timeout(db, 5000);
    if (mode == PrefsStore::Mode::ReadOnly) {
        if (!Exec(db, "PRAGMA query_only=1", &why, &fault)) return nullptr;
        return store;
    }
    // WAL keeps the last committed state readable whenever the process dies; FULL makes every commit
    // durable before Flush returns. The log is checkpointed and cut back often: the document is small.
    if (!Exec(db, "PRAGMA journal_mode=WAL", &why, &fault) ||
        !Exec(db, "PRAGMA synchronous=FULL", &why, &fault) ||
        !Exec(db, "PRAGMA journal_size_limit=262144", &why, &fault) ||
        !Exec(db, "PRAGMA wal_autocheckpoint=64", &why, &fault) ||
        !Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
              &why, &fault))
        return nullptr;
    return store;
}
}  // namespace

// Repeats the attempt while the fault is Busy and the deadline has not passed. The deadline is
// checked after an attempt, so the last one may run past the 15 seconds. On failure the result is
// null and error and fault are filled in where given.
std::unique_ptr<PrefsStore> PrefsStore::Open(const std::string& path, std::string* error, StoreFault* fault,
                                             Mode mode) {
    auto fail = [&](StoreFault f, std::string why) -> std::unique_ptr<PrefsStore> {
        if (error != nullptr) *error = std::move(why);
        if (fault != nullptr) *fault = f;
        return nullptr;
    };
    std::error_code ec;
    // An in-memory store has no file, so the checks on the path and the creation of its folder are
    // skipped.
    if (path != ":memory:") {
        if (std::filesystem::is_symlink(path, ec))
            return fail(StoreFault::Symlink,
                        path + " is a symbolic link; the store is never opened through one");
        if (mode == Mode::ReadOnly && !std::filesystem::is_regular_file(path, ec))
            return fail(StoreFault::Other, "no store at " + path);
        auto parent = std::filesystem::path(path).parent_path();
        // The result is not checked here: a folder that is still missing makes the opening below
        // fail, and that supplies the fault.
        if (mode == Mode::ReadWrite && !parent.empty()) std::filesystem::create_directories(parent, ec);
    }

    // The constructor wants a Passkey, which is made here inside the class. The lambda captures
    // nothing, so the unary plus below can turn it into the plain function pointer that OpenOnce
    // takes.
    auto make = [](sqlite3* db, const std::string& p) {
        return std::make_unique<PrefsStore>(Passkey{}, db, p);
    };
    std::string why;
    StoreFault kind = StoreFault::None;
    const int flags =
        (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOFOLLOW;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (true) {
        kind = StoreFault::None;
        auto store = OpenOnce(path, path, flags, mode, why, kind, +make);
        // Loading belongs to the attempt, because a file can open and show damage or a lock only
        // when it is read. A retry starts with a new store, so rows from a half-finished load are
        // thrown away.
        if (store && store->LoadAll(&why, &kind)) {
            if (fault != nullptr) *fault = StoreFault::None;
            return store;
        }
        if (kind != StoreFault::Busy || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A store in a folder that cannot be written (or on a full disk), left without pages in its -wal
    // file: read it as it is.
    if (mode == Mode::ReadOnly && kind != StoreFault::NotAStore && WalIsEmpty(path)) {
        // Kept apart from why and kind, so that a failure here still reports the reason of the
        // first attempt.
        std::string again;
        StoreFault againKind = StoreFault::None;
        // With immutable=1 SQLite takes no locks and needs no -shm file, which suits a folder
        // without write access. It also ignores the -wal file, so committed pages in one would be
        // missed; that is why WalIsEmpty has to hold first.
        auto store = OpenOnce(path, FileUri(path) + "?immutable=1", flags | SQLITE_OPEN_URI, mode, again,
                              againKind, +make);
        if (store && store->LoadAll(&again, &againKind)) {
            if (fault != nullptr) *fault = StoreFault::None;
            return store;
        }
    }
    return fail(kind == StoreFault::None ? StoreFault::Other : kind, why);
}

// Called from Open before the store is handed out, so values_ is filled without taking mutex_.
bool PrefsStore::LoadAll(std::string* error, StoreFault* fault) {
    {
        // A read-only open of an empty file (or of one without the table yet) is an empty store.
        Statement table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'");
        if (!table) {
            if (error != nullptr) *error = SqliteError(db_, "read");
            if (fault != nullptr) *fault = Classify(db_, sqlite3_errcode(db_));
            return false;
        }
        const int rc = sqlite3_step(table.get());
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) {
            if (error != nullptr) *error = SqliteError(db_, "read");
            if (fault != nullptr) *fault = Classify(db_, rc);
            return false;
        }
    }
    Statement select(db_, "SELECT key, value FROM prefs");
    if (!select) {
        if (error != nullptr) *error = SqliteError(db_, "select");
        if (fault != nullptr) *fault = Classify(db_, sqlite3_errcode(db_));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        // The text is fetched before its length, since fetching may convert the value and the
        // length must be that of the converted text. Building the string from the length keeps
        // zero bytes inside it.
        auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        std::string key =
            k != nullptr ? std::string(k, sqlite3_column_bytes(select.get(), 0)) : std::string();
        // Integers keep their type and everything else is read as text: a real 1.5 arrives as
        // "1.5" and a NULL as an empty string.
        if (sqlite3_column_type(select.get(), 1) == SQLITE_INTEGER) {
            values_[key] = static_cast<int64_t>(sqlite3_column_int64(select.get(), 1));
        } else {
            auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
            values_[key] =
                v != nullptr ? std::string(v, sqlite3_column_bytes(select.get(), 1)) : std::string();
        }
    }
    // The loop stops at the first result that is not a row. Only SQLITE_DONE means the whole table
    // was read; with another code the map may be partly filled.
    if (rc != SQLITE_DONE) {
        if (error != nullptr) *error = SqliteError(db_, "read");
        if (fault != nullptr) *fault = Classify(db_, rc);
        return false;
    }
    return true;
}

namespace {
// SQLite removes the -wal file of a store it cannot read when it closes it, and with it pages that may
// hold committed data: before the first opening a second name (a hard link) is kept for it and the
// -shm file, so that an unreadable store can be set aside whole.
struct SideFiles {
    // A leftover .opening name is removed first, because a hard link cannot be made over an
    // existing file. Where linking fails the file is copied, and a side file that could not be
    // kept either way is left out of kept_.
    explicit SideFiles(const std::string& path) : path_(path) {
        for (const char* side : {"-wal", "-shm"}) {
            std::error_code ec;
            const std::string file = path + side;
            const std::string keep = file + ".opening";
            std::filesystem::remove(keep, ec);
            if (!std::filesystem::exists(file, ec)) continue;
            std::filesystem::create_hard_link(file, keep, ec);
            if (ec) std::filesystem::copy_file(file, keep, ec);
            if (!ec) kept_.push_back(side);
        }
    }
    // After a normal opening only the second names go and the live files stay. After MoveBeside
    // the list is empty, so nothing set aside is deleted.
    ~SideFiles() {
        for (const auto& side : kept_) {
            std::error_code ec;
            std::filesystem::remove(path_ + side + ".opening", ec);
        }
    }
    // Moves the kept side files beside the store set aside as `kept`.
    void MoveBeside(const std::string& kept) {
        for (const auto& side : kept_) {
            std::error_code ec;
            std::filesystem::rename(path_ + side + ".opening", kept + side, ec);
        }
        kept_.clear();
    }

  private:
    std::string path_;
    std::vector<std::string> kept_;
};

// Sets an unreadable store aside under a name with the time. Returns the new name, or "" when it could
// not be moved.
std::string KeepAside(const std::string& path, SideFiles& sides) {
    std::error_code ec;
    std::string kept = path + ".unreadable-" + TimeStamp();
    for (int n = 2; std::filesystem::exists(kept, ec); ++n)
        kept = path + ".unreadable-" + TimeStamp() + "-" + std::to_string(n);
    // The main file moves first. If that fails, the side files are still in place and the empty
    // result tells OpenReal not to start a new store.
    std::filesystem::rename(path, kept, ec);
    if (ec) return {};
    // SQLite pairs side files with a store by name, so an old -wal left here would be matched with
    // the new store. The kept copies then take the new name plus "-wal" or "-shm", which keeps
    // them paired with the store set aside.
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(path + side, ec);
    sides.MoveBeside(kept);
    return kept;
}

StoreFault LockFault(DataFolderLock::Fault f) {
    switch (f) {
        case DataFolderLock::Fault::InUse:
            return StoreFault::InUse;
        case DataFolderLock::Fault::ReadOnly:
            return StoreFault::ReadOnly;
        case DataFolderLock::Fault::Full:
            return StoreFault::Full;
        default:
            return StoreFault::Other;
    }
}

// Opens the real class-wide store into the slots (the lock first). False leaves the slots without a store.
bool OpenReal(DefaultSlots& slots) {
    const std::string folder = DataFolder();
    const std::string path = folder + "/" + PrefsStore::kFileName;
    slots.status = {};
    // A lock gained by an earlier try is kept when the store then failed to open, so a retry goes
    // straight on to the store.
    if (!slots.lock) {
        std::string error;
        DataFolderLock::Fault lockFault = DataFolderLock::Fault::None;
        slots.lock = DataFolderLock::Acquire(folder, &error, &lockFault);
        if (!slots.lock) {
            slots.status.fault = LockFault(lockFault);
            slots.status.error = error;
            return false;
        }
        if (slots.lock->StalePid() > 0)
            LogWarn(kTag, "The data folder lock of process " + std::to_string(slots.lock->StalePid()) +
                              ", which has ended, was taken over.");
    }
    std::string error;
    StoreFault fault = StoreFault::None;
    SideFiles sides(path);
    slots.store = PrefsStore::Open(path, &error, &fault);
    // Only a file that is not a readable store is moved away. After a busy, full or read-only
    // fault its data may be intact, so it stays where it is.
    if (!slots.store && fault == StoreFault::NotAStore) {
        const std::string kept = KeepAside(path, sides);
        if (kept.empty()) {
            LogError(kTag, "Preference store " + path + " is unreadable (" + error +
                               ") and could not be moved aside.");
        } else {
            LogError(kTag, "Preference store " + path + " could not be opened (" + error + "); kept it as " +
                               kept + " and started a new one.");
            // Recorded before the second opening, so the new name is known even if that one fails.
            slots.status.keptAs = kept;
            slots.store = PrefsStore::Open(path, &error, &fault);
        }
    }
    if (!slots.store) {
        slots.status.fault = fault == StoreFault::None ? StoreFault::Other : fault;
        slots.status.error = "preference store " + path + ": " + error;
        return false;
    }
    return true;
}
}  // namespace

// Opens the store on first use and holds DefaultMutex throughout, so a second thread waits for the
// result and does not open it again. The reference holds until SetDefault, or a RetryDefault that
// succeeds, replaces the store.
PrefsStore& PrefsStore::Default() {
    std::lock_guard lock(DefaultMutex());
    auto& slots = Slots();
    if (slots.store) return *slots.store;
    if (!OpenReal(slots)) {
        // The files stay as they are; the game runs on a stand-in and says that nothing is kept.
        LogError(kTag, "Preference store unavailable (" + std::string(ToString(slots.status.fault)) + ": " +
                           slots.status.error +
                           "); it is left untouched and nothing is saved until it opens.");
        std::string error;
        slots.store = Open(":memory:", &error);
        if (slots.store) slots.store->standIn_ = true;
    }
    return *slots.store;
}

void PrefsStore::OpenDefaultAhead() {
    // The slots and their lock exist before the helper does, so that they outlive it at exit.
    Slots();
    DefaultMutex();
    // Being static, the future starts one helper however often this is called. A Default() call
    // made meanwhile waits on DefaultMutex, and destroying the future at exit waits for the helper
    // to end.
    static std::future<void> opening = std::async(std::launch::async, [] { Default(); });
}

PrefsStore::DefaultStatus PrefsStore::DefaultState() {
    std::lock_guard lock(DefaultMutex());
    return Slots().status;
}

bool PrefsStore::RetryDefault() {
    std::lock_guard lock(DefaultMutex());
    auto& slots = Slots();
    if (slots.store && !slots.store->standIn_) return true;
    auto standIn = std::move(slots.store);
    if (OpenReal(slots)) {
        LogInfo(kTag, "Preference store " + slots.store->Path() + " is open again.");
        return true;
    }
    slots.store = std::move(standIn);
    return false;
}

void PrefsStore::SetDefault(std::unique_ptr<PrefsStore> store) {
    std::lock_guard lock(DefaultMutex());
    auto& slots = Slots();
    // The old store is destroyed by this assignment, before the folder lock is released, so its
    // file is closed while the folder is still held. After a null store the next Default() opens
    // the real one afresh.
    slots.store = std::move(store);
    slots.lock.reset();
    slots.status = {};
}

bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

// No conversion takes place: a key that holds an integer gives the fallback, just as a missing key
// does. GetInt treats text the same way.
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
    // The same text again changes nothing (the file has it, or a pending or queued write will put it there).
    if (auto it = values_.find(key); it != values_.end())
        if (auto* s = std::get_if<std::string>(&it->second); s != nullptr && *s == value) return;
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    pending_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void PrefsStore::SetInt(std::string_view key, int64_t value) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end())
        if (auto* i = std::get_if<int64_t>(&it->second); i != nullptr && *i == value) return;
    // Reads see the new value at once, while pending_ keeps the latest change for a key: setting 1
    // and then 2 before a flush writes one row, with 2.
    values_.insert_or_assign(std::string(key), Value(value));
    pending_.insert_or_assign(std::string(key), Value(value));
}

void PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    // An empty optional stands for a deletion. It replaces a pending write of the same key, and it
    // is noted even when the map lacks the key.
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

// Pending changes made before the clear are dropped, as it would erase them anyway. Later ones
// collect in pending_ again, and CommitBatch runs the clear first: set a, DeleteAll, set b leaves
// only b.
void PrefsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    pending_.clear();
    pendingClear_ = true;
}

bool PrefsStore::HasPendingWrites() const {
    std::lock_guard lock(mutex_);
    // A batch leaves the queue after its commit has succeeded, so one that is being written or has
    // failed still counts.
    return pendingClear_ || !pending_.empty() || !queue_.empty();
}

StoreFault PrefsStore::LastFlushFault() const {
    std::lock_guard lock(mutex_);
    return lastFlushFault_;
}

// Call with mutex_ held. With nothing pending no batch is made, so a flush without changes causes
// no transaction.
void PrefsStore::QueuePending() {
    if (!pendingClear_ && pending_.empty()) return;
    auto batch = std::make_unique<Batch>();
    batch->writes = std::move(pending_);
    batch->clear = pendingClear_;
    // A moved-from map is valid but its contents are unspecified, so it is emptied before new
    // changes go in.
    pending_.clear();
    pendingClear_ = false;
    queue_.push_back(std::move(batch));
}

// Also writes batches that earlier background flushes left in the queue, and waits for a commit
// already running on the writer. A failure leaves the unwritten batches queued for the next flush.
bool PrefsStore::Flush(std::string* error) {
    {
        std::lock_guard lock(mutex_);
        QueuePending();
    }
    return CommitQueued(error, nullptr);
}

void PrefsStore::FlushInBackground() {
    {
        std::lock_guard lock(mutex_);
        QueuePending();
        // The queue can hold a batch even when nothing was pending: one whose commit failed is
        // tried again through this call.
        if (queue_.empty()) return;
        ++requested_;
        if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
    }
    wake_.notify_all();
}

PrefsStore::BackgroundOutcome PrefsStore::TakeBackgroundOutcome() {
    std::lock_guard lock(mutex_);
    // Taking the outcome resets it, so a commit or failure is reported to one caller only.
    BackgroundOutcome taken = std::move(outcome_);
    outcome_ = {};
    return taken;
}

void PrefsStore::WriterLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Two counters are compared so that a request made during a commit is not lost. If
        // requested_ goes from 3 to 5 while handled_ is 3, the next wait returns at once and a
        // single pass serves both requests.
        wake_.wait(lock, [this] { return stopping_ || handled_ != requested_; });
        if (stopping_) return;
        handled_ = requested_;
        // CommitQueued takes mutex_ itself, so it must be free here; it also lets setters and
        // getters go on during the disk work.
        lock.unlock();
        std::string error;
        StoreFault fault = StoreFault::None;
        const bool committed = CommitQueued(&error, &fault);
        lock.lock();
        if (!committed) {
            // The failed batch stays queued. It is tried again at the next flush or when the store
            // is closed, not by this loop on its own.
            ++outcome_.failed;
            outcome_.lastFailed = true;
            outcome_.fault = fault;
            outcome_.error = std::move(error);
        } else {
            outcome_.lastFailed = false;
        }
    }
}

// Writes until the queue is empty, including batches added meanwhile. The order is commitMutex_
// first and mutex_ second, so a caller must not hold mutex_.
bool PrefsStore::CommitQueued(std::string* error, StoreFault* fault) {
    std::lock_guard commit(commitMutex_);
    while (true) {
        const Batch* batch = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                lastFlushFault_ = StoreFault::None;
                return true;
            }
            // Only a holder of commitMutex_ removes batches: the front one stays put while it is written.
            batch = queue_.front().get();
        }
        std::string why;
        StoreFault kind = StoreFault::Other;
        const bool ok = CommitBatch(*batch, why, kind);
        std::lock_guard lock(mutex_);
        // The batch stays at the front and later ones wait behind it. Writing a newer batch first
        // would let the older value overwrite it on the retry.
        if (!ok) {
            lastFlushFault_ = kind;
            if (error != nullptr) *error = std::move(why);
            if (fault != nullptr) *fault = kind;
            return false;
        }
        queue_.pop_front();
        // Counts the writer's own commits, not those of a Flush on another thread. Without a
        // writer thread get_id() returns an id that no running thread has.
        if (std::this_thread::get_id() == writer_.get_id()) ++outcome_.committed;
    }
}

// Writes the batch as one transaction, so the file gets all of it or none of it. The caller passes
// kind as Other and holds commitMutex_, which keeps the batch alive.
bool PrefsStore::CommitBatch(const Batch& batch, std::string& why, StoreFault& kind) {
    auto fail = [&](std::string message) {
        // Exec may have set a kind already; otherwise it is taken from the connection. This comes
        // before the rollback, which would replace the connection's error code.
        if (kind == StoreFault::Other) kind = Classify(db_, sqlite3_extended_errcode(db_));
        Exec(db_, "ROLLBACK", nullptr);
        why = std::move(message);
        return false;
    };
    // IMMEDIATE takes the write lock at the start, so another writer shows up here as Busy before
    // anything has changed. No transaction is open after a failure, so there is nothing to roll
    // back.
    if (!Exec(db_, "BEGIN IMMEDIATE", &why, &kind)) return false;
    if (batch.clear && !Exec(db_, "DELETE FROM prefs", &why, &kind)) return fail(why);
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert || !remove) return fail(SqliteError(db_, "prepare"));
    for (const auto& [key, value] : batch.writes) {
        sqlite3_stmt* stmt = value ? upsert.get() : remove.get();
        // A statement that has been stepped must be reset before it takes new bindings; the same
        // two statements serve the whole batch.
        sqlite3_reset(stmt);
        // SQLITE_STATIC tells SQLite not to copy the bytes. That holds because the key and value
        // belong to the batch, which outlives both statements.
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
    // A failed COMMIT can leave the transaction open, so fail rolls it back and the next batch can
    // begin its own.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(SqliteError(db_, "commit"));
    return true;
}

}  // namespace Platform
