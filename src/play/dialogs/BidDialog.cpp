/*
 * Lets the human choose and commit one bid. OnStart binds the selector items and the confirm
 * button; each selection goes through Hint, which stores it in _bid and refreshes markers, total
 * and team preview. The dialog ends through MakeBid (confirm button or countdown) or through a
 * rewarded redeal, and done_ lets only one of them take effect. Click, tween and video callbacks
 * hold a node handle instead of a pointer and look the dialog up again, so one that arrives after
 * the dialog has gone does nothing.
 */
#include "play/dialogs/BidDialog.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ads/AdService.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/Layout.h"
#include "engine/Tween.h"
#include "play/table/PlayScene.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "save/GameData.h"

namespace Spades::Misc {

using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;

namespace {
constexpr const char* kTag = "BidDialog";
const Engine::Color kLabel{0.29f, 0.21f, 0.125f, 1};
const Engine::Color kLabelActive{1, 1, 1, 1};
const Engine::Color kLabelDisabled{0.29f, 0.21f, 0.125f, 0.35f};

// The bid a selector item stands for; absent for other names.
std::optional<int> NumberOf(const std::string& name) {
    // The whole name must be a number: "7" gives 7, while "Hint" or "7a" gives nothing.
    int value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return value;
}

template <class T>
T* Resolve(NodeHandle handle) {
    // A node already marked for destruction counts as gone, so callbacks arriving before the end
    // of the frame no longer reach its component.
    Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<T>() : nullptr;
}
}  // namespace

void BidDialog::RegisterComponentTypes() {
    if (!Engine::HasComponentFactory("BidDialog_Team"))
        Engine::RegisterComponent(
            "BidDialog_Team", [](Node& node, const nlohmann::json&) { node.AddComponent<BidDialog_Team>(); });
    if (!Engine::HasComponentFactory("BidDialog_MultiTeam"))
        Engine::RegisterComponent("BidDialog_MultiTeam", [](Node& node, const nlohmann::json&) {
            node.AddComponent<BidDialog_MultiTeam>();
        });
}

Node* BidDialog::Item(const std::string& name) const {
    Node* selector = _selector.Get();
    if (!selector) return nullptr;
    for (const auto& child : selector->Children())
        if (child->Name() == name) return child.get();
    return nullptr;
}

Node* BidDialog::ConfirmButton() const {
    Node* panel = _BidDialog.Get();
    return panel ? panel->Find("Confirm") : nullptr;
}

void BidDialog::OnStart(Data::Match* /*match*/, Data::Player* player, int recommendBid, int maxBid,
                        BidCallback callback) {
    Node& self = GetNode();
    // A missing path gives an empty handle, which the checks before each use treat as an absent
    // part.
    auto handleOf = [&self](const char* path) {
        Node* n = self.Find(path);
        return n ? n->Handle() : NodeHandle{};
    };
    _BidDialog = handleOf("BidDialog");
    _selector = handleOf("BidDialog/Selector");
    _totalBid = handleOf("BidDialog/Total");

    // 1. The panel grows in.
    if (Node* panel = _BidDialog.Get()) {
        panel->scale = {0.25f, 0.25f};
        Sequence seq;
        seq.Append(Tween::Scale(*panel, 1.1f, 0.2)).Append(Tween::Scale(*panel, 1.0f, 0.1));
        seq.SetLink(panel->Handle());
    }
    // 2. The seat and the callback.
    _player = player;
    bidCallback = std::move(callback);
    Node* selector = _selector.Get();
    if (!selector || !_totalBid.Get()) {
        MyLogger::LogError(kTag, "The bid dialog's layout has no selector or no total");
        return;
    }
    // 3. The selector items.
    NodeHandle me = self.Handle();
    // Read once here, so changing the setting while the dialog is open does not affect it.
    bool hintOn = Data::GameData::Get().BiddingHint;
    for (const auto& child : selector->Children()) {
        Node& item = *child;
        const std::string& name = item.Name();
        // Tested before NumberOf, which would accept "14" as a number and turn the item into a bid
        // button.
        if (name == "14") {
            Handle14Selector(item);
        } else if (name == "Hint") {
            item.SetActive(hintOn);
            ButtonSound::Attach(item);
            item.Button().onClick = [me, recommendBid] {
                if (auto* d = Resolve<BidDialog>(me); d && !d->done_) d->Hint(recommendBid);
            };
        } else if (auto number = NumberOf(name)) {
            // With maxBid 5, items 0 to 5 can be tapped; 6 and above get the disabled sprite and
            // no click action. Hint reads `interactable` for the label colours, so this loop has
            // to run before the first Hint call.
            int bid = *number;
            bool allowed = bid <= maxBid;
            item.Button().interactable = allowed;
            if (item.image)
                item.Image().sprite =
                    allowed ? "BidDialogAtlas[bid_btn]" : "BidDialogAtlas[bid_btn_disabled]";
            if (allowed)
                item.Button().onClick = [me, bid] {
                    if (auto* d = Resolve<BidDialog>(me); d && !d->done_) d->OnBidChanged(bid);
                };
        }
    }
    // 4. Bid 1 selected, not the advised bid.
    Hint(1);
    // 5. The confirm button.
    if (Node* confirm = ConfirmButton()) {
        ButtonSound::Attach(*confirm);
        // No done_ test is needed here because MakeBid makes it itself.
        confirm->Button().onClick = [me] {
            if (auto* d = Resolve<BidDialog>(me)) d->MakeBid();
        };
    }
}

// The base version leaves item 14 as the layout made it; only the multi-team variant gives it a
// function.
void BidDialog::Handle14Selector(Node& /*item*/) {}

void BidDialog::PreviewTeamBid(int bid) const {
    // Does nothing for a seat without a team.
    if (_player && _player->team) _player->team->OnPlayerSelectBid(bid);
}

void BidDialog::Hint(int bid) {
    _bid = bid;
    if (Node* selector = _selector.Get()) {
        for (const auto& child : selector->Children()) {
            const std::string& name = child->Name();
            if (name == "Countdown" || name == "Hint") continue;
            auto number = NumberOf(name);
            if (!number) continue;
            // Every numbered item is updated, not just the new one, so the marker of the former
            // selection goes off.
            bool on = *number == bid;
            if (Node* marker = child->Find("active")) marker->SetActive(on);
            if (Node* label = child->Find("Label"); label && label->text) {
                // An item without a button counts as allowed. The selected colour takes precedence
                // over the disabled one.
                bool allowed = !child->button || child->button->interactable;
                label->Text().color = on ? kLabelActive : allowed ? kLabel : kLabelDisabled;
            }
        }
    }
    // With 3 selected and a partner who bid 4 the total is 7; until the partner has bid it is 3.
    int total = bid;
    if (_player && _player->Partner && _player->Partner->HaveBid) total += _player->Partner->RoundBid;
    if (Node* text = _totalBid.Get()) {
        text->Text().key.clear();
        text->Text().text = Quillmere::Localization::GetFormat("bid_dialog_total", "normal_regions", total);
        text->SetActive(true);
    }
    PreviewTeamBid(bid);
}

void BidDialog::OnBidChanged(int bid) {
    MyAudioHelper::PlaySound(AudioConfig::Load().ButtonClick, -1);
    Hint(bid);
    PreviewTeamBid(bid);
}

void BidDialog::MakeBid() {
    if (done_) return;
    // Set before the callback runs, so a second confirm, or the countdown ending meanwhile, cannot
    // commit another bid.
    done_ = true;
    BidCallback callback = bidCallback;  // the dialog may go while it runs
    int bid = _bid;
    // Callback, bid and handle are copied to locals because the callback may destroy this dialog;
    // after it, members are reached only if the handle still resolves.
    NodeHandle me = GetNodeHandle();
    if (callback) callback(bid);
    if (auto* still = Resolve<BidDialog>(me)) still->Remove();
}

void BidDialog::Remove() {
    // Also blocks bids and redeals when the dialog is removed without either, since the node lives
    // on until the end of the frame.
    done_ = true;
    Node& node = GetNode();
    Engine::Tweens::KillAll(node);
    node.Destroy();
}

// ---- partnership: the redeal
// ---------------------------------------------------------------------------------

Node* BidDialog_Team::RedealPart() const {
    // The panel handle is set in OnStart. Before that, the search covers the whole dialog instead.
    Node* panel = _BidDialog.Get();
    return panel ? panel->Find("Redeal") : GetNode().FindDescendant("Redeal");
}

void BidDialog_Team::OnStart(Data::Match* match, Data::Player* player, int recommendBid, int maxBid,
                             BidCallback callback) {
    // Has to come first: it sets the panel handle and _player, which RedealPart, ConfirmButton and
    // OnVideoClosed depend on.
    BidDialog::OnStart(match, player, recommendBid, maxBid, std::move(callback));
    Node* redeal = RedealPart();
    if (!redeal) return;
    // 1. One redeal a round.
    if (!player || player->RestartRoundsCount > 0) {
        // With the redeal part hidden, the confirm button moves to x 0 of its parent.
        redeal->SetActive(false);
        if (Node* confirm = ConfirmButton()) confirm->position.x = 0;
        return;
    }
    // 2. Message and loading indicator start empty.
    if (Node* message = redeal->Find("Message")) message->Text().text.clear();
    SetLoading(false);
    if (Node* button = redeal->Find("Button")) {
        ButtonSound::Attach(*button);
        NodeHandle me = GetNodeHandle();
        button->Button().onClick = [me] {
            if (auto* d = Resolve<BidDialog_Team>(me)) d->OnRedealClick();
        };
    }
}

void BidDialog_Team::SetLoading(bool loading) {
    // Recorded before the layout is looked at, so Loading() and the tap guard hold even when the
    // layout has no redeal part.
    loading_ = loading;
    Node* redeal = RedealPart();
    if (!redeal) return;
    if (Node* indicator = redeal->Find("Loading")) {
        indicator->SetActive(loading);
        if (Node* text = indicator->Find("Text"))
            text->Text().text = loading ? Quillmere::Localization::GetText("loading_ad") : std::string{};
        if (Node* spinner = indicator->Find("Spinner")) {
            // The rotation loops endlessly, so it must be stopped explicitly; this also keeps a
            // repeated call from stacking a second one on the spinner. The angle then restarts
            // from 0.
            Engine::Tweens::KillAll(*spinner);
            spinner->rotation = 0;
            if (loading) Tween::Rotate(*spinner, -360, 1.0).SetEase(Engine::Ease::Linear).SetLoops(-1);
        }
    }
    if (Node* button = redeal->Find("Button")) button->Button().interactable = !loading;
}

void BidDialog_Team::OnRedealClick() {
    // A tap is ignored once the dialog is finished or while an earlier video request is pending.
    if (done_ || loading_) return;
    if (Node* redeal = RedealPart())
        if (Node* message = redeal->Find("Message")) message->Text().text.clear();
    // A missing service takes the same path as a video that fails to load, so the player sees the
    // "no_video" message.
    if (!ads) {
        MyLogger::LogError("BidDialog", "The redeal has no advertising service to ask for a video");
        OnVideoLoadEnd(false);
        return;
    }
    // Comes before the request: if the service answered at once, a later SetLoading(true) would
    // undo the end of loading and leave the button locked.
    SetLoading(true);
    NodeHandle me = GetNodeHandle();
    ads->ShowRewarded(
        kPlacement,
        [me](bool shown) {
            if (auto* d = Resolve<BidDialog_Team>(me)) d->OnVideoLoadEnd(shown);
        },
        [me](bool rewarded) {
            if (auto* d = Resolve<BidDialog_Team>(me)) d->OnVideoClosed(rewarded);
        });
}

void BidDialog_Team::OnVideoLoadEnd(bool shown) {
    SetLoading(false);
    // A video that is showing only ends the loading state; whether the redeal is granted is
    // decided in OnVideoClosed.
    if (shown) return;
    Node* redeal = RedealPart();
    Node* message = redeal ? redeal->Find("Message") : nullptr;
    if (!message) return;
    message->Text().text = Quillmere::Localization::GetText("no_video");
    // Starts from invisible each time, so a repeated failure fades in again and is noticeable.
    message->opacity = 0;
    Tween::Fade(*message, 1.0f, kMessageFade);
}

void BidDialog_Team::OnVideoClosed(bool rewarded) {
    // Closing the video without the reward leaves the dialog open for a normal bid. done_ covers a
    // bid that was confirmed while the video was still loading.
    if (!rewarded || done_ || !_player) return;
    done_ = true;
    // Counted before the restart, so a dialog opened with the count still above 0 hides its redeal
    // part.
    _player->RestartRoundsCount += 1;
    BidCallback callback = bidCallback;
    std::function<void()> restart = RestartRound;
    NodeHandle me = GetNodeHandle();
    // -1 tells the receiver that the dialog is over without a bid. It goes out before the restart
    // so that the receiver can tidy up the table first; both actions are local copies because
    // either may destroy the dialog.
    if (callback) callback(-1);
    if (restart) restart();
    if (auto* still = Resolve<BidDialog_Team>(me)) still->Remove();
}

// ---- multi-team: the countdown
// ---------------------------------------------------------------------------------

void BidDialog_MultiTeam::Handle14Selector(Node& item) {
    item.SetActive(true);
    // Without a "Text" child the item itself carries the number.
    Node* text = item.Find("Text");
    if (!text) text = &item;
    NodeHandle me = GetNodeHandle();
    NodeHandle label = text->Handle();
    secondsLeft_ = kCountdown;
    text->Text().key.clear();
    text->Text().text = std::to_string(static_cast<int>(kCountdown));
    // Runs linearly from 16 to 0 over 16 s, so the tweened value is itself the number of seconds
    // left.
    Tween::Value(kCountdown, 0, kCountdown,
                 [me, label](double left) {
                     if (auto* d = Resolve<BidDialog_MultiTeam>(me)) d->secondsLeft_ = left;
                     // Rounds up, so 15.2 shows 16 and 0 appears only at the end. The tiny
                     // subtraction keeps a value such as 15.0000000001 from showing as 16.
                     if (Node* t = label.Get())
                         t->Text().text = std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
                 })
        .SetEase(Engine::Ease::Linear)
        .SetLink(item.Handle())
        .OnComplete([me] {
            // Commits whatever is selected, which is bid 1 if the player touched nothing; after an
            // earlier confirm MakeBid returns at once.
            if (auto* d = Resolve<BidDialog_MultiTeam>(me)) d->MakeBid();
        });
}

// ---- loading into the play screen
// --------------------------------------------------------------------------------

Node* LoadBidDialog(Scenes::PlayScene& scene, bool multi) {
    // The layout names its component types, so they must be registered before it is instantiated.
    BidDialog::RegisterComponentTypes();
    Node* root = scene.Root();
    if (!root) return nullptr;
    const char* address = multi ? BidDialog::kMultiTeamAddress : BidDialog::kTeamAddress;
    Node* node = Quillmere::Helpers::LoaderHelper::Instance().InstantiateTemplate(address, root);
    if (!node) return nullptr;
    // A layout that brings no dialog component of its own gets the variant's component here, so
    // callers can rely on finding one.
    if (!node->GetComponent<BidDialog>()) {
        if (multi)
            node->AddComponent<BidDialog_MultiTeam>();
        else
            node->AddComponent<BidDialog_Team>();
    }
    if (auto* team = node->GetComponent<BidDialog_Team>()) team->ads = &scene.Services().ads;
    node->SetAsLastSibling();
    int layer = scene.GetLayer();
    // For a screen at layer 100 the dialog sorts at 120, its panel at 140 and the redeal part at
    // 141.
    node->Canvas().sortingOrder = layer + 20;
    if (Node* panel = node->Find("BidDialog")) {
        panel->Canvas().sortingOrder = layer + 40;
        // The redeal part is already in front (the partnership screen lifts it only when it is not).
        if (Node* redeal = panel->Find("Redeal")) redeal->Canvas().sortingOrder = layer + 41;
    }
    return node;
}

}  // namespace Spades::Misc
