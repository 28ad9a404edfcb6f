#pragma once
// HeadlessMatch: the match driver's order of steps without a table and without waits.
//
// It moves a TeamMatch through its states exactly as the play screen's driver does (new match and
// seating, introduction, deal, bidding in turn from the round starter, one trick at a time, round
// scoring), with every seat bidding and playing by the computer players' advice (HintBidV2 and
// HintCard). The random draws happen in the same order as in the game, so one seed gives the same
// deals and cards here and at the table.
//
// Hooks (MatchDriverListener) for whoever keeps the saved state: OnAfterTrick is the point where the
// driver writes the document after every trick that leaves cards in the hands; OnRoundEnded and
// OnMatchEnded are the round-end and match-end writes (the round's result record is passed). Any
// listener may call RequestStop() (e.g. after K tricks); the driver then returns Stopped at the end of
// the current step (or right after the bid or the card being played, when asked from OnBid or OnPlay),
// with the match in the state it would be saved in.
//
// A match loaded from the saved state is resumed with Restore() (the resume steps of the play screen:
// seats bound, links, card objects from HandCards, winning card recomputed, seat states repaired) and then
// PlayMatch().
#include <vector>

#include "rules/TeamMatch.h"

namespace Spades::Data {

class HeadlessMatch;

class MatchDriverListener {
  public:
    virtual ~MatchDriverListener() = default;
    // The match has been reset and seated (after PlayerJoin; settings copied, teams made).
    virtual void OnMatchStarted(HeadlessMatch& /*driver*/) {}
    // A round has been dealt (the seats' HandCards hold the cards in the order taken).
    virtual void OnDealt(HeadlessMatch& /*driver*/, const std::vector<int>& /*dealt*/) {}
    // A seat has bid (bids come in bidding order).
    virtual void OnBid(HeadlessMatch& /*driver*/, Player& /*seat*/, int /*bid*/) {}
    // A seat is about to play `card` (chosen by the advice) to trick `trick` (1-based).
    virtual void OnPlay(HeadlessMatch& /*driver*/, Player& /*seat*/, int /*card*/, int /*trick*/) {}
    // Trick `trick` is over; `winner` leads next.
    virtual void OnTrickWon(HeadlessMatch& /*driver*/, int /*trick*/, Player& /*winner*/) {}
    // After a trick that leaves cards in the hands (State is PlayTrick again): write the document.
    virtual void OnAfterTrick(HeadlessMatch& /*driver*/) {}
    // The round has been scored and the round counters updated; `result` is the round's result record
    // (MatchCount may be filled here). Called for every round, before OnRoundEnded / OnMatchEnded.
    virtual void OnRoundScored(HeadlessMatch& /*driver*/, TeamRoundResult& /*result*/) {}
    // State RoundOver: write the document. The next round is opened after this returns.
    virtual void OnRoundEnded(HeadlessMatch& /*driver*/, TeamRoundResult& /*result*/) {}
    // State MatchOver: the match-end statistics and the document write.
    virtual void OnMatchEnded(HeadlessMatch& /*driver*/, TeamRoundResult& /*result*/) {}
};

class HeadlessMatch {
  public:
    enum class Result { MatchOver, Stopped, Failed };

    // `seats`: the per-mode record's four seats (any order; the human is rotated to seat 0 on joining).
    HeadlessMatch(TeamMatch& match, std::vector<Player*> seats);

    void AddListener(MatchDriverListener* listener) { listeners_.push_back(listener); }
    TeamMatch& Match() { return match_; }
    const std::vector<Player*>& Seats() const { return seats_; }

    // Resume steps for a match that is not in NewMatch (after the saved state was loaded and
    // TeamMatch::RestoreData ran). A match saved in MatchOver becomes NewMatch.
    void Restore();
    // Runs the driver's main loop until the match is over (State MatchOver after the match-end step),
    // a stop was requested, or the advice failed to give a seat a card.
    Result PlayMatch();
    // One dispatch of the main loop on the current state. False once the match is over or failed.
    bool Step();

    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Tricks played by this driver so far.
    int TricksPlayed() const { return tricksPlayed_; }

  private:
    void NewMatchStep();
    void WaitPlayerStep(bool restore);
    void DealCardsStep(bool restore);
    void WaitBidStep(bool restore);
    bool PlayTrickStep();
    void TrickOverStep();
    void MakeBid(Player& seat);

    TeamMatch& match_;
    std::vector<Player*> seats_;
    std::vector<MatchDriverListener*> listeners_;
    bool stop_ = false;
    bool failed_ = false;
    bool over_ = false;
    int tricksPlayed_ = 0;
};

}  // namespace Spades::Data
