#include "rules/Trick.h"

#include "rules/Match.h"
#include "rules/Player.h"
#include "rules/Team.h"

namespace Spades::Data {

namespace {
// The seat's place in its match's seat list: its PlayerIndex while it sits there (always, once the seats
// are assigned), else found by the seat object; -1 when the seat is not in a match's list.
inline int SeatIndexOf(const Player& player) {
    const Match* m = player._match;
    if (m == nullptr) return -1;
    const int n = static_cast<int>(m->Players.size());
    if (player.PlayerIndex >= 0 && player.PlayerIndex < n && m->Players[player.PlayerIndex] == &player)
        return player.PlayerIndex;
    for (int i = 0; i < n; ++i)
        if (m->Players[i] == &player) return i;
    return -1;
}

// The step of `player` appended to `trick` (both kinds of record; inlined into each, as every card played
// appends one).
[[gnu::always_inline]] inline void AppendStep(Trick& trick, const Player& player, bool isBig) {
    trick.PlayerSteps.push_back(
        {SeatIndexOf(player), player.TableCard, player.RoundTricks, player.NilBroken});
    if (isBig) trick.BiggestCard = player.TableCard;
}
}  // namespace

void Trick::PutCard(const Player& player, bool isBig) {
    AppendStep(*this, player, isBig);
}

TeamStepData TeamTrick::Snapshot(const Team& team) {
    TeamStepData s;
    s.RoundTricks = team.RoundTricks;
    s.RoundScore = team.RoundScore;
    s.NilScore = team.NilScore;
    s.Sandbag = team.Sandbag;
    s.MeetBid = team.MeetBid;
    s.MatchScore = team.MatchScore;
    s.MatchScoreDisplay = team.MatchScoreDisplay;
    return s;
}

void TeamTrick::PutCard(const Player& player, bool isBig) {
    AppendStep(*this, player, isBig);
    const Team* team = player.team;
    if (team == nullptr) return;
    (team->IsMyTeam ? OurTeamStep : TheirTeamStep).emplace(Snapshot(*team));
}

}  // namespace Spades::Data
