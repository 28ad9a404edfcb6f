#pragma once
// What the game asks of its remote content: the bundles downloaded in the background, the version check
// and the theme events. The game is composed with one object of each (app/Composition.h; the game's is
// GameRemoteContent, app/RemoteContent.h, serving all three). LogStandIn, below, is how every stand-in
// part of the composed game says that it is not built yet.
//
// All calls come on the main thread. None may throw; failures are logged and the game goes on.
#include <optional>
#include <string>

#include "engine/Routine.h"

namespace Spades {

// Remote asset bundles and their state record.
class RemoteContent {
  public:
    virtual ~RemoteContent() = default;
    // At application start, before asset loading: puts kept bundle downloads in place and tidies the
    // temporary files of remote content.
    virtual void TidyTemporaryFiles() = 0;
    // Writes the asset-bundle state record (at focus loss, at exit, after every trick).
    virtual void SaveBundleRecord() = 0;
    // The background network sequence (advertising start, version file, catalog, bundle check). The
    // loading screen asks for it five seconds after loading unless the tutorial is due; a second call in
    // the same run must be harmless.
    virtual void StartBackgroundSequence() = 0;
};

// The remote version check of the loading screen (its initialisation, then the check). The loading screen
// waits for the routine's end before it goes on; a forced update may never end it.
class VersionCheck {
  public:
    virtual ~VersionCheck() = default;
    virtual Engine::Routine Run() = 0;
};

// The theme event's table look, as the play screen shows it.
struct ThemeEventTable {
    std::string picture;  // the event's table picture (content address)
    std::string atlas;    // the event's atlas address ("[bg_icon]", "[HeadBG]", ... are looked up in it)
};

// Seasonal theme events.
class ThemeEvents {
  public:
    virtual ~ThemeEvents() = default;
    // Loading step: reads the configuration and the saved event state.
    virtual void Init() = 0;
    // The event's table when `style` is the running event's table style; absent otherwise.
    virtual std::optional<ThemeEventTable> EventTable(const std::string& style) = 0;
    // A theme event is open and the game was not opened through a link. (The loading screen checks the
    // saved-state document's part itself: preset applied, tutorial, time of the last notice.)
    virtual bool NoticeOpen() = 0;
    // Shows the theme-event notice over the table.
    virtual void ShowNotice() = 0;
};

// Logs "<what> is not built yet: <detail>" under the tag "StandIn" (warning level, so it reaches the log
// file). Every stand-in of the composed game says so through it.
void LogStandIn(const std::string& what, const std::string& detail);

}  // namespace Spades
