/*
 * Loads translation tables by region, then looks up and formats texts from them. GetText goes
 * through Get, which takes the table from a shared cache or reads the current language's file, and
 * GetString picks the text. Clear empties the cache and runs the registered listeners, so the next
 * Get asks for the language anew.
 */
#include "content/localization/LocalizationHelper.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "content/LoaderHelper.h"
#include "content/localization/LanguageConfig.h"
#include "platform/Log.h"

namespace Quillmere::Localization {

namespace {
constexpr const char* kTag = "LocalizationHelper";

// Shared by all callers: the tables by region path, and the listeners in the order they were
// added. Tokens count up from 1, so the token of a removed listener is not handed out again.
struct State {
    std::map<std::string, std::shared_ptr<const LocalizationHelper>> instances;  // _instances
    std::vector<std::pair<int, std::function<void()>>> onClear;
    int nextToken = 1;
};
State& GetState() {
    static State state;
    return state;
}
}  // namespace

std::shared_ptr<LocalizationHelper> LocalizationHelper::FromText(const std::string& text) {
    auto table = std::make_shared<LocalizationHelper>();
    if (text.empty()) return table;
    // The false makes a parse error a discarded value instead of an exception.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nullptr;
    auto content = json.find("content");
    // An object without "content" is a valid empty table, while "content" of another type makes
    // the whole file invalid.
    if (content == json.end()) return table;
    if (!content->is_array()) return nullptr;
    for (const auto& row : *content) {
        if (!row.is_object()) continue;
        auto key = row.find("key");
        auto value = row.find("value");
        if (key == row.end() || !key->is_string()) continue;
        // A key without a string value is kept with an empty text, so GetString returns "" for it
        // and not the key.
        std::string text =
            value != row.end() && value->is_string() ? value->get<std::string>() : std::string();
        table->dictionarys.emplace(key->get<std::string>(), std::move(text));  // the first row wins
    }
    return table;
}

// Callers share the cached table, and their pointer keeps it alive even after Clear drops it from
// the cache.
std::shared_ptr<const LocalizationHelper> LocalizationHelper::Get(const std::string& requested) {
    std::string path = requested.empty() ? kNormalRegions : requested;
    auto& state = GetState();
    if (auto it = state.instances.find(path); it != state.instances.end()) return it->second;

    std::string fileName = LanguageConfig::GetLanguageConfig().GetLanguageFile();
    std::string address = path + "/" + fileName + ".json";
    auto text = Helpers::LoaderHelper::Instance().GetText(address);
    if (!text) {
        Platform::LogWarn(kTag,
                          "Missing '" + path + "/" + fileName + ".json', error in 'LocalizationHelper'");
        return std::make_shared<const LocalizationHelper>();
    }
    auto table = FromText(*text);
    if (!table) {
        // A broken file is treated like a missing one: keys show, and the next request reads it again.
        Platform::LogError(kTag, "'" + address + "' is not a translation file");
        return std::make_shared<const LocalizationHelper>();
    }
    state.instances[path] = table;
    return table;
}

std::string LocalizationHelper::GetString(const std::string& key, const std::string& defaultVault) const {
    if (key.empty()) return {};
    if (auto it = dictionarys.find(key); it != dictionarys.end()) return it->second;
    return defaultVault.empty() ? key : defaultVault;
}

void LocalizationHelper::Clear() {
    auto& state = GetState();
    // Emptied before the listeners run, so one that fetches texts loads fresh tables.
    state.instances.clear();
    auto listeners = state.onClear;  // a listener may add or remove listeners
    for (auto& [token, listener] : listeners) listener();
}

int LocalizationHelper::AddOnClear(std::function<void()> listener) {
    auto& state = GetState();
    int token = state.nextToken++;
    state.onClear.emplace_back(token, std::move(listener));
    return token;
}

void LocalizationHelper::RemoveOnClear(int token) {
    std::erase_if(GetState().onClear, [token](const auto& entry) { return entry.first == token; });
}

std::string GetText(const std::string& key, const std::string& region) {
    return LocalizationHelper::Get(region)->GetString(key, "");
}

std::string FormatText(const std::string& text,
                       const fmt::dynamic_format_arg_store<fmt::format_context>& args) {
    try {
        // With 3 and 5, "{0} of {1}" becomes "3 of 5"; with only one argument vformat throws and
        // the raw text is returned.
        return fmt::vformat(text, args);
    } catch (const fmt::format_error& e) {
        Platform::LogWarn(kTag, "Text '" + text + "' cannot be formatted: " + e.what());
        return text;
    }
}

}  // namespace Quillmere::Localization
