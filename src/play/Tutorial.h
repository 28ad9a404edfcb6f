#pragma once
// The teaching round's tips and the two one-time tips of later matches.
//
// `Tutorial` is the component of the tutorial layout ("Layouts/Tutorial"), which the partnership play
// screen loads while the teaching round is due. It listens to the table: every card put into a trick
// (PutCard) and every trick won (WinTrick) may start one of the three teaching tips, each shown once per
// screen and remembered in the saved state when it has been shown:
//
//   "HighestCardWinTutorial"  the first trick of the round is complete: 1 s, then "tutorial_highest_card_win"
//   "LeadNextTutorial"        the player won a trick (after the first tip): 1 s, then "tutorial_lead_trick"
//   "SpadeTutorial"           a trick was won with a spade (after the first tip): once no tip shows,
//                             0.3 s, then "tutorial_spade" in the table's text style
//
// The later tips run in ordinary matches, called by the match driver: TeamBidMeetTutorial (round 1, the
// player's team has just made its bid) and PlayedCardsTutorial (round 2, second trick: the card register
// is pointed out under a dark mask until the player taps).
//
// `TutorialHand` is the pointing hand of tutorial layouts: it slides between two points forever.
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"

namespace Spades::Data {
class GameData;
class Match;
class Player;
class Poker;
class TeamMatch;
}  // namespace Spades::Data

namespace Spades::Misc {

class Tutorial : public Engine::Component {
  public:
    static constexpr const char* kAddress = "Layouts/Tutorial";
    static constexpr const char* kHighestCardWin = "HighestCardWinTutorial";
    static constexpr const char* kLeadNext = "LeadNextTutorial";
    static constexpr const char* kSpade = "SpadeTutorial";
    static constexpr const char* kTeamBidMeet = "TeamBidMeetTutorial";
    static constexpr const char* kPlayedCards = "PlayedCardsTutorial";
    static constexpr const char* kPlayedCardsMask = "PlayedCardsTutorialMask";
    static constexpr double kTipDelay = 1.0;
    static constexpr double kSpadeDelay = 0.3;
    static constexpr double kTipTime = 3.0;
    static constexpr double kPopTime = 0.3;
    static constexpr float kMaskOpacity = 0.67f;

    // The component of the play screen that is open (set when made, cleared when destroyed).
    static Tutorial* _instance;

    Tutorial();
    ~Tutorial() override;
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    // Every tip is shown again from scratch (the completed list is emptied), then `callback` runs.
    void StartPlay(const std::function<void()>& callback);
    // Starts the tip `name` unless it was started on this screen or is completed; then `args` (when given)
    // runs at once instead.
    void StartTutorial(const std::string& name, const std::function<void()>& args = {});
    // Table hooks: a card was put into the current trick; `winner` took the trick.
    void PutCard(const Data::Match& match, const Data::Poker& poker);
    void WinTrick(const Data::Player& winner);
    // False while the teaching round is not being played; else, for an empty name, whether any tip was
    // started on this screen, otherwise whether that one was.
    bool IsRunning(const std::string& name = {}) const;

    const std::vector<std::string>& RunningTutorials() const { return _runningTutorials; }

    // ---- later tips (ordinary matches) ------------------------------------------------------------------
    // "tutorial_team_bid_meet" with the player's team's round score so far, for 3 s; completes the tip.
    // Returns its length (3).
    static float TeamBidMeetTutorial(const Data::TeamMatch& match);
    // Points at the card-register button `button` of the play screen whose canvas is `canvas` until the
    // player taps; completes the tip.
    static Engine::Routine PlayedCardsTutorial(Engine::NodeHandle canvas, Engine::NodeHandle button);

  private:
    static Engine::Routine HighestCardWin(Tutorial* self);
    static Engine::Routine LeadNext(Tutorial* self);
    static Engine::Routine Spade(Tutorial* self);
    static Data::GameData& Data();

    std::vector<std::string> _runningTutorials;
    // Last member: its routines die before everything they use.
    Engine::RoutineRunner runner_;
};

class TutorialHand : public Engine::Component {
  public:
    // Moves to point1 (at the loop's speed) unless already there, then loops point1 -> point2 -> point1
    // forever, `duration` each way, at constant speed. Points are the node's position (parent space).
    void Play(Engine::Vec2 point1, Engine::Vec2 point2, double duration);
    void Stop();
};

// Registers the "Tutorial" and "TutorialHand" component types for layouts (harmless to repeat).
void RegisterTutorialComponents();

}  // namespace Spades::Misc
