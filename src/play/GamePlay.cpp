// The match driver of the table: start, the flow's steps as the table shows and waits for them, the round
// banner and the result screens, the end of the teaching round and the redeal.
#include "play/GamePlay.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TableObserver.h"
#include "rules/Team.h"
#include "save/Game.h"
#include "save/GameData.h"
#include "save/Resume.h"
#include "save/SavePoints.h"

namespace Spades::Misc {

using Data::MatchState;
using Data::Player;
using Data::PlayerState;
using Data::TeamMatch;

GamePlay* GamePlay::Instance = nullptr;

using Kind = Data::FlowStep::Kind;

// The callbacks look the record up again on each call, so after newMatch has run, match() returns
// the new match and not a remembered old one. When the current game is not a team game, or is
// null, the cast gives null and the record is made on demand. The callbacks keep a bare pointer to
// `data`, which must therefore outlive them.
GamePlayRecord GamePlayRecord::FromGameData(Data::GameData& data) {
    GamePlayRecord r;
    Data::GameData* d = &data;
    auto record = [d]() -> Data::TeamGame* {
        auto* g = dynamic_cast<Data::TeamGame*>(d->GetCurrentGame());
        return g != nullptr ? g : d->GetTeamGame(true);
    };
    r.match = [record] { return record()->GetMatch(); };
    r.seats = [record] { return record()->PlayerList(); };
    r.newMatch = [d] { d->StartNewMatch(); };
    return r;
}

GamePlay::GamePlay(TableView& view, GamePlayRecord record, Data::GameData* data,
                   Data::TableObserver* observer, GamePlayOptions options)
    : view_(view),
      record_(std::move(record)),
      data_(data),
      observer_(observer),
      options_(std::move(options)) {
    Instance = this;
    // With a document, its two table settings overwrite whatever the caller put in the options.
    // Without one, the options stand as given.
    if (data_ != nullptr) {
        options_.playingHint = data_->PlayingHint;
        options_.cardRegisterBtn = data_->CardRegisterBtn;
    }
    view_.SetInput(this);
    savePoints_ = std::make_unique<Data::SavePoints>(data_, [this] { WriteDocument(); });
}

GamePlay::~GamePlay() {
    *alive_ = false;
    // The routines stop before anything else is taken apart, because their bodies use the view,
    // the match and the flow.
    runner_.StopAll();
    view_.SetInput(nullptr);
    // The observer is taken off only if it is still this driver's own, so one that somebody else
    // has installed since stays in place. The same test protects Instance when a newer driver has
    // already replaced this one.
    if (_match != nullptr && _match->Observer == observer_) _match->Observer = nullptr;
    if (Instance == this) Instance = nullptr;
}

// A null match is a valid outcome here: matchChanged is still called, with null, and the caller
// has to check _match afterwards.
void GamePlay::AttachMatch() {
    _match = record_.match ? record_.match() : nullptr;
    if (_match != nullptr) _match->Observer = observer_;
    if (options_.matchChanged) options_.matchChanged(_match);
}

// Only the pointer is dropped, for the driver does not own the match. The observer stays on the
// old match, so a caller that wants it removed must do that first, as LeaveMatch does.
void GamePlay::DetachMatch() {
    _match = nullptr;
    if (options_.matchChanged) options_.matchChanged(nullptr);
}

bool GamePlay::TutorialRunning() const {
    return Data::MatchSettings::Current().PlayTeamModeTutorial();
}

double GamePlay::Now() const {
    return Engine::CurrentTime().time;
}

// The list outlives the single flow: PlayRound registers it on every flow it makes, and a flow
// already running gets the listener here at once. Nothing filters duplicates, so a listener added
// twice is registered twice.
void GamePlay::AddListener(GamePlayListener* listener) {
    listeners_.push_back(listener);
    if (flow_) flow_->AddListener(listener);
}

void GamePlay::RemoveListener(GamePlayListener* listener) {
    std::erase(listeners_, listener);
    if (flow_) flow_->RemoveListener(listener);
}

// The content cache goes first, so that the document is written after the cache state. A
// writeDocument option replaces the background save entirely, and with neither an option nor a
// document nothing is saved.
void GamePlay::WriteDocument() {
    if (options_.flushContentCache) options_.flushContentCache();
    if (options_.writeDocument)
        options_.writeDocument();
    else if (data_ != nullptr)
        Data::GameData::SaveInBackground();  // the commit is not made in the frame
}

bool GamePlay::IsRunning() const {
    // Counts routines of every kind, so a lone tip or an automatic continuation also makes this
    // true, not just PlayRound.
    return runner_.Count() > 0;
}

// ---------------------------------------------------------------------------------------------------------
// Start and the flow
// ---------------------------------------------------------------------------------------------------------

void GamePlay::OnStart() {
    AttachMatch();
    if (_match == nullptr) {
        Platform::LogError("GamePlay", "no match to play");
        return;
    }
    // Forcing the state back to NewMatch makes the start below pass restore = false, so the
    // teaching round begins from the top even when a half-played match was saved.
    if (data_ != nullptr && data_->playTutorialFlagValue() && data_->ShouldRunTutorial())
        _match->State = MatchState::NewMatch;

    const bool playing = _match->State == MatchState::PlayTrick || _match->State == MatchState::TrickOver;
    view_.SetHintBtnActive(options_.playingHint && playing);
    view_.SetCardRegisterActive(options_.cardRegisterBtn && playing, false);
    // This comparison relies on the order of the MatchState values: everything declared after
    // WaitBid counts as past the bidding.
    const bool pastBid = _match->State > MatchState::WaitBid;
    view_.ToggleMenuButton(pastBid);
    view_.ToggleNewGameButton(pastBid);

    // Any state other than NewMatch is a match already under way, and goes through the flow's
    // restore path before play continues.
    runner_.Start("PlayRound", PlayRound(_match->State != MatchState::NewMatch));
}

void GamePlay::StartPlayRound() {
    runner_.Start("PlayRound", PlayRound());
}

void GamePlay::StopPlayround() {
    // Stops every routine, tips and automatic continuations included. The match and the flow
    // object stay, so StartPlayRound can pick the match up from its present state.
    runner_.StopAll();
}

void GamePlay::LeaveMatch() {
    runner_.StopAll();
    flow_.reset();  // its tasks are gone with the routines
    for (auto& c : countdowns_) c.StopCountdown();
    // The observer has to come off while _match still points to a living match. After DetachMatch
    // the owner is free to destroy it.
    if (_match != nullptr && _match->Observer == observer_) _match->Observer = nullptr;
    DetachMatch();
}

void GamePlay::ApplyTableSettings(bool playingHint, bool cardRegisterBtn) {
    // The options are stored in every state, but the view is touched only during the tricks. A
    // change made while bidding shows up later, when SetButtonsForPlay reads the options.
    options_.playingHint = playingHint;
    options_.cardRegisterBtn = cardRegisterBtn;
    const bool playing = _match != nullptr &&
                         (_match->State == MatchState::PlayTrick || _match->State == MatchState::TrickOver);
    if (!playing) return;
    view_.SetHintBtnActive(playingHint);
    view_.SetCardRegisterActive(cardRegisterBtn, false);
}

Engine::Routine GamePlay::PlayRound(bool restore) {
    while (_match != nullptr) {
        // `m` remembers which match this flow belongs to. Later it is only compared with _match
        // and not read through, since the match may be gone by then.
        TeamMatch* m = _match;
        // A new flow for this match: the tasks of the last one are gone by now.
        flow_ = std::make_unique<Data::MatchFlow>(
            *m, record_.seats ? record_.seats() : std::vector<Player*>{},
            [](const TeamMatch& match) { return Data::CheckRestoredMatch(match); });
        flow_->AddListener(savePoints_.get());
        for (GamePlayListener* l : listeners_) flow_->AddListener(l);
        // The task is local to one pass of the outer loop, so it is destroyed before the next pass
        // replaces the flow it runs on. Restoring applies to the first match only; one that
        // follows on the same table starts fresh.
        Data::MatchFlowTask task = restore ? flow_->RestoreAndPlay() : flow_->PlayRound();
        restore = false;
        dispatchFrame_ = Engine::CurrentTime().frame;
        // This loop is left as soon as a step replaces or drops the match. A new match sends the
        // outer loop round to build a new flow, while null ends the routine.
        while (_match == m) {
            std::optional<Data::FlowStep> step = task.Next();
            // An empty step means that the flow itself has finished, so the routine ends even
            // though a match is still attached.
            if (!step) co_return;
            co_await Perform(std::move(*step));
        }
    }
}

// The step is taken by value so that it lives in the coroutine's own frame across the waits. `m`
// is bound once at the top, and the TutorialOver step lets that match go, so nothing may use `m`
// after that call.
Engine::Routine GamePlay::Perform(Data::FlowStep step) {
    TeamMatch& m = *_match;
    switch (step.kind) {
        // ---- the seats' acts ----
        case Kind::SeatBid:
            co_await MakeBid(*step.seat);
            break;
        case Kind::SeatTurn:
            co_await SeatPlayTrick(*step.seat);
            break;
        // ---- waits ----
        case Kind::NextFrame:
        case Kind::AwaitRoundResult:  // the result screen's continuation opens the next round
        case Kind::AwaitMatchResult:  // its continuation brings a new match
            // Each of these steps waits a single frame and then lets PlayRound ask the flow again;
            // nothing here moves the match on. For a round result that is done by the callback in
            // RoundOver, through ContinueAfterRoundResult.
            co_await Engine::NextFrame();
            break;
        case Kind::Wait:
            co_await Engine::Seconds(step.seconds);
            break;
        case Kind::WaitForTable:
            co_await WaitForTable();
            break;
        case Kind::StepDone: {
            // A step that ended at once without moving the match on (a seat that could not play) is tried
            // again on the next frame, never in a loop within one frame.
            if (m.State == step.state && Engine::CurrentTime().frame == dispatchFrame_)
                co_await Engine::NextFrame();
            // The frame is read after the possible wait. If a step ends unchanged in frame 100,
            // the wait leads to 101 and 101 is stored, so another fruitless try in 101 waits too.
            // Storing 100 would let that second try repeat within the same frame.
            dispatchFrame_ = Engine::CurrentTime().frame;
            break;
        }
        case Kind::Stuck:
            break;
        // ---- new match, introduction, deal ----
        case Kind::MatchSeated:
            view_.ToggleMenuButton(false);
            view_.ToggleNewGameButton(false);
            co_await Engine::NextFrame();
            break;
        case Kind::Introduction:
            view_.SetBagCountersVisible(m.SandbagEnabled);
            if (step.restore)
                view_.RemoveRoundStartEffect();
            else
                co_await view_.WaitPlayerEffect();
            break;
        case Kind::CardsMade: {
            const bool pastBid = m.State > MatchState::WaitBid;
            m.EachPlayer([&](Player* p) {
                if (step.restore && pastBid)
                    ToggleAvailableSuit(*p, false, false);
                else
                    view_.LayoutHand(p->PlayerIndex, false);
            });
            break;
        }
        case Kind::Deal:
            co_await DealEffect();
            break;
        // ---- bidding ----
        case Kind::FixedBid:
            // The flight's duration is ignored, so the flow goes on while the bid is still flying.
            // BidsFly, in contrast, waits for its flights.
            if (step.seat->IsMe || step.seat->IsPartner) DoBidFlyAnim(*step.seat);
            break;
        case Kind::TutorialWelcome:
            // The welcome dialog; play starts once "next" was tapped.
            co_await view_.ShowTutorialWelcome();
            break;
        case Kind::HumanCardsDown:
            view_.SetHumanCardsFaceUp(false);
            break;
        case Kind::BidShown:
            ShowBidPop(*step.seat, false, std::nullopt, step.anim);
            break;
        case Kind::BidsMade:
            for (Player* p : m.Players) view_.SetNilBadge(p->PlayerIndex, p->IsNil(), false);
            break;
        case Kind::BidsFly: {
            // All the flights start together, so the wait is the longest one and not the sum: 0.4,
            // 0.6, 0.5 and 0.4 seconds give 0.6.
            double longest = 0;
            for (Player* p : m.Players) longest = std::max(longest, DoBidFlyAnim(*p));
            co_await Engine::Seconds(longest);
            break;
        }
        case Kind::BidDots:
            for (Player* p : m.Players) UpdateBidDots(*p);
            break;
        case Kind::PlayBegins:
            SetButtonsForPlay();
            break;
        // ---- tricks ----
        case Kind::TrickStarting:
            // The card-register tip, once, at the start of the second round's second trick (it waits for
            // the player's tap, so autoplay, with nobody to tap, leaves it for a real player).
            if (!options_.autoplay && !TutorialRunning() && data_ != nullptr &&
                !data_->IsTutorialCompleted("PlayedCardsTutorial") && options_.cardRegisterBtn &&
                data_->CardRegisterBtn && !m.Multiplayer && m.Round == 2 && step.trick == 1) {
                // Lets a tip that is already on the screen go away first, so that two tips do not
                // overlap.
                co_await Engine::While([this] { return view_.TipShowing(); });
                co_await view_.PlayedCardsTutorial(m);
                // Marked as done only after the tip has run to its end. If the routine is stopped
                // before that, the tip is offered again.
                if (data_ != nullptr) data_->CompleteTutorial("PlayedCardsTutorial");
            }
            break;
        case Kind::TrickTaken: {
            // The made-bid tip, once, in a match's first round when this trick made the player's team's bid.
            Player* trickWinner = m.GetBiggestPokerOwner();
            if (!TutorialRunning() && data_ != nullptr &&
                !data_->IsTutorialCompleted("TeamBidMeetTutorial") && trickWinner != nullptr &&
                trickWinner->team != nullptr && trickWinner->team == m.OurTeam && m.OurTeam->justMeetBid &&
                m.Round == 1) {
                co_await Engine::While([this] { return view_.TipShowing(); });
                const double tip = view_.TeamBidMeetTutorial(m);
                data_->CompleteTutorial("TeamBidMeetTutorial");
                // A step.trick of 13 holds the flow until the tip has had its time, before the
                // round's end takes over the table. At 12 or less, play goes on while the tip
                // shows.
                if (step.trick > 12) co_await Engine::Seconds(tip);
            }
            break;
        }
        // ---- the end of a round ----
        case Kind::RoundEnding:
            view_.ToggleMenuButton(false);
            view_.ToggleNewGameButton(false);
            break;
        case Kind::Scoring:
            co_await Engine::Seconds(0.5);
            for (auto& c : countdowns_) c.StopCountdown();
            break;
        case Kind::Scored:
            co_await Engine::Seconds(0.5);
            view_.ClearMessages();
            runner_.Stop("LeadCardTips");
            break;
        case Kind::ScoreBoard:
            // The score board takes the new totals once the result record holds the old ones.
            lastResult_ = step.result;
            view_.UpdateBoard(false);
            if (m.SandbagEnabled) view_.UpdateBag(false);
            break;
        case Kind::RoundBanner:
            co_await RoundOverEffect();
            break;
        case Kind::RoundResult:
            // Returns at once with the result screen open. The waiting is done by the flow's
            // following AwaitRoundResult steps.
            RoundOver(step.result);
            break;
        case Kind::MatchResult:
            MatchOver(step.result);
            break;
        case Kind::TutorialOver:
            co_await TutorialOver();
            break;
    }
}

Engine::Routine GamePlay::DealEffect() {
    TeamMatch& m = *_match;
    const Player* starter = m.GetRoundStarter();
    // The dealer is the seat before the one that starts the round. Seat 3 stands in when the
    // starter or its neighbour is not known.
    const int dealer =
        starter != nullptr && starter->Previous != nullptr ? starter->Previous->PlayerIndex : 3;
    view_.SetSeatOrder(dealer);
    double deal = 0;
    for (int n = 0; n < 13; ++n) {
        for (int s = 0; s < 4 && s < static_cast<int>(m.Players.size()); ++s) {
            if (n >= static_cast<int>(m.Players[s]->HandCards.size())) continue;
            // Cards leave 0.03 s apart in dealing order, one to each seat before anyone gets the
            // next. Seat 1's third card (s = 1, n = 2) starts after 9 * 0.03 = 0.27 s, and the
            // last of 52 after 51 * 0.03 = 1.53 s. The largest value returned by the view is the
            // time to wait.
            deal = std::max(deal, view_.DoTakeCardAnim(s, n, dealer, (s + 4 * n) * 0.03));
        }
    }
    co_await Engine::Seconds(deal);
    // With blind nil on offer the cards stay face down here, because the player has to decide on
    // that bid before seeing them.
    if (!Data::MatchSettings::Current().BlindNil()) co_await TurnCards();
    view_.SetSeatOrder(-1);
}

Engine::Routine GamePlay::TurnCards() {
    const Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    // Without a match or a human seat the count is 0, and the view is still asked for a duration.
    const int count = me != nullptr ? static_cast<int>(me->HandCards.size()) : 0;
    const double d = view_.TurnCards(count);
    co_await Engine::Seconds(d);
}

void GamePlay::SetButtonsForPlay() {
    view_.ToggleMenuButton(true);
    view_.ToggleNewGameButton(!TutorialRunning());
    view_.SetHintBtnActive(options_.playingHint);
    view_.ToggleHint(false);
    view_.SetCardRegisterActive(options_.cardRegisterBtn, false);
    // Every seat's cards report taps through TableInput (the table reports only the human's).
    runner_.Stop("LeadCardTips");
    if (TutorialRunning()) runner_.Start("LeadCardTips", LeadCardTips());
}

Engine::Routine GamePlay::LeadCardTips() {
    WaitPutCardTime = WaitPutCardTimeMax;
    const std::string key = kLeadCardTips;
    bool showing = false;
    while (_match != nullptr &&
           (_match->State == MatchState::PlayTrick || _match->State == MatchState::TrickOver)) {
        // While another scene covers the table the tip is taken away once and the count is paused,
        // not reset, so it goes on from the same value when the table is back on top.
        if (!view_.IsTopScene()) {
            if (showing) view_.RemoveTip(key);
            showing = false;
        } else {
            const Player* me = _match->GetMe();
            const bool humanLeads =
                me != nullptr && _match->TrickStarter == me->PlayerId && me->TableCard < 0;
            if (!humanLeads || TutorialRunning() || view_.TipShowing()) {
                WaitPutCardTime = WaitPutCardTimeMax;
            } else {
                // Time is taken off only on frames that pass the test above; any other frame with
                // the table on top puts it back to 30 seconds. The wait therefore has to be
                // unbroken by another seat's lead, a card put down or a tip.
                WaitPutCardTime -= static_cast<float>(Engine::CurrentTime().deltaTime);
                if (WaitPutCardTime <= 0) {
                    WaitPutCardTime = WaitPutCardTimeMax;
                    view_.ShowTip(key, {}, 0);
                    showing = true;
                }
            }
        }
        co_await Engine::NextFrame();
    }
}

Engine::Routine GamePlay::WaitForTable() {
    if (_match != nullptr && _match->Multiplayer)
        co_await WaitForNetwork();
    else
        co_await WaitForPlaySceneActive();
}

Engine::Routine GamePlay::WaitForPlaySceneActive() {
    co_await Engine::Until([this] { return view_.IsTopScene(); });
}

Engine::Routine GamePlay::WaitForNetwork() {
    // The network coming back wakes nothing: the wait looks again every second while the loop sleeps.
    co_await Engine::UntilPolled(
        [this] {
            const bool reachable =
                options_.networkReachable ? options_.networkReachable() : Platform::IsInternetReachable();
            // All three must hold at the same look: no network dialog, a reachable network and the
            // table on top. Closing the dialog alone does not let the match go on.
            return !view_.NetworkDialogOpen() && reachable && view_.IsTopScene();
        },
        1.0);
}

// ---------------------------------------------------------------------------------------------------------
// Round end, match end
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::RoundOverEffect() {
    view_.ShowRoundBanner(TutorialRunning());
    co_await Engine::Seconds(1.0);
    co_await Engine::Seconds(0.5);
}

Engine::Routine GamePlay::TutorialOver() {
    if (data_ != nullptr) data_->set_playTeamModeTutorial(false);
    Data::GameData::StartRemoteDownloadLater();  // the background downloads begin 5 s after the teaching
                                                 // round
    DetachMatch();  // the finished match goes; PlayRound leaves its flow when this routine returns
    if (record_.newMatch) record_.newMatch();
    co_await Engine::Seconds(0.5);
    // With the callback set, _match stays null and both loops of PlayRound end. Without it,
    // AttachMatch supplies the new match and the outer loop builds a flow for it.
    if (options_.tutorialFinished) {
        options_.tutorialFinished();
    } else {
        // The same table plays the new match: PlayRound (which runs this routine) takes it next.
        AttachMatch();
    }
    // Written last, so that the saved document holds the new match and the cleared teaching flag
    // rather than the finished round.
    WriteDocument();
}

void GamePlay::ShowParterNil() {
    if (_match != nullptr) view_.ShowPartnerNil(_match->NilScore);
}

// ---------------------------------------------------------------------------------------------------------
// The testers' controls
// ---------------------------------------------------------------------------------------------------------

namespace {

// Returning false from here lets each guard report its reason and leave in one statement. A null
// `why` just drops the reason.
bool Refuse(std::string* why, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
}

bool Playing(const TeamMatch& m) {
    return m.State == MatchState::PlayTrick || m.State == MatchState::TrickOver;
}

}  // namespace

bool GamePlay::DebugWin(std::string* why) {
    if (_match == nullptr) return Refuse(why, "no match on the table");
    TeamMatch& m = *_match;
    if (m.Multiplayer) return Refuse(why, "not on the multi-team table");
    if (TutorialRunning() || m.IsTutorialMatch) return Refuse(why, "not in the teaching round");
    if (!Playing(m)) return Refuse(why, "only while the tricks are played");
    Data::Team* us = m.OurTeam;
    Data::Team* them = m.TheirTeam;
    if (us == nullptr || them == nullptr || us->Players.empty()) return Refuse(why, "the match has no teams");

    // All the refusals come before this point, so a false return leaves the match untouched. From
    // here on the routines and the flow must be gone, because the hands are emptied beneath them.
    runner_.StopAll();
    flow_.reset();
    for (auto& c : countdowns_) c.StopCountdown();
    pressed_ = -1;
    dragging_ = false;
    view_.SetHintBtnActive(false);

    // The tricks still to play (the open one included) go to a seat of ours that did not bid nil.
    int remaining = 0;
    // A seat that has played to the open trick holds one card fewer but has one on the table. With
    // 5 + 1 for one seat and 6 + 0 for another, both give 6, and the maximum counts the open trick
    // once.
    for (const Player* p : m.Players)
        remaining = std::max(remaining, static_cast<int>(p->HandCards.size()) + (p->TableCard >= 0 ? 1 : 0));
    // The first seat is only the fallback for a team in which nobody bid above zero. If both bid,
    // the later one in the list takes the tricks.
    Player* taker = us->Players.front();
    for (Player* p : us->Players)
        if (p->RoundBid > 0) taker = p;
    for (int i = 0; i < remaining; ++i) taker->WinTrick();
    for (Player* p : m.Players) {
        // The hand is kept both as card numbers and as HandPokers, and the table card also has its
        // own clearing call. All of them are emptied, so that the resumed flow finds no card left
        // to play.
        p->HandCards.clear();
        if (p->HandPokers) p->HandPokers->Clear();
        p->TableCard = -1;
        p->_hintPoker = nullptr;
        p->ClearTableCard();
        p->State = PlayerState::WaitNextTrick;
        if (observer_ != nullptr) observer_->OnSeatNewRound(*p);
    }

    // The least this round adds for us (a nil made only adds; ten bags cost 100) and the most it adds for
    // them (their bid is lost unless already made; a nil of theirs still standing is made).
    const int bagPenalty = m.SandbagEnabled ? 100 * (us->Sandbag / 10) : 0;
    const int ourGain = us->RoundScore + us->NilScore - bagPenalty;
    // For a missed bid of 4 and a nil still standing worth 100, this gives -40 + 100 = 60. A blind
    // nil counts double, which would make it 160.
    int theirGain = (them->MeetBid ? them->RoundScore : -10 * them->RoundBid) + them->NilScore;
    for (const Player* p : them->Players)
        if (p->RoundBid == 0 && p->RoundTricks == 0) theirGain += m.NilScore * (p->BlindNil ? 2 : 1);
    // Suppose the match point is 500, they have 470 and may gain 60: the target is 531, one more
    // than they can reach. A negative gain counts as 0, since the target must also beat their
    // present score.
    const int target = std::max(m.MatchPoint, them->MatchScore + std::max(theirGain, 0) + 1);
    // The coming scoring still adds this round, so its gain is taken off first: for a target of
    // 531 and a gain of 50 the score is set to 481. The maximum keeps a score that is already
    // higher.
    us->MatchScore = std::max(us->MatchScore, target - ourGain);
    // TrickOver with empty hands is the state after a round's last trick, so the flow made by
    // StartPlayRound goes on to the scoring instead of dealing.
    m.State = MatchState::TrickOver;
    Platform::LogInfo("GamePlay", "the testers' win: " + std::to_string(remaining) +
                                      " tricks to our team, the round is scored now");
    StartPlayRound();
    return true;
}

bool GamePlay::ReplayPlayedCardsTip(std::string* why) {
    if (_match == nullptr) return Refuse(why, "no match on the table");
    if (!Playing(*_match)) return Refuse(why, "only while the tricks are played");
    if (!options_.cardRegisterBtn) return Refuse(why, "the played-cards register is off");
    if (view_.TipShowing()) return Refuse(why, "a tip is showing");
    // A static function is used because its `self` argument is copied into the coroutine's frame.
    // A capturing lambda would leave the routine reading captures of a closure that is destroyed
    // when this method returns.
    struct Tip {
        static Engine::Routine Run(GamePlay* self) {
            co_await self->view_.PlayedCardsTutorial(*self->_match);
        }
    };
    runner_.Start("PlayedCardsTip", Tip::Run(this));
    return true;
}

void GamePlay::RoundOver(std::shared_ptr<Data::TeamRoundResult> result) {
    view_.ToggleMenuButton(false);
    view_.ToggleNewGameButton(false);
    view_.SetCardRegisterActive(false, false);
    // The result screen can keep the callback longer than the driver lives. The weak pointer is
    // copied into the callback and expires with alive_, so it is tested before anything is reached
    // through `this`.
    std::weak_ptr<bool> alive = alive_;
    ShowResult(*result, false, [this, alive] {
        // The button may also be tapped after the match was left or replaced. The result then
        // belongs to another flow, and continuing the present one would skip its steps, so the tap
        // is ignored.
        if (alive.expired() || _match == nullptr || !flow_ || &flow_->Match() != _match) return;
        flow_->ContinueAfterRoundResult();
    });
}

std::function<void()> GamePlay::ShowResult(const Data::TeamRoundResult& result, bool matchOver,
                                           std::function<void()> next) {
    // The button and the automatic continuation hold copies of `run` that share this one function,
    // so whichever comes first uses it up for both.
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    std::function<void()> run = [once] {
        if (!*once) return;
        // Moved out and cleared before the call, so that a nested or second call finds it empty.
        // The local copy also keeps the function alive while it runs.
        auto f = std::move(*once);
        *once = nullptr;
        f();
    };
    view_.ShowRoundResult(result, matchOver, run);
    // Zero is a valid delay and continues by itself; only a negative value leaves the result to
    // the player's button.
    if (options_.autoContinueResults >= 0)
        runner_.Start("AutoContinue", AutoContinue(this, std::make_shared<std::function<void()>>(run)));
    return run;
}

Engine::Routine GamePlay::AutoContinue(GamePlay* self, std::shared_ptr<std::function<void()>> next) {
    co_await Engine::Seconds(self->options_.autoContinueResults);
    // The screen closes before the continuation runs, so that whatever the continuation opens does
    // not meet the old result. If closing were to run the callback too, the shared function would
    // still run once.
    self->view_.CloseRoundResult();
    (*next)();
}

void GamePlay::MatchOver(std::shared_ptr<Data::TeamRoundResult> result) {
    view_.ToggleMenuButton(false);
    view_.ToggleNewGameButton(false);
    view_.SetCardRegisterActive(false, false);
    std::weak_ptr<bool> alive = alive_;
    ShowResult(*result, true, [this, alive] {
        if (alive.expired()) return;
        // Read now, because DetachMatch on the next line clears the pointer and openNextMatch
        // still needs to know the kind of table.
        const bool multiplayer = _match != nullptr && _match->Multiplayer;
        DetachMatch();  // the finished match goes; PlayRound ends at its next step
        if (record_.newMatch) record_.newMatch();
        if (options_.openNextMatch) {
            options_.openNextMatch(multiplayer);
            return;
        }
        struct Next {
            static Engine::Routine Run(GamePlay* self) {
                co_await Engine::Seconds(0.5);  // the play screen's TransitionDelay
                // The old PlayRound is stopped before the new match is attached, so that it cannot
                // take up the new match beside the routine started below.
                self->runner_.Stop("PlayRound");
                self->AttachMatch();
                self->StartPlayRound();
            }
        };
        runner_.Start("NextMatch", Next::Run(this));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Redeal
// ---------------------------------------------------------------------------------------------------------

void GamePlay::RestartRound() {
    // Everything stops first, so that no seat or animation acts on the hands while they are dealt
    // again. The flow is kept, unlike in LeaveMatch, because RestartRoundInner needs it for the
    // redeal.
    runner_.StopAll();
    runner_.Start("RestartRoundInner", RestartRoundInner());
}

Engine::Routine GamePlay::RestartRoundInner() {
    // A redeal needs the flow that belongs to the match on the table. If either is gone or they do
    // not match, nothing is dealt and play is not started again.
    if (_match == nullptr || !flow_ || &flow_->Match() != _match) co_return;
    flow_->Redeal();
    co_await Engine::NextFrame();
    // This builds a new flow on the same match, without the restore path, and continues from the
    // state that Redeal left.
    StartPlayRound();
}

}  // namespace Spades::Misc
