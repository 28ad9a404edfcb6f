#pragma once
// What the remote-content services ask of the screens: the confirmation dialog (the update dialogs and
// the theme-event offer) and the style preset screen. The screens layer implements them; the services
// get them at construction, so nothing here reaches up the layers.
#include <functional>
#include <memory>
#include <string>

namespace Spades {

// An open confirmation dialog.
class OpenDialog {
  public:
    virtual ~OpenDialog() = default;
    // Closes it now, without an effect.
    virtual void CloseNow() = 0;
    // Closes it with the scale-out effect.
    virtual void CloseScaleOut() = 0;
};

class ConfirmDialogs {
  public:
    enum class Layout { Text, ThemeEvent };
    struct Request {
        Layout layout = Layout::Text;
        std::string title, desc, yes, no;  // an empty button label hides that button
        bool closeOnClick = true;          // a press closes the dialog (scale-out) after the answer
    };
    virtual ~ConfirmDialogs() = default;
    // Opens the dialog, scaling in; `answer` gets the label of the pressed button (the back key answers
    // the "no" label). Null when it cannot be opened.
    virtual std::shared_ptr<OpenDialog> Open(const Request& request,
                                             std::function<void(const std::string& label)> answer) = 0;
};

// The style preset screen, opened sliding in from the right with the three styles to preview.
class PresetScreen {
  public:
    virtual ~PresetScreen() = default;
    virtual void OpenPreset(const std::string& table, const std::string& cardFace,
                            const std::string& cardBack) = 0;
};

}  // namespace Spades
