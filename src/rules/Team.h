#pragma once
// Team: one partnership of a TeamMatch, its round scoring and its board on the table.
#include <memory>
#include <string>
#include <vector>

#include "rules/TableObserver.h"

namespace Spades::Data {

class Match;
class Player;

class Team {
  public:
    Team() = default;
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // ---- saved ----
    std::string Id;                // fresh hyphenated GUID
    std::vector<std::string> Ids;  // PlayerIds in joining order
    bool IsMyTeam = false;
    int RoundScore = 0;  // -10 x RoundBid until the bid is met, then 10 x RoundBid + 1 per later trick
    int NilScore = 0;
    int RoundBid = 0;
    int RoundTricks = 0;
    int MatchScore = 0;
    int RoundBag = 0;
    int Sandbag = 0;
    int SandbagScore = 0;  // 0 or a negative multiple of 100
    bool SandbagFaildCurRound = false;
    bool MeetBid = false;
    bool justMeetBid = false;

    // ---- not saved ----
    int MatchScoreDisplay = 0;
    std::vector<Player*> Players;
    ::Spades::Data::Match* Match = nullptr;
    Team* Opponents = nullptr;
    BoardLines Board;  // the board's three lines as the table shows them

    int TotalRoundScore() const { return RoundScore + NilScore + SandbagScore; }

    // Appends the seat, sets its team, keeps its id once in Ids.
    void AddPlayer(Player* player);
    void AssignSeat();
    void NewRound();
    void Bid(int bid);
    void UpdateBid();
    void OnPlayerSelectBid(int bid);
    float BidCompleted(bool anim);
    float UpdateBoard();
    // RoundScore + NilScore as "+{0}" when >= 0, else the plain negative number.
    std::string GetBoardScore() const;
    void WinTrick(bool nilFailed, Player* player, bool& justMeetBidOut);
    void RoundOver();
    void MatchOver(bool /*win*/) {}
    // Copies of the scoring fields and a Player::Clone of each seat (owned by the copy).
    std::unique_ptr<Team> Clone() const;
    // The same into `copy`, an earlier Clone() whose seat copies are filled again (no allocation when the
    // team has as many seats as before).
    void CopyInto(Team& copy) const;
    float NewRoundEffect(bool newMatch);

  private:
    TableObserver* Observer() const;
    std::vector<std::unique_ptr<Player>> _ownedPlayers;  // seats of a copy
};

// Result records handed to the result screens.
struct RoundResult {
    int Round = 0;
    int MatchPoint = 0;
    bool isTutorial = false;
    int MatchCount = 0;  // Won + Lost of the current per-mode record
    virtual ~RoundResult() = default;
};

struct TeamRoundResult : RoundResult {
    std::vector<std::unique_ptr<Team>> Teams;  // Team::Clone copies after scoring
    std::string GameDiffculty;                 // the match's Mode
};

}  // namespace Spades::Data
