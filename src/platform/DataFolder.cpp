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

std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string DefaultFolder() {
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
        std::lock_guard lock(FolderMutex());
        folder = OverrideFolder();
    }
    if (folder.empty()) folder = DefaultFolder();
    folder = StripTrailingSlash(folder);
    std::error_code ec;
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
