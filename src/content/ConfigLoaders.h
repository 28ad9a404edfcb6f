#pragma once
// Typed configuration loaders.
//
// JsonConfig<T>::Get(address): the text asset at address parsed as JSON into a new T (absent when the
// asset is missing or is not a valid T). Nothing is cached.
//
// ScriptConfig<T>::Get(address): the configuration object at address, a JSON file with the suffix
// ".asset" (appended when missing). GetDefault(): the address is T::kTypeName followed by the suffix,
// for example "AudioConfig.asset".
//
// T is read with nlohmann's from_json (NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT or an own
// from_json); a text that does not fit T is logged and gives an absent result.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "content/LoaderHelper.h"
#include "platform/Log.h"

namespace Quillmere::Helpers {

// Parses text into T; absent (with a warning naming address) when it is not valid JSON or not a T.
template <class T>
std::optional<T> ParseJsonConfig(const std::string& text, const std::string& address) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        Platform::LogWarn("JsonConfig", "'" + address + "' is not valid JSON");
        return std::nullopt;
    }
    try {
        T value = json.get<T>();
        return value;
    } catch (const nlohmann::json::exception& e) {
        Platform::LogWarn("JsonConfig", "'" + address + "' does not fit its configuration: " + e.what());
        return std::nullopt;
    }
}

template <class T>
class JsonConfig {
  public:
    static std::optional<T> Get(const std::string& fileName) {
        auto text = LoaderHelper::Instance().GetText(fileName);
        if (!text) return std::nullopt;
        return ParseJsonConfig<T>(*text, fileName);
    }
};

template <class T>
class ScriptConfig {
  public:
    static std::optional<T> Get(const std::string& fileName) {
        return JsonConfig<T>::Get(LoaderHelper::WithConfigSuffix(fileName));
    }
    static std::optional<T> GetDefault() {
        return Get(std::string(T::kTypeName) + LoaderHelper::kConfigSuffix);
    }
};

}  // namespace Quillmere::Helpers
