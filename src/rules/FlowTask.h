#pragma once
// FlowTask<Step>: a resumable sequence of steps (a C++20 coroutine) that can run another FlowTask to its end
// with co_await, the inner task's steps coming out of the outer one as if it had yielded them itself.
//
// The match flow (MatchFlow) is written as such tasks. Whoever drives it asks for the next step with
// Next(), carries it out (at once, or over frames with its own waits and animations) and asks again. The
// task only runs inside Next(); destroying it abandons it at the step it last gave, with its inner tasks.
// An exception thrown inside a task comes out of Next().
#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace Spades::Data {

namespace FlowTaskDetail {

// The frames of the tasks come from per-thread free lists by size (64-byte grains up to 2 KiB): a match
// starts a few tasks per trick, and a frame of the same routine is asked for again at once. Blocks stay
// on their lists until the thread ends; the pool has no destructor, so a frame freed late at exit is still
// taken back safely.
class FramePool {
  public:
    static constexpr std::size_t kGrain = 64;
    static constexpr std::size_t kClasses = 33;

    void* Take(std::size_t size) {
        const std::size_t c = (size + kGrain - 1) / kGrain;
        if (c >= kClasses) return ::operator new(size);
        if (Node* n = free_[c]) {
            free_[c] = n->next;
            return n;
        }
        return ::operator new(c* kGrain);
    }
    void Give(void* block, std::size_t size) noexcept {
        const std::size_t c = (size + kGrain - 1) / kGrain;
        if (c >= kClasses) {
            ::operator delete(block);
            return;
        }
        Node* n = static_cast<Node*>(block);
        n->next = free_[c];
        free_[c] = n;
    }

  private:
    struct Node {
        Node* next;
    };
    Node* free_[kClasses] = {};
};

inline FramePool& ThreadFramePool() noexcept {
    static_assert(std::is_trivially_destructible_v<FramePool>);
    thread_local FramePool pool;
    return pool;
}

}  // namespace FlowTaskDetail

template <class Step>
class [[nodiscard]] FlowTask {
  public:
    struct promise_type {
        std::optional<Step> yielded;
        std::coroutine_handle<promise_type> inner;  // the task this one is waiting for
        std::coroutine_handle<promise_type> outer;  // the task waiting for this one
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return FlowTaskDetail::ThreadFramePool().Take(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            FlowTaskDetail::ThreadFramePool().Give(frame, size);
        }

        FlowTask get_return_object() { return FlowTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Step step) {
            yielded = std::move(step);
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    FlowTask() = default;
    FlowTask(FlowTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    FlowTask& operator=(FlowTask&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    FlowTask(const FlowTask&) = delete;
    FlowTask& operator=(const FlowTask&) = delete;
    ~FlowTask() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // Runs the task to its next step and returns it; nothing once the task has ended.
    std::optional<Step> Next() {
        if (Done()) return std::nullopt;
        while (true) {
            Handle h = handle_;
            while (h.promise().inner) h = h.promise().inner;
            h.resume();
            if (!h.done()) {
                if (h.promise().inner) continue;  // it began to wait for a new inner task: start that one
                std::optional<Step> step = std::move(h.promise().yielded);
                h.promise().yielded.reset();
                return step;
            }
            if (h == handle_) {
                if (h.promise().error) std::rethrow_exception(h.promise().error);
                return std::nullopt;
            }
            // An inner task ended: its outer task goes on (and rethrows the inner task's exception).
            h.promise().outer.promise().inner = {};
        }
    }

    // Awaiting a task inside another runs it to its end first.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle inner;
            bool await_ready() const noexcept { return !inner || inner.done(); }
            void await_suspend(Handle outer) noexcept {
                inner.promise().outer = outer;
                outer.promise().inner = inner;
            }
            void await_resume() const {
                if (inner && inner.promise().error) std::rethrow_exception(inner.promise().error);
            }
        };
        return Awaiter{handle_};
    }

  private:
    explicit FlowTask(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace Spades::Data
