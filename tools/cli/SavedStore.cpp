/*
 * Opens a folder's saved state for reading and finds the unreadable copies left beside it.
 * OpenSavedStore tells a missing store from an unreadable one by the exit code. TellKeptUnreadable
 * prints what KeptUnreadable gathers.
 */
#include "SavedStore.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "CommandRegistry.h"
#include "save/GameData.h"

namespace SpadesCli {

std::unique_ptr<Platform::PrefsStore> OpenSavedStore(const std::string& dir, std::string& error,
                                                     int& exitCode) {
    const auto path = std::filesystem::path(dir) / Platform::PrefsStore::kFileName;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as present and is
    // reported as unreadable, not as missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        error = "no saved state in " + dir;
        exitCode = kExitUsage;
        return nullptr;
    }
    Platform::StoreFault fault = Platform::StoreFault::None;
    auto store =
        Platform::PrefsStore::Open(path.string(), &error, &fault, Platform::PrefsStore::Mode::ReadOnly);
    if (!store) {
        // Open has put its own reason in error, which is wrapped here.
        error = "cannot read " + path.string() + " (" + Platform::ToString(fault) + "): " + error;
        exitCode = kExitStore;
    }
    return store;
}

std::vector<std::string> KeptUnreadable(const std::string& dir) {
    std::vector<std::string> kept;
    std::error_code ec;
    const std::string storePrefix = std::string(Platform::PrefsStore::kFileName) + ".unreadable-";
    const std::string textPrefix = std::string(Spades::Data::GameData::kPrefsKey) + ".unreadable-";
    // With ec a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The -wal and -shm files are SQLite's companions of a store, so they are not listed as
        // copies.
        const bool store =
            name.rfind(storePrefix, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm");
        if (store || name.rfind(textPrefix, 0) == 0) kept.push_back(entry.path().string());
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

void TellKeptUnreadable(const std::string& dir) {
    for (const auto& path : KeptUnreadable(dir))
        std::cerr << "spades-cli: an unreadable saved game was kept as " << path << std::endl;
}

}  // namespace SpadesCli
