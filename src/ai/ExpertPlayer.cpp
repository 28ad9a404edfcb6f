/*
 * Chooses a card or a bid by Monte Carlo sampling: SampleHands deals the unseen cards, BidFit
 * weighs the deal against the bids, PlayOut finishes the round, and Outcome or Value turns the
 * result into points summed per option. The option with the highest sum wins, and the reason
 * carries averages over the same weights. TermsOf and EstimateBid also supply the starting bid,
 * the bids of seats yet to speak and the yardstick for BidFit. The decisions share one generator
 * state, so a choice depends on the seed and on the draws made before it.
 */
#include "ai/ExpertPlayer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Spades::Ai {

namespace {

constexpr const char* kWhyOnly = "why_expert_only";
constexpr const char* kWhyCard = "why_expert_card";
constexpr const char* kWhyBid = "why_expert_bid";
constexpr const char* kWhyNil = "why_expert_nil";

// Flipping bit 1 pairs 0 with 2 and 1 with 3, so partners share the low bit, which serves as the
// team number.
int Partner(int seat) {
    return seat ^ 2;
}

// The value of a finished round for one side: its score with every bag at its share of the penalty.
double Value(const FastRound& r, int team, const SeatView& v, double bagValue) {
    const TeamRoundScore s = r.Score(team, v.bags[static_cast<size_t>(team)], v.rules);
    if (!v.rules.sandbag) return s.score;
    // The penalty is negative, so subtracting it restores the score before each bag is charged.
    // Bid 4, 6 tricks, 9 earlier bags, bagValue 10: -58 + 100 - 20 = 22, the same as with no
    // earlier bags.
    return s.score - s.penalty - bagValue * s.bags;
}

// Our side's result minus theirs for a finished round.
double Outcome(const FastRound& r, const SeatView& v, double bagValue) {
    const int us = v.seat & 1;
    return Value(r, us, v, bagValue) - Value(r, us ^ 1, v, bagValue);
}

// The candidates worth trying: of cards of one suit with nothing left between them outside this hand,
// only the lowest (they win and lose the same tricks).
CardMask DistinctCandidates(CardMask legal, CardMask played) {
    CardMask out = 0;
    for (int slot = 0; slot < 4; ++slot) {
        CardMask s = legal & SuitMask(slot);
        int previous = -1;
        while (s != 0) {
            const int c = Lowest(s);
            s &= s - 1;
            if (previous >= 0) {
                // Cards strictly between previous and c: all played means the two are equivalent.
                const CardMask between = (Bit(c) - 1) & ~((Bit(previous) << 1) - 1);
                // Moving previous along lets a run chain: with 5, 6 and 8 held and 7 played, only
                // the 5 is tried. Were the 7 still out, the 8 would be tried too.
                if ((between & ~played) == 0) {
                    previous = c;
                    continue;
                }
            }
            out |= Bit(c);
            previous = c;
        }
    }
    return out;
}

// The number of cards of one suit, read from a table by halves (the hand terms count four suits per hand,
// and the expert reads the terms of every sampled deal).
constexpr std::array<uint8_t, 256> kBitsOfByte = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(std::popcount(b));
    return table;
}();
int SuitCount(CardMask hand, int slot) {
    const unsigned bits = static_cast<unsigned>((hand >> (13 * slot)) & kSuitBits);
    // A suit has 13 bits, so the second lookup sees at most five of them.
    return kBitsOfByte[bits & 0xFFu] + kBitsOfByte[bits >> 8];
}

}  // namespace

HandTerms TermsOf(CardMask hand) {
    HandTerms t;
    const CardMask spadesHeld = hand & kSpades;
    const int spades = SuitCount(hand, 0);
    for (int slot = 1; slot <= 3; ++slot) {
        const CardMask s = hand & SuitMask(slot);
        const int n = SuitCount(hand, slot);
        if (n < 2 && spades >= 3) ++t.shortSuits;
        if (n > 8) continue;
        if ((s & Bit(slot * 13 + 12)) != 0) ++t.honours;
        if ((s & Bit(slot * 13 + 11)) != 0 && n >= 2 && n <= 5) ++t.honours;
    }
    // Each short suit uses up one spade for trumping; the rest pay for the high spades.
    int budget = spades - t.shortSuits;
    if (budget >= 1) {
        int reference = 14;
        // The spades held from the ace down (card index = number - 1).
        for (CardMask m = spadesHeld; m != 0; m &= ~Bit(Highest(m))) {
            const int number = Highest(m) + 1;
            // The cost is the gap to the last counted spade, starting one above the ace (13). With
            // ace, queen and two low spades and no short suit, the budget of 4 pays 1 for the ace
            // and 2 for the queen, and the 1 left buys nothing more.
            const int cost = reference - number;
            if (budget < cost) break;
            budget -= cost;
            ++t.spadeHonours;
            reference = number;
            if (budget <= 0) break;
        }
    }
    // Short suits are charged again here, so spare length counts only beyond the spades meant for
    // trumping.
    t.length = spades > 3 && budget - t.shortSuits > 1 ? 1 : 0;
    return t;
}

int EstimateBid(CardMask hand) {
    const HandTerms t = TermsOf(hand);
    int sum = std::clamp(t.honours + t.shortSuits + t.spadeHonours + t.length, 0, 6);
    if (sum == 0) {
        // A ten or higher anywhere.
        for (int slot = 0; slot < 4; ++slot)
            if ((hand & SuitMask(slot) & ~(Bit(slot * 13 + 8) - 1)) != 0) sum = 1;
    }
    return sum;
}

ExpertPlayer::ExpertPlayer(uint64_t seed, ExpertOptions options) : rng_(seed), options_(options) {}

uint64_t ExpertPlayer::Next() {
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool ExpertPlayer::SampleHands(const SeatView& v, std::array<CardMask, 4>& hands) {
    const CardMask unseen = kAllCards & ~v.hand & ~v.Played();
    int need[4] = {};
    for (int s = 0; s < 4; ++s) {
        hands[s] = 0;
        // A seat that has already played to the current trick needs one card fewer than the
        // others.
        if (s != v.seat) need[s] = 13 - Count(v.playedBy[s]);
    }
    hands[v.seat] = v.hand;
    // The cards in a random order, those that fewer seats can hold first.
    int cards[52];
    int n = 0;
    for (CardMask m = unseen; m != 0; m &= m - 1) cards[n++] = Lowest(m);
    for (int i = n - 1; i > 0; --i) {
        const int k = static_cast<int>(Next() % static_cast<uint64_t>(i + 1));
        std::swap(cards[i], cards[k]);
    }
    auto eligible = [&](int card) {
        int e = 0;
        for (int s = 0; s < 4; ++s)
            if (s != v.seat && ((v.voids[s] >> SlotOf(card)) & 1u) == 0) ++e;
        return e;
    };
    // Cards with few possible holders are placed while those seats still have room. The stable
    // sort keeps the shuffled order among equals, so the deal stays random.
    std::stable_sort(cards, cards + n, [&](int a, int b) { return eligible(a) < eligible(b); });

    for (int attempt = 0; attempt < 8; ++attempt) {
        int left[4] = {need[0], need[1], need[2], need[3]};
        for (int s = 0; s < 4; ++s)
            if (s != v.seat) hands[s] = 0;
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            const int card = cards[i];
            int total = 0;
            int weight[4] = {};
            for (int s = 0; s < 4; ++s) {
                if (s == v.seat || left[s] <= 0) continue;
                // The eighth attempt ignores the voids, so a tight position still gives a deal.
                if (attempt < 7 && ((v.voids[s] >> SlotOf(card)) & 1u) != 0) continue;
                // Weighting by free places favours seats with more room: with 5, 3 and 2 left,
                // draws 0-4, 5-7 and 8-9 pick the three seats.
                weight[s] = left[s];
                total += left[s];
            }
            if (total == 0) {
                ok = false;
                break;
            }
            int pick = static_cast<int>(Next() % static_cast<uint64_t>(total));
            for (int s = 0; s < 4; ++s) {
                if (pick < weight[s]) {
                    hands[s] |= Bit(card);
                    --left[s];
                    break;
                }
                pick -= weight[s];
            }
        }
        if (ok) return true;
    }
    return false;
}

double ExpertPlayer::BidFit(const SeatView& v, const std::array<CardMask, 4>& hands) const {
    double fit = 1.0;
    for (int s = 0; s < 4; ++s) {
        if (s == v.seat || v.bids[s] < 0 || v.blindNil[s]) continue;
        // The estimate is meant for 13 cards, so the cards already played are put back first.
        const int estimate = EstimateBid(hands[s] | v.playedBy[s]);
        const int bid = v.bids[s];
        if (bid == 0) {
            fit *= estimate == 0 ? 1.0 : estimate == 1 ? 0.35 : estimate == 2 ? 0.08 : 0.02;
        } else {
            // An estimate of 0 counts as 1, because this branch holds bids of at least one. Bid 4
            // against estimate 2 differs by 2 and multiplies the fit by 0.2.
            const int d = std::abs((estimate == 0 ? 1 : estimate) - bid);
            static constexpr double kFit[] = {1.0, 0.5, 0.2, 0.07, 0.025};
            fit *= kFit[std::min(d, 4)];
        }
    }
    return fit;
}

ExpertChoice ExpertPlayer::ChooseCard(const SeatView& v) {
    ExpertChoice out;
    const CardMask legal = v.Legal();
    // The value stays -1 when there is nothing to play.
    if (legal == 0) return out;
    const CardMask candidates = DistinctCandidates(legal, v.Played());
    int cand[13];
    int nc = 0;
    for (CardMask m = candidates; m != 0 && nc < 13; m &= m - 1) cand[nc++] = Lowest(m);
    // Nothing to compare, so no deal is sampled and the generator does not advance.
    if (nc == 1) {
        out.value = cand[0];
        out.reason.key = kWhyOnly;
        out.reason.subject = cand[0];
        return out;
    }

    const int cardsLeft = 52 - Count(v.Played());
    // With the default options, 13 candidates and 52 cards left give 160000 / 676 = 236 deals; 4
    // candidates and 30 cards give 1333, cut to 400.
    const int deals = std::clamp(options_.cardPlayBudget / std::max(1, nc * cardsLeft), options_.minDeals,
                                 options_.maxDeals);
    double total[13] = {};
    double weightSum = 0;
    int used = 0;
    std::array<CardMask, 4> hands;
    for (int d = 0; d < deals; ++d) {
        if (!SampleHands(v, hands)) continue;
        const double w = BidFit(v, hands);
        if (w <= 0) continue;
        const FastRound base = v.WithHands(hands);
        // Every candidate is tried in the same deals, so the totals differ by the card and not by
        // the luck of the deal.
        for (int i = 0; i < nc; ++i) {
            FastRound r = base;
            r.Play(cand[i]);
            PlayOut(r, v.rules);
            total[i] += w * Outcome(r, v, options_.bagValue);
        }
        weightSum += w;
        ++used;
    }
    int best = 0;
    int second = -1;
    for (int i = 1; i < nc; ++i) {
        // The strict comparison leaves a tie with the lower card index. A dethroned best becomes
        // the runner-up, which the reason reports.
        if (total[i] > total[best]) {
            second = best;
            best = i;
        } else if (second < 0 || total[i] > total[second]) {
            second = i;
        }
    }
    if (second < 0) second = best == 0 ? 1 : 0;
    out.value = cand[best];
    // If no deal was usable, the totals are all zero and the divisor 1 avoids dividing by zero;
    // the first candidate is then returned.
    const double ws = weightSum > 0 ? weightSum : 1.0;
    out.reason.key = kWhyCard;
    out.reason.subject = cand[best];
    out.reason.cards = {cand[second], -1};
    out.reason.values = {static_cast<double>(used), total[best] / ws, (total[best] - total[second]) / ws};
    return out;
}

ExpertChoice ExpertPlayer::ChooseBid(const SeatView& v) {
    ExpertChoice out;
    const int me = v.seat;
    const int partner = Partner(me);
    const int natural = std::max(1, EstimateBid(v.hand));
    // The ace of spades cannot lose a trick, so a hand holding it never considers nil.
    const bool nilCandidate = natural <= 3 && (v.hand & Bit(12)) == 0;
    const int us = me & 1;

    // Per bid 1..13 (and 0 for nil): the weighted sum of our side's result.
    double ev[14] = {};
    double nilHeld = 0;
    double teamTricks = 0;
    double weightSum = 0;
    int used = 0;
    std::array<CardMask, 4> hands;
    for (int d = 0; d < options_.bidDeals; ++d) {
        if (!SampleHands(v, hands)) continue;
        const double w = BidFit(v, hands);
        if (w <= 0) continue;
        FastRound base = v.WithHands(hands);
        // Filled in after BidFit, so these guesses steer the playout without affecting the deal's
        // weight.
        for (int s = 0; s < 4; ++s)
            if (s != me && base.bids[s] < 0) base.bids[s] = static_cast<int8_t>(EstimateBid(hands[s]));

        FastRound r = base;
        r.bids[me] = static_cast<int8_t>(natural);
        PlayOut(r, v.rules);
        const double theirs = Value(r, us ^ 1, v, options_.bagValue);
        for (int b = 1; b <= 13; ++b) {
            // One playout serves all thirteen bids; only the scoring changes. With 7 side tricks,
            // a partner bid of 3 and bags counted at 10, bids 3, 4 and 5 are worth 51, 70 and -80.
            r.bids[me] = static_cast<int8_t>(b);
            ev[b] += w * (Value(r, us, v, options_.bagValue) - theirs);
        }
        teamTricks += w * (r.tricks[me] + r.tricks[partner]);
        if (nilCandidate) {
            // Nil needs its own playout, since the policy ducks with an intact nil and the partner
            // covers it.
            FastRound n = base;
            n.bids[me] = 0;
            PlayOut(n, v.rules);
            ev[0] += w * Outcome(n, v, options_.bagValue);
            if (n.tricks[me] == 0) nilHeld += w;
        }
        weightSum += w;
        ++used;
    }
    const double ws = weightSum > 0 ? weightSum : 1.0;
    // Starting from the natural bid keeps it on a tie.
    int best = natural;
    for (int b = 1; b <= 13; ++b)
        if (ev[b] > ev[best]) best = b;
    out.value = best;
    out.reason.subjectIsBid = true;
    if (nilCandidate && used > 0 && ev[0] / ws > ev[best] / ws + options_.nilMargin) {
        out.value = 0;
        out.reason.key = kWhyNil;
        out.reason.subject = 0;
        // The last value is the weighted percentage of deals in which the nil held.
        out.reason.values = {static_cast<double>(used), ev[0] / ws, 100.0 * nilHeld / ws};
        return out;
    }
    out.reason.key = kWhyBid;
    out.reason.subject = best;
    out.reason.values = {static_cast<double>(used), ev[best] / ws, teamTricks / ws};
    return out;
}

}  // namespace Spades::Ai
