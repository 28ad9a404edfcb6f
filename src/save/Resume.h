#pragma once
// Loading a saved partnership match: after the match's RestoreData has rebuilt seats and teams
// (GameData::InvokeAfterLoad), CheckRestoredMatch decides whether the saved match can be played on at
// all. A match that cannot is replaced by a new one instead of being resumed into a broken table. The
// state-by-state resume steps are the match flow's (MatchFlow::RestoreMatch, run by every driver).
#include <optional>
#include <string>

namespace Spades::Data {

class TeamMatch;

// Empty when the restored match is sound; otherwise what is wrong with it: a state outside its
// enumeration, seats or teams that do not fit together, or (dealt and not yet scored) cards that are not
// 52 distinct cards between the hands and the trick records, remaining cards that are not the hands,
// table cards that are not the current trick's.
std::optional<std::string> CheckRestoredMatch(const TeamMatch& match);

}  // namespace Spades::Data
