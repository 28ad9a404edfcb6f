#pragma once
// TeamMatch: two partnerships, the human and seat 2 against seats 1 and 3. SoloMatch: the record type of
// the saved state's solo slot (no fields of its own).
#include <memory>
#include <string>
#include <vector>

#include "rules/Match.h"
#include "rules/Team.h"

namespace Spades::Data {

class TeamMatch : public Match {
  public:
    TeamMatch() = default;

    // ---- saved ----
    std::vector<std::unique_ptr<Team>> Teams;  // [OurTeam, TheirTeam]
    int TeamBidsMet = 0;
    int OpponentBidsMet = 0;
    int PartnerNilSuccess = 0;
    int PartnerNilRounds = 0;
    int OpponentNilSuccess = 0;
    int OpponentNilRounds = 0;
    std::string Mode = "Normal";  // "Hard" when created with the hard-mode setting on

    // ---- not saved ----
    Team* OurTeam = nullptr;
    Team* TheirTeam = nullptr;

    std::unique_ptr<Match> Clone() const override;
    TeamMatch* AsTeamMatch() override { return this; }
    void PlayerJoin(const std::vector<Player*>& players) override;
    void AssignSeat() override;
    void NewMatch() override;
    void NewRound() override;
    int GetMinSpadeScore() const override;
    float DealCardsCompleted() override;
    void RestoreBid(bool completeBid) override;
    float CompleteBid() override;
    // Scores the round for both teams and decides whether the match ends.
    void RoundOver() override;
    using Match::RestoreData;
    void RestoreData(const std::vector<Player*>& seats) override;

    // The match-end test: scores differ and one team is at or above MatchPoint or at or below MercyScore.
    bool IsMatchOver() const;
    // The human's team has the higher score.
    bool OurTeamWon() const;

  protected:
    std::unique_ptr<Trick> NewTrickRecord() const override { return std::make_unique<TeamTrick>(); }
};

class SoloMatch : public Match {
  public:
    SoloMatch() = default;
    std::unique_ptr<Match> Clone() const override;
    int GetMinSpadeScore() const override;
    void RestoreBid(bool /*completeBid*/) override {}
    void RoundOver() override;
    using Match::RestoreData;
    void RestoreData(const std::vector<Player*>& seats) override;
};

}  // namespace Spades::Data
