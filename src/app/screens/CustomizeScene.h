#pragma once
// The player's table: the customization screen (three pages of choices) and the preview of a choice.
//
//   CustomizeScene::Open(CustomizeScene::CARD_BACK);     // from the menu: slides in from the right
//   CustomizePresentScene::Open("table2", "", "");         // a preview of one choice (or of a theme
//                                                          // event's three styles at once)
//
// CustomizeScene ("Layouts/CustomizeScene") has a tab and a page per kind: "Background" (the table
// styles of TableStyleConfig, thumbnails "tablePlots/<style>.jpg"), "Card Face" (the entries of the
// layout, one per face style, each showing a few cards of that face) and "Card Back" (the styles of
// BackStyleConfig, each also its picture). A page is filled the first time it is shown; the applied
// choice of each page wears the selected frame and the check mark. Tapping an entry opens the preview.
//
// CustomizePresentScene ("Layouts/CustomizePresentScene") shows the table with the chosen background,
// face and back (an empty style means the applied one). Confirm stores every given style in the saved
// state (GameData::SetBackgroundStyle, SetPokerFaceStyle, SetPokerBackStyle), which re-skins every open
// table at once, and writes the document so the choice outlives a restart; cancel stores nothing.
//
// While a theme event is open its table, face and back are extra choices; the screens learn them from the
// ThemeStyleSource they are registered with (none: no event).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

// The styles of the theme event that is open.
struct ThemeEventStyles {
    std::string table;               // the event's table style (the address of its picture)
    std::string tableThumbnail;      // the picture of its entry on the background page
    std::string tableIcon;           // the event's small table icon (the preview's emblem)
    std::string cardFace;            // the event's card-face name
    bool cardFaceIsRegular = false;  // the event's face is one of the regular faces
    std::string cardFacePreview;     // a picture of the event's face, for its entry and the preview
    std::string cardBack;            // the event's card-back address
};

class ThemeStyleSource {
  public:
    virtual ~ThemeStyleSource() = default;
    // The open event's styles; absent when no event is open.
    virtual std::optional<ThemeEventStyles> OpenEventStyles() = 0;
    // Every style of the open event is applied now (the preview sets HasThemeEventPreset before this).
    virtual void PresetApplied() {}
};

class CustomizeScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/CustomizeScene";
    static constexpr const char* BACKGROUND = "Background";
    static constexpr const char* CARD_FACE = "Card Face";
    static constexpr const char* CARD_BACK = "Card Back";
    // Grid of the background and card-back pages.
    static constexpr int kColumns = 3;
    static constexpr float kGap = 24;

    // The open screen (null when none).
    static CustomizeScene* Instance;

    explicit CustomizeScene(ThemeStyleSource* theme = nullptr) : theme_(theme) {}
    ~CustomizeScene() override;

    // Opens the screen on page `tab` over the current screen (slide in from the right, the dim layer
    // transparent). Null when the layout cannot be made.
    static CustomizeScene* Open(const std::string& tab);

    // Fills (the first time) and shows the page `tab`.
    void OnStart(const std::string& tab);
    // The screen's backdrop in the table style `style` (the event's picture for the event's table).
    void SetBackground(const std::string& style);
    void RefreshBackgroundSelected();
    void RefreshCardFaceSelected();
    void RefreshCardBackSelected();

    const std::string& CurrentPage() const { return page_; }
    bool PageFilled(const std::string& page) const;
    // The entry of a page by name (null when the page has none of that name).
    Engine::Node* Entry(const std::string& page, const std::string& name) const;
    std::vector<std::string> EntryNames(const std::string& page) const;

    void Awake() override;
    void OnDestroyScene() override;

  private:
    void SwitchTo(const std::string& page);
    void Fill(const std::string& page);
    void FillGrid(const std::string& page, const std::vector<std::string>& names,
                  const std::function<std::string(const std::string&)>& picture, const std::string& preview);
    void FillCardFace();
    void MarkSelected(const std::string& page, const std::string& applied);
    Engine::Node* Page(const std::string& page) const;
    std::optional<ThemeEventStyles> Event() const;

    ThemeStyleSource* theme_;
    std::map<std::string, bool> filled_;
    std::string page_;
};

class CustomizePresentScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/CustomizePresentScene";

    explicit CustomizePresentScene(ThemeStyleSource* theme = nullptr) : theme_(theme) {}

    // Opens the preview (slide in from the right) and starts it. Null when the layout cannot be made.
    static CustomizePresentScene* Open(const std::string& bg, const std::string& cardFace,
                                       const std::string& cardBack);

    void OnStart(const std::string& bg, const std::string& cardFace, const std::string& cardBack);
    void OnConfirmConfirm();
    void OnConfirmCancel();

    // What the preview shows (the given styles or the applied ones).
    const std::string& ShownBackground() const { return shownBg_; }
    const std::string& ShownCardFace() const { return shownFace_; }
    const std::string& ShownCardBack() const { return shownBack_; }

    void Awake() override;

  private:
    std::optional<ThemeEventStyles> Event() const;

    ThemeStyleSource* theme_;
    std::string bg_, face_, back_;
    std::string shownBg_, shownFace_, shownBack_;
    bool answered_ = false;
};

// Fills a holder with a small fan of cards in face style `face` (sample cards that show every suit).
void ShowSampleCards(Engine::Node& holder, const std::string& face, const std::string& back);

// Registers the two screen types for layouts ("CustomizeScene", "CustomizePresentScene"), made with the
// theme source (may be null: no theme events; kept by pointer, it must outlive the screens).
void RegisterCustomizeScenes(ThemeStyleSource* theme);

}  // namespace Spades::Scenes
