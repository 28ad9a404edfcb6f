#include "rules/Trick.h"

#include <cstring>

#include "rules/Player.h"
#include "rules/Team.h"

namespace Spades::Data {

namespace {
// The seat ids of a match are one length (the computer seats' 32-digit texts): a spare id of that length
// takes the new letters in place, without a library call.
void CopyId(std::string& to, const std::string& from) {
    constexpr size_t kGuidDigits = 32;
    if (from.size() == kGuidDigits && to.size() == kGuidDigits) {
        std::memcpy(to.data(), from.data(), kGuidDigits);
        return;
    }
    to.assign(from);
}
}  // namespace

void Trick::PutCard(const Player& player, bool isBig) {
    PlayerStepData& step = NewStep();
    CopyId(step.Id, player.PlayerId);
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
