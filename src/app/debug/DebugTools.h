#pragma once
// What the debug menu's controls do to the running game: the time scale, the game clock, the saved data
// and the document through the clipboard, the deal text, the screens and messages, the ad diagnostics,
// the loaded bundles and the build's texts. Every operation acts at once and writes what it did to the
// platform log as "[DebugMenu] ..." (the log view shows it); a refusal is a warning of the logger.
#include <string>
#include <vector>

namespace Spades::Debug {

class DebugTools {
  public:
    static constexpr const char* kTag = "DebugMenu";
    static constexpr const char* kBuildTimeAsset = "build_version_time.txt";
    enum class TimeUnit { Day, Hour, Minute };

    // The game's time scale (negative numbers are taken as 0).
    static void SetTimeScale(double scale);
    static double TimeScale();
    // The game clock's offset: back to the system time ("重置为系统时间"), or moved by whole units.
    static void ResetTime();
    static void AddTime(int amount, TimeUnit unit);

    // Deletes every preference, starts a fresh saved document and opens the partnership table on it.
    static void ClearData();
    // Restarts the application in place (loading screen again).
    static void RestartGame();

    // The deal text every new round is dealt from (empty: normal deals).
    static void SetDealText(const std::string& text);
    // The saved document's JSON text onto the clipboard.
    static void CopyDocumentToClipboard();
    // Overwrites the stored document with the clipboard's JSON text and restarts the application on it.
    // A text that is no document changes nothing: false, and `error` says why.
    static bool SetDocumentFromClipboard(std::string* error = nullptr);

    // The internet as the game sees it: cut (every check reports no connection) or the device's own again.
    static void SetInternetCut(bool cut);
    static bool InternetCut();

    // ---- the table ----
    // The bid advice's bid for the human's hand ("HintBid: 4"); an open bid dialog selects it. Empty with
    // `why` set when no hand is on the table.
    static std::string HintBid(std::string* why = nullptr);
    // The computer seats' cards face up on the table (now, in later deals and on later tables) or not.
    static void SetFaceUp(bool faceUp);
    static bool FaceUp();
    // Keeps the open table's cards as SetFaceUp asked (the debug menu calls it every frame).
    static void ApplyFaceUp();
    // The current match is won at once (GamePlay::DebugWin); false with the reason.
    static bool DebugWin(std::string* why = nullptr);
    // The played-cards register's teaching tip again; false with the reason.
    static bool CardRegisterTutorial(std::string* why = nullptr);

    // ---- rendering ----
    // Frees the cached pictures and text textures; "freed N pictures (x MB), M texts (y MB)".
    static std::string ForceGc();
    // The frame-rate levels the quality control steps through, lowest first.
    static constexpr int kQualityLevels[] = {30, 60, 120};
    // The engine's frame rate now.
    static int QualityLevel();
    // The next level (after the highest, the lowest); returns the frame rate set.
    static int NextQualityLevel();

    // The table's spades-broken announcement (its sound, picture and reveal), as when a spade is first
    // played.
    static void ShowSpadeBroken();
    static void OpenRate();
    // Removes every tip when one shows, else shows the "must_same_suit" tip for hearts.
    static void ToggleMessage();
    // The consent form again, as if the run had not asked yet.
    static void ShowConsentForm();
    static void OpenAdInspector();
    // Interstitials shown in this run, and whether the interstitial configuration was read.
    static int InterstitialsShown();
    static bool InterstitialConfigRead();

    // Writes "[LoadedAssetBundle] bundle: asset" to the platform log for every asset of every loaded
    // bundle; returns the names written.
    static std::vector<std::string> PrintLoadedAssetBundles();
    // Forgets the remote bundles' hash record; false without a running game to hold one.
    static bool ClearRemoteAssetsHash();
    // "Version: <version>\nBuild: <build time>".
    static std::string BuildText();
};

}  // namespace Spades::Debug
