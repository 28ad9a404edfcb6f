/*
 * Draws a four-seat card table: hands are built, dealt, played to the middle and collected, while
 * badges and bubbles at the seats are shown and animated. The constructor looks the layout's nodes
 * up once and keeps handles; later calls resolve them again and skip whatever is absent. A card in
 * a hand sits in its own "Holder" under the hand node, and playing it moves it under "TableCards",
 * where tableCard_ remembers it by seat. Animations are started and not waited for: the methods
 * that return a double give the seconds a caller should wait before its next step.
 */
#include "play/table/PlayTable.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "engine/App.h"
#include "play/table/PokerLayout.h"

namespace Spades::Misc {

using Engine::Ease;
using Engine::Node;
using Engine::NodeHandle;
using Engine::Sequence;
using Engine::Tween;
using Engine::Vec2;

namespace {

// A node the layout lacks becomes an empty handle, so the constructor needs no checks and the test
// is made where the handle is used.
NodeHandle HandleOf(Node* n) {
    return n ? n->Handle() : NodeHandle{};
}

// The clip is named by a pointer to member, so the audio configuration is loaded when the sound is
// played and not when the caller is set up.
void Play(Spades::AudioClipPtr Spades::AudioConfig::*clip) {
    Spades::MyAudioHelper::PlaySound(Spades::AudioConfig::Load().*clip);
}

// The overshooting return of a dragged card: past its place (about 13 %), short of it, and settle; 0 at
// the start and exactly 1 at the end.
float DoubleOvershoot(float t) {
    // The factor (1 - t) forces exactly 1 at the end, whatever the cosine does. At t = 1/3 the
    // cosine is -1 and the result is about 1.126; at t = 2/3 it is +1 and the result is about
    // 0.988.
    return 1 - (1 - t) * std::exp(-5.f * t) * std::cos(t * 3.f * 3.14159265f);
}

}  // namespace

PlayTable::PlayTable(Node& root) : root_(root.Handle()) {
    tableCards_ = HandleOf(root.Find("TableCards"));
    // A layout without this node gets an empty one, since every played card needs a parent outside
    // the hands.
    if (!tableCards_) {
        Node& n = root.CreateChild("TableCards");
        n.size = {0, 0};
        tableCards_ = n.Handle();
    }
    seatsNode_ = HandleOf(root.Find("Seats"));
    for (int i = 0; i < 4; ++i) {
        TableSeat& s = seats_[static_cast<std::size_t>(i)];
        s.index = i;
        Node* seat = root.Find(fmt::format("Seats/Seat{}", i));
        s.seat = HandleOf(seat);
        // Paths are relative to the seat; if the seat itself is absent, all its parts become empty
        // handles.
        auto find = [&](const char* path) { return seat ? HandleOf(seat->Find(path)) : NodeHandle{}; };
        s.hand = find("Hand");
        s.avatar = find("Avatar");
        s.portrait = find("Avatar/Portrait");
        s.turn = find("Avatar/Turn");
        s.countdown = find("Avatar/Countdown");
        s.countdownText = find("Avatar/Countdown/Text/Label");
        s.name = find("Name");
        s.bidDots = find("BidDots");
        s.bidDotsText = find("BidDots/Text");
        // The width is taken before any text has stretched the dots, so UpdateBidDots can return
        // to it when a shorter text follows.
        if (Node* dots = s.bidDots.Get()) s.bidDotsMinWidth = dots->size.x;
        s.nil = find("Nil");
        s.bust = find("Nil/Bust");
        s.bidPop = find("BidPop");
        s.bidPopBg = find("BidPop/Bg");
        s.bidPopText = find("BidPop/Bg/Text");
        s.collect = find("Collect");
        s.dealPos = find("DealPos");
        // The place for a played card belongs to the table and not to the seat, so it is looked up
        // from the root.
        s.slot = HandleOf(root.Find(fmt::format("Table/Slot{}", i)));
        s.slotPulse = HandleOf(root.Find(fmt::format("Table/Slot{}/Pulse", i)));
    }
}

Node* PlayTable::SeatNode(int seat, const char* path) const {
    // The mask wraps seat numbers into 0..3: 5 means seat 1 and -1 means seat 3.
    Node* s = seats_[static_cast<std::size_t>(seat & 3)].seat.Get();
    return s ? s->Find(path) : nullptr;
}

void PlayTable::SetCardStyle(std::string faceAtlas, std::string faceStyle, std::string backSprite) {
    // This must be compared before the moves below overwrite faceStyle_.
    const bool newFace = faceStyle != faceStyle_;
    faceAtlas_ = std::move(faceAtlas);
    faceStyle_ = std::move(faceStyle);
    backSprite_ = std::move(backSprite);
    // A face with a template of its own (larger indices, say) also moves the parts of the cards already
    // made: the hidden template card of the face is the source of their geometry.
    if (newFace) {
        if (Node* old = templateCard_.Get()) old->Destroy();
        templateCard_ = {};
        if (Node* root = root_.Get())
            if (Node* t = Quillmere::Helpers::LoaderHelper::Instance().InstantiateTemplate(
                    "Layouts/PokerTemplate_" + faceStyle_, root)) {
                t->SetName("CardTemplate");
                // The template only lends its geometry, so it is kept inactive and never shows on
                // the table.
                t->SetActive(false);
                templateCard_ = t->Handle();
            }
    }
    // Null means that no geometry is handed over: either the face is unchanged or no template
    // could be made for it.
    const Node* geometry = newFace ? templateCard_.Get() : nullptr;
    for (int s = 0; s < 4; ++s) {
        for (PokerView* card : HandCards(s))
            card->ApplyStyle(faceAtlas_, faceStyle_, backSprite_, geometry, ThemeFace());
        if (PokerView* t = TableCard(s))
            t->ApplyStyle(faceAtlas_, faceStyle_, backSprite_, geometry, ThemeFace());
    }
}

PokerView* PlayTable::MakeCard(Node& parent, int cardIndex) {
    // The card template of the face style (the built-in structure when the style brings none).
    PokerView& view = PokerView::Create(parent, cardIndex, "Layouts/PokerTemplate_" + faceStyle_);
    view.ApplyStyle(faceAtlas_, faceStyle_, backSprite_, nullptr, ThemeFace());
    return &view;
}

// ---- hands ----------------------------------------------------------------------------------------------

void PlayTable::ClearSeat(int seat) {
    // Destroying a holder takes its card with it. The seat's played card hangs under "TableCards"
    // instead and has to be removed separately.
    if (Node* hand = Seat(seat).hand.Get())
        for (const auto& holder : hand->Children()) holder->Destroy();
    if (Node* t = tableCard_[static_cast<std::size_t>(seat & 3)].Get()) t->Destroy();
    tableCard_[static_cast<std::size_t>(seat & 3)] = {};
}

// Replaces the seat's hand; the order of `cards` becomes the order of the holders and so the index
// k that DealFlight takes. With `dealing` set the cards start face down and inactive, and
// DealFlight makes each one visible. A card the seat has on the table is left alone.
std::vector<PokerView*> PlayTable::MakeCards(int seat, const std::vector<int>& cards, bool dealing) {
    std::vector<PokerView*> made;
    Node* hand = Seat(seat).hand.Get();
    if (!hand) return made;
    for (const auto& holder : hand->Children()) holder->Destroy();
    const bool human = Seat(seat).human();
    for (int card : cards) {
        // The holder carries the place and scale in the hand, and {0, 0} inside it is the card's
        // position of rest. Flights, hints and drags can therefore move the card and bring it back
        // without knowing the hand's layout.
        Node& holder = hand->CreateChild("Holder");
        holder.size = {PokerView::kWidth, PokerView::kHeight};
        const float scale = human ? kHumanCardScale : kComputerCardScale;
        holder.scale = {scale, scale};
        PokerView* view = MakeCard(holder, card);
        view->SetFaceUp((human || *openHands_) && !dealing);
        view->SetShadow(human);
        // Only the human's cards take the pointer; a tap elsewhere reaches the felt.
        if (!human) view->GetNode().button.reset();
        if (dealing) view->GetNode().SetActive(false);
        made.push_back(view);
    }
    LayoutHand(seat, {}, false);
    return made;
}

// Reorders the holders only; nothing is moved on screen until the hand is laid out again.
void PlayTable::SortCards(int seat, const std::vector<int>& order) {
    Node* hand = Seat(seat).hand.Get();
    if (!hand) return;
    int position = 0;
    // FindCard also returns cards on the table and in other hands, hence the check of the
    // grandparent. The position advances only for cards found here: for the order 5, 9, 2 with 9
    // already played, 5 gets place 0 and 2 gets place 1.
    for (int card : order)
        if (PokerView* v = FindCard(card);
            v && v->GetNode().Parent() && v->GetNode().Parent()->Parent() == hand)
            v->GetNode().Parent()->SetSiblingIndex(position++);
}

// The result follows the sibling order of the holders, which DealFlight, MarkPlayable and
// TurnCards rely on. Inactive cards that are still to be dealt are included.
std::vector<PokerView*> PlayTable::HandCards(int seat) const {
    std::vector<PokerView*> out;
    Node* hand = seats_[static_cast<std::size_t>(seat & 3)].hand.Get();
    if (!hand) return out;
    for (const auto& holder : hand->Children()) {
        // A destroyed node can still be listed among the children; without this test a hand that
        // was just replaced would count its old cards too.
        if (holder->IsDestroying()) continue;
        for (const auto& c : holder->Children())
            if (auto* v = c->GetComponent<PokerView>(); v && !c->IsDestroying()) out.push_back(v);
    }
    return out;
}

// Searches each seat's hand and then its table card, so a card is found before and after it is
// played. Null when it is in neither.
PokerView* PlayTable::FindCard(int cardIndex) const {
    for (int s = 0; s < 4; ++s) {
        for (PokerView* v : HandCards(s))
            if (v->CardIndex == cardIndex) return v;
        if (PokerView* t = TableCard(s); t && t->CardIndex == cardIndex) return t;
    }
    return nullptr;
}

Node* PlayTable::Holder(PokerView& card) const {
    Node* parent = card.GetNode().Parent();
    // The name tells a card in a hand from one on the table, so it must stay the same as the one
    // MakeCards gives.
    return parent && parent->Name() == "Holder" ? parent : nullptr;
}

void PlayTable::LayoutHand(int seat, const std::vector<bool>& playable, bool anim) {
    Node* hand = Seat(seat).hand.Get();
    if (!hand) return;
    PokerLayout::RefreshLayout(*hand, Seat(seat).human(), Seat(seat).horizontal(), playable, anim);
}

// Dims the cards that may not be played and lays the hand out to match. With forceUnavailable
// every card counts as unplayable, and the layout gets an empty list instead of a row of false
// values.
void PlayTable::MarkPlayable(int seat, const std::vector<int>& playableCards, bool forceUnavailable,
                             bool anim) {
    std::vector<PokerView*> cards = HandCards(seat);
    std::vector<bool> playable;
    playable.reserve(cards.size());
    for (PokerView* v : cards) {
        bool ok = !forceUnavailable &&
                  std::find(playableCards.begin(), playableCards.end(), v->CardIndex) != playableCards.end();
        playable.push_back(ok);
        // A face-down card is never masked, so dimming gives nothing away about a hidden hand.
        v->SetMask(!ok && v->FaceUp(), anim ? PokerView::kMaskFade : 0);
    }
    LayoutHand(seat, forceUnavailable ? std::vector<bool>{} : playable, anim);
}

// ---- deal -----------------------------------------------------------------------------------------------

double PlayTable::DealFlight(int seat, int k, int dealerSeat, double delay) {
    std::vector<PokerView*> cards = HandCards(seat);
    // An index outside the hand starts nothing but reports the usual length, so the caller's
    // timing does not change.
    if (k < 0 || k >= static_cast<int>(cards.size())) return delay + kDealFlight;
    PokerView* view = cards[static_cast<std::size_t>(k)];
    Node& card = view->GetNode();
    Node* from = Seat(dealerSeat).dealPos.Get();
    Vec2 start = from ? from->WorldPosition() : card.WorldPosition();
    Engine::Tweens::KillAll(card);
    card.SetActive(true);
    // The card jumps to the dealer at once and waits there for its delay. Its target is {0, 0} in
    // its own holder, so the start has to be converted from world coordinates.
    card.position = card.WorldToAnchoredPosition(start);
    card.rotation = 180;
    const bool human = Seat(seat).human();
    Sequence seq;
    seq.SetLink(card.Handle());
    seq.AppendInterval(delay);
    if (human) seq.AppendCallback([] { Play(&Spades::AudioConfig::Licensing); });
    seq.Append(Tween::Move(card, {0, 0}, kDealFlight).SetEase(Ease::OutQuad));
    seq.Join(Tween::Rotate(card, 0, kDealFlight).SetEase(Ease::OutQuad));
    // The human's cards leave the deck at the size of the others and open up on the way.
    if (human) {
        // The holder already applies kHumanCardScale; multiplied by this ratio the card appears at
        // exactly kComputerCardScale, and growing to 1 gives the full size.
        card.scale = {kComputerCardScale / kHumanCardScale, kComputerCardScale / kHumanCardScale};
        seq.Join(Tween::Scale(card, 1.f, kDealFlight).SetEase(Ease::OutQuad));
    } else if (*openHands_) {
        // The flag is read again when the card lands, so hands closed during the flight stay face
        // down.
        seq.AppendCallback([open = openHands_, h = card.Handle()] {
            if (Node* n = h.Get())
                if (auto* v = n->GetComponent<PokerView>()) v->SetFaceUp(*open);
        });
    }
    return delay + kDealFlight;
}

// Deals round the table, one card to each seat in turn, starting with seat 0 whoever the dealer
// is. Card n of seat s leaves after s + 4n staggers: card 3 of seat 2 after 14. Returns the end of
// the latest flight, or 0 when all hands are empty.
double PlayTable::DealAll(int dealerSeat) {
    double longest = 0;
    for (int s = 0; s < 4; ++s) {
        int count = static_cast<int>(HandCards(s).size());
        for (int n = 0; n < count; ++n)
            longest = std::max(longest, DealFlight(s, n, dealerSeat, (s + 4 * n) * kDealStagger));
    }
    return longest;
}

double PlayTable::TurnCards(int seat, bool faceUp) {
    std::vector<PokerView*> cards = HandCards(seat);
    // Besides skipping the sound, this keeps size() - 1 below from wrapping round, as the size is
    // unsigned.
    if (cards.empty()) return 0;
    Play(&Spades::AudioConfig::Licensing2);
    for (std::size_t k = 0; k < cards.size(); ++k) {
        Sequence seq = cards[k]->Flip(faceUp, kTurnDuration);
        seq.SetDelay(static_cast<double>(k) * kTurnStagger);
    }
    // The length is the start of the last card's flip plus 0.1 s: 13 cards give 12 staggers and
    // 0.1 s.
    return static_cast<double>(cards.size() - 1) * kTurnStagger + 0.1;
}

void PlayTable::SetHandFaceUp(int seat, bool faceUp) {
    for (PokerView* v : HandCards(seat)) v->SetFaceUp(faceUp);
}

void PlayTable::SetOpenHands(bool open) {
    *openHands_ = open;
    // Seat 0 is left out because its hand is shown anyway. Inactive cards are skipped: they have
    // not been dealt yet, and DealFlight turns them up as they land.
    for (int s = 1; s < 4; ++s)
        for (PokerView* v : HandCards(s))
            if (v->GetNode().Active()) v->SetFaceUp(open);
}

// ---- playing and collecting -----------------------------------------------------------------------------

PokerView* PlayTable::TableCard(int seat) const {
    Node* n = tableCard_[static_cast<std::size_t>(seat & 3)].Get();
    // A card that is being destroyed no longer counts as lying on the table.
    return n && !n->IsDestroying() ? n->GetComponent<PokerView>() : nullptr;
}

// Puts a newly made card straight on the seat's slot without a flight, replacing the one there.
// The hand is not searched, so a card with the same index in it stays.
PokerView* PlayTable::PlaceTableCard(int seat, int cardIndex) {
    Node* table = tableCards_.Get();
    if (!table) return nullptr;
    if (PokerView* old = TableCard(seat)) old->GetNode().Destroy();
    PokerView* view = MakeCard(*table, cardIndex);
    Node& card = view->GetNode();
    if (Node* slot = Seat(seat).slot.Get()) card.SetWorldPosition(slot->WorldPosition());
    card.scale = {kTableCardScale, kTableCardScale};
    view->SetFaceUp(true);
    card.button.reset();
    tableCard_[static_cast<std::size_t>(seat & 3)] = card.Handle();
    return view;
}

// Plays a card from the hand: wait, sound, a short pause, the flight to the slot, then dimming and
// onArrive. If the card or the table node is absent, nothing starts, onArrive is not called and
// only `delay` is returned.
double PlayTable::PutCardFlight(int seat, int cardIndex, double delay, bool isBig, bool highlight,
                                std::function<void()> onArrive) {
    PokerView* view = FindCard(cardIndex);
    Node* table = tableCards_.Get();
    if (!view || !table) return delay;
    Node& card = view->GetNode();
    const bool human = Seat(seat).human();
    NodeHandle cardH = card.Handle();
    Node* slot = Seat(seat).slot.Get();
    Vec2 target = slot ? slot->WorldPosition() : card.WorldPosition();
    // The card is registered before it leaves, so during the delay TableCard already returns it
    // while it still sits in the hand.
    tableCard_[static_cast<std::size_t>(seat & 3)] = cardH;
    card.button.reset();  // a card on its way to the table takes no more touches
    Engine::Tweens::KillAll(card);

    Sequence seq;
    // The sequence is tied to the table and not to the card; each step looks the card up by its
    // handle and does nothing if it has gone.
    seq.SetLink(table->Handle());
    seq.AppendInterval(delay);
    seq.AppendCallback([cardH] {
        Play(&Spades::AudioConfig::PlayCards);
        if (Node* n = cardH.Get())
            if (auto* v = n->GetComponent<PokerView>()) v->SetMask(false);
    });
    seq.AppendInterval(kPutCardDelayToLeave);
    NodeHandle tableH = table->Handle();
    const double flight = kPutCardDuration;
    seq.AppendCallback([this, cardH, tableH, seat, human, target, flight] {
        Node* n = cardH.Get();
        Node* t = tableH.Get();
        if (!n || !t) return;
        Node* holder = n->Parent();
        // The card has to leave the holder before the holder is destroyed, or it would go with it.
        // Keeping the world position lets the flight begin where the card is seen, also after a
        // drag.
        n->SetParentKeepWorld(*t);
        if (holder && holder->Name() == "Holder") holder->Destroy();
        // The rest of the hand closes up: the human's marked unplayable, a computer hand re-spaced.
        if (human)
            MarkPlayable(seat, {}, true, true);
        else
            LayoutHand(seat, {}, true);
        auto* v = n->GetComponent<PokerView>();
        Tween::MoveWorld(*n, target, flight).SetEase(Ease::OutQuad);
        Tween::Rotate(*n, 0, flight).SetEase(Ease::OutQuad);
        Tween::Scale(*n, kTableCardScale, flight).SetEase(Ease::OutQuad);
        if (v && !v->FaceUp()) v->Flip(true, kFlipCardDuration, seat == 1);
    });
    // The tweens above run on their own, outside this sequence; this interval stands for their
    // length and holds back the arrival step.
    seq.AppendInterval(flight);
    // On arrival: the winning card dims the others (0.1 s, running on after the flight), or is dimmed.
    seq.AppendCallback([this, cardH, seat, isBig, highlight] {
        auto* n = cardH.Get();
        auto* v = n ? n->GetComponent<PokerView>() : nullptr;
        if (!v) return;
        if (isBig) {
            DimTableCardsExcept(seat);
            if (highlight) {
                Play(&Spades::AudioConfig::Ding);
                v->Highlight();
            }
        } else {
            v->SetMask(true, kTableDim);
        }
    });
    // A step of its own, so the callback does not depend on the card still being there.
    if (onArrive) seq.AppendCallback(std::move(onArrive));
    return delay + kPutCardDelayToLeave + flight;
}

void PlayTable::DimTableCardsExcept(int winnerSeat, double fade) {
    for (int s = 0; s < 4; ++s) {
        PokerView* v = TableCard(s);
        if (!v) continue;
        if (s == winnerSeat) {
            // The mask is taken off in case the card was dimmed earlier in the trick.
            v->SetMask(false);
        } else if (!v->Masked()) {
            v->SetMask(true, fade);
        }
    }
}

// Sends a seat's table card to the winner and destroys it there. `order` staggers the cards of one
// trick: each starts kCollectStep after the one before. With no card on the table it returns 0 and
// does not call onArrive.
double PlayTable::CollectFlight(int seat, int winnerSeat, int order, std::function<void()> onArrive) {
    PokerView* view = TableCard(seat);
    if (!view) return 0;
    Node& card = view->GetNode();
    Node* collect = Seat(winnerSeat).collect.Get();
    Vec2 target = collect ? collect->WorldPosition() : card.WorldPosition();
    NodeHandle cardH = card.Handle();
    const double start = kCollectStart + kCollectStep * order;
    Sequence seq;
    seq.SetLink(cardH);
    seq.AppendInterval(kCollectStart);
    // Only the first card of the trick makes the sound. The wait is split in two so that the sound
    // falls at kCollectStart.
    if (order == 0) seq.AppendCallback([] { Play(&Spades::AudioConfig::CollectCards); });
    seq.AppendInterval(start - kCollectStart);
    seq.Append(Tween::MoveWorld(card, target, kCollectFlight).SetEase(Ease::InBack));
    seq.Join(Tween::Scale(card, kCollectScale * kTableCardScale, kCollectFlight).SetEase(Ease::InBack));
    seq.AppendCallback([this, cardH, seat, cb = std::move(onArrive)] {
        // The callback runs while the card still exists; it is destroyed afterwards.
        if (cb) cb();
        if (Node* n = cardH.Get()) n->Destroy();
        // The entry is cleared only if it still names this card, since the seat may have put down
        // its next one in the meantime.
        if (tableCard_[static_cast<std::size_t>(seat & 3)] == cardH)
            tableCard_[static_cast<std::size_t>(seat & 3)] = {};
    });
    return CollectLength(order);
}

// ---- the human's card -----------------------------------------------------------------------------------

double PlayTable::ShowHint(int cardIndex) {
    PokerView* v = FindCard(cardIndex);
    if (!v) return 0;
    v->SetHint(true, PokerView::kHintFade);
    v->SetShadow(false);
    Node& card = v->GetNode();
    // Only the card rises inside its holder, so its neighbours and the hand's layout stay put.
    Tween::MoveY(card, kHintLift, kHintRaise).SetEase(Ease::OutQuad);
    return kHintRaise;
}

void PlayTable::CancelHint(int cardIndex) {
    PokerView* v = FindCard(cardIndex);
    if (!v) return;
    v->SetHint(false, PokerView::kHintFade);
    v->SetShadow(true);
    Node& card = v->GetNode();
    // Height 0 is the place of rest only inside a holder; a card already on the table must not be
    // pulled away from its slot.
    if (Holder(*v) && card.position.y != 0) Tween::MoveY(card, 0, kHintRaise).SetEase(Ease::OutQuad);
}

void PlayTable::Shake(int cardIndex) {
    PokerView* v = FindCard(cardIndex);
    if (!v) return;
    Node& card = v->GetNode();
    float x = card.position.x;
    Sequence seq;
    seq.SetLink(card.Handle());
    // Six equal steps: five swings to both sides that get smaller, then back to x. A distance of
    // 12 would give +6, -6, +4, -4, +2 and 0.
    const double step = kShake / 6;
    for (float dx : {kShakeDistance / 2, -kShakeDistance / 2, kShakeDistance / 3, -kShakeDistance / 3,
                     kShakeDistance / 6})
        seq.Append(Tween::MoveX(card, x + dx, step));
    seq.Append(Tween::MoveX(card, x, step));
}

double PlayTable::ReturnToHand(int cardIndex) {
    PokerView* v = FindCard(cardIndex);
    if (!v) return 0;
    Node& card = v->GetNode();
    // Any running movement, a hint's lift for example, would otherwise compete with the return for
    // the same position.
    Engine::Tweens::KillAll(card);
    Tween::Move(card, {0, 0}, kReturnToHand).SetEase(DoubleOvershoot);
    Tween::Rotate(card, 0, kReturnToHand).SetEase(DoubleOvershoot);
    return kReturnToHand;
}

void PlayTable::RaiseHumanHand(bool raised) {
    Node* seat = Seat(0).seat.Get();
    if (!seat) return;
    if (raised) {
        // Above the screen's own surface (sorting orders are global).
        Node* root = root_.Get();
        int base = 0;
        // The nearest surface at or above the root sets the base, or 0 if there is none; a base of
        // 100 puts the hand at 150.
        for (Node* n = root; n; n = n->Parent())
            if (n->canvas) {
                base = n->canvas->sortingOrder;
                break;
            }
        seat->Canvas().sortingOrder = base + 50;
    } else if (seat->canvas) {
        // Without a surface of its own the seat is drawn in its normal place among its siblings
        // again.
        seat->canvas.reset();
    }
}

void PlayTable::SetSlotPulse(bool on) {
    Node* pulse = Seat(0).slotPulse.Get();
    if (!pulse) return;
    // The pulse loops without end, so the old one has to be stopped both when hiding and before a
    // new one starts.
    Engine::Tweens::KillAll(*pulse);
    pulse->SetActive(on);
    if (on) {
        pulse->opacity = 0.2f;
        Tween::Fade(*pulse, 0.9f, 0.4).SetLoops(-1, Engine::LoopType::Yoyo).SetEase(Ease::InOutSine);
    }
}

// ---- seat pictures --------------------------------------------------------------------------------------

void PlayTable::SetSeatInfo(int seat, const std::string& nickname, const std::string& avatarSprite) {
    if (Node* n = Seat(seat).name.Get()) n->Text().text = nickname;
    // An empty sprite name keeps the present portrait, while the name above is always overwritten.
    if (Node* p = Seat(seat).portrait.Get(); p && !avatarSprite.empty()) p->Image().sprite = avatarSprite;
}

void PlayTable::ShowBidPop(int seat, const std::string& text, bool anim, const BidPopAnimArgs& args) {
    Node* pop = Seat(seat).bidPop.Get();
    Node* bg = Seat(seat).bidPopBg.Get();
    if (!pop || !bg) return;
    if (Node* t = Seat(seat).bidPopText.Get()) t->Text().text = text;
    pop->SetActive(true);
    Engine::Tweens::KillAll(*bg);
    // A stopped animation can leave the bubble at any size, so it starts again from full size.
    bg->scale = {1, 1};
    if (anim) {
        bg->scale = {args.InitialScale, args.InitialScale};
        Sequence seq;
        seq.SetLink(bg->Handle());
        seq.Append(Tween::Scale(*bg, args.MaxScale, args.ScaleOutDuration));
        seq.Append(Tween::Scale(*bg, 1.f, args.ScaleInDuration));
    }
}

void PlayTable::HideBidPop(int seat) {
    if (Node* pop = Seat(seat).bidPop.Get()) pop->SetActive(false);
    if (Node* bg = Seat(seat).bidPopBg.Get()) {
        Engine::Tweens::KillAll(*bg);
        bg->scale = {1, 1};
    }
}

double PlayTable::DoBidFlyAnim(int seat, std::function<void()> onDone) {
    Node* bg = Seat(seat).bidPopBg.Get();
    if (!bg) {
        // Without a bubble the callback runs at once, before this method returns, so a caller
        // waiting for it is not left hanging.
        if (onDone) onDone();
        return kBidFly;
    }
    Engine::Tweens::KillAll(*bg);
    NodeHandle popH = Seat(seat).bidPop;
    NodeHandle bgH = bg->Handle();
    Tween::Scale(*bg, 0.f, kBidFly).SetEase(Ease::InQuad).OnComplete([popH, bgH, cb = std::move(onDone)] {
        // The bubble is hidden before its scale is restored, so it does not flash up at full size;
        // the next showing then finds it at 1.
        if (Node* p = popH.Get()) p->SetActive(false);
        if (Node* b = bgH.Get()) b->scale = {1, 1};
        if (cb) cb();
    });
    return kBidFly;
}

void PlayTable::UpdateBidDots(int seat, const std::string& text, bool visible, bool pop) {
    Node* dots = Seat(seat).bidDots.Get();
    if (!dots) return;
    if (Node* t = Seat(seat).bidDotsText.Get()) {
        t->Text().text = text;
        // A text longer than the dots ("Tricks 0 / 2" in the teaching round) widens them from their pivot,
        // which the layout puts on the side away from the avatar.
        constexpr float kPadding = 24;  // the rounded ends of the dots image
        float width = Seat(seat).bidDotsMinWidth;
        if (Engine::App* app = Engine::App::Current(); app && t->text && !text.empty()) {
            // Measuring starts from the layout's width, so the dots also shrink back. With a
            // minimum of 60, a text 100 wide gives 148 and one 10 wide stays at 60.
            if (auto measured = app->MeasureText(text, *t->text))
                width = std::max(width, measured->x + 2 * kPadding);
        }
        if (width > 0) dots->size.x = width;
    }
    dots->SetActive(visible);
    if (pop && visible) {
        Engine::Tweens::KillAll(*dots);
        dots->scale = {0, 0};
        Sequence seq;
        seq.SetLink(dots->Handle());
        seq.Append(Tween::Scale(*dots, 1.2f, 0.2));
        seq.Append(Tween::Scale(*dots, 1.f, 0.1));
    }
}

void PlayTable::SetNilBadge(int seat, bool visible, bool bust) {
    if (Node* nil = Seat(seat).nil.Get()) {
        nil->SetActive(visible);
        nil->Image().sprite = bust ? "PlaySceneAtlas[nil_bust]" : "PlaySceneAtlas[nil]";
    }
    // The bust mark lies inside the nil badge, so it is seen only while the badge itself is
    // visible.
    if (Node* b = Seat(seat).bust.Get()) b->SetActive(bust);
}

// Runs the avatar through kPulseScales, each step taking the time at the same index of
// kPulseTimes, and returns the sum of those times. A pulse already running is cut off and starts
// again from scale 1.
double PlayTable::PulseAvatar(int seat) {
    Node* avatar = Seat(seat).avatar.Get();
    if (!avatar) return 0;
    Engine::Tweens::KillAll(*avatar);
    avatar->scale = {1, 1};
    Sequence seq;
    seq.SetLink(avatar->Handle());
    double total = 0;
    for (std::size_t i = 0; i < kPulseScales.size(); ++i) {
        seq.Append(Tween::Scale(*avatar, kPulseScales[i], kPulseTimes[i]));
        total += kPulseTimes[i];
    }
    return total;
}

void PlayTable::SetTurn(int seat, bool on) {
    if (Node* t = Seat(seat).turn.Get()) t->SetActive(on);
}

void PlayTable::ShowCountdown(int seat, bool visible, const std::string& text) {
    if (Node* c = Seat(seat).countdown.Get()) c->SetActive(visible);
    // The text is written even when the countdown is being hidden.
    if (Node* t = Seat(seat).countdownText.Get()) t->Text().text = text;
}

void PlayTable::SetSeatOrder(std::optional<int> dealerBeneath) {
    Node* seats = seatsNode_.Get();
    if (!seats) return;
    // Moving each seat to the end in turn gives the order 1, 2, 3, 0, with the human's seat last
    // and so on top. This also undoes an earlier dealer placement.
    for (int s : {1, 2, 3, 0})
        if (Node* n = Seat(s).seat.Get()) n->SetAsLastSibling();
    // The dealer then goes to the front of the list, beneath the others: dealer 2 gives 2, 1, 3,
    // 0. It must come after the loop, which would move the seat again.
    if (dealerBeneath)
        if (Node* n = Seat(*dealerBeneath).seat.Get()) n->SetAsFirstSibling();
}

}  // namespace Spades::Misc
