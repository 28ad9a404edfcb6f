/*
 * Reads the language list from JSON and turns the stored preference into the name of a translation
 * file. GetLanguageFile matches the preference against the titles and writes the outcome back, and
 * SelectLanguage stores a new title. LocalizationHelper asks for the file name when it loads a
 * region, so SelectLanguage also clears its cache.
 */
#include "content/localization/LanguageConfig.h"

#include <nlohmann/json.hpp>

#include "content/ConfigLoaders.h"
#include "content/localization/LocalizationHelper.h"
#include "platform/PrefsStore.h"

namespace Quillmere::Localization {

void from_json(const nlohmann::json& j, LanguageItemConfig& item) {
    item.Title = j.value("Title", std::string());
    item.FileName = j.value("FileName", std::string());
    item.Support = j.value("Support", false);
}

void from_json(const nlohmann::json& j, LanguageConfig& config) {
    config.Configs.clear();
    // A missing or non-array list leaves Configs empty; entries that are not objects are skipped
    // because value() throws on them.
    if (auto it = j.find("Configs"); it != j.end() && it->is_array())
        for (const auto& entry : *it)
            if (entry.is_object()) config.Configs.push_back(entry.get<LanguageItemConfig>());
}

LanguageConfig LanguageConfig::GetLanguageConfig() {
    auto config = Helpers::JsonConfig<LanguageConfig>::Get(kAddress);
    return config ? std::move(*config) : LanguageConfig{};
}

std::string LanguageConfig::GetLanguageFile() const {
    std::string defaultTitle;
    for (const auto& item : Configs) {
        // The preference holds titles, so the default has to be the title of the entry whose file
        // is English, not the file name itself.
        if (item.FileName == kEnglish) {
            defaultTitle = item.Title;
            break;
        }
    }
    auto& prefs = Platform::PrefsStore::Default();
    const bool present = prefs.HasKey(kPrefKey);
    std::string stored = prefs.GetString(kPrefKey, defaultTitle);
    // The choice is written and flushed unless the file holds it already (nothing pending): a commit
    // waits for the disk, and this runs in the first frame of every start.
    auto keep = [&](const std::string& title) {
        if (present && stored == title && !prefs.HasPendingWrites()) return;
        prefs.SetString(kPrefKey, title);
        prefs.Flush();
    };
    for (const auto& item : Configs) {
        if (item.Title != stored) continue;
        // The first entry with the stored title decides: if its Support is false the search ends
        // and English is used.
        if (!item.Support) break;
        keep(item.Title);
        return item.FileName;
    }
    keep(kEnglish);
    return kEnglish;
}

std::vector<LanguageItemConfig> LanguageConfig::SupportedLanguages() const {
    std::vector<LanguageItemConfig> list;
    for (const auto& item : Configs)
        if (item.Support) list.push_back(item);
    return list;
}

std::string LanguageConfig::StoredLanguage() {
    return Platform::PrefsStore::Default().GetString(kPrefKey);
}

void LanguageConfig::SelectLanguage(const std::string& title) {
    auto& prefs = Platform::PrefsStore::Default();
    prefs.SetString(kPrefKey, title);
    prefs.Flush();
    // Cleared after the new title is stored, so a listener that fetches texts at once already gets
    // the new language.
    LocalizationHelper::Clear();
}

}  // namespace Quillmere::Localization
