/*
 * Moves pending records out of the saved document into files, or loads the files when nothing is
 * pending. RestoreFromPreVersionIfNeeded is the entry point: it cuts a key out of each queued
 * text, fills a key list and a map from key to text, and has both written out. The list sets the
 * order of the key file and the map holds the contents, so the two must be filled together.
 */
#include "save/StatisticsData.h"

#include <algorithm>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "save/FileHelper.h"
#include "save/IOExtension.h"

namespace Spades::Data {

using Quillmere::Helpers::IOExtension;

namespace {
// A key becomes part of a file name: it must not leave the folder.
bool IsSafeKey(const std::string& key) {
    // Control characters are refused along with the path separators; they include the line feed
    // that separates keys in the key file.
    if (key.empty()) return false;
    return std::none_of(key.begin(), key.end(),
                        [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20; });
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}
}  // namespace

std::string StatisticsData::Folder() const {
    return folder_.empty() ? Platform::DataFolder() : folder_;
}

std::optional<std::string> StatisticsData::Value(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> StatisticsData::FindRowKey(const std::string& text) {
    // The pattern "RowKey":"(.+?)": at least one character that is not a line feed (a quote included),
    // then the shortest run without a line feed up to the next quote.
    static const std::string marker = "\"RowKey\":\"";
    // In "RowKey":"a7" p stops on the a and q on the closing quote, giving a7. If a line feed or
    // the end of the text comes first, the search resumes one character after this match.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        size_t p = at + marker.size();
        if (p >= text.size() || text[p] == '\n') continue;
        size_t q = p + 1;
        while (q < text.size() && text[q] != '"' && text[q] != '\n') ++q;
        if (q < text.size() && text[q] == '"') return text.substr(p, q - p);
    }
    return std::nullopt;
}

void StatisticsData::RestoreFromPreVersionIfNeeded() {
    if (Queue.empty()) {
        ReadAll();
        return;
    }
    for (const auto& text : Queue) {
        auto key = FindRowKey(text);
        if (!key) continue;
        if (!IsSafeKey(*key)) {
            Platform::LogWarn("GameData", "Dropped a pending record whose key is no file name: " + *key);
            continue;
        }
        _keys.push_back(*key);
        // A later text with the same key replaces the earlier one.
        _values[*key] = text;
    }
    FlushAll();
    // Emptied after the flush, so an exception while writing leaves the queued texts in place.
    Queue.clear();
}

void StatisticsData::FlushAll() {
    const std::string folder = Folder();
    for (const auto& key : _keys) {
        auto it = _values.find(key);
        if (it == _values.end()) continue;
        Quillmere::Helpers::FileHelper::SaveBytes(folder, "StatisticsData_" + key, it->second);
    }
    SaveKeyFile();
}

void StatisticsData::SaveKeyFile() {
    std::string text;
    for (const auto& key : _keys) text += key + "\n";
    IOExtension::WriteAllText(IOExtension::CombinePath({Folder(), kKeysFile}), text);
}

void StatisticsData::ReadAll() {
    try {
        const std::string folder = Folder();
        const std::string keys = IOExtension::ReadAllText(IOExtension::CombinePath({folder, kKeysFile}));
        size_t start = 0;
        // start may equal the size: "a\n" gives a, then an empty last line that is skipped, and
        // the next start of 3 ends the loop.
        while (start <= keys.size()) {
            size_t end = keys.find('\n', start);
            if (end == std::string::npos) end = keys.size();
            std::string key = Trim(keys.substr(start, end - start));
            start = end + 1;
            if (key.empty() || !IsSafeKey(key)) continue;
            const std::string path = IOExtension::CombinePath({folder, "StatisticsData_" + key});
            if (!IOExtension::Exists(path)) continue;
            // The text is read before the key is listed, so a failed read adds no key without a
            // value.
            _values[key] = IOExtension::ReadAllText(path);
            _keys.push_back(key);
        }
    } catch (const std::exception&) {
        // A missing or unreadable key file: nothing more is loaded, nothing reported.
    }
}

}  // namespace Spades::Data
