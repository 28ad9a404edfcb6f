#pragma once
// The play screens: PlayScene (the base), PlayScene_Team (the partnership table) and PlayScene_MultiTeam
// (the multi-team table, a partnership table with its own bid dialog and the seats' countdowns).
//
// A play screen shows the table of "Layouts/PlayScene_Team" (or "_MultiTeam"): the felt, the four seats,
// the score board (match point, team scores, bag counters), the two team bid boards, the top menu, the
// hint button and the card register. Its pictures and animations are done by PlayTable (Table()); the
// match driver runs on top of it (started through the TableDriver it was made with, PlayServices.h).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Routine.h"
#include "play/PlayServices.h"
#include "play/TableView.h"
#include "play/table/PlayTable.h"
#include "rules/TableObserver.h"
#include "save/GameData.h"
#include "screens/BaseScene.h"

namespace Spades::Data {
class Match;
class Player;
class TeamMatch;
class Team;
struct TeamRoundResult;
}  // namespace Spades::Data

namespace Spades::Misc {
class GamePlay;
class SceneTable;
}  // namespace Spades::Misc

namespace Spades::Scenes {

class PlayScene : public Quillmere::ScenesManager::BaseScene, public Data::StyleObserver {
  public:
    static constexpr float TransitionDelay = 0.5f;
    static constexpr double kRegisterOpen = 0.3;
    static constexpr double kRegisterClose = 0.2;
    static constexpr float kPlayedAlpha = 0.3f;
    static constexpr double kBannerIn = 0.3;
    static constexpr double kBannerHold = 1.5;
    static constexpr double kBannerOutDelay = 0.1;
    static constexpr double kBannerOut = 0.2;
    // The word of the round's end banner (the teaching round's last says "well done" instead).
    static constexpr const char* kRoundBannerWord = "RoundComplete.png";
    static constexpr double kBoardPulse = 0.45;

    // The play screen that is open (null when none).
    static PlayScene* Instance;

    explicit PlayScene(const Misc::PlayServices& services);
    ~PlayScene() override;

    // The collaborators the screen was made with.
    const Misc::PlayServices& Services() const { return services_; }
    // The screen's match driver (null before the start step and in tables without one).
    Misc::GamePlay* Driver() const;

    Misc::BidPopAnimArgs bidPopAnimArgs;
    Misc::PlayTable& Table() { return *table_; }
    // The screen as the match driver sees it, and as the records tell it (set match->Observer to it).
    Misc::TableView& View();
    Data::TableObserver& Observer();
    Misc::SceneTable& Bridge() { return *view_; }
    Engine::Node* Root() const { return UICanvas(); }
    // The match the screen shows (the driver sets it; the boards read it).
    Data::Match* match = nullptr;
    void SetMatch(Data::Match* m) { match = m; }

    // --- Virtual operations ---------------------------------------------------------------------------
    virtual void UpdateBoard(bool clear) = 0;
    virtual void UpdateBag(bool clear) = 0;
    virtual Engine::Routine WaitPlayerEffect() = 0;
    virtual Engine::Node* LoadBidDialog() = 0;
    // Lifts the score board, the seat frames, the human's hand and the team bid boards above the bid
    // dialog's dim layer; returns the action that puts them back.
    virtual std::function<void()> HighLightBidDialog(Engine::Node* dialog);
    virtual void SetTableStyle(const std::string& style);

    // --- Card register --------------------------------------------------------------------------------
    // One cell (c 0..51) or every cell (c = -1: 1 for cards still to be played, 0.3 for played ones).
    void UpdateCardRegister(int pokerPlayedIndex, float alpha = kPlayedAlpha);
    void SetCardRegisterActive(bool btnActive, bool registerActive);
    // The register button's action: opens or closes the panel (ignored while it animates).
    void ToggleCardRegister();
    void CloseCardRegister();
    bool CardRegisterOpen() const;
    bool CardRegisterAnimating() const { return registerAnimating_; }
    // Row 3 - c / 13 (diamonds first), column c mod 13 (two to ace).
    static int RegisterRow(int card) { return 3 - card / 13; }
    static int RegisterColumn(int card) { return card % 13; }
    Engine::Node* RegisterCell(int card) const;

    // --- Top menu, hint ---------------------------------------------------------------------------------
    void ToggleMenuButton(bool clickable);
    void ToggleNewGameButton(bool clickable);
    void SetHintBtnActive(bool active);
    // The hint button is usable exactly when `mask` is false.
    void ToggleHint(bool mask);
    Engine::Node* HintButton() const;

    // Left-handed play: the hint button and the played-cards button sit on the other side of the table
    // (mirrored about the table's middle). Applied when the screen starts from the stored RightHanded.
    void SetLeftHanded(bool left);
    // The menu's animation speed (0 normal, 1 fast, 2 instant) as the frame loop's time scale: the
    // table's waits and flights run 1, 2 or 8 times as fast; the multi-team countdown runs on unscaled time
    // and keeps its 16 seconds. Applied when the screen starts; the loop's scale is 1 again when it goes.
    static constexpr double kSpeedScales[3] = {1.0, 2.0, 8.0};
    void SetAnimationSpeed(int speed);

    // Last trick (a menu option): while it is on, a tap on the middle of the table shows the round's last
    // completed trick (each seat's card at its side, the winner named) until the next tap; with no trick
    // completed yet the tap is an ordinary tap on the table.
    void SetLastTrickEnabled(bool on);
    void ShowLastTrick();
    void HideLastTrick();
    bool LastTrickShown() const;
    // "A♠", "10♥": the text of a card on the last-trick view.
    static std::string CardText(int card);
    bool LeftHanded() const { return leftHanded_; }

    // A play screen is the top screen of the default screen stack (no dialog covers it).
    static bool IsTopScene();
    void OnBackgroundClick();

    // --- Round banner ---------------------------------------------------------------------------------
    // Puts the round-complete banner ("WellDone.png" in the tutorial, else "RoundComplete.png") above the
    // table: in 0.3 s, 1.5 s shown, out in 0.2 s after 0.1 s; removed at the end. Returns its length.
    double ShowRoundBanner(bool tutorial);

    // --- Team boards ------------------------------------------------------------------------------------
    // The board of a team (the human's team's or the other); its three lines.
    Engine::Node* TeamBoard(bool ourTeam) const;
    float ShowBoardLines(bool ourTeam, const Data::BoardLines& lines, bool pulse);
    float BoardNewRound(bool ourTeam, const Data::BoardLines& lines, bool grow, bool hidden);
    void ShowBoardsArea(bool show);
    void SetBagCountersVisible(bool visible);

    // Texts of the score board, for tests and the driver.
    std::string MatchPointText() const;
    std::string ScoreText(bool ourTeam) const;
    std::string BagText(bool ourTeam) const;

    // The applied card styles of the document (face picture set, face style, back) go to the table.
    void ApplyCardStyles();
    // Data::StyleObserver: the table re-skins itself when a style is changed.
    void OnBackgroundStyleChanged(const std::string& style) override;
    void OnCardFaceStyleChanged(const std::string& style) override;
    void OnCardBackStyleChanged(const std::string& style) override;

    // BaseScene
    void Awake() override;
    void Start() override;
    void ReadProperties(const nlohmann::json& properties) override;
    void OnDestroyScene() override;
    void StopBeforeTransition() override;
    // The screen closes: its driver leaves the match and the screen forgets it (nothing of the match is
    // touched afterwards, also while the close effect runs).
    void LeaveTable();

  protected:
    // Base start step (every play screen).
    void BaseStart();
    Engine::Node* Find(const char* path) const;
    void SetText(const char* path, const std::string& text);
    static Engine::Routine RegisterAnim(Engine::NodeHandle self, bool open);
    bool tutorial() const;

    Misc::PlayServices services_;
    std::unique_ptr<Misc::PlayTable> table_;
    std::unique_ptr<Misc::SceneTable> view_;
    std::array<Engine::NodeHandle, 52> _cards{};
    bool registerAnimating_ = false;
    bool registerButtonWanted_ = true;
    bool leftHanded_ = false;
};

class PlayScene_Team : public PlayScene {
  public:
    static constexpr const char* kAddress = "Layouts/PlayScene_Team";
    using PlayScene::PlayScene;
    void Start() override;
    void UpdateBoard(bool clear) override;
    void UpdateBag(bool clear) override;
    Engine::Routine WaitPlayerEffect() override;
    Engine::Node* LoadBidDialog() override;
    std::function<void()> HighLightBidDialog(Engine::Node* dialog) override;
    std::function<void()> HighLightBidDialog_Base(Engine::Node* dialog);
    void SetTableStyle(const std::string& style) override;

    // Length of the introduction without the opponent search: 0.5 + 2 × 1.35 + 1.
    static constexpr double kIntroLength = 0.5 + 2 * 1.35 + 1.0;

  protected:
    virtual bool Multi() const { return false; }
    static Engine::Routine Introduction(Engine::NodeHandle self, bool multiplayer, bool tutorialRun);
};

class PlayScene_MultiTeam : public PlayScene_Team {
  public:
    static constexpr const char* kAddress = "Layouts/PlayScene_MultiTeam";
    using PlayScene_Team::PlayScene_Team;
    Engine::Node* LoadBidDialog() override;
    std::function<void()> HighLightBidDialog(Engine::Node* dialog) override;

  protected:
    bool Multi() const override { return true; }
};

// Registers the play screens' layout types ("PlayScene_Team", "PlayScene_MultiTeam"; the tutorial's and
// the round result screens' with them), made with
// `services` (kept by reference: they must outlive every play screen; UnregisterPlayScenes before they go).
void RegisterPlayScenes(const Misc::PlayServices& services);
void UnregisterPlayScenes();

}  // namespace Spades::Scenes
