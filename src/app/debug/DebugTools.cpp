/*
 * Carries out the debug menu's actions as static functions that look up the running engine,
 * application, table and saved document at the moment of the call. Nothing found is kept between
 * calls; the only state held here is two flags, one for open hands and one for the cut internet.
 * Lookups that can come back null are tested before use, and a missing engine or table gives a
 * default or a refusal. The two actions that replace the saved document make the match let go of
 * it first, then write the store, and only then start the game on the new document.
 */
#include "app/debug/DebugTools.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "ads/GoogleAdHelper.h"
#include "app/App.h"
#include "app/RemoteContent.h"
#include "app/screens/SmallScreens.h"
#include "content/AssetBundle.h"
#include "content/LoaderHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "content/remote/MySystemHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/App.h"
#include "platform/Device.h"
#include "platform/PlatformLog.h"
#include "platform/PrefsStore.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "play/table/PlayTable.h"
#include "rules/Poker.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"

namespace Spades::Debug {

namespace {

using Misc::MessageBox;
using Quillmere::Helpers::LoaderHelper;

constexpr double kMessageSeconds = 2.0;

// What a control did, as a plain line of the platform log (the log view shows it; the logger keeps
// no info lines).
void Note(const std::string& tag, const std::string& text) {
    Platform::WritePlatformLog(Platform::PlatformLogKind::Log, "[" + tag + "] " + text);
}

// The wish for open hands, kept apart from the table so that it outlasts it. ApplyFaceUp carries
// it over to whichever table is open.
bool faceUp = false;
// Records only that the menu asked for the cut. InternetCut also asks the platform before it
// answers yes.
bool internetCut = false;

// The result is always false, so a bool caller can log, fill in the reason and leave with one
// return. A null `why` is allowed; the warning is still written.
bool Fail(std::string* why, const std::string& reason) {
    MyLogger::LogWarn(DebugTools::kTag, reason);
    if (why) *why = reason;
    return false;
}

// Counts a megabyte as 1024 * 1024 bytes, with one decimal: 1572864 bytes gives "1.5 MB".
std::string Megabytes(std::size_t bytes) {
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// The running match lets go of the document before it is replaced.
void LeaveMatch() {
    // The driver and the table scene are separate objects and either may be absent, so each is
    // tested on its own.
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->LeaveMatch();
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) table->SetMatch(nullptr);
}

}  // namespace

void DebugTools::SetTimeScale(double scale) {
    Engine::App* app = Engine::App::Current();
    if (!app) return;
    app->SetTimeScale(scale);
    // The scale is read back from the engine, so the log shows the value in force and not the one
    // asked for.
    Note(kTag, "time scale " + std::to_string(app->TimeScale()));
}

double DebugTools::TimeScale() {
    Engine::App* app = Engine::App::Current();
    return app ? app->TimeScale() : 1;
}

void DebugTools::ResetTime() {
    MySystemHelper::ResetServerTime();
    Note(kTag, "重置为系统时间");
}

void DebugTools::AddTime(int amount, TimeUnit unit) {
    // Anything but Day and Hour counts as minutes. AddTime(3, Hour) moves the clock by 3 * 3600 =
    // 10800 seconds, and a negative amount moves it back. The product is a double, so a large
    // amount does not overflow an int.
    const double unitSeconds = unit == TimeUnit::Day ? 86400 : unit == TimeUnit::Hour ? 3600 : 60;
    MySystemHelper::AdjustServerTime(amount * unitSeconds);
    Note(kTag, "game clock offset " + std::to_string(MySystemHelper::Offset()) + " s");
}

// The order matters. The match lets go first, the store is emptied before Reset so that the
// deletion cannot take away anything a reset might store, and the table opens last so that it
// starts on the new document. A failed flush is logged and does not stop the later steps.
void DebugTools::ClearData() {
    LeaveMatch();
    Platform::PrefsStore& store = Data::GameData::Store();
    store.DeleteAll();
    std::string error;
    if (!store.Flush(&error))
        MyLogger::LogError(kTag, "ClearData: the preferences were not cleared: " + error);
    Data::GameData::Reset();
    Data::GameData::SetDebugDealText("");
    Note(kTag, "ClearData: every preference deleted, a new document");
    Scenes::ConfirmScene::StartSinglePlayer();
}

void DebugTools::RestartGame() {
    // This is the game's own application, not the Engine::App that holds the time scale and the
    // frame rate.
    if (App* app = App::Instance()) {
        app->RestartApplication();
    } else {
        MyLogger::LogWarn(kTag, "RestartGame: no application runs");
    }
}

void DebugTools::SetDealText(const std::string& text) {
    Data::GameData::SetDebugDealText(text);
    Note(kTag, text.empty() ? "deal text cleared" : "deal text set: " + text);
}

void DebugTools::CopyDocumentToClipboard() {
    // Takes the text from the document in use, not from the string stored under kPrefsKey.
    const std::string text = Data::GameData::Get().ToString();
    if (Platform::SetClipboardText(text))
        Note(kTag, "document copied (" + std::to_string(text.size()) + " bytes)");
    else
        MyLogger::LogError(kTag, "the document could not be put on the clipboard");
}

bool DebugTools::SetDocumentFromClipboard(std::string* error) {
    const std::string text = Platform::GetClipboardText();
    auto fail = [&](const std::string& why) {
        MyLogger::LogError(kTag, "SetGameDataFromClipboard: " + why + "; nothing changed");
        if (error) *error = why;
        return false;
    };
    try {
        // Called only for its check: the result is dropped, and an exception means the text is no
        // document. It runs before LeaveMatch, so a bad clipboard does not disturb the running
        // match.
        Data::Document::Read(text);
    } catch (const std::exception& e) {
        return fail(std::string("the clipboard holds no saved document (") + e.what() + ")");
    }
    LeaveMatch();
    Platform::PrefsStore& store = Data::GameData::Store();
    // Stores the clipboard's text as it came, not a rewritten form. Coming after LeaveMatch, it
    // also overwrites whatever leaving may have saved under this key.
    store.SetString(Data::GameData::kPrefsKey, text);
    std::string why;
    if (!store.Flush(&why)) return fail("the document could not be stored: " + why);
    Note(kTag, "document replaced from the clipboard");
    if (App* app = App::Instance()) {
        app->RestartApplication();
    } else {
        // Without an application to restart, the next read of the document takes the stored one.
        Data::GameData::DropInstance();
    }
    return true;
}

void DebugTools::SetInternetCut(bool cut) {
    internetCut = cut;
    // The explicit std::optional gives both branches a common type; a bare enumerator and
    // std::nullopt have none. An empty value takes the override away.
    Platform::SetInternetReachabilityOverride(cut ? std::optional(Platform::NetworkReachability::NotReachable)
                                                  : std::nullopt);
    Note(kTag, cut ? "the internet is cut" : "the internet is the device's again");
}

bool DebugTools::InternetCut() {
    // Whoever lifts the override (a restart in place, the tests) lifts the cut too.
    return internetCut && !Platform::IsInternetReachable();
}

std::string DebugTools::HintBid(std::string* why) {
    Misc::GamePlay* driver = Misc::GamePlay::Instance;
    // A missing driver, match or player passes down the chain as null, so the one test below
    // covers them all as well as an empty hand.
    Data::TeamMatch* match = driver ? driver->Match() : nullptr;
    Data::Player* me = match ? match->GetMe() : nullptr;
    if (!me || me->HandCards.empty()) {
        Fail(why, "HintBid: no hand on the table");
        return "";
    }
    int maxBid = 13;
    bool specify = false;
    // Both variables are read again after the call. If maxBid is 4 then and the advice is 5, the
    // text says 5 while the dialog is given 4.
    const int advice = me->HintBidV2(maxBid, specify);
    const std::string text = "HintBid: " + std::to_string(advice) + (specify ? " (the deal's own)" : "");
    // The bid dialog that waits for the human's bid shows it as its selection.
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance; table && table->Root()) {
        std::vector<Misc::BidDialog*> dialogs;
        table->Root()->GetComponentsInChildren(dialogs);
        for (Misc::BidDialog* d : dialogs)
            if (!d->Done()) d->Hint(std::min(advice, maxBid));
    }
    Note(kTag, text);
    return text;
}

void DebugTools::SetFaceUp(bool up) {
    // The flag is set first, so the call works without a table too: ApplyFaceUp does nothing then,
    // and a later call finds the wish.
    faceUp = up;
    ApplyFaceUp();
    Note(kTag, up ? "every hand face up" : "the other hands face down");
}

bool DebugTools::FaceUp() {
    return faceUp;
}

void DebugTools::ApplyFaceUp() {
    Scenes::PlayScene* table = Scenes::PlayScene::Instance;
    // Compares before setting, because this runs every frame: the table is touched only when it
    // differs from the flag, as a newly opened one may.
    if (table && table->Table().OpenHands() != faceUp) table->Table().SetOpenHands(faceUp);
}

bool DebugTools::DebugWin(std::string* why) {
    Misc::GamePlay* driver = Misc::GamePlay::Instance;
    if (!driver) return Fail(why, "DebugWin: no table is open");
    // The driver's reason is caught here first, so that the log and the caller get the same
    // prefixed text.
    std::string reason;
    if (!driver->DebugWin(&reason)) return Fail(why, "DebugWin: " + reason);
    Note(kTag, "DebugWin: the match is won");
    return true;
}

bool DebugTools::CardRegisterTutorial(std::string* why) {
    Misc::GamePlay* driver = Misc::GamePlay::Instance;
    if (!driver) return Fail(why, "CardRegisterTutorial: no table is open");
    std::string reason;
    if (!driver->ReplayPlayedCardsTip(&reason)) return Fail(why, "CardRegisterTutorial: " + reason);
    Note(kTag, "CardRegisterTutorial: the tip shows again");
    return true;
}

std::string DebugTools::ForceGc() {
    Engine::App* app = Engine::App::Current();
    if (!app) return "ForceGc: no engine runs";
    const Engine::Renderer::CacheUse freed = app->FreeCaches();
    // Two pictures of 1572864 bytes in all and one text of 524288 give "ForceGc: freed 2 pictures
    // (1.5 MB), 1 texts (0.5 MB)".
    const std::string text =
        fmt::format("ForceGc: freed {} pictures ({}), {} texts ({})", freed.pictures,
                    Megabytes(freed.pictureBytes), freed.texts, Megabytes(freed.textBytes));
    Note(kTag, text);
    return text;
}

int DebugTools::QualityLevel() {
    Engine::App* app = Engine::App::Current();
    return app ? app->TargetFrameRate() : 0;
}

int DebugTools::NextQualityLevel() {
    Engine::App* app = Engine::App::Current();
    if (!app) return 0;
    const int now = app->TargetFrameRate();
    // Finds the first level strictly above the current rate, so a rate that is no level works too:
    // 45 goes to 60, 60 to 120, and 120 finds none and wraps to 30. The search relies on
    // kQualityLevels staying in ascending order.
    const int* next = std::upper_bound(std::begin(kQualityLevels), std::end(kQualityLevels), now);
    const int rate = next == std::end(kQualityLevels) ? kQualityLevels[0] : *next;
    app->SetTargetFrameRate(rate);
    Note(kTag, "QualityLevel: " + std::to_string(rate) + " fps");
    return rate;
}

void DebugTools::ShowSpadeBroken() {
    MessageBox::ShowSpadeBroken(0);
}

void DebugTools::OpenRate() {
    Scenes::RateScene::Open([] {});
}

void DebugTools::ToggleMessage() {
    // The state comes from MessageBox and not from a flag here, so a tip the game itself put up is
    // also removed.
    if (MessageBox::HaveTipsShowing()) {
        MessageBox::DestroyAll();
        return;
    }
    const std::string heart = Quillmere::Localization::GetText(
        Data::Poker::PokerSuit::GetSuitString(Data::Poker::PokerSuit::Heart));
    // The heart sign stands in the tip's icon place: the table's pictures have no suit icon of their own.
    MessageBox::ShowTips(
        "♥ " + Quillmere::Localization::Format(Quillmere::Localization::GetText("must_same_suit"), heart), {},
        {}, {}, kMessageSeconds);
}

void DebugTools::ShowConsentForm() {
    GoogleAdHelper& ads = GoogleAdHelper::Instance();
    // Lowered before the call, so that StartGDPR does not find the flag left by an earlier
    // request.
    ads.gdpr_started = false;
    ads.StartGDPR();
}

void DebugTools::OpenAdInspector() {
    GoogleAdHelper::Instance().OpenAdInspector();
}

int DebugTools::InterstitialsShown() {
    return GoogleAdHelper::Instance().ShownThisRun();
}

bool DebugTools::InterstitialConfigRead() {
    return LoadedInterstitialConfig() != nullptr;
}

std::vector<std::string> DebugTools::PrintLoadedAssetBundles() {
    LoaderHelper& loader = LoaderHelper::Instance();
    std::vector<std::string> names;
    for (const std::string& bundle : loader.LoadedBundleNames()) {
        const Quillmere::Helpers::AssetBundle* b = loader.FindLoadedBundle(bundle);
        if (!b) continue;
        for (const std::string& asset : b->GetAllAssetNames()) {
            Note("LoadedAssetBundle", bundle + ": " + asset);
            names.push_back(asset);
        }
    }
    if (names.empty()) Note("LoadedAssetBundle", "no bundle is loaded");
    return names;
}

bool DebugTools::ClearRemoteAssetsHash() {
    App* app = App::Instance();
    // Remote() is reached through a more general type. The pointer form of the cast gives null for
    // another kind of content, which then ends in false just as a missing application does.
    auto* remote = app ? dynamic_cast<GameRemoteContent*>(&app->Remote()) : nullptr;
    if (!remote) return false;
    remote->Bundles().ClearAssetsHash();
    Note(kTag, "the bundle hash record is cleared");
    return true;
}

std::string DebugTools::BuildText() {
    std::string build = LoaderHelper::Instance().GetText(kBuildTimeAsset).value_or("unknown");
    // Trims line ends and spaces from the back only. The empty test must come first, since back()
    // on an empty string is undefined; a text of nothing but blanks ends up empty.
    while (!build.empty() && (build.back() == '\n' || build.back() == '\r' || build.back() == ' '))
        build.pop_back();
    return "Version: " + Platform::ApplicationVersion() + "\nBuild: " + build;
}

}  // namespace Spades::Debug
