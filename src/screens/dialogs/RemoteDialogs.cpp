/*
 * Opens confirmation dialogs as ConfirmScene popups, on the front layer for the theme-event layout
 * and on the default layer otherwise. The caller gets back a SceneDialog, which stores a node
 * handle instead of a scene pointer and looks the scene up on each close call. Closing a dialog
 * that has already gone therefore does nothing.
 */
#include "screens/dialogs/RemoteDialogs.h"

#include "content/LoaderHelper.h"
#include "content/remote/ThemeEventHelper.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Scenes {

using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;

namespace {
class SceneDialog : public OpenDialog {
  public:
    explicit SceneDialog(Engine::NodeHandle node) : node_(node) {}
    void CloseNow() override {
        if (ConfirmScene* scene = Resolve())
            if (auto* layer = scene->Manager()) layer->Close(scene);
    }
    void CloseScaleOut() override {
        if (ConfirmScene* scene = Resolve()) scene->CloseScaleOut();
    }

  private:
    // Gives null when the node is gone, is being destroyed or carries no ConfirmScene, so both
    // close calls must test the result.
    ConfirmScene* Resolve() const {
        Engine::Node* n = node_.Get();
        return n && !n->IsDestroying() ? n->GetComponent<ConfirmScene>() : nullptr;
    }
    Engine::NodeHandle node_;
};

// The event's own decorations on its dialog, when its atlas has them.
void DressForThemeEvent(ConfirmScene& scene) {
    auto& loader = Quillmere::Helpers::LoaderHelper::Instance();
    for (const char* part : {"HeadBG", "bg_icon"}) {
        Engine::Node* node = scene.GetNode().Find(std::string("Root/") + part);
        if (!node) continue;
        // One name serves both lookups: "HeadBG" is the node "Root/HeadBG" and the atlas entry
        // "[HeadBG]".
        std::string sprite = ThemeEventHelper::AtlasSprite(std::string("[") + part + "]");
        bool shown = ThemeEventHelper::OpenThemeEvent && loader.Exists(sprite);
        // The part is hidden when no event is open or the sprite is absent, so the layout's own
        // picture doesn't show in its place.
        node->SetActive(shown);
        if (shown) node->Image().sprite = sprite;
    }
}
}  // namespace

std::shared_ptr<OpenDialog> SceneConfirmDialogs::Open(const Request& request,
                                                      std::function<void(const std::string& label)> answer) {
    ConfirmScene* scene = nullptr;
    if (request.layout == Layout::ThemeEvent) {
        scene = MySceneManager::GetFront().Popup<ConfirmScene>(kThemeEventAddress, SceneEffects::ScaleIn());
        if (scene) DressForThemeEvent(*scene);
    } else {
        scene =
            MySceneManager::GetDefault().Popup<ConfirmScene>(ConfirmScene::kAddress, SceneEffects::ScaleIn());
    }
    // When the popup can't be made the caller gets null, and answer is dropped without being
    // called.
    if (!scene) return nullptr;
    scene->OnStart(request.title, request.desc, request.yes, request.no, std::move(answer),
                   request.closeOnClick);
    return std::make_shared<SceneDialog>(scene->GetNodeHandle());
}

}  // namespace Spades::Scenes
