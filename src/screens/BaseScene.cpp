/*
 * Runs the life of a screen: attaching it to its node, raising its states, blocking its input and
 * playing its effects. Attach records the layout's placement and then calls Awake. PlayEffect
 * marks the screen busy, blocks touches and raises the starting state; the run's finish function
 * undoes both holds, raises the end state and calls the completion. The effect's own end,
 * FinishEffect and a state listener can all reach that function, so a done flag in the shared
 * EffectRun lets it act once.
 */
#include "screens/BaseScene.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/App.h"
#include "engine/Tween.h"
#include "platform/Guid.h"
#include "screens/EscapeButtonControler.h"
#include "screens/MySceneManager.h"
#include "screens/SceneSoundComponent.h"
#include "screens/TransitionScene.h"

namespace Quillmere::ScenesManager {

// ---- SceneEvent -----------------------------------------------------------------------------------------

int SceneEvent::AddListener(Listener listener) {
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer listener.
    int token = next_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void SceneEvent::RemoveListener(int token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void SceneEvent::RemoveAllListeners() {
    listeners_.clear();
}

std::size_t SceneEvent::Count() const {
    return listeners_.size();
}

// A listener removed during the round is still called in it; one added is first called in the
// next.
void SceneEvent::Invoke(const std::string& state, BaseScene& scene) {
    auto copy = listeners_;  // listeners may change the list
    for (auto& [token, fn] : copy)
        if (fn) fn(state, scene);
}

// ---- BaseScene ------------------------------------------------------------------------------------------

namespace {
int NextInstanceId() {
    static int next = 0;
    return ++next;
}
}  // namespace

struct BaseScene::EffectRun {
    std::string busyKey;
    std::string blocker;
    bool done = false;
    std::function<void()> finish;  // releases the keys, stores the end state, runs the completion
};

BaseScene::BaseScene()
    : instanceId_(NextInstanceId()), routines_(std::make_unique<Engine::RoutineRunner>()) {}

BaseScene::~BaseScene() {
    // Routines go first, while the effect and the manager pointer they may reach through the
    // screen are still in place.
    routines_.reset();
    if (effect_ && !effect_->done) {
        // Destroyed in the middle of an effect: its completion will never come, so let go of the key.
        effect_->done = true;
        if (auto* escape = EscapeInputHelper::Instance()) escape->RemoveBusy(effect_->busyKey);
    }
    effect_.reset();
    if (manager_) manager_->Forget(this);
}

Engine::Node* BaseScene::UICanvas() const {
    return &GetNode();
}

Engine::Node* BaseScene::BackgroundCanvasUI() const {
    Engine::Node* n = GetNode().FindDescendant("BackgroundCanvas");
    // A node with the right name but no canvas counts as no second surface.
    return n && n->canvas ? n : nullptr;
}

void BaseScene::Attach(MySceneManager* manager) {
    manager_ = manager;
    // A later call changes the manager and nothing else, so the recorded placement and Awake
    // belong to the first attachment.
    if (awoken_) return;
    awoken_ = true;
    Engine::Node& root = GetNode();
    root.Canvas();  // the main surface always has a canvas
    originalPosition_ = root.position;
    originalScale_ = root.scale;
    originalOpacity_ = root.opacity;
    // Taken from the node, so a screen the layout left inactive is not switched on by a later
    // SetGraphic(true).
    active_ = root.Active();
    createdAt_ = Engine::CurrentTime().unscaledTime;
    BindEscapeButtons();
    // Listeners on the root are told before Awake, so they can already hear events raised there.
    for (const auto& component : root.Components())
        if (auto* listener = dynamic_cast<SceneAttachListener*>(component.get()))
            listener->OnSceneAttached(*this);
    Awake();
}

void BaseScene::BindEscapeButtons() {
    std::vector<EscapeButtonControler*> controls;
    GetNode().GetComponentsInChildren(controls);
    for (auto* c : controls) c->Bind();
}

void BaseScene::ReadProperties(const nlohmann::json& properties) {
    for (const auto& [key, value] : properties.items()) {
        // This is the registered type name, not a setting. Other unknown keys are passed over
        // without an error, which leaves room for the properties of derived types.
        if (key == "type") continue;
        if (key == "IsFullScreen") {
            if (!value.is_boolean()) throw std::runtime_error("'IsFullScreen' must be true or false");
            IsFullScreen = value.get<bool>();
        }
    }
}

void BaseScene::ApplyActive() {
    // Two independent switches meet here: after SetGraphic(false), SetSceneActive(true) still
    // leaves the node inactive.
    GetNode().SetActive(active_ && graphic_);
}

void BaseScene::SetGraphic(bool enable) {
    graphic_ = enable;
    ApplyActive();
}

void BaseScene::SetSceneActive(bool active) {
    active_ = active;
    ApplyActive();
}

void BaseScene::ResetTransform() {
    Engine::Node& root = GetNode();
    root.position = originalPosition_;
    root.scale = originalScale_;
    root.opacity = originalOpacity_;
}

// False tells PlayEffect to run the effect it was given.
bool BaseScene::CustomizeOpenEffect(std::function<void()>, double) {
    return false;
}
bool BaseScene::CustomizeCloseEffect(std::function<void()>, double) {
    return false;
}

void BaseScene::Update(const Engine::FrameTime& time) {
    TimeSinceSceneLoad = std::max(0.0, time.unscaledTime - createdAt_);
}

void BaseScene::SetSceneState(const std::string& state) {
    // While listeners run, SceneState still holds the previous state; they get the new one as
    // their argument.
    EventInvoke(state);
    SceneState = state;
}

std::string BaseScene::AppendGraphicRaycaster() {
    std::string key = Platform::NewGuid();
    // Each holder has its own key, so with two blockers the screen takes touches again after both
    // keys are deleted.
    raycasters.push_back(key);
    RefreshGraphicRaycaster();
    return key;
}

void BaseScene::DeleteGraphicRaycaster(const std::string& key) {
    std::erase(raycasters, key);
    RefreshGraphicRaycaster();
}

// Must be called after a direct change to raycasters or enableGraphicRaycaster, since the canvases
// keep the last value applied.
void BaseScene::RefreshGraphicRaycaster() {
    bool accepts = AcceptsInput();
    GetNode().Canvas().raycast = accepts;
    if (Engine::Node* bg = BackgroundCanvasUI()) bg->Canvas().raycast = accepts;
}

int BaseScene::GetLayer() const {
    const Engine::Node& root = GetNode();
    return root.canvas ? root.canvas->sortingOrder : 0;
}

void BaseScene::UpdateLayer(int value) {
    GetNode().Canvas().sortingOrder = value;
    // With value 3100 the second surface is at 3070, above the dim layer, which BackgroundHelper
    // puts at 3060 for the topmost screen.
    if (Engine::Node* bg = BackgroundCanvasUI()) bg->Canvas().sortingOrder = value - 30;
}

float BaseScene::SafeAreaAnchoredOffset() const {
    Engine::App* app = Engine::App::Current();
    if (!app) return 0;
    const Engine::Viewport& vp = app->GetViewport();
    if (vp.scale <= 0) return 0;
    // A safe area starting at 90 with a viewport scale of 1.5 gives 60; under a parent scaled by
    // 0.5 that becomes 120 of the screen's units.
    float sceneUnits = static_cast<float>(vp.safeArea.y) / vp.scale;
    // In the screen's own units: undo the scale of the screen's parents.
    float parentScale = 1;
    for (const Engine::Node* n = GetNode().Parent(); n; n = n->Parent()) parentScale *= n->scale.y;
    return parentScale != 0 ? sceneUnits / parentScale : sceneUnits;
}

void BaseScene::FinishEffect() {
    if (!effect_ || effect_->done) return;
    // This copy keeps the run alive, because finishing it resets effect_.
    auto run = effect_;
    // Jump the effect's tweens to their ends: their completion runs the effect's end.
    Engine::Tweens::KillAll(GetNode(), true);
    // An effect of the screen's own (or one without tweens) is ended here.
    if (!run->done && run->finish) run->finish();
}

void BaseScene::PlayEffect(const SceneEffect& effect, double duration, const std::string& doingEvent,
                           const std::string& sceneState, bool showing, std::function<void()> completion) {
    // One effect at a time: a new one (closing during the open effect) first ends the running one.
    FinishEffect();

    auto run = std::make_shared<EffectRun>();
    run->busyKey = fmt::format("{}_Scene_Effect", instanceId_);
    if (auto* escape = EscapeInputHelper::Instance()) escape->AppendBusy(run->busyKey);
    run->blocker = AppendGraphicRaycaster();
    effect_ = run;

    Engine::NodeHandle handle = GetNode().Handle();
    // finish is stored inside the run, so a shared pointer captured in it would keep the run alive
    // for good.
    std::weak_ptr<EffectRun> weak = run;
    run->finish = [handle, weak, sceneState, completion = std::move(completion)]() {
        auto r = weak.lock();
        if (!r || r->done) return;
        // Set before anything else is called, so a second call arriving from a listener or the
        // completion returns at once.
        r->done = true;
        if (auto* escape = EscapeInputHelper::Instance()) escape->RemoveBusy(r->busyKey);
        Engine::Node* node = handle.Get();
        BaseScene* self = node ? node->GetComponent<BaseScene>() : nullptr;
        if (self) {
            self->DeleteGraphicRaycaster(r->blocker);
            // Cleared before the end state is raised, so listeners see no running effect and may
            // start another; the comparison keeps a newer run from being dropped.
            if (self->effect_ == r) self->effect_.reset();
            self->SetSceneState(sceneState);
        }
        if (completion) completion();
    };

    // Raised once the keys are held and effect_ is set, so a listener may call FinishEffect here.
    SetSceneState(doingEvent);
    if (run->done) return;  // a state listener ended it

    // The completion handed to the effect holds the run weakly: once the run is gone it does nothing.
    auto end = [weak]() {
        if (auto r = weak.lock())
            if (r->finish) {
                auto finish = r->finish;  // the run may be released inside
                finish();
            }
    };
    if (effect) {
        // A custom effect gets the same end callback; unless it calls it or FinishEffect steps in,
        // the screen stays busy and blocked.
        bool custom = showing ? CustomizeOpenEffect(end, duration) : CustomizeCloseEffect(end, duration);
        if (!custom) effect(*this, duration, end, 1.0f);
    } else {
        // Without an effect the end callback goes to DelayEffect, so the end state and completion
        // still have a way to run.
        SceneEffects::DelayEffect(*this, duration, end, 1.0f);
    }
}

void RegisterFrameworkComponents() {
    RegisterSceneType<BaseScene>("BaseScene");
    RegisterSceneType<TransitionScene>("TransitionScene");
    // The factory ignores the layout properties; the control is bound later, when Attach searches
    // the screen's nodes.
    Engine::RegisterComponent("EscapeButtonControler", [](Engine::Node& node, const nlohmann::json&) {
        node.AddComponent<EscapeButtonControler>();
    });
    Spades::Scenes::RegisterSceneSound();
}

}  // namespace Quillmere::ScenesManager
