/*
 * Lets the player pick a table, a card face and a card back, preview the pick and store it. A tab
 * tap reaches SwitchTo, which fills a page on its first showing; an entry tap opens the preview
 * with that one style given and the others empty. Confirming writes the given styles to GameData,
 * then has the open customization screen re-read them through its Refresh methods. Both scenes ask
 * the same theme source for event styles and share the applied styles through GameData, so stores
 * must come before refreshes. Tap handlers hold node handles instead of scene pointers and look
 * the scene up when they run.
 */
#include "app/screens/CustomizeScene.h"

#include <algorithm>
#include <array>

#include "app/screens/MenuScene.h"
#include "content/LoaderHelper.h"
#include "content/StyleConfigs.h"
#include "platform/Log.h"
#include "play/table/PokerView.h"
#include "save/GameData.h"
#include "screens/BackgroundHelper.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Quillmere::ScenesManager::BackgroundHelper;
using Quillmere::ScenesManager::BaseScene;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;
namespace States = Quillmere::ScenesManager::SceneStates;

// Set in Awake and cleared in OnDestroyScene or the destructor, whichever runs first. The preview
// goes through it to reach the screen it has to refresh.
CustomizeScene* CustomizeScene::Instance = nullptr;

namespace {

constexpr const char* kTag = "Customize";
// Each name serves three purposes: the node under "Pages/", the tab's node name and the key in
// filled_. They must stay identical to the layout's names, or SwitchTo rejects the tab.
constexpr const char* kPages[] = {CustomizeScene::BACKGROUND, CustomizeScene::CARD_FACE,
                                  CustomizeScene::CARD_BACK};

Data::GameData& Doc() {
    return Data::GameData::Get();
}

// Looks the component up at the moment of use. A callback that outlives its scene gets null here
// and does nothing, where a captured scene pointer would dangle.
template <class T>
T* Resolve(NodeHandle h) {
    Node* n = h.Get();
    return n ? n->GetComponent<T>() : nullptr;
}

// Accepts a null node so that Find results can be passed straight in; a layout lacking that node
// just goes without the picture. Tap below works the same way.
void SetSprite(Node* n, const std::string& sprite) {
    if (n) n->Image().sprite = sprite;
}

void Tap(Node* n, std::function<void()> action) {
    if (n) n->Button().onClick = std::move(action);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Sample cards
// ---------------------------------------------------------------------------------------------------------

void ShowSampleCards(Node& holder, const std::string& face, const std::string& back) {
    // Cards from an earlier call go first, so a holder can be refilled when the applied back
    // changes.
    for (const auto& child : holder.Children()) child->Destroy();
    // Ace of spades, king of hearts, queen of clubs, ten of diamonds: every suit, a court and a pip card.
    constexpr std::array<int, 4> kCards = {12, 24, 36, 47};
    const std::string atlas = Doc().GetCardFaceAtlas(face);
    // The spacing follows the holder's width up to a cap: 450 wide gives 100, 900 or wider gives
    // 200. A holder without a width gets 170, since dividing its zero would stack the cards on one
    // spot.
    const float step = holder.size.x > 0 ? std::min(200.f, holder.size.x / 4.5f) : 170.f;
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        Misc::PokerView& card = Misc::PokerView::Create(holder, kCards[i], "Layouts/PokerTemplate_" + face);
        card.ApplyStyle(atlas, face, back);
        card.SetFaceUp(true);
        Node& n = card.GetNode();
        n.button.reset();  // a sample: taps go to the entry beneath
        // Centres the four cards around zero: k is -1.5, -0.5, 0.5, 1.5. With a step of 200 they
        // sit at x -300, -100, 100, 300, the outer ones at y -18 and the inner at -6, turned by 6,
        // 2, -2, -6, which makes the fan.
        const float k = static_cast<float>(i) - 1.5f;
        n.position = {k * step, -std::abs(k) * 12.f};
        n.rotation = -k * 4.f;
    }
}

// ---------------------------------------------------------------------------------------------------------
// CustomizeScene
// ---------------------------------------------------------------------------------------------------------

CustomizeScene::~CustomizeScene() {
    // Compared first, because a newer screen may have registered itself in Awake while this one
    // was still closing; its pointer must survive.
    if (Instance == this) Instance = nullptr;
}

// A screen that is closing or closed is not reused: a new one is popped up and takes over Instance
// in its Awake.
CustomizeScene* CustomizeScene::Open(const std::string& tab) {
    // One at a time: asked again, the open screen turns to the page.
    if (Instance != nullptr && Instance->SceneState != States::Closing &&
        Instance->SceneState != States::Closed) {
        Instance->OnStart(tab);
        return Instance;
    }
    auto* scene = MySceneManager::GetDefault().Popup<CustomizeScene>(kAddress, SceneEffects::RightIn());
    if (scene == nullptr) {
        Platform::LogError(kTag, "the customization screen cannot be made");
        return nullptr;
    }
    if (BackgroundHelper* dim = BackgroundHelper::Instance()) dim->SetAlpha(0, 0);
    scene->OnStart(tab);
    return scene;
}

// Asked again at each use and not cached, so an event that opens or ends while the screen is up is
// seen by the next call. Without a source the result is empty and callers fall back to the regular
// styles.
std::optional<ThemeEventStyles> CustomizeScene::Event() const {
    return theme_ ? theme_->OpenEventStyles() : std::nullopt;
}

// Null for an unknown name as well as for a missing canvas; SwitchTo relies on this to refuse a
// bad tab.
Node* CustomizeScene::Page(const std::string& page) const {
    Node* root = UICanvas();
    return root ? root->Find("Pages/" + page) : nullptr;
}

Node* CustomizeScene::Entry(const std::string& page, const std::string& name) const {
    Node* p = Page(page);
    return p ? p->Find(name) : nullptr;
}

// Leaves out the "Entry" template that FillGrid clones, and nodes already marked for destruction,
// which can still be among the children.
std::vector<std::string> CustomizeScene::EntryNames(const std::string& page) const {
    std::vector<std::string> names;
    if (Node* p = Page(page))
        for (const auto& c : p->Children())
            if (!c->IsDestroying() && c->Name() != "Entry") names.push_back(c->Name());
    return names;
}

// Uses find, not the index operator, so that asking about a page adds no record to the map.
bool CustomizeScene::PageFilled(const std::string& page) const {
    auto it = filled_.find(page);
    return it != filled_.end() && it->second;
}

void CustomizeScene::Awake() {
    BaseScene::Awake();
    Instance = this;
    SetBackground(Doc().GetAppliedBackgroundStyle());
    Node* root = UICanvas();
    if (!root) return;
    NodeHandle self = GetNodeHandle();
    // Shared by the header button and the escape key, so both leave with the same slide to the
    // right.
    auto close = [self] {
        if (auto* s = Resolve<CustomizeScene>(self))
            MySceneManager::GetDefault().Close(s, {}, SceneEffects::RightOut());
    };
    Tap(root->Find("Header/Close"), close);
    OnEscClick = close;
    // Nothing is confirmed on this screen; the answer is given in the preview's own buttons.
    if (Node* confirm = root->Find("Confirm")) confirm->SetActive(false);
    if (Node* tabs = root->Find("Tabs"))
        for (const auto& tab : tabs->Children()) {
            // Copied because the handler runs long after this loop. The tab's node name is passed
            // on as the page name.
            const std::string name = tab->Name();
            Tap(tab.get(), [self, name] {
                if (auto* s = Resolve<CustomizeScene>(self)) s->SwitchTo(name);
            });
        }
    // The table shows through: the dim layer stays transparent while this screen is up.
    AddListener([](const std::string& state, BaseScene&) {
        BackgroundHelper* dim = BackgroundHelper::Instance();
        if (!dim) return;
        // The transparency is applied again on these states, and the default gray is put back when
        // closing starts, so that the screens beneath get their usual dimming.
        if (state == States::Opened || state == States::Showed) dim->SetAlpha(0, 0);
        if (state == States::Closing) dim->SetAlpha(BackgroundHelper::kDefaultGray, 0);
    });
}

void CustomizeScene::OnDestroyScene() {
    if (Instance == this) Instance = nullptr;
}

void CustomizeScene::OnStart(const std::string& tab) {
    SwitchTo(tab);
}

// The style string is itself the picture's address. The emblem is the event's only if the style is
// the event's table and the event supplies an icon; otherwise it is "table_icon".
void CustomizeScene::SetBackground(const std::string& style) {
    Node* root = UICanvas();
    if (!root) return;
    const auto event = Event();
    SetSprite(root->Find("Background"), style);
    SetSprite(root->Find("BgIcon"),
              event && style == event->table && !event->tableIcon.empty() ? event->tableIcon : "table_icon");
}

// An unknown page logs a warning and leaves the current page, its tab and page_ as they were.
void CustomizeScene::SwitchTo(const std::string& page) {
    Node* root = UICanvas();
    if (!root || !Page(page)) {
        Platform::LogWarn(kTag, "no page " + page);
        return;
    }
    page_ = page;
    if (Node* tabs = root->Find("Tabs"))
        for (const auto& tab : tabs->Children()) {
            // The current tab shows its "On" part and stops taking taps; the others show "Off" and
            // stay tappable.
            const bool on = tab->Name() == page;
            if (Node* n = tab->Find("On")) n->SetActive(on);
            if (Node* n = tab->Find("Off")) n->SetActive(!on);
            tab->Button().interactable = !on;
        }
    for (const char* name : kPages)
        if (Node* p = Page(name)) p->SetActive(name == page);
    // Entries are built once. Later changes of the applied style reach a filled page through the
    // Refresh methods, not through another Fill.
    if (!PageFilled(page)) Fill(page);
}

void CustomizeScene::Fill(const std::string& page) {
    // Set before the work, because the Refresh calls below skip pages not marked as filled: set
    // afterwards, the first showing would have no selected entry.
    filled_[page] = true;
    const auto event = Event();
    if (page == BACKGROUND) {
        // A configuration that fails to load counts as an empty list, so the page can still offer
        // the event's table.
        auto config = TableStyleConfig::Load();
        std::vector<std::string> styles = config ? config->GetStylesCopy() : std::vector<std::string>{};
        std::map<std::string, std::string> thumbs;
        for (const std::string& s : styles) thumbs[s] = "tablePlots/" + s + ".jpg";
        if (event && !event->table.empty()) {
            styles.push_back(event->table);
            thumbs[event->table] = event->tableThumbnail;
        }
        // The lambda refers to the local thumbs map. This holds because FillGrid calls it only
        // while running and keeps it in no tap handler.
        FillGrid(
            page, styles, [&](const std::string& s) { return thumbs[s]; }, BACKGROUND);
        RefreshBackgroundSelected();
    } else if (page == CARD_BACK) {
        auto config = BackStyleConfig::Load();
        std::vector<std::string> backs = config ? config->GetStylesCopy() : std::vector<std::string>{};
        // The event's back may already be among the regular ones; it is added only if absent, so
        // that it does not appear twice.
        if (event && !event->cardBack.empty() &&
            std::find(backs.begin(), backs.end(), event->cardBack) == backs.end())
            backs.push_back(event->cardBack);
        FillGrid(
            page, backs, [](const std::string& s) { return s; }, CARD_BACK);
        RefreshCardBackSelected();
    } else {
        // Reached for the face page, since SwitchTo has already turned away names without a page.
        FillCardFace();
        RefreshCardFaceSelected();
    }
}

// Clones the page's "Entry" template once per name and lays the clones out in centred rows. It
// works once per page, as the template is destroyed at the end; the filled_ mark keeps SwitchTo
// from coming back.
void CustomizeScene::FillGrid(const std::string& page, const std::vector<std::string>& names,
                              const std::function<std::string(const std::string&)>& picture,
                              const std::string& kind) {
    Node* p = Page(page);
    Node* entry = p ? p->Find("Entry") : nullptr;
    if (!entry) {
        Platform::LogWarn(kTag, "page " + page + " has no entry template");
        return;
    }
    // Every picture is read before the entries are made.
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    // A missing picture is only logged; its entry is still made and can be tapped.
    for (const std::string& n : names)
        if (!loader.GetAsset<Quillmere::Helpers::Sprite>(picture(n)))
            Platform::LogWarn(kTag, "no picture " + picture(n) + " for " + n);

    const Engine::Vec2 cell = entry->size;
    // Division rounded up: 7 names in 3 columns give (7 + 2) / 3 = 3 rows, and no names give 0.
    const int rows = (static_cast<int>(names.size()) + kColumns - 1) / kColumns;
    NodeHandle self = GetNodeHandle();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        Node& made = p->AddChild(entry->Clone());
        made.SetName(name);
        made.SetActive(true);
        const int col = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        // A short last row is centred by its own length. With 7 names row 2 holds min(3, 7 - 6) =
        // 1 entry, at offset 0, while a full row has offsets -1, 0 and 1 cells. Vertically, 3 rows
        // get offsets 1, 0, -1, so the first row has the largest y.
        const int inRow = std::min<int>(kColumns, static_cast<int>(names.size()) - row * kColumns);
        made.position = {entry->position.x + (static_cast<float>(col) - (inRow - 1) / 2.f) * (cell.x + kGap),
                         entry->position.y + ((rows - 1) / 2.f - static_cast<float>(row)) * (cell.y + kGap)};
        SetSprite(made.Find("Picture"), picture(name));
        // The kind decides which argument carries the name; the empty ones make the preview use
        // the applied styles and leave them unchanged on confirm.
        Tap(&made, [self, name, kind] {
            if (!Resolve<CustomizeScene>(self)) return;
            if (kind == BACKGROUND)
                CustomizePresentScene::Open(name, "", "");
            else
                CustomizePresentScene::Open("", "", name);
        });
    }
    // Must come after the loop, which clones the template and reads its position for every entry.
    entry->Destroy();
}

// Unlike the grids, this page takes its entries from the layout, and each child's node name is its
// face style.
void CustomizeScene::FillCardFace() {
    Node* p = Page(CARD_FACE);
    if (!p) return;
    const auto event = Event();
    // An entry is added only for an event face that is neither regular nor on the page yet, and
    // only if there is an entry to clone.
    if (event && !event->cardFace.empty() && !event->cardFaceIsRegular && !p->Find(event->cardFace) &&
        p->ChildCount() > 0) {
        // The event's face: an entry like the others showing the event's own preview picture.
        Node& made = p->AddChild(p->Child(0)->Clone());
        made.SetName(event->cardFace);
        // Hiding the cards also makes the loop below pass over this entry, so no sample cards are
        // dealt in a face shown by a picture.
        if (Node* cards = made.Find("Cards")) cards->SetActive(false);
        if (Node* pic = made.Find("Picture")) {
            pic->SetActive(true);
            pic->Image().sprite = event->cardFacePreview;
        }
    }
    NodeHandle self = GetNodeHandle();
    const std::string back = Doc().GetAppliedCardBackStyle();
    // Runs after the event's entry is added, so that it gets a tap handler too.
    for (const auto& child : p->Children()) {
        const std::string name = child->Name();
        if (Node* cards = child->Find("Cards"); cards && cards->Active()) ShowSampleCards(*cards, name, back);
        Tap(child.get(), [self, name] {
            if (Resolve<CustomizeScene>(self)) CustomizePresentScene::Open("", name, "");
        });
    }
}

// Goes over all children, so the old mark is cleared in the same pass. If the applied style has no
// entry here, nothing is marked.
void CustomizeScene::MarkSelected(const std::string& page, const std::string& applied) {
    Node* p = Page(page);
    if (!p) return;
    for (const auto& child : p->Children()) {
        const bool selected = child->Name() == applied;
        if (Node* n = child->Find("Selected")) n->SetActive(selected);
        if (Node* n = child->Find("Check")) n->SetActive(selected);
    }
}

// An unfilled page needs no marks yet, as Fill sets them itself; the backdrop is updated either
// way.
void CustomizeScene::RefreshBackgroundSelected() {
    if (PageFilled(BACKGROUND)) MarkSelected(BACKGROUND, Doc().GetAppliedBackgroundStyle());
    SetBackground(Doc().GetAppliedBackgroundStyle());
}

void CustomizeScene::RefreshCardFaceSelected() {
    if (PageFilled(CARD_FACE)) MarkSelected(CARD_FACE, Doc().GetAppliedCardFaceStyle());
}

void CustomizeScene::RefreshCardBackSelected() {
    if (!PageFilled(CARD_BACK)) return;
    MarkSelected(CARD_BACK, Doc().GetAppliedCardBackStyle());
    // The face page's sample cards show the applied back.
    if (PageFilled(CARD_FACE))
        if (Node* p = Page(CARD_FACE))
            for (const auto& child : p->Children())
                if (Node* cards = child->Find("Cards"); cards && cards->Active())
                    ShowSampleCards(*cards, child->Name(), Doc().GetAppliedCardBackStyle());
}

// ---------------------------------------------------------------------------------------------------------
// CustomizePresentScene
// ---------------------------------------------------------------------------------------------------------

CustomizePresentScene* CustomizePresentScene::Open(const std::string& bg, const std::string& cardFace,
                                                   const std::string& cardBack) {
    auto* scene =
        MySceneManager::GetDefault().Popup<CustomizePresentScene>(kAddress, SceneEffects::RightIn());
    if (scene == nullptr) {
        Platform::LogError(kTag, "the preview cannot be made");
        return nullptr;
    }
    scene->OnStart(bg, cardFace, cardBack);
    return scene;
}

std::optional<ThemeEventStyles> CustomizePresentScene::Event() const {
    return theme_ ? theme_->OpenEventStyles() : std::nullopt;
}

void CustomizePresentScene::Awake() {
    BaseScene::Awake();
    Node* root = UICanvas();
    if (!root) return;
    NodeHandle self = GetNodeHandle();
    Tap(root->Find("Buttons/Confirm"), [self] {
        if (auto* s = Resolve<CustomizePresentScene>(self)) s->OnConfirmConfirm();
    });
    auto cancel = [self] {
        if (auto* s = Resolve<CustomizePresentScene>(self)) s->OnConfirmCancel();
    };
    Tap(root->Find("Buttons/Cancel"), cancel);
    OnEscClick = cancel;
}

void CustomizePresentScene::OnStart(const std::string& bg, const std::string& cardFace,
                                    const std::string& cardBack) {
    // Kept exactly as given, empty ones included: confirm stores from these, so a style merely
    // shown as the applied one is not written back.
    bg_ = bg;
    face_ = cardFace;
    back_ = cardBack;
    if (BackgroundHelper* dim = BackgroundHelper::Instance()) {
        dim->UpdateLayerManual(0);
        dim->SetAlpha(0, 0);
    }
    Node* root = UICanvas();
    if (!root) return;
    const Data::GameData& d = Doc();
    const auto event = Event();
    // Open("table2", "", "") thus shows table2 with the applied face and back.
    shownBg_ = bg.empty() ? d.GetAppliedBackgroundStyle() : bg;
    shownFace_ = cardFace.empty() ? d.GetAppliedCardFaceStyle() : cardFace;
    shownBack_ = cardBack.empty() ? d.GetAppliedCardBackStyle() : cardBack;

    // The table, full size, with its emblem (the event's own for the event's table).
    SetSprite(root->Find("Background"), shownBg_);
    const bool eventTable = event && shownBg_ == event->table && !event->tableIcon.empty();
    const std::string icon = eventTable ? event->tableIcon : "table_icon";
    SetSprite(root->Find("BgIcon"), icon);
    SetSprite(root->Find("Backs/Depth"), icon);

    // The face: only its entry shows; the event's face shows the event's preview picture.
    const bool eventFace = event && shownFace_ == event->cardFace && !event->cardFaceIsRegular;
    if (Node* faces = root->Find("Faces")) {
        // If no entry bears the name, all are hidden at this point; the event branch below then
        // adds one.
        for (const auto& child : faces->Children()) child->SetActive(child->Name() == shownFace_);
        if (eventFace) {
            Node* entry = faces->Find(shownFace_);
            if (!entry && faces->ChildCount() > 0) {
                entry = &faces->AddChild(faces->Child(0)->Clone());
                // Named after the face, so that a later OnStart finds this entry instead of
                // cloning another.
                entry->SetName(shownFace_);
            }
            if (entry) {
                // A clone needs this: its source has a different name and was switched off by the
                // loop above.
                entry->SetActive(true);
                if (Node* cards = entry->Find("Cards")) cards->SetActive(false);
                if (Node* pic = entry->Find("Picture")) {
                    pic->SetActive(true);
                    pic->Image().sprite = event->cardFacePreview;
                }
            }
        } else if (Node* entry = faces->Find(shownFace_)) {
            if (Node* cards = entry->Find("Cards")) ShowSampleCards(*cards, shownFace_, shownBack_);
        } else {
            Platform::LogWarn(kTag, "no preview of the card face " + shownFace_);
        }
    }
    // The back.
    if (Node* backs = root->Find("Backs"))
        for (const auto& child : backs->Children())
            if (child->Name() != "Depth") SetSprite(child.get(), shownBack_);
}

void CustomizePresentScene::OnConfirmConfirm() {
    // The scene is still there while it slides out; the flag keeps a second tap from storing or
    // closing again. Confirm and cancel share it, so the first answer counts.
    if (answered_) return;
    answered_ = true;
    Data::GameData& d = Doc();
    const auto event = Event();
    // The second argument tells GameData whether the style is the open event's; it is false when
    // no event is open.
    if (!bg_.empty()) d.SetBackgroundStyle(bg_, event && bg_ == event->table);
    if (!face_.empty()) d.SetPokerFaceStyle(face_, event && face_ == event->cardFace);
    if (!back_.empty()) d.SetPokerBackStyle(back_, event && back_ == event->cardBack);
    // Comes after the stores, because the Refresh methods read the applied styles from the
    // document. Null when the preview was opened without the customization screen.
    if (CustomizeScene* open = CustomizeScene::Instance) {
        open->RefreshBackgroundSelected();
        open->RefreshCardFaceSelected();
        open->RefreshCardBackSelected();
    }
    // Tests the applied styles, not the given ones, so an event's set completed piece by piece
    // counts too: with its table and face already applied, confirming just its back is enough.
    if (event && d.GetAppliedBackgroundStyle() == event->table &&
        d.GetAppliedCardFaceStyle() == event->cardFace && d.GetAppliedCardBackStyle() == event->cardBack) {
        d.HasThemeEventPreset = true;
        if (theme_) theme_->PresetApplied();
    }
    // The menu under the customization screen takes the new look and its theme-event row the new state.
    if (MenuScene* menu = MenuScene::Instance) {
        menu->SetBackground(d.GetAppliedBackgroundStyle());
        menu->RefreshThemeEventRadio();
    }
    // Written now, so that the choice is there after a restart even if the game is stopped before the
    // next save.
    Data::GameData::Save();
    MySceneManager::GetDefault().Close(this, {}, SceneEffects::RightOut());
}

void CustomizePresentScene::OnConfirmCancel() {
    if (answered_) return;
    answered_ = true;
    MySceneManager::GetDefault().Close(this, {}, SceneEffects::RightOut());
}

// Both factories capture the same pointer, so the screen and its preview get their event from one
// source.
void RegisterCustomizeScenes(ThemeStyleSource* theme) {
    Engine::RegisterComponent("CustomizeScene", [theme](Node& node, const nlohmann::json& properties) {
        node.AddComponent<CustomizeScene>(theme).ReadProperties(properties);
    });
    Engine::RegisterComponent("CustomizePresentScene", [theme](Node& node, const nlohmann::json& properties) {
        node.AddComponent<CustomizePresentScene>(theme).ReadProperties(properties);
    });
}

}  // namespace Spades::Scenes
