/*
 * Runs animations over time: a Tween or Sequence is a handle on a shared core, which goes on the
 * service's list when it is made and lives on there even if the handle is dropped. Tweens::Update
 * adds the frame's step to a running core's elapsed time and hands it to Goto, which works out
 * delay and loops from that absolute time and reports completion once. A sequence takes tweens
 * over, marks them nested so that Update leaves them alone, and drives them from its own clock.
 * Ended cores leave the list when the outermost Update returns.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Log.h"

namespace Engine {

namespace detail {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// A throwing callback is logged and swallowed, so it cannot stop the other tweens of the same
// Update.
void SafeCall(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Platform::Log(Platform::LogLevel::Exception, "Tween", std::string(what) + " failed: " + e.what());
    } catch (...) {
        Platform::Log(Platform::LogLevel::Exception, "Tween", std::string(what) + " failed");
    }
}
}  // namespace

struct TweenCore {
    virtual ~TweenCore() = default;

    double delay = 0;
    double duration = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool hasLink = false;
    NodeHandle link;
    Ease ease = Ease::Linear;
    EaseFunction easeFunction;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    double elapsed = 0;
    std::uint64_t lastFrame = 0;
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool paused = false;
    bool nested = false;  // owned by a sequence

    virtual void Startup() {}
    virtual void Apply(float /*eased*/) {}
    virtual double LoopDuration() const { return duration; }
    // Back to the start of a loop (for sequence loops).
    virtual void ResetForLoop() {
        // `started` stays true: the start value read the first time is used again, and Startup
        // does not run twice.
        completed = false;
        elapsed = 0;
        if (started) ApplyFraction(0);
    }

    bool LinkAlive() const { return !hasLink || link.Get() != nullptr; }
    bool Alive() const { return !completed && !killed && LinkAlive(); }
    // The delay counts once, not per loop: delay 1, duration 2 and 3 loops make 7.
    double Total() const { return loops < 0 ? kInf : delay + LoopDuration() * loops; }

    void ApplyFraction(float f) {
        float eased = easeFunction ? easeFunction(f) : Evaluate(ease, f);
        Apply(eased);
    }

    // Moves to time t (from the tween's start, delay included). True when it completed now.
    virtual bool Goto(double t) {
        if (completed || killed) return false;
        if (!LinkAlive()) {
            killed = true;
            return false;
        }
        elapsed = t;
        // Nothing is read or written during the delay, so without From a property tween starts at
        // the value the node has when the delay ends.
        if (t < delay - kTimeEpsilon) return false;
        if (!started) {
            started = true;
            Startup();
        }
        double local = std::max(0.0, t - delay);
        double d = LoopDuration();
        bool finite = loops >= 0;
        double total = finite ? d * loops : kInf;
        // A loop without length ends here even when set to repeat forever, which also keeps a zero
        // `d` out of the division below.
        if ((finite && local >= total - kTimeEpsilon) || d <= 0) {
            // An even number of yoyo loops ends where it began: with 2 loops the last one runs
            // backwards and stops at 0.
            bool backwards = loopType == LoopType::Yoyo && finite && loops > 0 && (loops - 1) % 2 == 1;
            ApplyFraction(backwards ? 0.0f : 1.0f);
            // Set before onUpdate, so a Kill from that callback has nothing left to do. The caller
            // runs onComplete when it gets true.
            completed = true;
            SafeCall(onUpdate, "tween update");
            return true;
        }
        // With d = 2 and local = 3.5 this is loop 1 at fraction 0.75, or 0.25 for yoyo, whose odd
        // loops run backwards.
        double loop = std::floor(local / d);
        double frac = (local - loop * d) / d;
        if (loopType == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1) frac = 1 - frac;
        ApplyFraction(static_cast<float>(frac));
        SafeCall(onUpdate, "tween update");
        return false;
    }
};

template <class T>
T LerpValue(const T& a, const T& b, float t) {
    return Lerp(a, b, t);
}

// `link` is both the target and the lifetime guard: once the node is gone, Goto kills the tween
// and Apply writes nothing.
template <class T>
struct PropertyTween : TweenCore {
    std::function<T(Node&)> get;
    std::function<void(Node&, const T&)> set;
    std::function<T(Node&, const T&)> resolveEnd;  // optional: computes the end value at startup
    T start{};
    T end{};
    bool hasFrom = false;

    void Startup() override {
        Node* node = link.Get();
        if (!node) return;
        if (!hasFrom) start = get(*node);
        // Overwrites the given end with the resolved one, so it must not run again for a later
        // loop.
        if (resolveEnd) end = resolveEnd(*node, end);
    }
    void Apply(float eased) override {
        if (Node* node = link.Get()) set(*node, LerpValue(start, end, eased));
    }
};

struct ValueTween : TweenCore {
    double from = 0, to = 0;
    std::function<void(double)> setter;
    void Apply(float eased) override {
        if (setter) setter(from + (to - from) * static_cast<double>(eased));
    }
};

// An item holds either a tween or a callback. `end` is the length of one loop and can lie past the
// last item when an interval follows it; `lastStart` is where Join places things.
struct SequenceCore : TweenCore {
    struct Item {
        double at = 0;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    double end = 0;
    double lastStart = 0;
    long long currentLoop = 0;

    double LoopDuration() const override { return end; }

    void Order() {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.at < b.at; });
    }

    // Brings the current loop to `lt`. Children get their own time: for an item at 2, lt = 2.5
    // means Goto(0.5). A child overtaken by a long frame gets a time past its end and so lands on
    // its end value. Completion callbacks run here because Update skips nested tweens.
    void AdvanceTo(double lt) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (lt + kTimeEpsilon < item.at) break;  // items are ordered by start
            if (item.tween) {
                TweenCore& child = *item.tween;
                if (child.completed || child.killed) continue;
                if (child.Goto(lt - item.at)) SafeCall(child.onComplete, "tween completion");
            } else if (!item.fired) {
                item.fired = true;
                SafeCall(item.callback, "sequence callback");
            }
        }
    }

    // Goes backwards so that the earliest tween writes last: after moves 0 to 10 and 10 to 20 of
    // one node, the resets write 10 and then 0. Clearing `fired` lets callbacks run again in the
    // next loop.
    void ResetForLoop() override {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (it->tween && !it->tween->killed) it->tween->ResetForLoop();
            it->fired = false;
        }
        completed = false;
    }

    // Follows TweenCore::Goto but plays items instead of a fraction, so ease and loop type have no
    // effect and each loop runs forwards.
    bool Goto(double t) override {
        if (completed || killed) return false;
        if (!LinkAlive()) {
            killed = true;
            return false;
        }
        elapsed = t;
        if (t < delay - kTimeEpsilon) return false;
        if (!started) {
            started = true;
            Order();
        }
        double local = std::max(0.0, t - delay);
        bool finite = loops >= 0;
        double total = finite ? end * loops : kInf;
        // A sequence without length finishes at once, which also avoids dividing by a zero `end`.
        bool finished = (finite && local >= total - kTimeEpsilon) || end <= 0;
        // With end = 2, 3 loops and local = 5, floor(2.5) gives loop 2 and lt = 1. A finished
        // sequence stops at the full length of its last loop with no reset after it, so the end
        // values stay.
        long long targetLoop =
            finished ? std::max(0, loops - 1) : static_cast<long long>(std::floor(local / end));
        double lt = finished ? end : local - static_cast<double>(targetLoop) * end;
        // Loops skipped by a long frame are played out one by one, so their callbacks still fire.
        while (currentLoop < targetLoop) {
            AdvanceTo(end);
            ResetForLoop();
            ++currentLoop;
        }
        AdvanceTo(lt);
        SafeCall(onUpdate, "sequence update");
        if (finished) {
            completed = true;
            return true;
        }
        return false;
    }
};

namespace {

struct Service {
    std::vector<std::shared_ptr<TweenCore>> active;
    int updating = 0;
};

Service& Svc() {
    static Service service;
    return service;
}

void Register(const std::shared_ptr<TweenCore>& core) {
    // Marks this frame as used: a tween made now gets a step of 0 if Update still runs in this
    // frame, and moves from the next one.
    core->lastFrame = CurrentTime().frame;
    Svc().active.push_back(core);
}

// The getter is stored here and called by Startup, so the start value is not fixed when the tween
// is made. A negative duration counts as zero.
template <class T>
Tween MakeProperty(Node& node, T end, double duration, std::function<T(Node&)> get,
                   std::function<void(Node&, const T&)> set) {
    auto core = std::make_shared<PropertyTween<T>>();
    core->hasLink = true;
    core->link = node.Handle();
    core->duration = std::max(0.0, duration);
    core->end = end;
    core->get = std::move(get);
    core->set = std::move(set);
    Register(core);
    return Tween(core);
}

// The colour a colour tween works on: the image's, else the text's.
Color GetColor(Node& n) {
    if (n.image) return n.image->color;
    if (n.text) return n.text->color;
    return Color::White();
}
// Must choose in the same order as GetColor, or a tween would read one colour and write another.
void SetColor(Node& n, const Color& c) {
    if (n.image)
        n.image->color = c;
    else if (n.text)
        n.text->color = c;
}

}  // namespace
}  // namespace detail

using detail::MakeProperty;

Tween Tween::Move(Node& node, Vec2 to, double duration) {
    return MakeProperty<Vec2>(
        node, to, duration, [](Node& n) { return n.position; },
        [](Node& n, const Vec2& v) { n.position = v; });
}

Tween Tween::MoveX(Node& node, float x, double duration) {
    return MakeProperty<float>(
        node, x, duration, [](Node& n) { return n.position.x; },
        [](Node& n, const float& v) { n.position.x = v; });
}

Tween Tween::MoveY(Node& node, float y, double duration) {
    return MakeProperty<float>(
        node, y, duration, [](Node& n) { return n.position.y; },
        [](Node& n, const float& v) { n.position.y = v; });
}

Tween Tween::MoveWorld(Node& node, Vec2 world, double duration) {
    Tween t = MakeProperty<Vec2>(
        node, world, duration, [](Node& n) { return n.position; },
        [](Node& n, const Vec2& v) { n.position = v; });
    // The world point is converted once, when the tween starts, so what moves after that does not
    // shift the goal. The cast holds because MakeProperty<Vec2> built this core.
    static_cast<detail::PropertyTween<Vec2>&>(*t.core_).resolveEnd = [](Node& n, const Vec2& w) {
        return n.WorldToAnchoredPosition(w);
    };
    return t;
}

Tween Tween::Scale(Node& node, Vec2 to, double duration) {
    return MakeProperty<Vec2>(
        node, to, duration, [](Node& n) { return n.scale; }, [](Node& n, const Vec2& v) { n.scale = v; });
}

Tween Tween::Scale(Node& node, float s, double duration) {
    return Scale(node, Vec2{s, s}, duration);
}

Tween Tween::ScaleX(Node& node, float x, double duration) {
    return MakeProperty<float>(
        node, x, duration, [](Node& n) { return n.scale.x; }, [](Node& n, const float& v) { n.scale.x = v; });
}

Tween Tween::ScaleY(Node& node, float y, double duration) {
    return MakeProperty<float>(
        node, y, duration, [](Node& n) { return n.scale.y; }, [](Node& n, const float& v) { n.scale.y = v; });
}

// Goes through the plain numbers, not the shorter way round: 350 to 10 turns back by 340 degrees.
Tween Tween::Rotate(Node& node, float degrees, double duration) {
    return MakeProperty<float>(
        node, degrees, duration, [](Node& n) { return n.rotation; },
        [](Node& n, const float& v) { n.rotation = v; });
}

Tween Tween::Fade(Node& node, float opacity, double duration) {
    return MakeProperty<float>(
        node, opacity, duration, [](Node& n) { return n.opacity; },
        [](Node& n, const float& v) { n.opacity = v; });
}

Tween Tween::ColorTo(Node& node, Color color, double duration) {
    return MakeProperty<Color>(node, color, duration, detail::GetColor, detail::SetColor);
}

Tween Tween::ColorAlpha(Node& node, float alpha, double duration) {
    return MakeProperty<float>(
        node, alpha, duration, [](Node& n) { return detail::GetColor(n).a; },
        [](Node& n, const float& a) { detail::SetColor(n, detail::GetColor(n).WithAlpha(a)); });
}

Tween Tween::Size(Node& node, Vec2 to, double duration) {
    return MakeProperty<Vec2>(
        node, to, duration, [](Node& n) { return n.size; }, [](Node& n, const Vec2& v) { n.size = v; });
}

// Not tied to a node: what the setter captures must outlive the tween, unless SetLink or Kill ends
// it earlier.
Tween Tween::Value(double from, double to, double duration, std::function<void(double)> setter) {
    auto core = std::make_shared<detail::ValueTween>();
    core->from = from;
    core->to = to;
    core->duration = std::max(0.0, duration);
    core->setter = std::move(setter);
    detail::Register(core);
    return Tween(core);
}

Tween Tween::Delay(double duration) {
    auto core = std::make_shared<detail::TweenCore>();
    core->duration = std::max(0.0, duration);
    detail::Register(core);
    return Tween(core);
}

Tween& Tween::SetEase(Ease ease) {
    if (core_) {
        core_->ease = ease;
        core_->easeFunction = nullptr;
    }
    return *this;
}
Tween& Tween::SetEase(EaseFunction ease) {
    if (core_) core_->easeFunction = std::move(ease);
    return *this;
}
Tween& Tween::SetDelay(double seconds) {
    if (core_) core_->delay = std::max(0.0, seconds);
    return *this;
}
// A negative count means forever. Zero does not skip the tween: it jumps to its end value once the
// delay is over.
Tween& Tween::SetLoops(int count, LoopType type) {
    if (core_) {
        core_->loops = count < 0 ? -1 : count;
        core_->loopType = type;
    }
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    if (core_) core_->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetLink(NodeHandle node) {
    if (core_) {
        core_->hasLink = !node.IsNull();
        core_->link = node;
    }
    return *this;
}
Tween& Tween::From(Vec2 start) {
    if (auto* p = dynamic_cast<detail::PropertyTween<Vec2>*>(core_.get())) {
        p->start = start;
        p->hasFrom = true;
    }
    return *this;
}
// On a Vec2 tween the number fills both parts: Scale to 1 with From(0) grows from {0, 0}.
Tween& Tween::From(float start) {
    if (auto* p = dynamic_cast<detail::PropertyTween<float>*>(core_.get())) {
        p->start = start;
        p->hasFrom = true;
    } else if (auto* v = dynamic_cast<detail::PropertyTween<Vec2>*>(core_.get())) {
        v->start = {start, start};
        v->hasFrom = true;
    }
    return *this;
}
Tween& Tween::From(Color start) {
    if (auto* p = dynamic_cast<detail::PropertyTween<Color>*>(core_.get())) {
        p->start = start;
        p->hasFrom = true;
    }
    return *this;
}
// Runs on reaching the end or on Kill(true), not on a plain kill or when the linked node is gone.
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (core_) core_->onComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (core_) core_->onUpdate = std::move(callback);
    return *this;
}

namespace {
// Completing jumps to the total time, which writes the end value and plays what is left of a
// sequence; a plain kill leaves the values where they are. A paused tween can be completed too,
// since Update alone looks at `paused`.
void KillCore(detail::TweenCore& core, bool complete) {
    if (core.completed || core.killed) return;
    if (complete && core.LinkAlive()) {
        if (core.loops < 0) {
            // Forever: finish the loop under way.
            double d = core.LoopDuration();
            double local = std::max(0.0, core.elapsed - core.delay);
            // Elapsed 5 with no delay and d = 2 gives floor(2.5) + 1 = 3 loops, so the jump goes
            // to time 6.
            core.loops = d > 0 ? static_cast<int>(std::floor(local / d)) + 1 : 1;
        }
        if (core.Goto(core.Total())) detail::SafeCall(core.onComplete, "tween completion");
    }
    core.killed = true;
}
}  // namespace

void Tween::Kill(bool complete) {
    if (core_) KillCore(*core_, complete);
}
void Tween::Pause() {
    if (core_) core_->paused = true;
}
void Tween::Play() {
    if (core_) core_->paused = false;
}
bool Tween::IsActive() const {
    return core_ && core_->Alive();
}
bool Tween::IsComplete() const {
    return core_ && core_->completed;
}
double Tween::Elapsed() const {
    return core_ ? core_->elapsed : 0;
}
double Tween::Duration() const {
    return core_ ? core_->LoopDuration() : 0;
}
double Tween::TotalDuration() const {
    if (!core_) return 0;
    return core_->loops < 0 ? -1 : core_->Total();
}

// --- Sequence ----------------------------------------------------------------------------------------

namespace {
detail::SequenceCore& Seq(const std::shared_ptr<detail::TweenCore>& core) {
    return static_cast<detail::SequenceCore&>(*core);
}

// A sequence drives its tweens from their time zero, so one that has started is refused. Once
// nested, a tween drops off the service's list and the sequence's item keeps it alive.
bool Adopt(const Tween& tween) {
    auto& core = tween.Core();
    if (!core || core->nested || core->started || core->completed || core->killed) {
        Platform::LogWarn("Tween", "a tween that already runs or belongs to a sequence cannot join one");
        return false;
    }
    core->nested = true;
    if (core->loops < 0) core->loops = 1;  // a sequence needs an end
    return true;
}
}  // namespace

// Starts with the next Update without being told to, so add the items before that: they are sorted
// once, at the start.
Sequence::Sequence() : core_(std::make_shared<detail::SequenceCore>()) {
    detail::Register(core_);
}

Sequence& Sequence::Insert(double at, Tween tween) {
    if (!Adopt(tween)) return *this;
    auto& s = Seq(core_);
    at = std::max(0.0, at);
    s.items.push_back({at, tween.Core(), nullptr, false});
    s.lastStart = at;
    // Takes the tween's length as it is now, so set its delay and loops before adding it. At 1.5
    // with a total of 1, an end of 2 becomes 2.5.
    s.end = std::max(s.end, at + tween.Core()->Total());
    return *this;
}

Sequence& Sequence::Append(Tween tween) {
    return Insert(Seq(core_).end, std::move(tween));
}
// Starts together with the tween added last; callbacks added since do not change that. After
// appending tweens of 1 and 2 seconds, Join places at 1.
Sequence& Sequence::Join(Tween tween) {
    return Insert(Seq(core_).lastStart, std::move(tween));
}

Sequence& Sequence::AppendInterval(double seconds) {
    Seq(core_).end += std::max(0.0, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(double seconds) {
    seconds = std::max(0.0, seconds);
    auto& s = Seq(core_);
    for (auto& item : s.items) item.at += seconds;
    s.lastStart += seconds;
    s.end += seconds;
    return *this;
}

Sequence& Sequence::InsertCallback(double at, std::function<void()> callback) {
    auto& s = Seq(core_);
    at = std::max(0.0, at);
    s.items.push_back({at, nullptr, std::move(callback), false});
    s.end = std::max(s.end, at);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    return InsertCallback(Seq(core_).end, std::move(callback));
}

Sequence& Sequence::JoinCallback(std::function<void()> callback) {
    return InsertCallback(Seq(core_).lastStart, std::move(callback));
}

Sequence& Sequence::SetLoops(int count) {
    core_->loops = count < 0 ? -1 : count;
    return *this;
}
Sequence& Sequence::SetDelay(double seconds) {
    core_->delay = std::max(0.0, seconds);
    return *this;
}
Sequence& Sequence::SetUnscaled(bool unscaled) {
    core_->unscaled = unscaled;
    return *this;
}
Sequence& Sequence::SetLink(NodeHandle node) {
    core_->hasLink = !node.IsNull();
    core_->link = node;
    return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> callback) {
    core_->onComplete = std::move(callback);
    return *this;
}
void Sequence::Kill(bool complete) {
    KillCore(*core_, complete);
}
bool Sequence::IsActive() const {
    return core_->Alive();
}
bool Sequence::IsComplete() const {
    return core_->completed;
}
double Sequence::Duration() const {
    return core_->LoopDuration();
}
double Sequence::Elapsed() const {
    return core_->elapsed;
}

// --- Service -----------------------------------------------------------------------------------------

namespace Tweens {

void Update() {
    auto& svc = detail::Svc();
    const FrameTime& t = CurrentTime();
    ++svc.updating;
    // By index, with the size read each time, since callbacks may add tweens and move the vector's
    // storage. The copied pointer keeps the core alive meanwhile.
    for (std::size_t i = 0; i < svc.active.size(); ++i) {
        std::shared_ptr<detail::TweenCore> core = svc.active[i];
        if (core->nested || core->completed || core->killed) continue;
        if (!core->LinkAlive()) {
            core->killed = true;
            continue;
        }
        double dt = 0;
        if (core->lastFrame != t.frame) {
            core->lastFrame = t.frame;
            if (!core->paused) dt = core->unscaled ? t.unscaledDeltaTime : t.deltaTime;
        }
        if (core->paused) continue;
        if (core->Goto(core->elapsed + dt)) detail::SafeCall(core->onComplete, "tween completion");
    }
    // Removing entries inside a nested call would shift them under the outer loop's index.
    if (--svc.updating == 0)
        std::erase_if(svc.active, [](const auto& c) { return c->nested || c->completed || c->killed; });
}

std::size_t KillAll(NodeHandle node, bool complete) {
    auto& svc = detail::Svc();
    // Collected first, because completion callbacks may change the list; tweens they start are not
    // killed. Sequences match by their own link, not by those of their children.
    std::vector<std::shared_ptr<detail::TweenCore>> doomed;
    for (const auto& core : svc.active)
        if (!core->nested && core->hasLink && core->link == node && !core->completed && !core->killed)
            doomed.push_back(core);
    for (const auto& core : doomed) KillCore(*core, complete);
    return doomed.size();
}

std::size_t KillAll(const Node& node, bool complete) {
    return KillAll(node.Handle(), complete);
}

void Clear() {
    auto& svc = detail::Svc();
    // Marked as well as removed, so handles see them ended and an Update under way, which keeps
    // the list until it returns, skips them. No completion callback runs.
    for (const auto& core : svc.active) core->killed = true;
    if (svc.updating == 0) svc.active.clear();
}

std::size_t Count() {
    const auto& svc = detail::Svc();
    // A sequence counts as one. Tweens whose node is gone stay listed until an Update, so the link
    // is tested here.
    return static_cast<std::size_t>(std::count_if(svc.active.begin(), svc.active.end(), [](const auto& c) {
        return !c->nested && !c->completed && !c->killed && c->LinkAlive();
    }));
}

std::size_t CountOn(NodeHandle node) {
    const auto& svc = detail::Svc();
    return static_cast<std::size_t>(std::count_if(svc.active.begin(), svc.active.end(), [&](const auto& c) {
        return !c->nested && !c->completed && !c->killed && c->hasLink && c->link == node && c->LinkAlive();
    }));
}

}  // namespace Tweens

}  // namespace Engine
