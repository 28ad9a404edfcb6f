/*
 * Runs the human's bidding turn on the play screen, from the optional blind-nil offer to the bid
 * dialog. ShowBidDialog waits until the play screen is on top, then opens the dialog directly or
 * shows the offer first, whose answer either bids blind nil or leads to the dialog. OpenBidDialog
 * lifts table and menu over the dim layer and puts them back when the dialog reports. The routine
 * does not wait for the dialog's bid: that arrives later through onBid, so match and human must
 * outlive the dialog.
 */
#include "play/dialogs/BidSequence.h"

#include <memory>

#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "play/dialogs/BidDialog.h"
#include "play/dialogs/MatchingScene.h"
#include "play/table/PlayScene.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"

namespace Spades::Misc {

using Engine::Node;
using Engine::NodeHandle;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;
using Scenes::ConfirmScene;
using Scenes::PlayScene;

namespace {
constexpr const char* kTag = "BidDialog";

PlayScene* ResolveScene(NodeHandle handle) {
    Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<PlayScene>() : nullptr;
}

// The top menu over the dialog's dim layer, tappable, while the dialog is up; returns what puts it back.
std::function<void()> LiftTopMenu(PlayScene& scene, Node& dialog) {
    Node* menu = scene.Root() ? scene.Root()->Find("TopMenu") : nullptr;
    // A menu that already has its own canvas is left alone, because the undo step removes the
    // canvas and must only remove one added here.
    if (!menu || menu->canvas) return [] {};
    // With the dialog at 120 the menu sorts at 130, above the dim layer but below the panel at
    // 140.
    int order = dialog.canvas ? dialog.canvas->sortingOrder + 10 : scene.GetLayer() + 30;
    menu->Canvas().sortingOrder = order;
    menu->Canvas().raycast = true;
    NodeHandle handle = menu->Handle();
    return [handle] {
        if (Node* n = handle.Get()) n->canvas.reset();
    };
}
}  // namespace

bool OpenBidDialog(PlayScene& scene, Data::Match& match, Data::Player& human, int recommendBid, int maxBid,
                   BidDialogCallbacks callbacks) {
    Node* dialog = scene.LoadBidDialog();
    BidDialog* component = dialog ? dialog->GetComponent<BidDialog>() : nullptr;
    if (!component) {
        MyLogger::LogError(kTag, "The bid dialog cannot be shown");
        // A layout without the dialog component could never be answered, so it is taken away
        // again.
        if (dialog) dialog->Destroy();
        return false;
    }
    auto restoreTable = scene.HighLightBidDialog(dialog);
    auto restoreMenu = LiftTopMenu(scene, *dialog);
    // Only the partnership variant can redeal; for the multi-team one the cast gives null and
    // onRedeal is unused.
    if (auto* team = dynamic_cast<BidDialog_Team*>(component)) team->RestartRound = callbacks.onRedeal;
    auto onBid = callbacks.onBid;
    // Table and menu are put back first and for every outcome, a redeal included, so onBid already
    // finds the normal table.
    component->OnStart(&match, &human, recommendBid, maxBid, [restoreTable, restoreMenu, onBid](int bid) {
        if (restoreTable) restoreTable();
        restoreMenu();
        // A redeal's -1 (and anything else out of range) is not a bid.
        if (bid >= 0 && bid <= BidDialog::kMaxBid && onBid) onBid(bid, false);
    });
    scene.ToggleMenuButton(true);
    scene.ToggleNewGameButton(true);
    return true;
}

Engine::Routine ShowBidDialog(PlayScene& sceneRef, Data::Match& match, Data::Player& human, int recommendBid,
                              int maxBid, BidDialogCallbacks callbacks) {
    // The screen may go during the wait, so only its handle is kept. The loop ends only when it
    // resolves, and nothing suspends before the direct OpenBidDialog calls below, so they can
    // dereference the result.
    NodeHandle sceneHandle = sceneRef.GetNodeHandle();
    // 1. The play screen on top (no dialog over it).
    while (!PlayScene::IsTopScene() || !ResolveScene(sceneHandle)) co_await Engine::NextFrame();

    // 2. No offer: the dialog.
    Data::GameData& data = Data::GameData::Get();
    // The offer needs the setting on and a human who has not yet answered it, as HaveDealBlindNil
    // records.
    if (!data.BlindNil || human.HaveDealBlindNil) {
        OpenBidDialog(*ResolveScene(sceneHandle), match, human, recommendBid, maxBid, std::move(callbacks));
        co_return;
    }

    // 3. The blind-nil offer.
    human.BlindNil = false;
    auto* offer = MySceneManager::GetDefault().Popup<ConfirmScene>(ConfirmScene::kBlindNilAddress,
                                                                   SceneEffects::ScaleIn());
    if (!offer) {
        // Without the offer the human still bids, having seen the cards.
        human.HaveDealBlindNil = true;
        if (callbacks.onBlindNilAnswered) callbacks.onBlindNilAnswered();
        OpenBidDialog(*ResolveScene(sceneHandle), match, human, recommendBid, maxBid, std::move(callbacks));
        co_return;
    }
    // Shared by the routine and the three handlers, so the handlers keep valid data even after the
    // routine has ended.
    struct Offer {
        NodeHandle scene, dialog;
        Data::Match* match;
        Data::Player* human;
        int recommendBid, maxBid;
        BidDialogCallbacks callbacks;
        bool answered = false;
    };
    auto state = std::make_shared<Offer>(
        Offer{sceneHandle, offer->GetNodeHandle(), &match, &human, recommendBid, maxBid, callbacks});
    offer->OnBlindNil(
        [state] {
            state->human->BlindNil = true;
            // Blind nil is reported as bid 0 with the flag true; the dialog's own bids, 0
            // included, pass false.
            if (state->callbacks.onBid) state->callbacks.onBid(0, true);
        },
        [state] {
            if (PlayScene* scene = ResolveScene(state->scene))
                OpenBidDialog(*scene, *state->match, *state->human, state->recommendBid, state->maxBid,
                              state->callbacks);
        },
        [state] {
            // Ends the routine's wait and records the answer, so a later ShowBidDialog call goes
            // straight to the dialog while the mark stands.
            state->answered = true;
            state->human->HaveDealBlindNil = true;
            if (state->callbacks.onBlindNilAnswered) state->callbacks.onBlindNilAnswered();
            if (Node* n = state->dialog.Get())
                if (auto* scene = n->GetComponent<ConfirmScene>()) scene->CloseScaleOut();
        });
    NodeHandle offerHandle = offer->GetNodeHandle();
    // An offer that disappears unanswered ends the wait too; otherwise the routine would never
    // finish.
    auto answered = [state, offerHandle] { return state->answered || !offerHandle.Get(); };
    co_await Engine::Until(answered);
}

}  // namespace Spades::Misc
