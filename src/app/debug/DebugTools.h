#pragma once
// What the debug menu's controls do to the running game: the time scale, the game clock, the saved data
// and the document through the clipboard, the deal text, the screens and messages, the ad diagnostics,
// the loaded bundles and the build's texts. Every operation acts at once and logs what it did under the
// tag kTag.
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

    // The spade-broken message for half a second.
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

    // Logs (tag "LoadedAssetBundle") every asset of every loaded bundle; returns the names logged.
    static std::vector<std::string> PrintLoadedAssetBundles();
    // Forgets the remote bundles' hash record; false without a running game to hold one.
    static bool ClearRemoteAssetsHash();
    // "Version: <version>\nBuild: <build time>".
    static std::string BuildText();
};

}  // namespace Spades::Debug
