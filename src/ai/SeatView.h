#pragma once
// SeatView: everything one seat knows at its turn, and nothing more: its own cards, the cards played so
// far (by whom, and the current trick), the bids, the tricks taken, the suits each seat has shown out
// of, the scores and bags, and the match's rules. The expert player decides from it, and the outside-bot
// protocol of spades-cli sends it.
#include <array>
#include <cstdint>

#include "ai/FastRound.h"

namespace Spades::Data {
class Player;
}

namespace Spades::Ai {

struct SeatView {
    int seat = 0;                        // 0..3; partner = seat ^ 2, team = seat & 1
    CardMask hand = 0;                   // the seat's cards
    std::array<CardMask, 4> playedBy{};  // cards each seat has played this round (current trick included)
    std::array<int, 4> trickCards{-1, -1, -1, -1};  // the current trick by seat, -1 for none yet
    int leader = 0;                                 // seat that leads (or led) the current trick
    int tricksDone = 0;                             // tricks completed this round
    std::array<int, 4> bids{-1, -1, -1, -1};        // -1 not yet bid, 0 nil
    std::array<bool, 4> blindNil{};
    std::array<int, 4> tricks{};     // tricks taken this round
    std::array<uint8_t, 4> voids{};  // bit slot (0 spades .. 3 diamonds): shown out this round
    bool spadesBroken = false;
    std::array<int, 2> scores{};  // match scores, team 0 (seats 0, 2) and team 1 (seats 1, 3)
    std::array<int, 2> bags{};    // bags carried by each team
    int matchPoint = 250;
    RoundRules rules;

    bool Bidding() const { return bids[seat] < 0; }
    CardMask Played() const { return playedBy[0] | playedBy[1] | playedBy[2] | playedBy[3]; }
    int TrickCount() const {
        int n = 0;
        for (int c : trickCards) n += c >= 0 ? 1 : 0;
        return n;
    }
    // The cards the seat may play now.
    CardMask Legal() const;
    // The round as the seat would see it with the other hands filled in.
    FastRound WithHands(const std::array<CardMask, 4>& hands) const;
};

// The view of `seat` in the match it sits in (bids, trick records, table cards, teams).
SeatView ViewOf(const Data::Player& seat);

}  // namespace Spades::Ai
