#pragma once
// The expert player: decisions by sampling the unseen cards and playing each sample out fast.
//
// A card decision deals the cards the seat cannot see to the other three seats many times, each deal
// consistent with what the seat knows (its own hand, every card played and by whom, the suits each seat
// has shown out of, and the bids: a deal in which a seat's hand would not support its bid counts less),
// plays every candidate card in every deal and the rest of the round out with the playout policy of
// FastRound, and keeps the card whose average round result (our side's score minus theirs, with bags,
// their penalty and nil counted exactly) is best. A bid decision does the same over whole hands: it
// plays the round out for a natural bid and, when the hand could go nil, for a nil bid, and picks the bid
// with the best average score for our side given the partner's bid (or an estimate of it).
#include <cstdint>

#include "ai/Reasons.h"
#include "ai/SeatView.h"

namespace Spades::Ai {

struct ExpertOptions {
    // Card plays the playouts of one card decision may spend (the number of sampled deals follows from it).
    int cardPlayBudget = 160000;
    int minDeals = 32;
    int maxDeals = 400;
    // Sampled deals for a bid.
    int bidDeals = 500;
    // What a bag costs in the valuation of a round, when bags count: ten of them cost 100 sooner or
    // later, so each is valued at that share instead of the round's penalty alone.
    double bagValue = 10.0;
    // A nil bid must beat the best other bid by this many points on average.
    double nilMargin = 8.0;
};

struct ExpertChoice {
    int value = -1;  // the card index, or the bid
    SeatReason reason;
};

class ExpertPlayer {
  public:
    explicit ExpertPlayer(uint64_t seed = 0x5eed, ExpertOptions options = {});

    ExpertChoice ChooseCard(const SeatView& view);
    ExpertChoice ChooseBid(const SeatView& view);

    void Reseed(uint64_t seed) { rng_ = seed; }
    const ExpertOptions& Options() const { return options_; }

    // Deals the cards the seat cannot see to the other seats, as many as each still holds, none of a
    // suit a seat has shown out of; false when the known voids left no way to do it (rare: then the
    // voids are dropped for that deal on the last attempt).
    bool SampleHands(const SeatView& view, std::array<CardMask, 4>& hands);

  private:
    uint64_t Next();
    // How well the sampled hands fit the bids made so far (1 = a perfect fit).
    double BidFit(const SeatView& view, const std::array<CardMask, 4>& hands) const;

    uint64_t rng_;
    ExpertOptions options_;
};

// The four counts a bid estimate adds up.
struct HandTerms {
    int honours = 0;       // aces, and kings in side suits of 2..5 cards (a side suit of 9+ counts nothing)
    int shortSuits = 0;    // side suits of 0 or 1 card, with at least 3 spades
    int spadeHonours = 0;  // high spades guarded by enough spades
    int length = 0;        // 1 for extra spade length
};
HandTerms TermsOf(CardMask hand);

// A quick bid estimate of a 13-card hand: aces and guarded kings in the side suits, short side suits
// with spades to trump them, guarded high spades and spade length, at most 6 (0 = a nil hand).
int EstimateBid(CardMask hand);

}  // namespace Spades::Ai
