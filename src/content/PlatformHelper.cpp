/*
 * Derives the platform's names and reads its string file, which two readers use differently.
 * ReadConfig matches field 1 and returns field 2, reading the text anew on each call;
 * OpenConfigUrl and JoinMarket go through it to the browser. PlatformStringHelper maps field 0 to
 * field 1 in a table that stays until Reset, so changed content shows there only afterwards.
 */
#include "content/PlatformHelper.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "content/LoaderHelper.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace Quillmere::Helpers {

namespace {
// Empty means not built yet; an engaged but empty map means the file was tried and gave nothing.
std::optional<std::map<std::string, std::string>> g_strings;
}  // namespace

// Text of white space alone gives an empty string: begin reaches the end, and the backward search
// then has nothing to cover. The unsigned char parameter matters because isspace is undefined for
// negative values, as UTF-8 bytes can be.
std::string Trim(const std::string& text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

// A line always has at least one field, and a final line feed yields one more line: "a,b\r\n"
// gives {a, b} and {""}. Empty text gives a single line with one empty field.
std::vector<std::vector<std::string>> SplitPlainCsv(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        size_t f = 0;
        while (true) {
            size_t comma = line.find(',', f);
            if (comma == std::string::npos) {
                fields.push_back(line.substr(f));
                break;
            }
            fields.push_back(line.substr(f, comma - f));
            f = comma + 1;
        }
        lines.push_back(std::move(fields));
        // The last line ended at the end of the text, not at a line feed, so there is nothing
        // after it.
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::string PlatformHelper::GetPlatformString() {
    return "GooglePlay";
}

std::string PlatformHelper::GetBundleRootPath() {
    return "Spades-" + GetPlatformString();
}

std::string PlatformHelper::GetPlatformStringFileAddress() {
    std::string platform = GetPlatformString();
    std::transform(platform.begin(), platform.end(), platform.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return "Configs/string_" + platform + ".csv";
}

// The first matching line decides even when its value is empty; OpenConfigUrl treats that like a
// missing key. Lines with fewer than three fields cannot match.
std::optional<std::string> PlatformHelper::ReadConfig(const std::string& key) {
    auto text = LoaderHelper::Instance().GetText(GetPlatformStringFileAddress());
    if (!text) return std::nullopt;
    for (const auto& fields : SplitPlainCsv(*text)) {
        if (fields.size() == 1 && Trim(fields[0]).empty()) continue;  // empty line
        if (fields.size() >= 3 && Trim(fields[1]) == key) return Trim(fields[2]);
    }
    return std::nullopt;
}

bool PlatformHelper::OpenConfigUrl(const std::string& key) {
    auto url = ReadConfig(key);
    if (!url || url->empty()) {
        Platform::LogWarn("PlatformHelper", "The platform strings have no " + key);
        return false;
    }
    return Platform::OpenUrl(*url);
}

void PlatformHelper::JoinMarket() {
    OpenConfigUrl("storeUrl");
}

std::string PlatformStringHelper::GetString(const std::string& key) {
    if (!g_strings) {
        // Set before reading, so a missing file leaves an empty table and is not tried again on
        // every lookup.
        g_strings.emplace();
        auto text = LoaderHelper::Instance().GetText(PlatformHelper::GetPlatformStringFileAddress());
        if (text) {
            for (const auto& fields : SplitPlainCsv(*text)) {
                if (fields.size() < 2) continue;
                // emplace leaves an existing entry alone, which is how the first line of a key
                // wins. Keys are not trimmed, so " a" and "a" are different.
                if (!g_strings->emplace(fields[0], Trim(fields[1])).second)
                    Platform::LogWarn("PlatformStringHelper",
                                      "Duplicate platform string '" + fields[0] + "'");
            }
        }
    }
    auto it = g_strings->find(key);
    return it == g_strings->end() ? std::string() : it->second;
}

void PlatformStringHelper::Reset() {
    g_strings.reset();
}

}  // namespace Quillmere::Helpers
