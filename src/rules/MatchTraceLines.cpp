/*
 * Builds each trace event as one JSON object and returns it as a single line without a trailing
 * newline. The functions only read the match and seats, so what a line shows depends on when it is
 * called: the deal before cards leave the hands, the round figures after scoring. The ordered JSON
 * type keeps keys in insertion order, so reordering the assignments changes the output text.
 */
#include "rules/MatchTraceLines.h"

#include <nlohmann/json.hpp>

#include "rules/MatchState.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

using ojson = nlohmann::ordered_json;

std::string TraceMatchStart(const TeamMatch& m, int matchNumber, bool resumed) {
    ojson j;
    j["event"] = "match_start";
    j["match"] = matchNumber;
    j["points"] = m.MatchPoint;
    j["mercy"] = m.MercyScore;
    j["sandbag"] = m.SandbagEnabled;
    j["nil_score"] = m.NilScore;
    // The key is left out entirely for a fresh match instead of being written as false.
    if (resumed) j["resumed"] = true;
    return j.dump();
}

// Reads HandCards as they are now; Player::PutCard erases played cards, so a later call would show
// shorter hands. A missing starter is written as -1.
std::string TraceDeal(const TeamMatch& m) {
    ojson j;
    j["event"] = "deal";
    j["round"] = m.Round;
    const Player* starter = m.GetRoundStarter();
    j["starter"] = starter != nullptr ? starter->PlayerIndex : -1;
    ojson hands = ojson::array();
    for (const Player* p : m.Players) hands.push_back(p->HandCards);
    j["hands"] = std::move(hands);
    return j.dump();
}

// The bid comes from the argument, but the blind flag is read from the seat, so it has to be set
// before the call.
std::string TraceBid(const TeamMatch& m, const Player& seat, int bid) {
    ojson j;
    j["event"] = "bid";
    j["round"] = m.Round;
    j["seat"] = seat.PlayerIndex;
    j["bid"] = bid;
    j["blind"] = seat.BlindNil;
    return j.dump();
}

std::string TracePlay(const TeamMatch& m, const Player& seat, int card, int trick, const std::string& hint) {
    ojson j;
    j["event"] = "play";
    j["round"] = m.Round;
    j["trick"] = trick;
    j["seat"] = seat.PlayerIndex;
    j["card"] = card;
    j["hint"] = hint;
    return j.dump();
}

std::string TraceTrick(const TeamMatch& m, int trick, const Player& winner) {
    ojson j;
    j["event"] = "trick";
    j["round"] = m.Round;
    j["trick"] = trick;
    j["winner"] = winner.PlayerIndex;
    return j.dump();
}

std::string TraceRoundOver(const TeamMatch& m) {
    ojson j;
    j["event"] = "round_over";
    j["round"] = m.Round;
    j["state"] = ToString(m.State);
    ojson teams = ojson::array();
    for (const Team* t : {m.OurTeam, m.TheirTeam}) {
        // An absent team is skipped, so the array can hold fewer than two entries.
        if (t == nullptr) continue;
        ojson tj;
        tj["RoundBid"] = t->RoundBid;
        tj["RoundTricks"] = t->RoundTricks;
        tj["RoundScore"] = t->RoundScore;
        tj["NilScore"] = t->NilScore;
        tj["SandbagScore"] = t->SandbagScore;
        tj["RoundBag"] = t->RoundBag;
        tj["Sandbag"] = t->Sandbag;
        tj["MatchScore"] = t->MatchScore;
        tj["MeetBid"] = t->MeetBid;
        tj["SandbagFaildCurRound"] = t->SandbagFaildCurRound;
        teams.push_back(std::move(tj));
    }
    j["teams"] = std::move(teams);
    return j.dump();
}

std::string TraceMatchOver(const TeamMatch& m, int matchNumber) {
    ojson j;
    j["event"] = "match_over";
    j["match"] = matchNumber;
    j["rounds"] = m.Round;
    // An absent team counts as a score of 0 here.
    j["us"] = m.OurTeam != nullptr ? m.OurTeam->MatchScore : 0;
    j["them"] = m.TheirTeam != nullptr ? m.TheirTeam->MatchScore : 0;
    j["won"] = m.OurTeamWon();
    return j.dump();
}

}  // namespace Spades::Data
