#include "rules/Trick.h"

#include "rules/Player.h"
#include "rules/Team.h"

namespace Spades::Data {

void Trick::PutCard(const Player& player, bool isBig) {
    PlayerStepData& step = PlayerSteps.emplace_back();
    TakeSpareId(step.Id);
    step.Id.assign(player.PlayerId);
    step.Card = player.TableCard;
    step.RoundTricks = player.RoundTricks;
    step.NilBroken = player.NilBroken;
    if (isBig) BiggestCard = player.TableCard;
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
    Trick::PutCard(player, isBig);
    if (player.team == nullptr) return;
    (player.team->IsMyTeam ? OurTeamStep : TheirTeamStep) = Snapshot(*player.team);
}

}  // namespace Spades::Data
