#include "ai/FastRound.h"

#include <initializer_list>

namespace Spades::Ai {

TeamRoundScore FastRound::Score(int team, int bagsBefore, const RoundRules& rules) const {
    TeamRoundScore out;
    const int a = team & 1;
    const int b = a + 2;
    const int bidA = bids[a] > 0 ? bids[a] : 0;
    const int bidB = bids[b] > 0 ? bids[b] : 0;
    const int teamBid = bidA + bidB;
    const int taken = tricks[a] + tricks[b];
    int overtricks = 0;
    if (teamBid == 0) {
        // Both seats bid nil: the bid of 0 is met before any trick, every trick is an overtrick.
        out.bidMet = true;
        overtricks = taken;
        out.score = taken;
    } else if (taken >= teamBid) {
        out.bidMet = true;
        overtricks = taken - teamBid;
        out.score = 10 * teamBid + overtricks;
    } else {
        out.score = -10 * teamBid;
    }
    for (int seat : {a, b}) {
        if (bids[seat] != 0) continue;
        const int value = rules.nilValue * (((blindNil >> seat) & 1u) != 0 ? 2 : 1);
        out.score += tricks[seat] == 0 ? value : -value;
    }
    out.bags = rules.sandbag ? overtricks : 0;
    out.bagsAfter = bagsBefore + out.bags;
    if (rules.sandbag && out.bagsAfter >= 10) {
        out.penalty = -100 * (out.bagsAfter / 10);
        out.score += out.penalty;
        out.bagsAfter %= 10;
    }
    return out;
}

namespace {

// The lowest-ranked card of `m`; on equal ranks a side card before a spade.
int LowestRank(CardMask m) {
    int best = -1;
    int bestRank = 99;
    for (int slot = 3; slot >= 0; --slot) {
        const CardMask s = m & SuitMask(slot);
        if (s == 0) continue;
        const int c = Lowest(s);
        if (RankOf(c) < bestRank) {
            bestRank = RankOf(c);
            best = c;
        }
    }
    return best;
}

// The highest-ranked side card of `m`, or when there is none the highest card.
int HighestSideRank(CardMask m) {
    int best = -1;
    int bestRank = -1;
    for (int slot = 3; slot >= 1; --slot) {
        const CardMask s = m & SuitMask(slot);
        if (s == 0) continue;
        const int c = Highest(s);
        if (RankOf(c) > bestRank) {
            bestRank = RankOf(c);
            best = c;
        }
    }
    return best >= 0 ? best : (m != 0 ? Highest(m) : -1);
}

struct Seats {
    int self, partner, left, right;  // left plays after self
};

bool NilIntact(const FastRound& r, int seat) {
    return r.bids[seat] == 0 && r.tricks[seat] == 0;
}

// Whether a seat that plays later in this trick can beat `card` were it winning.
bool CanBeat(const FastRound& r, int seat, int card, CardMask ledSuit) {
    const CardMask held = r.hands[seat];
    const CardMask follow = held & ledSuit;
    if (follow != 0) return SlotOf(card) == SlotOf(Lowest(ledSuit)) && Highest(follow) > card;
    const CardMask spades = held & kSpades;
    if (spades == 0) return false;
    return card >= 13 || Highest(spades) > card;
}

// Whether an opponent still to play in this trick can beat `card`.
bool OpponentCanBeat(const FastRound& r, int self, int card, CardMask ledSuit) {
    for (int k = r.count + 1, seat = (self + 1) & 3; k < 4; ++k, seat = (seat + 1) & 3)
        if (((seat ^ self) & 1) != 0 && CanBeat(r, seat, card, ledSuit)) return true;
    return false;
}

// The lowest card of `candidates` (all beating the current winner) that no later opponent can beat.
int LowestSafeWinner(const FastRound& r, int self, CardMask candidates, CardMask ledSuit) {
    while (candidates != 0) {
        // Spades rank above side cards: try side cards first, then spades from the lowest.
        const CardMask side = candidates & kSideCards;
        const int c = side != 0 ? Lowest(side) : Lowest(candidates);
        if (!OpponentCanBeat(r, self, c, ledSuit)) return c;
        candidates &= ~Bit(c);
    }
    return -1;
}

// The discard: the lowest card of the shortest side suit, keeping sure winners; spades last.
int Discard(CardMask m, CardMask others) {
    int best = -1;
    int bestKey = 1 << 20;
    for (int slot = 1; slot <= 3; ++slot) {
        const CardMask s = m & SuitMask(slot);
        if (s == 0) continue;
        const int c = Lowest(s);
        const CardMask out = others & SuitMask(slot);
        int key = Count(s) * 16 + RankOf(c);
        if (out == 0 || c > Highest(out)) key += 1000;  // its lowest card is a winner: keep the suit
        if (key < bestKey) {
            bestKey = key;
            best = c;
        }
    }
    return best >= 0 ? best : Lowest(m);
}

int Lead(const FastRound& r, const Seats& st, CardMask legal, bool duck, bool coverPartner) {
    if (duck) return LowestRank(legal);
    const CardMask others = r.hands[st.partner] | r.hands[st.left] | r.hands[st.right];
    const CardMask oppSpades = (r.hands[st.left] | r.hands[st.right]) & kSpades;
    // A sure winner: the top card of its suit, which no opponent can trump.
    int sure = -1;
    for (int slot = 3; slot >= 0; --slot) {
        const CardMask mine = legal & SuitMask(slot);
        if (mine == 0) continue;
        const int top = Highest(mine);
        const CardMask out = others & SuitMask(slot);
        if (out != 0 && top < Highest(out)) continue;
        if (slot != 0) {
            bool trumped = false;
            for (int o : {st.left, st.right})
                if ((r.hands[o] & SuitMask(slot)) == 0 && (r.hands[o] & kSpades) != 0) trumped = true;
            if (trumped) continue;
        } else if (oppSpades == 0) {
            continue;  // drawing spades nobody else holds only wastes a winner's timing
        }
        sure = top;
        break;
    }
    if (sure >= 0) return sure;
    if (coverPartner) return HighestSideRank(legal);
    // Lead toward a partner void it can trump, else low from the shortest side suit.
    for (int slot = 1; slot <= 3; ++slot) {
        const CardMask mine = legal & SuitMask(slot);
        if (mine != 0 && (r.hands[st.partner] & SuitMask(slot)) == 0 && (r.hands[st.partner] & kSpades) != 0)
            return Lowest(mine);
    }
    const int side = Discard(legal & kSideCards, others);
    return side >= 0 && (legal & kSideCards) != 0 ? side : Lowest(legal);
}

}  // namespace

int PolicyCard(const FastRound& r, const RoundRules& rules) {
    const int self = r.turn;
    const CardMask legal = r.Legal(self);
    if ((legal & (legal - 1)) == 0) return Lowest(legal);
    const Seats st{self, (self + 2) & 3, (self + 1) & 3, (self + 3) & 3};

    const bool ownNil = NilIntact(r, self);
    const bool partnerNil = NilIntact(r, st.partner);
    const int teamBid =
        (r.bids[self] > 0 ? r.bids[self] : 0) + (r.bids[st.partner] > 0 ? r.bids[st.partner] : 0);
    const int oppBid =
        (r.bids[st.left] > 0 ? r.bids[st.left] : 0) + (r.bids[st.right] > 0 ? r.bids[st.right] : 0);
    const int need = teamBid - r.tricks[self] - r.tricks[st.partner];
    const int oppNeed = oppBid - r.tricks[st.left] - r.tricks[st.right];
    // Duck as a nil bidder, or when both sides have made their bids and bags cost.
    const bool duck = ownNil || (rules.sandbag && need <= 0 && oppNeed <= 0 && !partnerNil);

    if (r.count == 0) return Lead(r, st, legal, duck, partnerNil);

    const int w = r.winCard;
    const int ws = r.winSeat;
    const CardMask ledSuit = SuitMask(SlotOf(r.trick[r.leader]));
    const CardMask follow = legal & ledSuit;
    const bool last = r.count == 3;
    const bool partnerWinning = ws == st.partner;
    const bool nilOpponentWinning = !partnerWinning && NilIntact(r, ws);
    const CardMask others = r.hands[st.partner] | r.hands[st.left] | r.hands[st.right];

    if (follow != 0) {
        const CardMask beat = Beating(follow, w);
        if (duck || nilOpponentWinning) {
            const CardMask under = follow & ~beat;
            if (under != 0) return Highest(under);
            return last ? Highest(follow) : Lowest(follow);
        }
        if (partnerWinning) {
            if (partnerNil) return beat != 0 ? (last ? Lowest(beat) : Highest(beat)) : Lowest(follow);
            if (last || !OpponentCanBeat(r, self, w, ledSuit)) return Lowest(follow);
            const int safe = LowestSafeWinner(r, self, beat, ledSuit);
            return safe >= 0 ? safe : Lowest(follow);
        }
        if (beat == 0) return Lowest(follow);
        if (last) return Lowest(beat);
        if (partnerNil && ((r.trick[st.partner] < 0))) return Highest(follow);  // shield the nil partner
        const int safe = LowestSafeWinner(r, self, beat, ledSuit);
        return safe >= 0 ? safe : Lowest(follow);
    }

    // Void in the led suit.
    const CardMask beat = Beating(legal, w);
    if (duck || nilOpponentWinning) {
        const CardMask under = legal & ~beat;
        if (under != 0)
            return (under & kSpades) != 0 && (under & kSideCards) == 0 ? Highest(under)
                                                                       : HighestSideRank(under);
        return Lowest(legal);
    }
    if (partnerWinning) {
        if (partnerNil) return beat != 0 ? Lowest(beat) : Discard(legal, others);
        if (last || !OpponentCanBeat(r, self, w, ledSuit)) return Discard(legal, others);
    }
    const bool worthWinning = need > 0 || oppNeed > 0 || !rules.sandbag || partnerNil;
    if (beat != 0 && worthWinning) {
        const int safe = LowestSafeWinner(r, self, beat, ledSuit);
        if (safe >= 0) return safe;
    }
    return Discard(legal, others);
}

void PlayOut(FastRound& round, const RoundRules& rules) {
    while (!round.Over()) round.Play(PolicyCard(round, rules));
}

FastRound DealRandom(uint64_t seed) {
    // splitmix64 draws for a Fisher-Yates shuffle of the 52 cards.
    uint64_t state = seed;
    auto next = [&state] {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    int deck[52];
    for (int i = 0; i < 52; ++i) deck[i] = i;
    for (int n = 52; n > 1; --n) {
        const int k = static_cast<int>(next() % static_cast<uint64_t>(n));
        const int t = deck[k];
        deck[k] = deck[n - 1];
        deck[n - 1] = t;
    }
    FastRound r;
    for (int i = 0; i < 52; ++i) r.hands[i / 13] |= Bit(deck[i]);
    return r;
}

}  // namespace Spades::Ai
