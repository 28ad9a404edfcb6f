#pragma once
// The round result screens of the partnership tables.
//
// TeamRoundResultScene (popup, scale-in) shows the two teams' rows of a scored round, counts their totals
// up, swaps the rows when the order changed, announces a won or lost match and continues when the player
// taps its button (on the multi-team table also when its 16-second countdown runs out). Its details
// button opens TeamRoundResultDetailsScene, the score table of the round. With the deal-number option on
// it shows the deal's code, and the score table offers to replay the deal for practice; the result of
// such a practice round says so and goes back to the match (RoundResultHost::PracticeOver).
//
//   TeamRoundResultScene::Show(result, matchOver, host, continuation);
//
// The continuation runs once, after the screen has closed (or after the rating prompt that a first won
// match opens has closed).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "screens/BaseScene.h"

namespace Spades::Data {
struct TeamRoundResult;
class Team;
}  // namespace Spades::Data

namespace Spades::Scenes {

// The advertising steps of the result screen (the placement policy).
class RoundResultAds {
  public:
    virtual ~RoundResultAds() = default;
    // The first consent check is due, or an interstitial would show now: the consent check starts.
    virtual bool ConsentCheckDue() = 0;
    virtual void StartConsentCheck() = 0;
    // An interstitial would show now.
    virtual bool InterstitialDue() = 0;
    // Loads and shows an interstitial: loaded(false) when loading failed, loaded(true) when it shows,
    // closed() when the shown ad is closed.
    virtual void ShowInterstitial(std::function<void(bool loaded)> loaded, std::function<void()> closed) = 0;
    // Shows the banner when the banner policy says so.
    virtual void ShowBannerIfDue() = 0;
};

// Until the ad placement policy exists: no ad is ever due (said once in the log).
class AdPlacementStandIn : public RoundResultAds {
  public:
    bool ConsentCheckDue() override;
    void StartConsentCheck() override {}
    bool InterstitialDue() override;
    void ShowInterstitial(std::function<void(bool)> loaded, std::function<void()>) override;
    void ShowBannerIfDue() override {}

  private:
    void Say();
    bool said_ = false;
};

// What the result screen opens beyond itself.
class RoundResultHost {
  public:
    virtual ~RoundResultHost() = default;
    // The rating prompt (scale-in); `completion` runs when it closes.
    virtual void OpenRating(std::function<void()> completion) = 0;
    virtual RoundResultAds& Ads() = 0;
    // The replay of this round's deal from the score table (only when offered); the result screen has
    // closed by then.
    virtual void ReplayDeal(const Data::TeamRoundResult&) {}
    // The result of a replayed deal's practice round was closed: the game goes back to the match it was
    // replayed from. `continuation` is the screen's own (the next round of the practice match); a host
    // that cannot go back runs it.
    virtual void PracticeOver(std::function<void()> continuation) {
        if (continuation) continuation();
    }
};

// "+120", "0", "-40".
std::string SignedValue(int value);

class TeamRoundResultScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/TeamRoundResultScene";
    static constexpr float Col2EndScale = 0.8f;
    static constexpr float Col3StartScale = 0.8f;
    static constexpr double kCountdown = 16.0;

    // The open result screen, if any.
    static TeamRoundResultScene* Instance();
    // Pops the screen up (scale-in) and starts it; without its layout the continuation runs at once.
    static TeamRoundResultScene* Show(const Data::TeamRoundResult& result, bool matchOver,
                                      RoundResultHost& host, std::function<void()> callback);
    // Closes the open result screen (and its score table) without running its continuation.
    static bool CloseOpen();

    std::shared_ptr<Data::TeamRoundResult> _result;
    std::function<void()> _callback;
    bool matchOver = false;
    bool Countdown = false;
    bool _busy = false;
    bool adShowed = false;
    Engine::NodeHandle detailsScene;

    void OnStart(const Data::TeamRoundResult& result, std::function<void()> callback);
    void OnNextClick();
    void OnDetailsClick();
    void OnTimeOut();
    // Seconds left on the countdown (0 when none runs).
    double TimeLeft() const;
    // The match was won (only meaningful when matchOver).
    bool Won() const;
    // The row of a side ("Row1" is first) and whether the rows swapped places.
    Engine::Node* RowOf(bool ourTeam) const;
    bool Exchanged() const { return exchange_; }
    bool Closed() const { return closed_; }
    // The deal's code (rules/DealCode.h), shown under the rows; Show fills it from the partnership
    // table's round when the deal-number option is on.
    std::string DealCode;
    // The round was a replayed deal's practice round: it says so, and its button goes back to the match.
    bool Practice() const { return practice_; }

    void SetHost(RoundResultHost* host) { host_ = host; }
    void Update(const Engine::FrameTime& time) override;
    void Awake() override;

  private:
    void Fill();
    void FillRow(Engine::Node& row, const Data::Team& team);
    void SetCountdownText(const std::string& text);
    void Continue();
    void Close(std::function<void()> then);
    static Engine::Routine Opening(Engine::NodeHandle self);

    RoundResultHost* host_ = nullptr;
    bool practice_ = false;
    bool exchange_ = false;
    bool closed_ = false;
    bool countdownRunning_ = false;
    double countdownLeft_ = 0;
    Engine::Node* first_ = nullptr;  // rows in their order at the start
    Engine::Node* second_ = nullptr;
    std::string loadingText_;
};

class TeamRoundResultDetailsScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/TeamRoundResultDetailsScene";
    Engine::Color NormalColor{0.23f, 0.16f, 0.1f, 1};
    Engine::Color PositiveColor{0.12f, 0.54f, 0.24f, 1};
    Engine::Color NegativeColor{0.75f, 0.22f, 0.17f, 1};

    void OnStart(const Data::TeamRoundResult& result, bool countdown, double timeLeft,
                 std::function<void()> timeOutCallback);
    void OnCloseClick();
    // The lines shown, top to bottom (their layout names), and a line's two texts.
    std::vector<std::string> ShownLines() const;
    std::pair<std::string, std::string> Line(const std::string& name) const;
    bool LoadingShown() const;
    // The replay button: shown when `offer` is set; tapping it runs `replay`.
    void OfferReplay(std::function<void()> replay);

    void ReadProperties(const nlohmann::json& properties) override;
    void Awake() override;
    void Update(const Engine::FrameTime& time) override;
    void OnDestroyScene() override;

  private:
    void SetLine(const std::string& name, bool shown, int us, int them, int form);
    bool countdown_ = false;
    double left_ = 0;
    std::function<void()> timeOut_;
};

// Registers the layout types ("TeamRoundResultScene", "TeamRoundResultDetailsScene").
void RegisterRoundResultScenes();

}  // namespace Spades::Scenes
