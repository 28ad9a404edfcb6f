#pragma once
// The configuration content of the player's table looks and of the avatars:
//   "Configs/TableStyleConfig.asset"  {"Styles": [...]}  table backgrounds, in display order
//   "Configs/BackStyleConfig.asset"   {"Styles": [...]}  card backs (each also its picture's address)
//   "Configs/AvatarConfig.asset"      {"UserAvatars": [...], "Robot1Avatars": [...], "Robot2Avatars": [...]}
//                                     each {"Id": "...", "Sprite": "..."} (a picture of "AvatarsAtlas")
// Load() reads the content each time (absent when it is missing or does not fit).
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Spades {

struct StyleListConfig {
    std::vector<std::string> Styles;
    std::vector<std::string> GetStylesCopy() const { return Styles; }
};

struct TableStyleConfig : StyleListConfig {
    static constexpr const char* kTypeName = "TableStyleConfig";
    static constexpr const char* kAddress = "Configs/TableStyleConfig";
    static std::optional<TableStyleConfig> Load();
};

struct BackStyleConfig : StyleListConfig {
    static constexpr const char* kTypeName = "BackStyleConfig";
    static constexpr const char* kAddress = "Configs/BackStyleConfig";
    static std::optional<BackStyleConfig> Load();
};

struct Avatar {
    std::string Id;
    std::string Sprite;
};

struct AvatarConfig {
    static constexpr const char* kTypeName = "AvatarConfig";
    static constexpr const char* kAddress = "Configs/AvatarConfig";
    static constexpr const char* kAtlas = "AvatarsAtlas";

    std::vector<Avatar> UserAvatars;
    std::vector<Avatar> Robot1Avatars;
    std::vector<Avatar> Robot2Avatars;

    // The picture name of the first avatar with that id (user, then robot 1, then robot 2 lists); empty
    // when no avatar has it.
    std::string GetSprite(const std::string& id) const;
    // The same as an address of the avatar picture set ("AvatarsAtlas[avatar_3]"); empty when none.
    std::string GetSpriteAddress(const std::string& id) const;
    static std::optional<AvatarConfig> Load();
};

void from_json(const nlohmann::json& j, TableStyleConfig& c);
void from_json(const nlohmann::json& j, BackStyleConfig& c);
void from_json(const nlohmann::json& j, Avatar& a);
void from_json(const nlohmann::json& j, AvatarConfig& c);

}  // namespace Spades
