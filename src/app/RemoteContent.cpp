#include "app/RemoteContent.h"

#include <memory>

#include "ads/GoogleAdHelper.h"
#include "app/App.h"
#include "app/screens/LoadingScene.h"
#include "content/remote/ThemeEventHelper.h"
#include "diagnostics/MyLogger.h"
#include "save/GameData.h"

namespace Spades {

namespace {
constexpr const char* kTag = "RemoteContent";
}

void PresetScreenOpener::OpenPreset(const std::string& table, const std::string& cardFace,
                                    const std::string& cardBack) {
    if (!Scenes::CustomizePresentScene::Open(table, cardFace, cardBack))
        MyLogger::LogWarn(kTag, "the style preset screen cannot be opened");
}

std::optional<Scenes::ThemeEventStyles> ThemeEventStyleSource::OpenEventStyles() {
    if (!ThemeEventHelper::OpenThemeEvent) return std::nullopt;
    Scenes::ThemeEventStyles styles;
    styles.table = ThemeEventHelper::TableAddress;
    styles.tableThumbnail = ThemeEventHelper::TableAddress;
    styles.tableIcon = ThemeEventHelper::AtlasSprite("[bg_icon]");
    styles.cardFace = ThemeEventHelper::CardFaceName;
    styles.cardFaceIsRegular = ThemeEventHelper::reusedCardFace;
    styles.cardFacePreview =
        ThemeEventHelper::reusedCardFace ? std::string() : ThemeEventHelper::CardFaceAtlasPath + "[preview]";
    styles.cardBack = ThemeEventHelper::CardBackAddress;
    return styles;
}

RemoteContent::RemoteContent(Engine::App& engine)
    : engine_(engine),
      versions_(web_),
      bundles_(web_, versions_, [] { GoogleAdHelper::Instance().Initialize(); }) {
    frame_ = engine_.AddFrameCallback([this](const Engine::FrameTime&) { web_.Update(); });
    ThemeEventHelper::SetScreens(&dialogs_, &preset_);
}

RemoteContent::~RemoteContent() {
    // The loading sequence's steps point here: they go with this object.
    auto& steps = Scenes::LoadingScene::Steps();
    if (installedSteps_) {
        steps.versionCheck = {};
        steps.initThemeEvents = {};
        steps.themeEventNoticeDue = {};
        steps.showThemeEventNotice = {};
    }
    Data::GameData::SetRemoteDownloadStarter({});
    ThemeEventHelper::SetScreens(nullptr, nullptr);
    Scenes::RegisterCustomizeScenes(nullptr);
    engine_.RemoveFrameCallback(frame_);
    web_.AbortAll();
}

Engine::Routine RemoteContent::VersionCheckStep() {
    co_await versions_.StartInitialized();
    auto proceed = std::make_shared<bool>(false);
    versions_.CheckApplicationVersion([proceed] { *proceed = true; }, dialogs_);
    bool* go = proceed.get();
    co_await Engine::Until([go] { return *go; });
    co_await Engine::NextFrame();  // the go-on action continues on the next frame
}

void RemoteContent::Install(App& app) {
    Scenes::RegisterCustomizeScenes(&themeStyles_);
    app.hooks.tidyRemoteContent = [this] { bundles_.HandleTemAssetFiles(); };
    app.hooks.saveBundleRecord = [this] { bundles_.FlushData(); };
    App* root = &app;
    app.hooks.startRemoteContent = [this, root] {
        root->Routines().Start("NetworkActivity", bundles_.NetworkActivity());
    };
    Data::GameData::SetRemoteDownloadStarter([root] { root->ScheduleRemoteContent(5.0); });

    // Steps already given (a test's own) stay.
    auto& steps = Scenes::LoadingScene::Steps();
    if (steps.versionCheck || steps.initThemeEvents || steps.showThemeEventNotice) return;
    installedSteps_ = true;
    steps.versionCheck = [this] { return VersionCheckStep(); };
    steps.initThemeEvents = [] { ThemeEventHelper::StartInitialized(); };
    steps.themeEventNoticeDue = [] {
        Data::GameData& data = Data::GameData::Get();
        return ThemeEventHelper::NotifyDue(data, /*openedThroughLink=*/false);
    };
    steps.showThemeEventNotice = [] { ThemeEventHelper::OpenNotifyDialog(); };
}

}  // namespace Spades
