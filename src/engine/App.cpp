/*
 * Runs the program one frame at a time and decides how long to sleep in between. RunFrame reads
 * the clock once, publishes that time for the whole frame, then handles input, moves tweens and
 * routines, draws, and clears up. Steps that did something set activity_, which Busy folds into
 * lastBusy_; Run reads that to choose between the target rate and a long sleep. Apart from posting
 * under postedMutex_, the state here has no lock and belongs to the main thread.
 */
#include "engine/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/Routine.h"
#include "engine/Tween.h"
#include "platform/Log.h"

namespace Engine {

namespace {
// Unique across apps, so that an id kept past its app never names another app's callback.
std::uint64_t NextCallbackId() {
    // Ids start at 1, so 0 never names a callback. The increment takes no lock: ids are drawn on
    // the main thread.
    static std::uint64_t next = 1;
    return next++;
}

App*& CurrentApp() {
    static App* app = nullptr;
    return app;
}

// Logs and swallows whatever f throws, so one failing callback cannot stop the rest of the frame.
// An empty std::function ends up here too, as a logged bad_function_call.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Platform::Log(Platform::LogLevel::Exception, "App", std::string(what) + " failed: " + e.what());
    } catch (...) {
        Platform::Log(Platform::LogLevel::Exception, "App", std::string(what) + " failed");
    }
}
}  // namespace

App::App(Options options) : options_(std::move(options)) {
    clock_ = std::move(options_.clock);
    if (!clock_) clock_ = std::make_unique<ManualClock>();
    // Null for any other clock. This pointer later decides whether Step and RunFor work and
    // whether long frames are clamped.
    manual_ = dynamic_cast<ManualClock*>(clock_.get());
    renderer_ = options_.renderer;
    events_ = options_.events;
    if (options_.targetFrameRate > 0)
        targetFrameRate_ = options_.targetFrameRate;
    else
        targetFrameRate_ = FrameRateForRefresh(events_ ? events_->RefreshRate() : 0);

    // Remembered so that the destructor can make the earlier app current again.
    previous_ = CurrentApp();
    CurrentApp() = this;
    SetCurrentTime(FrameTime{});
    Tweens::Clear();

    root_ = std::make_unique<Node>("Root");
    root_->Stretch();
    root_->pivot = {0, 0};
    SetWindowSize(options_.windowWidth, options_.windowHeight, options_.safeArea);
    // Both start from one reading, so the first frame's delta is the time since construction and
    // unscaled time counts from zero.
    startTime_ = lastFrameClock_ = clock_->Now();
    wakeAt_ = std::numeric_limits<double>::infinity();
    sleptUntil_ = startTime_;
    resumptions_ = RoutineRunner::Resumptions();
}

App::~App() {
    Node::FlushDestroyed();
    root_.reset();
    Tweens::Clear();
    Node::SetRootSize({Viewport::kReferenceWidth, Viewport::kReferenceHeight});
    // An app destroyed while a newer one is current leaves the newer one in place.
    if (CurrentApp() == this) CurrentApp() = previous_;
}

App* App::Current() {
    return CurrentApp();
}

int App::FrameRateForRefresh(int refreshHz) {
    return refreshHz <= 0 || refreshHz >= 60 ? 120 : 30;
}

void App::SetWindowSize(int width, int height, std::optional<RectI> safeArea) {
    // The redraw is forced because the window's content can be stale even when the new draw list
    // equals the old.
    viewport_ = Viewport::Fit(width, height, safeArea);
    Node::SetRootSize(viewport_.sceneSize);
    needsRedraw_ = true;
}

void App::WakeAt(double unscaledTime) {
    // Only the earliest request is kept: asking for 5 and then 3 leaves 3, and the 5 is forgotten
    // once 3 is reached. A callback that still needs the later time must ask again.
    wakeAt_ = std::min(wakeAt_, unscaledTime);
}

App::CallbackId App::AddFrameCallback(std::function<void(const FrameTime&)> callback) {
    activity_ = true;  // it runs on the next frame, whatever else happens
    CallbackId id = NextCallbackId();
    frameCallbacks_.push_back({id, std::move(callback)});
    return id;
}

void App::RemoveFrameCallback(CallbackId id) {
    // Emptying the entry instead of erasing it keeps the indexes valid for a RunFrame loop that
    // may be running now.
    for (auto& c : frameCallbacks_)
        if (c.id == id) c.fn = nullptr;  // erased after the callbacks of this frame ran
}

App::CallbackId App::AddEventListener(std::function<void(const InputEvent&)> listener) {
    CallbackId id = NextCallbackId();
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void App::RemoveEventListener(CallbackId id) {
    for (auto& l : listeners_)
        if (l.id == id) l.fn = nullptr;
}

void App::RunAtEndOfFrame(std::function<void()> action) {
    endOfFrame_.push_back(std::move(action));
}

void App::PostEvent(const InputEvent& event) {
    queue_.push_back(event);
}

void App::PostToMainThread(std::function<void()> action, double delaySeconds) {
    {
        std::lock_guard lock(postedMutex_);
        // The due time of -1 marks an action no frame has seen yet; RunPosted replaces it. A
        // negative delay counts as 0.
        posted_.push_back({std::move(action), std::max(0.0, delaySeconds), -1});
    }
    // Called after the push and outside the lock, so the loop it rouses finds the action and does
    // not block on the mutex.
    if (events_) events_->Wake();
}

void App::RunPosted() {
    {
        // The lock covers only the move into waiting_. Actions run without it, so an action may
        // post another, which is picked up by the next frame at the earliest.
        std::lock_guard lock(postedMutex_);
        for (auto& p : posted_) waiting_.push_back(std::move(p));
        posted_.clear();
    }
    if (waiting_.empty()) return;
    const double now = CurrentTime().unscaledTime;
    std::vector<Posted> due, later;
    for (auto& p : waiting_) {
        if (p.due < 0) {
            // The delay counts from the first frame that sees the action: seen at 10.0 with a
            // delay of 2, it is due at 12.0.
            p.due = now + p.delay;
            activity_ = true;  // the loop must learn when it is due
        }
        (now >= p.due - kTimeEpsilon ? due : later).push_back(std::move(p));
    }
    waiting_.swap(later);
    if (!due.empty()) activity_ = true;
    for (auto& p : due) Guarded("main-thread action", p.action);
}

// Pointer, resize and expose events are used up here and return; those that break go on to the
// listeners, after the app's own flags are set.
void App::HandleEvent(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::PointerDown:
            pointer_.Press(*root_, event.position);
            return;
        case InputEventType::PointerMove:
            pointer_.Move(event.position);
            return;
        case InputEventType::PointerUp:
            pointer_.Release(*root_, event.position);
            return;
        case InputEventType::Resize:
            SetWindowSize(event.windowWidth, event.windowHeight, event.safeArea);
            return;
        case InputEventType::Expose:
            needsRedraw_ = true;
            return;
        case InputEventType::Back:
            backThisFrame_ = true;
            break;
        case InputEventType::Focus:
            focused_ = event.value;
            if (!event.value) pointer_.Cancel();  // the release would never arrive
            needsRedraw_ = true;
            break;
        case InputEventType::Pause:
            paused_ = event.value;
            break;
        case InputEventType::Quit:
            // Only raises the flag. The listeners still hear the event and the frame runs to its
            // end before Run leaves its loop.
            quitRequested_ = true;
            break;
    }
    // The size is read again each time, so a listener added during the loop gets this event too.
    // The copied function stays alive even if the list grows or its entry is emptied.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        auto fn = listeners_[i].fn;  // a listener may add or remove listeners
        if (fn) Guarded("event listener", [&] { fn(event); });
    }
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
}

void App::RunFrame() {
    const auto workStart = std::chrono::steady_clock::now();
    double now = clock_->Now();
    double raw = std::max(0.0, now - lastFrameClock_);
    lastFrameClock_ = now;
    FrameTime t = CurrentTime();
    t.frame += 1;
    t.unscaledDeltaTime = raw;
    t.unscaledTime = now - startTime_;
    // A stall (a debugger, a swapped-out process) advances game time by at most maxDeltaTime; an idle
    // sleep planned by the loop is no stall: the time it slept passes in full.
    const double planned = std::max(0.0, sleptUntil_ - (now - raw));
    // Example with a maxDeltaTime of 0.25: the last frame was at 10 and a sleep was planned until
    // 15. Waking at 15.1 gives raw 5.1, under the limit of 5.25, so all of it passes; waking at 20
    // advances only 5.25. An endless planned sleep lifts the limit.
    double scaled = manual_ ? raw : std::min(raw, options_.maxDeltaTime + planned);
    // Resets the planned sleep to zero for the next frame, unless Run plans a new one.
    sleptUntil_ = now;
    // Cleared before the callbacks run, so that they can set the next wake-up during this frame.
    if (wakeAt_ <= now - startTime_ + kTimeEpsilon) wakeAt_ = std::numeric_limits<double>::infinity();
    t.timeScale = timeScale_;
    t.deltaTime = scaled * timeScale_;
    t.time += t.deltaTime;
    // Published before any event is handled, so listeners, tweens and routines all see this
    // frame's time.
    SetCurrentTime(t);
    backThisFrame_ = false;

    // Events → input.
    if (events_) events_->Poll(queue_, viewport_);
    std::vector<InputEvent> batch;
    // Swapped out first: an event posted while this batch is handled waits for the next frame, and
    // the filled queue keeps Busy true.
    batch.swap(queue_);
    if (!batch.empty()) activity_ = true;
    for (const InputEvent& e : batch) HandleEvent(e);
    RunPosted();
    auto mark = workStart;
    // Stores the seconds since the previous call and moves the mark, so the phases follow each
    // other without gaps.
    auto phase = [&mark](double& into) {
        const auto now = std::chrono::steady_clock::now();
        into = std::chrono::duration<double>(now - mark).count();
        mark = now;
    };
    phase(phases_.input);

    // Tweens → routines → per-frame callbacks. Tweens go first so that a routine waiting exactly as long
    // as a tween it started finds the tween finished (end value set, OnComplete run) when it resumes.
    if (Tweens::Count() > 0) activity_ = true;
    // The count was taken before this update, so a tween that finishes now still marks the frame
    // as active.
    Tweens::Update();
    RoutineRunner::TickAll();
    // A callback added during this loop already runs in this frame. The copy lets a callback
    // remove itself while running.
    for (std::size_t i = 0; i < frameCallbacks_.size(); ++i) {
        auto fn = frameCallbacks_[i].fn;
        if (fn) Guarded("frame callback", [&] { fn(t); });
    }
    std::erase_if(frameCallbacks_, [](const Callback& c) { return !c.fn; });
    phase(phases_.update);

    // Render → present.
    const auto drawnBefore = framesRendered_;
    Render();
    phase(phases_.draw);
    // Render times the list building itself; taking it out keeps the two figures apart. A phase of
    // 5 ms with 2 ms of building leaves 3.
    phases_.draw -= phases_.drawList;
    if (framesRendered_ != drawnBefore) activity_ = true;

    // End of frame.
    if (!endOfFrame_.empty()) activity_ = true;
    // An action may queue another, which then runs in this same loop. Moving it out first keeps it
    // valid if the vector grows.
    for (std::size_t i = 0; i < endOfFrame_.size(); ++i) {
        auto fn = std::move(endOfFrame_[i]);
        if (fn) Guarded("end-of-frame action", fn);
    }
    endOfFrame_.clear();
    const std::size_t liveBefore = Node::LiveCount();
    Node::FlushDestroyed();
    if (Node::LiveCount() != liveBefore) activity_ = true;
    if (RoutineRunner::Resumptions() != resumptions_) activity_ = true;
    resumptions_ = RoutineRunner::Resumptions();
    // Must come before the two flags are cleared, since Busy reads them. Flags set later, between
    // frames, count for the next frame.
    lastBusy_ = Busy();
    activity_ = false;
    frameRequested_ = false;

    phase(phases_.end);
    lastWork_ = std::chrono::duration<double>(mark - workStart).count();
    ++framesThisSecond_;
    if (t.unscaledTime - secondStart_ >= 1 - kTimeEpsilon) {
        fps_ = framesThisSecond_;
        framesThisSecond_ = 0;
        secondStart_ = t.unscaledTime;
    }
}

std::optional<Vec2> App::MeasureText(std::string_view text, const TextPart& style, float maxWidth) const {
    if (!renderer_) return std::nullopt;
    float k = viewport_.scale;
    // Measured at the pixel size it is drawn with, then scaled back. At scale 2, size 40 and width
    // 300 become 80 and 600, and a result 500 pixels wide returns as 250.
    Vec2 px =
        renderer_->MeasureText(text, style.font, style.size * k, style.bold, maxWidth > 0 ? maxWidth * k : 0);
    return px / k;
}

App::CallbackId App::AddOverlay(std::function<void()> draw) {
    CallbackId id = NextCallbackId();
    overlays_.push_back({id, std::move(draw)});
    needsRedraw_ = true;
    return id;
}

void App::RemoveOverlay(CallbackId id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
    // The overlay's pixels are still on screen, so the whole picture must be drawn again.
    needsRedraw_ = true;
}

void App::ReloadPictures() {
    // Resolved sprites carry texture details from the renderer, so they are dropped together with
    // the textures.
    sprites_.Clear();
    if (renderer_) renderer_->ClearTextures();
    needsRedraw_ = true;
}

Renderer::CacheUse App::FreeCaches() {
    sprites_.Clear();
    needsRedraw_ = true;
    return renderer_ ? renderer_->FreeCaches() : Renderer::CacheUse{};
}

const DrawList& App::BuildDrawList() {
    drawList_.Build(*root_, viewport_, renderer_, &sprites_);
    return drawList_;
}

void App::Render() {
    if (!renderer_) return;
    // Keeps the last list for comparison and reuses the older one's storage.
    std::swap(previousDrawList_, drawList_);
    {
        const auto built = std::chrono::steady_clock::now();
        drawList_.Build(*root_, viewport_, renderer_, &sprites_);
        phases_.drawList = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    }
    if (!needsRedraw_ && overlays_.empty() && drawList_.SameAs(previousDrawList_)) return;  // unchanged
    // The picture on screen is the previous list's, unless something else touched it (an overlay drawn
    // over it, a resize, lost pictures): then the whole frame is drawn.
    const bool onlyChanges = !needsRedraw_ && overlays_.empty() && !overlaysDrawn_ &&
                             renderer_->DrawChanges(previousDrawList_, drawList_, options_.clearColor);
    needsRedraw_ = false;
    ++framesRendered_;
    // DrawChanges has already updated the picture here. Such a frame still counts as rendered.
    if (onlyChanges) return;
    renderer_->BeginFrame(viewport_, options_.clearColor);
    drawList_.Submit(*renderer_);
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        auto draw = overlays_[i].draw;
        if (draw) Guarded("overlay", draw);
    }
    // Makes the first frame after the last overlay goes a full one, as the previous list says
    // nothing of what overlays drew.
    overlaysDrawn_ = !overlays_.empty();
    renderer_->EndFrame();
}

// True when the next frame has something to do without waiting for an event or a set time. Delayed
// actions in waiting_ are left out because Run sleeps until they are due.
bool App::Busy() const {
    if (activity_ || frameRequested_) return true;
    if (!queue_.empty() || pointer_.IsPressed() || !overlays_.empty() || Tweens::Count() > 0) return true;
    {
        std::lock_guard lock(postedMutex_);
        if (!posted_.empty()) return true;
    }
    return RoutineRunner::PendingWaits().everyFrame > 0;
}

void App::Run() {
    while (!quitRequested_) {
        double frameStart = clock_->Now();
        RunFrame();
        if (quitRequested_) break;
        // Counted from the frame's start, so work is part of the period: at 120 frames a second, 3
        // ms of work leaves about 5.3 ms to sleep.
        double next = frameStart + 1.0 / targetFrameRate_;
        double now = clock_->Now();
        if (lastBusy_) {
            clock_->SleepUntil(next);
            continue;
        }
        // Nothing happened: sleep until an event arrives or the next thing due at a time.
        constexpr double kNever = std::numeric_limits<double>::infinity();
        double wake = options_.idleWake > 0 ? options_.idleWake : kNever;
        if (!std::isfinite(wake) && (manual_ || !events_)) wake = 1;  // no event can end the sleep
        wake = std::min(wake, wakeAt_ - CurrentTime().unscaledTime);
        auto pending = RoutineRunner::PendingWaits();
        if (pending.timed > 0) {
            const FrameTime& t = CurrentTime();
            if (std::isfinite(pending.nextUnscaled))
                wake = std::min(wake, pending.nextUnscaled - t.unscaledTime);
            // Scaled waits are turned into real seconds: 3 s left at scale 0.5 takes 6 s. At scale
            // 0 they never come due and set no limit.
            if (std::isfinite(pending.nextScaled) && timeScale_ > 0)
                wake = std::min(wake, (pending.nextScaled - t.time) / timeScale_);
        }
        for (const Posted& p : waiting_) wake = std::min(wake, p.due - CurrentTime().unscaledTime);
        // (Waits are measured from the frame's clock reading, the start of the frame.)
        double deadline = std::max(next, frameStart + wake);
        if (events_ && !manual_) {
            // Wake at the deadline or at the first event, but never run frames faster than the target rate.
            constexpr double kLongestWait = 3600;
            // Set before waiting, so that RunFrame lets the slept time pass in full.
            sleptUntil_ = std::isfinite(deadline) ? deadline : kNever;
            // After an early wake the frame is still held back until next. A wait cut off at
            // kLongestWait runs one frame, and the loop then waits again.
            if (events_->Wait(std::min(deadline - now, kLongestWait))) clock_->SleepUntil(next);
        } else {
            sleptUntil_ = deadline;
            clock_->SleepUntil(deadline);
        }
    }
}

bool App::Step(double dt) {
    if (!manual_) return false;
    // A dt of zero or less leaves the clock alone, but the frame still runs.
    manual_->Advance(dt);
    RunFrame();
    return true;
}

void App::RunFor(double seconds) {
    if (!manual_) return;
    double end = clock_->Now() + seconds;
    double frame = 1.0 / targetFrameRate_;
    while (clock_->Now() < end - kTimeEpsilon) {
        double left = end - clock_->Now();
        // The last frame is cut to what is left: 0.02 s at 120 frames a second gives two frames of
        // 8.33 ms and one of 3.33. The tolerance avoids an extra sliver of a frame from rounding.
        Step(left < frame + kTimeEpsilon ? left : frame);
    }
}

bool App::RunUntil(const std::function<bool()>& predicate, double limitSeconds) {
    // With a real clock this check is the only one made, and no frame runs.
    if (predicate()) return true;
    if (!manual_) return false;
    double end = clock_->Now() + limitSeconds;
    double frame = 1.0 / targetFrameRate_;
    while (clock_->Now() < end - kTimeEpsilon) {
        double left = end - clock_->Now();
        Step(left < frame + kTimeEpsilon ? left : frame);
        if (predicate()) return true;
    }
    return false;
}

}  // namespace Engine
