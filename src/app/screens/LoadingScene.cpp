#include "app/screens/LoadingScene.h"

#include "app/App.h"
#include "app/screens/CustomizeScene.h"
#include "content/StyleConfigs.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "platform/Clock.h"
#include "save/GameData.h"
#include "screens/SceneSoundComponent.h"

namespace Spades::Scenes {

using Quillmere::ScenesManager::RegisterSceneType;

LoadingScene::Hooks& LoadingScene::Steps() {
    static Hooks hooks;
    return hooks;
}

void RegisterGameScenes() {
    RegisterSceneType<LoadingScene>("LoadingScene");
    RegisterCustomizeScenes(nullptr);
    Engine::RegisterComponent("SceneSound", [](Engine::Node& node, const nlohmann::json&) {
        node.AddComponent<SceneSoundComponent>();
    });
}

void LoadingScene::Start() {
    Routines().Start("Loading", Sequence(GetNodeHandle()));
}

namespace {
LoadingScene* Resolve(Engine::NodeHandle handle) {
    Engine::Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<LoadingScene>() : nullptr;
}
}  // namespace

Engine::Routine LoadingScene::Sequence(Engine::NodeHandle self) {
    Hooks& hooks = Steps();
    auto reach = [self](int step) {
        if (LoadingScene* s = Resolve(self)) s->step_ = step;
    };

    // 1. The version check; the rest continues when it reports back.
    reach(1);
    if (hooks.versionCheck) co_await hooks.versionCheck();

    // 2. Logger and the advertisements' busy relay.
    reach(2);
    MyLogger::Init();
    if (hooks.initAdBusyRelay) hooks.initAdBusyRelay();
    co_await Engine::NextFrame();

    // 3. Theme events, translations, sound configuration.
    reach(3);
    if (hooks.initThemeEvents) hooks.initThemeEvents();
    Quillmere::Localization::LocalizationHelper::Clear();
    co_await AudioConfig::loadAsync();
    // The opponents draw their avatars from the avatar configuration's robot list.
    if (const auto avatars = AvatarConfig::Load(); avatars && avatars->Robot2Avatars.size() >= 2) {
        std::vector<std::string> ids;
        for (const Avatar& a : avatars->Robot2Avatars) ids.push_back(a.Id);
        Data::GameData::SetRobotAvatars(std::move(ids));
    }

    // 4. Sound switch and music.
    reach(4);
    Data::GameData& data = Data::GameData::Get();
    if (!data.SoundOn) Quillmere::Helpers::AudioHelper::GetSound().SetMuteVolume(true);
    MusicManager::GetMusicManager();
    co_await Engine::NextFrame();

    // 5. Remote content five seconds later, unless the tutorial is due.
    reach(5);
    if (!Data::GameData::Get().playTeamModeTutorial()) {
        if (App* app = App::Instance()) app->ScheduleRemoteContent(kRemoteContentDelay);
    }
    co_await Engine::NextFrame();

    // 6. The play screen replaces this one.
    reach(6);
    if (hooks.openPlayScreen) {
        hooks.openPlayScreen();
    } else {
        MyLogger::LogWarn("LoadingScene", "No play screen is registered: the loading screen stays open");
    }

    // 7. The theme-event notice.
    reach(7);
    // (Which event is open and whether the game came through a link is the theme events' answer.)
    if (hooks.themeEventNoticeDue && hooks.showThemeEventNotice) {
        Data::GameData& d = Data::GameData::Get();
        if (!d.HasThemeEventPreset && !d.playTeamModeTutorial() &&
            d.LastTimeThemeEventPreviewPop < Platform::UtcNowTicks() && hooks.themeEventNoticeDue())
            hooks.showThemeEventNotice();
    }
    reach(8);
}

}  // namespace Spades::Scenes
