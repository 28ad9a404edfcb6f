#include "play/MatchTrace.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "rules/Team.h"

namespace Spades::Misc {

using ojson = nlohmann::ordered_json;

MatchTrace::MatchTrace(std::function<void(const std::string&)> write) : write_(std::move(write)) {
    hintCapture_ = std::make_unique<Platform::ScopedLogListener>([this](const Platform::LogRecord& r) {
        if (r.tag == "Hint") lastHint_ = std::string(r.message);
    });
}

MatchTrace::~MatchTrace() = default;

void MatchTrace::Emit(const std::string& line) {
    if (write_) {
        write_(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void MatchTrace::OnMatchStarted(Data::TeamMatch& m, bool resumed) {
    ojson j;
    j["event"] = "match_start";
    j["match"] = matchNumber;
    j["points"] = m.MatchPoint;
    j["mercy"] = m.MercyScore;
    j["sandbag"] = m.SandbagEnabled;
    j["nil_score"] = m.NilScore;
    if (resumed) j["resumed"] = true;
    Emit(j.dump());
}

void MatchTrace::OnDealt(Data::TeamMatch& m) {
    ojson j;
    j["event"] = "deal";
    j["round"] = m.Round;
    const Data::Player* starter = m.GetRoundStarter();
    j["starter"] = starter != nullptr ? starter->PlayerIndex : -1;
    ojson hands = ojson::array();
    for (Data::Player* p : m.Players) hands.push_back(p->HandCards);
    j["hands"] = std::move(hands);
    Emit(j.dump());
}

void MatchTrace::OnBid(Data::TeamMatch& m, Data::Player& seat, int bid) {
    ojson j;
    j["event"] = "bid";
    j["round"] = m.Round;
    j["seat"] = seat.PlayerIndex;
    j["bid"] = bid;
    j["blind"] = seat.BlindNil;
    Emit(j.dump());
}

void MatchTrace::OnPlay(Data::TeamMatch& m, Data::Player& seat, int card, int trick) {
    ojson j;
    j["event"] = "play";
    j["round"] = m.Round;
    j["trick"] = trick;
    j["seat"] = seat.PlayerIndex;
    j["card"] = card;
    j["hint"] = lastHint_;
    lastHint_.clear();
    Emit(j.dump());
}

void MatchTrace::OnTrickWon(Data::TeamMatch& m, int trick, Data::Player& winner) {
    ojson j;
    j["event"] = "trick";
    j["round"] = m.Round;
    j["trick"] = trick;
    j["winner"] = winner.PlayerIndex;
    Emit(j.dump());
}

void MatchTrace::OnRoundScored(Data::TeamMatch& m, Data::TeamRoundResult& /*result*/) {
    ojson j;
    j["event"] = "round_over";
    j["round"] = m.Round;
    j["state"] = Data::ToString(m.State);
    ojson teams = ojson::array();
    for (const Data::Team* t : {m.OurTeam, m.TheirTeam}) {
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
    Emit(j.dump());
}

void MatchTrace::OnMatchOver(Data::TeamMatch& m) {
    const int us = m.OurTeam != nullptr ? m.OurTeam->MatchScore : 0;
    const int them = m.TheirTeam != nullptr ? m.TheirTeam->MatchScore : 0;
    ojson j;
    j["event"] = "match_over";
    j["match"] = matchNumber;
    j["rounds"] = m.Round;
    j["us"] = us;
    j["them"] = them;
    j["won"] = m.OurTeamWon();
    Emit(j.dump());
}

}  // namespace Spades::Misc
