#include "ai/FastRound.h"

#include <algorithm>
#include <initializer_list>

// x86-64 processors of the last decade scan and count bits in one instruction each (x86-64-v3): the
// playout is built a second time for them and the loader picks the copy the processor runs. Both copies
// play the same cards.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define PLAYOUT_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PLAYOUT_CLONES
#endif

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

// The lowest and the highest card of a mask that holds one (Lowest and Highest also answer for the empty
// mask, which costs a test and a branch).
inline int Low(CardMask m) {
#if defined(__GNUC__)
    return __builtin_ctzll(m);
#else
    return Lowest(m);
#endif
}
inline int High(CardMask m) {
#if defined(__GNUC__)
    return 63 ^ __builtin_clzll(m);
#else
    return Highest(m);
#endif
}

// The lowest-ranked card of `m` (which holds one); on equal ranks a side card before a spade, the later
// suit first. Each suit's key is its lowest rank and the suit, so the smallest key is the choice.
int LowestRank(CardMask m) {
    unsigned best = ~0u;
    for (int slot = 0; slot < 4; ++slot) {
        const CardMask s = m & SuitMask(slot);
        const int c = Low(s | Bit(63));
        const unsigned key = (static_cast<unsigned>(c - 13 * slot) << 2 | static_cast<unsigned>(3 - slot)) |
                             (0u - static_cast<unsigned>(s == 0));
        best = key < best ? key : best;
    }
    return 13 * (3 - static_cast<int>(best & 3u)) + static_cast<int>(best >> 2);
}

// The highest-ranked side card of `m`, or when there is none the highest card.
int HighestSideRank(CardMask m) {
    int best = -1;
    int bestRank = -1;
    for (int slot = 3; slot >= 1; --slot) {
        const CardMask s = m & SuitMask(slot);
        if (s == 0) continue;
        const int c = High(s);
        if (RankOf(c) > bestRank) {
            bestRank = RankOf(c);
            best = c;
        }
    }
    return best >= 0 ? best : (m != 0 ? High(m) : -1);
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
// Worked out without branches: which case holds changes from card to card.
[[gnu::always_inline]] inline CardMask BeatableByLeft(const FastRound& r, int left, CardMask ledSuit) {
    const CardMask held = r.hands[left];
    const CardMask follow = held & ledSuit;
    const CardMask spades = held & kSpades;
    // The cards below the highest one held (none for an empty mask: bit 0 is the lowest spade, below
    // every card).
    const CardMask belowFollow = Bit(High(follow | 1)) - 1;
    const CardMask belowSpades = Bit(High(spades | 1)) - 1;
    const CardMask follows = CardMask{0} - static_cast<CardMask>(follow != 0);
    const CardMask trumps = CardMask{0} - static_cast<CardMask>(spades != 0);
    return (follows & ledSuit & belowFollow) | (~follows & trumps & (kSideCards | belowSpades));
}

// The discard: the lowest card of the shortest side suit, keeping sure winners; spades last. Each suit's
// key carries its lowest card in the low bits, so the smallest key is the choice and equal keys go to the
// lower suit.
int Discard(CardMask m, CardMask others) {
    // The three side suits' lengths at once, one suit per 16-bit lane.
    uint64_t n = ((m >> 13) & kSuitBits) | ((m >> 26) & kSuitBits) << 16 | ((m >> 39) & kSuitBits) << 32;
    n -= (n >> 1) & 0x5555555555555555ull;
    n = (n & 0x3333333333333333ull) + ((n >> 2) & 0x3333333333333333ull);
    n = (n + (n >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    n = (n + (n >> 8)) & 0x000000FF00FF00FFull;
    unsigned best = ~0u;
    for (int slot = 1; slot <= 3; ++slot) {
        const CardMask s = m & SuitMask(slot);
        const int c = Low(s | Bit(63));  // 63 when the suit is empty: its key is not taken
        const CardMask out = others & SuitMask(slot);
        const unsigned length = static_cast<unsigned>(n >> (16 * (slot - 1))) & 0xFFu;
        unsigned key = length * 16 + static_cast<unsigned>(c - 13 * slot);
        if ((out >> c) == 0) key += 1000;  // no card of the suit above its lowest: keep the suit
        const unsigned packed = (key << 6) | static_cast<unsigned>(c) | (0u - static_cast<unsigned>(s == 0));
        best = std::min(best, packed);
    }
    return best != ~0u ? static_cast<int>(best & 63u) : Low(m | Bit(63));  // 63 for no card at all
}

// Suits as marks: the bit just above each suit (13 for spades, 26, 39, 52 for diamonds).
constexpr CardMask kSpadeMark = Bit(13);
constexpr CardMask kSuitMarks = Bit(13) | Bit(26) | Bit(39) | Bit(52);

// The marks of the suits `m` holds a card of. Adding a suit's 13 bits to its cards carries into the bit
// above exactly when it holds one; the suits go two at a time so that no carry runs into a suit summed.
CardMask HeldMarks(CardMask m) {
    constexpr CardMask kEven = SuitMask(0) | SuitMask(2);
    constexpr CardMask kOdd = SuitMask(1) | SuitMask(3);
    return (((m & kEven) + kEven) & (Bit(13) | Bit(39))) | (((m & kOdd) + kOdd) & (Bit(26) | Bit(52)));
}

// The suit of one mark.
CardMask SuitOfMark(CardMask mark) {
    return mark - (mark >> 13);
}

[[gnu::always_inline]] inline int Lead(const FastRound& r, const Seats& st, CardMask legal, bool duck,
                                       bool coverPartner) {
    if (duck) return LowestRank(legal);
    const CardMask left = r.hands[st.left];
    const CardMask right = r.hands[st.right];
    const CardMask partner = r.hands[st.partner];
    const CardMask others = partner | left | right;
    // A sure winner: the top card of its suit, which no opponent can trump. Within one suit the masks
    // compare as their highest cards, so ours is on top when the others' cards of the suit make a smaller
    // number; the highest such suit is led.
    auto onTop = [&](int slot) {
        return static_cast<CardMask>((others & SuitMask(slot)) < (legal & SuitMask(slot)))
               << (13 * slot + 13);
    };
    CardMask sure = onTop(0) | onTop(1) | onTop(2) | onTop(3);
    const CardMask trumped =
        (((left & kSpades) != 0 ? ~HeldMarks(left) : 0) | ((right & kSpades) != 0 ? ~HeldMarks(right) : 0)) &
        kSuitMarks & ~kSpadeMark;
    sure &= ~trumped;
    // Drawing spades nobody else holds only wastes a winner's timing.
    if (((left | right) & kSpades) == 0) sure &= ~kSpadeMark;
    if (sure != 0) return High(legal & SuitOfMark(Bit(High(sure))));
    if (coverPartner) return HighestSideRank(legal);
    // Lead toward a partner void it can trump, else low from the shortest side suit.
    if ((partner & kSpades) != 0) {
        const CardMask toward = ~HeldMarks(partner) & HeldMarks(legal) & ~kSpadeMark;
        if (toward != 0) return Low(legal & SuitOfMark(toward & (0 - toward)));
    }
    if ((legal & kSideCards) == 0) return Low(legal);
    return Discard(legal & kSideCards, others);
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

[[gnu::always_inline]] inline int ChooseLead(const FastRound& r, const Habits& h) {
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
[[gnu::always_inline]] inline int ChooseFollow(const FastRound& r, const Habits& h, CardMask ledSuit,
                                               CardMask beaters) {
    const int self = r.turn;
    const CardMask held = r.hands[self];
    const CardMask follow = held & ledSuit;
    const CardMask legal = follow | (held & (CardMask{0} - static_cast<CardMask>(follow == 0)));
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

    // The card that wins cheapest and stays winning: the next opponent cannot beat it (all of `beat` is
    // of one suit, the led suit or spades).
    const CardMask safe = beat & ~beatable;
    // The partner's winner stands: no need to overtake it.
    const bool stand = partnerWinning && !opponentBeatsWinner;

    if (follow != 0) {
        if (duck || nilOpponentWinning) {
            const CardMask under = follow & ~beat;
            if (under != 0) return High(under);
            return last ? High(follow) : Low(follow);
        }
        if (partnerNil) {
            if (partnerWinning) return beat != 0 ? (last ? Low(beat) : High(beat)) : Low(follow);
            // Shield the nil partner still to play.
            if (beat != 0 && !last && r.trick[st.partner] < 0) return High(follow);
        }
        // Whether it wins is a toss-up from card to card: the choice is made without a branch.
        return Low(stand || safe == 0 ? follow : safe);
    }

    // Void in the led suit.
    const CardMask others = r.hands[st.partner] | r.hands[st.left] | r.hands[st.right];
    if (duck || nilOpponentWinning) {
        const CardMask under = legal & ~beat;
        if (under != 0)
            return (under & kSpades) != 0 && (under & kSideCards) == 0 ? High(under) : HighestSideRank(under);
        return Low(legal);
    }
    if (partnerWinning && partnerNil) return beat != 0 ? Low(beat) : Discard(legal, others);
    const bool worthWinning = ((h.worth >> self) & 1u) != 0;
    if (!stand && worthWinning && safe != 0) return Low(safe);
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
        const bool bidsMade = sandbag_ & (need_[0] <= 0) & (need_[1] <= 0);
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
PLAYOUT_CLONES void PlayOut(FastRound& r, const RoundRules& rules) {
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
            // The winner is kept with a branch (the compiler's choice, kept on purpose): the next seat's
            // choice reads it, and a predicted branch lets that choice start before this comparison is
            // done; picking the values without a branch made the round about 5 % slower.
            const bool wins = (b & beaters) != 0;
            r.winSeat = static_cast<int8_t>(wins ? s : r.winSeat);
            r.winCard = static_cast<int8_t>(wins ? card : r.winCard);
            beaters = wins ? kCards.beaters[card] : beaters;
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
