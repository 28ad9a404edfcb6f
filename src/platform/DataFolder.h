#pragma once
// The application's private data folder: the preference store, daily logs and downloaded content live
// here. In order: the folder set by SetDataFolder (the --data-dir option), the environment variable
// SPADES_DATA_DIR, then SDL's per-user preference path.
#include <string>

namespace Platform {

// The data folder without a trailing slash; created when missing.
std::string DataFolder();
// Overrides the folder for the rest of the run; an empty path returns to the default choice.
void SetDataFolder(std::string path);
// A path inside the data folder.
std::string DataPath(const std::string& name);

}  // namespace Platform

#include <memory>

namespace Platform {

// One process at a time per data folder: the lock file "spades.lock" holds the owner's process id and is
// locked (flock) while the owner runs. The system drops the lock when the owner ends in any way, so a file
// left behind by a killed process is recognised as stale and taken over. Released (and removed) when
// destroyed.
class DataFolderLock {
  public:
    static constexpr const char* kFileName = "spades.lock";
    enum class Fault { None, InUse, ReadOnly, Full, Other };

    // Takes the lock of folder. Absent when it cannot be taken: fault and error say why (for InUse the
    // error names the process that holds it).
    static std::unique_ptr<DataFolderLock> Acquire(const std::string& folder, std::string* error = nullptr,
                                                   Fault* fault = nullptr);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::string& Path() const { return path_; }
    // The process id a stale lock file named when it was taken over (0 when there was none).
    long StalePid() const { return stalePid_; }

    DataFolderLock(int fd, std::string path, long stalePid)
        : fd_(fd), path_(std::move(path)), stalePid_(stalePid) {}

  private:
    int fd_ = -1;
    std::string path_;
    long stalePid_ = 0;
};

}  // namespace Platform
