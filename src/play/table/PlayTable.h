#pragma once
// PlayTable: the pictures and animations of the playing table.
//
// It owns nothing of the rules: it is given the play screen's root node (the tree of
// "Layouts/PlayScene_Team") and finds the seats' elements by name. Every step that takes time returns its
// length in seconds, exactly as long as the tweens it starts, so that the match driver can wait for it.
// Card nodes are PokerView components; a card is found again by its card index.
//
// Seat elements (under "Seats/Seat{i}"): Hand (hand area, one holder per card), Avatar {Turn, Portrait,
// Frame, Countdown {Ring, Text/Label}}, Name, BidDots/Text, Nil/Bust, BidPop/Bg/Text, Collect, DealPos.
// Table slots: "Table/Slot{i}" (the human's has a Pulse child). Cards on the table live under
// "TableCards" (drawn above the slots, below the seats' hands).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tween.h"
#include "play/table/PokerView.h"

namespace Spades::Misc {

// Scales and durations of the bid bubble's pop (values from the screen layout).
struct BidPopAnimArgs {
    float InitialScale = 0.6f;
    float MaxScale = 1.15f;
    float ScaleOutDuration = 0.12f;
    float ScaleInDuration = 0.1f;
};

// The named elements of one seat.
struct TableSeat {
    int index = 0;
    Engine::NodeHandle seat, hand, avatar, portrait, turn, name, bidDots, bidDotsText, nil, bust, bidPop,
        bidPopBg, bidPopText, countdown, countdownText, slot, slotPulse, collect, dealPos;
    float bidDotsMinWidth = 0;  // the layout's width of the bid dots; longer texts widen them
    bool human() const { return index == 0; }
    bool horizontal() const { return index == 0 || index == 2; }
};

class PlayTable {
  public:
    // Durations (seconds).
    static constexpr double kDealFlight = 0.25;
    static constexpr double kDealStagger = 0.03;
    static constexpr double kTurnStagger = 0.04;
    static constexpr double kTurnDuration = 0.08;
    static constexpr double kPutCardDelayToLeave = 0.05;
    static constexpr double kPutCardDuration = 0.25;  // PutCardDuration
    static constexpr double kFlipCardDuration = 0.2;  // FlipCardDuration
    static constexpr double kTableDim = 0.1;
    static constexpr double kCollectStart = 0.2;
    static constexpr double kCollectStep = 0.05;
    static constexpr double kCollectFlight = 0.5;
    static constexpr float kCollectScale = 0.2f;
    static constexpr double kCollectTail = 0.05;
    static constexpr double kBidFly = 0.3;
    static constexpr double kReturnToHand = 0.15;
    static constexpr double kHintRaise = 0.15;
    static constexpr float kHintLift = 100;
    static constexpr double kShake = 0.35;
    static constexpr float kShakeDistance = 40;
    static constexpr float kTableCardScale = 0.85f;
    static constexpr float kComputerCardScale = 0.42f;
    // The human's cards, a little under full size so that the outer cards of a full fan stay on screen.
    static constexpr float kHumanCardScale = 0.92f;
    // The avatar's pulse when it takes a trick: scales and step lengths (0.45 s in all).
    static constexpr std::array<float, 5> kPulseScales{1.2f, 0.8f, 1.1f, 0.9f, 1.0f};
    static constexpr std::array<double, 5> kPulseTimes{0.05, 0.1, 0.15, 0.1, 0.05};

    explicit PlayTable(Engine::Node& root);
    PlayTable(const PlayTable&) = delete;
    PlayTable& operator=(const PlayTable&) = delete;

    Engine::Node* Root() const { return root_.Get(); }
    TableSeat& Seat(int i) { return seats_[static_cast<std::size_t>(i & 3)]; }
    Engine::Node* TableCards() const { return tableCards_.Get(); }

    // Card pictures applied to every card made from now on (and to the cards already made).
    void SetCardStyle(std::string faceAtlas, std::string faceStyle, std::string backSprite);
    const std::string& FaceAtlas() const { return faceAtlas_; }
    // The face is a theme event's own (its picture set is not the built-in "Poker{style}Atlas").
    bool ThemeFace() const { return faceAtlas_ != "Poker" + faceStyle_ + "Atlas"; }

    // --- Hands ------------------------------------------------------------------------------------------
    // Empties the seat's hand area and removes its table card.
    void ClearSeat(int seat);
    // Makes one card node per card (in hand order), each in its own holder of the seat's hand area. Face up
    // only for the human when not dealing; while dealing the cards stay hidden until their flight starts.
    std::vector<PokerView*> MakeCards(int seat, const std::vector<int>& cards, bool dealing);
    // Puts the holders in this order of card indices (cards missing from the list keep their place after).
    void SortCards(int seat, const std::vector<int>& order);
    // The card nodes of a seat's hand, in hand order.
    std::vector<PokerView*> HandCards(int seat) const;
    PokerView* FindCard(int cardIndex) const;
    // Lays the hand out; `playable` empty: equal gaps.
    void LayoutHand(int seat, const std::vector<bool>& playable, bool anim);
    // Dims every card that is not playable, lays the hand out with the playable list (none: equal gaps).
    void MarkPlayable(int seat, const std::vector<int>& playableCards, bool forceUnavailable, bool anim);

    // --- Deal -------------------------------------------------------------------------------------------
    // The seat's k-th card flies from the dealer's deal point (turned by 180°) to its place in the hand,
    // starting after `delay`. Returns delay + 0.25.
    double DealFlight(int seat, int k, int dealerSeat, double delay);
    // The deal of a whole round as the driver schedules it: card n of seat s after (s + 4n) × 0.03 s.
    // Returns the length of the whole deal (1.78 s for 13 cards each).
    double DealAll(int dealerSeat);
    static double DealLength(int cardsPerSeat) {
        return (3 + 4 * (cardsPerSeat - 1)) * kDealStagger + kDealFlight;
    }
    // The human's cards turn face up one after the other; returns (count - 1) × 0.04 + 0.1.
    double TurnCards(int seat = 0, bool faceUp = true);
    // Every card of a seat face down at once (blind nil).
    void SetHandFaceUp(int seat, bool faceUp);
    // The testers' open hands: the computer seats' cards face up now and in every later deal (each card
    // turns as it lands in the hand), or face down again.
    void SetOpenHands(bool open);
    bool OpenHands() const { return *openHands_; }

    // --- Playing and collecting -------------------------------------------------------------------------
    // The card's flight to the table slot: `delay`, 0.05 s until it leaves the hand, 0.25 s to the slot.
    // `isBig`: the card now wins the trick (the others dim in 0.1 s as it lands); `highlight`: a spade
    // trumping (Ding and the glow); `onArrive` runs as it lands. Returns delay + 0.3.
    double PutCardFlight(int seat, int cardIndex, double delay, bool isBig, bool highlight,
                         std::function<void()> onArrive = {});
    // The card shown on the table without a flight (resuming a match mid-trick).
    PokerView* PlaceTableCard(int seat, int cardIndex);
    PokerView* TableCard(int seat) const;
    // Dims every table card except the winner's (0.1 s).
    void DimTableCardsExcept(int winnerSeat, double fade = kTableDim);
    // The seat's table card flies to the winner's collect position; `order` is its distance after the
    // winner. `onArrive` runs when it gets there (before the node goes). Returns the sequence + 0.05.
    double CollectFlight(int seat, int winnerSeat, int order, std::function<void()> onArrive = {});
    static double CollectLength(int order) {
        return kCollectStart + kCollectStep * order + kCollectFlight + kCollectTail;
    }

    // --- The human's card ---------------------------------------------------------------------------------
    // Hint glow on, shadow off, raised 100 units. Returns 0.15.
    double ShowHint(int cardIndex);
    // Glow off, shadow back, lowered when raised.
    void CancelHint(int cardIndex);
    void Shake(int cardIndex);
    // A dragged card goes back to its place in the hand (0.15 s, double overshoot).
    double ReturnToHand(int cardIndex);
    // The human's hand drawn above everything (while a card is dragged) or back in its place.
    void RaiseHumanHand(bool raised);
    void SetSlotPulse(bool on);

    // --- Seat pictures ------------------------------------------------------------------------------------
    void SetSeatInfo(int seat, const std::string& nickname, const std::string& avatarSprite);
    void ShowBidPop(int seat, const std::string& text, bool anim, const BidPopAnimArgs& args);
    void HideBidPop(int seat);
    // The bubble shrinks away (0.3 s, accelerating); then it hides and `onDone` runs. Returns 0.3.
    double DoBidFlyAnim(int seat, std::function<void()> onDone = {});
    // The bid dots' text and visibility; `pop` makes them pop (0 → 1.2 in 0.2 s → 1 in 0.1 s).
    void UpdateBidDots(int seat, const std::string& text, bool visible, bool pop);
    void SetNilBadge(int seat, bool visible, bool bust);
    double PulseAvatar(int seat);
    void SetTurn(int seat, bool on);
    void ShowCountdown(int seat, bool visible, const std::string& text = {});

    // The drawing order of the seat areas: the dealer's beneath the others while dealing, else seats
    // 1, 2, 3 and the human's on top.
    void SetSeatOrder(std::optional<int> dealerBeneath);

  private:
    Engine::Node* SeatNode(int seat, const char* path) const;
    Engine::Node* Holder(PokerView& card) const;
    PokerView* MakeCard(Engine::Node& parent, int cardIndex);
    Engine::NodeHandle root_, tableCards_, seatsNode_;
    std::array<TableSeat, 4> seats_;
    std::array<Engine::NodeHandle, 4> tableCard_;
    std::string faceAtlas_ = "Poker1Atlas", faceStyle_ = "1", backSprite_ = "back1";
    Engine::NodeHandle templateCard_;  // a hidden card template, the source of the parts' geometry
    int humanHandIndex_ = -1;          // the hand's sibling index before it was raised
    // Shared with the deal flights' last steps, which may run after the table is gone.
    std::shared_ptr<bool> openHands_ = std::make_shared<bool>(false);
};

}  // namespace Spades::Misc
