#pragma once
// MatchSettings: the settings and content the rules read while a match runs.
//
// Seam for the saved-state document and the content layer: the rules never include them. Instead they
// read the class-wide current settings, MatchSettings::Current(). The save layer installs an object that
// derives from MatchSettings and answers from its GameData (MatchSettings::SetCurrent(&adapter); pass
// nullptr to return to the built-in defaults). Headless tools may install a PlainMatchSettings.
//
// What reads what:
//   Match::NewMatch        MatchPoint, MercyScore, SandbagEnabled, TutorialRound (nil value 50 while it is 1)
//   Match::NewRound        PlayTeamModeTutorial (IsTutorialMatch), TutorialRound + LoadTextAsset
//                          ("TutorialRounds/{0:000}.txt"), ReplayDealText (a deal replayed for practice),
//                          DebugDealText (the debug tool's pasted deal)
//   TeamMatch::RoundOver   ReplayDealText (a practice round never ends the match), OnTeamMatchOver
//                          (statistics of the record chosen by the match's Mode)
//   driver / table         SortCardsDesc (Player::OrderCards of every seat), BlindNil (the bid dialog)
#include <climits>
#include <optional>
#include <string>

namespace Spades::Data {

class TeamMatch;

class MatchSettings {
  public:
    virtual ~MatchSettings() = default;

    virtual int MatchPoint() const { return 250; }
    // INT_MIN when the mercy rule is off, -200 when on.
    virtual int MercyScore() const { return INT_MIN; }
    virtual bool SandbagEnabled() const { return false; }
    virtual bool BlindNil() const { return false; }
    virtual bool SortCardsDesc() const { return false; }
    // GameData.ExpertPartner: the human's partner plays as the expert player (hard mode gives the
    // opponents the expert player whatever this says).
    virtual bool ExpertPartner() const { return false; }
    // GameData.TutorialRound: 1 until a tutorial round is played; 9999 once skipped.
    virtual int TutorialRound() const { return 1; }
    // GameData.playTeamModeTutorial: the partnership tutorial is being played.
    virtual bool PlayTeamModeTutorial() const { return false; }
    // Deal text held by the debug tool; empty when none.
    virtual std::string DebugDealText() const { return {}; }
    // The deal being replayed for practice (a predetermined-deal text); empty when none. While it is set,
    // every new round is dealt from it and a scored round never ends the match.
    virtual std::string ReplayDealText() const { return {}; }
    bool Practicing() const { return !ReplayDealText().empty(); }
    // The text asset at a content address, absent when there is none (the asset loader).
    virtual std::optional<std::string> LoadTextAsset(const std::string& /*address*/) const {
        return std::nullopt;
    }

    // A partnership match has ended outside the tutorial: the statistics record chosen by the match's
    // Mode ("Hard" -> hard-mode record, else the normal partnership record) takes the result:
    // won -> Won += 1, CurrentWinningStreak += 1; else Lost += 1, CurrentWinningStreak = 0;
    // HighScore = max(HighScore, OurTeam->MatchScore); TotalScore += OurTeam->MatchScore;
    // LongestWinningStreak = max(LongestWinningStreak, CurrentWinningStreak).
    virtual void OnTeamMatchOver(TeamMatch& /*match*/, bool /*won*/) {}

    // The installed settings, or built-in defaults (the values above) when none is installed.
    static MatchSettings& Current();
    // Installs the settings (non-owning; the caller keeps it alive while installed). nullptr = defaults.
    static void SetCurrent(MatchSettings* settings);
};

// Settings held as plain values (tools, tests).
class PlainMatchSettings : public MatchSettings {
  public:
    int matchPoint = 250;
    int mercyScore = INT_MIN;
    bool sandbag = false;
    bool blindNil = false;
    bool sortCardsDesc = false;
    bool expertPartner = false;
    int tutorialRound = 1;
    bool playTeamModeTutorial = false;
    std::string debugDealText;
    std::string replayDealText;

    int MatchPoint() const override { return matchPoint; }
    int MercyScore() const override { return mercyScore; }
    bool SandbagEnabled() const override { return sandbag; }
    bool BlindNil() const override { return blindNil; }
    bool SortCardsDesc() const override { return sortCardsDesc; }
    bool ExpertPartner() const override { return expertPartner; }
    int TutorialRound() const override { return tutorialRound; }
    bool PlayTeamModeTutorial() const override { return playTeamModeTutorial; }
    std::string DebugDealText() const override { return debugDealText; }
    std::string ReplayDealText() const override { return replayDealText; }
};

// Installs settings for a scope and restores the previous ones afterwards.
class ScopedMatchSettings {
  public:
    explicit ScopedMatchSettings(MatchSettings& settings);
    ~ScopedMatchSettings();
    ScopedMatchSettings(const ScopedMatchSettings&) = delete;
    ScopedMatchSettings& operator=(const ScopedMatchSettings&) = delete;

  private:
    MatchSettings* previous_;
};

}  // namespace Spades::Data
