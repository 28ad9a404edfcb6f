#pragma once
// The simulated round: a diagnostic that lets the bid advice and the card advice play the current round
// out on copies of the match and its seats, and logs each seat's bid and tricks taken. The real match,
// its seats, hands and table are left untouched.
#include <array>

namespace Spades::Data {

class Match;

struct SimulatedSeat {
    int PlayerIndex = 0;
    int RoundBid = 0;     // the copy's bid advice
    int RoundTricks = 0;  // tricks the copy holds at the end (its real count plus the tricks it took)
    int CardsPlayed = 0;
};

struct SimulatedRoundResult {
    std::array<SimulatedSeat, 4> Seats{};
    int Tricks = 0;      // tricks played (13 right after the deal; fewer when a hand runs out first)
    bool Valid = false;  // false when the match has no four seats
};

// Logs "玩家{0}：叫分{1}，得分{2}。" per seat with the tag "SimulatePlay", in seat order. Tricks are played
// while every copy still holds a card, at most 13.
SimulatedRoundResult SimulatePlay(const Match& match);

}  // namespace Spades::Data
