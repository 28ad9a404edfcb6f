#pragma once
// MatchFlow: the order of steps of a partnership match, written once for every driver.
//
// It moves a TeamMatch through its states: a new match and its seats, the introduction, the deal, the
// bidding (the teaching round's fixed bids included), one trick at a time, the end of a round and of the
// match, and the repair of a match taken up from the saved state. Every data step happens here, in this
// order; what a driver adds comes out as FlowSteps: the moments where a table waits or animates (the
// headless driver passes them by), and the seats' own acts, a bid or a card, which each driver carries out
// its own way (the advice at once, or the bid dialog and the human's taps) through Bid() and PlayCard().
//
// What happens is told to MatchFlowListeners (the trace, the save points, tests) from here too, so every
// driver tells the same events in the same order, and one seed gives the same match everywhere.
//
// Section index:
//   FlowStep             what the driver is asked to do or wait for
//   MatchFlowListener    what the flow tells
//   MatchFlow            the routines of the match and the seats' acts
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/FlowTask.h"
#include "rules/MatchState.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

class MatchFlow;

// ---------------------------------------------------------------------------------------------------------
// FlowStep
// ---------------------------------------------------------------------------------------------------------

struct FlowStep {
    enum class Kind {
        // ---- the seats' acts: every driver carries them out before asking for the next step ----
        SeatBid,   // `seat` bids (Bid)
        SeatTurn,  // `seat` plays a card to the trick (PlayCard); a seat that cannot play stays in
                   // WaitPlayTrick
        // ---- the table's waits and pictures (the headless driver passes them by) ----
        NextFrame,     // one frame passes
        Wait,          // `seconds` pass (the length of the table's animations)
        WaitForTable,  // until no dialog covers the table (and, multi-team, the network is back)
        MatchSeated,   // a new match has its seats: menu and new-game buttons off, then one frame
        Introduction,  // bag counters; the seats' introduction (`restore`: its effect is only removed)
        CardsMade,     // the seats' card objects were made: hands laid out (`restore`: playable cards marked)
        Deal,          // the deal's flights and, unless blind nil is offered, the human's cards turning
        FixedBid,      // the teaching round gave `seat` its bid
        TutorialWelcome,  // the teaching round's bids are made: its welcome, until the player goes on
        HumanCardsDown,   // the human's cards turn face down until the blind-nil offer is answered
        BidShown,         // `seat` had bid already: its bubble shows again (`anim`)
        BidsMade,         // every seat has bid: nil badges
        BidsFly,          // the bid bubbles fly into the bid dots
        BidDots,          // the bid dots show the bids (resume)
        PlayBegins,       // buttons and card taps for the tricks
        TrickStarting,    // a trick is about to open (`trick`: the tricks of the round so far)
        TrickTaken,       // the trick's cards go to its winner (`trick` as for TrickStarting)
        RoundEnding,      // the last trick is over: menu and new-game buttons off
        Scoring,          // before the round is scored (0.5 s; countdowns stop)
        Scored,           // after the round is scored (0.5 s; table messages removed)
        ScoreBoard,       // the round's `result` record holds the old totals: the score board shows the new
        RoundBanner,      // the round-complete banner
        RoundResult,      // the round result screen opens with `result`
        MatchResult,      // the match result screen opens with `result`
        TutorialOver,     // the teaching round is over (a real match follows on the table)
        // ---- the flow's own rhythm ----
        Stuck,             // a trick could not be completed (a seat found no card)
        AwaitRoundResult,  // the round result is showing: the flow waits for ContinueAfterRoundResult()
        AwaitMatchResult,  // the match is over: the flow waits for a new match
        StepDone,          // one state of the match has been dispatched (`state`: the state it began in)
    };
    Kind kind = Kind::NextFrame;
    Player* seat = nullptr;
    double seconds = 0;
    bool restore = false;
    bool anim = false;
    int trick = 0;
    MatchState state = MatchState::NewMatch;
    std::shared_ptr<TeamRoundResult> result;
    // A seat's act the flow's actor has carried out already (given only when a stop was asked for then).
    bool carried = false;
};

using MatchFlowTask = FlowTask<FlowStep>;

// ---------------------------------------------------------------------------------------------------------
// MatchFlowListener
// ---------------------------------------------------------------------------------------------------------

class MatchFlowListener {
  public:
    virtual ~MatchFlowListener() = default;
    // A new match has been reset and seated (settings copied, teams made).
    virtual void OnMatchStarted(MatchFlow& /*flow*/) {}
    // A saved match is taken up: its seats are bound again.
    virtual void OnMatchResumed(MatchFlow& /*flow*/) {}
    // A round has been dealt (`dealt`: the cards in the order taken).
    virtual void OnDealt(MatchFlow& /*flow*/, const std::vector<int>& /*dealt*/) {}
    // A seat has bid (bids come in bidding order).
    virtual void OnBid(MatchFlow& /*flow*/, Player& /*seat*/, int /*bid*/) {}
    // A seat is about to play `card` to trick `trick` (1-based).
    virtual void OnPlay(MatchFlow& /*flow*/, Player& /*seat*/, int /*card*/, int /*trick*/) {}
    // Trick `trick` is over and `winner` leads next; the table starts collecting its cards.
    virtual void OnTrickWon(MatchFlow& /*flow*/, int /*trick*/, Player& /*winner*/) {}
    // Trick `trick` is off the table: every seat waits for the next trick (State is still TrickOver).
    virtual void OnTrickCleared(MatchFlow& /*flow*/, int /*trick*/, Player& /*winner*/) {}
    // After a trick that leaves cards in the hands (State is PlayTrick again): the document is written.
    virtual void OnAfterTrick(MatchFlow& /*flow*/) {}
    // The round has been scored and the round counters updated; `result` is the round's result record
    // (MatchCount may be filled here). Called for every round, before OnRoundEnded / OnMatchEnded.
    virtual void OnRoundScored(MatchFlow& /*flow*/, TeamRoundResult& /*result*/) {}
    // State RoundOver, the round result is showing: the document is written.
    virtual void OnRoundEnded(MatchFlow& /*flow*/, TeamRoundResult& /*result*/) {}
    // State MatchOver: the match-end statistics and the document write.
    virtual void OnMatchEnded(MatchFlow& /*flow*/, TeamRoundResult& /*result*/) {}
};

// ---------------------------------------------------------------------------------------------------------
// MatchFlowActor
// ---------------------------------------------------------------------------------------------------------

// Carries out the seats' acts at once for a driver that asks nothing of anyone (the headless one): the
// flow hands a SeatBid or SeatTurn over here instead of giving it as a step, and goes on at once. The
// events and their order are the same either way.
class MatchFlowActor {
  public:
    virtual ~MatchFlowActor() = default;
    // Carries out a SeatBid or SeatTurn; false when the seat could not act (the flow then gives Stuck).
    virtual bool Act(const FlowStep& step) = 0;
    // Carries out the SeatTurn of `seat` (the headless trick asks this on every card, without a step).
    virtual bool PlayTurn(Player& seat) = 0;
};

// ---------------------------------------------------------------------------------------------------------
// MatchFlow
// ---------------------------------------------------------------------------------------------------------

class MatchFlow {
  public:
    // Tells why a match loaded from the saved state cannot be taken up (nothing when it can); such a match
    // is replaced by a new one.
    using RestoreCheck = std::function<std::optional<std::string>(const TeamMatch&)>;

    // `seats`: the per-mode record's four seats (any order; the human is rotated to seat 0 on joining).
    MatchFlow(TeamMatch& match, std::vector<Player*> seats, RestoreCheck restoreCheck = {});
    MatchFlow(const MatchFlow&) = delete;
    MatchFlow& operator=(const MatchFlow&) = delete;

    // Listeners are told in the order they were added; not owned.
    void AddListener(MatchFlowListener* listener);
    void RemoveListener(MatchFlowListener* listener);

    TeamMatch& Match() const { return *match_; }

    // The flow moves on to another match (a session's next one) with its listeners, actor and settings, as
    // a new flow would start it: a stop asked for and the tricks counted are forgotten; the round result
    // record is reused when no one else holds it. No routine of this flow may be running.
    void NextMatch(TeamMatch& match, std::vector<Player*> seats);
    const std::vector<Player*>& Seats() const { return seats_; }

    // ---- routines ----------------------------------------------------------------------------------------
    // The main loop: dispatches on the match's State forever (StepDone after each dispatch).
    MatchFlowTask PlayRound();
    // The repair of a match taken up from the saved state (any State but NewMatch), then nothing more.
    MatchFlowTask RestoreMatch();
    // RestoreMatch, then PlayRound.
    MatchFlowTask RestoreAndPlay();
    MatchFlowTask NewMatch();
    MatchFlowTask WaitPlayer(bool restore);
    MatchFlowTask DealCards(bool restore);
    MatchFlowTask WaitBid(bool restore);
    MatchFlowTask PlayTrick();
    MatchFlowTask TrickOver();

    // ---- the seats' acts and the result screens' continuations -------------------------------------------
    // A seat's bid (a blind nil only with bid 0).
    void Bid(Player& seat, int bid, bool blindNil = false);
    // The human and the computer seats outside the bid dialog bid what the advice recommends.
    void BidTheAdvice(Player& seat, int advice, int maxBid);
    // Plays a card of the seat; returns the seconds the table needs for it.
    float PlayCard(Player& seat, Poker* card, float delay);
    // The round result was closed: the next round opens.
    void ContinueAfterRoundResult();
    // The round is dealt again (the rewarded redeal); the round number stays.
    void Redeal();

    // ---- what the flow gives ---------------------------------------------------------------------------
    // Off: the table's waits and pictures (NextFrame .. TutorialOver, except MatchResult) are not given at
    // all, for a driver that passes them by anyway (the headless one). The data steps, the events and
    // their order are the same either way; only the seats' acts, the result steps and StepDone come out.
    void SetTableBeats(bool on) { tableBeats_ = on; }
    bool TableBeats() const { return tableBeats_; }
    // The seats' acts carried out by `actor` (not owned; nullptr: given as steps). An act is still given,
    // marked carried, when a stop was asked for while it was carried out, so that the driver stops right
    // after it as it would after carrying it out itself.
    void SetActor(MatchFlowActor* actor) { actor_ = actor; }
    // Off: StepDone is given only when a stop was asked for during the dispatch, for a driver that runs the
    // flow to its end and looks at the end of a step only to stop there.
    void SetStepDones(bool on) { stepDones_ = on; }

    // ---- stopping (the headless runs: stop as if the application were killed here) ----------------------
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Tricks completed under this flow.
    int TricksPlayed() const { return tricksPlayed_; }

  private:
    // Tells every listener added before the event, even when one is added or removed meanwhile.
    template <class F>
    void Emit(F&& f) {
        if (listeners_.size() > kInlineListeners) {
            const std::vector<MatchFlowListener*> listeners = listeners_;
            for (MatchFlowListener* l : listeners) f(*l);
            return;
        }
        // A copy on the stack, taken whole: the flow tells several events per card, none of them allocates
        // or calls a library copy.
        const std::array<MatchFlowListener*, kInlineListeners> listeners = firstListeners_;
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) f(*listeners[i]);
    }
    static constexpr size_t kInlineListeners = 8;
    // The first kInlineListeners of listeners_, the rest null.
    void KeepFirstListeners() {
        firstListeners_.fill(nullptr);
        for (size_t i = 0; i < listeners_.size() && i < kInlineListeners; ++i)
            firstListeners_[i] = listeners_[i];
    }
    std::array<MatchFlowListener*, kInlineListeners> firstListeners_{};
    static FlowStep Beat(FlowStep::Kind kind);
    static FlowStep SeatBeat(FlowStep::Kind kind, Player& seat);
    static FlowStep WaitBeat(double seconds);
    bool AnyHoldsCards() const;
    // A seat's act handed to the actor. True when it is done and nothing need be given; otherwise `step` is
    // what to give: the act itself (no actor), the act marked carried (a stop was asked for) or Stuck.
    bool ActedAtOnce(FlowStep& step);
    // The end of a trick, in its order (PlayTrick and the headless trick of PlayRound): whether every seat
    // has played to it (an error logged when not); the seats' part of its end, with the seconds the collect
    // flights take; the match's part and OnTrickWon, with the winner; the table cards gone and
    // OnTrickCleared.
    bool TrickComplete(int trickNumber) const;
    float CollectTrick();
    Player* TakeTrick(int trickNumber);
    void ClearTakenTrick(int trickNumber, Player* winner);
    // After a trick: when a seat still holds cards, State = PlayTrick and the listeners are told
    // (OnAfterTrick); false at the end of the round.
    bool NextTrickOpens();
    // The result record of the round just scored, its teams not yet copied. Without the table the record of
    // the round before is filled again when nothing else holds it any more.
    std::shared_ptr<TeamRoundResult> RoundResultRecord();

    TeamMatch* match_;
    std::vector<Player*> seats_;
    RestoreCheck restoreCheck_;
    std::vector<MatchFlowListener*> listeners_;
    bool stop_ = false;
    bool tableBeats_ = true;
    MatchFlowActor* actor_ = nullptr;
    bool stepDones_ = true;
    int tricksPlayed_ = 0;
    std::shared_ptr<TeamRoundResult> spareResult_;  // without the table: the last round's result record
};

}  // namespace Spades::Data
