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

// What a seat's habits depend on besides the cards, one bit per seat; it changes only when a trick is
// won, so a playout works it out once per trick.
struct Habits {
    unsigned nilIntact = 0;  // the seat bid nil and has taken no trick
    unsigned duck = 0;       // the seat ducks: an intact nil, or both sides have their bids and bags cost
    unsigned worth = 0;      // winning a trick is worth a card: a side still needs tricks, bags cost
                             // nothing, or the partner's nil needs cover
};

// The cards of the led suit and spades that the seat after `self` (the only opponent still to play
// after it in this trick, unless `self` plays last) could beat were they winning the trick.
CardMask BeatableByLeft(const FastRound& r, int left, CardMask ledSuit) {
    const CardMask held = r.hands[left];
    const CardMask follow = held & ledSuit;
    if (follow != 0) return ledSuit & (Bit(Highest(follow)) - 1);
    const CardMask spades = held & kSpades;
    if (spades == 0) return 0;
    return kSideCards | (Bit(Highest(spades)) - 1);
}

// The lowest card of `candidates` (all beating the current winner) outside `beatable`; side cards rank
// below spades, so they come first.
int LowestSafeWinner(CardMask candidates, CardMask beatable) {
    const CardMask safe = candidates & ~beatable;
    if (safe == 0) return -1;
    const CardMask side = safe & kSideCards;
    return Lowest(side != 0 ? side : safe);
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
        if ((out >> c) == 0) key += 1000;  // no card of the suit above its lowest: keep the suit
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

// Per card of the deck: its suit, and the cards that would beat it were it winning the trick.
struct CardTables {
    CardMask suit[52];
    CardMask beaters[52];
    uint8_t slot[52];
};
constexpr CardTables MakeCardTables() {
    CardTables t{};
    for (int c = 0; c < 52; ++c) {
        t.suit[c] = SuitMask(SlotOf(c));
        t.beaters[c] = Beating(kAllCards, c);
        t.slot[c] = static_cast<uint8_t>(SlotOf(c));
    }
    return t;
}
constexpr CardTables kCards = MakeCardTables();

int ChooseLead(const FastRound& r, const Habits& h) {
    const int self = r.turn;
    const CardMask legal = r.Legal(self);
    if ((legal & (legal - 1)) == 0) return Lowest(legal);
    const Seats st{self, (self + 2) & 3, (self + 1) & 3, (self + 3) & 3};
    const bool partnerNil = ((h.nilIntact >> st.partner) & 1u) != 0;
    const bool duck = ((h.duck >> self) & 1u) != 0;
    return Lead(r, st, legal, duck, partnerNil);
}

// A card after the lead: `ledSuit` is the led suit's mask, `beaters` every card that beats the trick's
// winning card.
int ChooseFollow(const FastRound& r, const Habits& h, CardMask ledSuit, CardMask beaters) {
    const int self = r.turn;
    const CardMask held = r.hands[self];
    const CardMask follow = held & ledSuit;
    const CardMask legal = follow != 0 ? follow : held;
    if ((legal & (legal - 1)) == 0) return Lowest(legal);
    const Seats st{self, (self + 2) & 3, (self + 1) & 3, (self + 3) & 3};

    const bool partnerNil = ((h.nilIntact >> st.partner) & 1u) != 0;
    const bool duck = ((h.duck >> self) & 1u) != 0;
    const int w = r.winCard;
    const int ws = r.winSeat;
    const bool last = r.count == 3;
    const bool partnerWinning = ws == st.partner;
    const bool nilOpponentWinning = !partnerWinning && ((h.nilIntact >> ws) & 1u) != 0;
    // What the one opponent still to play after this seat could beat (nothing when this seat is last).
    const CardMask beatable = last ? 0 : BeatableByLeft(r, st.left, ledSuit);
    const bool opponentBeatsWinner = ((beatable >> w) & 1u) != 0;
    const CardMask beat = legal & beaters;

    if (follow != 0) {
        if (duck || nilOpponentWinning) {
            const CardMask under = follow & ~beat;
            if (under != 0) return Highest(under);
            return last ? Highest(follow) : Lowest(follow);
        }
        if (partnerWinning) {
            if (partnerNil) return beat != 0 ? (last ? Lowest(beat) : Highest(beat)) : Lowest(follow);
            if (!opponentBeatsWinner) return Lowest(follow);
            const int safe = LowestSafeWinner(beat, beatable);
            return safe >= 0 ? safe : Lowest(follow);
        }
        if (beat == 0) return Lowest(follow);
        if (last) return Lowest(beat);
        if (partnerNil && ((r.trick[st.partner] < 0))) return Highest(follow);  // shield the nil partner
        const int safe = LowestSafeWinner(beat, beatable);
        return safe >= 0 ? safe : Lowest(follow);
    }

    // Void in the led suit.
    const CardMask others = r.hands[st.partner] | r.hands[st.left] | r.hands[st.right];
    if (duck || nilOpponentWinning) {
        const CardMask under = legal & ~beat;
        if (under != 0)
            return (under & kSpades) != 0 && (under & kSideCards) == 0 ? Highest(under)
                                                                       : HighestSideRank(under);
        return Lowest(legal);
    }
    if (partnerWinning) {
        if (partnerNil) return beat != 0 ? Lowest(beat) : Discard(legal, others);
        if (!opponentBeatsWinner) return Discard(legal, others);
    }
    const bool worthWinning = ((h.worth >> self) & 1u) != 0;
    if (beat != 0 && worthWinning) {
        const int safe = LowestSafeWinner(beat, beatable);
        if (safe >= 0) return safe;
    }
    return Discard(legal, others);
}

// The habits kept up to date trick by trick: what each side still needs and the intact nils.
class HabitTracker {
  public:
    HabitTracker(const FastRound& r, const RoundRules& rules) : sandbag_(rules.sandbag) {
        for (int s = 0; s < 4; ++s) {
            if (r.bids[s] == 0 && r.tricks[s] == 0) habits_.nilIntact |= 1u << s;
            need_[s & 1] += (r.bids[s] > 0 ? r.bids[s] : 0) - r.tricks[s];
        }
        Update();
    }
    const Habits& Get() const { return habits_; }
    void Won(int seat) {
        --need_[seat & 1];
        habits_.nilIntact &= ~(1u << seat);
        Update();
    }

  private:
    void Update() {
        const unsigned n = habits_.nilIntact;
        const unsigned partnerNil = ((n << 2) | (n >> 2)) & 15u;
        const bool bidsMade = sandbag_ && need_[0] <= 0 && need_[1] <= 0;
        habits_.duck = n | (bidsMade ? ~partnerNil & 15u : 0u);
        habits_.worth = bidsMade ? partnerNil : 15u;
    }

    Habits habits_;
    int need_[2] = {};
    bool sandbag_;
};

}  // namespace

int PolicyCard(const FastRound& r, const RoundRules& rules) {
    const Habits h = HabitTracker(r, rules).Get();
    if (r.count == 0) return ChooseLead(r, h);
    return ChooseFollow(r, h, SuitMask(SlotOf(r.trick[r.leader])), Beating(kAllCards, r.winCard));
}

// The same steps as FastRound::Play, with the led suit and the winning card's beaters kept at hand.
void PlayOut(FastRound& r, const RoundRules& rules) {
    HabitTracker habits(r, rules);
    while (r.trickNumber < 13) {
        int k = r.count;
        CardMask ledSuit = 0;
        CardMask beaters = 0;
        int ledSlot = 0;
        if (k == 0) {
            const int s = r.turn;
            const int card = ChooseLead(r, habits.Get());
            const CardMask b = Bit(card);
            r.hands[s] &= ~b;
            r.played |= b;
            r.trick[s] = static_cast<int8_t>(card);
            r.spadesBroken = r.spadesBroken || card < 13;
            r.winSeat = static_cast<int8_t>(s);
            r.winCard = static_cast<int8_t>(card);
            r.count = 1;
            r.turn = static_cast<int8_t>((s + 1) & 3);
            k = 1;
            ledSuit = kCards.suit[card];
            ledSlot = kCards.slot[card];
            beaters = kCards.beaters[card];
        } else {
            const int led = r.trick[r.leader];
            ledSuit = kCards.suit[led];
            ledSlot = kCards.slot[led];
            beaters = kCards.beaters[r.winCard];
        }
        for (; k < 4; ++k) {
            const int s = r.turn;
            const int card = ChooseFollow(r, habits.Get(), ledSuit, beaters);
            const CardMask b = Bit(card);
            r.hands[s] &= ~b;
            r.played |= b;
            r.trick[s] = static_cast<int8_t>(card);
            r.spadesBroken = r.spadesBroken || card < 13;
            if ((b & ledSuit) == 0) r.voids[s] = static_cast<uint8_t>(r.voids[s] | (1u << ledSlot));
            if ((b & beaters) != 0) {
                r.winSeat = static_cast<int8_t>(s);
                r.winCard = static_cast<int8_t>(card);
                beaters = kCards.beaters[card];
            }
            r.count = static_cast<int8_t>(k + 1);
            r.turn = static_cast<int8_t>((s + 1) & 3);
        }
        const int winner = r.winSeat;
        ++r.tricks[winner];
        ++r.trickNumber;
        r.leader = static_cast<int8_t>(winner);
        r.turn = static_cast<int8_t>(winner);
        r.count = 0;
        r.trick[0] = r.trick[1] = r.trick[2] = r.trick[3] = -1;
        habits.Won(winner);
    }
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
