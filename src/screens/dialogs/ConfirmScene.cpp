/*
 * Drives the confirmation, blind-nil, new-game and network-error popups from one class over
 * several layouts. An opener pops the screen up, fills in its texts, binds the buttons and the
 * back key to one shared answer function, and calls Arrange to fit the panel to what is shown.
 * Button handlers hold a node handle and go through Resolve, so a tap that comes after the dialog
 * has gone does nothing. The answered_ flag makes a closing dialog take one answer, and it is set
 * before outside code runs. The new-match paths change the game data first and then open the play
 * screen.
 */
#include "screens/dialogs/ConfirmScene.h"

#include <algorithm>

#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Tween.h"
#include "platform/Device.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/TransitionScene.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;
using Quillmere::Localization::GetText;
using Quillmere::ScenesManager::BaseScene;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;
using Quillmere::ScenesManager::TransitionScene;

namespace {
constexpr const char* kTag = "ConfirmScene";

// The dialog panel's fixed parts around its content (scene units).
constexpr float kTitleArea = 190;  // top edge to the content
constexpr float kButtonGap = 50;   // content to the button row
constexpr float kMinDescHeight = 160;
constexpr float kDescPadding = 40;

// Held as a handle, so it does not keep the dialog alive; read it through NetWorkErrorScene, which
// checks it.
NodeHandle g_networkDialog;

// Null when the node is gone, is being destroyed or has no ConfirmScene. Callbacks must use this
// instead of a stored pointer.
ConfirmScene* Resolve(NodeHandle handle) {
    Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<ConfirmScene>() : nullptr;
}

// Width of the widest line a text would wrap to, and its height, when the app can measure text.
std::optional<Engine::Vec2> Measure(const Node& node, const std::string& text) {
    auto* system = Quillmere::ScenesManager::SceneSystem::Instance();
    // Without a scene system, a text part or any text there is no measurement, and Arrange then
    // keeps the height the node already has.
    if (!system || !node.text || text.empty()) return std::nullopt;
    return system->App().MeasureText(text, *node.text, node.RectSize().x);
}
}  // namespace

ConfirmScene::PlayScreens& ConfirmScene::Screens() {
    // One instance for the whole program, made on first use, so addresses or an open function set
    // here hold for each later match.
    static PlayScreens screens;
    return screens;
}

ConfirmScene* ConfirmScene::NetWorkErrorScene() {
    ConfirmScene* scene = Resolve(g_networkDialog);
    // A stale handle is cleared as soon as it is noticed, so a dialog that went away without
    // CloseScaleOut does not block the next one.
    if (!scene) g_networkDialog = {};
    return scene;
}

void ConfirmScene::Awake() {
    Node& self = GetNode();
    // A part the layout lacks becomes an empty handle; users of these fields test Get() before
    // touching the node.
    auto handleOf = [&self](const char* path) {
        Node* n = self.Find(path);
        return n ? n->Handle() : NodeHandle{};
    };
    _root = handleOf("Root");
    _icon = handleOf("Root/Content/Icon");
    _icon_up_span = handleOf("Root/Content/IconUpSpan");
    _icon_down_span = handleOf("Root/Content/IconDownSpan");
    // Every button of a dialog clicks.
    std::vector<Node*> stack{&self};
    // Walks the whole tree with its own stack and does not test for active nodes, so buttons that
    // are hidden now and shown later also click.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->button) ButtonSound::Attach(*n);
        for (const auto& c : n->Children()) stack.push_back(c.get());
    }
}

void ConfirmScene::Bind(const std::string& path, std::function<void()> onClick) {
    Node* button = GetNode().Find(path);
    // A missing button is logged and skipped, and the rest of the dialog still works. Binding a
    // path again replaces its earlier handler.
    if (!button) {
        MyLogger::LogWarn(kTag, "The dialog has no button '" + path + "'");
        return;
    }
    button->Button().onClick = std::move(onClick);
}

void ConfirmScene::SetLabel(const std::string& path, const std::string& label) {
    Node* button = GetNode().Find(path);
    if (!button) return;
    // The label also decides whether the button is shown, so Arrange has to run after the labels
    // are set.
    button->SetActive(!label.empty());
    if (Node* text = button->Find("Label")) {
        // The layout's text key is cleared so that the label passed in is what the node shows.
        text->Text().key.clear();
        text->Text().text = label;
    }
}

// Stacks the content's active children from its top and fits the panel around them; a row of two
// buttons becomes one centred button when one of them is hidden.
void ConfirmScene::Arrange() {
    Node* root = _root.Get();
    if (!root) return;
    if (Node* desc = root->Find("Content/Desc")) {
        // No text, no room for it.
        desc->SetActive(!desc->DisplayText().empty());
        // The measured text gets 40 units of padding but never less than 160 in all: a text 100
        // high gives 160, one 200 high gives 240.
        float height = desc->size.y;
        if (auto measured = Measure(*desc, desc->DisplayText()))
            height = std::max(kMinDescHeight, measured->y + kDescPadding);
        desc->SetRectSize({desc->RectSize().x, height});
    }
    float content = 0;
    if (Node* box = root->Find("Content")) {
        // Each child is anchored and pivoted at its top, so its y is minus the heights above it.
        // Active children 120 and 240 high land at 0 and -120 and make the content 360 high;
        // hidden ones take no room.
        for (const auto& child : box->Children()) {
            if (!child->Active()) continue;
            child->anchorMin.y = child->anchorMax.y = 1;
            child->pivot.y = 1;
            child->position.y = -content;
            content += child->RectSize().y;
        }
        box->SetRectSize({box->RectSize().x, content});
    }
    float buttons = 0;
    Node* row = root->Find("Buttons");
    // The row's own y offset counts as part of its space. A row 140 high at y 50 needs 140 + 50 +
    // 50 = 240, so with a content of 360 the panel becomes 190 + 360 + 240 = 790 high.
    if (row) buttons = row->RectSize().y + row->position.y + kButtonGap;
    root->SetRectSize({root->RectSize().x, kTitleArea + content + buttons});
    // A row of one or two buttons is centred on what is shown.
    if (row && row->ChildCount() <= 2) {
        std::vector<Node*> shown;
        for (const auto& child : row->Children())
            if (child->Active()) shown.push_back(child.get());
        float gap = 40;
        // Starting at minus one gap leaves one gap fewer than buttons. Two buttons 300 wide give a
        // total of 640 and start at -320; with centred pivots they sit at -170 and 170. A single
        // one gives 300 and sits at 0.
        float total = -gap;
        for (Node* b : shown) total += b->RectSize().x + gap;
        float x = -total / 2;
        for (Node* b : shown) {
            float w = b->RectSize().x;
            b->anchorMin.x = b->anchorMax.x = 0.5f;
            // The position is that of the pivot, so the pivot's share of the width is added to the
            // left edge.
            b->position.x = x + w * (b->pivot.x);
            x += w + gap;
        }
    }
}

ConfirmScene* ConfirmScene::OnStart(const std::string& title, const std::string& desc, const std::string& yes,
                                    const std::string& no, Callback callback, bool closeOnClick) {
    Node& self = GetNode();
    if (Node* t = self.Find("Root/Title")) {
        t->Text().key.clear();
        t->Text().text = title;
    }
    if (Node* d = self.Find("Root/Content/Desc")) {
        d->Text().key.clear();
        d->Text().text = desc;
    }
    SetLabel("Root/Buttons/Yes", yes);
    SetLabel("Root/Buttons/No", no);
    // The Yes, No and back-key handlers each copy the answer function; the shared pointer gives
    // them one callback with one state.
    auto shared = std::make_shared<Callback>(std::move(callback));
    NodeHandle me = GetNodeHandle();
    auto answer = [me, shared, closeOnClick](const std::string& label) {
        ConfirmScene* scene = Resolve(me);
        if (!scene || scene->answered_) return;
        // Set before the callback runs, so a second tap or a nested call cannot answer again.
        // Without closeOnClick the flag stays clear and the callback runs on each tap.
        if (closeOnClick) scene->answered_ = true;
        if (*shared) (*shared)(label);
        // The callback may have closed or destroyed the dialog, so it is resolved again before
        // closing.
        if (closeOnClick)
            if (ConfirmScene* still = Resolve(me)) still->CloseScaleOut();
    };
    Bind("Root/Buttons/Yes", [answer, yes] { answer(yes); });
    Bind("Root/Buttons/No", [answer, no] { answer(no); });
    OnEscClick = [answer, no] { answer(no); };
    Arrange();
    return this;
}

void ConfirmScene::SetIcon(const std::string& icon, const std::string& text) {
    // The icon decides for the whole group: without it the spacers and the caption are hidden too,
    // even when a caption text is given.
    bool shown = !icon.empty();
    if (Node* n = _icon.Get()) {
        n->SetActive(shown);
        if (shown) n->Image().sprite = icon;
    }
    if (Node* n = _icon_up_span.Get()) n->SetActive(shown);
    if (Node* n = _icon_down_span.Get()) n->SetActive(shown);
    if (Node* caption = GetNode().Find("Root/Content/IconText")) {
        caption->SetActive(shown && !text.empty());
        caption->Text().key.clear();
        caption->Text().text = text;
    }
    // The icon, spacers and caption are part of the content's height, so the panel is fitted again
    // after OnStart has already done it once.
    Arrange();
}

void ConfirmScene::OnBlindNil(std::function<void()> blindNilCallback, std::function<void()> seeCardCallback,
                              std::function<void()> callback) {
    struct Answers {
        std::function<void()> blindNil, seeCards, done;
    };
    auto answers = std::make_shared<Answers>(
        Answers{std::move(blindNilCallback), std::move(seeCardCallback), std::move(callback)});
    NodeHandle me = GetNodeHandle();
    // The offer is answered once: a second tap before the caller closes it does nothing.
    auto answer = [me, answers](int choice) {
        ConfirmScene* scene = Resolve(me);
        if (!scene || scene->answered_) return;
        // Set before the callbacks, which may close the dialog; nothing after this point touches
        // the scene.
        scene->answered_ = true;
        // Turning the offer off is stored first, then takes the same path as seeing the cards, so
        // the callbacks already find the setting changed.
        if (choice == 2) Data::GameData::Get().BlindNil = false;
        const auto& first = choice == 0 ? answers->blindNil : answers->seeCards;
        if (first) first();
        if (answers->done) answers->done();
    };
    Bind("Root/Buttons/BlindNil", [answer] { answer(0); });
    Bind("Root/Buttons/SeeCards", [answer] { answer(1); });
    Bind("Root/Buttons/TurnOff", [answer] { answer(2); });
    // The back key looks at the cards: the safe answer that loses nothing.
    OnEscClick = [answer] { answer(1); };
    Arrange();
}

void ConfirmScene::OnNewGame() {
    NodeHandle me = GetNodeHandle();
    auto choose = [me](bool multiplayer) {
        ConfirmScene* scene = Resolve(me);
        if (!scene || scene->answered_) return;
        scene->answered_ = true;
        // The warning opens before the chooser closes. Opening it may affect this screen, hence
        // the second lookup.
        ShowNewGameConfirm(multiplayer);
        if (ConfirmScene* still = Resolve(me)) still->CloseScaleOut();
    };
    auto close = [me] {
        ConfirmScene* scene = Resolve(me);
        if (!scene || scene->answered_) return;
        scene->answered_ = true;
        scene->CloseScaleOut();
    };
    Bind("Root/Modes/Single", [choose] { choose(false); });
    Bind("Root/Modes/Multi", [choose] { choose(true); });
    Bind("Root/Close", close);
    OnEscClick = close;
}

// Built on the text confirmation: OnStart binds and closes, and the callback only starts a match
// when the label equals the new_game text. Cancel and the back key bring the other label and just
// close. The match starts before the dialog begins to close.
void ConfirmScene::OnNewGameConfirm(bool multiplayer) {
    std::string yes = GetText("new_game");
    OnStart(GetText("new_game_title"), GetText("new_game_confirm_desc"), yes, GetText("cancel"),
            [yes, multiplayer](const std::string& label) {
                if (label != yes) return;
                if (multiplayer)
                    StartMultiplayer();
                else
                    StartSinglePlayer();
            });
    SetIcon(multiplayer ? "CommonAtlas[icon_multi]" : "CommonAtlas[icon_single]",
            GetText(multiplayer ? "multiplayer" : "signleplayer"));
}

bool ConfirmScene::CloseScaleOut() {
    MySceneManager* layer = Manager();
    if (!layer) return false;
    // Forgotten before the closing effect starts: the node still exists while it shrinks, and
    // would otherwise count as open and keep PopNetworkError from showing a new dialog.
    if (NetWorkErrorScene() == this) g_networkDialog = {};
    return layer->Close(this, {}, SceneEffects::ScaleOut());
}

// ---- Opening
// -----------------------------------------------------------------------------------------------

ConfirmScene* ConfirmScene::Show(const std::string& title, const std::string& desc, const std::string& yes,
                                 const std::string& no, Callback callback, bool closeOnClick) {
    auto* scene = MySceneManager::GetDefault().Popup<ConfirmScene>(kAddress, SceneEffects::ScaleIn());
    if (!scene) return nullptr;
    return scene->OnStart(title, desc, yes, no, std::move(callback), closeOnClick);
}

ConfirmScene* ConfirmScene::ShowNewGame() {
    auto* scene = MySceneManager::GetDefault().Popup<ConfirmScene>(kNewGameAddress, SceneEffects::ScaleIn());
    if (scene) scene->OnNewGame();
    return scene;
}

ConfirmScene* ConfirmScene::ShowNewGameConfirm(bool multiplayer) {
    auto* scene = MySceneManager::GetDefault().Popup<ConfirmScene>(kAddress, SceneEffects::ScaleIn());
    if (scene) scene->OnNewGameConfirm(multiplayer);
    return scene;
}

ConfirmScene* ConfirmScene::PopNetworkError(bool offline, std::function<void()> OnSuccess) {
    // While one dialog is open the call changes nothing: the open dialog keeps its own texts and
    // its own OnSuccess.
    if (NetWorkErrorScene()) return nullptr;
    auto* scene = MySceneManager::GetDefault().Popup<ConfirmScene>(kNetworkAddress, SceneEffects::ScaleIn());
    if (!scene) return nullptr;
    g_networkDialog = scene->GetNodeHandle();
    scene->onSuccess_ = std::move(OnSuccess);
    std::string second = GetText(offline ? "signleplayer" : "close");
    Node& self = scene->GetNode();
    if (Node* d = self.Find("Root/Content/Desc")) {
        d->Text().key.clear();
        d->Text().text = GetText(offline ? "check_network_desc2" : "check_network_desc");
    }
    scene->SetLabel("Root/Buttons/Retry", GetText("retry"));
    scene->SetLabel("Root/Buttons/Second", second);
    NodeHandle me = scene->GetNodeHandle();
    // Retry does its own answered_ check, because a failed attempt must leave the dialog open for
    // another.
    scene->Bind("Root/Buttons/Retry", [me] {
        if (ConfirmScene* s = Resolve(me)) s->Retry();
    });
    auto secondAction = [me, offline] {
        ConfirmScene* s = Resolve(me);
        if (!s || s->answered_) return;
        s->answered_ = true;
        // The dialog starts closing before the match starts, so its handle is already released if
        // that path needs the dialog again.
        s->CloseScaleOut();
        if (offline) StartSinglePlayer();
    };
    scene->Bind("Root/Buttons/Second", secondAction);
    scene->OnEscClick = secondAction;
    scene->Arrange();
    return scene;
}

void ConfirmScene::Retry() {
    if (answered_) return;
    // Without a connection answered_ stays false, so the player can retry as often as needed or
    // choose the second button.
    if (!Platform::IsInternetReachable()) {
        Shake();
        return;
    }
    answered_ = true;
    // Moved out of the dialog first, so the function stays valid whatever closing does to this
    // object. It runs last and may open another dialog.
    auto success = std::move(onSuccess_);
    CloseScaleOut();
    if (success) success();
}

void ConfirmScene::Shake() {
    Node* root = _root.Get();
    if (!root) return;
    // Stops tweens still running on the panel, such as those of an earlier shake, which would
    // fight over the same scale and opacity.
    Engine::Tweens::KillAll(*root);
    Sequence seq;
    // Each Join runs beside the tween appended before it: the panel shrinks for 0.3 s while it
    // fades out in the first 0.1 s, then grows and fades in together for 0.3 s, 0.6 s in all.
    seq.Append(Tween::Scale(*root, 0.0f, kShakeShrink).SetEase(Engine::Ease::Linear))
        .Join(Tween::Fade(*root, 0.0f, kShakeFadeOut))
        .Append(Tween::Scale(*root, 1.0f, kShakeGrow).SetEase(Engine::Ease::OutBack))
        .Join(Tween::Fade(*root, 1.0f, kShakeGrow));
    seq.SetLink(root->Handle());
}

// ---- New matches ------------------------------------------------------------------------------------------

void ConfirmScene::OpenPlayScreen(const std::string& address) {
    PlayScreens& screens = Screens();
    // A function set in Screens() replaces the curtain switch entirely; it must open the screen
    // itself.
    if (screens.open) {
        screens.open(address);
        return;
    }
    TransitionScene::DelayTransition<BaseScene>(address);
}

void ConfirmScene::StartSinglePlayer() {
    Data::GameData& data = Data::GameData::Get();
    // The order matters: mode first, then the new match, and the screen last, so that it opens on
    // data already set up.
    data.SwitchToTeamGame();
    data.StartNewMatch();
    OpenPlayScreen(Screens().team);
}

void ConfirmScene::StartMultiplayer() {
    auto start = [] {
        Data::GameData& data = Data::GameData::Get();
        data.SwitchToMultiTeamGame();
        data.StartNewMatch();
        OpenPlayScreen(Screens().multiTeam);
    };
    // Offline, the same start function becomes the dialog's OnSuccess, so the saved game is not
    // switched until a retry finds a connection. Closing the dialog leaves the current match as it
    // was.
    if (Platform::IsInternetReachable())
        start();
    else
        PopNetworkError(false, start);
}

}  // namespace Spades::Scenes
