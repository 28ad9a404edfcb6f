/*
 * Plays the opponent search as a fixed course of waits and picture changes; nothing here looks for
 * a real opponent. Run pops up the screen, awaits OnStart and closes the screen again. OnStart
 * hands over to Search, which gets a node handle instead of the object, because the screen can be
 * destroyed while the routine sleeps. After the search wait the handle is resolved anew, and the
 * routine ends quietly when the screen is gone.
 */
#include "play/dialogs/MatchingScene.h"

#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/Tween.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Scenes {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Tween;
using Quillmere::Localization::GetText;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;

namespace {
// A node already being destroyed counts as gone, so no step starts on a screen that is going away.
MatchingScene* Resolve(NodeHandle handle) {
    Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<MatchingScene>() : nullptr;
}

void SetText(Node& root, const char* path, const std::string& text) {
    if (Node* n = root.Find(path)) {
        n->Text().key.clear();
        n->Text().text = text;
    }
}
}  // namespace

void MatchingScene::Awake() {
    if (Node* close = GetNode().Find("Root/Close")) ButtonSound::Attach(*close);
}

Engine::Routine MatchingScene::OnStart() {
    return Search(GetNodeHandle());
}

Engine::Routine MatchingScene::Search(NodeHandle self) {
    MatchingScene* scene = Resolve(self);
    if (!scene) co_return;
    Node& root = scene->GetNode();
    // 1. Searching: the bars climb while the close button offers the network dialog.
    SetText(root, "Root/Text", GetText("seatch_opponent"));
    if (Node* close = root.Find("Root/Close")) {
        close->SetActive(true);
        close->Button().onClick = [] { ConfirmScene::PopNetworkError(true); };
    }
    if (Node* bars = root.Find("Root/Signal")) {
        NodeHandle h = bars->Handle();
        // Five units in 1.25 s give each picture 0.25 s: v = 2.6 shows signal_2. The min keeps the
        // end value 5 on signal_4, the last picture used here.
        Tween::Value(0, 5, 1.25,
                     [h](double v) {
                         if (Node* n = h.Get())
                             n->Image().sprite =
                                 "menuSharedAtlas[signal_" + std::to_string(std::min(4, int(v))) + "]";
                     })
            .SetEase(Engine::Ease::Linear)
            .SetLoops(-1)
            .SetLink(h);
    }
    if (Node* spinner = root.Find("Root/Spinner"))
        Tween::Rotate(*spinner, -360, 1.0).SetEase(Engine::Ease::Linear).SetLoops(-1);
    co_await Engine::Seconds(kSearch);
    // 2. Not while the network dialog is up.
    while (ConfirmScene::NetWorkErrorScene()) co_await Engine::Seconds(kRecheck);
    // The node reference taken before the waits may be stale by now, so everything below goes
    // through the new lookup.
    scene = Resolve(self);
    if (!scene) co_return;
    // 3. Found.
    Node& found = scene->GetNode();
    if (Node* close = found.Find("Root/Close")) close->SetActive(false);
    if (Node* bars = found.Find("Root/Signal")) {
        // The climb loops without end; left running, it would overwrite the full-strength picture
        // set next.
        Engine::Tweens::KillAll(*bars);
        bars->Image().sprite = "menuSharedAtlas[signal_4]";
    }
    if (Node* spinner = found.Find("Root/Spinner")) {
        Engine::Tweens::KillAll(*spinner);
        spinner->SetActive(false);
    }
    SetText(found, "Root/Text", GetText("opponent_found"));
    scene->found_ = true;
    co_await Engine::Seconds(kFound);
}

Engine::Routine MatchingScene::Run() {
    auto* scene = MySceneManager::GetDefault().Popup<MatchingScene>(kAddress, SceneEffects::ScaleIn());
    if (!scene) co_return;
    NodeHandle handle = scene->GetNodeHandle();
    co_await scene->OnStart();
    if (MatchingScene* still = Resolve(handle))
        if (MySceneManager* layer = still->Manager()) layer->Close(still, {}, SceneEffects::ScaleOut());
}

}  // namespace Spades::Scenes
