#pragma once
// Resumable routines as C++20 coroutines.
//
//     Engine::Routine Blink(Engine::NodeHandle node, int times) {
//         for (int i = 0; i < times; ++i) {
//             if (Node* n = node.Get()) n->SetActive(!n->Active());   // resolve the handle after every wait
//             co_await Engine::Seconds(0.25);
//         }
//         co_await OtherRoutine();             // runs to its end first
//     }
//     runner_.Start("Blink", Blink(label->Handle(), 6));
//
// Waits:
//   NextFrame()       resumes on the next frame.
//   Soon()            the same, for work split over frames that shows no change (the loading screen's
//                     steps): after a frame that drew nothing the loop runs the next one at once instead of
//                     keeping the frame rate. Not a way to wait for a condition (that spins): use Until.
//   Seconds(s)        resumes on the first frame whose scaled time is >= (time when the wait began) + s.
//   RealSeconds(s)    the same with unscaled time (ignores the time scale).
//   Until(predicate)  checks at once: true continues without waiting; otherwise resumes on the first later
//                     frame on which the predicate is true (checked once per frame).
//   UntilPolled(predicate, s)  the same for a condition that changes outside the frames (the device's
//                     network state): while the loop sleeps it still comes back every s real seconds to
//                     check.
//   co_await routine  starts the child at once; the parent continues as soon as the child ends (in the
//                     same frame); an exception of the child is thrown at the parent's co_await.
// Every wait except a satisfied Until lasts at least until the next frame: Seconds(0) is one frame.
//
// Routines are lazy: nothing runs until RoutineRunner::Start, which runs the routine at once up to its
// first wait. Data goes in as parameters (copied into the coroutine), never as lambda captures.
// Compiler pitfall (GCC 12): a lambda or a braced aggregate (`Options{name, list}`) written inside a
// co_await expression has its members destroyed twice. Until() warns when given such a temporary that
// owns anything; capture pointers, references or handles, or name the predicate before the co_await.
// Arguments of an awaited routine are safe as plain values or function results (`co_await Fly(card, 0.3)`,
// `co_await Show(MakeOptions())`), not as braced aggregates that own strings, vectors or pointers.
// The runner is owned by the object the routines belong to, declared as its last member: destroying it
// destroys its routines at their waits. An exception escaping a routine is logged and ends that routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Time.h"

namespace Engine {

enum class WaitKind { None, NextFrame, Soon, Seconds, RealSeconds, Until };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0;  // Until: how often it is checked while the loop sleeps (0: only on frames)
    std::function<bool()> predicate;
};

class [[nodiscard]] Routine;

namespace detail {
struct RoutinePromise;
}

class [[nodiscard]] Routine {
  public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const;
    Handle GetHandle() const { return handle_; }

    struct Awaiter;

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {

struct WaitAwaiter;

struct RoutinePromise {
    // Root of this routine's chain of nested routines; `leaf` (kept on the root) is the innermost one,
    // the one whose wait is pending.
    RoutinePromise* root = this;
    RoutinePromise* leaf = this;
    std::coroutine_handle<> parent;
    RoutinePromise* parentPromise = nullptr;
    bool executing = false;  // (root) being resumed right now
    std::exception_ptr exception;
    bool done = false;
    // The pending wait of this routine.
    WaitKind waitKind = WaitKind::None;
    std::uint64_t waitFrame = 0;
    double waitUntil = 0;  // Seconds / RealSeconds: when it ends; polled Until: its next check (unscaled)
    double pollEvery = 0;  // polled Until: real seconds between checks while nothing else happens
    std::function<bool()> predicate;
    std::exception_ptr waitException;  // thrown by a predicate; rethrown at the routine's co_await

    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Routine::Handle h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    WaitAwaiter await_transform(WaitRequest request);
    Routine::Awaiter await_transform(Routine&& child);
    // Awaiting anything else in a routine is a mistake caught at compile time.
};

struct WaitAwaiter {
    RoutinePromise* promise;
    WaitRequest request;
    bool await_ready();
    void await_suspend(Routine::Handle h);
    void await_resume();
};

}  // namespace detail

struct Routine::Awaiter {
    Routine child;
    bool await_ready() noexcept { return !child.Valid(); }
    std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept;
    void await_resume();
};

inline WaitRequest NextFrame() {
    return {WaitKind::NextFrame, 0, {}};
}
inline WaitRequest Soon() {
    return {WaitKind::Soon, 0, {}};
}
inline WaitRequest Seconds(double s) {
    return {WaitKind::Seconds, s, {}};
}
inline WaitRequest RealSeconds(double s) {
    return {WaitKind::RealSeconds, s, {}};
}
namespace detail {
inline WaitRequest MakeUntil(std::function<bool()> predicate, double pollEvery = 0) {
    return {WaitKind::Until, pollEvery > 0 ? pollEvery : 0, std::move(predicate)};
}
// GCC 12 runs the destructors of a lambda's captures twice when the lambda (or a braced aggregate) is
// written inside a co_await expression: `co_await Until([ptr = shared] {...})` double-frees. Captures
// that need no destructor (pointers, references, handles, numbers) are safe; so is a named predicate.
template <class F>
inline constexpr bool kSafeInCoAwait =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
}  // namespace detail

// A predicate whose captures need no destructor ([this], [&], [handle]), or a named one (an lvalue).
template <class F>
requires detail::kSafeInCoAwait<F> WaitRequest Until(F&& predicate) {
    return detail::MakeUntil(std::function<bool()>(std::forward<F>(predicate)));
}
// A temporary predicate that owns something (a shared_ptr, a string, a std::function): unsafe inside
// co_await with GCC 12, so it warns. Name it first: auto ready = [state] {...}; co_await Until(ready);
template <class F>
requires(!detail::kSafeInCoAwait<F>) [[deprecated(
    "GCC 12 destroys the captures of a lambda written inside co_await twice (a double free): capture only "
    "pointers, references, handles or numbers, or name the predicate first: auto ready = [..] {..}; "
    "co_await Engine::Until(ready);")]] WaitRequest Until(F&& predicate) {
    return detail::MakeUntil(std::function<bool()>(std::forward<F>(predicate)));
}

// Waits while the predicate holds (the complement of Until). Same rule for what it may capture.
template <class F>
requires detail::kSafeInCoAwait<F> WaitRequest While(F&& predicate) {
    return detail::MakeUntil([p = std::function<bool()>(std::forward<F>(predicate))] { return !p(); });
}
template <class F>
requires(!detail::kSafeInCoAwait<F>) [[deprecated(
    "GCC 12 destroys the captures of a lambda written inside co_await twice (a double free): capture only "
    "pointers, references, handles or numbers, or name the predicate first: auto busy = [..] {..}; "
    "co_await Engine::While(busy);")]] WaitRequest While(F&& predicate) {
    return detail::MakeUntil([p = std::function<bool()>(std::forward<F>(predicate))] { return !p(); });
}

// Until for a predicate that something outside the frames changes, with nothing to wake the loop when it
// does (the device's network state): besides every frame, it is checked every `everySeconds` of real time
// while the loop sleeps. Prefer Until with a wake-up from the source of the change (a posted action,
// App::RequestFrame) where there is one. Same rule for what it may capture.
template <class F>
requires detail::kSafeInCoAwait<F> WaitRequest UntilPolled(F&& predicate, double everySeconds) {
    return detail::MakeUntil(std::function<bool()>(std::forward<F>(predicate)), everySeconds);
}
template <class F>
requires(!detail::kSafeInCoAwait<F>) [[deprecated(
    "GCC 12 destroys the captures of a lambda written inside co_await twice (a double free): capture only "
    "pointers, references, handles or numbers, or name the predicate first: auto ready = [..] {..}; "
    "co_await Engine::UntilPolled(ready, s);")]] WaitRequest UntilPolled(F&& predicate, double everySeconds) {
    return detail::MakeUntil(std::function<bool()>(std::forward<F>(predicate)), everySeconds);
}

using RoutineId = std::uint64_t;

class RoutineRunner {
  public:
    RoutineRunner();
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Starts a routine and runs it up to its first wait. Several routines may share a name. Returns its
    // id (the routine may already have ended when Start returns).
    RoutineId Start(std::string name, Routine routine);
    RoutineId Start(Routine routine) { return Start(std::string{}, std::move(routine)); }

    // Stops every routine of that name at its wait. A routine that stops itself ends at its next wait.
    void Stop(std::string_view name);
    bool Stop(RoutineId id);
    void StopAll();

    bool IsRunning(std::string_view name) const;
    bool IsRunning(RoutineId id) const;
    std::size_t Count() const;

    // Resumes the routines whose waits are over, in the order they were started.
    void Tick();
    // Ticks every runner, in the order the runners were made (the app calls this once per frame).
    static void TickAll();
    // Number of routines of all runners that wait for the next frame or poll a predicate (they keep the
    // frame loop busy) and the earliest time a timed wait ends (scaled and real), for the idle loop.
    struct Pending {
        std::size_t everyFrame = 0;  // waiting for the next frame
        std::size_t soon = 0;        // of which Soon
        std::size_t polling = 0;     // Until / While: their predicates can only change when something happens
        std::size_t timed = 0;       // Seconds, RealSeconds and UntilPolled (its next check)
        double nextScaled = 0;       // valid when timed > 0 (+inf when only real waits)
        double nextUnscaled = 0;     // valid when timed > 0 (+inf when only scaled waits)
    };
    static Pending PendingWaits();
    // How many times any routine has been started or resumed (the loop sees whether a frame did anything).
    static std::uint64_t Resumptions();

  private:
    struct Entry;
    bool Resume(Entry& entry, bool first);
    void Compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::shared_ptr<bool> alive_;
    int iterating_ = 0;
    RoutineId nextId_ = 1;
};

}  // namespace Engine
