/*
 * Drives one black image whose node opacity is the dimming and whose sorting order follows the
 * topmost screen. Opacity changes after construction go through FadeTo, which stops the running
 * fade before it starts another and records the opacity being aimed for.
 */
#include "screens/BackgroundHelper.h"

#include <algorithm>

#include "screens/MySceneManager.h"

namespace Quillmere::ScenesManager {

BackgroundHelper::BackgroundHelper(SceneSystem& system) : system_(system) {
    Engine::Node& node = system.App().Root().CreateChild("BackgroundHelper");
    node.Stretch();
    node.Canvas().sortingOrder = 0;
    auto& image = node.Image();
    image.color = Engine::Color{0, 0, 0, 1};
    image.raycastTarget = true;  // what lies below the dim layer takes no touches
    node.opacity = 0;
    node_ = node.Handle();
}

BackgroundHelper::~BackgroundHelper() {
    // The fade works on the node, so it is stopped before the node is destroyed.
    fade_.Kill();
    if (Engine::Node* n = node_.Get()) {
        if (auto owned = n->Detach()) owned.reset();
    }
}

BackgroundHelper* BackgroundHelper::Instance() {
    SceneSystem* system = SceneSystem::Instance();
    return system ? &system->Background() : nullptr;
}

int BackgroundHelper::Layer() const {
    Engine::Node* n = node_.Get();
    return n && n->canvas ? n->canvas->sortingOrder : 0;
}

float BackgroundHelper::Alpha() const {
    Engine::Node* n = node_.Get();
    return n ? n->opacity : 0;
}

void BackgroundHelper::UpdateLayerManual(int value) {
    if (Engine::Node* n = node_.Get()) n->Canvas().sortingOrder = value;
}

// Without a node nothing happens and `then` is not called; with a duration of 0 or less it runs
// before this method returns.
void BackgroundHelper::FadeTo(float alpha, double duration, std::function<void()> then) {
    Engine::Node* n = node_.Get();
    if (!n) return;
    fade_.Kill();
    target_ = alpha;
    if (duration <= 0) {
        n->opacity = alpha;
        if (then) then();
        return;
    }
    fade_ = Engine::Tween::Fade(*n, alpha, duration);
    if (then) fade_.OnComplete(std::move(then));
}

void BackgroundHelper::UpdateLayer(bool closing, float grayColor) {
    BaseScene* top = system_.TopmostScene();
    int count = system_.ScreenCount();
    bool clear = count < 2 || (top && top->IsFullScreen);
    // Looks up the topmost screen when called, so after a fade it uses the screen on top at that
    // moment.
    auto place = [this] {
        if (BaseScene* t = system_.TopmostScene()) UpdateLayerManual(t->GetLayer() - kBelowTop);
    };
    if (!closing) {
        place();
        FadeTo(clear || hidden_ ? 0.0f : grayColor, kFadeTime);
        return;
    }
    // When no dimming is needed any more, the layer fades out at its old sorting order and moves
    // afterwards.
    if (clear) {
        FadeTo(0.0f, kFadeTime, place);
    } else {
        place();  // at once, keeping the opacity
    }
}

void BackgroundHelper::Show(float grayColor, double duration) {
    hidden_ = false;
    int value = 3000;
    // A top layer of 3100 gives 3060; one of 3020 would give 2980, so 3000 stays.
    if (system_.ScreenCount() > 1)
        if (BaseScene* top = system_.TopmostScene()) value = std::max(value, top->GetLayer() - kBelowTop);
    UpdateLayerManual(value);
    FadeTo(grayColor, duration);
}

void BackgroundHelper::Hide() {
    // Just the flag changes here; UpdateLayer reads it when not closing, and Show clears it.
    hidden_ = true;
}

void BackgroundHelper::SetAlpha(float alpha, double duration) {
    FadeTo(alpha, duration);
}

void BackgroundHelper::RevertAlpha() {
    FadeTo(kDefaultGray, 0);
}

}  // namespace Quillmere::ScenesManager
