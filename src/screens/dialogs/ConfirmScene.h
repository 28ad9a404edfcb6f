#pragma once
// ConfirmScene: the confirmation dialogs of the game, popup screens of the default layer.
//
//   - Text confirmation (OnStart): a title, a text and up to two buttons; the chosen button's label goes
//     back to the caller, who compares it with the labels it passed. The back key answers the "no" label
//     (even when that button is hidden because its label is empty).
//   - Blind-nil offer (OnBlindNil): blind nil / see the cards / turn the offer off; never closes itself.
//   - Mode chooser (OnNewGame) and its warning (OnNewGameConfirm): start a new partnership or multi-team
//     match through the transition curtain.
//   - Network-error dialog (PopNetworkError): at most one open at a time (NetWorkErrorScene); retry closes
//     it when the internet is reachable and shakes it otherwise.
//
//   auto* dialog = ConfirmScene::Show(GetText("winning_score"), text, GetText("new_game"),
//                                     GetText("continue_playing"), [](const std::string& label) { ... });
//
// Texts passed to the dialogs are shown as they stand (callers localize them); the layouts' own fixed
// texts are keys of "normal_regions".
#include <functional>
#include <string>

#include "engine/Node.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class ConfirmScene : public Quillmere::ScenesManager::BaseScene {
  public:
    // Layout addresses.
    static constexpr const char* kAddress = "Layouts/ConfirmScene";
    static constexpr const char* kBlindNilAddress = "Layouts/BlindNilScene";
    static constexpr const char* kNewGameAddress = "Layouts/NewGameScene";
    static constexpr const char* kNetworkAddress = "Layouts/NetworkErrorScene";
    // The shake of the network dialog's retry without a connection.
    static constexpr double kShakeShrink = 0.3;
    static constexpr double kShakeFadeOut = 0.1;
    static constexpr double kShakeGrow = 0.3;

    using Callback = std::function<void(const std::string& label)>;

    // Where the new-game dialogs send the player: the play screens' layout addresses, opened through the
    // transition curtain. The table sets them when its screens have other addresses.
    struct PlayScreens {
        std::string team = "Layouts/PlayScene_Team";
        std::string multiTeam = "Layouts/PlayScene_MultiTeam";
        // Switches to a play screen (default: TransitionScene::DelayTransition with the address).
        std::function<void(const std::string& address)> open;
    };
    static PlayScreens& Screens();

    // --- Parts of the layout (null when the layout lacks them) ---------------------------------------
    Engine::NodeHandle _root, _icon, _icon_up_span, _icon_down_span;

    // The open network-error dialog, if any.
    static ConfirmScene* NetWorkErrorScene();

    void Awake() override;

    // Text confirmation. Empty title or desc shows nothing there; a button whose label is empty is hidden.
    // Yes calls callback(yes); no and the back key call callback(no); with closeOnClick the dialog then
    // closes (scale-out) and later taps do nothing.
    ConfirmScene* OnStart(const std::string& title, const std::string& desc, const std::string& yes,
                          const std::string& no, Callback callback, bool closeOnClick = true);
    // Shows the icon (a sprite address) with its two spacers, and its caption (empty: none). An empty icon
    // hides the three.
    void SetIcon(const std::string& icon, const std::string& text);

    // Blind-nil offer: blind nil → blindNilCallback then callback; see cards → seeCardCallback then
    // callback; turn off → GameData.BlindNil = false, seeCardCallback, callback. Only the first answer
    // counts; the caller closes the dialog from `callback`.
    void OnBlindNil(std::function<void()> blindNilCallback, std::function<void()> seeCardCallback,
                    std::function<void()> callback);

    // Mode chooser: single player / multiplayer open the warning for that mode and close the chooser;
    // the close button (and the back key) only closes it.
    void OnNewGame();
    // New-game warning for a mode (on the text-confirmation layout).
    void OnNewGameConfirm(bool multiplayer);

    // --- Opening ---------------------------------------------------------------------------------------
    // Pops up the text confirmation (scale-in) and starts it. Null when the layout cannot be made.
    static ConfirmScene* Show(const std::string& title, const std::string& desc, const std::string& yes,
                              const std::string& no, Callback callback, bool closeOnClick = true);
    // Pops up the mode chooser (scale-in).
    static ConfirmScene* ShowNewGame();
    static ConfirmScene* ShowNewGameConfirm(bool multiplayer);
    // The network-error dialog: nothing when one is open; otherwise opens it (scale-in) and remembers it.
    // offline: "check_network_desc2" and a "signleplayer" button that switches to a new partnership match;
    // else "check_network_desc" and a "close" button.
    static ConfirmScene* PopNetworkError(bool offline, std::function<void()> OnSuccess = {});

    // Closes this dialog with the scale-out effect (false when it is not open).
    bool CloseScaleOut();
    // A button of a one-answer dialog was chosen (later taps do nothing).
    bool Answered() const { return answered_; }

    // New partnership / multi-team match and the switch to its play screen.
    static void StartSinglePlayer();
    static void StartMultiplayer();

  private:
    void Bind(const std::string& path, std::function<void()> onClick);
    void SetLabel(const std::string& path, const std::string& label);
    void Arrange();
    void Retry();
    void Shake();
    static void OpenPlayScreen(const std::string& address);

    bool answered_ = false;
    std::function<void()> onSuccess_;
};

}  // namespace Spades::Scenes
