#pragma once
// Translated texts. A region is a content folder with one translation file per language,
// "<region>/<FileName>.json" = {"content": [{"key": "...", "value": "..."}, ...]}. The game's own texts
// are in "normal_regions"; a theme event brings "<Event>ThemeEvent/theme_event_regions".
//
// Get(region) loads a region's table once (for the current language) and serves it until Clear.
// GetString(key, "") returns the text, or the key itself when the table has no such key, so a missing
// translation shows its key on screen.
#include <fmt/args.h>
#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere::Localization {

class LocalizationHelper {
  public:
    static constexpr const char* kNormalRegions = "normal_regions";

    struct TranslationItem {
        std::string key;
        std::string value;
    };
    struct TranslationFile {
        std::vector<TranslationItem> content;
    };

    // The table of a region ("" means "normal_regions"), loaded on first use. A region whose file is
    // missing gives an empty table that is not kept, so the next request tries again.
    static std::shared_ptr<const LocalizationHelper> Get(const std::string& path = "");

    // "" for an empty key; the text for a known key; otherwise defaultVault when not empty, else the key.
    std::string GetString(const std::string& key, const std::string& defaultVault = "") const;

    // Drops every loaded region and raises onClear.
    static void Clear();
    // onClear listeners; the token removes one again.
    static int AddOnClear(std::function<void()> listener);
    static void RemoveOnClear(int token);

    // A table built from a translation file's text (rows in file order, the first row of a key wins).
    // Empty text gives an empty table; text that is not a translation file gives absent.
    static std::shared_ptr<LocalizationHelper> FromText(const std::string& text);

    size_t Count() const { return dictionarys.size(); }
    bool Contains(const std::string& key) const { return dictionarys.count(key) > 0; }

    std::map<std::string, std::string> dictionarys;
};

// The text of key in region ("" = "normal_regions").
std::string GetText(const std::string& key, const std::string& region = "");

// Composite formatting of a looked-up text: "{0}", "{1}" are replaced by the arguments, "{{" and "}}"
// become single braces. A text whose placeholders do not fit the arguments is shown unformatted (and
// logged) rather than failing.
std::string FormatText(const std::string& text,
                       const fmt::dynamic_format_arg_store<fmt::format_context>& args);

template <class... Args>
std::string Format(const std::string& text, const Args&... args) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    (store.push_back(args), ...);
    return FormatText(text, store);
}

// The text of key in region, formatted with the arguments.
template <class... Args>
std::string GetFormat(const std::string& key, const std::string& region, const Args&... args) {
    return Format(GetText(key, region), args...);
}

}  // namespace Quillmere::Localization
