#pragma once
// The two state enumerations of a match and its seats, with the names the logs and the saved state use.
#include <string>

namespace Spades::Data {

enum class MatchState : int {
    NewMatch = 0,    // nothing set up; the driver starts a new match
    WaitPlayer = 1,  // seats are taken; the table introduces the players
    DealCards = 2,   // a round has been opened; cards are to be dealt
    WaitBid = 3,     // cards are dealt; seats bid in turn
    PlayTrick = 4,   // bids are complete; a trick is being played
    TrickOver = 5,   // the four cards of a trick are down and the winner is known
    RoundOver = 6,   // a round has been scored and the match goes on
    MatchOver = 7,   // a round has been scored and the match has ended
};

enum class PlayerState : int {
    None = 0,           // a seat that has not yet been in a round
    WaitPoker = 1,      // the round is open, the seat waits for its cards
    WaitBid = 2,        // the seat holds its cards and has not bid
    WaitPlayTrick = 3,  // the seat has bid and has not yet played to the current trick
    PlayTrick = 4,      // it is the seat's turn to play a card
    WaitNextTrick = 5,  // the seat has played to the current trick
};

// "NewMatch" ... "MatchOver"; the number as text for a value outside the enumeration.
std::string ToString(MatchState state);
// "None" ... "WaitNextTrick"; the number as text for a value outside the enumeration.
std::string ToString(PlayerState state);

}  // namespace Spades::Data
