#include "rules/HandPokers.h"

#include <string>
#include <utility>

#include "platform/Log.h"

namespace Spades::Data {

// ---- SuitList ----

void SuitList::Remove(int suit) {
    int w = 0;
    for (int i = 0; i < count_; ++i)
        if (suits_[i] != suit) suits_[w++] = suits_[i];
    count_ = w;
}

// ---- SuitPokers ----

bool SuitPokers::Append(std::unique_ptr<Poker> poker) {
    if (count_ >= Capacity) return false;
    mask_ = static_cast<uint16_t>(mask_ | (1u << poker->Number()));
    items_[count_++] = std::move(poker);
    return true;
}

std::unique_ptr<Poker> SuitPokers::RemoveAt(int i) {
    std::unique_ptr<Poker> out = std::move(items_[i]);
    for (int k = i + 1; k < count_; ++k) items_[k - 1] = std::move(items_[k]);
    --count_;
    RebuildMask();
    return out;
}

void SuitPokers::Clear() {
    for (int i = 0; i < count_; ++i) items_[i].reset();
    count_ = 0;
    mask_ = 0;
}

void SuitPokers::Sort(bool desc) {
    // Insertion sort: stable, and the lists are at most 13 long.
    for (int i = 1; i < count_; ++i) {
        std::unique_ptr<Poker> item = std::move(items_[i]);
        const int num = item->Number();
        int k = i;
        while (k > 0 && (desc ? items_[k - 1]->Number() < num : items_[k - 1]->Number() > num)) {
            items_[k] = std::move(items_[k - 1]);
            --k;
        }
        items_[k] = std::move(item);
    }
}

void SuitPokers::RebuildMask() {
    mask_ = 0;
    for (int i = 0; i < count_; ++i) mask_ = static_cast<uint16_t>(mask_ | (1u << items_[i]->Number()));
}

// ---- RemainingMasks ----

uint16_t RemainingMasks::FromList(const std::vector<int>& numbers) {
    unsigned mask = 0;
    for (int n : numbers) {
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
    const int suit = poker->Suit();
    const int index = poker->Index;
    if (!Pokers[suit].Append(std::move(poker))) {
        Platform::LogError("HandPokers", "suit " + std::to_string(suit) + " already holds 13 cards; card " +
                                             std::to_string(index) + " was not added to the hand");
        return false;
    }
    return true;
}

void HandPokers::Sort(bool desc) {
    _desc = desc;
    for (int s : _suitOrder)
        if (Pokers[s].size() > 1) Pokers[s].Sort(desc);
}

std::unique_ptr<Poker> HandPokers::Out(const Poker* poker) {
    if (poker == nullptr) return nullptr;
    const int suit = poker->Suit();
    if (!ValidSuit(suit)) return nullptr;
    SuitPokers& list = Pokers[suit];
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == poker) return list.RemoveAt(i);
    return nullptr;
}

void HandPokers::Clear() {
    for (auto& list : Pokers) list.Clear();
}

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

Poker* HandPokers::FindBiggestNumber(SuitSet excludeSuits) const {
    Poker* best = nullptr;
    for (int s : _suitOrder) {
        if (excludeSuits.Contains(s)) continue;
        for (Poker* p : Pokers[s])
            if (best == nullptr || p->Number() > best->Number()) best = p;
    }
    return best;
}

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
    if (isStarter && suits.size() > 1 && !spadesBroken) suits.Remove(1);
    return suits;
}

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
    SuitList list;
    for (int s : availableSuits)
        if (ValidSuit(s) && !list.Contains(s)) list.push_back(s);
    return ToggleAvailableSuit(list);
}

}  // namespace Spades::Data
