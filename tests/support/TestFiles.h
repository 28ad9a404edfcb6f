#pragma once
// Files and folders for tests: a fresh empty folder per call under the system's temporary folder, and a
// file written with its parent folders.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace TestFiles {

// "<tmp>/spades-<prefix>-<stem>-<pid>-<n>", emptied and made anew.
inline std::filesystem::path FreshFolder(const std::string& prefix, const std::string& stem) {
    static int counter = 0;
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("spades-" + prefix + "-" + stem + "-" + std::to_string(::getpid()) + "-" +
                               std::to_string(++counter));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace TestFiles
