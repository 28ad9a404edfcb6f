#pragma once
// The version check: the store's newest and the oldest supported version come from "game_version.txt",
// which the background sequence fetches from the more-games endpoint into the data folder. Each time the
// loading screen opens it compares them with the installed version and asks the player to update
// (optional) or refuses to go on (forced).
//
//   co_await versions.StartInitialized();
//   versions.CheckApplicationVersion([] { /* loading goes on */ }, dialogs);
#include <functional>
#include <string>

#include "content/remote/RemoteRequests.h"
#include "engine/Routine.h"

namespace Platform {
class WebRequestService;
}

namespace Spades {

class ConfirmDialogs;

class ApplicationVersionHelper {
  public:
    static constexpr const char* kVersionFile = "game_version.txt";

    explicit ApplicationVersionHelper(Platform::WebRequestService& web, RemoteLimits limits = {});

    std::string string_application_version;
    std::string string_store_version;
    std::string string_support_version;

    // Remembers the installed version, then UpdateVersion.
    Engine::Routine StartInitialized();
    // One frame, then reads the version file of the data folder.
    Engine::Routine UpdateVersion();
    // Reads version file text: the last line beginning "GooglePlay," with at least three fields gives the
    // store (field 1) and support (field 2) versions; what is missing is the installed version.
    void ReadVersionText(const std::string& text);

    enum class Verdict { Continue, OptionalUpdate, ForcedUpdate };
    Verdict Check() const;
    // Continue: onContinue at once. Optional: "application_version_title" / "application_version_message"
    // with "btn_update" and "close"; update opens the store page, close continues. Forced: only
    // "btn_update", the dialog stays and every press opens the store page; loading never goes on.
    void CheckApplicationVersion(std::function<void()> onContinue, ConfirmDialogs& dialogs);

    // Fetches the version file ("<more-games base>/plinket/more_games/<package>.txt"), retrying without
    // limit; afterwards UpdateVersion.
    Engine::Routine DownloadVersionFile(std::string error_type, float progress, int retry_number);
    std::string VersionFileAddress() const;

    // Dotted numbers compared from the left; a missing component is lower than any present one
    // (1.2.0 > 1.2). Text that is not a number counts as -1 in its place.
    static int CompareVersions(const std::string& a, const std::string& b);

  private:
    Platform::WebRequestService& web_;
    RemoteLimits limits_;
};

}  // namespace Spades
