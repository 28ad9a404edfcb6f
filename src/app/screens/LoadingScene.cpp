#include "app/screens/LoadingScene.h"

#include "ads/AdService.h"
#include "content/LoaderHelper.h"
#include "content/RemoteServices.h"
#include "content/StyleConfigs.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/localization/LocalizationHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/App.h"
#include "engine/render/Image.h"
#include "platform/Clock.h"
#include "play/PlayServices.h"
#include "play/table/PlayScene.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"

namespace Spades::Scenes {

using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::RegisterSceneType;

void RegisterLoadingScene(const LoadingServices& services) {
    RegisterSceneType<LoadingScene>("LoadingScene", services);
}

void UnregisterLoadingScene() {
    Engine::UnregisterComponent("LoadingScene");
}

void LoadingScene::Start() {
    Routines().Start("Loading", Sequence(GetNodeHandle(), services_));
}

void LoadingScene::OpenPlayScreen() {
    MySceneManager::GetDefault().Navigation<PlayScene_Team>(PlayScene_Team::kAddress, {}, {},
                                                            MySceneManager::kGray);
}

namespace {
LoadingScene* Resolve(Engine::NodeHandle handle) {
    Engine::Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<LoadingScene>() : nullptr;
}

// The pictures the table's first frames draw: its layout's, the felt, card faces and backs the player
// chose, the opponents' avatars.
std::vector<std::string> TablePictures() {
    std::vector<std::string> sprites =
        Quillmere::Helpers::LoaderHelper::Instance().LayoutSprites(PlayScene_Team::kAddress);
    // (The player's styles when the document is open by now; it is not opened here for them.)
    if (const Data::GameData* data = Data::GameData::Instance()) {
        sprites.push_back(data->GetAppliedBackgroundStyle());
        sprites.push_back(data->GetAppliedCardBackStyle());
        if (const std::string atlas = data->GetCardFaceAtlas(data->GetAppliedCardFaceStyle()); !atlas.empty())
            sprites.push_back(atlas + "[Suit_1_s]");  // (every face atlas has the suit marks)
    }
    if (const auto avatars = AvatarConfig::Load(); avatars && !avatars->Robot2Avatars.empty())
        sprites.push_back(avatars->GetSpriteAddress(avatars->Robot2Avatars.front().Id));
    return sprites;
}

// Whether the table opens on dealt cards (a resumed hand): then its first frame draws the card faces.
bool HandOnTheTable() {
    Data::GameData* data = Data::GameData::Instance();
    const Data::Game* game = data ? data->GetTeamGame(/*create=*/false) : nullptr;
    const Data::Match* match = game ? game->ExistingMatch() : nullptr;
    if (!match) return false;
    using Data::MatchState;
    return match->State == MatchState::WaitBid || match->State == MatchState::PlayTrick ||
           match->State == MatchState::TrickOver;
}

// The pictures of the table's first frame: all of them on a dealt hand, else all but the card faces
// (which the first deal draws).
std::vector<std::string> FirstTablePictures() {
    std::vector<std::string> sprites = TablePictures();
    if (!HandOnTheTable())
        if (const Data::GameData* data = Data::GameData::Instance())
            if (const std::string atlas = data->GetCardFaceAtlas(data->GetAppliedCardFaceStyle());
                !atlas.empty())
                std::erase(sprites, atlas + "[Suit_1_s]");
    return sprites;
}

// The table's first frame's pictures are decoded on helper threads while this screen waits for its steps,
// so that the frame finds them ready (a resumed hand's card faces took it past 30 ms). The card faces of a
// hand not dealt yet wait for the table to be on screen: on two cores their decoding took time from the
// loading steps and the table's first frame, and the first deal comes a second or more later.
void DecodeTablePicturesAhead() {
    Quillmere::Helpers::LoaderHelper::Instance().DecodePicturesAhead(FirstTablePictures());
}

// The rest of the table's pictures (those decoded ahead already are not decoded again).
void DecodeLaterTablePicturesAhead() {
    Quillmere::Helpers::LoaderHelper::Instance().DecodePicturesAhead(TablePictures());
}
}  // namespace

Engine::Routine LoadingScene::Sequence(Engine::NodeHandle self, LoadingServices services) {
    auto reach = [self](int step) {
        if (LoadingScene* s = Resolve(self)) s->step_ = step;
    };

    // 1. The version check; the rest continues when it reports back.
    reach(1);
    co_await services.versionCheck.Run();

    // 2. Logger and the advertisements' busy relay.
    reach(2);
    MyLogger::Init();
    services.ads.InitBusyRelay();
    DecodeTablePicturesAhead();
    co_await Engine::Soon();

    // 3. Theme events, translations, sound configuration.
    reach(3);
    services.themeEvents.Init();
    Quillmere::Localization::LocalizationHelper::Clear();
    // The sound output and clips the game's start asked for (App::OnAppStart) come from a helper thread:
    // on a real clock the screen goes on drawing until it has finished (a manual clock's frames are the
    // caller's: there the sound manager waits for it itself, and the frames stay as they are).
    if (Engine::App* app = Engine::App::Current(); app && app->RealTime())
        co_await Engine::Until([] { return Quillmere::Helpers::AudioHelper::PreparedAhead(); });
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
    // With the document open the player's felt, card faces and backs are known: a resumed hand draws its
    // cards in the table's first frame (their atlas read and decoded there took that frame to 75 ms).
    DecodeTablePicturesAhead();
    // Both ways: a restart after the player switched sound back on unmutes it.
    Quillmere::Helpers::AudioHelper::GetSound().SetMuteVolume(!data.SoundOn);
    MusicManager::GetMusicManager();
    co_await Engine::Soon();

    // 5. Remote content five seconds later, unless the tutorial is due.
    reach(5);
    if (!Data::GameData::Get().playTeamModeTutorial())
        services.remoteStart.ScheduleRemoteContent(kRemoteContentDelay);
    // The renderer makes the textures of the table's first frame a frame before the table opens, so that
    // the table's first frame does not (a resumed hand's card faces took it past 30 ms). On a real clock the
    // screen goes on drawing while they are still being decoded (for at most half a second), so that
    // making them waits for none.
    if (Engine::App* app = Engine::App::Current(); app && app->GetRenderer()) {
        const std::vector<std::string> first = FirstTablePictures();
        if (app->RealTime()) {
            const double until = app->Time().unscaledTime + kTablePicturesWait;
            auto decoded = [app, until, &first] {
                return app->Time().unscaledTime >= until ||
                       !Quillmere::Helpers::LoaderHelper::Instance().DecodingAhead(first);
            };
            co_await Engine::UntilPolled(decoded, kTablePicturesPoll);
        }
        app->Sprites().Prepare(first, *app->GetRenderer());
    }
    co_await Engine::Soon();

    // 6. The play screen replaces this one; once its first frame is drawn, the rest of its pictures go
    // ahead.
    reach(6);
    OpenPlayScreen();
    if (Engine::App* app = Engine::App::Current()) app->PostToMainThread(DecodeLaterTablePicturesAhead);

    // 7. The theme-event notice.
    reach(7);
    // (Which event is open and whether the game came through a link is the theme events' answer.)
    {
        Data::GameData& d = Data::GameData::Get();
        if (!d.HasThemeEventPreset && !d.playTeamModeTutorial() &&
            d.LastTimeThemeEventPreviewPop < Platform::UtcNowTicks() && services.themeEvents.NoticeOpen())
            services.themeEvents.ShowNotice();
    }
    reach(8);
    // Pictures decoded ahead that nobody took by then (card faces wait for the first deal) go a few seconds
    // after the table opens.
    if (Engine::App* app = Engine::App::Current())
        app->PostToMainThread([] { Engine::DropDecodedAhead(); }, kDropDecodedAheadAfter);
}

}  // namespace Spades::Scenes
