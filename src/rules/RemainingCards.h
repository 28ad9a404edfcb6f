#pragma once
// RemainingCardList: the cards of the round not yet played, in the order they were dealt (saved as a plain
// list of card indices). Playing a card moves no memory: a card is found by the place it was dealt to and
// only marked played; the played entries leave the list the next time it is read. Reading it (iterating,
// comparing, converting to a vector) always sees the list without the played cards.
//
// A list changed from outside (a load, a test's table) has its places found again on the next removal; a
// list that holds a card twice or an index outside 0..51 is searched instead.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Spades::Data {

class RemainingCardList {
  public:
    using value_type = int;
    using const_iterator = std::vector<int>::const_iterator;
    using iterator = const_iterator;  // the entries are changed through Edit()

    // ---- reading ----
    const std::vector<int>& List() const {
        if (played_ != 0) DropPlayed();
        return cards_;
    }
    operator const std::vector<int>&() const { return List(); }
    const_iterator begin() const { return List().begin(); }
    const_iterator end() const { return List().end(); }
    size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }
    int front() const { return List().front(); }
    int back() const { return List().back(); }
    int operator[](size_t i) const { return List()[i]; }
    friend bool operator==(const RemainingCardList& a, const std::vector<int>& b) { return a.List() == b; }
    friend bool operator==(const RemainingCardList& a, const RemainingCardList& b) {
        return a.List() == b.List();
    }

    // ---- changes from outside ----
    std::vector<int>& Edit() {
        List();
        changed_ = true;
        return cards_;
    }
    RemainingCardList& operator=(std::vector<int> cards) {
        cards_ = std::move(cards);
        played_ = 0;
        changed_ = true;
        return *this;
    }
    void push_back(int card) { Edit().push_back(card); }
    void insert(const_iterator at, int card) {
        const auto offset = at - cards_.cbegin();
        std::vector<int>& cards = Edit();
        cards.insert(cards.begin() + offset, card);
    }
    void clear() {
        cards_.clear();
        played_ = 0;
        changed_ = true;
    }
    void reserve(size_t n) { cards_.reserve(n); }

    // ---- the match's bookkeeping ----
    // A new deal: `dealt` holds distinct cards 0..51, at most 52 of them.
    void Deal(const std::vector<int>& dealt) {
        cards_.assign(dealt.begin(), dealt.end());
        played_ = 0;
        changed_ = false;
        indexed_ = true;
        place_.fill(kNoPlace);
        for (size_t at = 0; at < cards_.size(); ++at)
            place_[static_cast<size_t>(cards_[at])] = static_cast<uint8_t>(at);
    }
    // Takes out the first entry of `card`; false when the list holds none.
    bool Remove(int card) {
        if (changed_) FindPlaces();
        if (indexed_) {
            if (card < 0 || card > 51) return false;
            const uint8_t at = place_[static_cast<size_t>(card)];
            if (at == kNoPlace) return false;
            played_ |= uint64_t{1} << at;
            place_[static_cast<size_t>(card)] = kNoPlace;
            return true;
        }
        for (auto it = cards_.begin(); it != cards_.end(); ++it) {
            if (*it != card) continue;
            cards_.erase(it);
            return true;
        }
        return false;
    }

  private:
    static constexpr uint8_t kNoPlace = 0xFF;

    // The played entries leave the list; the places of the others move with them.
    void DropPlayed() const {
        size_t kept = 0;
        for (size_t at = 0; at < cards_.size(); ++at) {
            if (((played_ >> at) & 1u) != 0) continue;
            const int card = cards_[at];
            place_[static_cast<size_t>(card)] = static_cast<uint8_t>(kept);
            cards_[kept++] = card;
        }
        cards_.resize(kept);
        played_ = 0;
    }
    // The place of every card of a list of distinct cards 0..51; otherwise the list is searched.
    void FindPlaces() {
        changed_ = false;
        played_ = 0;
        place_.fill(kNoPlace);
        indexed_ = cards_.size() <= 52;
        for (size_t at = 0; indexed_ && at < cards_.size(); ++at) {
            const int card = cards_[at];
            if (card < 0 || card > 51 || place_[static_cast<size_t>(card)] != kNoPlace)
                indexed_ = false;
            else
                place_[static_cast<size_t>(card)] = static_cast<uint8_t>(at);
        }
    }

    // Entries played while the places are known stay in cards_ (bit k: entry k) until the list is read.
    mutable std::vector<int> cards_;
    mutable uint64_t played_ = 0;
    mutable std::array<uint8_t, 52> place_{};  // the entry of each card, kNoPlace when none (while indexed_)
    bool indexed_ = false;
    bool changed_ = true;
};

}  // namespace Spades::Data
