#pragma once
// The screen stack.
//
// SceneSystem (one for the application, made by the game's root on the running Engine::App) holds the
// screen layers, the dim layer and the back-key helper, and runs the screens' frame step at one point of
// each frame (after routines and tweens): first the back-key chain, then the start and per-frame step of
// every live screen. Stack changes take effect at once (the next GetTopScene sees them); nodes of closed
// screens are freed at the end of the frame, so a screen may close itself from its own callbacks.
//
// MySceneManager is one screen layer: back 0, default 1, front 2. A layer with a higher number draws in
// front of every screen of a lower one. Layer values: the screen at stack position i of layer L gets
// 2500 L + 300 (i + 1); a popup opened with a close effect sits just above the screen below it (+10 over a
// popup, +50 over a base screen).
//
//   auto* menu = MySceneManager::GetDefault().Popup<MenuScene>("Layouts/MenuScene");
//   MySceneManager::GetDefault().Close();               // the top screen, no effect
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/App.h"
#include "engine/Routine.h"
#include "screens/BackgroundHelper.h"
#include "screens/BaseScene.h"
#include "screens/EscapeInputHelper.h"

namespace Quillmere::ScenesManager {

class MySceneManager;

class SceneSystem {
  public:
    explicit SceneSystem(Engine::App& app);
    ~SceneSystem();
    SceneSystem(const SceneSystem&) = delete;
    SceneSystem& operator=(const SceneSystem&) = delete;

    // The application's scene system; null when none exists.
    static SceneSystem* Instance();

    Engine::App& App() { return app_; }
    // The layer with that number, made on first request.
    MySceneManager& Layer(int order, const std::string& name);
    MySceneManager* FindLayer(int order) const;
    // Every layer, lowest number first.
    std::vector<MySceneManager*> Layers() const;
    BackgroundHelper& Background() { return *background_; }
    EscapeInputHelper& Escape() { return escape_; }

    // Over the stacks of all layers: the number of screens, the topmost screen (highest layer value,
    // null when none).
    int ScreenCount() const;
    BaseScene* TopmostScene() const;

    // Runs the back-key poll and the screens' frame step (called once a frame by the app's callback).
    void FrameStep(const Engine::FrameTime& time);
    // Routines of the screen stack that outlive single screens (the transition curtain).
    Engine::RoutineRunner& Routines() { return *routines_; }

  private:
    Engine::App& app_;
    EscapeInputHelper escape_;
    std::unique_ptr<BackgroundHelper> background_;
    std::map<int, std::unique_ptr<MySceneManager>> layers_;
    Engine::App::CallbackId frameCallback_ = 0;
    SceneSystem* previous_ = nullptr;
    std::unique_ptr<Engine::RoutineRunner> routines_;  // last: dies first
};

class MySceneManager : public EscapeHandler {
  public:
    static constexpr int kBack = 0;
    static constexpr int kDefault = 1;
    static constexpr int kFront = 2;
    static constexpr float kGray = BackgroundHelper::kDefaultGray;

    // The layer with that number of the application's scene system, made (with its back-key handler,
    // order 10 - number) on first request. Throws std::logic_error when no scene system exists.
    static MySceneManager& Get(int order, const std::string& name);
    static MySceneManager& GetBack() { return Get(kBack, "Back"); }
    static MySceneManager& GetDefault() { return Get(kDefault, "Default"); }
    static MySceneManager& GetFront() { return Get(kFront, "Front"); }

    MySceneManager(SceneSystem& system, int order, const std::string& name);
    ~MySceneManager() override;
    MySceneManager(const MySceneManager&) = delete;
    MySceneManager& operator=(const MySceneManager&) = delete;

    const int orderLayer;
    std::vector<BaseScene*> scenes;  // the stack, bottom first
    std::vector<BaseScene*> alls;    // every live screen, closing ones included

    // --- Opening --------------------------------------------------------------------------------------
    // Closes every screen of the layer (Clear with _closeEffect), then opens the screen of the layout at
    // address `name` as the only screen. Null (and nothing closed) when the layout cannot be made.
    template <class T = BaseScene>
    T* Navigation(const std::string& name, SceneEffect _openEffect = {}, SceneEffect _closeEffect = {},
                  float grayColor = kGray) {
        return static_cast<T*>(NavigationScene(name, MakeFinder<T>(), _openEffect, _closeEffect, grayColor));
    }
    // Opens the screen at address `name` on top of the stack as a popup.
    template <class T = BaseScene>
    T* Popup(const std::string& name, SceneEffect _openEffect = {}, SceneEffect _hideEffect = {},
             SceneEffect _hideEffectInBase = {}, float grayColor = kGray) {
        return static_cast<T*>(
            PopupScene(name, MakeFinder<T>(), _openEffect, _hideEffect, _hideEffectInBase, grayColor));
    }

    // --- Closing --------------------------------------------------------------------------------------
    // Closes one screen of this layer; false (nothing changes) when it is not in the stack.
    bool Close(BaseScene* baseScene, std::function<void()> callback = {}, SceneEffect _closeEffect = {},
               SceneEffect _showEffect = {}, SceneEffect _showEffectInBase = {});
    // Closes the top screen; nothing happens when the stack is empty.
    void Close(std::function<void()> callback = {}, SceneEffect _closeEffect = {},
               SceneEffect _showEffect = {}, SceneEffect _showEffectInBase = {}, float grayColor = kGray);
    // Closes the first screen of the stack of type T; false when there is none.
    template <class T>
    bool Close(std::function<void()> callback = {}, SceneEffect _closeEffect = {},
               SceneEffect _showEffect = {}, SceneEffect _showEffectInBase = {}) {
        for (BaseScene* s : scenes)
            if (dynamic_cast<T*>(s))
                return Close(s, std::move(callback), std::move(_closeEffect), std::move(_showEffect),
                             std::move(_showEffectInBase));
        return false;
    }
    // Closes every screen of the layer; the stack is empty at once, the screens go when their effects end.
    void Clear(SceneEffect _closeEffect = {});

    // --- Queries --------------------------------------------------------------------------------------
    BaseScene* GetTopScene() const;
    BaseScene* GetSecondaryScene() const;
    BaseScene* GetDownScene() const;
    int SceneCount() const { return static_cast<int>(scenes.size()); }
    std::vector<BaseScene*> GetScenes() const { return scenes; }
    std::vector<BaseScene*> GetScenesInHierarchy() const { return alls; }
    // Stack position (0 at the bottom); -1 when not in the stack.
    int GetSceneOrder(const BaseScene* scene) const;
    template <class T>
    T* Find() const {
        for (BaseScene* s : scenes)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Reassigns layer values to the whole stack and updates the dim layer.
    void UpdateLayer(bool isClosingTopScene, float grayColor = kGray);
    static int LayerValue(int layer, int position) { return 2500 * layer + 300 * (position + 1); }

    Engine::Node* LayerNode() const { return node_.Get(); }
    const std::string& Name() const { return name_; }

    // Back key: empty stack false; top screen not accepting touches true; else its OnEscClick, true.
    bool OnEscape() override;

  private:
    friend class BaseScene;
    using Finder = std::function<BaseScene*(Engine::Node&)>;
    template <class T>
    static Finder MakeFinder() {
        return [](Engine::Node& node) -> BaseScene* {
            if (T* t = node.GetComponent<T>()) return t;
            if (node.GetComponent<BaseScene>()) return nullptr;  // a screen of another type
            // A screen made with collaborators must be named by its layout (its registered factory
            // gives them); a plain one is added to a layout without a screen.
            if constexpr (std::is_default_constructible_v<T>)
                return &node.AddComponent<T>();
            else
                return nullptr;
        };
    }
    BaseScene* Instantiate(const std::string& name, const Finder& finder);
    BaseScene* NavigationScene(const std::string& name, const Finder& finder, const SceneEffect& open,
                               const SceneEffect& close, float grayColor);
    BaseScene* PopupScene(const std::string& name, const Finder& finder, const SceneEffect& open,
                          const SceneEffect& hide, const SceneEffect& hideInBase, float grayColor);
    void ShowNewScene(BaseScene* scene, double duration, float grayColor, const SceneEffect& open,
                      const SceneEffect& close);
    void CloseTop(std::function<void()> callback, const SceneEffect& closeEffect,
                  const SceneEffect& showEffect, const SceneEffect& showEffectInBase, float grayColor);
    void DestroyScene(BaseScene* scene);
    void Forget(BaseScene* scene);  // a screen object is going away

    SceneSystem& system_;
    std::string name_;
    Engine::NodeHandle node_;
};

}  // namespace Quillmere::ScenesManager
