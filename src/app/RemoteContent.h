#pragma once
// The remote content of the game, composed once: the web-request service (advanced every frame), the
// version check, the remote bundles and the theme events, with the dialogs and the style preset screen
// they open. Install() plugs them into the application's start steps and the loading sequence.
//
//   auto remote = std::make_unique<RemoteContent>(engine);
//   remote->Install(app);     // kept downloads at start, the record at focus loss, the background sequence
#include <memory>

#include "app/screens/CustomizeScene.h"
#include "content/remote/ApplicationVersionHelper.h"
#include "content/remote/AssetbundleHelper.h"
#include "content/remote/RemoteDialogs.h"
#include "engine/App.h"
#include "platform/WebRequest.h"
#include "screens/dialogs/RemoteDialogs.h"

namespace Spades {

class App;

// The style preset screen of the customization screens (CustomizePresentScene), opened by the offer and
// the menu's theme-event row.
class PresetScreenOpener : public PresetScreen {
  public:
    void OpenPreset(const std::string& table, const std::string& cardFace,
                    const std::string& cardBack) override;
};

// What the customization screens learn about the open theme event.
class ThemeEventStyleSource : public Scenes::ThemeStyleSource {
  public:
    std::optional<Scenes::ThemeEventStyles> OpenEventStyles() override;
};

class RemoteContent {
  public:
    explicit RemoteContent(Engine::App& engine);
    ~RemoteContent();
    RemoteContent(const RemoteContent&) = delete;
    RemoteContent& operator=(const RemoteContent&) = delete;

    void Install(App& app);

    // The loading screen's first step: the installed version, the version file, then the check; ends when
    // loading may go on (never, for a forced update).
    Engine::Routine VersionCheckStep();

    Platform::WebRequestService& Web() { return web_; }
    ApplicationVersionHelper& Versions() { return versions_; }
    AssetbundleHelper& Bundles() { return bundles_; }
    ConfirmDialogs& Dialogs() { return dialogs_; }

  private:
    Engine::App& engine_;
    Engine::App::CallbackId frame_ = 0;
    Platform::WebRequestService web_;
    ApplicationVersionHelper versions_;
    AssetbundleHelper bundles_;
    Scenes::SceneConfirmDialogs dialogs_;
    PresetScreenOpener preset_;
    ThemeEventStyleSource themeStyles_;
    bool installedSteps_ = false;
};

}  // namespace Spades
