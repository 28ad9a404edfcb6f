#pragma once
// MenuScene: the menu over the table (a popup without effects, dimming 0.67), opened by the table's menu
// button. It holds the sound and music switches, the three customize rows, the statistics, the optional
// theme-event row, the rule settings with their confirmations, the table options, the help pages, the
// legal links and the version with the hidden debug gesture. MenuItemGroup folds a group of rows.
//
//   MenuScene::Open(host);            // host: the table and the screens the menu cannot reach itself
//
// Every setting is stored in the saved-state document at once (written with the next save). Changing a
// setting that a running match copied when it started (winning score, mercy rule, sandbag penalty,
// difficulty) offers a new match: "new_game" starts one through the transition curtain, "continue_playing"
// keeps the current match with its own copies.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tween.h"
#include "save/GameData.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

enum class CustomizePage { Background, CardFace, CardBack };

// The pictures the menu (and the explanation pages) take for a style: the list background, the header,
// its shadow, the row arrows and the row frames.
struct MenuSkin {
    std::string list = "menuSharedAtlas[bg_content]";
    std::string header = "menuSharedAtlas[bg_header]";
    std::string headerShadow = "menuSharedAtlas[header_shadow]";
    std::string arrow = "menuSharedAtlas[arrow]";
    std::string frame = "menuSharedAtlas[row_frame]";
};

// The open theme event as the menu shows it.
struct ThemeEventRow {
    std::string region;       // the event's translation region (its row texts)
    bool allApplied = false;  // every style of the event is applied
    std::string tableStyle;   // the event's table style
    MenuSkin skin;            // the event's menu pictures
};

// What the menu needs from the game around it.
class MenuHost {
  public:
    virtual ~MenuHost() = default;
    // The table's played-cards register and hint button, shown or hidden at once.
    virtual void ShowCardRegister(bool shown) = 0;
    virtual void ShowHintButton(bool shown) = 0;
    // The table options beyond the rules (last trick, speed, turn marker, deal number, card order,
    // left-handed) changed: the table takes them at once.
    virtual void TableOptionsChanged() {}
    // A new partnership match through the transition curtain (the running match is left first).
    virtual void StartNewMatch() = 0;
    // The customization screen on a page (popup, slide-in from the right).
    virtual void OpenCustomization(CustomizePage page) = 0;
    // The debug menu with its frame-rate counter; nothing when one is open.
    virtual void OpenDebugMenu() = 0;
    // The open theme event (absent when none) and applying its styles.
    virtual std::optional<ThemeEventRow> ThemeEvent() { return std::nullopt; }
    virtual void ApplyThemeEvent() {}
    // Height in pixels of the banner advertisement while one shows; 0 otherwise.
    virtual float BannerHeight() { return 0; }
};

// A collapsible group of rows: a tap on its "Title" child folds or unfolds the other children.
// Layout: {"type": "MenuItemGroup", "expanded": true, "expandedHeight": 600, "collapsedHeight": 124}.
class MenuItemGroup : public Engine::Component {
  public:
    static constexpr double kDuration = 0.3;

    bool initiallyExpanded = true;
    float expandedHeight = 0;
    float collapsedHeight = 0;

    void OnAttached() override;
    void Expand(bool anim);
    void Collapse(bool anim);
    void Toggle();
    bool Expanded() const { return expanded_; }
    // The group's height now (animating between its two heights).
    float Height() const;

  private:
    void SetHeight(float h);
    Engine::Node* Arrow() const;
    std::vector<Engine::NodeHandle> parts_;
    bool expanded_ = true;
    Engine::Tween height_, arrow_;
};

class MenuScene : public Quillmere::ScenesManager::BaseScene, public Data::StyleObserver {
  public:
    static constexpr const char* kAddress = "Layouts/MenuScene";
    static constexpr float kGray = 0.67f;
    // The hidden debug gesture: after a first tap on the invisible button, round k is one tap on the
    // invisible button and k taps on the version row, for kDebugRounds rounds.
    static constexpr int kDebugRounds = 3;

    // The open menu, if any.
    static MenuScene* Instance;
    // Run once when the menu closes through its close button or the back key.
    std::function<void()> Callback;
    std::vector<Engine::NodeHandle> arrows, frames;

    // Pops the menu up over the default layer's top screen.
    static MenuScene* Open(MenuHost& host);

    void SetHost(MenuHost* host) { host_ = host; }
    // Re-skins the list, the header and its shadow, the row arrows and frames for a table style.
    void SetBackground(const std::string& style);
    void RefreshThemeEventRadio();
    // Close button and back key: Callback once, then close without effects.
    void OnCloseClick();
    // Every mark and icon from the stored settings.
    void Refresh();

    // Taps of the hidden debug gesture (the version row, the invisible button beside it).
    void OnVersionTap();
    void OnDebugTap();
    bool DebugGestureRunning() const { return gestureStep_ >= 0; }

    void Awake() override;
    void Start() override;
    void Update(const Engine::FrameTime& time) override;
    void OnDestroyScene() override;
    ~MenuScene() override;
    // A new table style re-skins the open menu.
    void OnBackgroundStyleChanged(const std::string& style) override { SetBackground(style); }
    const MenuSkin& Skin() const { return skin_; }

  private:
    Engine::Node* Find(const std::string& path) const;
    void Bind(const std::string& path, std::function<void()> action);
    void SetToggle(const std::string& row, bool on);
    void SetChoice(const std::string& path, bool marked);
    void Restack();
    void ChooseMatchPoint(int points);
    void ToggleMercy();
    void ToggleSandbag();
    void ToggleHardMode();
    void SetAnimationSpeed(int speed);
    void OpenCustomize(CustomizePage page);
    // The text confirmation of a rule change: "new_game" starts a new match, "continue_playing" keeps it.
    void ConfirmNewMatch(const std::string& titleKey, const std::string& text);
    void GestureTap(bool debugButton);

    MenuHost* host_ = nullptr;
    MenuSkin skin_;
    bool bound_ = false;
    int gestureStep_ = -1;  // taps of the gesture matched so far; -1 when none runs
    int localizationToken_ = 0;
};

// The gesture's expected taps (true: the invisible button, false: the version row).
std::vector<bool> DebugGestureSequence(int rounds);

// Registers the menu's layout types ("MenuScene", "MenuItemGroup").
void RegisterMenuScene();

}  // namespace Spades::Scenes
