/*
 * Turns the style and avatar configuration objects into lists and finds an avatar's picture by its
 * id. Each Load goes through ScriptConfig, with the from_json functions here filling the object
 * from its JSON. List entries of the wrong kind are dropped one by one, so the rest of the list
 * still loads.
 */
#include "content/StyleConfigs.h"

#include <nlohmann/json.hpp>

#include "content/ConfigLoaders.h"

namespace Spades {

namespace {
// Replaces whatever the list held, and keeps the order: ["a", 5, "", "b"] gives a, b. A missing or
// non-array "Styles" leaves it empty.
void ReadStyles(const nlohmann::json& j, StyleListConfig& c) {
    c.Styles.clear();
    if (auto it = j.find("Styles"); it != j.end() && it->is_array())
        for (const auto& s : *it)
            if (s.is_string() && !s.get<std::string>().empty()) c.Styles.push_back(s.get<std::string>());
}
void ReadAvatars(const nlohmann::json& j, const char* key, std::vector<Avatar>& out) {
    out.clear();
    if (auto it = j.find(key); it != j.end() && it->is_array())
        for (const auto& a : *it)
            if (a.is_object()) out.push_back(a.get<Avatar>());
}
}  // namespace

void from_json(const nlohmann::json& j, TableStyleConfig& c) {
    ReadStyles(j, c);
}
void from_json(const nlohmann::json& j, BackStyleConfig& c) {
    ReadStyles(j, c);
}
// A missing field becomes empty, but one that is present with a type other than string makes
// value() throw.
void from_json(const nlohmann::json& j, Avatar& a) {
    a.Id = j.value("Id", std::string{});
    a.Sprite = j.value("Sprite", std::string{});
}
void from_json(const nlohmann::json& j, AvatarConfig& c) {
    ReadAvatars(j, "UserAvatars", c.UserAvatars);
    ReadAvatars(j, "Robot1Avatars", c.Robot1Avatars);
    ReadAvatars(j, "Robot2Avatars", c.Robot2Avatars);
}

std::optional<TableStyleConfig> TableStyleConfig::Load() {
    return Quillmere::Helpers::ScriptConfig<TableStyleConfig>::Get(kAddress);
}
std::optional<BackStyleConfig> BackStyleConfig::Load() {
    return Quillmere::Helpers::ScriptConfig<BackStyleConfig>::Get(kAddress);
}
std::optional<AvatarConfig> AvatarConfig::Load() {
    return Quillmere::Helpers::ScriptConfig<AvatarConfig>::Get(kAddress);
}

// The first avatar with the id ends the search, even if its Sprite is empty; later lists are then
// not tried.
std::string AvatarConfig::GetSprite(const std::string& id) const {
    for (const auto* list : {&UserAvatars, &Robot1Avatars, &Robot2Avatars})
        for (const Avatar& a : *list)
            if (a.Id == id) return a.Sprite;
    return {};
}

std::string AvatarConfig::GetSpriteAddress(const std::string& id) const {
    const std::string sprite = GetSprite(id);
    // An unknown id gives an empty address, not "AvatarsAtlas[]".
    return sprite.empty() ? std::string{} : std::string(kAtlas) + "[" + sprite + "]";
}

}  // namespace Spades
