/*
 * Keeps one stack of screens per layer and drives them once a frame. Opening runs through
 * Instantiate, which makes and attaches a screen, and ShowNewScene, which pushes it and plays its
 * effect. Closing takes a screen out of scenes at once but leaves it in alls, so it is still
 * stepped until its effect's completion calls DestroyScene. Layers register with the back-key
 * helper and refresh the dim layer, so both helpers must outlive them.
 */
#include "screens/MySceneManager.h"

#include <algorithm>
#include <stdexcept>

#include "content/LoaderHelper.h"
#include "diagnostics/MyLogger.h"

namespace Quillmere::ScenesManager {

namespace {
SceneSystem*& CurrentSystem() {
    static SceneSystem* system = nullptr;
    return system;
}
constexpr const char* kTag = "SceneManager";
}  // namespace

// ---- SceneSystem ----------------------------------------------------------------------------------------

SceneSystem::SceneSystem(Engine::App& app) : app_(app), routines_(std::make_unique<Engine::RoutineRunner>()) {
    // A newer system hides the earlier one; the destructor puts the earlier one back, but only
    // while this one is still current.
    previous_ = CurrentSystem();
    CurrentSystem() = this;
    RegisterFrameworkComponents();
    background_ = std::make_unique<BackgroundHelper>(*this);
    frameCallback_ = app_.AddFrameCallback([this](const Engine::FrameTime& t) { FrameStep(t); });
}

SceneSystem::~SceneSystem() {
    // The callback captures this, so it goes before anything that FrameStep uses.
    app_.RemoveFrameCallback(frameCallback_);
    routines_.reset();
    layers_.clear();  // each layer frees its screens while the helpers still exist
    background_.reset();
    escape_.Clear();
    escape_.ClearBusy();
    if (CurrentSystem() == this) CurrentSystem() = previous_;
}

SceneSystem* SceneSystem::Instance() {
    return CurrentSystem();
}

// The name counts only when the layer is made; a later request for the same number returns the
// existing layer under its first name.
MySceneManager& SceneSystem::Layer(int order, const std::string& name) {
    auto it = layers_.find(order);
    if (it == layers_.end())
        it = layers_.emplace(order, std::make_unique<MySceneManager>(*this, order, name)).first;
    return *it->second;
}

MySceneManager* SceneSystem::FindLayer(int order) const {
    auto it = layers_.find(order);
    return it == layers_.end() ? nullptr : it->second.get();
}

std::vector<MySceneManager*> SceneSystem::Layers() const {
    std::vector<MySceneManager*> out;
    for (const auto& [order, layer] : layers_) out.push_back(layer.get());
    return out;
}

int SceneSystem::ScreenCount() const {
    int n = 0;
    for (const auto& [order, layer] : layers_) n += layer->SceneCount();
    return n;
}

// On equal layer values the later visited screen wins, that is the higher layer or the higher
// stack position.
BaseScene* SceneSystem::TopmostScene() const {
    BaseScene* top = nullptr;
    for (const auto& [order, layer] : layers_)
        for (BaseScene* s : layer->scenes)
            if (!top || s->GetLayer() >= top->GetLayer()) top = s;
    return top;
}

void SceneSystem::FrameStep(const Engine::FrameTime& time) {
    // Polled before the layers are copied, so a screen opened by the back key is started and
    // stepped in this same frame.
    escape_.Poll(app_.BackPressedThisFrame());
    // Start and step every live screen. A step may open or close screens: walk copies, and skip screens
    // that left their layer meanwhile.
    for (MySceneManager* layer : Layers()) {
        // A screen opened on this layer during the walk waits for the next frame, while one opened
        // on an existing higher layer is still reached in this one.
        auto live = layer->alls;
        for (BaseScene* s : live) {
            if (std::find(layer->alls.begin(), layer->alls.end(), s) == layer->alls.end()) continue;
            if (!s->started_) {
                s->started_ = true;
                s->Start();
                // Start may make its own screen leave the layer, which must then get no Update.
                if (std::find(layer->alls.begin(), layer->alls.end(), s) == layer->alls.end()) continue;
            }
            s->Update(time);
        }
    }
}

// ---- MySceneManager -------------------------------------------------------------------------------------

MySceneManager& MySceneManager::Get(int order, const std::string& name) {
    SceneSystem* system = SceneSystem::Instance();
    if (!system) throw std::logic_error("no scene system: the game's root makes one at start");
    return system->Layer(order, name);
}

MySceneManager::MySceneManager(SceneSystem& system, int order, const std::string& name)
    : orderLayer(order), system_(system), name_(name) {
    Engine::Node& node = system.App().Root().CreateChild("SceneLayer_" + name);
    node.Stretch();
    node_ = node.Handle();
    // Lower orders are asked first: the front layer (2) gets 8, the default (1) gets 9 and the
    // back (0) gets 10, so the key reaches the frontmost layer first.
    system.Escape().Append(this, 10 - order);
}

MySceneManager::~MySceneManager() {
    system_.Escape().Remove(this);
    if (Engine::Node* n = node_.Get()) {
        // Taking ownership frees the tree right here, while scenes and alls still exist for Forget
        // to edit.
        auto owned = n->Detach();
        owned.reset();  // the screens' destructors forget themselves here
    }
    // A screen still listed was not freed with the layer's node, and its manager pointer would
    // otherwise dangle.
    for (BaseScene* s : alls) s->manager_ = nullptr;
    for (BaseScene* s : scenes) s->manager_ = nullptr;
}

BaseScene* MySceneManager::GetTopScene() const {
    return scenes.empty() ? nullptr : scenes.back();
}

BaseScene* MySceneManager::GetSecondaryScene() const {
    return scenes.size() < 2 ? nullptr : scenes[scenes.size() - 2];
}

BaseScene* MySceneManager::GetDownScene() const {
    return scenes.empty() ? nullptr : scenes.front();
}

int MySceneManager::GetSceneOrder(const BaseScene* scene) const {
    auto it = std::find(scenes.begin(), scenes.end(), scene);
    return it == scenes.end() ? -1 : static_cast<int>(it - scenes.begin());
}

// Harmless when the screen is already out of both lists, so DestroyScene and a screen's destructor
// can both lead here.
void MySceneManager::Forget(BaseScene* scene) {
    std::erase(scenes, scene);
    std::erase(alls, scene);
}

BaseScene* MySceneManager::Instantiate(const std::string& name, const Finder& finder) {
    Engine::Node* parent = node_.Get();
    if (!parent) return nullptr;
    Engine::Node* node = Helpers::LoaderHelper::Instance().InstantiateTemplate(name, parent);
    if (!node) {
        Spades::MyLogger::LogError(kTag, "The screen '" + name + "' cannot be made");
        return nullptr;
    }
    BaseScene* scene = finder(*node);
    if (!scene) {
        Spades::MyLogger::LogError(kTag, "The layout '" + name + "' holds a screen of another type");
        // The instance already hangs under the layer's node, so it has to be given back or it
        // would stay in the tree.
        Helpers::LoaderHelper::Instance().DestroyTemplateInstance(node);
        return nullptr;
    }
    node->SetAsLastSibling();
    // The screen knows its layer from here on, but it is in neither list until ShowNewScene.
    scene->Attach(this);
    return scene;
}

void MySceneManager::DestroyScene(BaseScene* scene) {
    // Leaving the lists first means that OnDestroyScene, and any query made from it, no longer
    // finds the screen.
    Forget(scene);
    scene->OnDestroyScene();
    Helpers::LoaderHelper::Instance().DestroyTemplateInstance(&scene->GetNode());
}

void MySceneManager::ShowNewScene(BaseScene* scene, double duration, float grayColor, const SceneEffect& open,
                                  const SceneEffect& close) {
    // Read before the push, after which GetTopScene would return the new screen itself. It is null
    // for a Navigation, whose Clear has just emptied the stack.
    BaseScene* previous = GetTopScene();
    scene->GetNode().SetAsLastSibling();
    if (scene->IsFullScreen && previous) previous->SetGraphic(false);
    scenes.push_back(scene);
    alls.push_back(scene);
    // The effect is only tested here, not played. With one, over a default-layer base screen at
    // 2800 a popup gets 2850 and a second popup 2860; without one, the whole stack is renumbered
    // and the first popup gets 3100.
    if (close) {
        int value = LayerValue(orderLayer, 0);
        if (previous) value = previous->GetLayer() + (previous->IsPopScene ? 10 : 50);
        scene->UpdateLayer(value);
        system_.Background().UpdateLayer(false, grayColor);
    } else {
        UpdateLayer(false, grayColor);
    }
    if (previous) {
        // The covered screen keeps this off until CloseTop puts it back on top.
        previous->enableGraphicRaycaster = false;
        previous->RefreshGraphicRaycaster();
    }
    scene->PlayEffect(open, duration, SceneStates::Opening, SceneStates::Opened, true, {});
}

BaseScene* MySceneManager::NavigationScene(const std::string& name, const Finder& finder,
                                           const SceneEffect& open, const SceneEffect& close,
                                           float grayColor) {
    // The new screen is made first: a layout that cannot be made leaves the layer as it is.
    BaseScene* scene = Instantiate(name, finder);
    if (!scene) return nullptr;
    // Empties scenes at once, so the new screen lands at position 0 even while the old ones still
    // play their closing effects.
    Clear(close);
    ShowNewScene(scene, 0, grayColor, open, close);
    return scene;
}

BaseScene* MySceneManager::PopupScene(const std::string& name, const Finder& finder, const SceneEffect& open,
                                      const SceneEffect& hide, const SceneEffect& hideInBase,
                                      float grayColor) {
    BaseScene* scene = Instantiate(name, finder);
    if (!scene) return nullptr;
    // The covered screen only hides: it stays in the stack, and CloseTop shows it again.
    if (BaseScene* previous = GetTopScene())
        previous->PlayEffect(previous->IsPopScene ? hide : hideInBase, 0, SceneStates::Hiding,
                             SceneStates::Hided, false, {});
    // Counted before the push. One open screen and none closing gives 0; two open screens, or one
    // still closing, give 0.2.
    double duration = (alls.size() > scenes.size() || scenes.size() > 1) ? 0.2 : 0.0;
    scene->IsPopScene = true;
    ShowNewScene(scene, duration, grayColor, open, hide);
    return scene;
}

void MySceneManager::UpdateLayer(bool isClosingTopScene, float grayColor) {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        scenes[i]->UpdateLayer(LayerValue(orderLayer, static_cast<int>(i)));
    system_.Background().UpdateLayer(isClosingTopScene, grayColor);
}

void MySceneManager::CloseTop(std::function<void()> callback, const SceneEffect& closeEffect,
                              const SceneEffect& showEffect, const SceneEffect& showEffectInBase,
                              float grayColor) {
    if (scenes.empty()) return;
    BaseScene* top = scenes.back();
    // Once popped, the screen is out of reach of the renumbering below and keeps this value while
    // it closes, for example 3099 instead of 3100.
    top->UpdateLayer(top->GetLayer() - 1);
    scenes.pop_back();
    BaseScene* next = GetTopScene();

    Engine::NodeHandle handle = top->GetNodeHandle();
    top->PlayEffect(closeEffect, 0, SceneStates::Closing, SceneStates::Closed, false,
                    [this, handle, callback = std::move(callback)] {
                        // The node may be gone by the time the effect ends; the caller's callback
                        // still runs, after the screen has been destroyed.
                        if (Engine::Node* n = handle.Get())
                            if (auto* s = n->GetComponent<BaseScene>()) DestroyScene(s);
                        if (callback) callback();
                    });

    if (next) {
        next->FinishEffect();  // a hide effect still running ends before the screen is put back
        // Undoes what hiding left behind: ScaleFadeOutEffect ends with the screen inactive, and a
        // full-screen popup switched its graphic off.
        next->SetSceneActive(true);
        next->SetGraphic(true);
        next->enableGraphicRaycaster = true;
        next->RefreshGraphicRaycaster();
        next->ResetTransform();
        bool popup = next->IsPopScene;
        next->PlayEffect(popup ? showEffect : showEffectInBase, popup ? 0.2 : 0.0, SceneStates::Showing,
                         SceneStates::Showed, true, {});
    }
    // Gives the remaining screens their regular values again, so a popup that sat at 2850 moves to
    // 3100.
    UpdateLayer(true, grayColor);
}

void MySceneManager::Close(std::function<void()> callback, SceneEffect _closeEffect, SceneEffect _showEffect,
                           SceneEffect _showEffectInBase, float grayColor) {
    CloseTop(std::move(callback), _closeEffect, _showEffect, _showEffectInBase, grayColor);
}

bool MySceneManager::Close(BaseScene* baseScene, std::function<void()> callback, SceneEffect _closeEffect,
                           SceneEffect _showEffect, SceneEffect _showEffectInBase) {
    auto it = std::find(scenes.begin(), scenes.end(), baseScene);
    if (!baseScene || it == scenes.end()) return false;
    // Only the top screen has one beneath it to bring back, so the show effects go unused for a
    // screen further down.
    if (baseScene == scenes.back()) {
        CloseTop(std::move(callback), _closeEffect, _showEffect, _showEffectInBase, kGray);
        return true;
    }
    // The screens above keep their layer values until the next renumbering.
    scenes.erase(it);
    Engine::NodeHandle handle = baseScene->GetNodeHandle();
    baseScene->PlayEffect(_closeEffect, 0, SceneStates::Closing, SceneStates::Closed, false,
                          [this, handle, callback = std::move(callback)] {
                              if (Engine::Node* n = handle.Get())
                                  if (auto* s = n->GetComponent<BaseScene>()) DestroyScene(s);
                              system_.Background().UpdateLayer(false, kGray);
                              if (callback) callback();
                          });
    return true;
}

void MySceneManager::Clear(SceneEffect _closeEffect) {
    // The loop walks a copy and the stack is emptied first, so a completion that runs at once
    // already sees an empty stack.
    auto closing = scenes;
    scenes.clear();
    for (BaseScene* s : closing) {
        Engine::NodeHandle handle = s->GetNodeHandle();
        s->PlayEffect(_closeEffect, 0, SceneStates::Closing, SceneStates::Closed, false, [this, handle] {
            if (Engine::Node* n = handle.Get())
                if (auto* scene = n->GetComponent<BaseScene>()) DestroyScene(scene);
            system_.Background().UpdateLayer(false, kGray);
        });
    }
}

bool MySceneManager::OnEscape() {
    BaseScene* top = GetTopScene();
    if (!top) return false;
    // Reporting the key as consumed keeps the press from falling through to the layers behind.
    if (!top->AcceptsInput()) return true;
    if (top->OnEscClick) {
        auto action = top->OnEscClick;  // the action may close the screen
        action();
    }
    // A top screen without an action swallows the key as well.
    return true;
}

}  // namespace Quillmere::ScenesManager
