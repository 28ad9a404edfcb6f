/*
 * Turns match and seat states into text by using the enum value as an index into a fixed name
 * table.
 */
#include "rules/MatchState.h"

#include <array>

namespace Spades::Data {

std::string ToString(MatchState state) {
    static const std::array<const char*, 8> names = {"NewMatch",  "WaitPlayer", "DealCards", "WaitBid",
                                                     "PlayTrick", "TrickOver",  "RoundOver", "MatchOver"};
    const int v = static_cast<int>(state);
    // The bounds check lets an out-of-range value, such as one cast from a bad number, come back
    // as digits: 8 gives "8".
    if (v < 0 || v >= static_cast<int>(names.size())) return std::to_string(v);
    return names[v];
}

std::string ToString(PlayerState state) {
    static const std::array<const char*, 6> names = {"None",          "WaitPoker", "WaitBid",
                                                     "WaitPlayTrick", "PlayTrick", "WaitNextTrick"};
    const int v = static_cast<int>(state);
    if (v < 0 || v >= static_cast<int>(names.size())) return std::to_string(v);
    return names[v];
}

}  // namespace Spades::Data
