// The card advice of the computer players: HandPokers::Hint and the discard choice.
//
//   1. Situation of the trick (computed once per call).
//   2. Ducking play (own nil intact, or bags avoidance).
//   3. Leading: normal list L1..L8, beside a nil partner LN1..LN5.
//   4. Following with the led suit: F1..F7, beside a nil partner FN1..FN4.
//   5. Void in the led suit: V1..V8, beside a nil partner VN1..VN7.
//   6. The "Hint" information line.
//
// Every rule list is tried in order; the first rule that yields a card decides. Nothing here allocates
// unless a log listener is attached (the information line is only formatted then).
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/CardAdvice.h"
#include "ai/HintTexts.h"
#include "platform/Log.h"
#include "rules/BitCount.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/Player.h"
#include "rules/Team.h"

namespace Spades::Data {

namespace {

using namespace HintTexts;

constexpr int kSpade = 1;

using CardMask = HandPokers::CardMask;
constexpr CardMask kAll = HandPokers::kAllCards;
constexpr CardMask kSpades = HandPokers::SuitCards(kSpade);
constexpr CardMask kSides = kAll & ~kSpades;

// The cards of the suits in `suits` (bit s for suit s), for every set of suits.
constexpr std::array<CardMask, 32> kCardsOfSuits = [] {
    std::array<CardMask, 32> table{};
    for (unsigned suits = 0; suits < 32; ++suits)
        for (int s = 1; s <= 4; ++s)
            if (((suits >> s) & 1u) != 0) table[suits] |= HandPokers::SuitCards(s);
    return table;
}();
constexpr CardMask CardsOfSuits(uint8_t suits) {
    return kCardsOfSuits[suits & 0x1Fu];
}

// For every card index, the cards that beat it (Poker::BigThan): the higher ones of its suit, and every
// spade above a side card.
constexpr std::array<CardMask, 52> kBeating = [] {
    std::array<CardMask, 52> table{};
    for (int w = 0; w < 52; ++w) {
        const CardMask above = HandPokers::SuitCards(w / 13 + 1) & ~((CardMask{2} << w) - 1u);
        table[static_cast<size_t>(w)] = w < 13 ? above : above | kSpades;
    }
    return table;
}();

// The cards that beat `winning`, none when no card is down.
CardMask CardsBeating(const Poker* winning) {
    if (winning == nullptr) return 0;
    const unsigned w = static_cast<unsigned>(winning->Index);
    return w < 52 ? kBeating[w] : 0;
}

// Poker::BigThan(card, biggest), read from the table for card indices 0..51.
inline bool BigThan(int card, int biggest) {
    if (static_cast<unsigned>(card) < 52 && static_cast<unsigned>(biggest) < 52)
        return ((kBeating[static_cast<size_t>(biggest)] >> card) & 1u) != 0;
    return Poker::BigThan(card, biggest);
}

// Poker::GetSuit of a table card: -1 (no card yet) counts as spades.
constexpr std::array<int8_t, 53> kSuitOfTableCard = [] {
    std::array<int8_t, 53> table{};
    for (int c = -1; c < 52; ++c) table[static_cast<size_t>(c + 1)] = static_cast<int8_t>(Poker::GetSuit(c));
    return table;
}();
inline int SuitOfTableCard(int card) {
    return static_cast<unsigned>(card + 1) < 53 ? kSuitOfTableCard[static_cast<size_t>(card + 1)]
                                                : Poker::GetSuit(card);
}

// IsNil() && !NilBroken: the seat bid nil and has taken no trick yet. The bid is read first, as most
// seats bid something else.
inline bool NilIntact(const Player& seat) {
    return seat.RoundBid == 0 && seat.IsNil() && !seat.NilBroken;
}

SuitSet SuitsOf(const Player* seat) {
    return seat != nullptr ? SuitSet::FromList(seat->RunOutSuits) : SuitSet{};
}
// SuitsOf(seat).Contains(suit), looked up without building the set.
bool HasShownOut(const Player* seat, int suit) {
    if (seat == nullptr || !HandPokers::ValidSuit(suit)) return false;
    for (int s : seat->RunOutSuits)
        if (s == suit) return true;
    return false;
}

// Two seats are the same when they are one object or carry the same id. Two different seats' ids (the
// computer seats' are GUID texts) mostly differ in their first eight letters, compared here first.
inline bool IsSameSeat(const Player* a, const Player* b) {
    if (a == nullptr) return false;
    if (a == b) return true;
    if (b == nullptr) return false;
    const std::string& x = a->PlayerId;
    const std::string& y = b->PlayerId;
    if (x.size() != y.size()) return false;
    if (x.size() >= 8) {
        uint64_t u = 0;
        uint64_t v = 0;
        std::memcpy(&u, x.data(), 8);
        std::memcpy(&v, y.data(), 8);
        if (u != v) return false;
    }
    return SameId(x, y);
}

bool HasTableCard(const Player* seat) {
    return seat != nullptr && seat->TableCard >= 0;
}

int SpadesHeld(const Player* seat) {
    if (seat == nullptr) return 0;
    if (seat->HandPokers) return seat->HandPokers->Count(kSpade);
    int n = 0;
    for (int c : seat->HandCards)
        if (Poker::IsSpade(c)) ++n;
    return n;
}

// Numbers strictly between `low` and `high`.
constexpr uint16_t Between(int low, int high) {
    return static_cast<uint16_t>(HandPokers::HigherThan(low) & ((1u << (high > 0 ? high : 0)) - 1u) &
                                 0x3FFEu);
}

// ---- 1. situation ----

// The remaining numbers seen without a match: none.
constexpr RemainingMasks kNoneRemaining{};

// Every field is set by MakeSituation (no default initializers, so building one costs no memset).
struct Situation {
    Player* self;
    Player* previous;
    Player* next;
    Player* partner;
    const RemainingMasks* remaining;
    int trickSuit;
    int ledSuitCount;
    bool leading;
    bool spadesBroken;
    bool ownNilIntact;
    bool partnerNilIntact;
    bool bagsAvoidance;
    // The trick so far, read only for a seat that does not lead (no rule of a leading seat looks at it;
    // its information line reads the winning card itself): none of it for a leading seat.
    bool partnerWinning;
    bool opponentNilWinning;
    bool thirdToPlay;
    bool lastToPlay;
    Poker* winning;
    // The cards that beat the winning card (none when no card is down), and the others.
    CardMask beats;
    CardMask Under() const { return kAll & ~beats; }

    // The numbers not yet played, by suit: the match's own masks (none without a match).
    const RemainingMasks& Remaining() const { return *remaining; }
    uint16_t Remaining(int suit) const { return remaining->bySuit[static_cast<size_t>(suit)]; }
    // How many numbers of `suit` are left (the numbers of a suit are distinct).
    int RemainingCount(int suit) const { return BitCount(Remaining(suit)); }

    // The suits of GetAvailableSuits(leading, trick suit, spadesBroken) of the hand, bit s for suit s: a
    // follower holding the led suit follows it; otherwise every suit held, but a leader leads no spade
    // while spades are not broken, unless it holds nothing else.
    unsigned LegalSuits(const HandPokers& hand) const {
        unsigned held = 0;
        for (int suit = 1; suit <= 4; ++suit)
            if (hand.Count(suit) > 0) held |= 1u << suit;
        if (!leading && HandPokers::ValidSuit(trickSuit) && ((held >> trickSuit) & 1u) != 0)
            return 1u << trickSuit;
        if (leading && !spadesBroken && (held & ~(1u << kSpade)) != 0) held &= ~(1u << kSpade);
        return held;
    }
    bool SpadesLegal(const HandPokers& hand) const { return ((LegalSuits(hand) >> kSpade) & 1u) != 0; }
    CardMask LegalCards(const HandPokers& hand) const {
        return CardsOfSuits(static_cast<uint8_t>(LegalSuits(hand)));
    }
};

// A seat's table card while it still counts for the trick (present and not collected), else nullptr.
Poker* CardInPlay(const Player* seat) {
    if (seat == nullptr) return nullptr;
    Poker* p = seat->TablePoker.get();
    return p != nullptr && !p->Collected ? p : nullptr;
}

// Poker::Biggest (and SimulateBiggest, the same walk) over the table cards of next, partner and previous:
// absent and collected cards are passed by, the first remaining card wins, a later one when it beats it.
[[gnu::always_inline]] inline Poker* WinningCard(const Player* next, const Player* partner,
                                                 const Player* previous) {
    Poker* winner = CardInPlay(next);
    if (Poker* p = CardInPlay(partner);
        p != nullptr && (winner == nullptr || BigThan(p->Index, winner->Index)))
        winner = p;
    if (Poker* p = CardInPlay(previous);
        p != nullptr && (winner == nullptr || BigThan(p->Index, winner->Index)))
        winner = p;
    return winner;
}

// The winning card for the information line of a leading seat, whose situation leaves the trick unread.
[[gnu::noinline]] const Poker* WinningCardForLine(const Player* next, const Player* partner,
                                                  const Player* previous) {
    return WinningCard(next, partner, previous);
}

// The trick so far as a following seat sees it.
void ReadTrick(Situation& s) {
    Player* const previous = s.previous;
    Player* const partner = s.partner;
    Player* const next = s.next;
    Poker* const winning = WinningCard(next, partner, previous);
    s.winning = winning;
    s.beats = CardsBeating(winning);
    Player* const winner = winning != nullptr ? winning->Owner : nullptr;
    s.partnerWinning = winner != nullptr && IsSameSeat(winner, partner);
    s.opponentNilWinning = winner != nullptr && !s.partnerWinning && NilIntact(*winner);
    const bool before = HasTableCard(previous) && HasTableCard(partner);
    const bool nextDown = HasTableCard(next);
    s.thirdToPlay = before && !nextDown;
    s.lastToPlay = before && nextDown;
}

Situation MakeSituation(const HandPokers& hand, Player& player, Player* trickStarter, bool spadesBroken,
                        const Match* match) {
    Situation s;
    s.self = &player;
    Player* const previous = player.Previous;
    Player* const next = player.Next;
    Player* const partner = player.Partner;
    s.previous = previous;
    s.next = next;
    s.partner = partner;
    const Match* const inMatch = match != nullptr ? match : player._match;
    s.spadesBroken = spadesBroken;
    s.remaining = inMatch != nullptr ? &inMatch->RemainingNumbers() : &kNoneRemaining;

    if (trickStarter == nullptr) {
        // No known starter: the seat that led is the one with a card on the table whose previous seat has
        // none; with no card on the table this seat leads.
        for (Player* seat : {next, partner, previous})
            if (HasTableCard(seat) && !HasTableCard(seat->Previous)) trickStarter = seat;
        if (trickStarter == nullptr) trickStarter = &player;
    }
    s.leading = IsSameSeat(trickStarter, &player);
    s.trickSuit = SuitOfTableCard(trickStarter->TableCard);
    s.ledSuitCount = hand.Count(s.trickSuit);
    if (s.leading) {
        s.winning = nullptr;
        s.beats = 0;
        s.partnerWinning = s.opponentNilWinning = s.thirdToPlay = s.lastToPlay = false;
    } else {
        ReadTrick(s);
    }
    s.ownNilIntact = NilIntact(player);
    s.partnerNilIntact = partner != nullptr && NilIntact(*partner);

    s.bagsAvoidance = false;
    if (inMatch != nullptr && inMatch->SandbagEnabled && !s.ownNilIntact && !s.partnerNilIntact) {
        const Team* team = player.team;
        const Team* opponents = team != nullptr ? team->Opponents : nullptr;
        s.bagsAvoidance = opponents != nullptr && team->RoundTricks >= team->RoundBid &&
                          opponents->RoundTricks >= opponents->RoundBid;
    }
    return s;
}

// ---- decision and its information line ----

struct Decision {
    Poker* card = nullptr;
    const char* text = nullptr;
    const Poker* arg2 = nullptr;  // the card written as {2}, when not the winning card
    const Poker* arg3 = nullptr;  // the card written as {3}
    bool namesWinning = false;    // {2} is the trick's winning card, read when the line is written
};

// A rule that names the winning card as {2} and the chosen card as {3}.
bool Take(Decision& d, Poker* card, const char* text) {
    if (card == nullptr) return false;
    d = Decision{card, text, nullptr, card, true};
    return true;
}
// A rule whose line names only {0}..{2}: the chosen card is written as {2}.
bool TakeShort(Decision& d, Poker* card, const char* text) {
    if (card == nullptr) return false;
    d = Decision{card, text, card, nullptr, false};
    return true;
}

void AppendCard(std::string& out, const Poker* card) {
    if (card != nullptr) out += card->ToString();
}

}  // namespace

std::string FormatHintLine(const char* text, int trickNumber, int seatIndex, const Poker* arg2,
                           const Poker* arg3) {
    std::string out;
    out.reserve(160);
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '{' && p[1] >= '0' && p[1] <= '3' && p[2] == '}') {
            switch (p[1]) {
                case '0':
                    out += std::to_string(trickNumber);
                    break;
                case '1':
                    out += std::to_string(seatIndex);
                    break;
                case '2':
                    AppendCard(out, arg2);
                    break;
                case '3':
                    AppendCard(out, arg3);
                    break;
            }
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {

// ---- 2. ducking play ----

bool Ducking(const HandPokers& hand, const Situation& s, Decision& d) {
    const bool nilWording = s.partnerNilIntact || s.bagsAvoidance;
    if (s.leading) {
        Poker* card = hand.LowestOf(s.LegalCards(hand));
        return nilWording ? TakeShort(d, card, kD1_PartnerNil) : Take(d, card, kD1);
    }
    const CardMask under = s.Under();
    if (s.ledSuitCount > 0) {
        if (Take(d, hand.HighestIn(s.trickSuit, under), nilWording ? kD2_PartnerNil : kD2)) return true;
        return Take(d, hand.LowestIn(s.trickSuit, kAll), nilWording ? kD3_PartnerNil : kD3);
    }
    if (Take(d, hand.SureWinnerOf(s.Remaining(), under), nilWording ? kD4_PartnerNil : kD4)) return true;
    if (Take(d, hand.HighestOf(under), nilWording ? kD5_PartnerNil : kD5)) return true;
    return Take(d, hand.LowestOf(kAll), nilWording ? kD6_PartnerNil : kD6);
}

// ---- 3. leading ----

// L1/LN3: side cards of suits the partner is out of and neither opponent is; L2/LN4: of suits the partner
// is out of.
Poker* PartnerVoidLead(const HandPokers& hand, const Situation& s, bool skipOpponentVoids) {
    const uint8_t partnerVoids = SuitsOf(s.partner).Bits();
    const uint8_t opponentVoids = SuitsOf(s.previous).Bits() | SuitsOf(s.next).Bits();
    const uint8_t suits =
        skipOpponentVoids ? static_cast<uint8_t>(partnerVoids & ~opponentVoids) : partnerVoids;
    return hand.LessSuitHighest(CardsOfSuits(suits) & kSides);
}

// FindBiggest over the side cards that are alone in their suit: the highest-numbered singleton, the first
// visited (diamond, club, heart) among equal numbers.
Poker* BiggestSingleton(const HandPokers& hand) {
    const auto& lists = hand.Pokers;
    // Most hands hold no side suit alone.
    if (lists[4].size() != 1 && lists[3].size() != 1 && lists[2].size() != 1) return nullptr;
    Poker* best = nullptr;
    for (int suit : {4, 3, 2}) {
        const SuitPokers& list = lists[static_cast<size_t>(suit)];
        if (list.size() == 1 && (best == nullptr || list[0]->Number() > best->Number())) best = list[0];
    }
    return best;
}

bool LeadNormal(const HandPokers& hand, const Situation& s, Decision& d) {
    const bool partnerHasVoid = s.partner != nullptr && !s.partner->RunOutSuits.empty();
    if (partnerHasVoid) {
        // L1 then L2: the side cards of the suits the partner is out of, first without those an opponent
        // is out of too.
        const uint8_t partnerVoids = SuitsOf(s.partner).Bits();
        const uint8_t opponentVoids = SuitsOf(s.previous).Bits() | SuitsOf(s.next).Bits();
        const uint8_t first = static_cast<uint8_t>(partnerVoids & ~opponentVoids);
        if (TakeShort(d, hand.LessSuitHighest(CardsOfSuits(first) & kSides), kL1)) return true;
        if (first != partnerVoids &&
            TakeShort(d, hand.LessSuitHighest(CardsOfSuits(partnerVoids) & kSides), kL2))
            return true;
    }
    if (TakeShort(d, BiggestSingleton(hand), kL3)) return true;
    if (TakeShort(d, hand.SureWinnerOf(s.Remaining(), kSides), kL4)) return true;

    const int spades = hand.Count(kSpade);
    const bool knowsHands = s.self->IsMe || s.self->IsPartner;
    // Whether spades may be led is asked only when L5 or L6 could lead one.
    const bool spadesLegal = spades >= (knowsHands ? 1 : 3) && s.SpadesLegal(hand);
    if (spadesLegal && knowsHands && spades >= 1) {
        // L5: the human (hint and countdown) and the human's partner count the others' spades.
        const int othersTotal = SpadesHeld(s.partner) + SpadesHeld(s.previous) + SpadesHeld(s.next);
        Poker* top = hand.HighestIn(kSpade, kAll);
        const bool sure = top != nullptr && hand.IsAbsoluteBigInSuit(s.Remaining(kSpade), *top);
        const bool opponentHasSpade = SpadesHeld(s.previous) > 0 || SpadesHeld(s.next) > 0;
        if (spades > othersTotal && sure && opponentHasSpade && TakeShort(d, top, kL5a)) return true;
        if (spades >= 3 && spades <= othersTotal && TakeShort(d, hand.LowestIn(kSpade, kAll), kL5b))
            return true;
    } else if (spadesLegal && !knowsHands && spades >= 3) {
        if (TakeShort(d, hand.LowestIn(kSpade, kAll), kL6)) return true;
    }
    if (TakeShort(d, hand.LessSuitLowest(kSides), kL7)) return true;
    return TakeShort(d, hand.LowestIn(kSpade, kAll), kL8);
}

bool LeadBesideNil(const HandPokers& hand, const Situation& s, Decision& d) {
    if (Take(d, hand.SureWinnerOf(s.Remaining(), kSides), kLN1)) return true;
    if (s.spadesBroken && s.SpadesLegal(hand) && Take(d, hand.SureWinnerOf(s.Remaining(), kSpades), kLN2))
        return true;
    if (s.partner != nullptr && !s.partner->RunOutSuits.empty()) {
        if (Take(d, PartnerVoidLead(hand, s, true), kLN3)) return true;
        if (Take(d, PartnerVoidLead(hand, s, false), kLN4)) return true;
    }
    const bool holdsSide = hand.Count() > hand.Count(kSpade);
    const SuitSet exclude = (!s.spadesBroken && holdsSide) ? SuitSet{kSpade} : SuitSet{};
    Poker* card = hand.FindBiggestNumber(exclude);
    if (card == nullptr) return false;
    d = Decision{card, kLN5, nullptr, nullptr, true};  // the line does not name the chosen card
    return true;
}

// ---- 4. following with the led suit ----

bool FollowNormal(const HandPokers& hand, const Situation& s, Decision& d) {
    const int suit = s.trickSuit;
    if (s.lastToPlay && s.partnerWinning && Take(d, hand.LowestIn(suit, kAll), kF1)) return true;
    if (s.opponentNilWinning && Take(d, hand.LowestIn(suit, s.Under()), kF2)) return true;
    if (s.lastToPlay && TakeShort(d, hand.LowestIn(suit, s.beats), kF3)) return true;
    if (s.thirdToPlay && s.partnerWinning && HasShownOut(s.next, suit) &&
        TakeShort(d, hand.LowestIn(suit, kAll), kF4))
        return true;
    Poker* biggestBeating = hand.HighestIn(suit, s.beats);
    if (s.partnerWinning && biggestBeating != nullptr && s.winning != nullptr) {
        const uint16_t outstanding =
            static_cast<uint16_t>(s.Remaining(suit) & ~hand.Pokers[suit].NumberMask());
        const uint16_t gap = Between(s.winning->Number(), biggestBeating->Number());
        if ((outstanding & gap) == 0 && TakeShort(d, hand.LowestIn(suit, kAll), kF5)) return true;
    }
    if (Take(d, biggestBeating, kF6)) return true;
    return Take(d, hand.LowestIn(suit, kAll), kF7);
}

bool FollowBesideNil(const HandPokers& hand, const Situation& s, Decision& d) {
    const int suit = s.trickSuit;
    if (s.opponentNilWinning && Take(d, hand.LowestIn(suit, kAll), kFN1)) return true;
    if (s.lastToPlay && Take(d, hand.LowestIn(suit, s.beats), kFN2)) return true;
    if (Take(d, hand.HighestIn(suit, s.beats), kFN3)) return true;
    return Take(d, hand.LowestIn(suit, kAll), kFN4);
}

// ---- 5. void in the led suit ----

// The discard choice D, computed once when a rule first asks for it.
class LazyDiscard {
  public:
    LazyDiscard(const HandPokers& hand, const Situation& s) : hand_(hand), s_(s) {}
    Poker* operator()() {
        if (!done_) {
            card_ = DiscardChoice(hand_, s_.Remaining(), s_.next, s_.previous);
            done_ = true;
        }
        return card_;
    }

  private:
    const HandPokers& hand_;
    const Situation& s_;
    Poker* card_ = nullptr;
    bool done_ = false;
};

// The smallest (S) and the biggest (B) spade that beat the winning card and the numbers of the led suit
// still out are read where a rule first needs them.
bool VoidNormal(const HandPokers& hand, const Situation& s, Decision& d) {
    LazyDiscard discard(hand, s);  // D

    if (s.opponentNilWinning && Take(d, discard(), kV1)) return true;
    if (HasShownOut(s.next, s.trickSuit) && Take(d, hand.HighestIn(kSpade, s.beats), kV2)) return true;
    if (s.lastToPlay && s.partnerWinning)
        return Take(d, discard() != nullptr ? discard() : hand.LowestIn(kSpade, kAll), kV3);
    const int suitLeft = s.RemainingCount(s.trickSuit);
    if (!s.lastToPlay && s.partnerWinning && s.winning != nullptr) {
        const Player* self = s.self;
        // V4a: the human and the human's partner look into the next seat's hand.
        if ((self->IsMe || self->IsPartner) && discard() != nullptr && s.next != nullptr &&
            s.next->HandPokers) {
            const HandPokers& nextHand = *s.next->HandPokers;
            if (!nextHand.CanBigThanThisTrick(*s.winning)) return Take(d, discard(), kV4a1);
            if (!nextHand.HasSuit(s.winning->Suit())) {
                Poker* mine = hand.HighestIn(kSpade, kAll);
                Poker* theirs = nextHand.HighestIn(kSpade, kAll);
                if (mine != nullptr && (theirs == nullptr || mine->Number() > theirs->Number())) {
                    d = Decision{mine, kV4a2, nullptr, discard(), true};  // the line names the discard choice
                    return true;
                }
            } else if (Take(d, hand.LowestIn(kSpade, kAll), kV4a3)) {
                return true;
            }
        }
        // V4b: the partner's card is the highest unplayed card of its suit.
        if (!self->IsPartner && suitLeft > 2 && discard() != nullptr &&
            (s.Remaining(s.winning->Suit()) & HandPokers::HigherThan(s.winning->Number())) == 0)
            return Take(d, discard(), kV4b);
    }
    Poker* smallSpade = hand.LowestIn(kSpade, s.beats);  // S
    if (suitLeft > 3 && Take(d, smallSpade, kV5)) return true;
    if (smallSpade != nullptr && s.lastToPlay) return Take(d, smallSpade, kV6);
    if (smallSpade != nullptr) return Take(d, hand.HighestIn(kSpade, s.beats), kV7);  // B
    return Take(d, discard() != nullptr ? discard() : hand.LowestIn(kSpade, kAll), kV8);
}

bool VoidBesideNil(const HandPokers& hand, const Situation& s, Decision& d) {
    Poker* smallSpade = hand.LowestIn(kSpade, s.beats);
    Poker* bigSpade = hand.HighestIn(kSpade, s.beats);
    const int suitLeft = s.RemainingCount(s.trickSuit);
    LazyDiscard discard(hand, s);

    if (s.opponentNilWinning && Take(d, discard(), kVN1)) return true;
    if (s.partnerWinning && Take(d, hand.LowestOf(s.beats), kVN2)) return true;
    if (smallSpade == nullptr)
        return Take(d, discard() != nullptr ? discard() : hand.LowestIn(kSpade, kAll), kVN3);
    if (s.lastToPlay) return Take(d, smallSpade, kVN4);
    if (HasShownOut(s.next, s.trickSuit)) return Take(d, bigSpade, kVN5);
    if (suitLeft > 3) return Take(d, smallSpade, kVN6);
    return Take(d, bigSpade, kVN7);
}

}  // namespace

Poker* DiscardChoice(const HandPokers& hand, const RemainingMasks& remaining, const Player* next,
                     const Player* previous) {
    // The side cards that are not sure winners: below the highest remaining number of their suit that
    // this hand does not hold (IsAbsoluteBigInSuit).
    CardMask beatable = 0;
    for (int suit = 2; suit <= 4; ++suit) {
        const unsigned outside = remaining.bySuit[static_cast<size_t>(suit)] &
                                 ~static_cast<unsigned>(hand.Pokers[static_cast<size_t>(suit)].NumberMask()) &
                                 0x3FFEu;
        if (outside == 0) continue;
        const int top = 31 - std::countl_zero(outside);  // the number; numbers below it are bits 0..top-2
        beatable |= static_cast<CardMask>((1u << (top - 1)) - 1u) << (13 * (suit - 1));
    }
    if (Poker* card = hand.LessSuitLowest(beatable)) return card;
    const uint8_t shownOut = SuitsOf(next).Bits() | SuitsOf(previous).Bits();
    if (Poker* card = hand.LowestOf(CardsOfSuits(shownOut) & kSides)) return card;
    return hand.LowestOf(kSides);
}

Poker* HandPokers::FindSmallest(const Match& match, const Player* next, const Player* /*partner*/,
                                const Player* previous) const {
    return DiscardChoice(*this, match.RemainingNumbers(), next, previous);
}

thread_local constinit const char* HintDetail::lastHintRule = nullptr;

Poker* HandPokers::Hint(Player& player, Player* trickStarter, bool spadesBroken, const Match* match,
                        bool simulate) const {
    // The card mask is kept in step with the suit lists: a hand without cards has an empty one.
    if (cards_ == 0 && Count() == 0) return nullptr;
    (void)simulate;  // the simulated round's cards are walked the same way
    const Situation s = MakeSituation(*this, player, trickStarter, spadesBroken, match);

    Decision d;
    bool decided = false;
    if (s.ownNilIntact || s.bagsAvoidance) {
        decided = Ducking(*this, s, d);
    } else if (s.partnerNilIntact) {
        decided = s.leading            ? LeadBesideNil(*this, s, d)
                  : s.ledSuitCount > 0 ? FollowBesideNil(*this, s, d)
                                       : VoidBesideNil(*this, s, d);
    } else {
        decided = s.leading            ? LeadNormal(*this, s, d)
                  : s.ledSuitCount > 0 ? FollowNormal(*this, s, d)
                                       : VoidNormal(*this, s, d);
    }
    if (!decided) {
        // Every list ends in a rule that always yields a card for a non-empty hand; this is a guard only.
        d.card = LowestOf(s.LegalCards(*this));
        HintDetail::lastHintRule = nullptr;
        if (d.card == nullptr) return nullptr;
        if (Platform::LogActive())
            Platform::LogWarn("Hint", "no rule chose a card for seat " + std::to_string(player.PlayerIndex) +
                                          "; playing the smallest legal card " + d.card->ToString());
        return d.card;
    }
    HintDetail::lastHintRule = d.text;
    if (Platform::LogActive()) {
        // A leading seat's situation leaves the table unread: its line reads the winning card here.
        const Poker* arg2 = !d.namesWinning ? d.arg2
                            : s.leading     ? WinningCardForLine(s.next, s.partner, s.previous)
                                            : s.winning;
        Platform::LogInfo("Hint", FormatHintLine(d.text, 14 - Count(), player.PlayerIndex, arg2, d.arg3));
    }
    return d.card;
}

}  // namespace Spades::Data
