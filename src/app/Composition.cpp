/*
 * Builds the set of game parts, checks that none is absent, and wires them into one object that
 * owns them all. ComposeGame validates first and only then constructs ComposedGame, which creates
 * the root, the driver and the two service bundles, each from objects made before it, and then
 * passes plain references and pointers to global registries. Its destructor withdraws hooks that
 * refer to these objects before the parts are released. BeginStartupWork stands apart and needs no
 * engine app.
 */
#include "app/Composition.h"

#include <future>
#include <stdexcept>

#include "app/RemoteContent.h"
#include "app/screens/CustomizeScene.h"
#include "content/LoaderHelper.h"
#include "content/LoaderTextAssets.h"
#include "diagnostics/MyLogger.h"
#include "engine/render/TextEngine.h"
#include "platform/PlatformLog.h"
#include "platform/PrefsStore.h"
#include "play/table/PlayScene.h"

namespace Spades {

GameParts GameParts::Standard(Engine::App& engine) {
    GameParts p;
    auto remote = std::make_shared<GameRemoteContent>(engine);
    p.remoteContent = remote;
    p.versionCheck = remote;
    p.themeEvents = remote;
    // Shares ownership with `remote` while pointing at its style source, so holding this part
    // keeps the whole remote content alive.
    p.themeStyles = std::shared_ptr<Scenes::ThemeStyleSource>(remote, &remote->ThemeStyles());
    p.ads = std::make_shared<GameAdService>(engine, GameAdService::Network());
    p.customization = std::make_shared<GameCustomization>();
    p.debugMenu = std::make_shared<GameDebugMenu>();
    // The menu refers to the customization screen, debug menu and ad service made above. Replacing
    // one of those parts afterwards therefore needs a new menu too; the same goes for results and
    // resultAds.
    p.menu = std::make_shared<TableMenu>(*p.customization, *p.debugMenu, p.ads.get());
    p.resultAds = std::make_shared<PlacementAds>();
    p.results = std::make_shared<TableResultHost>(*p.resultAds);
    p.textAssets = std::make_shared<Quillmere::Helpers::LoaderTextAssets>();
    return p;
}

std::vector<std::string> GameParts::Missing() const {
    std::vector<std::string> missing;
    auto check = [&](const void* part, const char* name) {
        if (part == nullptr) missing.emplace_back(name);
    };
    check(remoteContent.get(), "remote content");
    check(versionCheck.get(), "version check");
    check(themeEvents.get(), "theme events");
    check(themeStyles.get(), "theme styles");
    check(ads.get(), "ad service");
    check(customization.get(), "customization screen");
    check(debugMenu.get(), "debug menu");
    check(menu.get(), "menu screen");
    check(resultAds.get(), "round result ads");
    check(results.get(), "round result host");
    check(textAssets.get(), "text-asset source");
    return missing;
}

ComposedGame::ComposedGame(Engine::App& engine, GameParts parts, std::unique_ptr<DeviceSettings> device)
    : parts_(std::move(parts)) {
    // Reads parts_, not `parts`: the argument has already been moved from. The driver and both
    // service bundles dereference app_, so the root comes first.
    app_ = std::make_unique<App>(engine, *parts_.remoteContent, std::move(device));
    driver_ = std::make_unique<Misc::GameTableDriver>(*parts_.remoteContent, *app_);
    play_ = std::make_unique<Misc::PlayServices>(
        Misc::PlayServices{*driver_, *parts_.menu, *parts_.themeEvents, *parts_.ads, *app_, *parts_.results});
    loading_ = std::make_unique<Scenes::LoadingServices>(
        Scenes::LoadingServices{*parts_.versionCheck, *parts_.ads, *parts_.themeEvents, *app_});
    RegisterTableScreens();
    Scenes::RegisterCustomizeScenes(parts_.themeStyles.get());
    Scenes::RegisterPlayScenes(*play_);
    Scenes::RegisterLoadingScene(*loading_);
    Data::GameData::UseTextAssets(parts_.textAssets.get());
    App* root = app_.get();
    // The starter holds a plain pointer to the root, which is why the destructor clears it before
    // app_ is destroyed.
    Data::GameData::SetRemoteDownloadStarter([root] { root->ScheduleRemoteContent(5.0); });
}

ComposedGame::~ComposedGame() {
    // The screens go with the root; nothing may make a screen with these parts afterwards.
    Data::GameData::SetRemoteDownloadStarter({});
    // Members are destroyed in reverse order, which would end the services and the driver before
    // the root. The explicit reset makes the root go first, while they still exist.
    app_.reset();
    Scenes::UnregisterPlayScenes();
    Scenes::UnregisterLoadingScene();
    Scenes::RegisterCustomizeScenes(nullptr);
    // Clears the source only if it is still this game's own, so one set by somebody else since
    // then stays.
    if (Data::GameData::TextAssets() == parts_.textAssets.get()) Data::GameData::UseTextAssets(nullptr);
}

void ComposedGame::Start() {
    app_->Created();
}

void BeginStartupWork() {
    // The saved game's store (the document is read from it in the first frame).
    Platform::PrefsStore::OpenDefaultAhead();
    // The font list (fontconfig reads its configuration and caches: tens of milliseconds); the lookups the
    // text engine makes first then find it ready.
    static std::future<void> fonts = std::async(std::launch::async, [] {
        // Four lookups: two families, each regular and bold. The future is static because one from
        // std::async waits in its destructor, so a local one would hold up this function.
        for (const char* family : {Engine::TextEngine::kGameFamily, Engine::TextEngine::kFallbackFamily})
            for (const bool bold : {false, true}) Engine::FindFontFile(family, bold);
    });
    Quillmere::Helpers::LoaderHelper::Instance().DecodeLayoutPicturesAhead(Scenes::LoadingScene::kAddress);
    // The sound output and the clips (opening the output and decoding the music take 40-60 ms of a core,
    // which the loading screen waited for at its third step).
    App::PrepareSoundAhead();
}

std::unique_ptr<ComposedGame> ComposeGame(Engine::App& engine, GameParts parts,
                                          std::unique_ptr<DeviceSettings> device) {
    std::vector<std::string> missing = parts.Missing();
    // Must precede the construction below, which dereferences the parts. With the ad service and
    // menu screen absent, the message ends "it lacks the ad service, menu screen".
    if (!missing.empty()) {
        std::string list;
        for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
        const std::string message = "The game cannot start: it lacks the " + list;
        Platform::WritePlatformLog(Platform::PlatformLogKind::Error, message);
        throw std::invalid_argument(message);
    }
    return std::make_unique<ComposedGame>(engine, std::move(parts), std::move(device));
}

}  // namespace Spades
