/*
 * Builds the picture of a round that one seat may know and derives playable cards and a simulation
 * state from it. ViewOf collects hand, bids, table cards, trick records, shown voids and scores
 * from the live match into plain values, so the result no longer depends on the match. Legal
 * applies the rules of leading and following to that picture, and WithHands joins it with a
 * guessed deal to form a FastRound.
 */
#include "ai/SeatView.h"

#include "rules/Match.h"
#include "rules/Player.h"
#include "rules/Team.h"

namespace Spades::Ai {

CardMask SeatView::Legal() const {
    if (TrickCount() == 0 || trickCards[leader] < 0) {
        // Leading a spade before spades are broken is allowed only when the hand holds nothing
        // else.
        if (!spadesBroken && (hand & kSideCards) != 0) return hand & kSideCards;
        return hand;
    }
    // The led suit must be followed if possible; a seat without it may play its whole hand, spades
    // included.
    const CardMask suit = hand & SuitMask(SlotOf(trickCards[leader]));
    return suit != 0 ? suit : hand;
}

// Takes all four hands as given, the seat's own included, without checking them against the cards
// already played.
FastRound SeatView::WithHands(const std::array<CardMask, 4>& hands) const {
    FastRound r;
    for (int s = 0; s < 4; ++s) {
        r.hands[s] = hands[s];
        r.bids[s] = static_cast<int8_t>(bids[s]);
        r.tricks[s] = static_cast<int8_t>(tricks[s]);
        r.voids[s] = voids[s];
        r.trick[s] = static_cast<int8_t>(trickCards[s]);
        // One bit per seat: a blind nil by seat 2 adds 4.
        if (blindNil[s]) r.blindNil = static_cast<uint8_t>(r.blindNil | (1u << s));
    }
    r.played = Played();
    r.spadesBroken = spadesBroken;
    r.leader = static_cast<int8_t>(leader);
    r.trickNumber = static_cast<int8_t>(tricksDone);
    const int n = TrickCount();
    r.count = static_cast<int8_t>(n);
    // Seats wrap around at four: with leader 3 and two cards down, the turn is (3 + 2) & 3 = 1.
    r.turn = static_cast<int8_t>((leader + n) & 3);
    // Relies on the cards lying in unbroken order from the leader on. With an empty trick the
    // winner fields keep their defaults.
    if (n > 0) {
        // The winner so far, walking the trick from its leader.
        int ws = leader;
        int wc = trickCards[leader];
        for (int k = 1; k < n; ++k) {
            const int s = (leader + k) & 3;
            if (Beats(trickCards[s], wc)) {
                ws = s;
                wc = trickCards[s];
            }
        }
        r.winSeat = static_cast<int8_t>(ws);
        r.winCard = static_cast<int8_t>(wc);
    }
    return r;
}

SeatView ViewOf(const Data::Player& seat) {
    SeatView v;
    v.seat = seat.PlayerIndex & 3;
    for (int c : seat.HandCards)
        if (c >= 0 && c < 52) v.hand |= Bit(c);
    const Data::Match* m = seat._match;
    if (m == nullptr) return v;
    v.spadesBroken = m->SpadesBroken;
    v.matchPoint = m->MatchPoint;
    v.rules.sandbag = m->SandbagEnabled;
    // A nil score of zero or less counts as not set, and 50 is used.
    v.rules.nilValue = m->NilScore > 0 ? m->NilScore : 50;

    for (size_t i = 0; i < m->Players.size() && i < 4; ++i) {
        const Data::Player& p = *m->Players[i];
        const int s = static_cast<int>(i);
        // Until a seat has bid its entry stays -1, which is what Bidding() tests; a 0 here would
        // read as nil.
        if (p.HaveBid || p.State >= Data::PlayerState::WaitPlayTrick) v.bids[s] = p.RoundBid;
        v.blindNil[s] = p.BlindNil;
        v.tricks[s] = p.RoundTricks;
        // Suits are numbered 1 to 4 but stored as bits 0 to 3: suit 3 sets bit 2, value 4.
        for (int suit : p.RunOutSuits)
            if (suit >= 1 && suit <= 4) v.voids[s] = static_cast<uint8_t>(v.voids[s] | (1u << (suit - 1)));
        if (p.TableCard >= 0) {
            v.trickCards[s] = p.TableCard;
            // The same card may also appear in the trick records below; setting its bit twice does
            // no harm.
            v.playedBy[s] |= Bit(p.TableCard);
        }
    }
    for (const auto& t : m->CurrentRoundTricks) {
        if (t->IsCompleted()) ++v.tricksDone;
        for (const auto& step : t->PlayerSteps) {
            const int s = step.Seat >= 0 && step.Seat < 4 && step.Seat < static_cast<int>(m->Players.size())
                              ? step.Seat
                              : -1;
            if (s >= 0 && step.Card >= 0 && step.Card < 52) v.playedBy[s] |= Bit(step.Card);
        }
    }
    // A completed trick still on the table (not yet cleared) is not the current trick.
    if (v.TrickCount() == 4) {
        // Emptying the trick makes Legal treat the seat as leading. The four cards remain in
        // playedBy, which was filled before.
        v.trickCards = {-1, -1, -1, -1};
    }
    if (const Data::Player* starter = m->GetTrickStarter()) v.leader = starter->PlayerIndex & 3;
    if (m->Players.size() >= 2 && m->Players[0]->team != nullptr) {
        const Data::Team* t0 = m->Players[0]->team;
        const Data::Team* t1 = m->Players[1]->team;
        if (t0 != nullptr && t1 != nullptr) {
            v.scores = {t0->MatchScore, t1->MatchScore};
            // Takes this round's bags out of the total: 7 with 2 from this round leaves 5.
            v.bags = {t0->Sandbag - t0->RoundBag, t1->Sandbag - t1->RoundBag};
        }
    }
    return v;
}

}  // namespace Spades::Ai
