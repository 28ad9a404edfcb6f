#pragma once
// TableView: what the match driver (GamePlay) and the seats' routines ask of the play screen.
//
// The records tell the table what changed through Data::TableObserver (card flights, collects, boards,
// spades broken); everything else the driver shows goes through this interface. The play screens
// (src/play/table) implement it; NullTableView (below) is the table without pictures used by tests and
// the headless runs: it does nothing and returns the lengths the game's timings fix, so the driver's waits
// are the real ones.
//
// Conventions:
//  - A seat is its seat index 0..3 (0 the human, 2 the partner); a card is its card index 0..51.
//  - Methods returning double return the seconds the step takes on screen (the driver waits for them
//    where the game waits); the table's tweens must last exactly that long.
//  - The driver owns the match's data steps: the table never changes a record (it does not call
//    Match::ClearTrick, Player::ClearTableCard, ApplyBid or PutCard); it reports the human's input through
//    TableInput and the bid dialog's choice through its callbacks.
//
// Editing this file: other engineers of the table may add small methods in place (give every new method
// a default body so the other implementations keep building). Do not rename or remove methods without the
// driver's owner.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Routine.h"
#include "rules/TableObserver.h"

namespace Spades::Data {
class Match;
class Player;
class TeamMatch;
struct TeamRoundResult;
}  // namespace Spades::Data

namespace Spades::Misc {

// What the table reports to the driver about the human's cards and the table background. The driver
// (GamePlay) implements it and installs it with TableView::SetInput. Points are in scene units of the
// play screen's root (the 1080 x 2400 reference canvas, y growing upwards as everywhere in the engine);
// CardPosition and TableSlotY use the same space.
class TableInput {
  public:
    virtual ~TableInput() = default;
    // A pointer went down on one of the human's card nodes.
    virtual void OnCardPress(int card, Engine::Vec2 point) = 0;
    // The pointer moved while pressed (reported every frame the pointer is down).
    virtual void OnCardDrag(int card, Engine::Vec2 point) = 0;
    // The pointer went up (anywhere) after a press on the card.
    virtual void OnCardRelease(int card, Engine::Vec2 point) = 0;
    // A tap on the table background.
    virtual void OnBackgroundClick() = 0;
    // The application lost focus.
    virtual void OnFocusLost() = 0;
    // A card on the table (one a computer seat played to the current trick) was held down for a moment:
    // the player asks why it was played.
    virtual void OnTableCardLongPress(int /*card*/) {}
};

// The bid dialog's answers (the human's bidding turn, the blind-nil offer and the redeal). The dialog side
// keeps the seat's offer and redeal flags as the bid dialog does: BlindNil (false when the offer opens,
// true for blind nil), HaveDealBlindNil (true once the offer is answered) and RestartRoundsCount (+1 when a
// redeal is earned); the driver does everything else.
struct BidDialogCallbacks {
    // The committed bid 0..13 (blind nil: 0 with blindNil true).
    std::function<void(int bid, bool blindNil)> onBid;
    // The blind-nil offer was answered (see cards / turn off / blind nil): the human's cards turn face up.
    std::function<void()> onBlindNilAnswered;
    // The rewarded redeal was earned: the driver deals the round again.
    std::function<void()> onRedeal;
};

class TableView {
  public:
    virtual ~TableView() = default;

    // ---- screen ----------------------------------------------------------------------------------------
    // The play screen is the top screen of the screen stack (no dialog covers it).
    virtual bool IsTopScene() const = 0;
    // A network-error dialog is open (multi-team table).
    virtual bool NetworkDialogOpen() const = 0;
    // Where the human's input goes (nullptr: nowhere).
    virtual void SetInput(TableInput* input) = 0;

    // The reason a seat played a card, shown beside the table until it times out or another one replaces
    // it (`text` is in the player's language already).
    virtual void ShowReason(int /*seat*/, int /*card*/, const std::string& /*text*/) {}

    // ---- buttons -----------------------------------------------------------------------------------------
    virtual void ToggleMenuButton(bool clickable) = 0;
    virtual void ToggleNewGameButton(bool clickable) = 0;
    virtual void SetHintBtnActive(bool active) = 0;
    // The hint button is usable exactly when `mask` is false.
    virtual void ToggleHint(bool mask) = 0;
    // The card-register button shown or hidden; the register panel open or closed.
    virtual void SetCardRegisterActive(bool btnActive, bool registerActive) = 0;
    // One register cell (card 0..51) or every cell (card = -1) from the match's remaining cards.
    virtual void UpdateCardRegister(int card) = 0;

    // ---- introduction ----------------------------------------------------------------------------------
    // Bag counters on the score board shown exactly when `visible` (SandbagEnabled).
    virtual void SetBagCountersVisible(bool visible) = 0;
    // The play screen's introduction (seat frames, opponent search on the multi-team table). Runs to its
    // end; the driver waits for it.
    virtual Engine::Routine WaitPlayerEffect() = 0;
    // A resumed match: the round-start effect element is removed without playing.
    virtual void RemoveRoundStartEffect() = 0;

    // ---- deal --------------------------------------------------------------------------------------------
    // Seat areas' drawing order: dealerBeneath >= 0 puts that seat's area beneath the others (during the
    // deal); -1 restores seats 1, 2, 3 and 0 on top.
    virtual void SetSeatOrder(int dealerBeneath) = 0;
    // The seat's no-th card (hand order) flies from the dealer's deal point to its place in the hand,
    // starting after `delay` (the human's cards play "Licensing" then), 0.25 s. Returns delay + 0.25.
    virtual double DoTakeCardAnim(int seat, int no, int dealerSeat, double delay) = 0;
    // The human's cards turn face up one by one ("Licensing2"): card k after 0.04 k s in 0.08 s.
    // Returns (count - 1) x 0.04 + 0.1 (0 without cards).
    virtual double TurnCards(int count) = 0;
    // Every card of the human face down at once (blind-nil offer) or face up.
    virtual void SetHumanCardsFaceUp(bool faceUp) = 0;
    // Marks the seat's playable cards (the others dimmed) and lays the hand out with that list; with
    // forceUnavailable every card is dimmed and the gaps are equal. `playable` in hand order.
    virtual void ToggleAvailableSuit(int seat, const std::vector<int>& playable, bool forceUnavailable,
                                     bool anim) = 0;
    // Lays the hand out with equal gaps (after the deal, after a re-sort).
    virtual void LayoutHand(int seat, bool anim) = 0;

    // ---- bidding -----------------------------------------------------------------------------------------
    // The bid bubble with `text` ("bid_pop" formatted, "NIL", or the localized "bidding"); `anim` pops it
    // (GamePlay.bidPopAnimArgs); `playSound` plays "Bubble".
    virtual void ShowBidPop(int seat, const std::string& text, bool playSound, bool anim) = 0;
    // The bubble shrinks into the bid dots (0.3 s), then hides and the dots refresh. Returns 0.3.
    virtual double DoBidFlyAnim(int seat) = 0;
    // The bid dots' text; `visible`; `pop` (0 -> 1.2 in 0.2 s -> 1 in 0.1 s).
    virtual void UpdateBidDots(int seat, const std::string& text, bool visible, bool pop) = 0;
    virtual void SetNilBadge(int seat, bool visible, bool bust) = 0;
    // The human's bidding sequence (blind-nil offer when due, then the bid dialog); the routine may end
    // before the human answers: the driver waits for the human's state to leave WaitBid.
    virtual Engine::Routine ShowBidDialog(Data::Match& match, Data::Player& human, int recommendBid,
                                          int maxBid, BidDialogCallbacks callbacks) = 0;

    // ---- the human's cards -------------------------------------------------------------------------------
    // Hint glow on (0.1 s), shadow off, raised 100 units in 0.15 s.
    virtual void ShowHint(int card) = 0;
    // Hint glow fades (0.1 s), shadow back, lowered in 0.15 s when raised.
    virtual void CancelHint(int card) = 0;
    // Glow off and shadow back at once (the hinted card is being played).
    virtual void ClearHintGlow(int card) = 0;
    // Sideways shake, 40 units, 0.35 s.
    virtual void Shake(int card) = 0;
    // The card follows the pointer (while dragged).
    virtual void MoveCardTo(int card, Engine::Vec2 point) = 0;
    // The card's position now (scene units).
    virtual Engine::Vec2 CardPosition(int card) const = 0;
    // The height (y) of the human's table slot; a dragged card released more than 2 units below it goes
    // back to the hand.
    virtual float TableSlotY() const = 0;
    // The dragged card returns to its place in the hand (0.15 s, double overshoot). Returns 0.15.
    virtual double ReturnToHand(int card) = 0;
    // The human's hand drawn above the rest of the screen while a card is dragged, or back in its place.
    virtual void RaiseHumanHand(bool raised) = 0;
    // The human's table slot pulses (matches without Multiplayer).
    virtual void SetSlotPulse(bool on) = 0;

    // A sound by its entry in the sound configuration ("Hint", "Word", ...).
    virtual void PlaySound(const std::string& /*name*/) {}

    // ---- messages ----------------------------------------------------------------------------------------
    // A tip message (localization key, already formatted arguments) shown for `seconds`.
    virtual void ShowTip(const std::string& key, const std::vector<std::string>& args, double seconds) = 0;
    virtual bool TipShowing() const = 0;
    // Every message on the table removed.
    virtual void ClearMessages() = 0;

    // A tip that stays until removed by its key (duration 0 above), removed.
    virtual void RemoveTip(const std::string& /*key*/) {}

    // ---- tutorial ----------------------------------------------------------------------------------------
    // The teaching round's welcome dialog (title "tutorial_welcome", text "tutorial_achieve_scores", one
    // button "next"): the routine ends once "next" was tapped, as the dialog closes (scale and fade).
    virtual Engine::Routine ShowTutorialWelcome() { co_return; }
    // The later tips of ordinary matches: the team has made its bid (returns the tip's length) and the
    // card register pointed out (runs until the player has tapped it away).
    virtual double TeamBidMeetTutorial(const Data::TeamMatch& /*match*/) { return 0; }
    virtual Engine::Routine PlayedCardsTutorial(const Data::TeamMatch& /*match*/) { co_return; }
    // The explanation of a partner's nil (dialog), with the match's nil value.
    virtual void ShowPartnerNil(int /*nilScore*/) {}

    // ---- countdown (Multiplayer) -------------------------------------------------------------------------
    // The seat's countdown picture and text ("0:16"); hidden with visible false (text empty).
    virtual void ShowCountdown(int seat, bool visible, const std::string& text) = 0;
    // The ring around the avatar of the seat to act at the ordinary table (the menu's turn marker).
    virtual void SetTurnMarker(int /*seat*/, bool /*on*/) {}

    // ---- round end
    // ----------------------------------------------------------------------------------------- The
    // round-complete banner ("WellDone.png" in the tutorial, else "RoundComplete.png"), "Word" sound: in 0.3
    // s, shown 1.5 s, out in 0.2 s after 0.1 s, removed at the end. Returns its length (2.1).
    virtual double ShowRoundBanner(bool tutorial) = 0;
    // The round's (or match's) result: until the result screens exist a confirmation with both teams'
    // round scores and totals; `onContinue` runs when the player continues.
    virtual void ShowRoundResult(const Data::TeamRoundResult& result, bool matchOver,
                                 std::function<void()> onContinue) = 0;
    // The result shown by ShowRoundResult closes without its button (autoplay continues by itself).
    virtual void CloseRoundResult() {}
    // Scores and bags on the score board refreshed from the match (clear: emptied).
    virtual void UpdateBoard(bool clear) = 0;
    virtual void UpdateBag(bool clear) = 0;
};

// The table without pictures: every step does nothing and returns the length the game's timings fix.
// Tests can set the screen flags and read what was asked.
class NullTableView : public TableView {
  public:
    bool topScene = true;
    bool networkDialog = false;
    TableInput* input = nullptr;
    int humanCardsTurned = 0;
    std::vector<std::string> tips;  // keys of the tips shown, in order
    std::vector<std::vector<std::string>> tipArgs;
    double tipUntil = -1;         // game time the last tip ends (set by the driver's clock via now)
    std::function<double()> now;  // game time, for TipShowing (absent: tips never show)
    double introLength = 0.5 + 2 * 1.35 + 1.0;  // the partnership table's introduction
    int roundBanners = 0;
    int dealFlights = 0;
    int shakes = 0;
    int hinted = -1;
    // Round results shown and their continuations (the test continues by calling them).
    std::vector<std::function<void()>> pendingResults;
    // How the human answers the bid dialog; absent: the dialog stays open until the test calls
    // bidCallbacks.onBid itself.
    std::function<void(Data::Player& human, int recommend, BidDialogCallbacks& callbacks)> answerBid;
    BidDialogCallbacks bidCallbacks;
    int bidDialogs = 0;

    bool IsTopScene() const override { return topScene; }
    bool NetworkDialogOpen() const override { return networkDialog; }
    void SetInput(TableInput* in) override { input = in; }
    void ToggleMenuButton(bool) override {}
    void ToggleNewGameButton(bool) override {}
    void SetHintBtnActive(bool) override {}
    void ToggleHint(bool) override {}
    void SetCardRegisterActive(bool, bool) override {}
    void UpdateCardRegister(int) override {}
    void SetBagCountersVisible(bool) override {}
    Engine::Routine WaitPlayerEffect() override;
    void RemoveRoundStartEffect() override {}
    void SetSeatOrder(int) override {}
    double DoTakeCardAnim(int, int, int, double delay) override {
        ++dealFlights;
        return delay + 0.25;
    }
    double TurnCards(int count) override {
        humanCardsTurned = count;
        return count > 0 ? (count - 1) * 0.04 + 0.1 : 0.0;
    }
    void SetHumanCardsFaceUp(bool) override {}
    void ToggleAvailableSuit(int, const std::vector<int>&, bool, bool) override {}
    void LayoutHand(int, bool) override {}
    void ShowBidPop(int, const std::string&, bool, bool) override {}
    double DoBidFlyAnim(int) override { return 0.3; }
    void UpdateBidDots(int, const std::string&, bool, bool) override {}
    void SetNilBadge(int, bool, bool) override {}
    Engine::Routine ShowBidDialog(Data::Match& match, Data::Player& human, int recommendBid, int maxBid,
                                  BidDialogCallbacks callbacks) override;
    void ShowHint(int card) override { hinted = card; }
    void CancelHint(int) override { hinted = -1; }
    void ClearHintGlow(int) override { hinted = -1; }
    void Shake(int) override { ++shakes; }
    std::map<int, Engine::Vec2> cardPositions;  // where MoveCardTo put the cards
    std::vector<std::string> sounds;
    void MoveCardTo(int card, Engine::Vec2 point) override { cardPositions[card] = point; }
    Engine::Vec2 CardPosition(int card) const override {
        auto it = cardPositions.find(card);
        return it != cardPositions.end() ? it->second : Engine::Vec2{0, 0};
    }
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
    float TableSlotY() const override { return 1500.f; }
    double ReturnToHand(int card) override {
        cardPositions.erase(card);
        return 0.15;
    }
    void RaiseHumanHand(bool raised) override { handRaised = raised; }
    bool slotPulse = false;
    bool handRaised = false;
    void SetSlotPulse(bool on) override { slotPulse = on; }
    void ShowTip(const std::string& key, const std::vector<std::string>&, double seconds) override;
    bool TipShowing() const override { return now && now() < tipUntil; }
    void RemoveTip(const std::string& key) override { removedTips.push_back(key); }
    std::vector<std::string> removedTips;
    int welcomes = 0;  // welcome dialogs shown (each answered at once)
    Engine::Routine ShowTutorialWelcome() override;
    // The later tips asked for, with the match's round and trick count at that moment.
    struct TipCall {
        int round = 0, tricks = 0;
    };
    std::vector<TipCall> teamBidMeetTips, playedCardsTips;
    double TeamBidMeetTutorial(const Data::TeamMatch& match) override;
    Engine::Routine PlayedCardsTutorial(const Data::TeamMatch& match) override;
    int partnerNilDialogs = 0;
    void ShowPartnerNil(int) override { ++partnerNilDialogs; }

    void ClearMessages() override { tipUntil = -1; }
    void ShowCountdown(int, bool, const std::string&) override {}
    std::vector<std::pair<int, bool>> turnMarks;  // (seat, on) in order
    void SetTurnMarker(int seat, bool on) override { turnMarks.emplace_back(seat, on); }
    double ShowRoundBanner(bool) override {
        ++roundBanners;
        return 2.1;
    }
    void ShowRoundResult(const Data::TeamRoundResult&, bool, std::function<void()> onContinue) override {
        pendingResults.push_back(std::move(onContinue));
    }
    void CloseRoundResult() override { ++resultsClosed; }
    int resultsClosed = 0;
    void UpdateBoard(bool) override {}
    void UpdateBag(bool) override {}
};

// The records' side of a table without pictures, with the animation lengths of the real table: a played
// card's flight (its delay, 0.05 s to leave the hand, 0.25 s to the slot) and the collect flights of the
// trick's end (0.2 s + 0.05 s per seat after the winner, 0.5 s of flight, 0.05 s to settle).
class TimedTableObserver : public Data::TableObserver {
  public:
    float PlayCardFlight(Data::Player& /*seat*/, Data::Poker& /*card*/, float delay,
                         bool /*isBig*/) override {
        return delay + 0.05f + 0.25f;
    }
    float CollectCardFlight(Data::Player& /*seat*/, Data::Player* /*winner*/, int order) override {
        return 0.2f + 0.05f * static_cast<float>(order) + 0.5f + 0.05f;
    }
};

}  // namespace Spades::Misc
