/*
 * Fills text labels, images and round labels with the string found for a widget's path and key.
 * Lookup is common to them, and each Refresh applies the result in its own way: as node text, as a
 * sprite address or as the text of a RoundLabel.
 */
#include "ui/LocalizationWidgets.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/App.h"
#include "ui/CatalogImage.h"
#include "ui/RoundLabel.h"

namespace Quillmere::Localization {

std::string UILocalization::Lookup() const {
    return LocalizationHelper::Get(path)->GetString(key, "");
}

// alive_ is a shared cell pointing back at this label. The destructor nulls it, so a frame
// callback that outlives the label can tell that it has gone.
LocalizationLabel::LocalizationLabel() : alive_(std::make_shared<LocalizationLabel*>(this)) {}

LocalizationLabel::~LocalizationLabel() {
    *alive_ = nullptr;
}

void LocalizationLabel::OnCreate() {
    Refresh();
    Engine::App* app = Engine::App::Current();
    if (!app) return;
    // The id is known only after AddFrameCallback returns, when the lambda already exists, so both
    // share this cell. The callback removes itself and refreshes the label once more; without a
    // current App only the first refresh happens.
    auto id = std::make_shared<Engine::App::CallbackId>(0);
    std::weak_ptr<LocalizationLabel*> weak = alive_;
    *id = app->AddFrameCallback([app, id, weak](const Engine::FrameTime&) {
        app->RemoveFrameCallback(*id);
        if (auto alive = weak.lock(); alive && *alive) (*alive)->Refresh();
    });
}

void LocalizationLabel::Refresh() {
    std::string text = Lookup();
    if (ToUpper)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::toupper(c); });
    if (TMP || EmojiSupport) return;
    Engine::Node* label = default_label ? default_label : &GetNode();
    if (!label->text) return;  // no text element
    label->text->text = text;
    label->text->key.clear();  // the node shows this text, not a lookup of its own
}

void LocalizationLabel::RefreshAll(Engine::Node& root) {
    std::vector<LocalizationLabel*> labels;
    root.GetComponentsInChildren(labels);
    for (auto* label : labels) label->Refresh();
}

void LocalizationImage::Refresh() {
    // Uses the node's existing CatalogImage before adding one, and keeps the pointer for later
    // refreshes.
    if (!UIImage) UIImage = GetNode().GetComponent<UI::UIs::CatalogImage>();
    if (!UIImage) UIImage = &GetNode().AddComponent<UI::UIs::CatalogImage>();
    std::string address = Lookup();
    if (address.empty()) return;  // the picture stays as it is
    UIImage->SetSprite(address);
}

void LocalizationRoundLabel::Refresh() {
    if (!default_label) {
        // Searches child by child and keeps the first RoundLabel found; one on this node itself is
        // not considered.
        for (const auto& child : GetNode().Children()) {
            std::vector<UI::UIs::RoundLabel*> found;
            child->GetComponentsInChildren(found);
            if (!found.empty()) {
                default_label = found.front();
                break;
            }
        }
    }
    if (!default_label) return;
    default_label->SetText(Format(Lookup()));
}

void ChangeLanguage(const std::string& title, Engine::Node& root) {
    // The language must be selected first, since the refresh looks every label's string up again.
    LanguageConfig::SelectLanguage(title);
    LocalizationLabel::RefreshAll(root);
}

}  // namespace Quillmere::Localization
