#pragma once
// FastRound: one round of partnership Spades as a compact value, for the expert player's playouts.
//
// Cards are bits of a 64-bit mask: bit i is the card index i (bits 0..12 spades, 13..25 hearts, 26..38
// clubs, 39..51 diamonds), so within a suit a higher bit is a higher card. Seats are indices 0..3, the
// partnerships are seats {0, 2} (team 0) and {1, 3} (team 1). The whole state is a few dozen bytes and is
// copied by value; nothing here allocates.
//
// The rules are those of the table: legal plays (a leader may not lead spades before they are broken
// unless it holds only spades; a follower must follow suit when it can), the trick winner (a higher card
// of the same suit, or any spade over a side card), and the partnership round score (bids, overtricks,
// bags and their penalty, nil and blind nil). The tests check it against the match model on random
// rounds.
#include <bit>
#include <cstdint>

#include "rules/BitCount.h"

namespace Spades::Ai {

using CardMask = uint64_t;

constexpr CardMask kSuitBits = 0x1FFFull;
constexpr CardMask kAllCards = (1ull << 52) - 1;
// Mask of one suit, by suit slot 0..3 (0 spades, 1 hearts, 2 clubs, 3 diamonds; slot = index / 13).
constexpr CardMask SuitMask(int slot) {
    return kSuitBits << (13 * slot);
}
constexpr CardMask kSpades = SuitMask(0);
constexpr CardMask kSideCards = kAllCards & ~kSpades;
constexpr CardMask Bit(int card) {
    return 1ull << card;
}
constexpr int SlotOf(int card) {
    return card / 13;
}
constexpr int RankOf(int card) {
    return card % 13;
}
inline int Count(CardMask m) {
    return Data::BitCount(m);
}
inline int Lowest(CardMask m) {
    return std::countr_zero(m);
}
inline int Highest(CardMask m) {
    return 63 - std::countl_zero(m);
}
// Cards of the same suit above `card`.
constexpr CardMask Above(int card) {
    return SuitMask(SlotOf(card)) & ~((Bit(card) << 1) - 1);
}
// Cards of the same suit below `card`.
constexpr CardMask Below(int card) {
    return SuitMask(SlotOf(card)) & (Bit(card) - 1);
}
// Whether `card` beats `winning`, the card that wins the trick so far.
constexpr bool Beats(int card, int winning) {
    return SlotOf(card) == SlotOf(winning) ? card > winning : card < 13;
}
// Every card of `m` that beats `winning`.
constexpr CardMask Beating(CardMask m, int winning) {
    return winning < 13 ? (m & Above(winning)) : (m & (Above(winning) | kSpades));
}

// The score settings a round is played under.
struct RoundRules {
    bool sandbag = true;  // ten bags cost 100
    int nilValue = 50;    // 50 at a winning score of 250, 100 at 500; a blind nil counts double
};

// What a round adds for one partnership.
struct TeamRoundScore {
    int score = 0;      // bid score + overtricks + nil bonuses and penalties + bag penalty
    int bags = 0;       // bags gained this round
    int bagsAfter = 0;  // bags carried after the penalty step
    int penalty = 0;    // the bag penalty taken this round (0 or a negative multiple of 100)
    bool bidMet = false;
};

struct FastRound {
    CardMask hands[4] = {};
    CardMask played = 0;                // every card played this round, the current trick's included
    int8_t bids[4] = {-1, -1, -1, -1};  // 0 is nil; -1 not yet bid
    int8_t tricks[4] = {};
    uint8_t blindNil = 0;                // bit s: seat s bid blind nil
    uint8_t voids[4] = {};               // bit slot: the seat has shown out of that suit this round
    int8_t leader = 0;                   // seat that leads the current trick
    int8_t turn = 0;                     // seat to play
    int8_t count = 0;                    // cards in the current trick
    int8_t winSeat = -1;                 // seat winning the current trick
    int8_t winCard = -1;                 // card winning the current trick
    int8_t trickNumber = 0;              // tricks completed
    int8_t trick[4] = {-1, -1, -1, -1};  // cards of the current trick by seat
    bool spadesBroken = false;

    int LedSlot() const { return trick[leader] >= 0 ? SlotOf(trick[leader]) : -1; }
    bool Over() const { return trickNumber >= 13; }

    // The cards `seat` may play now (it must be the seat to play for the follow rule to mean anything).
    CardMask Legal(int seat) const {
        const CardMask held = hands[seat];
        if (count == 0) {
            if (!spadesBroken && (held & kSideCards) != 0) return held & kSideCards;
            return held;
        }
        const CardMask suit = held & SuitMask(SlotOf(trick[leader]));
        return suit != 0 ? suit : held;
    }

    // The seat to play plays `card` (it must be legal); the fourth card closes the trick and its winner
    // leads the next one.
    void Play(int card) {
        const int s = turn;
        hands[s] &= ~Bit(card);
        played |= Bit(card);
        trick[s] = static_cast<int8_t>(card);
        if (card < 13) spadesBroken = true;
        if (count == 0) {
            winSeat = static_cast<int8_t>(s);
            winCard = static_cast<int8_t>(card);
        } else {
            if (SlotOf(card) != SlotOf(trick[leader]))
                voids[s] |= static_cast<uint8_t>(1u << SlotOf(trick[leader]));
            if (Beats(card, winCard)) {
                winSeat = static_cast<int8_t>(s);
                winCard = static_cast<int8_t>(card);
            }
        }
        if (++count == 4) {
            ++tricks[winSeat];
            ++trickNumber;
            leader = winSeat;
            turn = winSeat;
            count = 0;
            trick[0] = trick[1] = trick[2] = trick[3] = -1;
        } else {
            turn = static_cast<int8_t>((s + 1) & 3);
        }
    }

    // The round's score for team 0 (seats 0, 2) or team 1 (seats 1, 3), with `bagsBefore` carried in.
    TeamRoundScore Score(int team, int bagsBefore, const RoundRules& rules) const;
};

// The playout policy: a quick card choice for the seat to play that sees every hand of the round. It
// follows the usual habits of the game: win cheaply, let a partner's sure winner stand, trump an
// opponent's winner, throw the lowest useless card, duck as a nil bidder or once both sides have made
// their bids with bags counting, and cover a nil partner.
int PolicyCard(const FastRound& round, const RoundRules& rules);

// Plays the round to its end with the policy.
void PlayOut(FastRound& round, const RoundRules& rules);

// Deals a random round: `seed` drives a small generator; seat s holds 13 cards.
FastRound DealRandom(uint64_t seed);

}  // namespace Spades::Ai
