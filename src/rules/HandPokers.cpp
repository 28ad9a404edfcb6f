/*
 * Keeps a hand as four suit lists that own the cards, mirrored by a 52-bit mask and a table from
 * card index to object. The choosing queries work on the mask with bit operations and fetch the
 * object at the end. The mask cannot show a card held twice, so while repeated_ is not zero they
 * walk the lists instead. Add and Clear update lists and mirror together, and RebuildCards derives
 * the mirror from the lists again.
 */
#include "rules/HandPokers.h"

#include <bit>
#include <string>
#include <utility>

#include "platform/Log.h"

namespace Spades::Data {

// ---- SuitList ----

void SuitList::Remove(int suit) {
    // Closes the gaps in place, so the remaining suits keep their order.
    int w = 0;
    for (int i = 0; i < count_; ++i)
        if (suits_[i] != suit) suits_[w++] = suits_[i];
    count_ = w;
}

// ---- SuitPokers ----

void SuitPokers::Clear() {
    // The list owns its cards: pointers handed out earlier dangle after this.
    for (int i = 0; i < count_; ++i) {
        delete items_[i];
        items_[i] = nullptr;
    }
    count_ = 0;
    mask_ = 0;
    repeated_ = false;
}

void SuitPokers::Sort(bool desc) {
    // Insertion sort: stable, and the lists are at most 13 long.
    for (int i = 1; i < count_; ++i) {
        // Descending example: 5, 9, 7 becomes 9, 5, 7 and then 9, 7, 5. The mask records numbers,
        // not positions, so sorting leaves it valid.
        Poker* item = items_[i];
        const int num = item->Number();
        int k = i;
        while (k > 0 && (desc ? items_[k - 1]->Number() < num : items_[k - 1]->Number() > num)) {
            items_[k] = items_[k - 1];
            --k;
        }
        items_[k] = item;
    }
}

// Bit n stands for number n here, while the hand's 52-bit mask uses bit n - 1 within each suit.
void SuitPokers::RebuildMask() {
    mask_ = 0;
    for (int i = 0; i < count_; ++i) mask_ = static_cast<uint16_t>(mask_ | (1u << items_[i]->Number()));
}

// ---- RemainingMasks ----

uint16_t RemainingMasks::FromList(const std::vector<int>& numbers) {
    unsigned mask = 0;
    for (int n : numbers) {
        // As unsigned, zero and negative numbers wrap to large values in u - 1, so one comparison
        // rejects both ends before the shift. For example, {1, 13, 14} gives 0x2002.
        const unsigned u = static_cast<unsigned>(n);
        mask |= (u - 1u < 13u) ? (1u << u) : 0u;  // numbers outside 1..13 are ignored
    }
    return static_cast<uint16_t>(mask);
}

RemainingMasks RemainingMasks::From(const std::map<int, std::vector<int>>& remainingBySuit) {
    RemainingMasks masks;
    for (const auto& [suit, numbers] : remainingBySuit)
        if (suit >= 1 && suit <= 4) masks.bySuit[suit] = FromList(numbers);
    return masks;
}

// ---- HandPokers ----

HandPokers::HandPokers(std::vector<std::unique_ptr<Poker>> pokers, bool desc) {
    // Cards that Add refuses are logged and destroyed, so the hand may end up smaller than the
    // list passed in.
    for (auto& p : pokers) Add(std::move(p));
    Sort(desc);
}

bool HandPokers::Add(std::unique_ptr<Poker> poker) {
    if (poker == nullptr) {
        Platform::LogError("HandPokers", "a missing card object was not added to the hand");
        return false;
    }
    if (poker->Index < 0 || poker->Index > 51) {
        Platform::LogError("HandPokers", "card index " + std::to_string(poker->Index) +
                                             " is outside 0..51 and was not added to the hand");
        return false;
    }
    // Read before the move, because poker may be empty afterwards and the log message still needs
    // the index.
    const int suit = poker->Suit();
    const int index = poker->Index;
    Poker* object = poker.get();
    if (!Pokers[suit].Append(std::move(poker))) {
        Platform::LogError("HandPokers", "suit " + std::to_string(suit) + " already holds 13 cards; card " +
                                             std::to_string(index) + " was not added to the hand");
        return false;
    }
    // A second copy stays in its suit list, but the table keeps pointing at the first one.
    // Counting it in repeated_ is what sends the mask queries to the list walks.
    const CardMask bit = CardMask{1} << index;
    if ((cards_ & bit) != 0) {
        ++repeated_;
    } else {
        cards_ |= bit;
        objects_[static_cast<size_t>(index)] = object;
    }
    return true;
}

// Follows the same rule as Add: the first copy met gets the table entry, later ones are only
// counted.
void HandPokers::RebuildCards() {
    cards_ = 0;
    objects_.fill(nullptr);
    repeated_ = 0;
    EachPoker([&](Poker* p) {
        const CardMask bit = CardMask{1} << p->Index;
        if ((cards_ & bit) != 0) {
            ++repeated_;
            return;
        }
        cards_ |= bit;
        objects_[static_cast<size_t>(p->Index)] = p;
    });
}

void HandPokers::Sort(bool desc) {
    _desc = desc;
    for (int s : _suitOrder)
        if (Pokers[s].size() > 1) Pokers[s].Sort(desc);
}

void HandPokers::Clear() {
    for (auto& list : Pokers) list.Clear();
    cards_ = 0;
    objects_.fill(nullptr);
    repeated_ = 0;
}

// The copies are new objects owned by the new hand, with player as their Owner and Collected
// reset. They are sorted descending even if this hand is not.
std::unique_ptr<HandPokers> HandPokers::Clone(Player* player) const {
    std::vector<std::unique_ptr<Poker>> copies;
    copies.reserve(static_cast<size_t>(Count()));
    EachPoker([&](Poker* p) {
        std::unique_ptr<Poker> copy = p->Clone();
        copy->Owner = player;
        copy->Collected = false;
        copies.push_back(std::move(copy));
    });
    return std::make_unique<HandPokers>(std::move(copies), true);
}

// Runs suits 1 to 4 and each list from back to front, the exact reverse of the order PokerAt
// counts in. In a descending hand, numbers therefore rise within each suit.
std::vector<Poker*> HandPokers::GetAllPokers() const {
    std::vector<Poker*> all;
    all.reserve(static_cast<size_t>(Count()));
    for (int s = 1; s <= 4; ++s)
        for (int i = Pokers[s].size() - 1; i >= 0; --i) all.push_back(Pokers[s][i]);
    return all;
}

Poker* HandPokers::Last() const {
    for (int s = 1; s <= 4; ++s)
        if (!Pokers[s].empty()) return Pokers[s].back();
    return nullptr;
}

// Counts through the lists in visit order. With 3 cards in suit 4 and 5 in suit 3, index 4 leaves
// 1 after suit 4 and gives the second card of suit 3.
Poker* HandPokers::PokerAt(int index) const {
    if (index >= 0) {
        int left = index;
        for (int s : _suitOrder) {
            const int n = Pokers[s].size();
            if (left < n) return Pokers[s][left];
            left -= n;
        }
    }
    throw std::out_of_range("HandPokers::PokerAt: index " + std::to_string(index) + " with " +
                            std::to_string(Count()) + " cards in the hand");
}

// Compares numbers only, so spades get no preference here, unlike in HighestOf.
Poker* HandPokers::FindBiggestNumber(SuitSet excludeSuits) const {
    Poker* best = nullptr;
    for (int s : _suitOrder) {
        if (excludeSuits.Contains(s)) continue;
        for (Poker* p : Pokers[s])
            if (best == nullptr || p->Number() > best->Number()) best = p;
    }
    return best;
}

// ---- the mask queries ----

namespace {
using CardMask = HandPokers::CardMask;
// The numbers 1..13 of `suit` in `mask`, bit n - 1 for number n.
unsigned SuitBits(CardMask mask, int suit) {
    // Suit 1 fills bits 0..12 and suit 4 bits 39..51, so index 40 is number 2 of suit 4.
    return static_cast<unsigned>((mask >> (13 * (suit - 1))) & 0x1FFFu);
}
// Lowest and Highest return bit positions, one less than the card number, and need at least one
// bit set; callers skip empty suits first.
int Lowest(unsigned bits) {
    return std::countr_zero(bits);
}
int Highest(unsigned bits) {
    return 31 - std::countl_zero(bits);
}
}  // namespace

// The choices below go through the suits in visit order (4, 3, 2, 1) and keep the first suit on ties,
// comparing numbers (bit positions within a suit) only.

Poker* HandPokers::LowestOf(CardMask allowed) const {
    if (repeated_ != 0) return WalkLowestOf(allowed);
    const CardMask m = cards_ & allowed;
    if (m == 0) return nullptr;
    int bestSuit = 0;
    // One above the top position 12, so the first suit with an allowed card is taken. Number 5 of
    // suit 4 (position 4) then loses to number 3 of suit 2 (position 2), giving index 13 + 2 = 15.
    int bestNumber = 13;
    for (int s = 4; s >= 1; --s) {
        const unsigned bits = SuitBits(m, s);
        if (bits == 0) continue;
        const int number = Lowest(bits);
        if (number < bestNumber) {
            bestNumber = number;
            bestSuit = s;
        }
    }
    return bestSuit == 0 ? nullptr : Object(13 * (bestSuit - 1) + bestNumber);
}

Poker* HandPokers::HighestOf(CardMask allowed) const {
    if (repeated_ != 0) return WalkHighestOf(allowed);
    const CardMask m = cards_ & allowed;
    if (m == 0) return nullptr;
    // Any allowed spade outranks the other suits, even a number 2 against a 13, so the loop below
    // stops at suit 2.
    if (const unsigned spades = SuitBits(m, 1); spades != 0) return Object(Highest(spades));
    int bestSuit = 0;
    int bestNumber = -1;
    for (int s = 4; s >= 2; --s) {
        const unsigned bits = SuitBits(m, s);
        if (bits == 0) continue;
        const int number = Highest(bits);
        if (number > bestNumber) {
            bestNumber = number;
            bestSuit = s;
        }
    }
    return bestSuit == 0 ? nullptr : Object(13 * (bestSuit - 1) + bestNumber);
}

[[gnu::noinline]] Poker* HandPokers::WalkLowestOf(CardMask allowed) const {
    return FindSmallest([&](const Poker& p) { return InMask(allowed, p); });
}

[[gnu::noinline]] Poker* HandPokers::WalkHighestOf(CardMask allowed) const {
    return FindBiggest([&](const Poker& p) { return InMask(allowed, p); });
}

[[gnu::noinline]] Poker* HandPokers::WalkLessSuit(bool biggest, CardMask allowed) const {
    return LessSuit(biggest, [&](const Poker& p) { return InMask(allowed, p); });
}

[[gnu::noinline]] Poker* HandPokers::WalkSureWinner(const RemainingMasks& remaining, CardMask allowed) const {
    return FindAbsoluteBig(remaining, [&](const Poker& p) { return InMask(allowed, p); });
}

Poker* HandPokers::WalkLowestIn(int suit, CardMask allowed) const {
    if (!ValidSuit(suit)) return nullptr;
    return FindSmallest(suit, [&](const Poker& p) { return InMask(allowed, p); });
}

Poker* HandPokers::WalkHighestIn(int suit, CardMask allowed) const {
    if (!ValidSuit(suit)) return nullptr;
    return FindBiggest(suit, [&](const Poker& p) { return InMask(allowed, p); });
}

// Picks from the shortest suit, and the number decides only between suits of equal length. Length
// counts every card held in the suit, not just the allowed ones: a suit of 5 with one allowed card
// loses to a suit of 3.
Poker* HandPokers::LessSuitOf(bool biggest, CardMask allowed) const {
    if (repeated_ != 0) return WalkLessSuit(biggest, allowed);
    const CardMask m = cards_ & allowed;
    if (m == 0) return nullptr;
    int bestSuit = 0;
    int bestNumber = 0;
    int bestLen = 14;
    for (int s = 4; s >= 1; --s) {
        const unsigned bits = SuitBits(m, s);
        if (bits == 0) continue;
        const int len = Pokers[s].size();  // at least 1: the suit holds a card of the mask
        if (len > bestLen) continue;
        const int number = biggest ? Highest(bits) : Lowest(bits);
        if (len < bestLen || (biggest ? number > bestNumber : number < bestNumber)) {
            bestSuit = s;
            bestNumber = number;
            bestLen = len;
        }
    }
    return bestSuit == 0 ? nullptr : Object(13 * (bestSuit - 1) + bestNumber);
}

Poker* HandPokers::LessSuitLowest(CardMask allowed) const {
    return LessSuitOf(false, allowed);
}

Poker* HandPokers::LessSuitHighest(CardMask allowed) const {
    return LessSuitOf(true, allowed);
}

Poker* HandPokers::SureWinnerOf(const RemainingMasks& remaining, CardMask allowed) const {
    if (repeated_ != 0) return WalkSureWinner(remaining, allowed);
    const CardMask m = cards_ & allowed;
    if (m == 0) return nullptr;
    int best = -1;
    int bestKey = 0;
    for (int s = 4; s >= 1; --s) {
        const unsigned held = SuitBits(m, s);
        if (held == 0) continue;
        // A number qualifies when no remaining number of its suit is higher: it is at least the top one.
        const unsigned rest = remaining.bySuit[static_cast<size_t>(s)] & 0x3FFEu;  // bit n for number n
        // With nothing remaining in the suit, top is 1 and every held number qualifies. With top
        // 11, the mask below clears bits 0..9, leaving numbers 11 to 13.
        const int top = rest == 0 ? 1 : Highest(rest);
        const unsigned bits = held & ~((1u << (top - 1)) - 1u);
        if (bits == 0) continue;
        const int len = Pokers[s].size();  // at least 1: the suit holds a card of the mask
        const int number = Highest(bits) + 1;
        // Ranks by single-card suit (256), then spades (128), then number 13 (64), then shorter
        // suit (1..13, too small to reach the flags). A lone 12 of suit 3 scores 256 + 13 = 269
        // and beats the 13 of a four-card spade suit at 128 + 64 + 10 = 202.
        const int key = ((len == 1) << 8) | ((s == 1) << 7) | ((number == 13) << 6) | (14 - len);
        if (key > bestKey) {
            best = 13 * (s - 1) + number - 1;
            bestKey = key;
        }
    }
    return best < 0 ? nullptr : Object(best);
}

// A hand without the suit can only win with a spade, so holding one is enough. Otherwise the suit
// must be followed and only its own cards are compared.
bool HandPokers::CanBigThanThisTrick(const Poker& poker) const {
    const int suit = poker.Suit();
    if (!HasSuit(suit)) return HasSuit(1);
    for (Poker* p : Pokers[suit])
        if (p->BigThan(poker)) return true;
    return false;
}

SuitList HandPokers::GetAvailableSuits(bool isStarter, int trickSuit, bool spadesBroken) const {
    SuitList suits;
    if (!isStarter && ValidSuit(trickSuit) && !Pokers[trickSuit].empty()) {
        suits.push_back(trickSuit);  // a follower holding the led suit must follow
        return suits;
    }
    for (int s : _suitOrder)
        if (!Pokers[s].empty()) suits.push_back(s);
    // Before spades are broken a leader may not open with suit 1, unless it is the only suit left;
    // the size test keeps the choice from becoming empty. Suits {4, 1} become {4}, while {1}
    // stays.
    if (isStarter && suits.size() > 1 && !spadesBroken) suits.Remove(1);
    return suits;
}

// Rewrites Clickable on every card, so nothing remains from an earlier call. The returned pointers
// still belong to the hand.
std::vector<Poker*> HandPokers::ToggleAvailableSuit(const SuitList& availableSuits) {
    std::vector<Poker*> playable;
    const SuitSet allowed = availableSuits.ToSet();
    EachPoker([&](Poker* p) {
        p->Clickable = allowed.Contains(p->Suit());
        if (p->Clickable) playable.push_back(p);
    });
    return playable;
}

std::vector<Poker*> HandPokers::ToggleAvailableSuit(const std::vector<int>& availableSuits) {
    // Invalid and repeated suits are dropped first, so {3, 3} acts as {3}.
    SuitList list;
    for (int s : availableSuits)
        if (ValidSuit(s) && !list.Contains(s)) list.push_back(s);
    return ToggleAvailableSuit(list);
}

}  // namespace Spades::Data
