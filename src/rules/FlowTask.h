#pragma once
// FlowTask<Step>: a resumable sequence of steps (a C++20 coroutine) that can run another FlowTask to its end
// with co_await, the inner task's steps coming out of the outer one as if it had yielded them itself.
//
// The match flow (MatchFlow) is written as such tasks. Whoever drives it asks for the next step with
// Next(), carries it out (at once, or over frames with its own waits and animations) and asks again. The
// task only runs inside Next(); destroying it abandons it at the step it last gave, with its inner tasks.
// An exception thrown inside a task comes out of Next().
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace Spades::Data {

template <class Step>
class [[nodiscard]] FlowTask {
  public:
    struct promise_type {
        std::optional<Step> yielded;
        std::coroutine_handle<promise_type> inner;  // the task this one is waiting for
        std::coroutine_handle<promise_type> outer;  // the task waiting for this one
        std::exception_ptr error;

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
