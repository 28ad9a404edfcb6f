// The match driver's routines: start, the main loop, new match, introduction, deal, bidding, one trick,
// the end of a trick and of a round, the redeal and the resume of a saved match.
#include "play/GamePlay.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TableObserver.h"
#include "save/Game.h"
#include "save/GameData.h"
#include "save/Resume.h"

namespace Spades::Misc {

using Data::MatchState;
using Data::Player;
using Data::PlayerState;
using Data::TeamMatch;

GamePlay* GamePlay::Instance = nullptr;

namespace {
constexpr std::string_view kRestoreTag = "RestoreMatch";

bool AnyHoldsCards(const TeamMatch& m) {
    return std::any_of(m.Players.begin(), m.Players.end(),
                       [](const Player* p) { return !p->HandCards.empty(); });
}
}  // namespace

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
    if (data_ != nullptr) {
        options_.playingHint = data_->PlayingHint;
        options_.cardRegisterBtn = data_->CardRegisterBtn;
    }
    view_.SetInput(this);
}

GamePlay::~GamePlay() {
    *alive_ = false;
    runner_.StopAll();
    view_.SetInput(nullptr);
    if (_match != nullptr && _match->Observer == observer_) _match->Observer = nullptr;
    if (Instance == this) Instance = nullptr;
}

void GamePlay::AttachMatch() {
    _match = record_.match ? record_.match() : nullptr;
    if (_match != nullptr) _match->Observer = observer_;
    if (options_.matchChanged) options_.matchChanged(_match);
}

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

void GamePlay::Emit(const std::function<void(GamePlayListener&)>& f) {
    for (GamePlayListener* l : listeners_) f(*l);
}

void GamePlay::WriteDocument() {
    if (options_.flushContentCache) options_.flushContentCache();
    if (options_.writeDocument)
        options_.writeDocument();
    else if (data_ != nullptr)
        Data::GameData::Save();
}

bool GamePlay::IsRunning() const {
    return runner_.Count() > 0;
}

// ---------------------------------------------------------------------------------------------------------
// Start and main loop
// ---------------------------------------------------------------------------------------------------------

void GamePlay::OnStart() {
    AttachMatch();
    if (_match == nullptr) {
        Platform::LogError("GamePlay", "no match to play");
        return;
    }
    if (data_ != nullptr && data_->playTutorialFlagValue() && data_->ShouldRunTutorial())
        _match->State = MatchState::NewMatch;

    const bool playing = _match->State == MatchState::PlayTrick || _match->State == MatchState::TrickOver;
    view_.SetHintBtnActive(options_.playingHint && playing);
    view_.SetCardRegisterActive(options_.cardRegisterBtn && playing, false);
    const bool pastBid = _match->State > MatchState::WaitBid;
    view_.ToggleMenuButton(pastBid);
    view_.ToggleNewGameButton(pastBid);

    if (_match->State == MatchState::NewMatch) {
        StartPlayRound();
    } else {
        Platform::LogInfo(kRestoreTag, "开始恢复游戏，当前状态" + Data::ToString(_match->State));
        runner_.Start("RestoreMatch", RestoreMatch());
    }
}

void GamePlay::StartPlayRound() {
    runner_.Start("PlayRound", PlayRound());
}

void GamePlay::StopPlayround() {
    runner_.StopAll();
}

void GamePlay::LeaveMatch() {
    runner_.StopAll();
    for (auto& c : countdowns_) c.StopCountdown();
    if (_match != nullptr && _match->Observer == observer_) _match->Observer = nullptr;
    DetachMatch();
}

void GamePlay::ApplyTableSettings(bool playingHint, bool cardRegisterBtn) {
    options_.playingHint = playingHint;
    options_.cardRegisterBtn = cardRegisterBtn;
    const bool playing = _match != nullptr &&
                         (_match->State == MatchState::PlayTrick || _match->State == MatchState::TrickOver);
    if (!playing) return;
    view_.SetHintBtnActive(playingHint);
    view_.SetCardRegisterActive(cardRegisterBtn, false);
}

Engine::Routine GamePlay::PlayRound() {
    while (true) {
        TeamMatch* m = _match;
        if (m == nullptr) co_return;
        const MatchState before = m->State;
        const std::uint64_t frame = Engine::CurrentTime().frame;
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
                co_await PlayTrick();
                break;
            case MatchState::TrickOver:
                co_await TrickOver();
                break;
            case MatchState::RoundOver:
            case MatchState::MatchOver:
            default:
                co_await Engine::NextFrame();
                break;
        }
        // A step that ended at once without moving the match on (a seat that could not play) is tried again
        // on the next frame, never in a loop within one frame.
        if (_match == m && m->State == before && Engine::CurrentTime().frame == frame)
            co_await Engine::NextFrame();
    }
}

// ---------------------------------------------------------------------------------------------------------
// New match, introduction, deal
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::NewMatch() {
    TeamMatch& m = *_match;
    m.NewMatch();
    m.TrickStarter.clear();
    if (m.Players.empty())
        m.PlayerJoin(record_.seats ? record_.seats() : std::vector<Player*>{});
    else
        m.AssignSeat();
    m.State = MatchState::WaitPlayer;
    view_.ToggleMenuButton(false);
    view_.ToggleNewGameButton(false);
    Emit([&](GamePlayListener& l) { l.OnMatchStarted(m, false); });
    co_await Engine::NextFrame();
}

Engine::Routine GamePlay::WaitPlayer(bool restore) {
    TeamMatch& m = *_match;
    view_.SetBagCountersVisible(m.SandbagEnabled);
    for (Player* p : m.Players) {
        p->SitDown();
        p->RecordOthers();
    }
    if (restore) {
        view_.RemoveRoundStartEffect();
        co_return;
    }
    co_await view_.WaitPlayerEffect();
    m.State = MatchState::DealCards;
    m.NewRound();
}

std::vector<int> GamePlay::HandOrder(const Player& seat) const {
    std::vector<int> out;
    if (seat.HandPokers) seat.HandPokers->EachPoker([&](Data::Poker* p) { out.push_back(p->Index); });
    return out;
}

Engine::Routine GamePlay::DealCards(bool restore) {
    TeamMatch& m = *_match;
    if (!restore) m.DealCards();
    const bool sortDesc = Data::MatchSettings::Current().SortCardsDesc();
    const bool pastBid = m.State > MatchState::WaitBid;
    m.EachPlayer([&](Player* p) {
        p->OrderCards(!restore, sortDesc);
        if (restore && pastBid)
            ToggleAvailableSuit(*p, false, false);
        else
            view_.LayoutHand(p->PlayerIndex, false);
    });
    if (restore) {
        m.ReCalcBiggestPoker();
        co_return;
    }
    Emit([&](GamePlayListener& l) { l.OnDealt(m); });

    const Player* starter = m.GetRoundStarter();
    const int dealer =
        starter != nullptr && starter->Previous != nullptr ? starter->Previous->PlayerIndex : 3;
    view_.SetSeatOrder(dealer);
    double deal = 0;
    for (int n = 0; n < 13; ++n) {
        for (int s = 0; s < 4 && s < static_cast<int>(m.Players.size()); ++s) {
            if (n >= static_cast<int>(m.Players[s]->HandCards.size())) continue;
            deal = std::max(deal, view_.DoTakeCardAnim(s, n, dealer, (s + 4 * n) * 0.03));
        }
    }
    co_await Engine::Seconds(deal);

    if (!Data::MatchSettings::Current().BlindNil()) co_await TurnCards();
    view_.SetSeatOrder(-1);
    const float boards = m.DealCardsCompleted();
    co_await Engine::Seconds(boards + 0.2);
}

Engine::Routine GamePlay::TurnCards() {
    const Player* me = _match != nullptr ? _match->GetMe() : nullptr;
    const int count = me != nullptr ? static_cast<int>(me->HandCards.size()) : 0;
    const double d = view_.TurnCards(count);
    co_await Engine::Seconds(d);
}

// ---------------------------------------------------------------------------------------------------------
// Bidding
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::WaitBid(bool restore) {
    TeamMatch& m = *_match;
    if (m.IsTutorialMatch) {
        // The teaching round: every seat bids the predetermined bid of its seat, at least 1.
        if (!m.SpecifyRoundData) {
            const auto text = m.GetTutorialRound();
            m.SpecifyRoundData.emplace(text ? std::string_view(*text) : std::string_view());
        }
        for (Player* p : m.Players) {
            const auto it = m.SpecifyRoundData->Bids.find(p->PlayerIndex);
            const int bid = std::max(1, it != m.SpecifyRoundData->Bids.end() ? it->second : 1);
            p->RoundBid = bid;
            p->State = PlayerState::WaitPlayTrick;
            p->HaveBid = true;
            if (p->team != nullptr) p->team->Bid(bid);
            Emit([&](GamePlayListener& l) { l.OnBid(m, *p, bid); });
            if (p->IsMe || p->IsPartner) DoBidFlyAnim(*p);
        }
        m.CompleteBid();
        m.State = MatchState::PlayTrick;
        // The welcome dialog; play starts once "next" was tapped.
        co_await view_.ShowTutorialWelcome();
        if (_match != &m) co_return;
        SetButtonsForPlay();
        co_return;
    } else {
        const bool someoneToBid = std::any_of(m.Players.begin(), m.Players.end(), [](const Player* p) {
            return p->State < PlayerState::WaitPlayTrick;
        });
        if (someoneToBid) {
            Player* me = m.GetMe();
            if (Data::MatchSettings::Current().BlindNil() && me != nullptr && !me->HaveDealBlindNil)
                view_.SetHumanCardsFaceUp(false);
            for (Player* p : m.AllPlayers()) {
                if (p->State < PlayerState::WaitPlayTrick)
                    co_await MakeBid(*p);
                else
                    ShowBidPop(*p, false, std::nullopt, !restore);
            }
            for (Player* p : m.Players) view_.SetNilBadge(p->PlayerIndex, p->IsNil(), false);
            m.CompleteBid();
        }
    }

    if (!restore) {
        m.State = MatchState::PlayTrick;
        double longest = 0;
        for (Player* p : m.Players) longest = std::max(longest, DoBidFlyAnim(*p));
        co_await Engine::Seconds(longest);
    } else {
        for (Player* p : m.Players) UpdateBidDots(*p);
    }
    SetButtonsForPlay();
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

// ---------------------------------------------------------------------------------------------------------
// One trick and its end
// ---------------------------------------------------------------------------------------------------------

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
    co_await Engine::Until([this] {
        const bool reachable =
            options_.networkReachable ? options_.networkReachable() : Platform::IsInternetReachable();
        return !view_.NetworkDialogOpen() && reachable && view_.IsTopScene();
    });
}

Engine::Routine GamePlay::PlayTrick() {
    TeamMatch& m = *_match;
    if (m.State != MatchState::PlayTrick) co_return;
    co_await WaitForTable();
    const int tricks = static_cast<int>(m.CurrentRoundTricks.size());
    const int rounds = m.Round;
    // The card-register tip, once, at the start of the second round's second trick (it waits for the
    // player's tap, so autoplay, with nobody to tap, leaves it for a real player).
    if (!options_.autoplay && !TutorialRunning() && data_ != nullptr &&
        !data_->IsTutorialCompleted("PlayedCardsTutorial") && options_.cardRegisterBtn &&
        data_->CardRegisterBtn && !m.Multiplayer && rounds == 2 && tricks == 1) {
        co_await Engine::While([this] { return view_.TipShowing(); });
        co_await view_.PlayedCardsTutorial(m);
        if (data_ != nullptr) data_->CompleteTutorial("PlayedCardsTutorial");
        if (_match != &m || m.State != MatchState::PlayTrick) co_return;
    }
    if (tricks < 13) m.OpenTrickIfNeeded();
    const int trickNumber = static_cast<int>(m.CurrentRoundTricks.size());

    for (Player* seat : m.AllPlayers([](Player* p) { return p->State == PlayerState::WaitPlayTrick; })) {
        if (m.State != MatchState::PlayTrick) break;
        co_await WaitForTable();
        if (m.State != MatchState::PlayTrick) break;
        co_await SeatPlayTrick(*seat);
    }
    if (m.State != MatchState::PlayTrick) co_return;
    co_await WaitForTable();
    if (m.State != MatchState::PlayTrick) co_return;

    // A seat that could not play (the advice gave no card) leaves the trick open; it is tried again.
    const bool incomplete = std::any_of(m.Players.begin(), m.Players.end(), [](const Player* p) {
        return p->State != PlayerState::WaitNextTrick;
    });
    if (incomplete) {
        Platform::LogError("GamePlay", "trick " + std::to_string(trickNumber) + " is not complete");
        co_return;
    }

    float d = 0.f;
    m.EachPlayer([&](Player* p) { d = std::max(d, p->TrickOver()); });
    // The made-bid tip, once, in a match's first round when this trick made the player's team's bid.
    Player* trickWinner = m.GetBiggestPokerOwner();
    if (!TutorialRunning() && data_ != nullptr && !data_->IsTutorialCompleted("TeamBidMeetTutorial") &&
        trickWinner != nullptr && trickWinner->team != nullptr && trickWinner->team == m.OurTeam &&
        m.OurTeam->justMeetBid && rounds == 1) {
        co_await Engine::While([this] { return view_.TipShowing(); });
        const double tip = view_.TeamBidMeetTutorial(m);
        data_->CompleteTutorial("TeamBidMeetTutorial");
        if (tricks > 12) co_await Engine::Seconds(tip);
        if (_match != &m) co_return;
    }
    m.TrickOver();
    if (Player* winner = m.GetTrickStarter())
        Emit([&](GamePlayListener& l) { l.OnTrickWon(m, trickNumber, *winner); });
    co_await Engine::Seconds(d);
    // The collect flights have ended: the table cards are gone and every seat waits for the next trick.
    if (_match == &m) m.ClearTrick();
}

Engine::Routine GamePlay::TrickOver() {
    TeamMatch& m = *_match;
    if (std::any_of(m.Players.begin(), m.Players.end(),
                    [](const Player* p) { return p->State == PlayerState::WaitNextTrick; }))
        co_await Engine::NextFrame();
    if (AnyHoldsCards(m)) {
        m.State = MatchState::PlayTrick;
        WriteDocument();
        co_return;
    }
    view_.ToggleMenuButton(false);
    view_.ToggleNewGameButton(false);
    if (m.State != MatchState::TrickOver) co_return;
    co_await Engine::Seconds(0.5);
    for (auto& c : countdowns_) c.StopCountdown();
    m.RoundOver();
    co_await Engine::Seconds(0.5);
    view_.ClearMessages();
    runner_.Stop("LeadCardTips");

    if (data_ != nullptr) data_->RecordRoundEnd(m);
    if (m.OurTeam != nullptr && m.OurTeam->MeetBid) ++m.TeamBidsMet;
    if (m.OurTeam != nullptr && m.OurTeam->RoundTricks > 12) ++m.Shutouts;
    if (m.TheirTeam != nullptr && m.TheirTeam->MeetBid) ++m.OpponentBidsMet;

    auto result = std::make_shared<Data::TeamRoundResult>();
    result->isTutorial = TutorialRunning();
    result->Round = m.Round;
    result->MatchPoint = m.MatchPoint;
    result->GameDiffculty = m.Mode;
    if (data_ != nullptr) result->MatchCount = data_->GetCurrentGame()->MatchCount();
    for (auto& t : m.Teams) {
        result->Teams.push_back(t->Clone());
        t->MatchScoreDisplay = t->MatchScore;
    }
    // The score board takes the new totals once the result record holds the old ones.
    view_.UpdateBoard(false);
    if (m.SandbagEnabled) view_.UpdateBag(false);
    Emit([&](GamePlayListener& l) { l.OnRoundScored(m, *result); });
    lastResult_ = result;

    if (m.State == MatchState::MatchOver) {
        if (data_ != nullptr && !m.IsTutorialMatch) {
            data_->RecordMatchEnd(m);
            result->MatchCount = data_->GetCurrentGame()->MatchCount();
        }
        Emit([&](GamePlayListener& l) { l.OnMatchOver(m); });
        MatchOver(result);
        WriteDocument();
        co_return;
    }
    if (m.State == MatchState::RoundOver) {
        std::weak_ptr<bool> alive = alive_;
        // Named first: a lambda written inside co_await has its captures destroyed twice by GCC 12.
        std::function<void()> showResult = [this, alive, result] {
            if (!alive.expired()) RoundOver(result);
        };
        co_await RoundOverEffect(false, std::move(showResult));
        WriteDocument();
        co_return;
    }
    WriteDocument();
}

// ---------------------------------------------------------------------------------------------------------
// Round end, match end
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::RoundOverEffect(bool /*matchOver*/, std::function<void()> callback) {
    const bool tutorial = TutorialRunning();
    view_.ShowRoundBanner(tutorial);
    co_await Engine::Seconds(1.0);
    co_await Engine::Seconds(0.5);
    if (_match != nullptr) _match->ClearSeats();
    if (!tutorial) {
        if (callback) callback();
        co_return;
    }
    // The teaching round is over: a real match follows.
    if (data_ != nullptr) data_->set_playTeamModeTutorial(false);
    DetachMatch();  // the finished match goes; PlayRound ends when this routine returns
    if (record_.newMatch) record_.newMatch();
    co_await Engine::Seconds(0.5);
    if (options_.tutorialFinished) {
        options_.tutorialFinished();
    } else {
        // The same table plays the new match: PlayRound (which runs this routine) reads it next.
        AttachMatch();
    }
}

void GamePlay::ShowParterNil() {
    if (_match != nullptr) view_.ShowPartnerNil(_match->NilScore);
}

void GamePlay::RoundOver(std::shared_ptr<Data::TeamRoundResult> result) {
    view_.ToggleMenuButton(false);
    view_.ToggleNewGameButton(false);
    view_.SetCardRegisterActive(false, false);
    std::weak_ptr<bool> alive = alive_;
    ShowResult(*result, false, [this, alive] {
        if (alive.expired() || _match == nullptr) return;
        if (_match->State == MatchState::RoundOver) _match->NewRound();
    });
}

std::function<void()> GamePlay::ShowResult(const Data::TeamRoundResult& result, bool matchOver,
                                           std::function<void()> next) {
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    std::function<void()> run = [once] {
        if (!*once) return;
        auto f = std::move(*once);
        *once = nullptr;
        f();
    };
    view_.ShowRoundResult(result, matchOver, run);
    if (options_.autoContinueResults >= 0)
        runner_.Start("AutoContinue", AutoContinue(this, std::make_shared<std::function<void()>>(run)));
    return run;
}

Engine::Routine GamePlay::AutoContinue(GamePlay* self, std::shared_ptr<std::function<void()>> next) {
    co_await Engine::Seconds(self->options_.autoContinueResults);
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
    runner_.StopAll();
    runner_.Start("RestartRoundInner", RestartRoundInner());
}

Engine::Routine GamePlay::RestartRoundInner() {
    TeamMatch& m = *_match;
    m.ClearSeats();
    m.Round -= 1;
    m.NewRound();
    co_await Engine::NextFrame();
    StartPlayRound();
}

// ---------------------------------------------------------------------------------------------------------
// Resume
// ---------------------------------------------------------------------------------------------------------

Engine::Routine GamePlay::RestoreMatch() {
    TeamMatch& m = *_match;
    m.IsTutorialMatch = TutorialRunning();
    if (m.State == MatchState::MatchOver) {
        m.State = MatchState::NewMatch;
        StartPlayRound();
        co_return;
    }
    if (const auto problem = Data::CheckRestoredMatch(m)) {
        // A damaged match is replaced by a new one rather than resumed into a broken table.
        Platform::LogWarn(kRestoreTag,
                          "saved match cannot be resumed (" + *problem + "); starting a new match");
        m.State = MatchState::NewMatch;
        StartPlayRound();
        co_return;
    }
    if (m.Players.empty()) {
        Platform::LogWarn(kRestoreTag, "no seats to restore; starting a new match");
        m.State = MatchState::NewMatch;
        StartPlayRound();
        co_return;
    }
    Platform::LogInfo(kRestoreTag, "AssignSeat");
    m.AssignSeat();
    Emit([&](GamePlayListener& l) { l.OnMatchStarted(m, true); });

    if (m.State > MatchState::WaitPlayer) {
        Platform::LogInfo(kRestoreTag, "WaitPlayer");
        co_await WaitPlayer(true);
    }
    if (m.State == MatchState::RoundOver) {
        // Killed on the round result: the seats are cleared as the round banner would have, then the next
        // round opens.
        m.ClearSeats();
        m.NewRound();
    }
    if (m.State > MatchState::DealCards) {
        Platform::LogInfo(kRestoreTag, "DealCards");
        co_await DealCards(true);
    }
    if (m.State == MatchState::WaitBid) {
        m.RestoreBid(false);
        co_await WaitBid(true);
        StartPlayRound();
        co_return;
    }
    if (m.State == MatchState::PlayTrick || m.State == MatchState::TrickOver) {
        Platform::LogInfo(kRestoreTag, "WaitBid");
        m.RestoreBid(true);
        co_await WaitBid(true);
    }
    if (m.State == MatchState::PlayTrick) {
        std::erase_if(m.CurrentRoundTricks,
                      [](const std::unique_ptr<Data::Trick>& t) { return t->PlayerSteps.empty(); });
        for (Player* p : m.Players) {
            if (p->State == PlayerState::PlayTrick ||
                (p->State == PlayerState::WaitNextTrick && p->TableCard == -1)) {
                Platform::LogInfo(kRestoreTag, "Player at " + std::to_string(p->PlayerIndex) +
                                                   " state from " + Data::ToString(p->State) + " to " +
                                                   Data::ToString(PlayerState::WaitPlayTrick));
                p->State = PlayerState::WaitPlayTrick;
            }
        }
    } else if (m.State == MatchState::TrickOver) {
        if (AnyHoldsCards(m)) {
            for (Player* p : m.Players) p->State = PlayerState::WaitPlayTrick;
            m.State = MatchState::PlayTrick;
        }
    }
    StartPlayRound();
}

}  // namespace Spades::Misc
