// The match's order of steps: the main loop, new match, introduction, deal, bidding, one trick, the end of a
// trick and of a round, the redeal and the repair of a saved match.
#include "rules/MatchFlow.h"

#include <algorithm>

#include "platform/Log.h"
#include "rules/MatchSettings.h"
#include "rules/Team.h"

namespace Spades::Data {

using Kind = FlowStep::Kind;

namespace {
constexpr std::string_view kRestoreTag = "RestoreMatch";
}

// Holds the match by pointer and does not own it, so the match must outlive the flow or be
// replaced through NextMatch().
MatchFlow::MatchFlow(TeamMatch& match, std::vector<Player*> seats, RestoreCheck restoreCheck)
    : match_(&match), seats_(std::move(seats)), restoreCheck_(std::move(restoreCheck)) {}

void MatchFlow::NextMatch(TeamMatch& match, std::vector<Player*> seats) {
    match_ = &match;
    seats_ = std::move(seats);
    // A stop left set would make ActedAtOnce() give each act as a step and PlayRound() give
    // StepDone after each dispatch, even with both switched off.
    stop_ = false;
    tricksPlayed_ = 0;
}

void MatchFlow::AddListener(MatchFlowListener* listener) {
    // Null and repeated listeners are ignored; adding one again keeps its first place in the
    // telling order.
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
    // Emit() reads the fixed array while there are eight listeners or fewer, so each change to the
    // list must be copied there or the change goes unnoticed.
    KeepFirstListeners();
}

void MatchFlow::RemoveListener(MatchFlowListener* listener) {
    // Emit() walks a copy, so a listener removed during an event may still be told of that event
    // and has to stay alive until it ends.
    std::erase(listeners_, listener);
    KeepFirstListeners();
}

FlowStep MatchFlow::Beat(Kind kind) {
    FlowStep s;
    s.kind = kind;
    return s;
}

FlowStep MatchFlow::SeatBeat(Kind kind, Player& seat) {
    FlowStep s = Beat(kind);
    s.seat = &seat;
    return s;
}

FlowStep MatchFlow::WaitBeat(double seconds) {
    FlowStep s = Beat(Kind::Wait);
    s.seconds = seconds;
    return s;
}

bool MatchFlow::ActedAtOnce(FlowStep& step) {
    if (actor_ == nullptr) return false;
    if (!actor_->Act(step)) {
        // Callers give whatever `step` holds when this returns false, so the failed act is
        // replaced here rather than reported separately.
        step = Beat(Kind::Stuck);
        return false;
    }
    // Marked before the stop is looked at: the act may itself have led to RequestStop(), and the
    // step then given must say that the bid or card is already done.
    step.carried = true;
    return !stop_;
}

bool MatchFlow::AnyHoldsCards() const {
    return std::any_of(match_->Players.begin(), match_->Players.end(),
                       [](const Player* p) { return !p->HandCards.empty(); });
}

// ---------------------------------------------------------------------------------------------------------
// Main loop
// ---------------------------------------------------------------------------------------------------------

MatchFlowTask MatchFlow::PlayRound() {
    // The loop has no exit of its own. A driver ends it by not asking for another step.
    while (true) {
        // Kept because the dispatch changes State: after NewMatch() the match is already in
        // WaitPlayer, while StepDone has to report NewMatch.
        const MatchState before = match_->State;
        switch (before) {
            case MatchState::NewMatch:
                co_await NewMatch();
                break;
            case MatchState::WaitPlayer:
                co_await WaitPlayer(false);
                break;
            case MatchState::DealCards:
                co_await DealCards(false);
                break;
            case MatchState::WaitBid:
                co_await WaitBid(false);
                break;
            case MatchState::PlayTrick:
                if (tableBeats_ || actor_ == nullptr) {
                    co_await PlayTrick();
                    break;
                }
                {
                    // Without the table, the seats acted for at once (the headless flow): the trick is
                    // played right here as PlayTrick() plays it, without a routine of its own to start and
                    // wait for on every trick. A seat's act is given only when a stop was asked for or the
                    // seat could not act; the trick goes on from the next seat after it.
                    TeamMatch& m = *match_;
                    if (m.CurrentRoundTricks.size() < 13) m.OpenTrickIfNeeded();
                    // Counted after the trick is opened, so the number is 1-based and matches what
                    // PlayCard() reports while the trick is played.
                    const int trickNumber = static_cast<int>(m.CurrentRoundTricks.size());
                    const int seats = static_cast<int>(m.Players.size());
                    const int leader = m.TrickStarterPosition();  // 0 <= leader < seats
                    for (int i = 0; i < seats; ++i) {
                        // One subtraction is enough to wrap: with four seats and leader 2, the
                        // places are 2, 3, 4 - 4 = 0 and 5 - 4 = 1.
                        Player* seat = m.Players[leader + i < seats ? leader + i : leader + i - seats];
                        // In a trick taken up half played, the seats whose card is already down
                        // are not in WaitPlayTrick and are passed over.
                        if (seat->State != PlayerState::WaitPlayTrick) continue;
                        // Leaves only the seat loop; the same test after the loop then leaves the
                        // dispatch before the trick is collected.
                        if (m.State != MatchState::PlayTrick) break;
                        // As ActedAtOnce: the act given when it failed (Stuck) or a stop was asked for.
                        if (!actor_->PlayTurn(*seat)) {
                            // The loop still goes on to the next seat. If this seat is still
                            // without a card at the end, TrickComplete() fails and a second Stuck
                            // follows.
                            co_yield Beat(Kind::Stuck);
                        } else if (stop_) {
                            // The card has been played by now; `carried` tells the driver to stop
                            // here without playing it again.
                            FlowStep turn = SeatBeat(Kind::SeatTurn, *seat);
                            turn.carried = true;
                            co_yield turn;
                        }
                    }
                    // This break leaves the switch, not the routine, so a StepDone that is due is
                    // still given.
                    if (m.State != MatchState::PlayTrick) break;
                    if (!TrickComplete(trickNumber)) {
                        co_yield Beat(Kind::Stuck);
                        break;
                    }
                    // The seats' part comes before the match's part and the clearing, in the same
                    // order as PlayTrick(). The returned seconds are dropped because no table
                    // waits for them.
                    CollectTrick();
                    Player* winner = TakeTrick(trickNumber);
                    ClearTakenTrick(trickNumber, winner);
                }
                break;
            case MatchState::TrickOver:
                // Without the table's frame between tricks, the next trick opens here at once.
                if (!tableBeats_ && NextTrickOpens()) break;
                co_await TrickOver();
                break;
            case MatchState::RoundOver:
                // The round result screen's continuation opens the next round.
                co_yield Beat(Kind::AwaitRoundResult);
                break;
            case MatchState::MatchOver:
                co_yield Beat(Kind::AwaitMatchResult);
                break;
            default:
                // State stays as it is, so resuming without changing it leads back here.
                co_yield Beat(Kind::Stuck);
                break;
        }
        if (stepDones_ || stop_) {
            FlowStep done = Beat(Kind::StepDone);
            done.state = before;
            co_yield done;
        }
    }
}

MatchFlowTask MatchFlow::RestoreAndPlay() {
    // RestoreMatch() leaves the match in a state the main loop can dispatch on. For a match it
    // refuses, that is NewMatch, so the loop starts a fresh one.
    co_await RestoreMatch();
    co_await PlayRound();
}

// ---------------------------------------------------------------------------------------------------------
// New match, introduction, deal
// ---------------------------------------------------------------------------------------------------------

MatchFlowTask MatchFlow::NewMatch() {
    TeamMatch& m = *match_;
    m.NewMatch();
    m.TrickStarter.clear();
    // The seats given to the flow are used only for a match without players; a match that has them
    // keeps them and is only seated again.
    if (m.Players.empty())
        m.PlayerJoin(seats_);
    else
        m.AssignSeat();
    // Set before the event, so listeners already see WaitPlayer in OnMatchStarted.
    m.State = MatchState::WaitPlayer;
    Emit([&](MatchFlowListener& l) { l.OnMatchStarted(*this); });
    if (tableBeats_) co_yield Beat(Kind::MatchSeated);
}

MatchFlowTask MatchFlow::WaitPlayer(bool restore) {
    TeamMatch& m = *match_;
    for (Player* p : m.Players) {
        p->SitDown();
        p->RecordOthers();
    }
    if (tableBeats_) {
        FlowStep intro = Beat(Kind::Introduction);
        intro.restore = restore;
        co_yield intro;
    }
    // A resumed match stops here: going on would overwrite its saved State and open a new round
    // over the one being restored.
    if (restore) co_return;
    m.State = MatchState::DealCards;
    m.NewRound();
}

MatchFlowTask MatchFlow::DealCards(bool restore) {
    TeamMatch& m = *match_;
    std::vector<int> dealt;
    // On a restore the hands are those of the saved match, so nothing is dealt; `dealt` stays
    // empty and OnDealt is not told.
    if (!restore) dealt = m.DealCards();
    const bool sortDesc = MatchSettings::Current().SortCardsDesc();
    m.EachPlayer([&](Player* p) { p->OrderCards(!restore, sortDesc); });
    if (tableBeats_) {
        FlowStep made = Beat(Kind::CardsMade);
        made.restore = restore;
        co_yield made;
    }
    if (restore) {
        m.ReCalcBiggestPoker();
        co_return;
    }
    Emit([&](MatchFlowListener& l) { l.OnDealt(*this, dealt); });
    if (tableBeats_) co_yield Beat(Kind::Deal);
    // Called with or without the table, since it belongs to the data steps; only the wait for the
    // seconds it returns depends on the table.
    const float boards = m.DealCardsCompleted();
    // A short margin is added to the animations' length: 1.5 s of boards gives a wait of 1.7 s.
    if (tableBeats_) co_yield WaitBeat(boards + 0.2);
}

// ---------------------------------------------------------------------------------------------------------
// Bidding
// ---------------------------------------------------------------------------------------------------------

MatchFlowTask MatchFlow::WaitBid(bool restore) {
    TeamMatch& m = *match_;
    if (m.IsTutorialMatch) {
        // The teaching round: every seat bids the predetermined bid of its seat, at least 1.
        if (!m.SpecifyRoundData) {
            // Read once and kept in the match, so a later pass through the bidding uses the same
            // round data.
            const auto text = m.GetTutorialRound();
            m.SpecifyRoundData.emplace(text ? std::string_view(*text) : std::string_view());
        }
        for (Player* p : m.Players) {
            if (p->State >= PlayerState::WaitPlayTrick) continue;  // bid before the match was saved
            const auto it = m.SpecifyRoundData->Bids.find(p->PlayerIndex);
            // A seat missing from the data bids 1, a stored 0 is raised to 1, and a stored 4 stays
            // 4.
            const int bid = std::max(1, it != m.SpecifyRoundData->Bids.end() ? it->second : 1);
            // The fixed bid is written straight into the seat and its team, not through Bid(), so
            // the seat's state, its flag, the team's bid and the event must all be handled here.
            p->RoundBid = bid;
            p->State = PlayerState::WaitPlayTrick;
            p->HaveBid = true;
            if (p->team != nullptr) p->team->Bid(bid);
            Emit([&](MatchFlowListener& l) { l.OnBid(*this, *p, bid); });
            co_yield SeatBeat(Kind::FixedBid, *p);
        }
        m.CompleteBid();
        m.State = MatchState::PlayTrick;
        co_yield Beat(Kind::TutorialWelcome);
        co_yield Beat(Kind::PlayBegins);
        co_return;
    } else {
        // When a match is resumed with all its bids made, this is false and the asking, the
        // bubbles and CompleteBid() are skipped.
        const bool someoneToBid = std::any_of(m.Players.begin(), m.Players.end(), [](const Player* p) {
            return p->State < PlayerState::WaitPlayTrick;
        });
        if (someoneToBid) {
            const Player* me = m.GetMe();
            if (tableBeats_ && MatchSettings::Current().BlindNil() && me != nullptr && !me->HaveDealBlindNil)
                co_yield Beat(Kind::HumanCardsDown);
            for (Player* p : m.AllPlayers()) {
                // Relies on the order of PlayerState: values below WaitPlayTrick mean that the
                // seat has not bid yet.
                if (p->State < PlayerState::WaitPlayTrick) {
                    FlowStep bid = SeatBeat(Kind::SeatBid, *p);
                    // On false, `bid` may have been changed to a carried act or to Stuck, so it is
                    // the step itself that is given, whatever it now holds.
                    if (!ActedAtOnce(bid)) co_yield bid;
                } else if (tableBeats_) {
                    FlowStep shown = SeatBeat(Kind::BidShown, *p);
                    shown.anim = !restore;
                    co_yield shown;
                }
            }
            if (tableBeats_) co_yield Beat(Kind::BidsMade);
            m.CompleteBid();
        }
    }

    // On a restore this leaves State alone. For a match saved in WaitBid, PlayRound() then
    // dispatches the bidding again, finds no seat left to ask and moves on to PlayTrick from here.
    if (!restore) {
        m.State = MatchState::PlayTrick;
        if (tableBeats_) co_yield Beat(Kind::BidsFly);
    } else if (tableBeats_) {
        co_yield Beat(Kind::BidDots);
    }
    if (tableBeats_) co_yield Beat(Kind::PlayBegins);
}

void MatchFlow::Bid(Player& seat, int bid, bool blindNil) {
    // A blind nil asked for with any other bid is dropped. The flag is set before ApplyBid(), so
    // it is already in place when the bid is applied.
    if (blindNil && bid == 0) seat.BlindNil = true;
    seat.ApplyBid(bid);
    // Tells the bid the seat holds after ApplyBid(), not the number passed in.
    Emit([&](MatchFlowListener& l) { l.OnBid(*this, seat, seat.RoundBid); });
}

void MatchFlow::BidTheAdvice(Player& seat, int advice, int maxBid) {
    // With maxBid 3, an advice of 5 becomes 3 and one of -1 becomes 0. maxBid must not be
    // negative, as std::clamp needs its lower bound to be no greater than the upper. The result is
    // an ordinary bid, never a blind one.
    Bid(seat, std::clamp(advice, 0, maxBid));
}

// ---------------------------------------------------------------------------------------------------------
// One trick and its end
// ---------------------------------------------------------------------------------------------------------

float MatchFlow::PlayCard(Player& seat, Poker* card, float delay) {
    // Without a card there is no event and no change to the seat, so it remains waiting and
    // TrickComplete() later finds the trick open.
    if (card == nullptr) return 0.f;
    const int index = card->Index;
    const int trick = static_cast<int>(match_->CurrentRoundTricks.size());
    // Told before PutCard(), so listeners still see the hand and the table as they were when the
    // card was chosen.
    Emit([&](MatchFlowListener& l) { l.OnPlay(*this, seat, index, trick); });
    return seat.PutCard(card, delay);
}

MatchFlowTask MatchFlow::PlayTrick() {
    TeamMatch& m = *match_;
    if (m.State != MatchState::PlayTrick) co_return;
    if (tableBeats_) co_yield Beat(Kind::WaitForTable);
    // Taken before the trick is opened: for the first trick of a round this is 0 while
    // `trickNumber` below is 1. The steps carry this count, the events carry `trickNumber`.
    const int tricks = static_cast<int>(m.CurrentRoundTricks.size());
    if (tableBeats_) {
        FlowStep starting = Beat(Kind::TrickStarting);
        starting.trick = tricks;
        co_yield starting;
        // The driver may have changed the match while it held the step, so State is read again
        // before a trick is opened.
        if (m.State != MatchState::PlayTrick) co_return;
    }
    // A round has 13 tricks; with 13 in the list no further one is opened.
    if (tricks < 13) m.OpenTrickIfNeeded();
    const int trickNumber = static_cast<int>(m.CurrentRoundTricks.size());

    // The seats in turn order from the trick starter, each asked whether it waits to play when the turn
    // reaches it.
    const int seats = static_cast<int>(m.Players.size());
    const int leader = m.TrickStarterPosition();  // 0 <= leader < seats: a place wraps round once
    for (int i = 0; i < seats; ++i) {
        Player* seat = m.Players[leader + i < seats ? leader + i : leader + i - seats];
        if (seat->State != PlayerState::WaitPlayTrick) continue;
        if (m.State != MatchState::PlayTrick) break;
        if (tableBeats_) {
            co_yield Beat(Kind::WaitForTable);
            if (m.State != MatchState::PlayTrick) break;
        }
        FlowStep turn = SeatBeat(Kind::SeatTurn, *seat);
        if (!ActedAtOnce(turn)) co_yield turn;
    }
    if (m.State != MatchState::PlayTrick) co_return;
    if (tableBeats_) {
        co_yield Beat(Kind::WaitForTable);
        if (m.State != MatchState::PlayTrick) co_return;
    }

    if (!TrickComplete(trickNumber)) {
        // State stays PlayTrick, so the main loop enters this routine again, and only the seats
        // still in WaitPlayTrick are asked for a card.
        co_yield Beat(Kind::Stuck);
        co_return;
    }

    const float collect = CollectTrick();
    if (tableBeats_) {
        FlowStep taken = Beat(Kind::TrickTaken);
        taken.trick = tricks;
        co_yield taken;
    }
    // The winner is settled and told before the wait, while the cards are still flying; only the
    // clearing of the table is held back until the flights end.
    Player* winner = TakeTrick(trickNumber);
    if (tableBeats_) co_yield WaitBeat(collect);
    ClearTakenTrick(trickNumber, winner);
}

bool MatchFlow::TrickComplete(int trickNumber) const {
    // A seat that could not play (the advice gave no card) leaves the trick open.
    const TeamMatch& m = *match_;
    // WaitNextTrick is the state of a seat whose card is down; one seat in any other state keeps
    // the trick open.
    const bool incomplete = std::any_of(m.Players.begin(), m.Players.end(), [](const Player* p) {
        return p->State != PlayerState::WaitNextTrick;
    });
    if (incomplete)
        Platform::LogError("MatchFlow", "trick " + std::to_string(trickNumber) + " is not complete");
    return !incomplete;
}

float MatchFlow::CollectTrick() {
    float collect = 0.f;
    // The flights run side by side, so the longest counts and not the sum: 0.4, 0.7 and 0.5 s give
    // 0.7 s.
    match_->EachPlayer([&](Player* p) { collect = std::max(collect, p->TrickOver()); });
    return collect;
}

Player* MatchFlow::TakeTrick(int trickNumber) {
    TeamMatch& m = *match_;
    m.TrickOver();
    ++tricksPlayed_;
    // Read after the match's TrickOver(), when the trick starter is the winner who leads next.
    // Read earlier, it would be the seat that led this trick.
    Player* winner = m.GetTrickStarter();
    if (winner != nullptr) Emit([&](MatchFlowListener& l) { l.OnTrickWon(*this, trickNumber, *winner); });
    return winner;
}

void MatchFlow::ClearTakenTrick(int trickNumber, Player* winner) {
    // The collect flights have ended: the table cards are gone and every seat waits for the next trick.
    match_->ClearTrick();
    if (winner != nullptr) Emit([&](MatchFlowListener& l) { l.OnTrickCleared(*this, trickNumber, *winner); });
}

std::shared_ptr<TeamRoundResult> MatchFlow::RoundResultRecord() {
    if (tableBeats_) return std::make_shared<TeamRoundResult>();
    // A use count of 1 means that only this flow holds the record. If a driver still keeps the
    // step that carried it, refilling would change the result under its hands, so a new record is
    // made.
    if (!spareResult_ || spareResult_.use_count() != 1) {
        spareResult_ = std::make_shared<TeamRoundResult>();
        return spareResult_;
    }
    TeamRoundResult& r = *spareResult_;
    // The plain fields are reset, among them MatchCount, which a listener may have filled for the
    // last round. Teams is left alone so that TrickOver() can copy into the existing objects.
    r.Round = 0;
    r.MatchPoint = 0;
    r.isTutorial = false;
    r.MatchCount = 0;
    r.GameDiffculty.clear();
    return spareResult_;
}

MatchFlowTask MatchFlow::TrickOver() {
    TeamMatch& m = *match_;
    if (tableBeats_ && std::any_of(m.Players.begin(), m.Players.end(),
                                   [](const Player* p) { return p->State == PlayerState::WaitNextTrick; }))
        co_yield Beat(Kind::NextFrame);
    if (NextTrickOpens()) co_return;
    if (tableBeats_) {
        co_yield Beat(Kind::RoundEnding);
        // Whoever handled the step may have moved the match on, and scoring it then would count a
        // round that is no longer at its end.
        if (m.State != MatchState::TrickOver) co_return;
        co_yield Beat(Kind::Scoring);
    }
    // Sets the scores and the State that the rest of this routine branches on, so the counters and
    // the result record are filled only after it.
    m.RoundOver();
    if (tableBeats_) co_yield Beat(Kind::Scored);

    if (m.OurTeam != nullptr && m.OurTeam->MeetBid) ++m.TeamBidsMet;
    // More than 12 means all 13 tricks of the round.
    if (m.OurTeam != nullptr && m.OurTeam->RoundTricks > 12) ++m.Shutouts;
    if (m.TheirTeam != nullptr && m.TheirTeam->MeetBid) ++m.OpponentBidsMet;

    std::shared_ptr<TeamRoundResult> result = RoundResultRecord();
    result->isTutorial = MatchSettings::Current().PlayTeamModeTutorial();
    result->Round = m.Round;
    result->MatchPoint = m.MatchPoint;
    result->GameDiffculty = m.Mode;
    result->Teams.resize(m.Teams.size());  // copies kept from the round before are filled again
    for (size_t i = 0; i < m.Teams.size(); ++i) {
        Team& t = *m.Teams[i];
        if (result->Teams[i])
            t.CopyInto(*result->Teams[i]);
        else
            result->Teams[i] = t.Clone();
        // Done after the copy, so the record keeps the old displayed total beside the new score,
        // which lets the score board count from one to the other.
        t.MatchScoreDisplay = t.MatchScore;
    }
    if (tableBeats_) {
        FlowStep board = Beat(Kind::ScoreBoard);
        board.result = result;
        co_yield board;
    }
    // `result` is passed as changeable: what a listener fills in here is seen by the later events
    // and result screens, which share the record.
    Emit([&](MatchFlowListener& l) { l.OnRoundScored(*this, *result); });

    if (m.State == MatchState::MatchOver) {
        // Told before the result step, so the end of the match is recorded even if the driver
        // never resumes after MatchResult.
        Emit([&](MatchFlowListener& l) { l.OnMatchEnded(*this, *result); });
        FlowStep shown = Beat(Kind::MatchResult);
        shown.result = result;
        // Given without the table too, unlike the round's result step.
        co_yield shown;
        co_return;
    }
    if (m.State == MatchState::RoundOver) {
        if (tableBeats_) co_yield Beat(Kind::RoundBanner);
        m.ClearSeats();
        if (tableBeats_) {
            FlowStep shown = Beat(result->isTutorial ? Kind::TutorialOver : Kind::RoundResult);
            shown.result = result;
            co_yield shown;
        }
        Emit([&](MatchFlowListener& l) { l.OnRoundEnded(*this, *result); });
    }
}

bool MatchFlow::NextTrickOpens() {
    if (!AnyHoldsCards()) return false;
    // Set before the event, so what listeners write in OnAfterTrick holds a match ready for its
    // next trick.
    match_->State = MatchState::PlayTrick;
    Emit([&](MatchFlowListener& l) { l.OnAfterTrick(*this); });
    return true;
}

void MatchFlow::ContinueAfterRoundResult() {
    // Ignored in any other state, so a late or repeated close of the screen cannot open a round in
    // the middle of play.
    if (match_->State == MatchState::RoundOver) match_->NewRound();
}

void MatchFlow::Redeal() {
    match_->ClearSeats();
    // NewRound() counts the round up, so it is taken back first: round 4 goes to 3 and is 4 again
    // when dealt.
    match_->Round -= 1;
    match_->NewRound();
}

// ---------------------------------------------------------------------------------------------------------
// Resume
// ---------------------------------------------------------------------------------------------------------

MatchFlowTask MatchFlow::RestoreMatch() {
    TeamMatch& m = *match_;
    Platform::LogInfo(kRestoreTag, "开始恢复游戏，当前状态" + ToString(m.State));
    // Taken from the settings before any routine runs, because WaitBid() chooses between fixed and
    // asked bids by it.
    m.IsTutorialMatch = MatchSettings::Current().PlayTeamModeTutorial();
    if (m.State == MatchState::MatchOver) {
        // A finished match is never shown again: a new one begins.
        m.State = MatchState::NewMatch;
        co_return;
    }
    if (restoreCheck_) {
        // Checked before the seats are bound or anything is told, so a refused match never reaches
        // OnMatchResumed.
        if (const auto problem = restoreCheck_(m)) {
            // A damaged match is replaced by a new one rather than resumed into a broken table.
            Platform::LogWarn(kRestoreTag,
                              "saved match cannot be resumed (" + *problem + "); starting a new match");
            m.State = MatchState::NewMatch;
            co_return;
        }
    }
    if (m.Players.empty()) {
        Platform::LogWarn(kRestoreTag, "no seats to restore; starting a new match");
        m.State = MatchState::NewMatch;
        co_return;
    }
    Platform::LogInfo(kRestoreTag, "AssignSeat");
    m.AssignSeat();
    Emit([&](MatchFlowListener& l) { l.OnMatchResumed(*this); });

    // This and the DealCards test below compare by the order of MatchState; reordering its values
    // would change which steps a resumed match goes through.
    if (m.State > MatchState::WaitPlayer) {
        Platform::LogInfo(kRestoreTag, "WaitPlayer");
        co_await WaitPlayer(true);
    }
    if (m.State == MatchState::RoundOver) {
        // Saved on the round result: the seats are cleared as after the round banner, the next round opens.
        m.ClearSeats();
        // The tests below read State afresh, so from here on they follow the newly opened round
        // and not the saved one.
        m.NewRound();
    }
    if (m.State > MatchState::DealCards) {
        Platform::LogInfo(kRestoreTag, "DealCards");
        co_await DealCards(true);
    }
    if (m.State == MatchState::WaitBid) {
        // The seats that have bid show their bubbles; the others bid now. PlayRound completes the bidding.
        m.RestoreBid(false);
        // The saved State is kept through this call, which is why PlayRound() comes back to the
        // bidding to finish it.
        co_await WaitBid(true);
        co_return;
    }
    if (m.State == MatchState::PlayTrick || m.State == MatchState::TrickOver) {
        Platform::LogInfo(kRestoreTag, "WaitBid");
        m.RestoreBid(true);
        co_await WaitBid(true);
    }
    if (m.State == MatchState::PlayTrick) {
        // A trick opened but not yet played to must not count: a list of five whose last is empty
        // becomes four, and the next trick gets number 5 again.
        std::erase_if(m.CurrentRoundTricks,
                      [](const std::unique_ptr<Trick>& t) { return t->PlayerSteps.empty(); });
        for (Player* p : m.Players) {
            // Two kinds of seat are asked again: one saved in the middle of its play, and one
            // marked as having played with no card on the table (-1). Otherwise the first would
            // block TrickComplete() and the second would be counted without a card.
            if (p->State == PlayerState::PlayTrick ||
                (p->State == PlayerState::WaitNextTrick && p->TableCard == -1)) {
                Platform::LogInfo(kRestoreTag, "Player at " + std::to_string(p->PlayerIndex) +
                                                   " state from " + ToString(p->State) + " to " +
                                                   ToString(PlayerState::WaitPlayTrick));
                p->State = PlayerState::WaitPlayTrick;
            }
        }
    } else if (m.State == MatchState::TrickOver && AnyHoldsCards()) {
        // The next trick starts, led by the saved trick starter (the winner).
        for (Player* p : m.Players) p->State = PlayerState::WaitPlayTrick;
        // Set directly and not through NextTrickOpens(), so OnAfterTrick is not told for a trick
        // that ended before the save. With no cards left, State stays TrickOver and PlayRound()
        // scores the round.
        m.State = MatchState::PlayTrick;
    }
}

}  // namespace Spades::Data
