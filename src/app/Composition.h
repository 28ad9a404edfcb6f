#pragma once
// The composition of the game: the one place where the real game is put together from its parts.
//
//   Engine::App engine(options);
//   auto game = Spades::ComposeGame(engine, Spades::GameParts::Standard(engine));   // throws when a part
//   lacks game->Start();                                   // the root's start steps: the loading screen
//   opens engine.Run(); game->Root().Quitting();
//
// GameParts holds every collaborator that the game's own screens reach across libraries. Standard() is
// exactly what `spades` runs: the real parts where they exist and, where later work builds them, named
// stand-ins that say in the log (tag "StandIn") that they are not built yet whenever they are used. Its ad
// service asks the house-ad network of GameAdService::SetNetwork (spades --ad-network), none by default.
// To put a real part in place, make it in Standard() (or replace the member before ComposeGame).
//
// ComposeGame registers the screens that are made with collaborators (the loading screen, the play
// screens) and gives the document its text-asset source; the composed game undoes that when it goes.
// Keep it alive while the engine runs, and destroy it before the engine app.
#include <memory>
#include <string>
#include <vector>

#include "ads/AdService.h"
#include "app/App.h"
#include "app/MenuServices.h"
#include "app/TableLinks.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/LoadingScene.h"
#include "content/RemoteServices.h"
#include "play/PlayDriver.h"
#include "play/PlayServices.h"
#include "save/GameData.h"

namespace Spades {

// One object may serve as several parts (the remote content is also the version check and the theme
// events): the parts are shared.
struct GameParts {
    std::shared_ptr<RemoteContent> remoteContent;
    std::shared_ptr<VersionCheck> versionCheck;
    std::shared_ptr<ThemeEvents> themeEvents;
    // What the customization screens learn about the open theme event's styles.
    std::shared_ptr<Scenes::ThemeStyleSource> themeStyles;
    std::shared_ptr<AdService> ads;
    std::shared_ptr<CustomizationScreen> customization;
    std::shared_ptr<DebugMenuScreen> debugMenu;
    // Made with the customization screen, the debug menu and the ad service of these parts.
    std::shared_ptr<Scenes::MenuScreen> menu;
    // The round result's ad steps (placement policy), and the result screens' host made with them.
    std::shared_ptr<Scenes::RoundResultAds> resultAds;
    std::shared_ptr<Scenes::RoundResultHost> results;
    // Where the matches read their deal files: the content loader.
    std::shared_ptr<Data::TextAssetSource> textAssets;

    // The parts of `spades`, on the engine app they will run on.
    static GameParts Standard(Engine::App& engine);
    // The names of the parts that are missing (empty when the game can be composed).
    std::vector<std::string> Missing() const;
};

class ComposedGame {
  public:
    ComposedGame(Engine::App& engine, GameParts parts, std::unique_ptr<DeviceSettings> device);
    ~ComposedGame();
    ComposedGame(const ComposedGame&) = delete;
    ComposedGame& operator=(const ComposedGame&) = delete;

    // Runs the root's start steps (Program::Created): the loading screen opens.
    void Start();
    App& Root() { return *app_; }
    GameParts& Parts() { return parts_; }
    const Misc::PlayServices& PlayServices() const { return *play_; }
    const Scenes::LoadingServices& LoadingServices() const { return *loading_; }

  private:
    GameParts parts_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Misc::GameTableDriver> driver_;
    std::unique_ptr<Misc::PlayServices> play_;
    std::unique_ptr<Scenes::LoadingServices> loading_;
};

// Composes the game on the engine app. A missing part is an error at start-up: std::invalid_argument
// naming every missing part (also logged), and nothing is registered.
std::unique_ptr<ComposedGame> ComposeGame(Engine::App& engine, GameParts parts,
                                          std::unique_ptr<DeviceSettings> device = nullptr);

// The work the first frames wait for, begun on helper threads before the window opens (the start of SDL's
// video and the window take 30 to 200 ms in which this thread mostly waits for the display): the loading
// screen's pictures are decoded, the system's font list is read, and the sound output is opened with the
// clips decoded (on the device AudioHelper::UseDevice named, if any: name it first). Call once as the
// process starts, after the data folder and the content folder are set; what it made and nobody took goes
// when the loading screen ends.
void BeginStartupWork();

}  // namespace Spades
