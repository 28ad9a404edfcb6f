/*
 * Checks coroutine routines driven by the App's frame loop. RoutineRunner::Start runs a routine at
 * once up to its first unmet wait, and later App steps resume it when that wait is over. Stopping
 * a routine or destroying its runner frees the coroutine with its locals, which the tests observe
 * through Guard. Routines write results through pointers into the test's locals, so those have to
 * outlive the runner or the last resume. Expected frame numbers rely on routines being resumed
 * before the frame callbacks within a step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/Routine.h"

using namespace Engine;
using EngineTest::kFrame;

namespace {

// Runs `fn` when destroyed: shows that a stopped routine's locals are released.
struct Guard {
    // May be empty, in which case the destructor does nothing; calling an empty std::function
    // would throw.
    std::function<void()> fn;
    ~Guard() {
        if (fn) fn();
    }
};

// Parameters are copied into the coroutine frame, so the pointer survives the waits, but the
// vector behind it must outlive the routine.
Routine WaitSeconds(double s, std::vector<double>* resumedAt) {
    co_await Seconds(s);
    resumedAt->push_back(CurrentTime().time);
}

// Records a frame only after each wait, so the frame in which the routine was started never
// appears.
Routine Frames(int n, std::vector<std::uint64_t>* frames) {
    for (int i = 0; i < n; ++i) {
        co_await NextFrame();
        frames->push_back(CurrentTime().frame);
    }
}

class RoutineTest : public ::testing::Test {
  protected:
    App app;
    RoutineRunner runner;  // declared after the app: destroyed first
};

TEST_F(RoutineTest, SecondsEndsOnTheFirstFrameThatReachesTheTime) {
    app.RunFor(0.1);  // 12 frames
    std::vector<double> resumed;
    std::uint64_t startFrame = app.Time().frame;
    // Started at 0.1 s, so the wait is due at 0.35 s, which is 0.25 * 120 = 30 frames later.
    runner.Start("wait", WaitSeconds(0.25, &resumed));
    app.RunUntil([&] { return !resumed.empty(); }, 1);
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_NEAR(resumed[0], 0.35, 1e-9);
    EXPECT_EQ(app.Time().frame - startFrame, 30u);  // 0.25 s at 120 frames per second

    // Uneven frames: 0.24 is not enough, the frame at 0.25 is.
    App other;
    // The second app's clock starts at zero, so the steps reach 0.2, 0.24 and 0.25, and only the
    // last one meets the wait.
    RoutineRunner r2;
    std::vector<double> at;
    r2.Start(WaitSeconds(0.25, &at));
    other.Step(0.2);
    other.Step(0.04);
    EXPECT_TRUE(at.empty());
    other.Step(0.01);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 0.25, 1e-12);
}

TEST_F(RoutineTest, ZeroSecondsAndNextFrameWaitOneFrame) {
    std::vector<std::uint64_t> frames;
    app.Step(kFrame);  // frame 1
    // Started from a frame callback (after routines ran): resumes on frame 2, not again in frame 1.
    bool started = false;
    app.AddFrameCallback([&](const FrameTime&) {
        // The callback runs every frame; the flag keeps it from starting a second routine.
        if (!started) runner.Start(Frames(3, &frames));
        started = true;
    });
    app.Step(kFrame);  // frame 2: started after the routine phase
    EXPECT_TRUE(frames.empty());
    app.RunFor(5 * kFrame);
    // Started late in frame 2, the routine first resumes in frame 3. Five more frames are run, and
    // the last two add nothing because the loop has ended.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{3, 4, 5}));

    std::vector<double> at;
    runner.Start(WaitSeconds(0, &at));
    // A wait of zero seconds still gives up the current frame, so nothing is recorded until the
    // next step.
    EXPECT_TRUE(at.empty());
    app.Step(kFrame);
    EXPECT_EQ(at.size(), 1u);
}

TEST_F(RoutineTest, ScaledAndRealSecondsFollowTheTimeScale) {
    app.SetTimeScale(0.5);
    double scaledEnd = -1, realEnd = -1;
    // These lambdas take their state as parameters because captures live in the lambda object, not
    // in the coroutine frame, and would dangle if that object went first.
    auto scaled = [](double* out) -> Routine {
        co_await Seconds(1);
        *out = CurrentTime().unscaledTime;
    };
    auto real = [](double* out) -> Routine {
        co_await RealSeconds(1);
        *out = CurrentTime().unscaledTime;
    };
    runner.Start(scaled(&scaledEnd));
    runner.Start(real(&realEnd));
    app.RunFor(3);
    EXPECT_NEAR(realEnd, 1.0, 1e-9);
    // At half speed, one scaled second takes two unscaled ones. Both routines record unscaled
    // time, so the two results can be compared directly.
    EXPECT_NEAR(scaledEnd, 2.0, 1e-9);
}

TEST_F(RoutineTest, UntilChecksAtOnceThenEveryFrame) {
    bool flag = true;
    int steps = 0;
    auto r = [](bool* flag, int* steps) -> Routine {
        co_await Until([flag] { return *flag; });  // already true: no wait
        ++*steps;
        *flag = false;
        co_await Until([flag] { return *flag; });
        ++*steps;
    };
    runner.Start("until", r(&flag, &steps));
    // Start() itself got past the first wait, and the routine then cleared the flag and stopped at
    // the second.
    EXPECT_EQ(steps, 1);
    app.RunFor(0.5);
    EXPECT_EQ(steps, 1);
    flag = true;
    app.Step(kFrame);
    EXPECT_EQ(steps, 2);
    // A finished routine gives up its name without a call to Stop().
    EXPECT_FALSE(runner.IsRunning("until"));
}

Routine Child(std::vector<std::string>* log) {
    log->push_back("child start");
    co_await NextFrame();
    co_await NextFrame();
    log->push_back("child end " + std::to_string(CurrentTime().frame));
}

// Awaiting a child starts it within the same call and resumes the parent in the very frame the
// child ends, so the handover costs no extra frame.
Routine Parent(std::vector<std::string>* log) {
    log->push_back("parent start");
    co_await Child(log);
    log->push_back("parent after child " + std::to_string(CurrentTime().frame));
    co_await Child(log);
    log->push_back("parent end " + std::to_string(CurrentTime().frame));
}

TEST_F(RoutineTest, AnAwaitedRoutineRunsToItsEndFirst) {
    std::vector<std::string> log;
    runner.Start("parent", Parent(&log));
    // Both starts are logged before any step: Start() runs through the parent into the child, up
    // to the child's first wait.
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    app.RunFor(10 * kFrame);
    // Each child waits two frames. The first ends in frame 2, the second starts in that same frame
    // and ends in frame 4.
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent start", "child start", "child end 2", "parent after child 2",
                                        "child start", "child end 4", "parent end 4"}));
    EXPECT_EQ(runner.Count(), 0u);
}

Routine LongWait(bool* released, int* after) {
    // Created before the wait, so it lives in the suspended coroutine and fires when that is
    // destroyed, even though the code after the wait never runs.
    Guard g{[released] { *released = true; }};
    co_await Seconds(10);
    ++*after;
}

TEST_F(RoutineTest, StopAbandonsTheRoutineAtItsWait) {
    bool releasedA = false, releasedB = false, releasedC = false;
    int after = 0;
    runner.Start("a", LongWait(&releasedA, &after));
    // A name need not be unique; the second start leaves the first routine running.
    runner.Start("a", LongWait(&releasedB, &after));
    runner.Start("c", LongWait(&releasedC, &after));
    app.RunFor(1);
    runner.Stop("a");  // both of that name
    // The locals are released inside Stop(), without waiting for another frame.
    EXPECT_TRUE(releasedA);
    EXPECT_TRUE(releasedB);
    EXPECT_FALSE(releasedC);
    EXPECT_TRUE(runner.IsRunning("c"));
    runner.StopAll();
    EXPECT_TRUE(releasedC);
    // Runs well past the ten-second waits, so a routine that was still scheduled would have raised
    // the counter.
    app.RunFor(20);
    EXPECT_EQ(after, 0);
}

TEST_F(RoutineTest, StoppingANestedRoutineReleasesTheWholeChain) {
    bool inner = false, outer = false;
    int after = 0;
    // The guard here and the one in LongWait sit in two nested coroutines. Stopping by the outer
    // id has to free both, though only the inner one holds the actual wait.
    auto outerRoutine = [](bool* inner, bool* outer, int* after) -> Routine {
        Guard g{[outer] { *outer = true; }};
        co_await LongWait(inner, after);
        ++*after;
    };
    RoutineId id = runner.Start(outerRoutine(&inner, &outer, &after));
    app.RunFor(1);
    EXPECT_TRUE(runner.Stop(id));
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
    // The id no longer names a running routine, so a second stop reports false and does nothing.
    EXPECT_FALSE(runner.Stop(id));
}

TEST_F(RoutineTest, ARoutineThatStopsItselfEndsAtItsNextWait) {
    int steps = 0;
    auto self = [](RoutineRunner* r, int* steps) -> Routine {
        ++*steps;
        co_await NextFrame();
        // Freeing the coroutine here would destroy the code being run, so the stop only takes
        // effect at the next wait. The count is 2: one before the first wait, one after this call.
        r->StopAll();  // our own runner, while we run
        ++*steps;      // still runs: we end at the next wait
        co_await NextFrame();
        ++*steps;
    };
    runner.Start("self", self(&runner, &steps));
    app.RunFor(10 * kFrame);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(runner.Count(), 0u);
}

TEST_F(RoutineTest, AnExceptionIsLoggedAndEndsOnlyThatRoutine) {
    EngineTest::LogCapture log(Platform::LogLevel::Exception, "Routine");
    std::vector<std::uint64_t> frames;
    auto failing = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    runner.Start("failing", failing());
    // Shares the runner with the failing routine and must still get its three frames.
    runner.Start("fine", Frames(3, &frames));
    app.RunFor(5 * kFrame);
    ASSERT_EQ(log.lines.size(), 1u);
    // The log line carries both the routine's name and the exception's text, so the name given to
    // Start() matters for diagnosis.
    EXPECT_NE(log.lines[0].find("failing"), std::string::npos);
    EXPECT_NE(log.lines[0].find("boom"), std::string::npos);
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_FALSE(runner.IsRunning("failing"));
}

TEST_F(RoutineTest, AChildExceptionReachesTheParentsAwait) {
    std::string caught;
    auto child = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("child failed");
    };
    // The child comes in as a plain function pointer, which is possible because its lambda
    // captures nothing.
    auto parent = [](Routine (*child)(), std::string* caught) -> Routine {
        try {
            co_await child();
        } catch (const std::exception& e) {
            *caught = e.what();
        }
        // Having caught the exception, the parent goes on as a normal routine. The wait stands
        // after the handler because C++ does not allow co_await inside a catch block.
        co_await NextFrame();
    };
    runner.Start(parent(child, &caught));
    app.RunFor(3 * kFrame);
    EXPECT_EQ(caught, "child failed");
}

TEST_F(RoutineTest, APredicateExceptionIsThrownAtTheWait) {
    EngineTest::LogCapture log(Platform::LogLevel::Exception, "Routine");
    bool throwNow = false;
    auto r = [](bool* throwNow) -> Routine {
        // The predicate is called while the routine is suspended. Its exception is rethrown at the
        // co_await, and as nothing catches it there, it ends the routine and is logged.
        co_await Until([throwNow]() -> bool {
            if (*throwNow) throw std::logic_error("bad predicate");
            return false;
        });
    };
    runner.Start("pred", r(&throwNow));
    // About 12 frames with a false predicate come first, so the throw happens on a later check and
    // not inside Start().
    app.RunFor(0.1);
    throwNow = true;
    app.Step(kFrame);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("bad predicate"), std::string::npos);
}

struct Owner {
    int value = 0;
    bool* released = nullptr;  // set by the routine's guard when the routine is freed
    RoutineRunner runner;      // last member: destroyed first, while `value` still lives

    // Static with an explicit pointer: the routine keeps only a raw Owner*, which stays valid
    // because the runner, and with it the routine, goes before the other members.
    static Routine Count(Owner* self) {
        Guard g{[self] {
            if (self->released) *self->released = true;
            self->value = -1;  // the owner's members are still alive when its runner goes
        }};
        // Never ends by itself; only stopping it or destroying the runner lets the guard fire.
        for (;;) {
            ++self->value;
            co_await NextFrame();
        }
    }
};

TEST_F(RoutineTest, DestroyingTheOwnerDestroysItsRoutines) {
    bool released = false;
    auto owner = std::make_unique<Owner>();
    owner->released = &released;
    owner->runner.Start("count", Owner::Count(owner.get()));
    app.RunFor(5 * kFrame);
    // Start() counts once before the first wait and the five frames add five more, giving 6.
    EXPECT_EQ(owner->value, 6);
    owner.reset();
    EXPECT_TRUE(released);
    app.RunFor(5 * kFrame);  // nothing left to resume (ASan would catch a resume of freed memory)
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnOwner) {
    auto owner = std::make_unique<Owner>();
    int after = 0;
    auto suicide = [](std::unique_ptr<Owner>* holder, int* after) -> Routine {
        co_await NextFrame();
        // The holder and the counter belong to the test, not to the owner, so both can still be
        // used after the owner is gone.
        holder->reset();  // frees the runner that runs us; we finish this step and are freed later
        ++*after;
        co_await NextFrame();
        ++*after;
    };
    owner->runner.Start(suicide(&owner, &after));
    app.RunFor(5 * kFrame);
    EXPECT_EQ(owner, nullptr);
    // The code up to the next wait completes, and the routine is not resumed after it, so the
    // second increment is never reached.
    EXPECT_EQ(after, 1);
}

TEST_F(RoutineTest, AHandleHeldAcrossWaitsResolvesToNullAfterDestruction) {
    Node& node = app.Root().CreateChild("card");
    std::vector<std::string> seen;
    auto watch = [](NodeHandle h, std::vector<std::string>* seen) -> Routine {
        for (;;) {
            // Looked up again after every wait; a Node* kept across a wait could point to a freed
            // node.
            Node* n = h.Get();
            if (!n) {
                seen->push_back("gone");
                co_return;
            }
            seen->push_back(n->IsDestroying() ? "destroying" : "alive");
            co_await NextFrame();
        }
    };
    runner.Start("watch", watch(node.Handle(), &seen));
    app.Step(kFrame);
    // Destroyed in a frame callback: routines of the next frame see it gone.
    bool once = false;
    app.AddFrameCallback([&](const FrameTime&) {
        // Besides limiting the destruction to one frame, this keeps later frames from using
        // `node`, a reference that dangles once the node is freed.
        if (once) return;
        once = true;
        node.Destroy();
        EXPECT_TRUE(node.Handle().Get());  // still there until the end of the frame
    });
    app.Step(kFrame);
    app.Step(kFrame);
    // One entry comes from Start() and one from each of three steps. "destroying" never appears,
    // since the node is marked after the routines have run and freed before they run again.
    EXPECT_EQ(seen, (std::vector<std::string>{"alive", "alive", "alive", "gone"}));
    EXPECT_EQ(app.Root().ChildCount(), 0u);
}

TEST_F(RoutineTest, PendingWaitsTellTheLoopWhatItWaitsFor) {
    std::vector<double> at;
    runner.Start(WaitSeconds(2, &at));
    // Asked of the class, not of one runner. Timed waits are counted apart from those needing
    // every frame, and nextScaled is the earliest due time on the scaled clock, here 0 + 2.
    auto pending = RoutineRunner::PendingWaits();
    EXPECT_EQ(pending.everyFrame, 0u);
    EXPECT_EQ(pending.timed, 1u);
    EXPECT_NEAR(pending.nextScaled, 2.0, 1e-9);
    std::vector<std::uint64_t> frames;
    runner.Start(Frames(2, &frames));
    EXPECT_EQ(RoutineRunner::PendingWaits().everyFrame, 1u);
}

}  // namespace

namespace {

// Counts live copies, to show that nothing is destroyed twice.
struct Counted {
    // Every constructor adds one and the destructor takes one away, so a leak leaves the count
    // above zero and a double destruction below it.
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted(Counted&&) noexcept { ++live; }
    ~Counted() { --live; }
};

Routine OwningWaits(int* steps) {
    auto state = std::make_shared<int>(0);
    Counted token;
    // Named predicates that own things: copied into the wait, never destroyed twice.
    auto ready = [state, token] { return ++*state >= 3; };
    co_await Until(ready);
    ++*steps;
    // Goes on from 3: the first check raises the count to 4 and keeps waiting, the second raises
    // it to 5 and ends the wait. The test before the increment stops it growing past 5.
    auto stillWaiting = [state, token] { return *state < 5 && ++*state < 5; };
    co_await While(stillWaiting);
    ++*steps;
    // Trivial captures may be written in place.
    co_await Until([steps] { return *steps == 2; });
    ++*steps;
}

TEST(RoutineWaitTest, PredicatesThatOwnDataAreSafeWhenNamed) {
    {
        App app;
        RoutineRunner runner;
        int steps = 0;
        runner.Start(OwningWaits(&steps));
        app.RunFor(0.2);
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(runner.Count(), 0u);
    }
    // Checked after the inner scope so that the runner and any coroutine state it held are already
    // gone.
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
