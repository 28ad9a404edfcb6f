#pragma once
// The confirmation dialogs the remote-content services open (the update dialogs on the default layer,
// the theme-event offer on the front layer in its own layout), built on ConfirmScene.
#include "content/remote/RemoteDialogs.h"

namespace Spades::Scenes {

class SceneConfirmDialogs : public ConfirmDialogs {
  public:
    static constexpr const char* kThemeEventAddress = "Layouts/ConfirmScene_ThemeEvent";
    std::shared_ptr<OpenDialog> Open(const Request& request,
                                     std::function<void(const std::string& label)> answer) override;
};

}  // namespace Spades::Scenes
