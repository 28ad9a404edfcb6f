#pragma once
// Widgets that show translated texts. Each carries a region (`path`, "" = "normal_regions") and a key.
//
//  - LocalizationLabel writes the text of its key into its text element (the node's own text part unless
//    default_label names another node): when created and again just before its first frame, and whenever
//    Refresh is called (the language change refreshes every label on screen). Labels flagged TMP or
//    EmojiSupport are left as they are.
//  - LocalizationImage treats the text of its key as a picture address and shows it through the image
//    widget on its node (when created).
//  - LocalizationRoundLabel hands the text of its key, with "{{" and "}}" turned into single braces, to
//    the first round label among its children (when created).
#include <memory>
#include <string>

#include "engine/Node.h"

namespace Quillmere::UI::UIs {
class CatalogImage;
class RoundLabel;
}  // namespace Quillmere::UI::UIs

namespace Quillmere::Localization {

class UILocalization : public Engine::Component {
  public:
    std::string path;  // the region; "" means "normal_regions"
    std::string key;
    virtual void Refresh() {}
    // The text of key in the region.
    std::string Lookup() const;
};

class LocalizationLabel : public UILocalization {
  public:
    LocalizationLabel();
    ~LocalizationLabel() override;

    Engine::Node* default_label = nullptr;  // the text element; the node itself when null
    bool EmojiSupport = false;
    bool TMP = false;
    bool ToUpper = false;

    // Fills the label now and schedules the refresh just before the first frame.
    void OnCreate();
    void Refresh() override;
    // Stores the key only; the caller refreshes.
    void SetKey(const std::string& newKey) { key = newKey; }

    // Refreshes every LocalizationLabel in the tree under root.
    static void RefreshAll(Engine::Node& root);

  private:
    std::shared_ptr<LocalizationLabel*> alive_;  // lets the scheduled refresh know the label still exists
};

class LocalizationImage : public UILocalization {
  public:
    UI::UIs::CatalogImage* UIImage = nullptr;  // the image widget; found (or made) on the node when null
    void OnCreate() { Refresh(); }
    void Refresh() override;
};

class LocalizationRoundLabel : public UILocalization {
  public:
    UI::UIs::RoundLabel* default_label = nullptr;  // the first round label among the children when null
    void OnCreate() { Refresh(); }
    void Refresh() override;
};

// The language screen's change: stores the title, flushes, clears the translation cache and refreshes
// every label under root.
void ChangeLanguage(const std::string& title, Engine::Node& root);

}  // namespace Quillmere::Localization
