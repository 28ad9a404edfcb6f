#include "ai/HeadlessMatch.h"

#include "ai/CardAdvice.h"
#include "ai/SeatDecisions.h"
#include "platform/Log.h"

namespace Spades::Data {

namespace {
constexpr float kComputerPlayDelay = 0.3f;
}

HeadlessMatch::HeadlessMatch(TeamMatch& match, std::vector<Player*> seats) : flow_(match, std::move(seats)) {
    flow_.SetTableBeats(false);  // nothing here waits or draws
    flow_.SetActor(this);        // nor asks anyone: the seats act as the flow reaches them
}

void HeadlessMatch::NextMatch(TeamMatch& match, std::vector<Player*> seats) {
    main_ = {};  // the routine of the match before ends here, before the flow moves on
    failed_ = false;
    over_ = false;
    flow_.NextMatch(match, std::move(seats));
}

bool HeadlessMatch::Carry(const FlowStep& step) {
    using Kind = FlowStep::Kind;
    switch (step.kind) {
        case Kind::SeatBid: {
            int maxBid = 13;
            bool specify = false;
            const int advice = step.seat->HintBidV2(maxBid, specify);
            flow_.BidTheAdvice(*step.seat, DecideBid(*step.seat, advice, specify), maxBid);
            return true;
        }
        case Kind::SeatTurn:
            return PlayTurn(*step.seat);
        case Kind::AwaitRoundResult:
            flow_.ContinueAfterRoundResult();
            return true;
        case Kind::Stuck:
            return false;
        default:
            return true;  // the table's waits and pictures
    }
}

bool HeadlessMatch::PlayTurn(Player& seat) {
    seat.State = PlayerState::PlayTrick;
    Poker* card = DecideCard(seat);
    if (card == nullptr) {
        seat.State = PlayerState::WaitPlayTrick;
        Platform::LogError("HeadlessMatch", "the advice gave no card for " + seat.ToString());
        return false;
    }
    flow_.PlayCard(seat, card, seat.IsMe ? 0.f : kComputerPlayDelay);
    return true;
}

HeadlessMatch::Outcome HeadlessMatch::Advance(MatchFlowTask& task) {
    using Kind = FlowStep::Kind;
    while (true) {
        const std::optional<FlowStep> step = task.Next();
        if (!step) return Outcome::Going;
        if (!step->carried && !Carry(*step)) {
            failed_ = true;
            return Outcome::Failed;
        }
        if (step->kind == Kind::MatchResult || step->kind == Kind::AwaitMatchResult) {
            over_ = true;
            return Outcome::Over;
        }
        if (step->kind == Kind::StepDone) return Outcome::StepDone;
        // Stopped right after a seat's bid or card, as when the game is interrupted there.
        if ((step->kind == Kind::SeatBid || step->kind == Kind::SeatTurn) && flow_.StopRequested())
            return Outcome::Stopped;
    }
}

void HeadlessMatch::Restore() {
    if (Match().State == MatchState::NewMatch) return;
    MatchFlowTask restore = flow_.RestoreMatch();
    Advance(restore);
}

bool HeadlessMatch::Step() {
    if (failed_ || over_) return false;
    flow_.SetStepDones(true);  // one dispatch ends at its StepDone
    if (!main_.Valid()) main_ = flow_.PlayRound();
    Advance(main_);
    return !failed_ && !over_;
}

HeadlessMatch::Result HeadlessMatch::PlayMatch() {
    flow_.SetStepDones(false);  // only a stop asked for ends the run before the match does
    if (!main_.Valid()) main_ = flow_.PlayRound();
    while (!failed_ && !over_) {
        if (flow_.StopRequested()) return Result::Stopped;
        if (Advance(main_) == Outcome::Stopped) return Result::Stopped;
    }
    return failed_ ? Result::Failed : Result::MatchOver;
}

}  // namespace Spades::Data
