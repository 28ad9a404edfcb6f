#pragma once
// HeadlessMatch: the match flow (rules/MatchFlow) without a table and without waits.
//
// It runs the flow's steps one after the other, passing by every wait and picture, with every seat bidding
// and playing by the computer players' advice (HintBidV2 and HintCard); the human bids what the advice
// recommends, as the bid dialog's countdown would. The flow is the table's too, so one seed gives the same
// deals, bids and cards here and at the table.
//
// Listeners (MatchFlowListener) are told what happens; the save points (save/SavePoints) write the
// document where the game does. Any listener may call RequestStop() (e.g. after K tricks); the driver then
// returns Stopped at the end of the current step (or right after the bid or the card being played, when
// asked from OnBid or OnPlay), with the match in the state it would be saved in.
//
// A match loaded from the saved state is resumed with Restore() (the flow's repair of a saved match) and
// then PlayMatch().
#include <vector>

#include "rules/MatchFlow.h"

namespace Spades::Data {

class HeadlessMatch : private MatchFlowActor {
  public:
    enum class Result { MatchOver, Stopped, Failed };

    // `seats`: the per-mode record's four seats (any order; the human is rotated to seat 0 on joining).
    HeadlessMatch(TeamMatch& match, std::vector<Player*> seats);

    void AddListener(MatchFlowListener* listener) { flow_.AddListener(listener); }
    void RemoveListener(MatchFlowListener* listener) { flow_.RemoveListener(listener); }
    // The driver moves on to `match` (a session's next match, `seats` as for the constructor) with its
    // listeners, as a new driver would play it; the match it played before is left as it is.
    void NextMatch(TeamMatch& match, std::vector<Player*> seats);
    TeamMatch& Match() { return flow_.Match(); }
    const std::vector<Player*>& Seats() const { return flow_.Seats(); }
    MatchFlow& Flow() { return flow_; }

    // The repair of a match that is not in NewMatch (after the saved state was loaded and
    // TeamMatch::RestoreData ran). A match saved in MatchOver becomes NewMatch.
    void Restore();
    // Runs the flow until the match is over (State MatchOver after the match-end step), a stop was
    // requested, or the advice failed to give a seat a card.
    Result PlayMatch();
    // One dispatch of the flow's main loop on the current state. False once the match is over or failed.
    bool Step();

    void RequestStop() { flow_.RequestStop(); }
    bool StopRequested() const { return flow_.StopRequested(); }
    // Tricks played by this driver so far.
    int TricksPlayed() const { return flow_.TricksPlayed(); }

  private:
    enum class Outcome { Going, StepDone, Stopped, Over, Failed };
    // Runs `task` until one dispatch is done (or the task ends, or the match is over, failed or stopped).
    Outcome Advance(MatchFlowTask& task);
    // The seats' acts and the result screens' continuations; false when a seat could not act.
    bool Carry(const FlowStep& step);
    // The flow hands the seats' acts over at once (MatchFlowActor).
    bool Act(const FlowStep& step) override { return Carry(step); }
    // A seat's card by the advice; false when it gave none (the seat then waits to play again).
    bool PlayTurn(Player& seat) override;

    MatchFlow flow_;
    MatchFlowTask main_;
    bool failed_ = false;
    bool over_ = false;
};

}  // namespace Spades::Data
