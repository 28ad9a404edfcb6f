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
