#pragma once
// Starting the match driver of a play screen, and the autoplay runs.
//
// The game's start-up says once how the driver runs (SetDriverSettings: autoplay, seed, trace); every play
// screen then makes its driver from its start step through the TableDriver it was made with. The game's
// is GameTableDriver: it makes the driver with StartDriver on the screen's own node (attached after the
// screen: a node destroys its components last to first, so the driver goes before the screen and its
// table view), shows the driver's match on the screen, and opens the next match's play screen through
// the transition curtain.
//
// RunHeadlessAutoplay plays one whole match on a manual clock as fast as it goes, on a given table or on
// the table without pictures (tests, `spades --headless --autoplay`).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "play/GamePlay.h"
#include "play/PlayServices.h"

namespace Engine {
class App;
class Node;
}  // namespace Engine

namespace Spades {
class RemoteContent;
}

namespace Spades::Data {
class GameData;
class TableObserver;
}  // namespace Spades::Data

namespace Spades::Misc {

struct DriverSettings {
    // The advice plays the human's seat (bids, cards; the round results continue by themselves).
    bool autoplay = false;
    // Seconds a round result stays before autoplay continues.
    double autoplayResultDelay = 1.5;
    // Seeds every random source just before the first driver starts its match (once per run).
    std::optional<std::uint64_t> seed;
    // JSON Lines trace of the matches (MatchTrace); `traceWrite` absent: stdout.
    bool trace = false;
    std::function<void(const std::string&)> traceWrite;
    // Listeners every driver gets before it starts (tests, tools); not owned.
    std::vector<GamePlayListener*> listeners;
    // Autoplay skips the teaching round (the demo plays real matches).
    bool skipTutorial = true;
};

void SetDriverSettings(DriverSettings settings);
const DriverSettings& GetDriverSettings();

// The options of a driver from the settings (autoplay and its result delay).
GamePlayOptions DriverOptions(const DriverSettings& settings);

// Makes the play screen's driver on `root` (it dies with the node), with the saved-state document's
// current record, the settings' autoplay and trace, and starts it (OnStart). Listeners in `extra` are
// added before the start.
GamePlay& StartDriver(Engine::Node& root, TableView& view, Data::TableObserver* observer,
                      std::vector<GamePlayListener*> extra = {});

// The game's TableDriver: StartDriver on the screen's view and observer with the settings' autoplay and
// trace; the screen shows the driver's match; the match result's and the tutorial's continuation open the
// next play screen through the transition curtain; a skipped tutorial (autoplay) starts the remote content
// five seconds later; the content cache's state record is written before the document after every trick.
class GameTableDriver : public TableDriver {
  public:
    GameTableDriver(RemoteContent& remote, RemoteContentStart& remoteStart)
        : remote_(remote), remoteStart_(remoteStart) {}
    void StartDriver(Scenes::PlayScene& scene) override;

  private:
    RemoteContent& remote_;
    RemoteContentStart& remoteStart_;
};

// One whole match through the driver on `app`'s manual clock with the advice in the human's seat; a saved
// unfinished match is resumed. `view` null: the table without pictures. Returns 0 when the match was
// played to its end, 1 when it did not end within `limitSeconds` of game time.
int RunHeadlessAutoplay(Engine::App& app, Data::GameData& data, const DriverSettings& settings,
                        TableView* view = nullptr, Data::TableObserver* observer = nullptr,
                        double limitSeconds = 6 * 3600.0);

// The same on the real partnership play screen: the caller has composed the game (the play screens are
// registered with their driver and the content is loaded); the partnership play screen is opened unless
// a play screen is open, and frames run until one match is over. Returns 0 when it ended within
// `limitSeconds` of game time, else 1.
int RunAutoplayOnScreen(Engine::App& app, const DriverSettings& settings, double limitSeconds = 6 * 3600.0);

}  // namespace Spades::Misc
