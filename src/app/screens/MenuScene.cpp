/*
 * Drives the menu popup by binding click actions to layout nodes found by path. Open pops the
 * scene up and then hands it the host, so Awake, which binds the rows and collects the nodes to
 * re-skin, works without one, while Start does the work that needs it: banner space, skin and
 * theme-event row. Most setting handlers write to GameData, call Refresh to redraw the marks from
 * the stored values, then tell the host or offer a new match. Restack runs again every frame
 * because folding groups change height as they animate. Callbacks mostly hold node handles and
 * resolve them when they run.
 */
#include "app/screens/MenuScene.h"

#include <algorithm>
#include <climits>

#include "app/screens/SmallScreens.h"
#include "app/screens/StatisticsScene.h"
#include "content/PlatformHelper.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Tween.h"
#include "platform/Device.h"
#include "save/GameData.h"
#include "screens/BackgroundHelper.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Tween;
using Quillmere::Localization::GetFormat;
using Quillmere::Localization::GetText;
using Quillmere::Localization::LocalizationHelper;
using Quillmere::ScenesManager::BackgroundHelper;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::ResolveScene;
using Quillmere::ScenesManager::SceneEffects;

namespace {
constexpr const char* kTag = "MenuScene";
// SetToggle and SetChoice put this prefix before their paths, so they take paths relative to the
// list content. Find and Bind take the full path from the scene's node.
constexpr const char* kRows = "Root/List/Content/";
// Space between neighbouring groups; Restack takes the last one off again so the content does not
// end in a gap.
constexpr float kGroupGap = 18;
// Stored in MercyScore to mean that the mercy rule is off. It is compared for equality, so any
// other value counts as on.
constexpr int kMercyOff = INT_MIN;

// Gives null when there is no current game, when the game has no match, or when its match is not a
// TeamMatch. The rule toggles then store the setting without offering a new match.
Data::TeamMatch* CurrentMatch() {
    Data::Game* game = Data::GameData::Get().GetCurrentGame();
    return game ? dynamic_cast<Data::TeamMatch*>(game->ExistingMatch()) : nullptr;
}

}  // namespace

// Set in Awake and cleared only by the menu it points to, so an older menu going away late cannot
// erase the pointer to a newer one.
MenuScene* MenuScene::Instance = nullptr;

// For 3 rounds this gives T F, T F F, T F F F: 2 + 3 + 4 = 9 taps, where T is the invisible button
// and F the version row. Zero rounds give an empty list.
std::vector<bool> DebugGestureSequence(int rounds) {
    std::vector<bool> taps;
    for (int k = 1; k <= rounds; ++k) {
        taps.push_back(true);
        for (int i = 0; i < k; ++i) taps.push_back(false);
    }
    return taps;
}

// ---- groups ---------------------------------------------------------------------------------------------

void MenuItemGroup::OnAttached() {
    // The layout's children must already be under this node, because parts_ is filled only here; a
    // child added later would not be folded. The title is left out so that it stays visible and
    // can be tapped to unfold the group.
    Node& self = GetNode();
    for (const auto& child : self.Children())
        if (child->Name() != "Title") parts_.push_back(child->Handle());
    if (Node* title = self.Find("Title")) {
        NodeHandle me = GetNodeHandle();
        title->Button().onClick = [me] {
            if (Node* n = me.Get())
                if (auto* g = n->GetComponent<MenuItemGroup>()) g->Toggle();
        };
    }
    // The first state is applied without animation, which also replaces the node's own height with
    // one of the two configured heights.
    if (initiallyExpanded)
        Expand(false);
    else
        Collapse(false);
}

// Null when the layout gives the title no arrow; both fold methods then just skip the rotation.
Node* MenuItemGroup::Arrow() const {
    return GetNode().Find("Title/Arrow");
}

float MenuItemGroup::Height() const {
    return GetNode().RectSize().y;
}

void MenuItemGroup::SetHeight(float h) {
    Node& self = GetNode();
    self.SetRectSize({self.RectSize().x, h});
}

// Both running tweens are stopped first, so a tap in the middle of a fold does not leave two
// tweens writing the same height. The rows are shown before the growth starts, so they are there
// while the group opens.
void MenuItemGroup::Expand(bool anim) {
    expanded_ = true;
    height_.Kill();
    arrow_.Kill();
    for (NodeHandle h : parts_)
        if (Node* n = h.Get()) n->SetActive(true);
    const double d = anim ? kDuration : 0;
    Node& self = GetNode();
    if (d <= 0) {
        SetHeight(expandedHeight);
        if (Node* a = Arrow()) a->rotation = 0;
        return;
    }
    NodeHandle me = self.Handle();
    // Starts from the height of the moment, not from collapsedHeight. A fold from 600 to 124
    // interrupted at 300 therefore opens again from 300 to 600 without a jump.
    height_ = Tween::Value(Height(), expandedHeight, d, [me](double v) {
                  if (Node* n = me.Get()) n->SetRectSize({n->RectSize().x, static_cast<float>(v)});
              }).SetLink(me);
    if (Node* a = Arrow()) arrow_ = Tween::Rotate(*a, 0, d);
}

// Mirror of Expand with one difference in order: the rows stay active while the height shrinks and
// are hidden only at the end, so they do not vanish before the group has closed.
void MenuItemGroup::Collapse(bool anim) {
    expanded_ = false;
    height_.Kill();
    arrow_.Kill();
    const double d = anim ? kDuration : 0;
    Node& self = GetNode();
    // Holds its own copy of the handles, so the completion callback does not reach back into this
    // component.
    auto hideParts = [parts = parts_] {
        for (NodeHandle h : parts)
            if (Node* n = h.Get()) n->SetActive(false);
    };
    if (d <= 0) {
        SetHeight(collapsedHeight);
        if (Node* a = Arrow()) a->rotation = 180;
        hideParts();
        return;
    }
    NodeHandle me = self.Handle();
    height_ = Tween::Value(Height(), collapsedHeight, d,
                           [me](double v) {
                               if (Node* n = me.Get())
                                   n->SetRectSize({n->RectSize().x, static_cast<float>(v)});
                           })
                  .SetLink(me)
                  .OnComplete(hideParts);
    if (Node* a = Arrow()) arrow_ = Tween::Rotate(*a, 180, d);
}

// expanded_ changes as soon as a fold starts, not when it ends, so a second tap during the
// animation turns it round.
void MenuItemGroup::Toggle() {
    if (expanded_)
        Collapse(true);
    else
        Expand(true);
}

// ---- menu -----------------------------------------------------------------------------------------------

void RegisterMenuScene() {
    // StatisticsScene is registered here too, since a row of this menu opens it.
    Quillmere::ScenesManager::RegisterSceneType<MenuScene>("MenuScene");
    Quillmere::ScenesManager::RegisterSceneType<StatisticsScene>("StatisticsScene");
    Engine::RegisterComponent("MenuItemGroup", [](Node& node, const nlohmann::json& p) {
        auto group = std::make_unique<MenuItemGroup>();
        // The three values are filled in before AttachComponent because OnAttached reads them.
        // Without "expandedHeight" the node's height at this moment is used; without
        // "collapsedHeight" the group folds to 0.
        group->initiallyExpanded = p.value("expanded", true);
        group->expandedHeight = p.value("expandedHeight", node.RectSize().y);
        group->collapsedHeight = p.value("collapsedHeight", 0.f);
        node.AttachComponent(std::move(group));
    });
}

// Returns null when the layout cannot be made. The menu keeps a plain pointer to the host, and so
// does a confirmation it opens, so the host must outlive both.
MenuScene* MenuScene::Open(MenuHost& host) {
    auto* menu = MySceneManager::GetDefault().Popup<MenuScene>(kAddress, {}, {}, {}, kGray);
    if (!menu) {
        MyLogger::LogWarn(kTag, "The menu layout cannot be made");
        return nullptr;
    }
    menu->SetHost(&host);
    return menu;
}

MenuScene::~MenuScene() {
    // Done here as well as in OnDestroyScene, so the observer list and Instance keep no pointer to
    // a menu deleted by another path.
    Data::GameData::RemoveStyleObserver(this);
    if (Instance == this) Instance = nullptr;
}

Node* MenuScene::Find(const std::string& path) const {
    return GetNode().Find(path);
}

// Replaces whatever click action the node had. A missing node is not fatal: the row simply gets no
// action.
void MenuScene::Bind(const std::string& path, std::function<void()> action) {
    Node* n = Find(path);
    if (!n) {
        // Rows of the table options are optional: a layout shows the ones it has.
        if (path.find("/TableGroup/") == std::string::npos)
            MyLogger::LogWarn(kTag, "The menu has no '" + path + "'");
        return;
    }
    n->Button().onClick = std::move(action);
}

void MenuScene::Awake() {
    BaseScene::Awake();
    Instance = this;
    for (const char* part : {"Root/List/Content", "Root/Header/Close", "Root/Header"}) {
        if (!Find(part)) {
            // Without its main parts the menu binds nothing (it can still be closed by the back key).
            MyLogger::LogWarn(kTag, std::string("The menu layout lacks ") + part);
            OnEscClick = [this] { OnCloseClick(); };
            return;
        }
    }
    // Refresh, SetBackground and Start do nothing until this is set, so a menu lacking its main
    // parts is never half updated.
    bound_ = true;
    Data::GameData::AddStyleObserver(this);
    NodeHandle me = GetNodeHandle();
    // Each action resolves the menu again: it may be gone by the time a callback runs.
    auto on = [me](void (MenuScene::*f)()) {
        return [me, f] {
            if (MenuScene* m = ResolveScene<MenuScene>(me)) (m->*f)();
        };
    };
    auto row = [](const char* r) { return std::string(kRows) + r; };

    Bind("Root/Header/Close", on(&MenuScene::OnCloseClick));
    OnEscClick = on(&MenuScene::OnCloseClick);

    // Sound and music switches.
    Bind(row("SoundGroup/SoundRow/Sound"), [me] {
        // The setting and the mute change even if the menu has gone by now; only the redraw needs
        // it. Mute is the opposite of SoundOn and is set after the flip, so it takes the new
        // value.
        Data::GameData& g = Data::GameData::Get();
        g.SoundOn = !g.SoundOn;
        Quillmere::Helpers::AudioHelper::GetSound().SetMuteVolume(!g.SoundOn);
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->Refresh();
    });
    Bind(row("SoundGroup/SoundRow/Music"), [me] {
        MusicManager& music = MusicManager::GetMusicManager();
        // The volume itself is the switch: a muted player goes to 1, any other to 0. Refresh reads
        // the same IsMute state back for the icon.
        music.SetMusicVolume(music.IsMute() ? 1 : 0);
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->Refresh();
    });

    // Styles, statistics, the theme event.
    Bind(row("CustomizeGroup/Background"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->OpenCustomize(CustomizePage::Background);
    });
    Bind(row("CustomizeGroup/CardFace"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->OpenCustomize(CustomizePage::CardFace);
    });
    Bind(row("CustomizeGroup/CardBack"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->OpenCustomize(CustomizePage::CardBack);
    });
    Bind(row("Singles/Statistics"), [] { StatisticsScene::Open(); });
    Bind(row("Singles/ThemeEvent"), [me] {
        MenuScene* m = ResolveScene<MenuScene>(me);
        if (!m || !m->host_) return;
        m->host_->ApplyThemeEvent();
        // Resolved a second time because the host's call may have closed the menu, which would
        // leave the earlier pointer dangling.
        if ((m = ResolveScene<MenuScene>(me))) m->RefreshThemeEventRadio();
    });

    // Rules.
    Bind(row("RulesGroup/WinningScore/Score250"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->ChooseMatchPoint(250);
    });
    Bind(row("RulesGroup/WinningScore/Score500"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->ChooseMatchPoint(500);
    });
    Bind(row("RulesGroup/MercyRule/Toggle"), on(&MenuScene::ToggleMercy));
    Bind(row("RulesGroup/SandbagPenalty/Toggle"), on(&MenuScene::ToggleSandbag));
    Bind(row("RulesGroup/HardMode/Toggle"), on(&MenuScene::ToggleHardMode));
    // Plain switches: the setting, its mark, and what the table shows at once.
    struct Switch {
        // One table row per switch: its path under the list content, the GameData flag it flips,
        // and an optional call to the host. A null effect means that only the stored flag and its
        // mark change.
        const char* path;
        bool Data::GameData::*setting;
        void (*effect)(MenuHost&, bool on);
    };
    const Switch switches[] = {
        {"RulesGroup/BlindNil/Toggle", &Data::GameData::BlindNil, nullptr},
        {"RulesGroup/BiddingHint/Toggle", &Data::GameData::BiddingHint, nullptr},
        {"RulesGroup/PlayedCards/Toggle", &Data::GameData::CardRegisterBtn,
         [](MenuHost& h, bool v) { h.ShowCardRegister(v); }},
        {"RulesGroup/PlayingHint/Toggle", &Data::GameData::PlayingHint,
         [](MenuHost& h, bool v) { h.ShowHintButton(v); }},
        {"TableGroup/LastTrick/Toggle", &Data::GameData::ShowLastTrick,
         [](MenuHost& h, bool) { h.TableOptionsChanged(); }},
        {"TableGroup/TurnMarker/Toggle", &Data::GameData::TurnMarker,
         [](MenuHost& h, bool) { h.TableOptionsChanged(); }},
        {"TableGroup/DealNumber/Toggle", &Data::GameData::ShowDealNumber,
         [](MenuHost& h, bool) { h.TableOptionsChanged(); }},
        {"TableGroup/SortCardsDesc/Toggle", &Data::GameData::SortCardsDesc,
         [](MenuHost& h, bool) { h.TableOptionsChanged(); }},
    };
    for (const Switch& s : switches) {
        // The setting and effect are copied into the action because the switches array is local
        // and ends with Awake.
        Bind(row(s.path), [me, setting = s.setting, effect = s.effect] {
            Data::GameData& g = Data::GameData::Get();
            g.*setting = !(g.*setting);
            MenuScene* m = ResolveScene<MenuScene>(me);
            if (!m) return;
            m->Refresh();
            // Runs after the flip, so the host receives the new value.
            if (effect && m->host_) effect(*m->host_, g.*setting);
        });
    }
    // Left-handed is the stored RightHanded turned round.
    Bind(row("TableGroup/LeftHanded/Toggle"), [me] {
        Data::GameData& g = Data::GameData::Get();
        g.RightHanded = !g.RightHanded;
        if (MenuScene* m = ResolveScene<MenuScene>(me)) {
            m->Refresh();
            if (m->host_) m->host_->TableOptionsChanged();
        }
    });
    // These numbers are what AnimationSpeed stores; Refresh marks the buttons by the same 0, 1 and
    // 2.
    const std::pair<const char*, int> speeds[] = {{"Normal", 0}, {"Fast", 1}, {"Instant", 2}};
    for (const auto& [name, speed] : speeds)
        Bind(row("TableGroup/AnimationSpeed/") + name, [me, speed = speed] {
            if (MenuScene* m = ResolveScene<MenuScene>(me)) m->SetAnimationSpeed(speed);
        });

    // Help pages, links, language.
    Bind(row("HelpGroup/Terminology"), [me] {
        // The page gets the skin in force at the moment of the tap, so it matches the menu even
        // after a style change.
        if (MenuScene* m = ResolveScene<MenuScene>(me))
            IntroductionScene::Open(IntroductionScene::kTerminology, m->skin_);
    });
    Bind(row("HelpGroup/BasicRules"), [me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me))
            IntroductionScene::Open(IntroductionScene::kBasicRules, m->skin_);
    });
    Bind(row("HelpGroup/GeneralTips"), [] { BrowserScene::Open(BrowserScene::GeneralTips); });
    Bind(row("HelpGroup/RuleSummary"), [] { BrowserScene::Open(BrowserScene::RuleSummary); });
    Bind(row("HelpGroup/Language"), [] { LanguageSelectScene::Open({}); });
    Bind(row("AboutGroup/Terms"), [] { Quillmere::Helpers::PlatformHelper::OpenConfigUrl("terms_url"); });
    Bind(row("AboutGroup/Privacy"), [] { Quillmere::Helpers::PlatformHelper::OpenConfigUrl("privacy_url"); });
    Bind(row("AboutGroup/Version/VersionButton"), on(&MenuScene::OnVersionTap));
    Bind(row("AboutGroup/Version/DebugButton"), on(&MenuScene::OnDebugTap));
    if (Node* v = Find(row("AboutGroup/Version/VersionButton/Text"))) {
        // The translation key is emptied so that the node carries this literal text instead of a
        // translated one.
        v->Text().key.clear();
        v->Text().text = "Version: " + Platform::ApplicationVersion();
    }

    for (const char* r : {"CustomizeGroup/Background", "CustomizeGroup/CardFace", "CustomizeGroup/CardBack",
                          "Singles/Statistics", "Singles/ThemeEvent", "HelpGroup/Terminology",
                          "HelpGroup/BasicRules", "HelpGroup/GeneralTips", "HelpGroup/RuleSummary",
                          "HelpGroup/Language", "AboutGroup/Terms", "AboutGroup/Privacy"})
        if (Node* a = Find(row(r) + "/Arrow")) arrows.push_back(a->Handle());
    // Walks the whole content tree and keeps each node named "Frame" that has an image, at
    // whatever depth. The start node cannot be null, as its presence was checked above. Frames
    // added after this walk would not be re-skinned.
    std::vector<Node*> stack{Find("Root/List/Content")};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->Name() == "Frame" && n->image) frames.push_back(n->Handle());
        for (const auto& c : n->Children()) stack.push_back(c.get());
    }

    // Texts set in code follow a language change.
    localizationToken_ = LocalizationHelper::AddOnClear([me] {
        if (MenuScene* m = ResolveScene<MenuScene>(me)) m->RefreshThemeEventRadio();
    });
    // Sets the marks and positions now, so they are right before the first Update.
    Refresh();
    Restack();
}

void MenuScene::Start() {
    if (!bound_ || !host_) return;
    // A banner at the bottom of the screen: the list ends above it (pixels to scene units, then to the
    // list's own units).
    if (float banner = host_->BannerHeight(); banner > 0)
        if (Node* list = Find("Root/List")) {
            // Both divisors are held at 0.01 or more, so a zero scale cannot cause a division by
            // zero. Without a scene system one pixel counts as one scene unit.
            auto* system = Quillmere::ScenesManager::SceneSystem::Instance();
            const float pixelsPerUnit = system ? std::max(0.01f, system->App().GetViewport().scale) : 1.f;
            const float worldPerLocal = std::max(
                0.01f, list->WorldTransform().Apply({0, 1}).y - list->WorldTransform().Apply({0, 0}).y);
            const float units = banner / pixelsPerUnit / worldPerLocal;
            // With a banner of 100 pixels, a viewport scale of 2 and a list scale of 1.25, units
            // is 100 / 2 / 1.25 = 40. The list loses 40 in height and moves up by 20, which keeps
            // the top edge in place when its pivot is in the middle.
            list->size.y -= units;
            list->position.y += units / 2;
        }
    // The first skin is chosen here rather than in Awake because matching the style to the theme
    // event needs the host.
    SetBackground(Data::GameData::Get().GetAppliedBackgroundStyle());
    RefreshThemeEventRadio();
}

void MenuScene::OnDestroyScene() {
    Data::GameData::RemoveStyleObserver(this);
    if (localizationToken_) LocalizationHelper::RemoveOnClear(localizationToken_);
    // 0 means no registration, so a second call does not remove the same token twice.
    localizationToken_ = 0;
    if (Instance == this) Instance = nullptr;
}

void MenuScene::Update(const Engine::FrameTime& time) {
    BaseScene::Update(time);
    Restack();
}

// Groups follow each other from the top of the list; the content is as tall as they are.
void MenuScene::Restack() {
    Node* content = Find("Root/List/Content");
    if (!content) return;
    // y is the distance down from the top of the content. Groups of 600 and 124 land at 0 and
    // -618, and the content becomes 600 + 18 + 124 = 742 high.
    float y = 0;
    for (const auto& child : content->Children()) {
        if (!child->Active()) continue;
        // Anchoring to the top edge with the pivot at the top makes position.y the offset of the
        // group's own top edge, whatever the layout file set.
        child->anchorMin.y = child->anchorMax.y = 1;
        child->pivot.y = 1;
        child->position.y = -y;
        float h = child->RectSize().y;
        if (child->Name() == "Singles") {
            // The theme-event row takes room only while it shows.
            Node* theme = child->Find("ThemeEvent");
            Node* stats = child->Find("Statistics");
            // Two rows of 100 give 208 with the 8 between them; with the theme event hidden the
            // group is 100 high.
            h = (stats ? stats->RectSize().y : 0) + (theme && theme->Active() ? theme->RectSize().y + 8 : 0);
            child->SetRectSize({child->RectSize().x, h});
        }
        y += h + kGroupGap;
    }
    // y ends with one gap too many, which is removed here. With no active group that would be -18,
    // hence the floor at 0.
    content->SetRectSize({content->RectSize().x, std::max(0.f, y - kGroupGap)});
}

// Takes the path of the row and adds "/Toggle" itself, unlike SetChoice, which takes the path of
// the button. Both ignore a row the layout does not have.
void MenuScene::SetToggle(const std::string& rowPath, bool on) {
    if (Node* t = Find(std::string(kRows) + rowPath + "/Toggle"))
        t->Image().sprite = on ? "CommonAtlas[toggle_on]" : "CommonAtlas[toggle_off]";
}

void MenuScene::SetChoice(const std::string& path, bool marked) {
    if (Node* b = Find(std::string(kRows) + path))
        b->Image().sprite = marked ? "CommonAtlas[btn_green]" : "CommonAtlas[btn_grey]";
}

// Reads the stored settings and changes only pictures, so it can be called after any change
// without side effects on the settings.
void MenuScene::Refresh() {
    if (!bound_) return;
    Data::GameData& g = Data::GameData::Get();
    if (Node* s = Find(std::string(kRows) + "SoundGroup/SoundRow/Sound"))
        s->Image().sprite = g.SoundOn ? "SettingSceneAtlas[sound]" : "SettingSceneAtlas[sound_off]";
    if (Node* s = Find(std::string(kRows) + "SoundGroup/SoundRow/Music")) {
        // With no music player yet the icon shows music as on, and GetMusicManager is not called.
        bool musicOn = !MusicManager::HasInstance() || !MusicManager::GetMusicManager().IsMute();
        s->Image().sprite = musicOn ? "SettingSceneAtlas[music]" : "SettingSceneAtlas[music_off]";
    }
    // Any value other than 500 marks the 250 button, so exactly one of the two is marked.
    SetChoice("RulesGroup/WinningScore/Score250", g.MatchPoint != 500);
    SetChoice("RulesGroup/WinningScore/Score500", g.MatchPoint == 500);
    SetToggle("RulesGroup/MercyRule", g.MercyScore != kMercyOff);
    SetToggle("RulesGroup/SandbagPenalty", g.Sandbag);
    SetToggle("RulesGroup/BlindNil", g.BlindNil);
    SetToggle("RulesGroup/PlayedCards", g.CardRegisterBtn);
    SetToggle("RulesGroup/BiddingHint", g.BiddingHint);
    SetToggle("RulesGroup/PlayingHint", g.PlayingHint);
    SetToggle("RulesGroup/HardMode", g.HardMode);
    SetToggle("TableGroup/LastTrick", g.ShowLastTrick);
    SetToggle("TableGroup/TurnMarker", g.TurnMarker);
    SetToggle("TableGroup/DealNumber", g.ShowDealNumber);
    SetToggle("TableGroup/SortCardsDesc", g.SortCardsDesc);
    SetToggle("TableGroup/LeftHanded", !g.RightHanded);
    // Only the display is clamped: a stored 7 shows as Instant and a stored -1 as Normal, while
    // the setting keeps its value.
    const int speed = std::clamp(g.AnimationSpeed, 0, 2);
    SetChoice("TableGroup/AnimationSpeed/Normal", speed == 0);
    SetChoice("TableGroup/AnimationSpeed/Fast", speed == 1);
    SetChoice("TableGroup/AnimationSpeed/Instant", speed == 2);
}

// Begins from the default pictures each time and takes the event's skin only when the event names
// a table style equal to this one. Changing to another style therefore brings the default look
// back.
void MenuScene::SetBackground(const std::string& style) {
    if (!bound_) return;
    MenuSkin skin;
    if (host_)
        if (auto event = host_->ThemeEvent();
            event && !event->tableStyle.empty() && event->tableStyle == style)
            skin = event->skin;
    skin_ = skin;
    if (Node* n = Find("Root")) n->Image().sprite = skin.list;
    if (Node* n = Find("Root/Header")) n->Image().sprite = skin.header;
    if (Node* n = Find("Root/HeaderShadow")) n->Image().sprite = skin.headerShadow;  // keeps its height
    for (NodeHandle h : arrows)
        if (Node* n = h.Get()) n->Image().sprite = skin.arrow;
    for (NodeHandle h : frames)
        if (Node* n = h.Get()) n->Image().sprite = skin.frame;
}

// Without a host or an open event the row is hidden, and the next Restack closes the space it
// took. Called again after the event is applied and when translations are cleared, so mark and
// texts stay current.
void MenuScene::RefreshThemeEventRadio() {
    Node* row = Find(std::string(kRows) + "Singles/ThemeEvent");
    if (!row) return;
    std::optional<ThemeEventRow> event = host_ ? host_->ThemeEvent() : std::nullopt;
    row->SetActive(event.has_value());
    if (!event) return;
    if (Node* mark = row->Find("Mark")) mark->SetActive(event->allApplied);
    if (Node* t = row->Find("Title")) {
        t->Text().key.clear();
        t->Text().text = GetText("theme_event_menu_title", event->region);
    }
    if (Node* d = row->Find("Desc")) {
        d->Text().key.clear();
        d->Text().text = GetText(
            event->allApplied ? "theme_event_menu_desc_allApplied" : "theme_event_menu_desc", event->region);
    }
}

// Callback is moved out and set to null before it runs, so a callback that closes the menu again
// cannot run a second time.
void MenuScene::OnCloseClick() {
    if (Callback) {
        auto run = std::move(Callback);
        Callback = nullptr;
        run();
    }
    if (MySceneManager* layer = Manager()) layer->Close(this);
}

void MenuScene::OpenCustomize(CustomizePage page) {
    // The dim layer goes clear at once: the customization screen slides over the menu.
    if (auto* system = Quillmere::ScenesManager::SceneSystem::Instance()) system->Background().SetAlpha(0, 0);
    if (host_) host_->OpenCustomization(page);
}

// ---- rule settings --------------------------------------------------------------------------------------

void MenuScene::ConfirmNewMatch(const std::string& titleKey, const std::string& text) {
    // The answer may come after the menu has closed, so the action captures the host and not the
    // menu. The button is recognised by its text, which is why the same translated string goes to
    // the dialog and into the comparison. Any other label leaves the running match alone.
    MenuHost* host = host_;
    const std::string newGame = GetText("new_game");
    ConfirmScene::Show(GetText(titleKey), text, newGame, GetText("continue_playing"),
                       [host, newGame](const std::string& label) {
                           if (label == newGame && host) host->StartNewMatch();
                       });
}

// Tapping the value already chosen does nothing. Unlike the other rule settings, a change here
// asks about a new match without comparing it with the running one.
void MenuScene::ChooseMatchPoint(int points) {
    Data::GameData& g = Data::GameData::Get();
    if (g.MatchPoint == points) return;
    g.MatchPoint = points;
    Refresh();
    // With a nil score of 100 and 500 points chosen, the text receives 500, 100, -100, 200 and
    // -200, in that order.
    const int nil = g.NilScore();
    ConfirmNewMatch("winning_score",
                    GetFormat("winning_score_confirm_1", "", points, nil, -nil, 2 * nil, -2 * nil));
}

// Compares with the running match's own copy, so turning the rule off and back on asks once: the
// first tap differs from a match started at -200, the second makes them equal again.
void MenuScene::ToggleMercy() {
    Data::GameData& g = Data::GameData::Get();
    const bool turnedOn = g.MercyScore == kMercyOff;
    g.MercyScore = turnedOn ? -200 : kMercyOff;
    Refresh();
    Data::TeamMatch* m = CurrentMatch();
    if (m && m->MercyScore != g.MercyScore)
        ConfirmNewMatch("mercy_rule_title",
                        GetText(turnedOn ? "mercy_rule_confirm_2" : "until_next_take_effect"));
}

void MenuScene::ToggleSandbag() {
    Data::GameData& g = Data::GameData::Get();
    g.Sandbag = !g.Sandbag;
    Refresh();
    Data::TeamMatch* m = CurrentMatch();
    // Asks only when the new setting differs from what the match started with. The text depends on
    // the direction: turning the penalty off has its own message.
    if (m && m->SandbagEnabled != g.Sandbag)
        ConfirmNewMatch("sandbag_penalty_title",
                        GetText(g.Sandbag ? "sandbag_penalty_confirm_2" : "until_next_take_effect"));
}

void MenuScene::ToggleHardMode() {
    Data::GameData& g = Data::GameData::Get();
    g.HardMode = !g.HardMode;
    Refresh();
    Data::TeamMatch* m = CurrentMatch();
    // The match stores its difficulty as text, so any Mode other than "Hard" counts as not hard.
    // The same message serves both directions.
    if (m && (m->Mode == "Hard") != g.HardMode) ConfirmNewMatch("hard_mode", GetText("hard_mode_confirm_2"));
}

void MenuScene::SetAnimationSpeed(int speed) {
    Data::GameData& g = Data::GameData::Get();
    // Compares with the raw stored value, so a stored number outside 0 to 2 is replaced by the
    // first choice made.
    if (g.AnimationSpeed == speed) return;
    g.AnimationSpeed = speed;
    Refresh();
    if (host_) host_->TableOptionsChanged();
}

// ---- debug gesture --------------------------------------------------------------------------------------

void MenuScene::OnVersionTap() {
    GestureTap(false);
}

void MenuScene::OnDebugTap() {
    GestureTap(true);
}

// gestureStep_ is the index of the next expected tap, and -1 while no gesture runs. The starting
// tap counts as entry 0 of the sequence, which is why a start sets it to 1.
void MenuScene::GestureTap(bool debugButton) {
    static const std::vector<bool> expected = DebugGestureSequence(kDebugRounds);
    if (gestureStep_ < 0) {
        // Only the invisible button starts the gesture.
        if (debugButton) gestureStep_ = 1;
        return;
    }
    // Two taps in a row on the invisible button show the restart: the second meets an expected
    // version tap, fails, and counts as a new first tap.
    if (expected[static_cast<std::size_t>(gestureStep_)] != debugButton) {
        // A wrong tap ends the gesture; a tap on the invisible button starts it again.
        gestureStep_ = debugButton ? 1 : -1;
        return;
    }
    // The ninth correct tap raises the step to 9, the length of the sequence, and falls through.
    // The state is reset before the host is called, so the next gesture starts from nothing.
    if (++gestureStep_ < static_cast<int>(expected.size())) return;
    gestureStep_ = -1;
    if (host_) host_->OpenDebugMenu();
}

}  // namespace Spades::Scenes
