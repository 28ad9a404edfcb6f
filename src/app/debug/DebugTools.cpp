#include "app/debug/DebugTools.h"

#include <algorithm>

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
#include "platform/PrefsStore.h"
#include "play/GamePlay.h"
#include "play/table/PlayScene.h"
#include "rules/Poker.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"

namespace Spades::Debug {

namespace {

using Quillmere::Helpers::LoaderHelper;
using Misc::MessageBox;

constexpr double kSpadeBrokenSeconds = 0.5;
constexpr double kMessageSeconds = 2.0;

// The running match lets go of the document before it is replaced.
void LeaveMatch() {
    if (Misc::GamePlay* driver = Misc::GamePlay::Instance) driver->LeaveMatch();
    if (Scenes::PlayScene* table = Scenes::PlayScene::Instance) table->SetMatch(nullptr);
}

}  // namespace

void DebugTools::SetTimeScale(double scale) {
    Engine::App* app = Engine::App::Current();
    if (!app) return;
    app->SetTimeScale(scale);
    MyLogger::LogInfo(kTag, "time scale " + std::to_string(app->TimeScale()));
}

double DebugTools::TimeScale() {
    Engine::App* app = Engine::App::Current();
    return app ? app->TimeScale() : 1;
}

void DebugTools::ResetTime() {
    MySystemHelper::ResetServerTime();
    MyLogger::LogInfo(kTag, "重置为系统时间");
}

void DebugTools::AddTime(int amount, TimeUnit unit) {
    const double unitSeconds = unit == TimeUnit::Day ? 86400 : unit == TimeUnit::Hour ? 3600 : 60;
    MySystemHelper::AdjustServerTime(amount * unitSeconds);
    MyLogger::LogInfo(kTag, "game clock offset " + std::to_string(MySystemHelper::Offset()) + " s");
}

void DebugTools::ClearData() {
    LeaveMatch();
    Platform::PrefsStore& store = Data::GameData::Store();
    store.DeleteAll();
    std::string error;
    if (!store.Flush(&error))
        MyLogger::LogError(kTag, "ClearData: the preferences were not cleared: " + error);
    Data::GameData::Reset();
    Data::GameData::SetDebugDealText("");
    MyLogger::LogInfo(kTag, "ClearData: every preference deleted, a new document");
    Scenes::ConfirmScene::StartSinglePlayer();
}

void DebugTools::RestartGame() {
    if (App* app = App::Instance()) {
        app->RestartApplication();
    } else {
        MyLogger::LogWarn(kTag, "RestartGame: no application runs");
    }
}

void DebugTools::SetDealText(const std::string& text) {
    Data::GameData::SetDebugDealText(text);
    MyLogger::LogInfo(kTag, text.empty() ? "deal text cleared" : "deal text set: " + text);
}

void DebugTools::CopyDocumentToClipboard() {
    const std::string text = Data::GameData::Get().ToString();
    if (Platform::SetClipboardText(text))
        MyLogger::LogInfo(kTag, "document copied (" + std::to_string(text.size()) + " bytes)");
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
        Data::Document::Read(text);
    } catch (const std::exception& e) {
        return fail(std::string("the clipboard holds no saved document (") + e.what() + ")");
    }
    LeaveMatch();
    Platform::PrefsStore& store = Data::GameData::Store();
    store.SetString(Data::GameData::kPrefsKey, text);
    std::string why;
    if (!store.Flush(&why)) return fail("the document could not be stored: " + why);
    MyLogger::LogInfo(kTag, "document replaced from the clipboard");
    if (App* app = App::Instance()) {
        app->RestartApplication();
    } else {
        // Without an application to restart, the next read of the document takes the stored one.
        Data::GameData::DropInstance();
    }
    return true;
}

void DebugTools::ShowSpadeBroken() {
    MessageBox::ShowTips(Quillmere::Localization::GetText("spade_broken"), MessageBox::kSpadeIcon, {}, {},
                         kSpadeBrokenSeconds);
}

void DebugTools::OpenRate() {
    Scenes::RateScene::Open([] {});
}

void DebugTools::ToggleMessage() {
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
            MyLogger::LogInfo("LoadedAssetBundle", bundle + ": " + asset);
            names.push_back(asset);
        }
    }
    if (names.empty()) MyLogger::LogInfo("LoadedAssetBundle", "no bundle is loaded");
    return names;
}

bool DebugTools::ClearRemoteAssetsHash() {
    App* app = App::Instance();
    auto* remote = app ? dynamic_cast<GameRemoteContent*>(&app->Remote()) : nullptr;
    if (!remote) return false;
    remote->Bundles().ClearAssetsHash();
    MyLogger::LogInfo(kTag, "the bundle hash record is cleared");
    return true;
}

std::string DebugTools::BuildText() {
    std::string build = LoaderHelper::Instance().GetText(kBuildTimeAsset).value_or("unknown");
    while (!build.empty() && (build.back() == '\n' || build.back() == '\r' || build.back() == ' '))
        build.pop_back();
    return "Version: " + Platform::ApplicationVersion() + "\nBuild: " + build;
}

}  // namespace Spades::Debug
