/*
 * Shows a card table and answers its controls; the playing itself is left to a match driver, which
 * Start launches through the services. Awake must run first: it builds the card table and the view
 * that listens to the match, finds the register cells and binds the buttons. Start then applies
 * the saved settings, starts the driver and fills the boards from the match. The match is
 * borrowed, so on closing the table stops the driver, takes its view off the match and forgets it.
 * Callbacks and the introduction reach the scene through node handles, which give null once the
 * node is gone.
 */
#include "play/table/PlayScene.h"

#include <algorithm>

#include <fmt/format.h>

#include "ads/AdService.h"
#include "content/LoaderHelper.h"
#include "content/RemoteServices.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/Tween.h"
#include "platform/Log.h"
#include "play/GamePlay.h"
#include "play/Tutorial.h"
#include "play/dialogs/BidDialog.h"
#include "play/dialogs/MatchingScene.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PokerView.h"
#include "play/table/SceneTable.h"
#include "rules/Match.h"
#include "rules/MatchSettings.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/Game.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Scenes {

using Engine::Ease;
using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;
using Engine::Vec2;
using Quillmere::ScenesManager::MySceneManager;

// Set by PlayScene_Team::Start. A table clears it just when it still points to itself, so a late
// teardown cannot wipe out the entry of a newer table.
PlayScene* PlayScene::Instance = nullptr;

PlayScene::PlayScene(const Misc::PlayServices& services) : services_(services) {}

// Null when the scene's node carries no driver component, so callers test the result before use.
Misc::GamePlay* PlayScene::Driver() const {
    return GetNode().GetComponent<Misc::GamePlay>();
}

// Repeats the detaching done in OnDestroyScene for a table that is deleted without it. The
// observer is compared first because the match may report to another table by now. After
// LeaveTable the match pointer is null and the match is not touched at all.
PlayScene::~PlayScene() {
    Data::GameData::RemoveStyleObserver(this);
    if (Instance == this) Instance = nullptr;
    if (match && view_ && match->Observer == static_cast<Data::TableObserver*>(view_.get()))
        match->Observer = nullptr;
}

// Needs Awake to have run: the view is created there and is dereferenced here without a test.
Misc::TableView& PlayScene::View() {
    return *view_;
}
Data::TableObserver& PlayScene::Observer() {
    return *view_;
}

namespace {

// Takes a pointer to a member of the audio configuration, so the configuration is looked up when
// the sound plays and callers need just name the clip.
void PlayClip(Spades::AudioClipPtr Spades::AudioConfig::*clip) {
    Spades::MyAudioHelper::PlaySound(Spades::AudioConfig::Load().*clip);
}

// Scale pulse of a board or an avatar: 1.2, 0.8, 1.1, 0.9, 1 over 0.05, 0.1, 0.15, 0.1, 0.05 s.
double Pulse(Node& node) {
    // A pulse may start while an older one is still running. Killing the old tweens and going back
    // to scale 1 keeps the two from pulling at the same scale.
    Engine::Tweens::KillAll(node);
    node.scale = {1, 1};
    Sequence seq;
    seq.SetLink(node.Handle());
    double total = 0;
    for (std::size_t i = 0; i < Misc::PlayTable::kPulseScales.size(); ++i) {
        seq.Append(Tween::Scale(node, Misc::PlayTable::kPulseScales[i], Misc::PlayTable::kPulseTimes[i]));
        total += Misc::PlayTable::kPulseTimes[i];
    }
    // The summed length lets a caller wait for the end; with the times listed above it is 0.45 s.
    return total;
}

// May be null; the callers here then fall back to defaults or do nothing.
Data::GameData* Settings() {
    return Data::GameData::Instance();
}

}  // namespace

// Paths start at the UI canvas. The result is null when the canvas or the node is absent, and a
// layout may lack optional nodes, so callers test it.
Node* PlayScene::Find(const char* path) const {
    Node* root = UICanvas();
    return root ? root->Find(path) : nullptr;
}

void PlayScene::SetText(const char* path, const std::string& text) {
    if (Node* n = Find(path)) {
        // The literal text replaces a localized one, so the key is cleared along with it;
        // ShowBoardLines does the reverse for captions.
        n->Text().text = text;
        n->Text().key.clear();
    }
}

// Read from the current match settings at each call, not stored, so the answer follows them.
bool PlayScene::tutorial() const {
    return Data::MatchSettings::Current().PlayTeamModeTutorial();
}

void PlayScene::ReadProperties(const nlohmann::json& properties) {
    BaseScene::ReadProperties(properties);
    // Each key that is absent keeps the value already in bidPopAnimArgs: an object with just
    // MaxScale changes that one field and leaves the other three.
    if (auto it = properties.find("BidPopAnimArgs"); it != properties.end() && it->is_object()) {
        bidPopAnimArgs.InitialScale = it->value("InitialScale", bidPopAnimArgs.InitialScale);
        bidPopAnimArgs.MaxScale = it->value("MaxScale", bidPopAnimArgs.MaxScale);
        bidPopAnimArgs.ScaleOutDuration = it->value("ScaleOutDuration", bidPopAnimArgs.ScaleOutDuration);
        bidPopAnimArgs.ScaleInDuration = it->value("ScaleInDuration", bidPopAnimArgs.ScaleInDuration);
    }
}

void PlayScene::Awake() {
    BaseScene::Awake();
    // The table and the view come before the styles and the listeners below: ApplyCardStyles
    // returns without doing anything while table_ is null.
    table_ = std::make_unique<Misc::PlayTable>(GetNode());
    view_ = std::make_unique<Misc::SceneTable>(*this);
    for (int c = 0; c < 52; ++c)
        if (Node* cell =
                Find(fmt::format("Register/Grid/{}", RegisterRow(c) * 13 + RegisterColumn(c)).c_str()))
            _cards[static_cast<std::size_t>(c)] = cell->Handle();
    // Runs after the cell lookup because it also recolours the register's cells through the stored
    // handles.
    ApplyCardStyles();
    // Paired with RemoveStyleObserver in OnDestroyScene and in the destructor; a destroyed table
    // left in the list would still be called on a style change.
    Data::GameData::AddStyleObserver(this);

    // The callbacks below keep this handle instead of the scene pointer and look the scene up when
    // they run, so one that fires after the table is gone finds null and does nothing.
    NodeHandle self = GetNodeHandle();
    auto scene = [self]() -> PlayScene* {
        Node* n = self.Get();
        return n ? n->GetComponent<PlayScene>() : nullptr;
    };
    // A closing table lets go of its match at once: the document may be dropped before the screen is
    // destroyed (the restart in place), and nothing of it may run or be drawn from then on.
    AddListener([scene](const std::string& state, Quillmere::ScenesManager::BaseScene&) {
        if (state != Quillmere::ScenesManager::SceneStates::Closing) return;
        if (PlayScene* s = scene()) s->LeaveTable();
    });
    // A path missing from the layout is skipped without a message, so a renamed node shows up as a
    // button that does not react.
    auto bind = [&](const char* path, std::function<void()> action) {
        if (Node* n = Find(path)) n->Button().onClick = std::move(action);
    };
    bind("Background", [scene] {
        if (auto* s = scene()) s->OnBackgroundClick();
    });
    bind("TopMenu/MenuButton", [scene] {
        if (auto* s = scene()) s->services_.menu.OpenMenu();
    });
    bind("TopMenu/NewGameButton", [] { ConfirmScene::ShowNewGame(); });
    bind("HintButton", [scene] {
        auto* s = scene();
        if (!s) return;
        if (Misc::GamePlay* driver = s->Driver())
            driver->Hint();
        else
            Platform::LogWarn("PlayScene", "The hint button was pressed on a table without a match driver");
    });
    bind("RegisterBtnArea/RegisterButton", [scene] {
        if (auto* s = scene()) s->ToggleCardRegister();
    });
    bind("Register/Close", [scene] {
        if (auto* s = scene()) s->CloseCardRegister();
    });
}

void PlayScene::Start() {
    BaseStart();
}

void PlayScene::BaseStart() {
    // The register button follows the setting; the panel starts closed.
    const Data::GameData* g = Settings();
    // Kept in a field because UpdateCardRegister falls back on it when there are no settings.
    // Without settings the table has the register button, the right-handed layout, speed 0 and no
    // last-trick area.
    registerButtonWanted_ = g ? g->CardRegisterBtn : true;
    SetCardRegisterActive(registerButtonWanted_, false);
    SetLeftHanded(g ? !g->RightHanded : false);
    SetAnimationSpeed(g ? g->AnimationSpeed : 0);
    SetLastTrickEnabled(g ? g->ShowLastTrick : false);
}

// ---- last trick -----------------------------------------------------------------------------------------

std::string PlayScene::CardText(int card) {
    // A card is a number from 0 to 51: card / 13 picks the suit and card % 13 the rank. Card 27
    // gives suit 2 (clubs) and rank index 1, so it reads as the three of clubs.
    static const char* const numbers[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    static const char* const suits[] = {"\u2660", "\u2665", "\u2663", "\u2666"};
    // Guards both lookups: a negative or too large number would read outside the arrays.
    if (card < 0 || card > 51) return "?";
    return std::string(numbers[card % 13]) + suits[card / 13];
}

// The tap area is created the first time the option is switched on and afterwards just shown or
// hidden, so repeated calls do not stack up areas. Switching off also closes an open view.
void PlayScene::SetLastTrickEnabled(bool on) {
    Node* root = UICanvas();
    if (!root) return;
    Node* area = root->Find("LastTrickArea");
    if (!area && on) {
        // Just above the table background, under the cards and the seats.
        area = &root->CreateChild("LastTrickArea", 1);
        area->size = {560, 560};
        NodeHandle self = GetNodeHandle();
        area->Button().onClick = [self] {
            Node* n = self.Get();
            auto* s = n ? n->GetComponent<PlayScene>() : nullptr;
            if (!s) return;
            auto* m = s->match;
            // Until a trick of this round is completed there is nothing to show, so the tap is
            // passed on as a background click. Otherwise the area would swallow taps meant for the
            // felt it covers.
            const bool any = m && std::any_of(m->CurrentRoundTricks.begin(), m->CurrentRoundTricks.end(),
                                              [](const auto& t) { return t && t->IsCompleted(); });
            if (any)
                s->ShowLastTrick();
            else
                s->OnBackgroundClick();
        };
    }
    if (area) area->SetActive(on);
    if (!on) HideLastTrick();
}

bool PlayScene::LastTrickShown() const {
    Node* v = Find("LastTrickView");
    return v && v->Active();
}

void PlayScene::HideLastTrick() {
    if (Node* v = Find("LastTrickView")) v->Destroy();
}

void PlayScene::ShowLastTrick() {
    Node* root = UICanvas();
    if (!root || !match) return;
    const Data::Trick* last = nullptr;
    // The scan keeps overwriting its result, so the latest completed trick wins and one still
    // being played is passed over: with three completed and a fourth running, the third is shown.
    for (const auto& t : match->CurrentRoundTricks)
        if (t && t->IsCompleted()) last = t.get();
    if (!last) return;
    // Removes a view that is already open; two nodes with the same name would leave one behind
    // when HideLastTrick looks it up.
    HideLastTrick();
    // A full-screen catcher: the next tap anywhere takes the view away.
    Node& view = root->CreateChild("LastTrickView");
    view.Stretch();
    // 45 above the canvas order puts the view over the round banner, which uses 40.
    view.Canvas().sortingOrder = (root->canvas ? root->canvas->sortingOrder : 0) + 45;
    view.Image().sprite = "PlaySceneAtlas[white]";
    view.Image().color = {0, 0, 0, 0.45f};
    NodeHandle self = GetNodeHandle();
    view.Button().onClick = [self] {
        Node* n = self.Get();
        if (auto* s = n ? n->GetComponent<PlayScene>() : nullptr) s->HideLastTrick();
    };
    Node& panel = view.CreateChild("Panel");
    panel.size = {700, 760};
    panel.Image().sprite = "CommonAtlas[dialog_panel]";
    panel.Image().borderLeft = panel.Image().borderBottom = panel.Image().borderRight =
        panel.Image().borderTop = 70;
    Node& title = panel.CreateChild("Title");
    title.anchorMin = title.anchorMax = {0.5f, 1};
    title.position = {0, -70};
    title.size = {600, 80};
    title.Text().key = "last_trick_title";
    title.Text().size = 52;
    title.Text().bold = true;
    title.Text().color = {0.54f, 0.35f, 0.12f, 1};
    // Seat 0 below, 1 left, 2 above, 3 right, as at the table.
    const Engine::Vec2 places[] = {{0, -170}, {-190, -10}, {0, 150}, {190, -10}};
    std::string winner;
    for (const Data::PlayerStepData& step : last->PlayerSteps) {
        // The seat is checked against the player list. A step without a player is still drawn,
        // with an empty name, at the place of seat 0.
        const Data::Player* p = step.Seat >= 0 && step.Seat < static_cast<int>(match->Players.size())
                                    ? match->Players[step.Seat]
                                    : nullptr;
        // Masking with 3 keeps the index within the four entries of places.
        const int seat = p ? (p->PlayerIndex & 3) : 0;
        // The trick's biggest card marks its winner; that card gets the tinted background and its
        // player's name goes into the line at the bottom.
        const bool won = step.Card == last->BiggestCard;
        if (won && p) winner = p->Nickname;
        Node& card = panel.CreateChild("Card" + std::to_string(seat));
        card.position = places[seat];
        card.size = {150, 120};
        card.Image().sprite = "CommonAtlas[white]";
        card.Image().color = won ? Engine::Color{1, 0.95f, 0.75f, 1} : Engine::Color{1, 1, 1, 1};
        Node& label = card.CreateChild("Text");
        label.Stretch();
        label.Text().text = CardText(step.Card);
        label.Text().size = 60;
        label.Text().bold = true;
        // Suits 1 and 3 are hearts and diamonds in the order CardText uses; card 14, for example,
        // gives 14 / 13 = 1 and is drawn red.
        const bool red = step.Card / 13 == 1 || step.Card / 13 == 3;
        label.Text().color =
            red ? Engine::Color{0.75f, 0.12f, 0.12f, 1} : Engine::Color{0.1f, 0.1f, 0.12f, 1};
        Node& name = card.CreateChild("Name");
        name.anchorMin = name.anchorMax = {0.5f, 0};
        name.position = {0, -26};
        name.size = {220, 44};
        name.Text().text = p ? p->Nickname : "";
        name.Text().size = 32;
        name.Text().color = {0.23f, 0.16f, 0.1f, 1};
    }
    Node& who = panel.CreateChild("Winner");
    who.anchorMin = who.anchorMax = {0.5f, 0};
    who.position = {0, 70};
    who.size = {620, 70};
    who.Text().text = Quillmere::Localization::GetFormat("last_trick_winner", "", winner);
    who.Text().size = 44;
    who.Text().bold = true;
    who.Text().color = {0.12f, 0.37f, 0.23f, 1};
}

void PlayScene::SetAnimationSpeed(int speed) {
    // The time scale belongs to the whole application, not to this table, which is why
    // OnDestroyScene sets it back to 1. The clamp keeps a saved value outside 0 to 2 from reading
    // past kSpeedScales.
    if (auto* system = Quillmere::ScenesManager::SceneSystem::Instance())
        system->App().SetTimeScale(kSpeedScales[std::clamp(speed, 0, 2)]);
}

void PlayScene::SetLeftHanded(bool left) {
    // Mirroring is its own inverse, so a second call with the same value would flip the buttons
    // back; the early return makes repeated calls harmless.
    if (left == leftHanded_) return;
    leftHanded_ = left;
    for (const char* path : {"HintButton", "RegisterBtnArea"}) {
        Node* n = Find(path);
        if (!n) continue;
        // The old left anchor is saved because the next line overwrites it. Anchors from 0.75 to 1
        // become 0 to 0.25: the new minimum comes from the old maximum and the other way round.
        const float minX = n->anchorMin.x;
        n->anchorMin.x = 1 - n->anchorMax.x;
        n->anchorMax.x = 1 - minX;
        n->pivot.x = 1 - n->pivot.x;
        n->position.x = -n->position.x;
    }
}

void PlayScene::ApplyCardStyles() {
    Data::GameData* g = Settings();
    if (!g || !table_) return;
    std::string face = g->GetAppliedCardFaceStyle();
    const std::string atlas = g->GetCardFaceAtlas(face);
    table_->SetCardStyle(atlas, face, g->GetAppliedCardBackStyle());
    // The register's cells wear the suit marks and the ink of the face.
    for (int c = 0; c < 52; ++c) {
        Node* cell = RegisterCell(c);
        if (!cell) continue;
        // The sprites number the suits from 1, the cards from 0: card 27 gives 27 / 13 + 1 = 3 and
        // so the sprite Suit_3_s of the face's atlas.
        const int suit = c / 13 + 1;
        if (Node* mark = cell->Find("Suit")) mark->Image().sprite = fmt::format("{}[Suit_{}_s]", atlas, suit);
        if (Node* number = cell->Find("Number")) number->Text().color = Misc::PokerView::SuitInk(suit, face);
    }
}

void PlayScene::OnBackgroundStyleChanged(const std::string& style) {
    SetTableStyle(style);
}
// The argument is unused: ApplyCardStyles reads both the face and the back from the settings
// again, so one call serves either change.
void PlayScene::OnCardFaceStyleChanged(const std::string& /*style*/) {
    ApplyCardStyles();
}
void PlayScene::OnCardBackStyleChanged(const std::string& /*style*/) {
    ApplyCardStyles();
}

void PlayScene::OnDestroyScene() {
    // SetAnimationSpeed changed the speed for the whole application; without this reset the next
    // screens would keep running at the table's speed.
    if (auto* system = Quillmere::ScenesManager::SceneSystem::Instance()) system->App().SetTimeScale(1.0);
    Data::GameData::RemoveStyleObserver(this);
    if (Instance == this) Instance = nullptr;
    // The match outlives the screen: it must not tell a table that is gone.
    if (match && view_ && match->Observer == static_cast<Data::TableObserver*>(view_.get()))
        match->Observer = nullptr;
}

// ---- card register --------------------------------------------------------------------------------------

Node* PlayScene::RegisterCell(int card) const {
    // Null both for a number outside 0 to 51 and for a cell that the layout lacks or that is gone.
    if (card < 0 || card > 51) return nullptr;
    return _cards[static_cast<std::size_t>(card)].Get();
}

// Refreshes one cell when c is a card, or all 52 when c is negative. The given alpha counts just
// for the single card; the full refresh works out its own from the cards left in the match.
void PlayScene::UpdateCardRegister(int c, float alpha) {
    Node* area = Find("RegisterBtnArea");
    // While the button is hidden nothing is refreshed and the setting is not read either, so this
    // method can hide the button but not bring it back; SetCardRegisterActive does that.
    if (!area || !area->Active()) return;
    const Data::GameData* g = Settings();
    area->SetActive(g ? g->CardRegisterBtn : registerButtonWanted_);
    if (c >= 0) {
        if (Node* cell = RegisterCell(c)) cell->opacity = alpha;
        return;
    }
    for (int i = 0; i < 52; ++i) {
        Node* cell = RegisterCell(i);
        if (!cell) continue;
        // Without a match no card counts as remaining, and the whole register is drawn as played.
        bool remaining = match && std::find(match->RemainingCards.begin(), match->RemainingCards.end(), i) !=
                                      match->RemainingCards.end();
        cell->opacity = remaining ? 1.f : kPlayedAlpha;
    }
}

// Sets the button and the panel at once, without animation.
void PlayScene::SetCardRegisterActive(bool btnActive, bool registerActive) {
    if (Node* area = Find("RegisterBtnArea")) area->SetActive(btnActive);
    if (Node* panel = Find("Register")) {
        Engine::Tweens::KillAll(*panel);
        // The tween just killed would have cleared this flag on completion. Left set, it would
        // make ToggleCardRegister and CloseCardRegister ignore every later tap.
        registerAnimating_ = false;
        panel->SetActive(registerActive);
        panel->scale = registerActive ? Vec2{1, 1} : Vec2{0.5f, 0.5f};
    }
}

bool PlayScene::CardRegisterOpen() const {
    Node* panel = Find("Register");
    return panel && panel->Active();
}

void PlayScene::ToggleCardRegister() {
    // Taps during the opening or closing animation are dropped, so two scale tweens do not run on
    // the panel together.
    if (registerAnimating_) return;
    Node* panel = Find("Register");
    if (!panel) return;
    if (panel->Active()) {
        CloseCardRegister();
        return;
    }
    panel->SetActive(true);
    panel->scale = {0, 0};
    registerAnimating_ = true;
    NodeHandle self = GetNodeHandle();
    Tween::Scale(*panel, 1.f, kRegisterOpen).SetEase(Ease::OutBack).OnComplete([self] {
        if (Node* n = self.Get())
            if (auto* s = n->GetComponent<PlayScene>()) s->registerAnimating_ = false;
    });
    // Every cell is refreshed as it opens (cards still to be played at full opacity).
    for (int i = 0; i < 52; ++i) {
        Node* cell = RegisterCell(i);
        if (!cell) continue;
        bool remaining = match && std::find(match->RemainingCards.begin(), match->RemainingCards.end(), i) !=
                                      match->RemainingCards.end();
        cell->opacity = remaining ? 1.f : kPlayedAlpha;
    }
}

// The panel stays active until the shrinking ends, so CardRegisterOpen still answers true during
// the animation.
void PlayScene::CloseCardRegister() {
    if (registerAnimating_) return;
    Node* panel = Find("Register");
    if (!panel || !panel->Active()) return;
    registerAnimating_ = true;
    NodeHandle self = GetNodeHandle();
    NodeHandle panelH = panel->Handle();
    // The panel and the scene are held by separate handles and tested separately, since either may
    // be gone when the tween completes.
    Tween::Scale(*panel, 0.f, kRegisterClose).SetEase(Ease::InCubic).OnComplete([self, panelH] {
        if (Node* p = panelH.Get()) {
            p->SetActive(false);
            // Back to the same resting scale that SetCardRegisterActive gives a closed panel; the
            // next opening starts from 0 in any case.
            p->scale = {0.5f, 0.5f};
        }
        if (Node* n = self.Get())
            if (auto* s = n->GetComponent<PlayScene>()) s->registerAnimating_ = false;
    });
}

// ---- top menu and hint ------------------------------------------------------------------------------------

void PlayScene::ToggleMenuButton(bool clickable) {
    // The button stays visible but dimmed and does not take taps while it is locked.
    if (Node* b = Find("TopMenu/MenuButton")) {
        b->Button().interactable = clickable;
        b->opacity = clickable ? 1.f : 0.55f;
    }
}

void PlayScene::ToggleNewGameButton(bool clickable) {
    if (Node* b = Find("TopMenu/NewGameButton")) {
        b->Button().interactable = clickable;
        b->opacity = clickable ? 1.f : 0.55f;
    }
}

Node* PlayScene::HintButton() const {
    return Find("HintButton");
}

void PlayScene::SetHintBtnActive(bool active) {
    if (Node* b = HintButton()) b->SetActive(active);
}

// The argument runs opposite to the two toggles above: true locks the button and shows its Off
// overlay. SetHintBtnActive hides the button altogether.
void PlayScene::ToggleHint(bool mask) {
    if (Node* b = HintButton()) {
        b->Button().interactable = !mask;
        if (Node* off = b->Find("Off")) off->SetActive(mask);
    }
}

bool PlayScene::IsTopScene() {
    auto* system = Quillmere::ScenesManager::SceneSystem::Instance();
    if (!system) return false;
    auto* layer = system->FindLayer(MySceneManager::kDefault);
    // The test is on the type, so it is true whenever a table of any kind is on top of the default
    // layer, even if it is not this one.
    return layer && dynamic_cast<PlayScene*>(layer->GetTopScene()) != nullptr;
}

void PlayScene::OnBackgroundClick() {
    if (view_) view_->BackgroundClicked();
}

void PlayScene::LeaveTable() {
    // The driver leaves first, while the match is still set. Then the view is taken off the match,
    // and the pointer is cleared last so that OnDestroyScene and the destructor do not touch a
    // match that may have been dropped.
    if (Misc::GamePlay* driver = Driver()) driver->LeaveMatch();
    if (match && view_ && match->Observer == static_cast<Data::TableObserver*>(view_.get()))
        match->Observer = nullptr;
    match = nullptr;
    // Clears the view's input handler, so a tap during the closing no longer reaches the match.
    if (view_) view_->SetInput(nullptr);
}

// Stops the running play but keeps the match and its observer, unlike LeaveTable.
void PlayScene::StopBeforeTransition() {
    if (Misc::GamePlay* driver = Driver()) driver->StopPlayround();
}

// ---- round banner ---------------------------------------------------------------------------------------

double PlayScene::ShowRoundBanner(bool tutorialRun) {
    // Returns how long the banner takes, so the caller can wait for it; 0 means that there is no
    // canvas and nothing is shown.
    Node* root = UICanvas();
    if (!root) return 0;
    PlayClip(&Spades::AudioConfig::Word);
    Node& banner = root->CreateChild("RoundBanner");
    banner.size = {900, 220};
    banner.Canvas().sortingOrder = (root->canvas ? root->canvas->sortingOrder : 0) + 40;
    // The banner lies over the whole table but lets taps through to what is beneath it.
    banner.Canvas().raycast = false;
    Node& bg = banner.CreateChild("Bg");
    bg.Stretch();
    bg.Image().sprite = "PlaySceneAtlas[banner]";
    Node& word = banner.CreateChild("Word");
    word.size = {760, 200};
    word.position = {0, 8};
    word.Image().sprite = tutorialRun ? "WellDone.png" : kRoundBannerWord;
    word.Image().preserveAspect = true;
    banner.scale = {0, 0};
    Sequence seq;
    seq.SetLink(banner.Handle());
    seq.Append(Tween::Scale(banner, 1.f, kBannerIn).SetEase(Ease::OutBack));
    seq.AppendInterval(kBannerHold);
    seq.Append(Tween::Scale(banner, 0.f, kBannerOut).SetEase(Ease::InBack).SetDelay(kBannerOutDelay));
    NodeHandle h = banner.Handle();
    // The banner removes itself at the end, so the caller has nothing to clean up.
    seq.AppendCallback([h] {
        if (Node* n = h.Get()) n->Destroy();
    });
    // In the tutorial the background also glows once, from half to full opacity and back in 1 s,
    // alongside the scaling.
    if (tutorialRun) {
        bg.opacity = 0.5f;
        Sequence fade;
        fade.SetLink(bg.Handle());
        fade.Append(Tween::Fade(bg, 1.f, 0.5));
        fade.Append(Tween::Fade(bg, 0.5f, 0.5));
    }
    // The delay set on the closing tween is part of the run and has to be in the sum, or a waiting
    // caller would go on before the banner is gone.
    return kBannerIn + kBannerHold + kBannerOutDelay + kBannerOut;
}

// ---- boards ---------------------------------------------------------------------------------------------

Node* PlayScene::TeamBoard(bool ourTeam) const {
    return Find(ourTeam ? "TeamBoards/OurBidHolder" : "TeamBoards/TheirBidHolder");
}

// Writes the three lines of a team's board and returns the seconds the pulse takes, or 0 when none
// is asked for or the board is missing or hidden.
float PlayScene::ShowBoardLines(bool ourTeam, const Data::BoardLines& lines, bool pulse) {
    Node* board = TeamBoard(ourTeam);
    if (!board) return 0;
    auto apply = [&](const char* name, const Data::BoardLine& line, bool isKey) {
        Node* n = board->Find(name);
        if (!n) return;
        n->SetActive(line.Visible);
        if (isKey) {
            // The caption is a localization key, so the literal text is emptied; the other two
            // lines are given as finished text.
            n->Text().key = line.Text;
            n->Text().text.clear();
        } else {
            n->Text().text = line.Text;
        }
    };
    apply("row", lines.row, false);
    apply("row1", lines.row1, true);
    apply("row2", lines.row2, false);
    // Without a caption the value takes the whole box.
    if (Node* row2 = board->Find("row2")) {
        // With a caption the value moves down by 18, gets a smaller box and drops from size 50 to
        // 44 to make room for it.
        row2->position.y = lines.row1.Visible ? -18.f : 0.f;
        row2->size.y = lines.row1.Visible ? -44.f : -8.f;
        row2->Text().size = lines.row1.Visible ? 44.f : 50.f;
    }
    if (!pulse || !board->Active()) return 0;
    return static_cast<float>(Pulse(*board));
}

// Prepares a board for a new round and returns the time to wait: 0.1 s when it grows in, 0 when it
// is hidden, missing or simply switched on.
float PlayScene::BoardNewRound(bool ourTeam, const Data::BoardLines& lines, bool grow, bool hidden) {
    Node* board = TeamBoard(ourTeam);
    if (!board) return 0;
    // Written before the board is shown and without a pulse, so the old round's text does not
    // flash up and no second animation competes with the growth.
    ShowBoardLines(ourTeam, lines, false);
    if (hidden) {
        board->SetActive(false);
        return 0;
    }
    board->SetActive(true);
    if (!grow) return 0;
    Engine::Tweens::KillAll(*board);
    board->scale = {0, 0};
    Tween::Scale(*board, 1.f, 0.1).SetEase(Ease::OutBack);
    return 0.1f;
}

void PlayScene::ShowBoardsArea(bool show) {
    if (Node* n = Find("TeamBoards")) n->SetActive(show);
}

void PlayScene::SetBagCountersVisible(bool visible) {
    if (Node* n = Find("ScoreBoard/OurBag")) n->SetActive(visible);
    if (Node* n = Find("ScoreBoard/TheirBag")) n->SetActive(visible);
}

// This and the next two methods read back what the nodes display, not the match's values; a
// missing node gives an empty string.
std::string PlayScene::MatchPointText() const {
    Node* n = Find("ScoreBoard/MatchPointBox/Text");
    return n ? n->Text().text : std::string{};
}
std::string PlayScene::ScoreText(bool ourTeam) const {
    Node* n = Find(ourTeam ? "ScoreBoard/OurScoreBox/Text" : "ScoreBoard/TheirScoreBox/Text");
    return n ? n->Text().text : std::string{};
}
std::string PlayScene::BagText(bool ourTeam) const {
    Node* n = Find(ourTeam ? "ScoreBoard/OurBag/Text" : "ScoreBoard/TheirBag/Text");
    return n ? n->Text().text : std::string{};
}

// ---- bid dialog highlight and table style ---------------------------------------------------------------

std::function<void()> PlayScene::HighLightBidDialog(Node* dialog) {
    // Lifts the score board, the avatars, the player's hand and the team boards above the dialog's
    // dimming. The returned function undoes it and has to be run, or the nodes stay on top.
    Node* root = UICanvas();
    int order = (root && root->canvas ? root->canvas->sortingOrder : 0) + 10;
    // The nearest canvas, starting at the dialog itself, decides the order; the root's is just the
    // fallback. A dialog at 30 with a Dim canvas at 35 gives max(40, 45) = 45.
    for (Node* n = dialog; n; n = n->Parent())
        if (n->canvas) {
            order = n->canvas->sortingOrder + 10;
            break;
        }
    if (dialog)
        if (Node* c = dialog->FindDescendant("Dim"); c && c->canvas)
            order = std::max(order, c->canvas->sortingOrder + 10);
    std::vector<NodeHandle> lifted;
    for (const char* path : {"ScoreBoard", "Seats/Seat0/Avatar", "Seats/Seat1/Avatar", "Seats/Seat2/Avatar",
                             "Seats/Seat3/Avatar", "Seats/Seat0/Hand", "TeamBoards"}) {
        Node* n = Find(path);
        // A node that already has its own canvas is left alone. The restore function drops the
        // canvas of each node in the list, so listing this one would destroy a canvas that was not
        // added here.
        if (!n || n->canvas) continue;
        n->Canvas().sortingOrder = order;
        // The lifted nodes are there to be seen; taps on them are not caught.
        n->Canvas().raycast = false;
        lifted.push_back(n->Handle());
    }
    return [lifted] {
        // The handles skip nodes that were destroyed while the dialog was open.
        for (const NodeHandle& h : lifted)
            if (Node* n = h.Get()) n->canvas.reset();
    };
}

void PlayScene::SetTableStyle(const std::string& style) {
    if (Node* bg = Find("Background")) bg->Image().sprite = style;
}

// ======================================================================================================
// PlayScene_Team

void PlayScene_Team::Start() {
    // From here on other code finds this table through Instance.
    Instance = this;
    BaseStart();
    if (const Data::GameData* g = Settings()) SetTableStyle(g->GetAppliedBackgroundStyle());
    // The hint button starts locked; it has to be unlocked later through ToggleHint(false).
    ToggleHint(true);
    if (tutorial()) {
        // The teaching round: the tutorial layout brings the tips; the boards stay empty; the driver
        // starts once every tip has been made due again.
        Node* root = UICanvas();
        Node* layout = root ? Quillmere::Helpers::LoaderHelper::Instance().InstantiateTemplate(
                                  Misc::Tutorial::kAddress, root)
                            : nullptr;
        Misc::Tutorial* tips = layout ? layout->GetComponent<Misc::Tutorial>() : nullptr;
        // A tutorial layout without the component gets one here, so the tips can run either way.
        if (layout && !tips) tips = &layout->AddComponent<Misc::Tutorial>();
        UpdateBoard(true);
        UpdateBag(true);
        auto begin = [this] {
            // Runs as the callback of StartPlay, or directly when the tutorial layout could not be
            // created, so the driver starts in both cases.
            services_.driver.StartDriver(*this);
            ToggleNewGameButton(false);
        };
        if (tips)
            tips->StartPlay(begin);
        else
            begin();
    } else {
        services_.driver.StartDriver(*this);
    }
    // The driver plays the current record's match; the boards show it.
    if (!match)
        if (Data::GameData* g = Data::GameData::Instance())
            if (Data::Game* current = g->GetCurrentGame()) match = current->ExistingMatch();
    // Comes after the match is known, because UpdateBoard leaves the texts as they are without
    // one. The tutorial's boards were already set before its driver started.
    if (!tutorial()) {
        UpdateBoard(false);
        UpdateBag(false);
    }
}

void PlayScene_Team::UpdateBoard(bool clear) {
    // The tutorial wins over the clear flag: its score boxes stay blank rather than showing 0.
    if (tutorial()) {
        SetText("ScoreBoard/MatchPointBox/Text", "");
        SetText("ScoreBoard/OurScoreBox/Text", "");
        SetText("ScoreBoard/TheirScoreBox/Text", "");
        return;
    }
    if (clear) {
        SetText("ScoreBoard/MatchPointBox/Text", "0");
        SetText("ScoreBoard/OurScoreBox/Text", "0");
        SetText("ScoreBoard/TheirScoreBox/Text", "0");
        return;
    }
    // The cast gives null for no match as well as for a match of another kind; in both cases the
    // old texts remain.
    auto* tm = dynamic_cast<Data::TeamMatch*>(match);
    if (!tm || !tm->OurTeam || !tm->TheirTeam) return;
    SetText("ScoreBoard/MatchPointBox/Text", std::to_string(tm->MatchPoint));
    SetText("ScoreBoard/OurScoreBox/Text", std::to_string(tm->OurTeam->MatchScoreDisplay));
    SetText("ScoreBoard/TheirScoreBox/Text", std::to_string(tm->TheirTeam->MatchScoreDisplay));
}

void PlayScene_Team::UpdateBag(bool clear) {
    auto* tm = dynamic_cast<Data::TeamMatch*>(match);
    // Whether the counters are visible follows the match's sandbag rule even when clearing.
    if (tm) SetBagCountersVisible(tm->SandbagEnabled);
    // Unlike UpdateBoard, a missing match or team shows 0 here instead of keeping the old text.
    if (clear || !tm || !tm->OurTeam || !tm->TheirTeam) {
        SetText("ScoreBoard/OurBag/Text", "0");
        SetText("ScoreBoard/TheirBag/Text", "0");
        return;
    }
    SetText("ScoreBoard/OurBag/Text", std::to_string(tm->OurTeam->Sandbag));
    SetText("ScoreBoard/TheirBag/Text", std::to_string(tm->TheirTeam->Sandbag));
}

Engine::Routine PlayScene_Team::WaitPlayerEffect() {
    // Opponents are searched for just when the table is the multi-team kind and its match is a
    // multiplayer one.
    return Introduction(GetNodeHandle(), Multi() && match && match->Multiplayer, tutorial());
}

// Takes a handle instead of the scene because the routine is suspended for seconds at a time and
// the table may close meanwhile. After a wait the scene is looked up again before it is used, and
// the routine ends if it is gone.
Engine::Routine PlayScene_Team::Introduction(NodeHandle self, bool multiplayer, bool tutorialRun) {
    auto scene = [self]() -> PlayScene_Team* {
        Node* n = self.Get();
        return n ? n->GetComponent<PlayScene_Team>() : nullptr;
    };
    PlayScene_Team* s = scene();
    if (!s) co_return;
    // 1. Everything that will appear is hidden; the score board goes beneath the rest.
    std::array<Vec2, 4> homes{};
    for (int i = 0; i < 4; ++i) {
        if (Node* a = s->Find(fmt::format("Seats/Seat{}/Avatar", i).c_str())) {
            // The layout position is noted before anything moves; it is where the avatar flies
            // back to in step 4.
            homes[static_cast<std::size_t>(i)] = a->position;
            a->SetActive(false);
        }
        if (Node* nm = s->Find(fmt::format("Seats/Seat{}/Name", i).c_str())) nm->SetActive(false);
    }
    for (const char* path : {"ScoreBoard/MatchPointBox", "ScoreBoard/OurScoreBox", "ScoreBoard/TheirScoreBox",
                             "TeamBoards/OurBidHolder", "TeamBoards/TheirBidHolder", "RoundStart"})
        if (Node* n = s->Find(path)) n->SetActive(false);
    // -1 stands for a score board that was not found, and the restoring after the flights is then
    // skipped.
    int boardIndex = -1;
    if (Node* board = s->Find("ScoreBoard")) {
        boardIndex = board->SiblingIndex();
        board->SetSiblingIndex(1);  // just above the felt
    }

    // 2. The multi-team table first looks for opponents.
    if (multiplayer) {
        co_await Engine::Seconds(1.0);
        co_await MatchingScene::Run();
    }

    // 3.
    co_await Engine::Seconds(0.5);
    PlayClip(&Spades::AudioConfig::Exhibit);
    if (!(s = scene())) co_return;
    if (Node* burst = s->Find("RoundStart")) {
        burst->SetActive(true);
        burst->scale = {0.6f, 0.6f};
        Tween::Scale(*burst, 1.f, 0.3).SetEase(Ease::OutBack);
        // A full turn every 8 s, repeated without end, so it has to be killed explicitly in step
        // 5.
        Tween::Rotate(*burst, burst->rotation - 360.f, 8.0).SetLoops(-1);
    }

    // 4. The seat frames, a team at a time: human and partner, then seats 1 and 3.
    constexpr double kAppear = 0.3 + 0.15;
    constexpr double kFly = 0.5;
    constexpr double kHolderFly = 0.6;
    constexpr double kHolderShake = 0.3;
    // The first pair is the player's team and the second the opponents, which is why t == 0 picks
    // our board and our score box below.
    const std::array<std::array<int, 2>, 2> teams{{{0, 2}, {1, 3}}};
    for (int t = 0; t < 2; ++t) {
        if (!(s = scene())) co_return;
        Node* burst = s->Find("RoundStart");
        // Without the burst node a fixed point stands in as the place from which the frames start.
        Vec2 centre = burst ? burst->WorldPosition() : Vec2{540, 1200};
        for (int k = 0; k < 2; ++k) {
            int seat = teams[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)];
            Node* a = s->Find(fmt::format("Seats/Seat{}/Avatar", seat).c_str());
            if (!a) continue;
            a->SetActive(true);
            // The two partners appear side by side, 230 to the left and right of the centre,
            // before they fly apart to their seats.
            a->SetWorldPosition(centre + Vec2{k == 0 ? -230.f : 230.f, 0});
            a->scale = {0.3f, 0.3f};
            Tween::Scale(*a, 1.f, 0.3).SetEase(Ease::OutBack);
            // The name stays hidden until the avatar has landed, 0.45 + 0.5 = 0.95 s after it
            // appears.
            NodeHandle nameH;
            if (Node* nm = s->Find(fmt::format("Seats/Seat{}/Name", seat).c_str())) nameH = nm->Handle();
            Tween::Move(*a, homes[static_cast<std::size_t>(seat)], kFly)
                .SetDelay(kAppear)
                .SetEase(Ease::InOutQuad)
                .OnComplete([nameH] {
                    if (Node* nm = nameH.Get()) nm->SetActive(true);
                });
        }
        if (Node* holder = s->TeamBoard(t == 0)) {
            // Read before the holder is moved to the centre; afterwards its layout position would
            // be lost.
            Vec2 home = holder->position;
            holder->SetActive(true);
            holder->scale = {1, 1};
            holder->SetWorldPosition(centre);
            Sequence seq;
            seq.SetLink(holder->Handle());
            seq.AppendInterval(kAppear);
            seq.Append(Tween::Move(*holder, home, kHolderFly).SetEase(Ease::OutQuad));
            // The shake has four equal steps of 0.3 / 4 = 0.075 s: 14 right, 14 left, 6 right,
            // then exactly home, so no offset is left over.
            const double step = kHolderShake / 4;
            seq.Append(Tween::MoveX(*holder, home.x + 14, step));
            seq.Append(Tween::MoveX(*holder, home.x - 14, step));
            seq.Append(Tween::MoveX(*holder, home.x + 6, step));
            seq.Append(Tween::MoveX(*holder, home.x, step));
        }
        // Waits for the longer of the two flights: 0.45 + max(0.5, 0.6) + 0.3 = 1.35 s a team, so
        // the second team starts when the first has settled.
        co_await Engine::Seconds(kAppear + std::max(kFly, kHolderFly) + kHolderShake);
        if (!(s = scene())) co_return;
        // The team's score box shows and its bid holder hides (the reverse in the tutorial).
        if (Node* box = s->Find(t == 0 ? "ScoreBoard/OurScoreBox" : "ScoreBoard/TheirScoreBox"))
            box->SetActive(!tutorialRun);
        if (Node* holder = s->TeamBoard(t == 0)) holder->SetActive(tutorialRun);
    }
    // Puts the score board back in its old place among its siblings now that nothing flies over it
    // any more.
    if (Node* board = s->Find("ScoreBoard"); board && boardIndex >= 0) board->SetSiblingIndex(boardIndex);

    // 5.
    if (Node* burst = s->Find("RoundStart")) {
        Engine::Tweens::KillAll(*burst);
        burst->SetActive(false);
    }
    // The tutorial has no match point to show, so its introduction ends here.
    if (tutorialRun) co_return;

    // 6. The match point pops up.
    if (Node* box = s->Find("ScoreBoard/MatchPointBox")) {
        box->SetActive(true);
        // Starts flat and unfolds in height to 1.2 and back to 1. That takes 0.3 + 0.2 = 0.5 s and
        // is over within the 1 s wait below.
        box->scale = {1, 0};
        Sequence seq;
        seq.SetLink(box->Handle());
        seq.Append(Tween::ScaleY(*box, 1.2f, 0.3));
        seq.Append(Tween::ScaleY(*box, 1.f, 0.2));
    }
    co_await Engine::Seconds(1.0);
}

Node* PlayScene_Team::LoadBidDialog() {
    return Misc::LoadBidDialog(*this, false);
}

// Gives PlayScene_MultiTeam a way to the common lifting without the redeal step that the next
// method adds.
std::function<void()> PlayScene_Team::HighLightBidDialog_Base(Node* dialog) {
    return PlayScene::HighLightBidDialog(dialog);
}

std::function<void()> PlayScene_Team::HighLightBidDialog(Node* dialog) {
    auto restore = HighLightBidDialog_Base(dialog);
    // The partnership dialog's redeal element is lifted with the rest.
    Node* redeal = dialog ? dialog->FindDescendant("Redeal") : nullptr;
    // With no redeal element, or one that has its own canvas already, there is nothing more to
    // undo and the common restore function is enough.
    if (!redeal || redeal->canvas) return restore;
    redeal->Canvas().sortingOrder = GetLayer() + 41;
    NodeHandle h = redeal->Handle();
    // Wraps the common restore function, so the caller still has a single function to run for
    // everything that was lifted.
    return [restore, h] {
        restore();
        if (Node* n = h.Get()) n->canvas.reset();
    };
}

void PlayScene_Team::SetTableStyle(const std::string& style) {
    // A style that belongs to a theme event yields a picture and an atlas; an empty result means a
    // plain table style.
    std::optional<ThemeEventTable> event = services_.themeEvents.EventTable(style);
    auto sprite = [&](const char* path, const std::string& s) {
        if (Node* n = Find(path)) n->Image().sprite = s;
    };
    if (event) {
        const std::string& atlas = event->atlas;
        sprite("Background", event->picture);
        sprite("BgIcon", atlas + "[bg_icon]");
        sprite("ScoreBoard/Board", atlas + "[HeadBG]");
        sprite("ScoreBoard/Shadow", atlas + "[HeadShadow]");
        sprite("ScoreBoard/MatchPointBox", atlas + "[matchpointBG]");
        sprite("DepthLayers/RegisterDepth", atlas + "[HeadBG]");
        sprite("DepthLayers/HintDepth", atlas + "[HeadBG]");
        // The depth layers belong to the event look and are hidden again for a plain style, so
        // their sprites need no reset there.
        if (Node* d = Find("DepthLayers")) d->SetActive(true);
        return;
    }
    // Sets the same five sprites as the event branch, so a change from an event table to a plain
    // one leaves nothing of the event behind.
    sprite("Background", style);
    sprite("BgIcon", "table_icon");
    sprite("ScoreBoard/Board", "PlaySceneAtlas[di_up]");
    sprite("ScoreBoard/Shadow", "PlaySceneAtlas[di_up_shadow]");
    sprite("ScoreBoard/MatchPointBox", "PlaySceneAtlas[di]");
    if (Node* d = Find("DepthLayers")) d->SetActive(false);
}

// ======================================================================================================
// PlayScene_MultiTeam

Node* PlayScene_MultiTeam::LoadBidDialog() {
    // Differs from the partnership table in the flag alone, which asks for the multi-team form of
    // the dialog.
    return Misc::LoadBidDialog(*this, true);
}

std::function<void()> PlayScene_MultiTeam::HighLightBidDialog(Node* dialog) {
    return HighLightBidDialog_Base(dialog);
}

// Registers the types by the names under which the layouts refer to them; it has to run before a
// table layout is opened. The services are handed on to each table that is created.
void RegisterPlayScenes(const Misc::PlayServices& services) {
    Misc::RegisterTutorialComponents();
    RegisterRoundResultScenes();
    Quillmere::ScenesManager::RegisterSceneType<PlayScene_Team>("PlayScene_Team", services);
    Quillmere::ScenesManager::RegisterSceneType<PlayScene_MultiTeam>("PlayScene_MultiTeam", services);
}

void UnregisterPlayScenes() {
    // Takes back the two table types; the tutorial and result registrations made above stay in
    // place.
    Engine::UnregisterComponent("PlayScene_Team");
    Engine::UnregisterComponent("PlayScene_MultiTeam");
}

}  // namespace Spades::Scenes
