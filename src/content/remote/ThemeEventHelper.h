#pragma once
// Theme events: a time-limited seasonal look (table, card back, card faces or a reused face, decorations
// and texts) described by "Configs/ThemeEventConfig.csv" and delivered as the bundle
// "themeevent_assets_<event name, lower case>themeevent.bundle". Read once per run of the loading
// sequence; open from its start date (00:00 UTC) for its duration on the game clock (MySystemHelper),
// and only once its bundle is here.
//
//   ThemeEventHelper::SetScreens(&dialogs, &presetScreen);     // the composition, once
//   ThemeEventHelper::StartInitialized();                       // the loading sequence
//   if (ThemeEventHelper::OpenThemeEvent) ... ThemeEventHelper::Atlas + "[menuSceneBG]" ...
//   ThemeEventHelper::PresetTheme();                            // the menu's theme-event row
//
// Configuration lines (label, value), empty lines skipped: event name; start date ("2026/12/20");
// duration in days; card face ("1".."3" reuses that face, else the event's own); card back (a name of
// the card-back style list reuses it, else the event's own).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Spades {

namespace Data {
class GameData;
}
class ConfirmDialogs;
class PresetScreen;

struct ThemeEventConfig {
    std::string eventName;
    int64_t startDate = 0;  // local ticks
    int durationDays = 0;
    std::string cardFaceChoice;
    std::string cardBackChoice;

    // Absent with fewer than three non-empty lines.
    static std::optional<ThemeEventConfig> Parse(const std::string& text);
};

// "2023/10/31", "2023-10-31", optionally followed by " HH:mm" or " HH:mm:ss": UTC ticks; absent otherwise.
std::optional<int64_t> ParseGeneralDate(const std::string& text);

class ThemeEventHelper {
  public:
    static constexpr const char* kConfigAddress = "Configs/ThemeEventConfig.csv";
    static constexpr const char* kOwnCardFace = "CardFace_ThemeEvent";
    static constexpr const char* kCardBackStyles = "Configs/BackStyleConfig.asset";

    static inline ThemeEventConfig eventConfig;
    static inline std::string eventName;
    static inline std::string Atlas;
    static inline std::string CardFaceName;
    static inline std::string CardFaceAtlasPath;
    static inline std::string PokerTemplateAddress;
    static inline std::string CardBackAddress;
    static inline std::string TableAddress;
    static inline std::string localizationAddress;
    static inline bool reusedCardFace = false;
    static inline bool OpenThemeEvent = false;

    // The screens the offer uses (the composition sets them; null: no dialog, logged).
    static void SetScreens(ConfirmDialogs* dialogs, PresetScreen* preset);

    // Reads the configuration and reconciles the saved event state (saves the document).
    static void StartInitialized();
    static void StartInitialized(Data::GameData& data);

    static bool OpenThemeEventReal();
    static bool EventExpire();
    // The event bundle is in the data folder or a package list.
    static bool EventDelivered();
    static std::string EventBundleName();
    static bool HasAllThemeApplied();
    static bool HasAllThemeApplied(const Data::GameData& data);

    // The start offer is due: open, not taken, no tutorial pending, last shown before now, not opened
    // through a link.
    static bool NotifyDue(Data::GameData& data, bool openedThroughLink = false);
    // The one-question offer ("preview" / "close"); accepting opens the preset screen.
    static void OpenNotifyDialog();
    // The preset screen with the event look, or the player's own look when the event look is applied.
    static void PresetTheme();

    // The event's text of key (its own region).
    static std::string GetText(const std::string& key);
    // A sprite of the event atlas ("[menuSceneBG]" → "<E>ThemeEvent/Textures/ThemeEventAtlas[menuSceneBG]").
    static std::string AtlasSprite(const std::string& sprite);

  private:
    static void Derive(const ThemeEventConfig& config);
    static std::vector<std::string> CardBackStyles();
};

}  // namespace Spades
