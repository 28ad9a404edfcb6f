/*
 * Reads, writes and probes files, turning paths under "Assets/" into absolute ones first. The file
 * operations pass their path through Resolve, and both writers end in Write, differing only in
 * open mode. The project folder is one process-wide string behind a mutex, filled by ProjectPath
 * on first need, so SetProjectPath affects only the paths resolved after it.
 */
#include "save/IOExtension.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/Device.h"

namespace Quillmere::Helpers {

namespace {
std::mutex& ProjectMutex() {
    static std::mutex m;
    return m;
}
std::string& ProjectSlot() {
    static std::string path;
    return path;
}

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Resolve(const std::string& path) {
    return IOExtension::IsRelativePath(path) ? IOExtension::ToAbsolutePath(path) : path;
}

bool Write(const std::string& path, const std::string& text, std::ios::openmode mode) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error code is not looked at here: if the folder could not be made, opening the file
    // below fails and gives false.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test brings buffered write errors into the result; the destructor would
    // swallow them.
    return static_cast<bool>(out.flush());
}
}  // namespace

bool IOExtension::WriteAllText(const std::string& path, const std::string& text) {
    return Write(Resolve(path), text, std::ios::trunc);
}

bool IOExtension::AppendAllText(const std::string& path, const std::string& text) {
    return Write(Resolve(path), text, std::ios::app);
}

std::string IOExtension::ReadAllText(const std::string& path) {
    const std::string resolved = Resolve(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resolved, ec)) throw FileNotFoundError(resolved);
    std::ifstream in(resolved, std::ios::binary);
    if (!in) throw FileNotFoundError(resolved);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IOExtension::Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(Resolve(path), ec);
}

bool IOExtension::CreateFolderIfNotExists(const std::string& path) {
    std::error_code ec;
    const std::string resolved = Resolve(path);
    if (std::filesystem::is_directory(resolved, ec)) return true;
    std::filesystem::create_directories(resolved, ec);
    // Tests the folder again because create_directories also returns false when the folder already
    // exists, for instance when another thread has just made it.
    return std::filesystem::is_directory(resolved, ec);
}

std::string IOExtension::CombinePath(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    // Parts may bring their own slashes: "a/", "" and "/b" join to "a///b" and collapse to "a/b".
    // A leading slash stays, as one.
    std::string collapsed;
    collapsed.reserve(joined.size());
    for (char c : joined) {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
        collapsed += c;
    }
    return collapsed;
}

bool IOExtension::IsRelativePath(const std::string& path) {
    return Slashes(path).starts_with("Assets/");
}

std::string IOExtension::ToAbsolutePath(const std::string& path) {
    return CombinePath({ProjectPath(), path});
}

std::string IOExtension::ProjectPath() {
    {
        // This scope must end before the second lock below, since std::mutex is not recursive.
        std::lock_guard lock(ProjectMutex());
        if (!ProjectSlot().empty()) return ProjectSlot();
    }
    // Trailing slashes go, but a lone "/" is kept so that the root does not turn into an empty
    // path.
    std::string base = Platform::ProgramFolder();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) base = ".";
    std::lock_guard lock(ProjectMutex());
    ProjectSlot() = base;
    return base;
}

void IOExtension::SetProjectPath(std::string path) {
    // An empty path counts as unset, so the next ProjectPath call falls back to the program's
    // folder.
    std::lock_guard lock(ProjectMutex());
    ProjectSlot() = std::move(path);
}

}  // namespace Quillmere::Helpers
