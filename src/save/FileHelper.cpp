/*
 * Saves, lists, reads, deletes and compares files named by path strings, with no state kept
 * between calls. The overloads taking a folder and a name join the two and hand over to the path
 * versions, which do the work. Disk queries and changes pass an error_code, so a refusal by the
 * system ends in a return value. Comparing two paths looks at their text alone and never at the
 * disk.
 */
#include "save/FileHelper.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Log.h"

namespace Quillmere::Helpers {

namespace {
std::string LastComponent(const std::string& path) {
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string Normalize(std::string s) {
    s = Lower(std::move(s));
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "//" becomes "/" (each pair once, left to right).
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            out += '/';
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}
}  // namespace

bool FileHelper::SaveBytes(const std::string& folder, const std::string& name, std::string_view bytes) {
    return SaveBytes((std::filesystem::path(folder) / name).string(), bytes);
}

bool FileHelper::SaveBytes(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to create. An error here isn't checked, since opening the
    // file below then fails.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out write errors that the stream's destructor would swallow.
    if (!out || !out.flush()) {
        Platform::LogWarn("FileHelper", "SaveBytes failed: " + path);
        return false;
    }
    return true;
}

std::vector<std::string> FileHelper::GetFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return files;
    // increment(ec) replaces ++, which could throw; an error ends the loop and keeps the files
    // found so far.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting gives callers a repeatable list.
    std::sort(files.begin(), files.end());
    return files;
}

std::string FileHelper::GetFileNameWithoutExtension(const std::string& path) {
    std::filesystem::path p(path);
    auto folder = p.parent_path();
    auto stem = p.stem();
    // Only the last extension goes: "a/b.tar.gz" gives "a/b.tar".
    return folder.empty() ? stem.string() : (folder / stem).string();
}

bool FileHelper::Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string FileHelper::ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::vector<std::string>> FileHelper::ReadAllLines(const std::string& folder,
                                                                 const std::string& name) {
    return ReadAllLines((std::filesystem::path(folder) / name).string());
}

std::optional<std::vector<std::string>> FileHelper::ReadAllLines(const std::string& path) {
    // An empty file passes and gives an empty list, unlike a missing one, which gives nullopt.
    if (!Exists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the '\r' of CRLF line ends, and getline removes only the '\n'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void FileHelper::DeleteFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool FileHelper::IsSameFile(const std::string& path1, const std::string& path2) {
    if (path1 == path2) return true;
    if (Lower(LastComponent(path1)) != Lower(LastComponent(path2))) return false;
    const std::string a = Normalize(path1);
    const std::string b = Normalize(path2);
    // The added "/" makes a match start at a whole component: "x/data/a.txt" matches "data/a.txt",
    // but "mydata/a.txt" doesn't.
    return a == b || a.ends_with("/" + b) || b.ends_with("/" + a);
}

}  // namespace Quillmere::Helpers
