// Bid advice: Player::HintBidV2 and the hand terms it counts.
#include "ai/BidAdvice.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "rules/Match.h"
#include "rules/Player.h"

namespace Spades::Data {

namespace {
constexpr int kSpade = 1;
}

BidTerms BidTermsOf(const HandPokers& hand) {
    BidTerms t;
    // Side-suit honours.
    for (int suit = 2; suit <= 4; ++suit) {
        const int n = hand.Count(suit);
        if (n > 8) continue;
        if (hand.HasCard(suit, 13)) ++t.SideHonours;
        if (hand.HasCard(suit, 12) && n >= 2 && n <= 5) ++t.SideHonours;
    }
    // Short side suits, with at least 3 spades.
    const int spades = hand.Count(kSpade);
    if (spades >= 3)
        for (int suit = 2; suit <= 4; ++suit)
            if (hand.Count(suit) < 2) ++t.ShortSuits;
    // Spade honours: walk from the ace down, each held spade costing the gap to the last one counted.
    int budget = spades - t.ShortSuits;
    if (budget >= 1) {
        int reference = 14;
        // The numbers of the spades held, from the ace down (bit n for number n).
        for (unsigned m = hand.Pokers[kSpade].NumberMask() & 0x3FFEu; m != 0;
             m &= ~(1u << (31 - std::countl_zero(m)))) {
            const int num = 31 - std::countl_zero(m);
            const int cost = reference - num;
            if (budget < cost) break;
            budget -= cost;
            ++t.SpadeHonours;
            reference = num;
            if (budget <= 0) break;
        }
    }
    // Spade length.
    if (spades > 3 && budget - t.ShortSuits > 1) t.SpadeLength = 1;
    return t;
}

int AdviseBid(const HandPokers& hand, bool humanSide, int maxBid) {
    int bid = std::clamp(BidTermsOf(hand).Sum(), 0, maxBid);
    if (bid > 6) bid = 6;
    if (bid == 0 && hand.Find([](const Poker& p) { return p.Number() >= 9; }) != nullptr) bid = 1;
    if (bid == 0 && humanSide) bid = 1;
    return bid;
}

int Player::HintBidV2(int& maxBid, bool& specify) const {
    maxBid = 13;
    specify = false;
    if (_match != nullptr && _match->SpecifyRoundData) {
        const auto& bids = _match->SpecifyRoundData->Bids;
        if (auto it = bids.find(PlayerIndex); it != bids.end() && it->second >= 0) {
            specify = true;
            return std::clamp(it->second, 0, 13);
        }
    }
    if (HandPokers) return AdviseBid(*HandPokers, IsMe || IsPartner, maxBid);
    // No card objects yet: read the hand from the cards held.
    std::vector<std::unique_ptr<Poker>> pokers;
    for (int card : HandCards)
        if (card >= 0 && card <= 51) pokers.push_back(std::make_unique<Poker>(card));
    return AdviseBid(::Spades::Data::HandPokers(std::move(pokers), true), IsMe || IsPartner, maxBid);
}

}  // namespace Spades::Data
