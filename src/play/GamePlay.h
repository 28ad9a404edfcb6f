#pragma once
// GamePlay: the match driver of the play screen, and the seats' routines at the table.
//
// It runs the match flow (rules/MatchFlow: the order of steps every driver runs) on its own RoutineRunner
// until the screen goes away, and adds the table's part of each step: it shows the step through the
// TableView and waits exactly as long as the table's animations take. The seats act through the seat
// routines below (MakeBid, SeatPlayTrick, the human's taps and drags, the hint, the countdown of the
// multi-team table). After every trick and at the end of every round the saved-state document is written
// (the flow's save points), so that a match resumes where it stopped.
//
// The headless driver (ai/HeadlessMatch) runs the same flow: one seed gives the same deals, bids and cards
// here as in `spades-cli play`.
//
// Section index:
//   GamePlayRecord / GamePlayOptions / GamePlayListener   what the driver is given and tells
//   GamePlay                                              the table's part of the flow, seat routines, input
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Routine.h"
#include "play/TableView.h"
#include "play/UICountdown.h"
#include "rules/MatchFlow.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {
class GameData;
class SavePoints;
class TableObserver;
}  // namespace Spades::Data

namespace Spades::Misc {

// The per-mode record the driver plays: its match (made on first demand), its seat list, and starting a
// new match in it.
struct GamePlayRecord {
    std::function<Data::TeamMatch*()> match;
    std::function<std::vector<Data::Player*>()> seats;
    std::function<void()> newMatch;

    // The current record of the saved-state document (made on first demand).
    static GamePlayRecord FromGameData(Data::GameData& data);
};

struct GamePlayOptions {
    // The advice plays the human's seat (bids and cards, as the countdown would): the demo and the
    // headless runs.
    bool autoplay = false;
    // How long the advice "thinks" before it plays the human's card in autoplay.
    double autoplayThink = 0.5;
    // Autoplay: the round and match results continue by themselves after this many seconds (< 0: they
    // wait for the player's button).
    double autoContinueResults = -1;
    // Table settings (the saved state's PlayingHint and CardRegisterBtn; filled from GameData when given).
    bool playingHint = true;
    bool cardRegisterBtn = true;
    // Internet reachability for the multi-team table; absent: the platform's.
    std::function<bool()> networkReachable;
    // Writes the content cache state (remote bundles' hash record) before the document; may be absent.
    std::function<void()> flushContentCache;
    // The document write; absent: GameData::SaveInBackground() when a GameData is given, else nothing.
    std::function<void()> writeDocument;
    // After the match result's continuation: the record has a new match; `multiplayer` tells which play
    // screen to open (the opener waits the play screen's TransitionDelay itself). Absent: the driver waits
    // 0.5 s and plays the new match on the same table.
    std::function<void(bool multiplayer)> openNextMatch;
    // The driver's match changed (started, replaced by a new one, or gone: nullptr); the screen shows it.
    std::function<void(Data::TeamMatch*)> matchChanged;
    // The tutorial match is over (its banner has played; the record has a new match). Absent: as above.
    std::function<void()> tutorialFinished;
};

// What the driver tells about the match as it goes (the trace, tests): the match flow's events, the same
// as the headless driver's.
using GamePlayListener = Data::MatchFlowListener;

class GamePlay : public Engine::Component, public TableInput {
  public:
    static constexpr float WaitPutCardTimeMax = 30.f;
    static constexpr double kCountdownTime = 16.0;
    static constexpr double kComputerPlayDelay = 0.3;
    static constexpr double kBidWait = 0.6;
    static constexpr double kDragStart = 0.2;   // scene units the pointer must move before a drag starts
    static constexpr double kReleaseBelow = 2;  // a card released this far below the table slot goes back
    static constexpr double kTipTime = 2.0;
    static constexpr const char* kLeadCardTips = "lead_card_tips";

    // The driver of the play screen that is open; set when made, cleared when destroyed.
    static GamePlay* Instance;

    // `data`: the saved-state document (counters, settings, writes); may be null (tests without a
    // document). `observer`: the table's side of the records (installed on the match); may be null.
    GamePlay(TableView& view, GamePlayRecord record, Data::GameData* data, Data::TableObserver* observer,
             GamePlayOptions options = {});
    ~GamePlay() override;
    GamePlay(const GamePlay&) = delete;
    GamePlay& operator=(const GamePlay&) = delete;

    void AddListener(GamePlayListener* listener);
    void RemoveListener(GamePlayListener* listener);
    Data::TeamMatch* Match() const { return _match; }
    TableView& View() const { return view_; }
    const GamePlayOptions& Options() const { return options_; }

    // ---- driver ------------------------------------------------------------------------------------------
    // Starts a new match or resumes the saved one.
    void OnStart();
    void StartPlayRound();
    void StopPlayround();
    // The running match is about to be replaced (a new match from the menu or a dialog): every routine
    // stops and the driver lets go of the match before it is destroyed.
    void LeaveMatch();
    // The menu's table settings: the hint button and the played-cards register follow at once while the
    // tricks are played, and from then on.
    void ApplyTableSettings(bool playingHint, bool cardRegisterBtn);
    // Deals the current round again (the rewarded redeal).
    void RestartRound();
    // The hint button's action.
    void Hint();
    void SetHintBtnActive(bool active);
    void ToggleHint(bool mask);
    bool IsRunning() const;

    // The match flow on the current match (a saved match is repaired first); when the table's match is
    // replaced (the teaching round is over), it goes on with the new one.
    Engine::Routine PlayRound(bool restore = false);
    // The table's part of one step of the flow: its waits, pictures and the seats' acts.
    Engine::Routine Perform(Data::FlowStep step);
    Engine::Routine TurnCards();
    Engine::Routine WaitForPlaySceneActive();
    Engine::Routine WaitForNetwork();
    // The deal's flights, the human's cards turning (unless blind nil is offered).
    Engine::Routine DealEffect();
    // The round banner and its waits (1 s, 0.5 s).
    Engine::Routine RoundOverEffect();
    // The teaching round is over: its flag is cleared, the record starts a real match, which the next play
    // screen (or this table) plays.
    Engine::Routine TutorialOver();
    Engine::Routine RestartRoundInner();
    // The lead-card reminder of the tutorial (silent while the tutorial runs, as it is only started then).
    Engine::Routine LeadCardTips();
    // The partner-nil explanation; nothing in the match calls it (the table's controls may).
    void ShowParterNil();

    // ---- the testers' controls (the debug menu) ----------------------------------------------------------
    // The match ends at once as won, through the round's scoring and the match result screen as after any
    // won match: every card still held or on the table goes, the tricks they would have made count for
    // the player's team (a seat of it that did not bid nil takes them), and the team's match score is
    // raised so that this round's scoring puts it at the match point and ahead of the other team. Only
    // during the tricks of a partnership match against the computer (not the teaching round); false with
    // the reason otherwise, and nothing changes.
    bool DebugWin(std::string* why = nullptr);
    // The played-cards register's teaching tip again, pointing at the register button (during the tricks,
    // with the register on); false with the reason otherwise. The tip's done flag is left as it is.
    bool ReplayPlayedCardsTip(std::string* why = nullptr);

    void RoundOver(std::shared_ptr<Data::TeamRoundResult> result);
    void MatchOver(std::shared_ptr<Data::TeamRoundResult> result);

    // ---- seats -------------------------------------------------------------------------------------------
    Engine::Routine MakeBid(Data::Player& seat);
    // The seat's turn (Player.PlayTrick).
    Engine::Routine SeatPlayTrick(Data::Player& seat);
    // The human's choice from the bid dialog.
    void HumanBid(Data::Player& seat, int bid, bool blindNil);
    // Plays a card of the seat (data steps and the table's flight); returns the seconds to wait.
    float PutCard(Data::Player& seat, Data::Poker* card, float delay);
    void ToggleAvailableSuit(Data::Player& seat, bool forceUnavailable, bool anim);
    void ShowBidPop(Data::Player& seat, bool playSound, const std::optional<std::string>& text, bool anim);
    double DoBidFlyAnim(Data::Player& seat);
    void UpdateBidDots(Data::Player& seat, bool pop = false);
    void StartPlayCardCountdown(Data::Player& seat);
    void StopPlayCardCountdown(Data::Player& seat, bool clearDesk);
    const UICountdown& Countdown(int seat) const { return countdowns_[seat & 3]; }
    // The human's tap on a card (card index).
    void OnPokerClick(int card);
    // The human's hint (Player.Hint) and its cancellation.
    void SeatHint();
    void CancelHint();

    // TableInput
    void OnCardPress(int card, Engine::Vec2 point) override;
    void OnCardDrag(int card, Engine::Vec2 point) override;
    void OnCardRelease(int card, Engine::Vec2 point) override;
    void OnBackgroundClick() override;
    void OnFocusLost() override;
    // The reason of a computer seat's card on the table, in the player's language (WhyReason.cpp).
    void OnTableCardLongPress(int card) override;

    float WaitPutCardTime = WaitPutCardTimeMax;

  private:
    bool TutorialRunning() const;
    Engine::Routine WaitForTable();
    void WriteDocument();
    void SetButtonsForPlay();
    Data::Poker* HumanCard(int card) const;
    std::vector<int> HandOrder(const Data::Player& seat) const;
    void AttachMatch();
    void DetachMatch();
    static Engine::Routine CountdownTicker(GamePlay* self, int seat);
    static Engine::Routine LowerHandLater(GamePlay* self, double delay);
    static Engine::Routine AutoContinue(GamePlay* self, std::shared_ptr<std::function<void()>> next);
    // The result's continuation, run at most once (by the button or by autoplay).
    std::function<void()> ShowResult(const Data::TeamRoundResult& result, bool matchOver,
                                     std::function<void()> next);
    double Now() const;

    TableView& view_;
    GamePlayRecord record_;
    Data::GameData* data_;
    Data::TableObserver* observer_;
    GamePlayOptions options_;
    Data::TeamMatch* _match = nullptr;
    std::vector<GamePlayListener*> listeners_;
    // The flow of the current match and its save points; the flow is made again for every match.
    std::unique_ptr<Data::SavePoints> savePoints_;
    std::unique_ptr<Data::MatchFlow> flow_;
    std::uint64_t dispatchFrame_ = 0;
    std::array<UICountdown, 4> countdowns_{};
    std::shared_ptr<Data::TeamRoundResult> lastResult_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The human's press and drag.
    int pressed_ = -1;
    Engine::Vec2 pressPoint_{};
    bool dragging_ = false;
    double dragStart_ = 0;
    bool pulsing_ = false;
    bool releasedDragged_ = false;  // the card being reported was dragged
    Engine::Vec2 releasePoint_{};

    // Last member: its routines die before everything they use.
    Engine::RoutineRunner runner_;
};

}  // namespace Spades::Misc
