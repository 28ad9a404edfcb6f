#pragma once
// The remote content of the game, composed once: the web-request service (advanced every frame), the
// version check, the remote bundles and the theme events, with the dialogs and the style preset screen
// they open. One object serves as three parts of the composed game (app/Composition.h): the remote
// content (kept downloads at start, the record at focus loss and after every trick, the background
// sequence), the loading screen's version check, and the theme events; and it tells the customization
// screens about the open event's styles.
//
//   auto remote = std::make_shared<GameRemoteContent>(engine);
//   parts.remoteContent = parts.versionCheck = parts.themeEvents = remote;   (each as its interface)
#include <memory>

#include "app/screens/CustomizeScene.h"
#include "content/RemoteServices.h"
#include "content/remote/ApplicationVersionHelper.h"
#include "content/remote/AssetbundleHelper.h"
#include "content/remote/RemoteDialogs.h"
#include "engine/App.h"
#include "engine/Routine.h"
#include "platform/WebRequest.h"
#include "screens/dialogs/RemoteDialogs.h"

namespace Spades {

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

class GameRemoteContent : public RemoteContent, public VersionCheck, public ThemeEvents {
  public:
    explicit GameRemoteContent(Engine::App& engine);
    ~GameRemoteContent() override;
    GameRemoteContent(const GameRemoteContent&) = delete;
    GameRemoteContent& operator=(const GameRemoteContent&) = delete;

    // RemoteContent
    void TidyTemporaryFiles() override;
    void SaveBundleRecord() override;
    // Starts the background sequence on this object's routines (a second start while one runs is
    // ignored).
    void StartBackgroundSequence() override;
    // VersionCheck: the installed version, the version file, then the check; ends when loading may go on
    // (never, for a forced update).
    Engine::Routine Run() override;
    // ThemeEvents
    void Init() override;
    std::optional<ThemeEventTable> EventTable(const std::string& style) override;
    bool NoticeOpen() override;
    void ShowNotice() override;

    Scenes::ThemeStyleSource& ThemeStyles() { return themeStyles_; }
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
    // Last member: its routines die before what they use.
    Engine::RoutineRunner routines_;
};

}  // namespace Spades
