#pragma once
// HandPokers: one seat's hand of card objects, grouped by suit, with the queries every bidding and
// card-choice rule of the computer players is built on.
//
// Visit order: suits 4, 3, 2, 1 (diamonds, clubs, hearts, spades), and within a suit the cards in list
// order. Every first-found choice and every tie follows this order, so every query sees all side cards
// before any spade.
//
// The hand owns its card objects (std::unique_ptr<Poker>): the seat puts them in with the constructor or
// Add(), and takes a played card back out with Out(), which hands the object over (to the seat's table
// card). Conditions are any callable `bool(const Poker&)`; the overloads without one let every card pass.
// Nothing on the query paths allocates.
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rules/Poker.h"

namespace Spades::Data {

class Match;
class Player;

// A set of suits 1..4 as a bit mask (bit s for suit s). Used for the "excluded suits" of the find queries.
class SuitSet {
  public:
    constexpr SuitSet() = default;
    constexpr SuitSet(std::initializer_list<int> suits) {
        for (int s : suits) Add(s);
    }
    static SuitSet FromList(const std::vector<int>& suits) {
        SuitSet set;
        for (int s : suits) set.Add(s);
        return set;
    }
    constexpr void Add(int suit) {
        if (suit >= 1 && suit <= 4) bits_ = static_cast<uint8_t>(bits_ | (1u << suit));
    }
    constexpr bool Contains(int suit) const { return suit >= 1 && suit <= 4 && ((bits_ >> suit) & 1u) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const SuitSet&) const = default;

  private:
    uint8_t bits_ = 0;
};

// An ordered list of at most four suits (the legal suits of a turn), without allocation.
class SuitList {
  public:
    void push_back(int suit) {
        if (count_ < 4) suits_[count_++] = suit;
    }
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int operator[](int i) const { return suits_[i]; }
    const int* begin() const { return suits_.data(); }
    const int* end() const { return suits_.data() + count_; }
    bool Contains(int suit) const {
        for (int i = 0; i < count_; ++i)
            if (suits_[i] == suit) return true;
        return false;
    }
    void Remove(int suit);
    SuitSet ToSet() const {
        SuitSet set;
        for (int i = 0; i < count_; ++i) set.Add(suits_[i]);
        return set;
    }
    std::vector<int> ToVector() const { return std::vector<int>(begin(), end()); }

  private:
    std::array<int, 4> suits_{};
    int count_ = 0;
};

// The cards of one suit in list order. A suit holds at most 13 distinct cards; the list is inline.
// Only HandPokers changes it; everyone may walk it (for (Poker* p : hand.Pokers[suit])).
// The list owns its card objects; it keeps them as plain pointers, so that taking a card out moves the
// cards after it up as pointer copies.
class SuitPokers {
  public:
    static constexpr int Capacity = 13;

    class iterator {
      public:
        explicit iterator(Poker* const* at) : at_(at) {}
        Poker* operator*() const { return *at_; }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

      private:
        Poker* const* at_;
    };

    SuitPokers() = default;
    ~SuitPokers() { Clear(); }
    SuitPokers(const SuitPokers&) = delete;
    SuitPokers& operator=(const SuitPokers&) = delete;
    SuitPokers(SuitPokers&& other) noexcept { TakeFrom(other); }
    SuitPokers& operator=(SuitPokers&& other) noexcept {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }

    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Poker* operator[](int i) const { return items_[i]; }
    Poker* front() const { return count_ > 0 ? items_[0] : nullptr; }
    Poker* back() const { return count_ > 0 ? items_[count_ - 1] : nullptr; }
    iterator begin() const { return iterator(items_.data()); }
    iterator end() const { return iterator(items_.data() + count_); }
    // Numbers held, bit n for number n (1..13).
    uint16_t NumberMask() const { return mask_; }

  private:
    friend class HandPokers;
    bool Append(std::unique_ptr<Poker> poker) {
        if (count_ >= Capacity) return false;
        const uint16_t bit = static_cast<uint16_t>(1u << poker->Number());
        if ((mask_ & bit) != 0) repeated_ = true;
        mask_ = static_cast<uint16_t>(mask_ | bit);
        items_[count_++] = poker.release();
        return true;
    }
    // Inline: a seat takes a card out on every card it plays.
    std::unique_ptr<Poker> RemoveAt(int i) {
        std::unique_ptr<Poker> out(items_[i]);
        // The cards after it move up one place each.
        for (int k = i + 1; k < count_; ++k) items_[k - 1] = items_[k];
        items_[--count_] = nullptr;
        if (repeated_)
            RebuildMask();
        else
            mask_ = static_cast<uint16_t>(mask_ & ~(1u << out->Number()));
        return out;
    }
    void Clear();
    void Sort(bool desc);
    void RebuildMask();
    // The cards of `other` move here (this list holds none); `other` is left empty.
    void TakeFrom(SuitPokers& other) noexcept {
        items_ = other.items_;
        count_ = other.count_;
        mask_ = other.mask_;
        repeated_ = other.repeated_;
        other.items_.fill(nullptr);
        other.count_ = 0;
        other.mask_ = 0;
        other.repeated_ = false;
    }

    std::array<Poker*, Capacity> items_{};  // [0, count_) owned, the rest null
    int count_ = 0;
    uint16_t mask_ = 0;
    bool repeated_ = false;  // a number was appended while held: the mask is read again on removal
};

// Remaining numbers of each suit (Match::RemainingCardsGroupBySuit) as bit masks, bit n for number n.
struct RemainingMasks {
    std::array<uint16_t, 5> bySuit{};  // index = suit 1..4; [0] unused
    static RemainingMasks From(const std::map<int, std::vector<int>>& remainingBySuit);
    static uint16_t FromList(const std::vector<int>& numbers);
};

class HandPokers {
  public:
    // Suits in visit order; fixed, never changed.
    static constexpr std::array<int, 4> _suitOrder = {4, 3, 2, 1};

    // Card masks: bit i for card index i, so within a suit a higher bit is a higher number.
    using CardMask = uint64_t;
    static constexpr CardMask kAllCards = (CardMask{1} << 52) - 1u;
    static constexpr CardMask SuitCards(int suit) {
        return suit >= 1 && suit <= 4 ? CardMask{0x1FFF} << (13 * (suit - 1)) : 0;
    }

    // ---- fields ----
    // Index = suit 1..4 ([0] unused, always empty); every suit always exists, possibly empty.
    std::array<SuitPokers, 5> Pokers;
    bool _desc = true;

    // ---- construction and upkeep ----
    HandPokers() = default;
    // Appends every card in the given order to the list of its suit, then Sort(desc).
    HandPokers(std::vector<std::unique_ptr<Poker>> pokers, bool desc);
    HandPokers(const HandPokers&) = delete;
    HandPokers& operator=(const HandPokers&) = delete;
    // A moved-from hand is empty: its mask and object table go along with the card objects.
    HandPokers(HandPokers&& other) noexcept { TakeFrom(other); }
    HandPokers& operator=(HandPokers&& other) noexcept {
        if (this != &other) TakeFrom(other);
        return *this;
    }

    // Appends a card object to the end of its suit's list (no sort). False, with an error logged, for a
    // card index outside 0..51, a null card or a suit that already holds 13 cards; the card is dropped.
    bool Add(std::unique_ptr<Poker> poker);
    // Stores desc and sorts every suit list by number, higher first when desc (stable).
    void Sort(bool desc);
    // Fills an empty hand with one object per card of `cards` (`make(index)` gives it), each suit's list in
    // number order, higher first when desc: what Add of every card and Sort(desc) give for distinct cards.
    template <class Make>
    void FillSorted(CardMask cards, bool desc, Make&& make) {
        _desc = desc;
        cards &= kAllCards;
        for (int s = 1; s <= 4; ++s) {
            CardMask m = cards & SuitCards(s);
            while (m != 0) {
                const int index = desc ? 63 - std::countl_zero(m) : std::countr_zero(m);
                m &= ~(CardMask{1} << index);
                std::unique_ptr<Poker> poker = make(index);
                objects_[static_cast<size_t>(index)] = poker.get();
                Pokers[s].Append(std::move(poker));
            }
        }
        cards_ |= cards;
    }
    // Removes that card object from the list of its suit and hands it over; nullptr when not held.
    std::unique_ptr<Poker> Out(const Poker* poker) {
        if (poker == nullptr) return nullptr;
        const int suit = poker->Suit();
        if (!ValidSuit(suit)) return nullptr;
        SuitPokers& list = Pokers[suit];
        for (int i = 0; i < list.size(); ++i) {
            if (list[i] != poker) continue;
            std::unique_ptr<Poker> out = list.RemoveAt(i);
            if (repeated_ != 0) {
                RebuildCards();
            } else {
                cards_ &= ~(CardMask{1} << out->Index);
                objects_[static_cast<size_t>(out->Index)] = nullptr;
            }
            return out;
        }
        return nullptr;
    }
    // Empties all four suit lists.
    void Clear();
    // Asks every card, in visit order, to return to its resting place (the table's reset action).
    template <class F>
    void ResetPokers(F&& resetPosition) const {
        EachPoker([&](Poker* p) { resetPosition(*p); });
    }
    // Copies every card in visit order (index and owner index), owned by the new hand, with Owner =
    // player and Collected = false; the new hand is sorted higher-first whatever this hand's order.
    std::unique_ptr<HandPokers> Clone(Player* player) const;

    // ---- walking ----
    int Count() const { return Pokers[1].size() + Pokers[2].size() + Pokers[3].size() + Pokers[4].size(); }
    int Count(int suit) const { return ValidSuit(suit) ? Pokers[suit].size() : 0; }
    template <class Pred>
    int Count(Pred&& match) const {
        int n = 0;
        for (int s : _suitOrder)
            for (Poker* p : Pokers[s])
                if (match(static_cast<const Poker&>(*p))) ++n;
        return n;
    }
    template <class Pred>
    int Count(int suit, Pred&& match) const {
        if (!ValidSuit(suit)) return 0;
        int n = 0;
        for (Poker* p : Pokers[suit])
            if (match(static_cast<const Poker&>(*p))) ++n;
        return n;
    }
    bool HasSuit(int suit) const { return Count(suit) > 0; }
    // The card indices held, kept in step with the suit lists.
    CardMask Cards() const { return cards_; }
    bool HasCard(int suit, int num) const {
        return ValidSuit(suit) && num >= 1 && num <= 13 && ((Pokers[suit].NumberMask() >> num) & 1u) != 0;
    }
    // All cards in the reverse of visit order: suits 1, 2, 3, 4, each from the end of its list to the front.
    std::vector<Poker*> GetAllPokers() const;
    // Walking suits 1, 2, 3, 4: the last card of the first suit that has cards; nullptr for an empty hand.
    Poker* Last() const;
    // The card at position `index` in visit order; std::out_of_range at or beyond the number of cards.
    Poker* PokerAt(int index) const;
    template <class F>
    void EachPoker(F&& callback) const {
        for (int s : _suitOrder)
            for (Poker* p : Pokers[s]) callback(p);
    }
    template <class F>
    void EachSuit(F&& callback) const {
        for (int s : _suitOrder) callback(s, Pokers[s]);
    }

    // ---- finding one card (nullptr when none qualifies) ----
    template <class Pred>
    Poker* Find(Pred&& match) const {
        for (int s : _suitOrder)
            for (Poker* p : Pokers[s])
                if (match(static_cast<const Poker&>(*p))) return p;
        return nullptr;
    }

    // Lowest number among passing cards of suits not excluded; only a strictly lower number replaces the
    // choice, so equal numbers go to the first visited (diamond, club, heart, spade).
    template <class Pred>
    Poker* FindSmallest(SuitSet excludeSuits, Pred&& match) const {
        Poker* best = nullptr;
        for (int s : _suitOrder) {
            if (excludeSuits.Contains(s)) continue;
            for (Poker* p : Pokers[s])
                if ((best == nullptr || p->Number() < best->Number()) && match(static_cast<const Poker&>(*p)))
                    best = p;
        }
        return best;
    }
    template <class Pred>
    Poker* FindSmallest(Pred&& match) const {
        return FindSmallest(SuitSet{}, match);
    }
    Poker* FindSmallest() const { return FindSmallest(SuitSet{}, AnyCard); }
    template <class Pred>
    Poker* FindSmallest(int suit, Pred&& match) const {
        if (!ValidSuit(suit)) return nullptr;
        Poker* best = nullptr;
        for (Poker* p : Pokers[suit])
            if ((best == nullptr || p->Number() < best->Number()) && match(static_cast<const Poker&>(*p)))
                best = p;
        return best;
    }
    Poker* FindSmallest(int suit) const { return FindSmallest(suit, AnyCard); }

    // A passing spade always beats a passing side card; otherwise only a strictly higher number replaces the
    // choice: the biggest passing spade, else the highest-numbered passing side card (first visited on ties).
    template <class Pred>
    Poker* FindBiggest(SuitSet excludeSuits, Pred&& match) const {
        Poker* best = nullptr;
        for (int s : _suitOrder) {
            if (excludeSuits.Contains(s)) continue;
            for (Poker* p : Pokers[s]) {
                if (best != nullptr) {
                    const bool better = (s == 1 && best->Suit() != 1) ||
                                        ((s == 1) == (best->Suit() == 1) && p->Number() > best->Number());
                    if (!better) continue;
                }
                if (match(static_cast<const Poker&>(*p))) best = p;
            }
        }
        return best;
    }
    template <class Pred>
    Poker* FindBiggest(Pred&& match) const {
        return FindBiggest(SuitSet{}, match);
    }
    Poker* FindBiggest() const { return FindBiggest(SuitSet{}, AnyCard); }
    template <class Pred>
    Poker* FindBiggest(int suit, Pred&& match) const {
        if (!ValidSuit(suit)) return nullptr;
        Poker* best = nullptr;
        for (Poker* p : Pokers[suit])
            if ((best == nullptr || p->Number() > best->Number()) && match(static_cast<const Poker&>(*p)))
                best = p;
        return best;
    }
    Poker* FindBiggest(int suit) const { return FindBiggest(suit, AnyCard); }

    // Highest number among all cards of suits not excluded, spades not preferred; first visited on ties.
    Poker* FindBiggestNumber(SuitSet excludeSuits = {}) const;

    // ---- the same choices over the cards of a mask (the card passes when its bit is set) ----
    // Each gives what the query named with the condition "the card's bit is in `allowed`" gives, read from
    // the hand's card mask instead of walking the card objects.
    Poker* LowestOf(CardMask allowed) const;   // FindSmallest(match)
    Poker* HighestOf(CardMask allowed) const;  // FindBiggest(match)
    // FindSmallest(suit, match); inline, the rule lists ask it several times per card.
    Poker* LowestIn(int suit, CardMask allowed) const {
        if (repeated_ != 0 || !ValidSuit(suit)) return WalkLowestIn(suit, allowed);
        const unsigned bits = SuitNumbers(cards_ & allowed, suit);
        return bits == 0 ? nullptr : Object(13 * (suit - 1) + std::countr_zero(bits));
    }
    // FindBiggest(suit, match).
    Poker* HighestIn(int suit, CardMask allowed) const {
        if (repeated_ != 0 || !ValidSuit(suit)) return WalkHighestIn(suit, allowed);
        const unsigned bits = SuitNumbers(cards_ & allowed, suit);
        return bits == 0 ? nullptr : Object(13 * (suit - 1) + 31 - std::countl_zero(bits));
    }
    Poker* LessSuitLowest(CardMask allowed) const;   // FindLessSuitOrSmallest(match)
    Poker* LessSuitHighest(CardMask allowed) const;  // FindLessSuitOrBiggest(match)
    Poker* SureWinnerOf(const RemainingMasks& remaining, CardMask allowed) const;  // FindAbsoluteBig

    // The smallest (biggest) passing card within the shortest contributing suits, see the .cpp.
    template <class Pred>
    Poker* FindLessSuitOrSmallest(Pred&& match) const {
        return LessSuit(false, match);
    }
    template <class Pred>
    Poker* FindLessSuitOrBiggest(Pred&& match) const {
        return LessSuit(true, match);
    }

    // The preferred sure winner: per suit (visit order) the biggest passing card above every remaining number
    // of its suit - the hand's own unplayed cards count too, so a king held with its ace does not qualify;
    // then a singleton suit first, then a spade, then an ace, then the shorter suit.
    template <class Pred>
    Poker* FindAbsoluteBig(const RemainingMasks& remaining, Pred&& match) const {
        Poker* best = nullptr;
        int bestKey = 0;
        for (int s : _suitOrder) {
            const int len = Pokers[s].size();
            if (len == 0) continue;
            const uint16_t rest = remaining.bySuit[s];
            Poker* cand = FindBiggest(
                s, [&](const Poker& p) { return (rest & HigherThan(p.Number())) == 0 && match(p); });
            if (cand == nullptr) continue;
            // Higher key = earlier in the order; the strict comparison keeps the first on equal keys.
            const int key = ((len == 1) << 8) | ((s == 1) << 7) | ((cand->Number() == 13) << 6) | (14 - len);
            if (best == nullptr || key > bestKey) {
                best = cand;
                bestKey = key;
            }
        }
        return best;
    }
    template <class Pred>
    Poker* FindAbsoluteBig(const std::map<int, std::vector<int>>& remainingCardsBySuit, Pred&& match) const {
        return FindAbsoluteBig(RemainingMasks::From(remainingCardsBySuit), match);
    }

    // ---- tests ----
    // No number of `remainingCards` (the remaining numbers of the card's suit) is higher than the card's,
    // unless this hand holds that number of that suit itself.
    bool IsAbsoluteBigInSuit(const std::vector<int>& remainingCards, const Poker& poker) const {
        return IsAbsoluteBigInSuit(RemainingMasks::FromList(remainingCards), poker);
    }
    bool IsAbsoluteBigInSuit(uint16_t remainingMask, const Poker& poker) const {
        const int s = poker.Suit();
        const uint16_t higher = static_cast<uint16_t>(remainingMask & HigherThan(poker.Number()));
        const uint16_t held = ValidSuit(s) ? Pokers[s].NumberMask() : 0;
        return (higher & ~held) == 0;
    }
    // On another seat's hand, with the trick's winning card: without that suit, whether the hand holds
    // any spade; otherwise whether it holds a card of that suit that beats it.
    bool CanBigThanThisTrick(const Poker& poker) const;

    // ---- card advice (CardAdvice.cpp) ----
    // The card for `player` (the seat owning this hand) on its turn: `trickStarter` led the trick (the seat
    // itself when it leads), `spadesBroken` is the match's flag, `match` may be null (then the seat's own
    // match), `simulate` only for the simulated round. Writes one "Hint" information line when someone
    // listens. nullptr only for an empty hand.
    Poker* Hint(Player& player, Player* trickStarter, bool spadesBroken, const Match* match = nullptr,
                bool simulate = false) const;
    // The discard choice: the side card least likely to be needed later (`partner` is not used).
    Poker* FindSmallest(const Match& match, const Player* next, const Player* partner,
                        const Player* previous) const;

    // ---- legal play ----
    SuitList GetAvailableSuits(bool isStarter, int trickSuit, bool spadesBroken) const;
    // Clickable = suit allowed, for every card; returns the playable cards in visit order.
    std::vector<Poker*> ToggleAvailableSuit(const SuitList& availableSuits);
    std::vector<Poker*> ToggleAvailableSuit(const std::vector<int>& availableSuits);

    static constexpr bool ValidSuit(int suit) { return suit >= 1 && suit <= 4; }
    static bool AnyCard(const Poker&) { return true; }
    // Mask of the numbers above `number`.
    static constexpr uint16_t HigherThan(int number) {
        return static_cast<uint16_t>(0x3FFEu & ~((2u << number) - 1u));
    }

  private:
    static bool InMask(CardMask mask, const Poker& p) { return ((mask >> p.Index) & 1u) != 0; }
    // The numbers 1..13 of `suit` (1..4) in `mask`, bit n - 1 for number n.
    static unsigned SuitNumbers(CardMask mask, int suit) {
        return static_cast<unsigned>((mask >> (13 * (suit - 1))) & 0x1FFFu);
    }
    // The mask queries by walking the card objects, for a hand that holds a card twice (LowestIn and
    // HighestIn also for a suit outside 1..4). Out of line, so that the mask paths stay small.
    Poker* WalkLowestIn(int suit, CardMask allowed) const;
    Poker* WalkHighestIn(int suit, CardMask allowed) const;
    Poker* WalkLowestOf(CardMask allowed) const;
    Poker* WalkHighestOf(CardMask allowed) const;
    Poker* WalkLessSuit(bool biggest, CardMask allowed) const;
    Poker* WalkSureWinner(const RemainingMasks& remaining, CardMask allowed) const;
    // The card object of a held card index (the first added when a hand holds a card twice).
    Poker* Object(int cardIndex) const { return objects_[static_cast<size_t>(cardIndex)]; }
    // The mask and the objects read again from the suit lists (after a card held twice was taken out).
    void RebuildCards();
    Poker* LessSuitOf(bool biggest, CardMask allowed) const;

    void TakeFrom(HandPokers& other) noexcept {
        Pokers = std::move(other.Pokers);  // each suit list lets its own cards go and takes the other's
        _desc = other._desc;
        cards_ = std::exchange(other.cards_, 0);
        objects_ = other.objects_;
        other.objects_.fill(nullptr);
        repeated_ = std::exchange(other.repeated_, 0);
    }

    CardMask cards_ = 0;
    std::array<Poker*, 52> objects_{};
    int repeated_ = 0;  // cards added while already held: the mask queries then walk the objects

    template <class Pred>
    Poker* LessSuit(bool biggest, Pred&& match) const {
        // The collected cards ordered by (shortest suit first, number, collection order) and cut to the
        // first: that is the best-numbered passing card among the shortest contributing suits, the first
        // collected among equals. Each suit's best card is found in one pass.
        Poker* best = nullptr;
        int bestLen = 14;  // the shortest contributing length so far
        for (int s : _suitOrder) {
            const int len = Pokers[s].size();
            if (len == 0 || len > bestLen) continue;
            Poker* inSuit = nullptr;
            for (Poker* p : Pokers[s]) {
                if (inSuit != nullptr &&
                    (biggest ? p->Number() <= inSuit->Number() : p->Number() >= inSuit->Number()))
                    continue;
                if (match(static_cast<const Poker&>(*p))) inSuit = p;
            }
            if (inSuit == nullptr) continue;
            if (len < bestLen || best == nullptr ||
                (biggest ? inSuit->Number() > best->Number() : inSuit->Number() < best->Number())) {
                best = inSuit;
                bestLen = len;
            }
        }
        return best;
    }
};

}  // namespace Spades::Data
