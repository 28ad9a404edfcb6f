/*
 * Runs the curtain swap between play screens as one routine of the scene system. After a short
 * wait the default layer's screens are told to stop and the curtain opens on the front layer; Run
 * then fades its background in, calls the opener while it covers the view, fades it out and
 * closes. The routine keeps a node handle to the curtain, not a pointer, and resolves it again
 * after each wait, because the screen may be gone by then.
 */
#include "screens/TransitionScene.h"

#include "engine/Tween.h"

namespace Quillmere::ScenesManager {

void TransitionScene::ReadProperties(const nlohmann::json& properties) {
    BaseScene::ReadProperties(properties);
    // A missing key keeps the field's current value; a negative or non-numeric one throws, so a
    // bad time never reaches the fades.
    auto readTime = [&](const char* key, double& out) {
        auto it = properties.find(key);
        if (it == properties.end()) return;
        if (!it->is_number() || it->get<double>() < 0)
            throw std::runtime_error(std::string("'") + key + "' must be a number of seconds");
        out = it->get<double>();
    };
    readTime("scaleInTime", scaleInTime);
    readTime("scaleOutTime", scaleOutTime);
}

namespace {

// Both parameters are taken by value: they must live in the routine's frame, since the caller's
// string may be gone after the first wait.
Engine::Routine DelayTransitionRoutine(std::string address, TransitionScene::Opener opener) {
    co_await Engine::Seconds(0.5);
    for (BaseScene* screen : MySceneManager::GetDefault().GetScenes()) screen->StopBeforeTransition();
    auto* curtain =
        MySceneManager::GetFront().Navigation<TransitionScene>(TransitionScene::kAddress, {}, {}, 0.0f);
    if (!curtain) co_return;  // no curtain layout: nothing to run
    co_await TransitionScene::Run(curtain->GetNodeHandle(), std::move(address), std::move(opener));
}

}  // namespace

void TransitionScene::StartDelayTransition(const std::string& address, Opener opener) {
    if (auto* system = SceneSystem::Instance())
        system->Routines().Start("DelayTransition", DelayTransitionRoutine(address, std::move(opener)));
}

Engine::Routine TransitionScene::Run(Engine::NodeHandle curtain, std::string address, Opener opener) {
    auto* background = BackgroundHelper::Instance();
    if (background) background->Hide();

    auto curtainScene = [curtain]() -> TransitionScene* {
        Engine::Node* n = curtain.Get();
        return n ? n->GetComponent<TransitionScene>() : nullptr;
    };
    auto fadeBackground = [&](float from, float to, double time) -> Engine::Tween {
        TransitionScene* scene = curtainScene();
        if (!scene) return {};
        Engine::Node* bg = scene->GetNode().Find("Background");
        if (!bg) return {};
        // The start opacity is set by hand because the tween is given only its target.
        bg->opacity = from;
        return Engine::Tween::Fade(*bg, to, time);
    };

    // The fade lives in the routine's frame; the waits look at it by reference.
    Engine::Tween fade;
    if (TransitionScene* scene = curtainScene()) fade = fadeBackground(0, 1, scene->scaleInTime);
    co_await Engine::Until([&fade] { return !fade.IsActive(); });
    // The swap sits between the two waits, when the fade-in has ended and the fade-out has not
    // begun.
    if (opener) opener(address);
    if (TransitionScene* scene = curtainScene()) fade = fadeBackground(1, 0, scene->scaleOutTime);
    co_await Engine::Until([&fade] { return !fade.IsActive(); });
    if (TransitionScene* scene = curtainScene()) MySceneManager::GetFront().Close(scene);
    // Looked up again, as the pointer from the start may be stale after the waits.
    if ((background = BackgroundHelper::Instance())) {
        background->Show(BackgroundHelper::kDefaultGray, 0);
        background->UpdateLayer(false, BackgroundHelper::kDefaultGray);
    }
}

}  // namespace Quillmere::ScenesManager
