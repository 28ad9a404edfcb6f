#pragma once
// BaseScene: every screen of the game. A screen is a component on the root node of its layout; the
// screen layer (MySceneManager) that opened it owns its node and destroys it when it closes.
//
//   - UICanvas: the root node's canvas; its sorting order is the screen's layer value.
//   - BackgroundCanvasUI: optional second surface, a descendant named "BackgroundCanvas" with a canvas,
//     drawn 30 below the main one.
//   - Input: the screen accepts touches exactly when `raycasters` is empty and `enableGraphicRaycaster`
//     is true (both canvases stop taking hits otherwise, so touches fall to what lies below).
//   - States "Opening", "Opened", "Hiding", "Hided", "Showing", "Showed", "Closing", "Closed" are raised
//     through `events` and kept in SceneState.
//
// Screen types that layouts name ("components": [{"type": "LoadingScene", "IsFullScreen": true}]) are
// registered with RegisterSceneType<T>(name); their properties are read by ReadProperties.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "screens/SceneEffects.h"

namespace Quillmere::ScenesManager {

class MySceneManager;
class BaseScene;

namespace SceneStates {
inline constexpr const char* Opening = "Opening";
inline constexpr const char* Opened = "Opened";
inline constexpr const char* Hiding = "Hiding";
inline constexpr const char* Hided = "Hided";
inline constexpr const char* Showing = "Showing";
inline constexpr const char* Showed = "Showed";
inline constexpr const char* Closing = "Closing";
inline constexpr const char* Closed = "Closed";
// Named by the framework; nothing raises them.
inline constexpr const char* Loaded = "Loaded";
inline constexpr const char* Animationed = "Animationed";
}  // namespace SceneStates

// Raised with (state, screen) at every state change. Listeners may add or remove listeners.
class SceneEvent {
  public:
    using Listener = std::function<void(const std::string& state, BaseScene& scene)>;
    int AddListener(Listener listener);
    void RemoveListener(int token);
    void RemoveAllListeners();
    void Invoke(const std::string& state, BaseScene& scene);
    std::size_t Count() const;

  private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_ = 1;
};

// A component on a screen's root node that wants to know the screen once it is attached (to listen to
// its events, for example).
class SceneAttachListener {
  public:
    virtual ~SceneAttachListener() = default;
    virtual void OnSceneAttached(BaseScene& scene) = 0;
};

class BaseScene : public Engine::Component {
  public:
    BaseScene();
    ~BaseScene() override;

    // --- Members --------------------------------------------------------------------------------------
    bool IsFullScreen = false;
    bool IsPopScene = false;
    std::vector<std::string> raycasters;  // input blockers
    bool enableGraphicRaycaster = true;
    std::string SceneState;
    std::function<void()> OnEscClick;  // the back key's action on this screen; may be empty
    SceneEvent events;
    double TimeSinceSceneLoad = 0;  // unscaled seconds since the screen was created

    // The screen's root node (its main drawing surface) and the optional second surface.
    Engine::Node* UICanvas() const;
    Engine::Node* BackgroundCanvasUI() const;
    // Distinct per screen object for the run (used in the busy key "{id}_Scene_Effect").
    int InstanceId() const { return instanceId_; }
    // The layer that holds the screen (null before it is opened and after its layer is gone).
    MySceneManager* Manager() const { return manager_; }

    // --- Virtual operations ---------------------------------------------------------------------------
    // Draw or stop drawing both surfaces.
    virtual void SetGraphic(bool enable);
    virtual void PlayEffect(const SceneEffect& effect, double duration, const std::string& doingEvent,
                            const std::string& sceneState, bool showing, std::function<void()> completion);
    // Return true to run an effect of the screen's own; it must then call `completion` at its end.
    virtual bool CustomizeOpenEffect(std::function<void()> completion, double duration);
    virtual bool CustomizeCloseEffect(std::function<void()> completion, double duration);
    // Per-frame step (advances TimeSinceSceneLoad). Overrides call the base.
    virtual void Update(const Engine::FrameTime& time);
    // Destruction step, run when the layer destroys the closed screen. Loaded assets are shared and
    // released with their last holder, so the base has nothing to let go of.
    virtual void OnDestroyScene() {}
    // Called once when the screen object is attached (its node and children exist).
    virtual void Awake() {}
    // Called once at the screen layer's frame step after the screen was opened (the caller of
    // Navigation/Popup has configured it by then).
    virtual void Start() {}
    // Layout properties of the screen component (IsFullScreen and the type's own). Throw to reject.
    virtual void ReadProperties(const nlohmann::json& properties);
    // The transition curtain is about to cover the screen (TransitionScene::DelayTransition): stop what
    // runs on it. The play screens stop their match driver here.
    virtual void StopBeforeTransition() {}

    // --- Events and state -----------------------------------------------------------------------------
    int AddListener(SceneEvent::Listener listener) { return events.AddListener(std::move(listener)); }
    void RemoveListener(int token) { events.RemoveListener(token); }
    void RemoveAllListeners() { events.RemoveAllListeners(); }
    void EventInvoke(const std::string& state) { events.Invoke(state, *this); }
    // Raises the state, then stores it.
    void SetSceneState(const std::string& state);

    // --- Input blockers -------------------------------------------------------------------------------
    // Adds a new random key and returns it; the screen ignores touches while any key is held.
    std::string AppendGraphicRaycaster();
    void DeleteGraphicRaycaster(const std::string& key);
    // Applies the input rule to the canvases.
    void RefreshGraphicRaycaster();
    bool AcceptsInput() const { return raycasters.empty() && enableGraphicRaycaster; }

    // --- Layer value ----------------------------------------------------------------------------------
    int GetLayer() const;
    // The main surface gets value, the second surface value - 30.
    void UpdateLayer(int value);
    // Vertical distance between the top of the screen and the top of the device's safe area, in the
    // screen's own units.
    float SafeAreaAnchoredOffset() const;

    // --- Activity -------------------------------------------------------------------------------------
    // Activates or deactivates the screen's node (independent of SetGraphic; it draws when both hold).
    void SetSceneActive(bool active);
    bool SceneActive() const { return active_; }
    bool GraphicEnabled() const { return graphic_; }
    // Puts the root back where the layout placed it (position, scale, opacity).
    void ResetTransform();
    // An open, close, hide or show effect is running.
    bool EffectRunning() const { return effect_ != nullptr; }
    // Ends a running effect at once (its end state and completion run).
    void FinishEffect();

    // Routines that belong to the screen (stopped when it is destroyed).
    Engine::RoutineRunner& Routines() { return *routines_; }

  protected:
    // Original placement of the root, taken when the screen is attached.
    Engine::Vec2 originalPosition_{};
    Engine::Vec2 originalScale_{1, 1};
    float originalOpacity_ = 1;

  private:
    friend class MySceneManager;
    friend class SceneSystem;
    struct EffectRun;
    void Attach(MySceneManager* manager);  // first call: Awake
    void ApplyActive();
    void BindEscapeButtons();

    MySceneManager* manager_ = nullptr;
    int instanceId_ = 0;
    bool awoken_ = false;
    bool started_ = false;
    bool active_ = true;
    bool graphic_ = true;
    double createdAt_ = 0;  // unscaled time
    std::shared_ptr<EffectRun> effect_;
    // Last member: its routines die before the members they use.
    std::unique_ptr<Engine::RoutineRunner> routines_;
};

// The screen (or other component) of type T on a node that is still alive and not going away; null
// otherwise. Callbacks and routines that outlive a frame resolve their screen's handle with it.
template <class T>
T* ResolveScene(Engine::NodeHandle handle) {
    Engine::Node* n = handle.Get();
    return n && !n->IsDestroying() ? n->GetComponent<T>() : nullptr;
}

// Registers a screen type that layouts can name as a component; the screen is made with `args` (copied
// into the factory: pass collaborators by reference wrapper or pointer and keep them alive while the type
// is registered).
template <class T, class... Args>
void RegisterSceneType(const std::string& typeName, Args... args) {
    Engine::RegisterComponent(typeName, [args...](Engine::Node& node, const nlohmann::json& properties) {
        T& scene = node.AddComponent<T>(args...);
        scene.ReadProperties(properties);
    });
}

// Registers the framework's own screen and helper types (BaseScene, TransitionScene,
// EscapeButtonControler, SceneSound). Done by the scene system; harmless to repeat.
void RegisterFrameworkComponents();

}  // namespace Quillmere::ScenesManager
