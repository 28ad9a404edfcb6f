#pragma once
// SceneTable: the play screen as the match driver and the records see it.
//
// It implements TableView (what the driver asks of the table) and Data::TableObserver (what the records
// tell the table) on top of a play screen and its PlayTable. It keeps no game state of its own beyond the
// press in progress: seats, cards and scores are read from the match the screen shows.
//
// Coordinates given to and taken from the driver are world scene units (y up), as everywhere in the
// engine.
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "play/TableView.h"
#include "rules/TableObserver.h"

namespace Spades::Scenes {
class PlayScene;
}

namespace Spades::Misc {

class PokerView;

class SceneTable : public TableView, public Data::TableObserver {
  public:
    explicit SceneTable(Scenes::PlayScene& scene);
    ~SceneTable() override;
    SceneTable(const SceneTable&) = delete;
    SceneTable& operator=(const SceneTable&) = delete;

    // The text of a seat's bid dots for the match as it stands.
    std::string BidDotsText(const Data::Player& seat) const;
    int PressedCard() const { return pressedCard_; }
    // The table background was tapped.
    void BackgroundClicked() {
        if (input_) input_->OnBackgroundClick();
    }

    // ---- TableView ----
    bool IsTopScene() const override;
    bool NetworkDialogOpen() const override;
    void SetInput(TableInput* input) override { input_ = input; }
    void ToggleMenuButton(bool clickable) override;
    void ToggleNewGameButton(bool clickable) override;
    void SetHintBtnActive(bool active) override;
    void ToggleHint(bool mask) override;
    void SetCardRegisterActive(bool btnActive, bool registerActive) override;
    void UpdateCardRegister(int card) override;
    void SetBagCountersVisible(bool visible) override;
    Engine::Routine WaitPlayerEffect() override;
    void RemoveRoundStartEffect() override;
    void SetSeatOrder(int dealerBeneath) override;
    double DoTakeCardAnim(int seat, int no, int dealerSeat, double delay) override;
    double TurnCards(int count) override;
    void SetHumanCardsFaceUp(bool faceUp) override;
    void ToggleAvailableSuit(int seat, const std::vector<int>& playable, bool forceUnavailable,
                             bool anim) override;
    void LayoutHand(int seat, bool anim) override;
    void ShowBidPop(int seat, const std::string& text, bool playSound, bool anim) override;
    double DoBidFlyAnim(int seat) override;
    void UpdateBidDots(int seat, const std::string& text, bool visible, bool pop) override;
    void SetNilBadge(int seat, bool visible, bool bust) override;
    Engine::Routine ShowBidDialog(Data::Match& match, Data::Player& human, int recommendBid, int maxBid,
                                  BidDialogCallbacks callbacks) override;
    void ShowHint(int card) override;
    void CancelHint(int card) override;
    void ClearHintGlow(int card) override;
    void Shake(int card) override;
    void MoveCardTo(int card, Engine::Vec2 point) override;
    Engine::Vec2 CardPosition(int card) const override;
    float TableSlotY() const override;
    double ReturnToHand(int card) override;
    void RaiseHumanHand(bool raised) override;
    void SetSlotPulse(bool on) override;
    void PlaySound(const std::string& name) override;
    void ShowTip(const std::string& key, const std::vector<std::string>& args, double seconds) override;
    void ShowReason(int seat, int card, const std::string& text) override;
    bool TipShowing() const override;
    void ClearMessages() override;
    void RemoveTip(const std::string& key) override;
    Engine::Routine ShowTutorialWelcome() override;
    double TeamBidMeetTutorial(const Data::TeamMatch& match) override;
    Engine::Routine PlayedCardsTutorial(const Data::TeamMatch& match) override;
    void ShowPartnerNil(int nilScore) override;
    void ShowCountdown(int seat, bool visible, const std::string& text) override;
    void SetTurnMarker(int seat, bool on) override;
    double ShowRoundBanner(bool tutorial) override;
    void ShowRoundResult(const Data::TeamRoundResult& result, bool matchOver,
                         std::function<void()> onContinue) override;
    void CloseRoundResult() override;
    void UpdateBoard(bool clear) override;
    void UpdateBag(bool clear) override;

    // ---- Data::TableObserver ----
    void OnSeatAssigned(Data::Player& seat) override;
    void OnSitDown(Data::Player& seat) override;
    void OnSeatNewRound(Data::Player& seat) override;
    void OnClearSeats(Data::Match& match) override;
    void OnCardsOrdered(Data::Player& seat, bool dealing) override;
    void OnCountdownStopped(Data::Player& seat, bool clearDesk) override;
    void OnSpadesBroken(Data::Match& match, Data::Poker& card, float delay) override;
    void OnHumanCardPlayed(Data::Match& match, Data::Poker& card) override;
    void OnCardPut(Data::Match& match, Data::Poker& card) override;
    void OnTrickWon(Data::Player& seat, bool nilFailed) override;
    float PlayCardFlight(Data::Player& seat, Data::Poker& card, float delay, bool isBig) override;
    void OnBiggestRecalculated(Data::Match& match, Data::Poker* biggest) override;
    float CollectCardFlight(Data::Player& seat, Data::Player* winner, int order) override;
    float OnBoardChanged(Data::Team& team, const Data::BoardLines& lines, bool pulse) override;
    float OnBoardNewRound(Data::Team& team, const Data::BoardLines& lines, bool grow) override;
    void OnBoardsAssigned(Data::Match& match) override;
    void OnBoardsShown(Data::Match& match) override;

  private:
    void BindHumanCard(PokerView& card);
    // A computer seat's card on the table: held down for kLongPress seconds, it asks why it was played.
    void BindTableCard(PokerView& card);
    // The match the records speak of becomes the one the screen shows.
    void Bind(Data::Match* match);
    bool Tutorial() const;
    Data::Match* CurrentMatch() const;
    Scenes::PlayScene& scene_;
    TableInput* input_ = nullptr;
    int pressedCard_ = -1;
    int heldTableCard_ = -1;  // a computer card on the table under the pointer
    double heldFor_ = 0;
    std::vector<std::string> reasonsShown_;
    static constexpr double kLongPress = 0.5;
    static constexpr double kReasonSeconds = 6.0;
    static constexpr float kReasonY = 480.f;  // above the middle of the table, in canvas units
    Engine::App::CallbackId frame_ = 0;
    Engine::App::CallbackId events_ = 0;
};

}  // namespace Spades::Misc
