#pragma once
// The JSON Lines of a match's trace, one object per event: match_start, deal, bid, play, trick,
// round_over and match_over. spades-cli and the game's autoplay both write them through these functions,
// so one seed gives byte-identical traces from the tool and from the table.
#include <string>

namespace Spades::Data {

class Player;
class TeamMatch;

std::string TraceMatchStart(const TeamMatch& match, int matchNumber, bool resumed);
// The four seats' cards in the order taken, and the round starter.
std::string TraceDeal(const TeamMatch& match);
std::string TraceBid(const TeamMatch& match, const Player& seat, int bid);
// `hint`: the message of the advice's "Hint" line for this card.
std::string TracePlay(const TeamMatch& match, const Player& seat, int card, int trick,
                      const std::string& hint);
std::string TraceTrick(const TeamMatch& match, int trick, const Player& winner);
// Both teams' round figures after scoring, the human's team first.
std::string TraceRoundOver(const TeamMatch& match);
std::string TraceMatchOver(const TeamMatch& match, int matchNumber);

}  // namespace Spades::Data
