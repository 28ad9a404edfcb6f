/*
 * Runs coroutines as chains of nested routines, resumed once per frame when their waits are over.
 * The root promise of a chain points to its leaf, the innermost routine; awaiting a child moves
 * the leaf down, and the child's end moves it back up. WaitAwaiter records a wait in the promise,
 * Ready tests it, and Resume continues the leaf. Routine code may stop routines or destroy its own
 * runner, so entries are marked dead before removal, iterating_ delays compaction, and a shared
 * alive_ flag tells calls still on the stack that the runner is gone.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <limits>

#include "platform/Log.h"

namespace Engine {

namespace {

// Runners stand in creation order. A destroyed one leaves a null slot until the outermost TickAll
// ends, which `ticking` detects.
struct RunnerRegistry {
    std::vector<RoutineRunner*> runners;
    std::vector<Routine> orphans;  // routines whose runner died while they ran
    int ticking = 0;
};

// Built at the latest inside the first runner's constructor, so it outlives runners of static
// lifetime, whose destructors still use it.
RunnerRegistry& Runners() {
    static RunnerRegistry registry;
    return registry;
}

// Ids are unique across all runners and start at 1, which leaves 0 for Start to return when given
// an empty routine.
RoutineId NextRoutineId() {
    static RoutineId next = 1;
    return next++;
}

void LogFailure(const std::string& name, const std::exception_ptr& error) {
    std::string what = "unknown exception";
    try {
        // Rethrowing is how the message is read out of an exception_ptr; a type not derived from
        // std::exception keeps the default text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Platform::Log(Platform::LogLevel::Exception, "Routine",
                  "routine '" + (name.empty() ? std::string("(unnamed)") : name) + "' failed: " + what);
}

// Whether the pending wait of a routine is over in this frame.
bool Ready(detail::RoutinePromise& leaf, const FrameTime& t) {
    // A wait begun in frame 10 can end in frame 11 at the earliest. This also holds back a routine
    // started during the current Tick when the loop reaches it.
    if (leaf.waitFrame >= t.frame) return false;
    switch (leaf.waitKind) {
        case WaitKind::None:
        case WaitKind::NextFrame:
        case WaitKind::Soon:
            return true;
        case WaitKind::Seconds:
            // The tolerance lets a frame whose time falls short by a rounding error still end the
            // wait.
            return t.time >= leaf.waitUntil - kTimeEpsilon;
        case WaitKind::RealSeconds:
            return t.unscaledTime >= leaf.waitUntil - kTimeEpsilon;
        case WaitKind::Until:
            try {
                if (!leaf.predicate || leaf.predicate()) return true;
            } catch (...) {
                // Counts as ready so that the routine is resumed and await_resume can throw the
                // exception at its co_await.
                leaf.waitException = std::current_exception();
                return true;
            }
            // A polled wait checked on its time (or on any frame at or past it) is due again an interval on.
            if (leaf.pollEvery > 0 && t.unscaledTime >= leaf.waitUntil - kTimeEpsilon)
                leaf.waitUntil = t.unscaledTime + leaf.pollEvery;
            return false;
    }
    return true;
}

}  // namespace

bool Routine::Done() const {
    return !handle_ || handle_.promise().done;
}

namespace detail {

// Runs when a routine's body has ended. Returning the parent's handle continues it within the same
// resume() call, and the noop handle returns control to Resume. The finished frame stays
// suspended, so its exception can still be read.
std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutinePromise& p = h.promise();
    p.done = true;
    if (p.parent) {
        p.root->leaf = p.parentPromise;
        return p.parent;
    }
    return std::noop_coroutine();
}

WaitAwaiter RoutinePromise::await_transform(WaitRequest request) {
    return WaitAwaiter{this, std::move(request)};
}

// The awaiter holds the child inside the parent's coroutine frame, so destroying the parent at
// this wait destroys the child too.
Routine::Awaiter RoutinePromise::await_transform(Routine&& child) {
    return Routine::Awaiter{std::move(child)};
}

bool WaitAwaiter::await_ready() {
    if (request.kind != WaitKind::Until) return false;
    try {
        return !request.predicate || request.predicate();
    } catch (...) {
        // Returning true skips the suspension, and await_resume then throws this at once.
        promise->waitException = std::current_exception();
        return true;
    }
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutinePromise& p = h.promise();
    const FrameTime& t = CurrentTime();
    p.waitKind = request.kind;
    p.waitFrame = t.frame;
    p.waitUntil = 0;
    p.pollEvery = 0;
    if (request.kind == WaitKind::Seconds) p.waitUntil = t.time + request.seconds;
    if (request.kind == WaitKind::RealSeconds) p.waitUntil = t.unscaledTime + request.seconds;
    // For a polled Until, waitUntil is the next check, not an end. Begun at 10 with an interval of
    // 2 it is due at 12; a check at 11 leaves that alone, while one at 12.3 moves it to 14.3.
    if (request.kind == WaitKind::Until && request.seconds > 0) {
        p.pollEvery = request.seconds;
        p.waitUntil = t.unscaledTime + request.seconds;
    }
    p.predicate = std::move(request.predicate);
    p.root->leaf = &p;
}

void WaitAwaiter::await_resume() {
    promise->waitKind = WaitKind::None;
    // The exchange clears the stored exception, so a routine that catches it does not get it again
    // at its next wait.
    if (promise->waitException) std::rethrow_exception(std::exchange(promise->waitException, nullptr));
}

}  // namespace detail

// Each child takes over its parent's root, whatever the depth: if A awaits B and B awaits C, C's
// root is A and A's leaf is C. Returning the child's handle starts it immediately.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Routine::Handle parent) noexcept {
    Handle h = child.GetHandle();
    detail::RoutinePromise& cp = h.promise();
    detail::RoutinePromise& pp = parent.promise();
    cp.parent = parent;
    cp.parentPromise = &pp;
    cp.root = pp.root;
    pp.root->leaf = &cp;
    return h;
}

void Routine::Awaiter::await_resume() {
    // An empty child is skipped by await_ready, so there is no promise to look at here.
    if (!child.Valid()) return;
    auto& p = child.GetHandle().promise();
    if (p.exception) std::rethrow_exception(std::exchange(p.exception, nullptr));
}

// Held by unique_ptr, so references to an entry survive growth of entries_ while its routine
// starts others.
struct RoutineRunner::Entry {
    RoutineId id = 0;
    std::string name;
    Routine routine;
    bool dead = false;
    bool stopRequested = false;
};

RoutineRunner::RoutineRunner() : alive_(std::make_shared<bool>(true)) {
    Runners().runners.push_back(this);
}

RoutineRunner::~RoutineRunner() {
    *alive_ = false;
    auto& reg = Runners();
    for (auto& entry : entries_) {
        // A coroutine must not be destroyed while it is executing, so the registry takes it over.
        if (entry->routine.Valid() && entry->routine.GetHandle().promise().executing)
            reg.orphans.push_back(std::move(entry->routine));  // freed once it stops running
    }
    auto it = std::find(reg.runners.begin(), reg.runners.end(), this);
    // Nulled rather than erased, because TickAll may be walking this vector by index.
    if (it != reg.runners.end()) *it = nullptr;
    // entries_ (and with them the routines at their waits) go now.
    std::vector<std::unique_ptr<Entry>> doomed;
    // Destroying routines runs the destructors of their locals; if those call back into this
    // runner, they find an empty list instead of one being torn down.
    doomed.swap(entries_);
    doomed.clear();
}

RoutineId RoutineRunner::Start(std::string name, Routine routine) {
    if (!routine.Valid()) return 0;
    auto entry = std::make_unique<Entry>();
    entry->id = NextRoutineId();
    entry->name = std::move(name);
    entry->routine = std::move(routine);
    // Copied first, because Resume may remove the entry or even end the runner.
    RoutineId id = entry->id;
    Entry& ref = *entry;
    entries_.push_back(std::move(entry));
    Resume(ref, true);
    return id;
}

namespace {
std::uint64_t& ResumeCounter() {
    static std::uint64_t count = 0;
    return count;
}
}  // namespace

std::uint64_t RoutineRunner::Resumptions() {
    return ResumeCounter();
}

// Returns false when the runner was destroyed during the call; the caller must then leave without
// touching any member.
bool RoutineRunner::Resume(Entry& entry, bool /*first*/) {
    ++ResumeCounter();
    std::shared_ptr<bool> alive = alive_;
    ++iterating_;
    Routine::Handle h = entry.routine.GetHandle();
    detail::RoutinePromise& root = h.promise();
    detail::RoutinePromise* leaf = root.leaf;
    // The wait is over, so the predicate and its captures are released before the routine goes on.
    leaf->predicate = nullptr;
    // Kept on the root because the leaf can change, or be destroyed, while the chain runs.
    root.executing = true;
    Routine::Handle::from_promise(*leaf).resume();
    // Cleared before the alive check, so that an orphan is free to be destroyed by the next
    // TickAll.
    root.executing = false;
    if (!*alive) return false;  // the owner went away while the routine ran; it is an orphan now
    --iterating_;
    if (root.done || entry.stopRequested) {
        if (root.done && root.exception) LogFailure(entry.name, root.exception);
        entry.dead = true;
        // Empties the entry and destroys the coroutine at the end of this block. With
        // stopRequested set, that is at the wait it has just reached.
        Routine finished = std::move(entry.routine);
    }
    if (iterating_ == 0) Compact();
    return true;
}

// Called only when iterating_ is 0. If Tick resumes a routine that calls Start, the count goes 1,
// 2, 3, and dead entries stay until it has fallen back, so indices and references in the outer
// calls hold.
void RoutineRunner::Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
}

// Ids are gathered first because each Stop can run destructors that change entries_. A routine
// started under this name meanwhile is not stopped.
void RoutineRunner::Stop(std::string_view name) {
    std::vector<RoutineId> ids;
    for (const auto& e : entries_)
        if (!e->dead && e->name == name) ids.push_back(e->id);
    std::shared_ptr<bool> alive = alive_;
    for (RoutineId id : ids) {
        Stop(id);
        if (!*alive) return;
    }
}

// False when the id is unknown or its routine has ended. A running routine is only flagged, and
// Resume destroys it once control comes back.
bool RoutineRunner::Stop(RoutineId id) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.dead || e.id != id) continue;
        if (e.routine.Valid() && e.routine.GetHandle().promise().executing) {
            e.stopRequested = true;  // ends at its next wait
            return true;
        }
        // Marked before destruction, so calls made by the routine's destructors already see it as
        // stopped.
        e.dead = true;
        std::shared_ptr<bool> alive = alive_;
        {
            // Keeps nested calls from compacting entries_ while the coroutine is being destroyed.
            ++iterating_;
            Routine stopped = std::move(e.routine);  // destroyed here, at its wait
        }
        if (!*alive) return true;
        --iterating_;
        if (iterating_ == 0) Compact();
        return true;
    }
    return false;
}

void RoutineRunner::StopAll() {
    std::vector<RoutineId> ids;
    for (const auto& e : entries_)
        if (!e->dead) ids.push_back(e->id);
    std::shared_ptr<bool> alive = alive_;
    for (RoutineId id : ids) {
        Stop(id);
        if (!*alive) return;
    }
}

// A routine asked to stop no longer counts as running, though its code may go on to its next wait.
// Count follows the same rule.
bool RoutineRunner::IsRunning(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return !e->dead && !e->stopRequested && e->name == name; });
}

bool RoutineRunner::IsRunning(RoutineId id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return !e->dead && !e->stopRequested && e->id == id; });
}

std::size_t RoutineRunner::Count() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead && !e->stopRequested; }));
}

void RoutineRunner::Tick() {
    std::shared_ptr<bool> alive = alive_;
    ++iterating_;
    const FrameTime& t = CurrentTime();
    // The size is read anew each time round, since resumed routines may append entries.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.dead || e.stopRequested || !e.routine.Valid()) continue;
        detail::RoutinePromise& root = e.routine.GetHandle().promise();
        // Skips a routine that is itself on the call stack, as when it calls Tick; resuming it
        // again would be undefined.
        if (root.executing || root.done) continue;
        if (!Ready(*root.leaf, t)) continue;
        if (!*alive) return;                      // a predicate destroyed the owner
        if (e.dead || e.stopRequested) continue;  // a predicate stopped it
        if (!Resume(e, false)) return;
    }
    --iterating_;
    if (iterating_ == 0) Compact();
}

void RoutineRunner::TickAll() {
    auto& reg = Runners();
    std::erase_if(reg.orphans, [](const Routine& r) { return !r.GetHandle().promise().executing; });
    ++reg.ticking;
    // Walked by index because a tick may create runners, which are appended and still ticked in
    // this pass, or destroy them, which leaves null slots.
    for (std::size_t i = 0; i < reg.runners.size(); ++i) {
        if (RoutineRunner* runner = reg.runners[i]) runner->Tick();
    }
    if (--reg.ticking == 0) std::erase(reg.runners, nullptr);
}

// Scaled and real deadlines are kept apart. Seconds waits ending at 5 and 7.5 plus a RealSeconds
// wait ending at 12 give timed 3, nextScaled 5 and nextUnscaled 12.
RoutineRunner::Pending RoutineRunner::PendingWaits() {
    Pending pending;
    pending.nextScaled = std::numeric_limits<double>::infinity();
    pending.nextUnscaled = std::numeric_limits<double>::infinity();
    for (RoutineRunner* runner : Runners().runners) {
        if (!runner) continue;
        for (const auto& e : runner->entries_) {
            if (e->dead || e->stopRequested || !e->routine.Valid()) continue;
            const detail::RoutinePromise& leaf = *e->routine.GetHandle().promise().leaf;
            switch (leaf.waitKind) {
                case WaitKind::Seconds:
                    ++pending.timed;
                    pending.nextScaled = std::min(pending.nextScaled, leaf.waitUntil);
                    break;
                case WaitKind::RealSeconds:
                    ++pending.timed;
                    pending.nextUnscaled = std::min(pending.nextUnscaled, leaf.waitUntil);
                    break;
                case WaitKind::Until:
                    ++pending.polling;
                    // A polled Until counts as both polling and timed, with its next check as a
                    // real-time deadline.
                    if (leaf.pollEvery > 0) {
                        ++pending.timed;
                        pending.nextUnscaled = std::min(pending.nextUnscaled, leaf.waitUntil);
                    }
                    break;
                case WaitKind::Soon:
                    ++pending.soon;
                    ++pending.everyFrame;
                    break;
                // Takes NextFrame, and also None, which a routine has while it is running between
                // waits.
                default:
                    ++pending.everyFrame;
                    break;
            }
        }
    }
    return pending;
}

}  // namespace Engine
