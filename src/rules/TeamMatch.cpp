/*
 * Runs a match between two partnerships on top of Match, along with a solo variant that has no
 * teams. PlayerJoin creates the teams for a new match and RestoreData binds loaded ones to their
 * seats again; in both cases Teams owns them while OurTeam and TheirTeam are raw pointers into it.
 * At the end of a round the teams settle their scores first, and the totals then decide whether
 * the match ends.
 */
#include "rules/TeamMatch.h"

#include <algorithm>

#include "platform/Guid.h"
#include "platform/Log.h"
#include "rules/GamePlayConfig.h"
#include "rules/MatchSettings.h"

namespace Spades::Data {

std::unique_ptr<Match> TeamMatch::Clone() const {
    auto copy = std::make_unique<TeamMatch>();
    CopyRemainingCardsTo(*copy);
    return copy;
}

void TeamMatch::PlayerJoin(const std::vector<Player*>& players) {
    Match::PlayerJoin(players);
    Teams.clear();
    auto ours = std::make_unique<Team>();
    auto theirs = std::make_unique<Team>();
    ours->Id = Platform::NewGuid();
    ours->IsMyTeam = true;
    ours->Match = this;
    theirs->Id = Platform::NewGuid();
    theirs->IsMyTeam = false;
    theirs->Match = this;
    ours->Opponents = theirs.get();
    theirs->Opponents = ours.get();
    OurTeam = ours.get();
    TheirTeam = theirs.get();
    for (size_t i = 0; i < Players.size(); ++i) {
        Player* p = Players[i];
        // Partners sit opposite each other: indices 0 and 2 join our team, 1 and 3 the other. This
        // relies on the order of Players.
        if (i % 2 == 0) {
            if (!p->IsMe) p->IsPartner = true;
            p->JoinTeam(OurTeam);
        } else {
            p->IsPartner = false;
            p->JoinTeam(TheirTeam);
        }
    }
    // Moving the unique_ptr does not move the Team itself, so OurTeam, TheirTeam and the Opponents
    // pointers taken above stay valid.
    Teams.push_back(std::move(ours));
    Teams.push_back(std::move(theirs));
    // Comes last because it walks Teams, which is empty until the two pushes above.
    AssignSeat();
}

void TeamMatch::AssignSeat() {
    Match::AssignSeat();
    for (auto& t : Teams) t->AssignSeat();
    if (Observer != nullptr) Observer->OnBoardsAssigned(*this);
}

void TeamMatch::NewMatch() {
    Match::NewMatch();
    Teams.clear();
    // These pointed into the Teams just cleared and would dangle; PlayerJoin sets them again.
    OurTeam = nullptr;
    TheirTeam = nullptr;
    TeamBidsMet = 0;
    OpponentBidsMet = 0;
    PartnerNilSuccess = 0;
    PartnerNilRounds = 0;
    OpponentNilSuccess = 0;
    OpponentNilRounds = 0;
}

void TeamMatch::NewRound() {
    Match::NewRound();
    for (auto& t : Teams) t->NewRound();
    for (Player* p : Players) p->NewRound();
    State = MatchState::DealCards;
}

int TeamMatch::GetMinSpadeScore() const {
    const GamePlayConfig& config = GamePlayConfig::Load();
    const Player* me = GetMe();
    // A restarted round takes its own limit ahead of the multiplayer and the normal one.
    if (me != nullptr && me->RestartRoundsCount > 0) return config.MinSpades_RestartRound;
    return Multiplayer ? config.MinSpades_Multi : config.MinSpades;
}

float TeamMatch::DealCardsCompleted() {
    if (Observer != nullptr) Observer->OnBoardsShown(*this);
    float longest = 0.f;
    // Both effects start without waiting for each other, so the time needed is the longer one and
    // not the sum.
    for (auto& t : Teams) longest = std::max(longest, t->NewRoundEffect(Round == 1));
    return longest;
}

void TeamMatch::RestoreBid(bool completeBid) {
    for (auto& t : Teams) {
        if (completeBid) {
            // Both calls are needed. BidCompleted sets up the layout but writes 0 tricks, and
            // UpdateBoard then puts in the real count; for a bid already met, the caption comes
            // from BidCompleted.
            t->BidCompleted(true);
            t->UpdateBoard();
        } else {
            t->UpdateBid();
        }
    }
}

float TeamMatch::CompleteBid() {
    for (auto& t : Teams) t->BidCompleted(true);
    return 0.f;
}

bool TeamMatch::IsMatchOver() const {
    if (Teams.size() != 2) return false;
    const int a = Teams[0]->MatchScore;
    const int b = Teams[1]->MatchScore;
    // A tie never ends the match, even when both teams have reached MatchPoint, so there is always
    // a higher score to name the winner.
    if (a == b) return false;
    auto ends = [&](int score) { return score >= MatchPoint || score <= MercyScore; };
    // One team is enough, at either limit. If one falls to MercyScore the match ends and the other
    // wins, however few points it has.
    return ends(a) || ends(b);
}

bool TeamMatch::OurTeamWon() const {
    return OurTeam != nullptr && TheirTeam != nullptr && OurTeam->MatchScore > TheirTeam->MatchScore;
}

void TeamMatch::RoundOver() {
    // Must come before IsMatchOver(), which reads the MatchScore that this call updates.
    for (auto& t : Teams) t->RoundOver();
    // A replayed deal is practice: whatever its score, the match goes on where it was.
    if (!IsMatchOver() || MatchSettings::Current().Practicing()) {
        State = MatchState::RoundOver;
        return;
    }
    // Set before the teams and the settings are told, so OnTeamMatchOver receives a match already
    // in its final state.
    State = MatchState::MatchOver;
    const bool won = OurTeamWon();
    for (auto& t : Teams) t->MatchOver(t->IsMyTeam ? won : !won);
    MatchSettings& settings = MatchSettings::Current();
    if (!settings.PlayTeamModeTutorial()) settings.OnTeamMatchOver(*this, won);
}

void TeamMatch::RestoreData(const std::vector<Player*>& seats) {
    Players.clear();
    OurTeam = nullptr;
    TheirTeam = nullptr;
    const bool teamsOk = Teams.size() == 2 && Teams[0]->Ids.size() == 2 && Teams[1]->Ids.size() == 2;
    if (teamsOk) {
        Team* ours = Teams[0]->IsMyTeam ? Teams[0].get() : Teams[1].get();
        Team* theirs = ours == Teams[0].get() ? Teams[1].get() : Teams[0].get();
        auto find = [&](const std::string& id) -> Player* {
            for (Player* p : seats)
                if (p != nullptr && p->PlayerId == id) return p;
            return nullptr;
        };
        // Alternates the teams to rebuild the seating that PlayerJoin made, with ours at 0 and 2
        // and theirs at 1 and 3.
        const std::string order[4] = {ours->Ids[0], theirs->Ids[0], ours->Ids[1], theirs->Ids[1]};
        Player* found[4] = {};
        bool all = true;
        // All four seats are looked up before anything is bound. If one is missing, Players stays
        // empty and both team pointers stay null instead of a half-restored table.
        for (int i = 0; i < 4; ++i) {
            found[i] = find(order[i]);
            all = all && found[i] != nullptr;
        }
        if (all) {
            OurTeam = ours;
            TheirTeam = theirs;
            for (Team* t : {ours, theirs}) {
                t->Match = this;
                // The displayed score is not saved, so it starts again from the real one.
                t->MatchScoreDisplay = t->MatchScore;
                t->Players.clear();
            }
            ours->Opponents = theirs;
            theirs->Opponents = ours;
            for (int i = 0; i < 4; ++i) {
                (i % 2 == 0 ? ours : theirs)->AddPlayer(found[i]);
                Players.push_back(found[i]);
            }
        } else {
            Platform::LogWarn("RestoreMatch", "a team's seat is missing from the saved seat list");
        }
    } else {
        Platform::LogWarn("RestoreMatch", "saved teams are not two teams of two seats");
    }
    RebuildRemainingCardsGroupBySuit();
    BindLoadedTricks();
}

// ---------------------------------------------------------------------------------------------------------

std::unique_ptr<Match> SoloMatch::Clone() const {
    auto copy = std::make_unique<SoloMatch>();
    CopyRemainingCardsTo(*copy);
    return copy;
}

int SoloMatch::GetMinSpadeScore() const {
    return GamePlayConfig::Load().MinSpades;
}

void SoloMatch::RoundOver() {
    // No score is settled and no limit is tested here, so this step does not end a solo match.
    State = MatchState::RoundOver;
}

void SoloMatch::RestoreData(const std::vector<Player*>& seats) {
    Players.clear();
    // Null seats are left out and later ones move up: if seat 1 is null, seat 2 becomes index 1.
    for (Player* p : seats)
        if (p != nullptr) Players.push_back(p);
    RebuildRemainingCardsGroupBySuit();
    BindLoadedTricks();
}

}  // namespace Spades::Data
