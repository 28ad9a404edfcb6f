#pragma once
// The languages the game knows: content file "languages.json",
// {"Configs": [{"Title": "English", "FileName": "English", "Support": true}, ...]}.
// The chosen language is the preference "language" (a Title); without a choice it is English.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace Quillmere::Localization {

struct LanguageItemConfig {
    std::string Title;     // shown on the language screen; the value stored in "language"
    std::string FileName;  // base name of its translation file in every region
    bool Support = false;  // may be chosen; unsupported entries are never used
};

struct LanguageConfig {
    static constexpr const char* kAddress = "languages.json";
    static constexpr const char* kPrefKey = "language";
    static constexpr const char* kEnglish = "English";

    std::vector<LanguageItemConfig> Configs;

    // Reads "languages.json" on every call (an empty list when it is missing or broken).
    static LanguageConfig GetLanguageConfig();

    // The file name of the current language. Writes the chosen Title back to "language" (or "English" when
    // the stored language is unknown or unsupported) and flushes the preference store.
    std::string GetLanguageFile() const;

    // The supported entries, in list order (what the language screen lists).
    std::vector<LanguageItemConfig> SupportedLanguages() const;

    // The stored "language" preference ("" when none).
    static std::string StoredLanguage();
    // Stores title under "language", flushes the preference store and clears the translation cache; the
    // caller then refreshes the labels on screen (LocalizationLabel::RefreshAll).
    static void SelectLanguage(const std::string& title);
};

void from_json(const nlohmann::json& j, LanguageItemConfig& item);
void from_json(const nlohmann::json& j, LanguageConfig& config);

}  // namespace Quillmere::Localization
