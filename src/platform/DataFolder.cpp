/*
 * Chooses the data folder and guards it with a lock file. DataFolder works the choice out afresh
 * on each call from the override, the environment, SDL and last a temporary folder, and DataPath
 * builds on it. DataFolderLock::Acquire opens, locks and verifies the file before writing the
 * process id into it; the returned object then owns the descriptor, and with it the lock, until
 * its destructor runs.
 */
#include "platform/DataFolder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Platform {

namespace {
std::mutex& FolderMutex() {
    static std::mutex m;
    return m;
}
std::string& OverrideFolder() {
    static std::string folder;
    return folder;
}

// Keeps at least one character, so the root "/" stays "/" while "/data//" becomes "/data".
std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string DefaultFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("SPADES_DATA_DIR"); env != nullptr && *env != '\0') return env;
    // SDL_GetPrefPath needs no SDL_Init.
    if (char* pref = SDL_GetPrefPath("Quillmere", "Spades"); pref != nullptr) {
        std::string path = pref;
        SDL_free(pref);
        return path;
    }
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / "spades-data").string();
}
}  // namespace

std::string DataFolder() {
    std::string folder;
    {
        // The lock covers only the copy, so the environment, SDL and disk work below runs without
        // it.
        std::lock_guard lock(FolderMutex());
        folder = OverrideFolder();
    }
    if (folder.empty()) folder = DefaultFolder();
    folder = StripTrailingSlash(folder);
    std::error_code ec;
    // An existing folder is no error. A failure is not reported here; it shows when a file inside
    // is opened, as in Acquire.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void SetDataFolder(std::string path) {
    std::lock_guard lock(FolderMutex());
    OverrideFolder() = std::move(path);
}

std::string DataPath(const std::string& name) {
    return DataFolder() + "/" + name;
}

}  // namespace Platform

// ---------------------------------------------------------------------------------------------------------
// The data folder lock
// ---------------------------------------------------------------------------------------------------------

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {
// Gives 0 for an empty or unreadable file and for text that does not start with a number. At most
// 31 bytes are read into the zeroed buffer, so strtol always finds a terminator.
long ReadPid(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    return std::strtol(buf, nullptr, 10);
}

DataFolderLock::Fault FaultOf(int err) {
    switch (err) {
        case EROFS:
        case EACCES:
        case EPERM:
            return DataFolderLock::Fault::ReadOnly;
        case ENOSPC:
        case EDQUOT:
            return DataFolderLock::Fault::Full;
        default:
            return DataFolderLock::Fault::Other;
    }
}
}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::string& folder, std::string* error,
                                                        Fault* fault) {
    const std::string path = StripTrailingSlash(folder) + "/" + kFileName;
    auto fail = [&](Fault f, std::string why) -> std::unique_ptr<DataFolderLock> {
        if (fault != nullptr) *fault = f;
        if (error != nullptr) *error = std::move(why);
        return nullptr;
    };
    // A lock file removed by its owner between our open and our lock is no lock any more: open again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // There is no O_TRUNC because the old process id must survive until the lock is ours.
        // O_CLOEXEC matters since a descriptor inherited by a started program would keep the flock
        // alive after this process ends.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            return fail(FaultOf(err), "cannot create the lock file " + path + ": " + std::strerror(err));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, because the read and the close below may overwrite errno.
            const int err = errno;
            const long owner = ReadPid(fd);
            ::close(fd);
            if (err == EWOULDBLOCK) {
                return fail(Fault::InUse, "the data folder " + StripTrailingSlash(folder) +
                                              " is in use by another Spades process" +
                                              (owner > 0 ? " (pid " + std::to_string(owner) + ")" : ""));
            }
            return fail(Fault::Other, "cannot lock " + path + ": " + std::strerror(err));
        }
        struct stat held {};
        struct stat named {};
        // Compares the file we locked with the one the path names now. If they differ, another
        // process could lock the new file while we hold the old one, and both would believe they
        // own the folder.
        if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        long stale = ReadPid(fd);
        // A leftover id equal to our own is just a reused number, so it is not reported as a stale
        // owner.
        if (stale == static_cast<long>(::getpid())) stale = 0;
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Emptied first, or a shorter id would leave the tail of a longer one: "99" written over
        // "12345" would leave "45" on a second line.
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            const int err = errno;
            ::close(fd);
            return fail(FaultOf(err), "cannot write the lock file " + path + ": " + std::strerror(err));
        }
        if (fault != nullptr) *fault = Fault::None;
        return std::make_unique<DataFolderLock>(fd, path, stale);
    }
    return fail(Fault::Other, "the lock file " + path + " keeps changing");
}

DataFolderLock::~DataFolderLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // still holding the lock: nobody takes the file in between
    ::close(fd_);
}

}  // namespace Platform
