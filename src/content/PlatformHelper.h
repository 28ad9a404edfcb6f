#pragma once
// Build-platform facts and the platform string file "Configs/string_<platform>.csv" (store link, legal
// links, ad unit identifiers). The file is plain CSV: lines split at line feeds, fields at commas.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quillmere::Helpers {

class PlatformHelper {
  public:
    // "GooglePlay".
    static std::string GetPlatformString();
    // "Spades-" followed by the platform string.
    static std::string GetBundleRootPath();
    // "Configs/string_googleplay.csv".
    static std::string GetPlatformStringFileAddress();

    // Reads the platform string file (on every call): the first non-empty line whose field 1, trimmed,
    // equals key gives field 2, trimmed. Absent when no line matches or the file is missing.
    static std::optional<std::string> ReadConfig(const std::string& key);

    // Opens the game's store page ("storeUrl") in the system browser.
    static void JoinMarket();

    // Opens the address read under key ("terms_url", "privacy_url") in the system browser; false when the
    // key is missing or the address was refused.
    static bool OpenConfigUrl(const std::string& key);
};

class PlatformStringHelper {
  public:
    // The table built on first use: every line with at least two fields maps field 0 (as is) to field 1
    // (trimmed); the first line of a key wins. A missing key gives the empty string.
    static std::string GetString(const std::string& key);
    // Forgets the table, so the next lookup reads the file again (restart, tests).
    static void Reset();
};

// Splits CSV text the way the platform string file is read: lines at '\n' (a trailing '\r' removed),
// fields at every comma; no quoting.
std::vector<std::vector<std::string>> SplitPlainCsv(const std::string& text);
std::string Trim(const std::string& text);

}  // namespace Quillmere::Helpers
