/*
 * Joins web requests, the version check, bundle downloads and the theme event behind the
 * interfaces the game is composed with. One web client serves both the version check and the
 * bundles, and a frame callback drives it, so requests depend on frames running. Run covers the
 * version check, while the bundle downloads run as a separate named routine. Theme event answers
 * come from ThemeEventHelper's shared state.
 */
#include "app/RemoteContent.h"

#include <memory>

#include "ads/GoogleAdHelper.h"
#include "content/remote/ThemeEventHelper.h"
#include "diagnostics/MyLogger.h"
#include "save/GameData.h"

namespace Spades {

namespace {
constexpr const char* kTag = "RemoteContent";
constexpr const char* kNetworkActivity = "NetworkActivity";
}  // namespace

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
    // A reused regular face gets no preview address; an event's own face uses the sprite named
    // "[preview]" in its atlas.
    styles.cardFaceIsRegular = ThemeEventHelper::reusedCardFace;
    styles.cardFacePreview =
        ThemeEventHelper::reusedCardFace ? std::string() : ThemeEventHelper::CardFaceAtlasPath + "[preview]";
    styles.cardBack = ThemeEventHelper::CardBackAddress;
    return styles;
}

GameRemoteContent::GameRemoteContent(Engine::App& engine)
    : engine_(engine),
      versions_(web_),
      bundles_(web_, versions_, [] { GoogleAdHelper::Instance().Initialize(); }) {
    frame_ = engine_.AddFrameCallback([this](const Engine::FrameTime&) { web_.Update(); });
    ThemeEventHelper::SetScreens(&dialogs_, &preset_);
}

GameRemoteContent::~GameRemoteContent() {
    // The routine works through the bundles and the web client, so it stops before the requests
    // are aborted.
    routines_.StopAll();
    ThemeEventHelper::SetScreens(nullptr, nullptr);
    engine_.RemoveFrameCallback(frame_);
    web_.AbortAll();
}

void GameRemoteContent::TidyTemporaryFiles() {
    bundles_.HandleTemAssetFiles();
}

void GameRemoteContent::SaveBundleRecord() {
    bundles_.FlushData();
}

void GameRemoteContent::StartBackgroundSequence() {
    // A call during a running sequence is ignored, so two never overlap; after it ends, another
    // can start.
    if (routines_.IsRunning(kNetworkActivity)) return;
    routines_.Start(kNetworkActivity, bundles_.NetworkActivity());
}

Engine::Routine GameRemoteContent::Run() {
    co_await versions_.StartInitialized();
    // The flag is shared with the callback, so it stays valid for a late answer even if this
    // routine has been stopped. Until the callback runs, the routine waits below.
    auto proceed = std::make_shared<bool>(false);
    versions_.CheckApplicationVersion([proceed] { *proceed = true; }, dialogs_);
    bool* go = proceed.get();
    co_await Engine::Until([go] { return *go; });
    co_await Engine::NextFrame();  // the go-on action continues on the next frame
}

void GameRemoteContent::Init() {
    ThemeEventHelper::StartInitialized();
}

std::optional<ThemeEventTable> GameRemoteContent::EventTable(const std::string& style) {
    // An empty style is refused first, because it would otherwise match an empty TableAddress.
    if (!ThemeEventHelper::OpenThemeEvent || style.empty() || style != ThemeEventHelper::TableAddress)
        return std::nullopt;
    return ThemeEventTable{ThemeEventHelper::TableAddress, ThemeEventHelper::Atlas};
}

bool GameRemoteContent::NoticeOpen() {
    return ThemeEventHelper::NotifyDue(Data::GameData::Get(), /*openedThroughLink=*/false);
}

void GameRemoteContent::ShowNotice() {
    ThemeEventHelper::OpenNotifyDialog();
}

}  // namespace Spades
