#pragma once
// GameData: everything the player keeps between runs, one instance for the run, written as one JSON
// text (the saved-state document) under the preference key "_________.dat".
//
// Index: members (document order) | class-wide operations | records | statistics | tutorial | styles |
// clocks and hooks. The document's layout and reading rule are in save/DocumentJson.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "save/Game.h"
#include "save/StatisticsData.h"

namespace Platform {
class PrefsStore;
}

namespace Spades::Data {

// The screens that re-skin themselves when a style changes (play screen, menu, customization).
class StyleObserver {
  public:
    virtual ~StyleObserver() = default;
    virtual void OnBackgroundStyleChanged(const std::string& /*style*/) {}
    virtual void OnCardFaceStyleChanged(const std::string& /*style*/) {}
    virtual void OnCardBackStyleChanged(const std::string& /*style*/) {}
};

// Why the player's progress is not being kept at the moment, for the screens to show.
struct SaveProblem {
    enum class Kind {
        None,
        StoreUnavailable,  // the saved game cannot be opened (busy, full disk, I/O error, read-only, a link,
                           // another copy of the game on the same data folder); nothing is replaced
        SaveFailed,        // the last save did not reach the store; the next save tries again
    };
    Kind kind = Kind::None;
    std::string message;  // for the player, English, short: what happened and what is done about it
    std::string detail;   // the cause as the store reported it (logs, tools)
};

// The screens' side of a save problem: shown while it lasts, cleared once a save succeeds again.
class SaveProblemView {
  public:
    virtual ~SaveProblemView() = default;
    virtual void ShowSaveProblem(const SaveProblem& problem) = 0;
    virtual void ClearSaveProblem() = 0;
};

// Text assets by content address (the deal files "TutorialRounds/{0:000}.txt" of the teaching round).
// The composed game hands the content loader's source to GameData::UseTextAssets.
class TextAssetSource {
  public:
    virtual ~TextAssetSource() = default;
    // The text at the address; absent when there is no such asset.
    virtual std::optional<std::string> LoadText(const std::string& address) = 0;
};

class GameData {
  public:
    static constexpr const char* kPrefsKey = "_________.dat";

    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // ---- members, in document order ----
    bool NewInstall = false;  // not stored
    bool ShouldReportUserFunnel = false;
    std::string PlayerId;
    std::string Avatar = "2";
    std::string Nickname;  // "You" in a new document; empty before a stored one is read
    std::string PartnerAvatar = "1";
    int TutorialRound = 1;
    int TotalMatch = 0;
    int TotalRound = 0;
    // currentGame (not stored) and game, multiTeamGame, soloGame: below, private.
    std::unique_ptr<TeamGame> RelaxedHardGame;
    bool RateUs = false;
    int64_t RateScenePopTime = 0;
    int RateScenePopCount = 0;
    int64_t InstallTime = 0;
    int64_t RemoveAdsExpiredTime = 0;
    float PlayTime = 0.f;
    int interstitialAdPlayedCount = 0;
    int64_t lastInterstitialAdTime = 0;
    std::vector<std::string> CompletedTutorials;
    std::unique_ptr<StatisticsData> Statistics;
    bool SoundOn = true;
    bool VibrateOn = true;
    int MatchPoint = 250;
    int MercyScore = -2147483647 - 1;
    bool Sandbag = false;
    bool BlindNil = false;
    bool CardRegisterBtn = true;
    bool BiddingHint = true;
    bool PlayingHint = true;
    bool HardMode = false;
    bool ShowReactions = true;
    bool IndividualBids = true;
    bool RightHanded = true;
    bool SortCardsDesc = false;
    std::string PokerFaceStyle = "1";
    std::string PokerBackStyle = "back1";
    std::string TableStyle = "table1";
    std::string EventTableStyle;
    std::string EventCardFaceStyle;
    std::string EventCardBackStyle;
    std::string themeEventName;
    bool HasThemeEventPreset = false;
    int64_t LastTimeThemeEventPreviewPop = 0;
    float _playTimeRecordPoint = 0.f;  // not stored
    // playTutorialFlag (stored, private) below.
    bool skipTeamGameTutorial = false;
    // Table options of the menu (stored after the members above).
    bool ShowLastTrick = false;   // a tap on the table's centre shows the last completed trick
    int AnimationSpeed = 0;       // 0 normal, 1 fast, 2 instant: the table's waits and flights
    bool TurnMarker = false;      // the ordinary table marks the seat to act
    bool ShowDealNumber = false;  // the round result shows the deal's code; the score table replays it
    // A deal replayed for practice from the score table: the deal text the practice round is dealt from
    // (rules/DealCode.h), and the partnership record's seats and match as they were when the replay began
    // (DocumentJson's match record), where the game returns when the practice round is over. Both empty
    // when no deal is being replayed.
    std::string ReplayDeal;
    std::string ReplayReturn;

    // ---- class-wide operations ----
    // The instance; loaded with LoadFromStorage and InvokeAfterLoad on first use.
    static GameData& Get();
    // The instance if one exists (no load).
    static GameData* Instance();
    // Reads and parses the stored document, or makes a new one. Never fails.
    static std::unique_ptr<GameData> LoadFromStorage();
    // A fresh document: defaults, a new PlayerId, Nickname "You", InstallTime now.
    static std::unique_ptr<GameData> New();
    // Replaces the instance by New() and runs InvokeAfterLoad (does not write).
    static void Reset();
    // Accumulates play time and writes the document into the store, then flushes it. True when the
    // document reached the store. A failure is logged and shown (SaveProblemView); the writes stay
    // pending and every later save tries again (reopening a store that could not be opened, without
    // ever writing over a stored document this run did not read).
    static bool Save();
    // The same write, with the store's commit made on its writer thread (the table's saves after every
    // trick, which must not hold up a frame): true when the document was handed over. Saves reach the
    // store in the order they were made, each whole; a failure is reported by ReportBackgroundSaves and
    // the document stays pending, as with Save.
    static bool SaveInBackground();
    // Reports how the background saves went since the last report (logged and shown as Save does): a
    // failure while the writer's latest attempt failed, a cleared problem once one succeeds. Called by
    // every save and once a frame by the composed game.
    static void ReportBackgroundSaves();
    // Waits until every save made so far is in the store (committing what is still waiting; quitting does
    // it) and reports. False when something could not be stored.
    static bool WaitForSaves();
    // The problem being shown (Kind::None when saves reach the store).
    static SaveProblem CurrentSaveProblem();
    // Saves that failed since the start of the run.
    static int FailedSaveCount();
    // Where problems are shown (non-owning; null for none). A problem already present is shown at once.
    static void SetSaveProblemView(SaveProblemView* view);
    // Drops the instance without saving (restart in place); the next Get() loads again.
    static void DropInstance();

    // The expert-partner setting (the human's partner plays as the expert player, in either difficulty),
    // kept under its own preference key "expert_partner" beside the document. Off until set.
    static bool ExpertPartnerSetting();
    static void SetExpertPartnerSetting(bool on);

    // The preference store the document lives in; the class-wide store unless set (tools, tests).
    static Platform::PrefsStore& Store();
    static void SetStore(Platform::PrefsStore* store);

    std::string ToString();
    void InvokeAfterLoad();
    void CalcPlayTime();

    // ---- records ----
    Game* GetCurrentGame();
    TeamGame* GetTeamGame(bool create);
    TeamGame* GetMultiTeamGame();
    void SwitchToTeamGame();
    void SwitchToMultiTeamGame();
    // Gives a record four new seats: the human's (from PlayerId, Nickname, Avatar) and three computer
    // seats, the partner third (used by new records and by records whose saved seats were damaged).
    void RebuildSeats(TeamGame& record);
    // Replaces the current record's match by a new one (a current record must be set). A practice round
    // under way in that record is finished first (FinishReplay).
    void StartNewMatch();
    // The partnership record as stored, without creating it (may be null).
    TeamGame* teamGame() const { return game.get(); }
    TeamGame* multiTeamGameRecord() const { return multiTeamGame.get(); }
    SoloGame* soloGameRecord() const { return soloGame.get(); }
    int NilScore() const { return MatchPoint == 500 ? 100 : 50; }

    // ---- statistics ----
    // "Hard" gives the hard-mode record; anything else the partnership record as stored (not created).
    // An empty mode takes the Mode of the current record's match.
    TeamGame* GetTeamGameForStatistics(const std::string& mode);
    TeamGame* GetHardTeamGameForStatistics();
    void ResetStatistics();
    // Match end of a partnership match outside the tutorial: Won/Lost, streaks, HighScore, TotalScore.
    void RecordMatchResult(TeamMatch& match, bool won);
    // After a partnership round was scored: TutorialRound += 1 while the tutorial runs, else
    // TotalRound += 1. (The match's own round tallies, TeamBidsMet, Shutouts and OpponentBidsMet, are
    // counted by the driver.)
    void RecordRoundEnd(TeamMatch& match);
    // The driver's step at match end (unless a tutorial match): TotalMatch and the match's tallies into
    // the statistics record of its Mode.
    void RecordMatchEnd(TeamMatch& match);

    // ---- replaying a deal ----
    // A practice round of a replayed deal is under way (or about to be dealt) on the partnership table,
    // and that table is the one being played.
    bool Practicing() const {
        return !ReplayDeal.empty() && (currentGame == nullptr || currentGame == game.get());
    }
    // The partnership record's match has just finished a round (its result is showing): that round's
    // deal can be replayed.
    bool CanReplayDeal();
    // Starts the practice round of the deal just played: the record's seats and match are kept to come
    // back to (a replay from within a practice round keeps the first), the match goes back to the totals
    // it had before that round and is about to deal the same cards to the same seats, led by the same
    // seat. The round's number stays. Says why not (nothing changed) when the deal cannot be replayed.
    std::optional<std::string> BeginReplay();
    // The practice round is over (the save points call it at its end) or abandoned: the seats and match
    // kept by BeginReplay come back as they were, into the same seat, match and team objects where they
    // can (the practice round leaves no trace, in the match or in the statistics). False when no deal
    // was being replayed. A kept record that cannot be read is said in the log; the match then stays as
    // the practice round left it.
    bool FinishReplay();

    // ---- tutorial ----
    void CompleteTutorial(const std::string& name);
    bool IsTutorialCompleted(const std::string& name) const;
    bool ShouldRunTutorial();
    bool playTeamModeTutorial();
    void set_playTeamModeTutorial(bool value) { playTutorialFlag = value; }
    bool playTutorialFlagValue() const { return playTutorialFlag; }
    void SkipTeamGameTutorial();

    // ---- styles ----
    std::string GetAppliedBackgroundStyle() const;
    std::string GetAppliedCardFaceStyle() const;
    std::string GetAppliedCardBackStyle() const;
    void SetBackgroundStyle(const std::string& style, bool eventStyle);
    void SetPokerFaceStyle(const std::string& style, bool eventStyle);
    void SetPokerBackStyle(const std::string& style, bool eventStyle);
    // The address of the card-face picture set of a style ("Poker" + style + "Atlas"), or the theme
    // event's set when the style is the event's card face.
    std::string GetCardFaceAtlas(const std::string& style) const;
    bool IsAdsRemoved() const;

    // ---- clocks and hooks ----
    // UTC ticks (100 ns since 0001-01-01) and the real-time clock (seconds since start); replaceable.
    static int64_t UtcNowTicks();
    static float RealtimeSinceStartup();
    static void SetClocks(std::function<int64_t()> utcTicks, std::function<float()> realtime);
    // Screens that re-skin on a style change (non-owning; remove before destroying).
    static void AddStyleObserver(StyleObserver* observer);
    static void RemoveStyleObserver(StyleObserver* observer);
    // The theme event's card-face name and picture set (theme events; empty when none).
    static void SetThemeEventCardFace(std::string faceName, std::string atlasAddress);
    // Where a skipped tutorial or the end of the teaching round asks for the remote-content download
    // five seconds later: set by the composed game (app/Composition.h); unset, an error is logged.
    static void SetRemoteDownloadStarter(std::function<void()> starter);
    static void StartRemoteDownloadLater();
    // The avatar ids the opponents draw from (the avatar configuration's Robot2Avatars; at least two).
    static void SetRobotAvatars(std::vector<std::string> ids);
    // Where the match reads its deal files (non-owning; the composed game sets it and clears it with
    // nullptr before the source goes). Asked while none is set, the match gets no text and an error is
    // logged naming the address.
    static void UseTextAssets(TextAssetSource* source);
    static TextAssetSource* TextAssets();
    // Deal text held by the debug tool (every new round is dealt from it); empty for none.
    static void SetDebugDealText(std::string text);
    // Converts unix seconds to ticks.
    static int64_t UnixToTicks(double unixSeconds);

  private:
    friend struct DocumentAccess;
    TeamGame* MakeTeamGame(bool multi);

    Game* currentGame = nullptr;              // not stored
    std::unique_ptr<TeamGame> game;           // stored
    std::unique_ptr<TeamGame> multiTeamGame;  // stored
    std::unique_ptr<SoloGame> soloGame;       // stored
    bool playTutorialFlag = true;             // stored
};

class MatchSettings;
// The rules' view of the instance's settings (MatchSettings answered from GameData::Get()), and its
// installation as the current settings (done by GameData::Get and Reset).
MatchSettings& GameDataMatchSettings();
void InstallGameDataSettings();

}  // namespace Spades::Data
