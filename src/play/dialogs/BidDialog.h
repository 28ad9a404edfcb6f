#pragma once
// BidDialog: the human's bid, shown over the table during the human's bidding turn.
//
// The dialog is a layout put into the play screen's root (not a screen of the stack): a dim layer, a
// holder for the lifted table parts, and the panel with the selector row. Selector items are known by
// their names: "0".."13" are the bid buttons (each with an "active" marker child), "14" goes to
// Handle14Selector, "Hint" reveals the advised bid (only with the bidding-hint setting on). The
// partnership variant (BidDialog_Team) adds the redeal-for-a-video button; the multi-team variant
// (BidDialog_MultiTeam) turns item 14 into a 16 s countdown that commits the current selection.
//
//   Engine::Node* node = LoadBidDialog(playScene, /*multi=*/false);
//   node->GetComponent<BidDialog>()->OnStart(&match, &human, advised, 13, [](int bid) { ... });
//
// The dialog opens with bid 1 selected, never with the advised bid. The seat pointer is the human seat of
// the current match; the dialog goes with the play screen, before the match's records can change.
#include <functional>
#include <string>

#include "engine/Node.h"

namespace Spades::Data {
class Match;
class Player;
}  // namespace Spades::Data

namespace Spades::Scenes {
class PlayScene;
}

namespace Spades {
class AdService;
}

namespace Spades::Misc {

class BidDialog : public Engine::Component {
  public:
    static constexpr const char* kTeamAddress = "Layouts/BidDialog_Team";
    static constexpr const char* kMultiTeamAddress = "Layouts/BidDialog_MultiTeam";
    static constexpr int kMaxBid = 13;
    using BidCallback = std::function<void(int bid)>;

    // --- Fields ---------------------------------------------------------------------------------------
    int _bid = 1;
    Engine::NodeHandle _BidDialog;  // the panel ("BidDialog")
    Engine::NodeHandle _selector;   // "BidDialog/Selector"
    Engine::NodeHandle _totalBid;   // "BidDialog/Total"
    Data::Player* _player = nullptr;
    BidCallback bidCallback;

    int CurrentBid() const { return _bid; }

    // --- Virtual operations ---------------------------------------------------------------------------
    virtual ~BidDialog() = default;
    // Grows the panel in (0.25 → 1.1 in 0.2 s → 1.0 in 0.1 s), binds the selector items, selects bid 1 and
    // binds the confirm button. `match` is not used.
    virtual void OnStart(Data::Match* match, Data::Player* player, int recommendBid, int maxBid,
                         BidCallback callback);
    virtual void Handle14Selector(Engine::Node& item);

    // Selects `bid`: markers, total ("bid_dialog_total": the bid plus the partner's once the partner has
    // bid) and the team board's preview.
    void Hint(int bid);
    // A bid button was tapped: click sound, Hint(bid), the team board's preview again.
    void OnBidChanged(int bid);
    // The confirm button: bidCallback(_bid) and the dialog goes (once).
    void MakeBid();
    // Removes the dialog (destroyed at the end of the frame).
    void Remove();
    bool Done() const { return done_; }

    // The selector item of a name ("7", "Hint", "14"); null when absent.
    Engine::Node* Item(const std::string& name) const;
    Engine::Node* ConfirmButton() const;

    // Registers the layout component types "BidDialog_Team" and "BidDialog_MultiTeam" (harmless to repeat).
    static void RegisterComponentTypes();

  protected:
    // The seat's partnership board previews the partnership's bid with this choice.
    void PreviewTeamBid(int bid) const;
    bool done_ = false;
};

class BidDialog_Team : public BidDialog {
  public:
    static constexpr const char* kPlacement = "redeal";
    static constexpr double kMessageFade = 0.1;

    // The match driver's round restart (GamePlay.RestartRound); set before OnStart.
    std::function<void()> RestartRound;
    // Where the redeal asks for its rewarded video (the play screen's; set by LoadBidDialog).
    AdService* ads = nullptr;

    void OnStart(Data::Match* match, Data::Player* player, int recommendBid, int maxBid,
                 BidCallback callback) override;
    Engine::Node* RedealPart() const;
    // The redeal button: asks the rewarded-ad source for a video.
    void OnRedealClick();
    bool Loading() const { return loading_; }

  private:
    void OnVideoLoadEnd(bool shown);
    void OnVideoClosed(bool rewarded);
    void SetLoading(bool loading);
    bool loading_ = false;
};

class BidDialog_MultiTeam : public BidDialog {
  public:
    static constexpr double kCountdown = 16.0;
    // Item 14's text counts the whole seconds left; when it runs out the current selection is committed.
    void Handle14Selector(Engine::Node& item) override;
    double SecondsLeft() const { return secondsLeft_; }

  private:
    double secondsLeft_ = kCountdown;
};

// Puts the variant's dialog into the play screen's root, above the table: the dialog's own sorting order
// is the screen's + 20, its panel the screen's + 40 (the lifted table parts go between). Null when the
// layout cannot be made.
Engine::Node* LoadBidDialog(Scenes::PlayScene& scene, bool multi);

}  // namespace Spades::Misc
