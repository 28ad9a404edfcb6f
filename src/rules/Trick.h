#pragma once
// Trick records of the current round: history for the saved state, the tutorial and the resume step.
// The rules themselves read only IsCompleted(). A record names its seats by seat index (the place in
// Match::Players); the saved document names them by PlayerId (SavedTeamTrick), and the match turns the one
// into the other when it saves and when a loaded match has its seats again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Spades::Data {

class Player;
class Team;

// One card played.
struct PlayerStepData {
    int Seat = -1;           // seat index of the seat that played, -1 when it names no seat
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

    int TrickStarter = -1;                    // seat index of the seat that led the trick, -1 none
    std::vector<PlayerStepData> PlayerSteps;  // one entry per card played, in playing order
    int BiggestCard = -1;                     // the card that won the trick when the winner last changed
    bool SpadesBroken = false;                // the match's flag when the trick was opened

    bool IsCompleted() const { return PlayerSteps.size() == 4; }

    // Appends the step of `player` (its seat index, TableCard, RoundTricks, NilBroken); when isBig the
    // seat's TableCard becomes BiggestCard.
    virtual void PutCard(const Player& player, bool isBig);

    virtual std::unique_ptr<Trick> Clone() const = 0;
    // Back to a new record (the step list keeps its storage).
    virtual void Reset() {
        TrickStarter = -1;
        PlayerSteps.clear();
        BiggestCard = -1;
        SpadesBroken = false;
    }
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

// ---- the saved form: the same records with the seats named by their PlayerId ----

struct SavedStepData {
    std::string Id;  // PlayerId of the seat
    int Card = -1;
    int RoundTricks = 0;
    bool NilBroken = false;

    bool operator==(const SavedStepData&) const = default;
};

struct SavedTeamTrick {
    std::string TrickStarter;  // PlayerId of the seat that led the trick
    std::vector<SavedStepData> PlayerSteps;
    int BiggestCard = -1;
    bool SpadesBroken = false;
    std::optional<TeamStepData> OurTeamStep;
    std::optional<TeamStepData> TheirTeamStep;

    // The saved form of `trick`; `idOf(seat)` names a seat index (an empty id for one that names no seat).
    template <class IdOf>
    static SavedTeamTrick From(const TeamTrick& trick, IdOf&& idOf) {
        SavedTeamTrick saved;
        saved.TrickStarter = idOf(trick.TrickStarter);
        saved.PlayerSteps.reserve(trick.PlayerSteps.size());
        for (const PlayerStepData& s : trick.PlayerSteps)
            saved.PlayerSteps.push_back({idOf(s.Seat), s.Card, s.RoundTricks, s.NilBroken});
        saved.BiggestCard = trick.BiggestCard;
        saved.SpadesBroken = trick.SpadesBroken;
        saved.OurTeamStep = trick.OurTeamStep;
        saved.TheirTeamStep = trick.TheirTeamStep;
        return saved;
    }
    // The record of this saved form; `seatOf(id)` gives the seat index of an id, -1 when none is seated.
    template <class SeatOf>
    TeamTrick ToRecord(SeatOf&& seatOf) const {
        TeamTrick trick;
        trick.TrickStarter = seatOf(TrickStarter);
        trick.PlayerSteps.reserve(PlayerSteps.size());
        for (const SavedStepData& s : PlayerSteps)
            trick.PlayerSteps.push_back({seatOf(s.Id), s.Card, s.RoundTricks, s.NilBroken});
        trick.BiggestCard = BiggestCard;
        trick.SpadesBroken = SpadesBroken;
        trick.OurTeamStep = OurTeamStep;
        trick.TheirTeamStep = TheirTeamStep;
        return trick;
    }
};

}  // namespace Spades::Data
