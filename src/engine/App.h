#pragma once
// The frame loop.
//
// Each frame: events → input → tweens → routines → per-frame callbacks → render → present, then the nodes
// destroyed during the frame are freed. Tweens run before routines: a routine that waits as long as a
// tween it started resumes on the frame the tween completes, after its end value and OnComplete. The app owns
// the scene root; screens and everything drawn hang below it.
//
// Time comes from the clock the app is given. With a ManualClock tests drive frames themselves:
//     Engine::App app(Engine::App::Options{});      // manual clock, no window, no renderer
//     app.RunFor(2.5);                                // frames of 1/TargetFrameRate() until 2.5 s pass
//     app.RunUntil([&] { return done; }, 60);         // false if still not done after 60 s
//
// Frame rate: 120 when the display refreshes at 60 Hz or more, else 30 (FrameRateForRefresh). The real
// loop sleeps until the next frame and draws only frames whose picture changed. When a frame did nothing
// (no event, no posted action, no routine resumed, no tween, no picture change, no node freed, no callback
// added, no pointer held, no routine waiting for the next frame) the next one would do nothing either: a
// routine's Until / While predicate can only change when something happens. Then the loop sleeps until a
// window event or posted action arrives or the next thing due at a time: a timed routine wait, a delayed
// posted action, a wake-up a per-frame callback asked for (WakeAt). A per-frame callback that moves
// something by itself without changing the picture asks for frames with RequestFrame.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Clock.h"
#include "engine/DrawList.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Time.h"

namespace Engine {

// One app runs at a time: making one resets the frame clock (frame 0, time 0) and drops every tween.
class App {
  public:
    struct Options {
        std::unique_ptr<Clock> clock;   // null: a ManualClock
        Renderer* renderer = nullptr;   // null: nothing is drawn (the draw list is still built)
        EventSource* events = nullptr;  // null: only posted events
        int windowWidth = 1080;         // pixels
        int windowHeight = 2400;
        std::optional<RectI> safeArea;  // pixels; null: the whole window
        int targetFrameRate = 0;        // 0: from the display (FrameRateForRefresh), 120 without one
        double maxDeltaTime = 0.25;     // scaled time advances at most this per frame (real clock)
        double idleWake = 0;            // longest idle wait in seconds (0: none; 1 s without a window)
        Color clearColor = Color::Black();
    };

    explicit App(Options options);
    App() : App(Options{}) {}
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running app (the last one made and not yet destroyed); null when none.
    static App* Current();

    // --- Scene ----------------------------------------------------------------------------------------
    // The root: pivot and anchors at the bottom-left, covering the whole window in scene units.
    Node& Root() { return *root_; }
    const Viewport& GetViewport() const { return viewport_; }
    void SetWindowSize(int width, int height, std::optional<RectI> safeArea = std::nullopt);
    SpriteCache& Sprites() { return sprites_; }
    // Forgets every resolved sprite and the renderer's textures (content changed); they load again.
    void ReloadPictures();
    // Frees the renderer's cached picture and text textures and the resolved sprites (memory pressure, the
    // testers' tools); returns what the renderer freed (nothing without a renderer). What is shown loads
    // again for the next frame.
    Renderer::CacheUse FreeCaches();
    Renderer* GetRenderer() const { return renderer_; }
    // The draw list of the last frame drawn through the renderer.
    const DrawList& LastDrawList() const { return drawList_; }
    // Builds the draw list of the scene as it stands now (works without a renderer; tests inspect it).
    const DrawList& BuildDrawList();

    // --- Loop -----------------------------------------------------------------------------------------
    // Runs until Quit (a Quit event or RequestQuit).
    void Run();
    // One frame at the clock's present time.
    void RunFrame();
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Manual clock only (false / no effect with another clock):
    // advances the clock by dt and runs one frame.
    bool Step(double dt);
    // True on a real clock (frames come as time passes), false on a manual one.
    bool RealTime() const { return manual_ == nullptr; }
    // Frames of 1 / TargetFrameRate() until `seconds` of unscaled time have passed (the last frame ends
    // exactly there).
    void RunFor(double seconds);
    // Frames until the predicate holds (checked after each frame, and once before the first); false when
    // `limitSeconds` of unscaled time pass first.
    bool RunUntil(const std::function<bool()>& predicate, double limitSeconds);

    // --- Time -----------------------------------------------------------------------------------------
    const FrameTime& Time() const { return CurrentTime(); }
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 120; }
    // 120 for refresh rates of 60 Hz or more (or unknown), else 30.
    static int FrameRateForRefresh(int refreshHz);

    // --- Callbacks ------------------------------------------------------------------------------------
    using CallbackId = std::uint64_t;
    // Runs every frame after tweens. Removing (even from inside a callback) takes effect at once.
    CallbackId AddFrameCallback(std::function<void(const FrameTime&)> callback);
    void RemoveFrameCallback(CallbackId id);
    // Focus, Pause, Quit and Back events, in arrival order, during the input phase.
    CallbackId AddEventListener(std::function<void(const InputEvent&)> listener);
    void RemoveEventListener(CallbackId id);
    // Thread-safe: runs `action` on the main thread, in the input phase of a coming frame, once
    // `delaySeconds` of unscaled time have passed from the first frame that sees it (0: that frame).
    // Used for call-backs arriving on other threads (the ad network, downloads).
    void PostToMainThread(std::function<void()> action, double delaySeconds = 0);
    // Runs once at the end of the current frame (after drawing, before freeing destroyed nodes); when
    // called between frames, at the end of the next one.
    void RunAtEndOfFrame(std::function<void()> action);
    // For per-frame callbacks that drive something themselves: another frame follows this one at the
    // target rate (a fade in progress), or the idle loop wakes no later than `unscaledTime` (a timer).
    void RequestFrame() { frameRequested_ = true; }
    void WakeAt(double unscaledTime);

    // --- Input ----------------------------------------------------------------------------------------
    // Queues an event for the next frame's input phase (tests, the ad layer, the event pump).
    void PostEvent(const InputEvent& event);
    PointerInput& Pointer() { return pointer_; }
    // The back key went down during this frame.
    bool BackPressedThisFrame() const { return backThisFrame_; }
    bool Focused() const { return focused_; }
    bool Paused() const { return paused_; }

    // --- Drawing helpers ------------------------------------------------------------------------------
    // Size in scene units of a text drawn with a style (maxWidth > 0 wraps at that width in scene units).
    // Absent without a renderer.
    std::optional<Vec2> MeasureText(std::string_view text, const TextPart& style, float maxWidth = 0) const;
    // Drawn after the scene and before the frame is shown (the debug menu). While an overlay is set every
    // frame is drawn, changed or not.
    CallbackId AddOverlay(std::function<void()> draw);
    void RemoveOverlay(CallbackId id);

    // --- Statistics -----------------------------------------------------------------------------------
    std::uint64_t FramesRendered() const { return framesRendered_; }
    std::uint64_t FramesRun() const { return CurrentTime().frame; }
    // Whether the last frame did anything, so that the next one must run at the target rate.
    bool LastFrameBusy() const { return lastBusy_; }
    // Real seconds the last frame's work took (logic and drawing, without the wait for the next frame).
    double LastFrameWorkSeconds() const { return lastWork_; }
    // Where the last frame's work went, in real seconds: events and posted actions, tweens, routines and
    // per-frame callbacks, building the draw list, drawing and presenting it, the end-of-frame actions and
    // freeing destroyed nodes.
    struct FramePhases {
        double input = 0, update = 0, drawList = 0, draw = 0, end = 0;
    };
    const FramePhases& LastFramePhases() const { return phases_; }
    // Frames run during the last full second of unscaled time.
    int FramesPerSecond() const { return fps_; }

  private:
    void HandleEvent(const InputEvent& event);
    void Render();
    bool Busy() const;
    FramePhases phases_;

    std::unique_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    Renderer* renderer_ = nullptr;
    EventSource* events_ = nullptr;
    Options options_;
    std::unique_ptr<Node> root_;
    Viewport viewport_;
    SpriteCache sprites_;
    DrawList drawList_;
    DrawList previousDrawList_;
    PointerInput pointer_;
    std::vector<InputEvent> queue_;
    struct Callback {
        CallbackId id;
        std::function<void(const FrameTime&)> fn;
    };
    std::vector<Callback> frameCallbacks_;
    struct Listener {
        CallbackId id;
        std::function<void(const InputEvent&)> fn;
    };
    std::vector<Listener> listeners_;
    std::vector<std::function<void()>> endOfFrame_;
    struct Posted {
        std::function<void()> action;
        double delay = 0;
        double due = -1;  // unscaled time; set on the main thread when first seen
    };
    mutable std::mutex postedMutex_;
    std::vector<Posted> posted_;   // filled from any thread
    std::vector<Posted> waiting_;  // main thread: delayed actions not yet due
    void RunPosted();
    double startTime_ = 0;
    double lastFrameClock_ = 0;
    double timeScale_ = 1;
    int targetFrameRate_ = 120;
    bool quitRequested_ = false;
    bool backThisFrame_ = false;
    bool focused_ = true;
    bool paused_ = false;
    bool needsRedraw_ = true;
    bool lastBusy_ = false;
    bool frameRequested_ = false;
    bool overlaysDrawn_ = false;     // the picture on screen has overlays on it
    bool activity_ = false;          // the frame being run did something
    double wakeAt_ = 0;              // unscaled time a callback asked to be woken at (+inf: none)
    double sleptUntil_ = 0;          // clock time the idle loop last planned to sleep until
    std::uint64_t resumptions_ = 0;  // routine resumptions seen at the end of the last frame
    std::uint64_t framesRendered_ = 0;
    double lastWork_ = 0;
    int fps_ = 0;
    int framesThisSecond_ = 0;
    double secondStart_ = 0;
    struct Overlay {
        CallbackId id;
        std::function<void()> draw;
    };
    std::vector<Overlay> overlays_;
    App* previous_ = nullptr;
};

}  // namespace Engine
