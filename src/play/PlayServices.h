#pragma once
// What a play screen is given when it is made: the collaborators of the table that live outside the play
// library, and the match driver. The game is composed once (app/Composition.h) and registers the play
// screens with these; a play screen has no way to be made without them, so none can be missing.
//
//   PlayServices services{driver, menu, themeEvents, ads, remoteStart, results};
//   Spades::Scenes::RegisterPlayScenes(services);            // the layouts' "PlayScene_Team", ...
//
// Everything else the table uses (the bid dialogs, the table messages, the round result, the new-game
// dialog, the opponent search, the network dialog, the round result screens) it calls directly.
#include <string>

namespace Spades {
class AdService;
class ThemeEvents;
}  // namespace Spades

namespace Spades::Scenes {
class PlayScene;
class RoundResultHost;

// The menu popup over the table, opened by the top menu's menu button (the menu work builds it).
class MenuScreen {
  public:
    virtual ~MenuScreen() = default;
    virtual void OpenMenu() = 0;
};
}  // namespace Spades::Scenes

namespace Spades::Misc {

// Makes and starts the match driver of a play screen, from its start step. The game's is GameTableDriver
// (play/PlayDriver.h); table tests give one that starts nothing.
class TableDriver {
  public:
    virtual ~TableDriver() = default;
    virtual void StartDriver(Scenes::PlayScene& scene) = 0;
};

// Starts the remote-content download after a delay (the game's root does it; a restart cancels a start
// that has not happened). A skipped tutorial asks for it five seconds later.
class RemoteContentStart {
  public:
    virtual ~RemoteContentStart() = default;
    virtual void ScheduleRemoteContent(double delaySeconds) = 0;
};

struct PlayServices {
    TableDriver& driver;
    Scenes::MenuScreen& menu;
    ThemeEvents& themeEvents;
    AdService& ads;
    RemoteContentStart& remoteStart;
    // What the round result screens open beyond themselves (rating prompt, ad placement).
    Scenes::RoundResultHost& results;
};

}  // namespace Spades::Misc
