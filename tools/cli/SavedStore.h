#pragma once
// Reading the saved state of a data folder for `doc` and `stats`: the store is opened read-only (it is
// never created, changed or set aside, and a folder that cannot be written is read all the same), and
// the copies of unreadable saved games the game kept there are named.
#include <memory>
#include <string>
#include <vector>

#include "platform/PrefsStore.h"

namespace SpadesCli {

// The store of dir, read-only. Absent with error and exitCode (kExitUsage when there is none,
// kExitStore when it cannot be read) set.
std::unique_ptr<Platform::PrefsStore> OpenSavedStore(const std::string& dir, std::string& error,
                                                     int& exitCode);

// The unreadable stores and documents the game kept aside in dir, oldest first.
std::vector<std::string> KeptUnreadable(const std::string& dir);

// Says on stderr where each kept copy is.
void TellKeptUnreadable(const std::string& dir);

}  // namespace SpadesCli
