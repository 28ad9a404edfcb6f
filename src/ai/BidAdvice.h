#pragma once
// The bid advice of the computer players (Player::HintBidV2 is defined in BidAdvice.cpp).
#include "rules/HandPokers.h"

namespace Spades::Data {

// The four terms the advice reads off a hand, and their capped sum.
struct BidTerms {
    int SideHonours = 0;   // aces, and kings in side suits of 2..5 cards (side suits of 9+ cards add nothing)
    int ShortSuits = 0;    // side suits with fewer than 2 cards, when holding at least 3 spades
    int SpadeHonours = 0;  // protected high spades (the walk from the ace down with a budget)
    int SpadeLength = 0;   // 1 for extra spade length
    int Sum() const { return SideHonours + ShortSuits + SpadeHonours + SpadeLength; }
};

BidTerms BidTermsOf(const HandPokers& hand);

// The formula part of the advice (no predetermined bid): the sum clamped to 0..maxBid, capped at 6, a 0
// with a ten or higher becomes 1, and a remaining 0 (nil) becomes 1 for the human's side (`humanSide`:
// the human or the human's partner).
int AdviseBid(const HandPokers& hand, bool humanSide, int maxBid = 13);

}  // namespace Spades::Data
