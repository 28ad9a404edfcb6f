/*
 * Animates screens in and out with tweens. Each effect starts its tween, passes the completion on
 * to run at the end, and at once returns the length in seconds. They share one parameter list, and
 * those with fixed timing ignore the duration.
 */
#include "screens/SceneEffects.h"

#include "engine/Tween.h"
#include "screens/BaseScene.h"
#include "screens/MySceneManager.h"

namespace Quillmere::ScenesManager {

using Engine::Sequence;
using Engine::Tween;

namespace {
// The width the screen slides by: its own width, else the scene's.
float ScreenWidth(BaseScene& scene) {
    float w = scene.GetNode().RectSize().x;
    return w > 0 ? w : Engine::Node::RootSize().x;
}
}  // namespace

double SceneEffects::DelayEffect(BaseScene& scene, double duration, std::function<void()> completion, float) {
    // A zero or negative duration still waits 0.02 seconds; 0.2 becomes 0.22.
    double length = (duration > 0 ? duration : 0) + 0.02;
    Tween::Delay(length).SetLink(scene.GetNode().Handle()).OnComplete(std::move(completion));
    return length;
}

double SceneEffects::ScaleInEffect(BaseScene& scene, double, std::function<void()> completion, float) {
    Engine::Node& root = scene.GetNode();
    // (The engine has no scroll views to enable; lists are plain nodes.)
    root.scale = {0.25f, 0.25f};
    Sequence seq;
    seq.Append(Tween::Scale(root, 1.1f, 0.2)).Append(Tween::Scale(root, 1.0f, 0.1));
    seq.SetLink(root.Handle()).OnComplete(std::move(completion));
    return 0.3;
}

double SceneEffects::ScaleOutEffect(BaseScene& scene, double, std::function<void()> completion, float) {
    Engine::Node& root = scene.GetNode();
    Sequence seq;
    seq.Append(Tween::Scale(root, 1.1f, 0.1)).Append(Tween::Scale(root, 0.25f, 0.2));
    seq.SetLink(root.Handle()).OnComplete(std::move(completion));
    return 0.3;
}

double SceneEffects::ScaleFadeOutEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                        float initialAlpha) {
    Engine::Node& root = scene.GetNode();
    double wait = duration > 0 ? duration : 0;
    // Applied before the wait, so the screen already shows this opacity during it.
    root.opacity = initialAlpha;
    Sequence seq;
    if (wait > 0) seq.AppendInterval(wait);
    // Joined tweens run side by side and the longer one sets the step's length: 0.15, then 0.25.
    // With a wait of 0.2 the total is 0.6.
    seq.Append(Tween::ScaleX(root, 1.1f, 0.1)).Join(Tween::ScaleY(root, 1.1f, 0.15));
    seq.Append(Tween::ScaleX(root, 0.85f, 0.2))
        .Join(Tween::ScaleY(root, 0.85f, 0.25))
        .Join(Tween::Fade(root, 0.0f, 0.2));
    Engine::NodeHandle handle = root.Handle();
    seq.SetLink(handle).OnComplete([handle, completion = std::move(completion)] {
        // The screen is made inactive before the completion runs, and the completion runs even if
        // the node is gone.
        if (Engine::Node* n = handle.Get())
            if (auto* s = n->GetComponent<BaseScene>()) s->SetSceneActive(false);
        if (completion) completion();
    });
    return wait + 0.15 + 0.25;
}

double SceneEffects::RightInEffect(BaseScene& scene, double, std::function<void()> completion, float) {
    Engine::Node& root = scene.GetNode();
    float x = root.position.x;
    // The layout position is kept as the target: with x 0 and a width of 720 the screen jumps to
    // 720 and slides back to 0.
    root.position.x = x + ScreenWidth(scene);
    Tween::MoveX(root, x, 0.3).OnComplete([completion = std::move(completion)] {
        // The screen below stays drawn until the slide has covered it. The stack is read at that
        // moment, and with fewer than two screens nothing is hidden.
        if (auto* system = SceneSystem::Instance())
            if (auto* layer = system->FindLayer(MySceneManager::kDefault))
                if (BaseScene* second = layer->GetSecondaryScene()) second->SetGraphic(false);
        if (completion) completion();
    });
    return 0.3;
}

double SceneEffects::RightOutEffect(BaseScene& scene, double, std::function<void()> completion, float) {
    Engine::Node& root = scene.GetNode();
    Tween::MoveX(root, root.position.x + ScreenWidth(scene), 0.3).OnComplete(std::move(completion));
    return 0.3;
}

}  // namespace Quillmere::ScenesManager
