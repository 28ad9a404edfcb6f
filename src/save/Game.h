#pragma once
// The per-mode game records of the saved state: each holds its results and statistics counters, its four
// seats and its unfinished match. Game is the abstract base; TeamGame serves both partnership modes (and
// the hard-mode statistics); SoloGame fills the document's solo slot, which no flow builds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/Player.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

class GameData;

class Game {
  public:
    virtual ~Game() = default;

    std::string Id;  // hyphenated GUID; empty means the record does not exist
    int Won = 0;
    int Lost = 0;
    int Rounds = 0;
    int HighScore = 0;
    int TotalScore = 0;
    int CurrentWinningStreak = 0;
    int LongestWinningStreak = 0;
    int NilSuccess = 0;
    int NilRounds = 0;
    int Shutouts = 0;
    int MostRoundsPerGame = 0;
    bool MutilPlayer = false;
    std::vector<std::unique_ptr<Player>> Players;  // the four seats in seat order

    int MatchCount() const { return Won + Lost; }
    // The first seat that satisfies the predicate, nullptr when none does.
    Player* FindPlayer(const std::function<bool(const Player&)>& predicate) const;
    // The seats as the match takes them.
    std::vector<Player*> PlayerList() const;

    // The record's match, made on first demand.
    virtual Match* GetMatch() = 0;
    // The match if the record has one (never makes one).
    virtual Match* ExistingMatch() const = 0;
    // Replaces the match by a fresh one (same Mode and Multiplayer rules, no Id).
    virtual void NewMatch() = 0;
    // The eleven counters above to 0.
    virtual void ResetStatistics();

    // The document the record belongs to (settings for new matches); may be null.
    GameData* Owner = nullptr;
};

class TeamGame : public Game {
  public:
    int TeamBidsMet = 0;
    int OpponentBidsMet = 0;
    int PartnerNilSuccess = 0;
    int PartnerNilRounds = 0;
    int OpponentNilSuccess = 0;
    int OpponentNilRounds = 0;

    TeamMatch* GetMatch() override;
    TeamMatch* ExistingMatch() const override { return match.get(); }
    void NewMatch() override;
    void ResetStatistics() override;
    // Puts a match in place (loading, tests).
    void SetMatch(std::unique_ptr<TeamMatch> m) { match = std::move(m); }

  private:
    std::unique_ptr<TeamMatch> MakeMatch() const;
    std::unique_ptr<TeamMatch> match;  // stored
};

class SoloGame : public Game {
  public:
    SoloMatch* GetMatch() override;
    SoloMatch* ExistingMatch() const override { return match.get(); }
    void NewMatch() override;
    void SetMatch(std::unique_ptr<SoloMatch> m) { match = std::move(m); }

  private:
    std::unique_ptr<SoloMatch> match;  // stored
};

}  // namespace Spades::Data
