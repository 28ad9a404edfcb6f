#pragma once
// Trick records of the current round: history for the saved state, the tutorial and the resume step.
// The rules themselves read only IsCompleted().
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Spades::Data {

class Player;
class Team;

// One card played.
struct PlayerStepData {
    std::string Id;          // PlayerId of the seat
    int Card = -1;           // card index played (the seat's TableCard)
    int RoundTricks = 0;     // the seat's tricks of this round before this trick
    bool NilBroken = false;  // the seat's NilBroken before this trick

    bool operator==(const PlayerStepData&) const = default;
};

// Snapshot of a team, taken each time one of its seats plays.
struct TeamStepData {
    int RoundScore = 0;
    int NilScore = 0;
    int RoundTricks = 0;
    int MatchScore = 0;
    int Sandbag = 0;
    bool MeetBid = false;
    int MatchScoreDisplay = 0;
    int BoardDisplayScore = 0;  // part of the record, stays 0

    bool operator==(const TeamStepData&) const = default;
};

class Trick {
  public:
    virtual ~Trick() = default;

    std::string TrickStarter;                 // PlayerId of the seat that led the trick
    std::vector<PlayerStepData> PlayerSteps;  // one entry per card played, in playing order
    int BiggestCard = -1;                     // the card that won the trick when the winner last changed
    bool SpadesBroken = false;                // the match's flag when the trick was opened

    bool IsCompleted() const { return PlayerSteps.size() == 4; }

    // Appends the step of `player` (its PlayerId, TableCard, RoundTricks, NilBroken); when isBig the
    // seat's TableCard becomes BiggestCard.
    virtual void PutCard(const Player& player, bool isBig);

    virtual std::unique_ptr<Trick> Clone() const = 0;
    // Back to a new record (the step list keeps its storage).
    virtual void Reset() {
        TrickStarter.clear();
        // The steps, with their seat ids' storage, wait for the next round's steps; the list takes the
        // emptied steps of the round before and lets them go.
        PlayerSteps.swap(spareSteps_);
        PlayerSteps.clear();
        BiggestCard = -1;
        SpadesBroken = false;
    }

  protected:
    // Appends a step, with the storage of an earlier round's step in that place when there is one.
    PlayerStepData& NewStep() {
        const size_t at = PlayerSteps.size();
        if (at < spareSteps_.size()) return PlayerSteps.emplace_back(std::move(spareSteps_[at]));
        return PlayerSteps.emplace_back();
    }

  private:
    std::vector<PlayerStepData> spareSteps_;
};

// The trick record of a partnership match: also snapshots the playing seat's team.
class TeamTrick : public Trick {
  public:
    std::optional<TeamStepData> OurTeamStep;    // none until a seat of the human's team plays
    std::optional<TeamStepData> TheirTeamStep;  // none until a seat of the other team plays

    void PutCard(const Player& player, bool isBig) override;
    std::unique_ptr<Trick> Clone() const override { return std::make_unique<TeamTrick>(*this); }
    void Reset() override {
        Trick::Reset();
        OurTeamStep.reset();
        TheirTeamStep.reset();
    }

    static TeamStepData Snapshot(const Team& team);
};

}  // namespace Spades::Data
