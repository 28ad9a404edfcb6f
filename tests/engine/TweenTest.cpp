/*
 * Runs tweens, sequences and routines that wait for them on an app stepped by hand, and checks
 * node values at known times. Each test sets its start values, starts the animations, advances the
 * clock with Step or RunFor and then reads the node. Frames last 1/120 s, so 0.1 s is 12 frames
 * and halfway values can be worked out by hand. Midway values are compared with a tolerance, while
 * many landings are compared exactly, because a finished tween has to leave its target value and
 * not something close to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/Tween.h"

using namespace Engine;
using EngineTest::kFrame;

namespace {

class TweenTest : public ::testing::Test {
  protected:
    App app;
    // Has to stay below `app`: members are built in order, and this one is created under the app's
    // root.
    Node& node = app.Root().CreateChild("n");
};

TEST_F(TweenTest, AMoveReachesItsEndExactlyAtItsDuration) {
    node.position = {0, 0};
    int completed = 0;
    double completedAt = -1;
    Tween t = Tween::Move(node, {300, -60}, 0.3).OnComplete([&] {
        ++completed;
        completedAt = app.Time().time;
    });
    app.RunFor(0.15);
    EXPECT_NEAR(node.position.x, 150, 1e-3);  // linear by default
    EXPECT_NEAR(node.position.y, -30, 1e-3);
    // Stops one frame short, at frame 35 of 36, so that a tween ending early is told apart from
    // one ending on time.
    app.RunFor(0.15 - kFrame);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(t.IsActive());
    app.Step(kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(completedAt, 0.3, 1e-9);
    EXPECT_EQ(node.position, (Vec2{300, -60}));
    EXPECT_TRUE(t.IsComplete());
    // Running on shows that completion fires once and that the ended tween is no longer counted.
    app.RunFor(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    // Relies on the enum running without gaps from 0 to InOutBounce; an ease added after that one
    // would not be tested here.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        Ease e = static_cast<Ease>(i);
        // Compared exactly, because a rounding error at either end would keep a tween from landing
        // on its target.
        EXPECT_EQ(Evaluate(e, 0), 0) << EaseName(e);
        EXPECT_EQ(Evaluate(e, 1), 1) << EaseName(e);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
    }
    // Half way, in-quad gives 0.5² = 0.25 and out-quad 1 - 0.5² = 0.75; in-out-quad at a quarter
    // gives 2 × 0.25² = 0.125.
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
    EXPECT_EQ(EaseFromName("out-back"), Ease::OutBack);
    EXPECT_EQ(EaseFromName("nonsense"), std::nullopt);

    // Overshoot and anticipation: out-back passes 1, in-back dips below 0, out-elastic swings past 1.
    float maxOutBack = 0, minInBack = 0, maxElastic = 0;
    for (int k = 1; k < 100; ++k) {
        float t = k / 100.0f;
        maxOutBack = std::max(maxOutBack, Evaluate(Ease::OutBack, t));
        minInBack = std::min(minInBack, Evaluate(Ease::InBack, t));
        maxElastic = std::max(maxElastic, Evaluate(Ease::OutElastic, t));
    }
    EXPECT_NEAR(maxOutBack, 1.1, 0.01);  // the classic 10 % overshoot
    EXPECT_NEAR(minInBack, -0.1, 0.01);
    EXPECT_GT(maxElastic, 1.2f);
}

TEST_F(TweenTest, EasedScaleInOvershootsAndLands) {
    node.scale = {0, 0};
    Tween::Scale(node, 1.0f, 0.3).SetEase(Ease::OutBack);
    float peak = 0;
    // 36 frames are the whole 0.3 s. The peak is gathered frame by frame because the overshoot is
    // gone by the end, and its limit lies below the curve's 1.1 since frames may step over the
    // top.
    for (int i = 0; i < 36; ++i) {
        app.Step(kFrame);
        peak = std::max(peak, node.scale.x);
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_EQ(node.scale, (Vec2{1, 1}));
}

TEST_F(TweenTest, TheStartValueIsReadWhenTheDelayEnds) {
    node.opacity = 1;
    Tween::Fade(node, 0, 0.2).SetDelay(0.1);
    app.RunFor(0.05);
    EXPECT_EQ(node.opacity, 1);
    node.opacity = 0.5f;  // changed during the delay: the fade starts from here
    app.RunFor(0.15);     // 0.1 into the fade
    // Half of the way from 0.5 to 0; a start value read at creation would give 0.5 here.
    EXPECT_NEAR(node.opacity, 0.25, 1e-4);
    app.RunFor(0.1);
    EXPECT_EQ(node.opacity, 0);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    node.rotation = 0;
    int done = 0;
    // Each loop takes 0.2 s, so the tween lasts 0.4 s, and OnComplete runs after the last loop,
    // not after each one.
    Tween::Rotate(node, 90, 0.2).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
    app.RunFor(0.3);
    EXPECT_NEAR(node.rotation, 45, 1e-3);  // halfway back
    app.RunFor(0.1);
    EXPECT_EQ(node.rotation, 0);  // an even number of yoyo loops ends where it began
    EXPECT_EQ(done, 1);

    Node& other = app.Root().CreateChild("o");
    other.position = {0, 0};
    Tween::MoveX(other, 100, 0.1).SetLoops(3);
    // 0.25 s is halfway through the third loop of 0.1 s.
    app.RunFor(0.25);
    EXPECT_NEAR(other.position.x, 50, 1e-3);
    app.RunFor(0.05);
    EXPECT_EQ(other.position.x, 100);

    Node& forever = app.Root().CreateChild("f");
    Tween loop = Tween::ScaleY(forever, 2, 0.1).SetLoops(-1, LoopType::Yoyo);
    // An endless tween reports a negative length, so a caller that waits for a length has to check
    // for it.
    EXPECT_LT(loop.TotalDuration(), 0);
    // A hundred loops and a half, which leaves the scale between its two ends when Complete is
    // called.
    app.RunFor(10.05);
    EXPECT_TRUE(loop.IsActive());
    loop.Complete();  // ends its current loop (an odd one: back towards 1) at once
    EXPECT_FALSE(loop.IsActive());
    EXPECT_TRUE(forever.scale.y == 1 || forever.scale.y == 2);
}

TEST_F(TweenTest, KillStopsWhereItIsAndCompleteJumpsToTheEnd) {
    int done = 0;
    Tween a = Tween::MoveY(node, 100, 1).OnComplete([&] { ++done; });
    app.RunFor(0.5);
    a.Kill();
    // Read after the kill, so any later movement breaks the exact comparison below.
    float at = node.position.y;
    app.RunFor(1);
    EXPECT_EQ(node.position.y, at);
    EXPECT_EQ(done, 0);

    // Starts from where the killed tween left the node. Complete then sets 400 and runs the
    // callback at once, with no frame in between, and a second call does nothing.
    Tween b = Tween::MoveY(node, 400, 1).OnComplete([&] { ++done; });
    app.RunFor(0.2);
    b.Complete();
    EXPECT_EQ(node.position.y, 400);
    EXPECT_EQ(done, 1);
    b.Complete();
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, TheTimeScaleSlowsScaledTweensOnly) {
    Node& other = app.Root().CreateChild("o");
    node.position = other.position = {0, 0};
    app.SetTimeScale(0.5);
    Tween::MoveX(node, 100, 1);
    Tween::MoveX(other, 100, 1).SetUnscaled();
    // One second of the app's run is half a second of scaled time, so the scaled tween is half
    // done when the unscaled one ends.
    app.RunFor(1);
    EXPECT_NEAR(node.position.x, 50, 1e-3);
    EXPECT_EQ(other.position.x, 100);
}

TEST_F(TweenTest, ATweenDiesWithItsNode) {
    Node& card = app.Root().CreateChild("card");
    int done = 0;
    Tween t = Tween::Move(card, {500, 500}, 0.5).OnComplete([&] { ++done; });
    Sequence seq;
    // SetLink ties the sequence as a whole to the card's life, so it ends with the card.
    seq.Append(Tween::Scale(card, 2.0f, 0.2)).SetLink(card.Handle()).OnComplete([&] { ++done; });
    app.RunFor(0.1);
    card.Destroy();
    app.Step(kFrame);  // freed at the end of this frame
    app.RunFor(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    // Dying with the node is not completing: neither callback may run.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, ASequenceRunsItsStepsAtExactTimes) {
    // The scale-in of a popup: 0.25 → 1.1 in 0.2 s → 1.0 in 0.1 s, with a fade joined to the first step.
    node.scale = {0.25f, 0.25f};
    node.opacity = 0;
    std::vector<std::string> log;
    // Stamps the frame number, so the log checks the order of the callbacks and the exact frame of
    // each.
    auto stamp = [&](const std::string& what) {
        log.push_back(what + "@" + std::to_string(app.Time().frame));
    };
    Sequence seq;
    // Join starts the fade together with the scale before it and adds no length, giving 0.2 + 0.1
    // = 0.3 s. InsertCallback takes a time from the start of the sequence, so it fires first
    // although it is added late.
    seq.Append(Tween::Scale(node, 1.1f, 0.2))
        .Join(Tween::Fade(node, 1, 0.1))
        .AppendCallback([&] { stamp("grown"); })
        .Append(Tween::Scale(node, 1.0f, 0.1))
        .InsertCallback(0.05, [&] { stamp("early"); })
        .OnComplete([&] { stamp("done"); });
    EXPECT_NEAR(seq.Duration(), 0.3, 1e-12);
    app.RunFor(0.1);
    EXPECT_EQ(node.opacity, 1);
    // Halfway through the first step: 0.25 + 0.85 / 2 = 0.675.
    EXPECT_NEAR(node.scale.x, 0.675, 1e-4);
    app.RunFor(0.1);
    EXPECT_NEAR(node.scale.x, 1.1, 1e-6);
    app.RunFor(0.1);
    EXPECT_EQ(node.scale, (Vec2{1, 1}));
    EXPECT_FALSE(seq.IsActive());
    // 0.05 s is frame 6, 0.2 s frame 24, 0.3 s frame 36.
    EXPECT_EQ(log, (std::vector<std::string>{"early@6", "grown@24", "done@36"}));
}

TEST_F(TweenTest, ABigFrameStepStillRunsEveryStepInOrder) {
    node.scale = {1, 1};
    std::vector<std::string> log;
    Sequence seq;
    seq.Append(Tween::Scale(node, 2.0f, 0.1).OnComplete([&] {
           log.push_back("a " + std::to_string(node.scale.x));
       }))
        .AppendInterval(0.1)
        .AppendCallback([&] { log.push_back("cb"); })
        .Append(Tween::Scale(node, 3.0f, 0.1));
    app.Step(0.25);  // skips past the first step, the interval and the callback
    // The first step's callback has to see its own end value, 2, before the later step in the same
    // frame changes the scale.
    EXPECT_EQ(log, (std::vector<std::string>{"a 2.000000", "cb"}));
    // The second scale starts at 0.2 s, so 0.05 s of its 0.1 s have passed: halfway from 2 to 3.
    EXPECT_NEAR(node.scale.x, 2.5, 1e-4);  // the second step started from the first one's end
}

TEST_F(TweenTest, SequencesLoopAndNest) {
    node.position = {0, 0};
    int callbacks = 0;
    Sequence inner;
    inner.Append(Tween::MoveX(node, 10, 0.1)).AppendCallback([&] { ++callbacks; });
    Sequence outer;
    outer.Append(inner.AsTween()).Append(Tween::MoveX(node, 0, 0.1)).SetLoops(3);
    // Duration covers a single loop; all three together take 0.6 s.
    EXPECT_NEAR(outer.Duration(), 0.2, 1e-12);
    app.RunFor(0.15);
    EXPECT_NEAR(node.position.x, 5, 1e-3);
    app.RunFor(0.1);  // 0.25: second loop, halfway out
    EXPECT_NEAR(node.position.x, 5, 1e-3);
    app.RunFor(0.35);
    EXPECT_EQ(node.position.x, 0);
    // The nested sequence is played anew in every outer loop, its callback included.
    EXPECT_EQ(callbacks, 3);
    EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, KillAllOnANodeAndValueTweens) {
    int doneA = 0;
    Tween::Move(node, {1, 1}, 1).OnComplete([&] { ++doneA; });
    Tween::Rotate(node, 30, 1);
    EXPECT_EQ(Tweens::CountOn(node.Handle()), 2u);
    // With true the tweens jump to their ends and run their callbacks before the call returns, so
    // no step is needed before the checks.
    EXPECT_EQ(Tweens::KillAll(node, true), 2u);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(node.rotation, 30);

    // Lies outside 10..20, so a setter that is never called shows.
    double value = -1;
    Tween::Value(10, 20, 0.5, [&](double v) { value = v; }).SetEase(Ease::InQuad);
    app.RunFor(0.25);
    // A quarter of the way, as in-quad gives 0.25 at half time.
    EXPECT_NEAR(value, 12.5, 1e-4);
    app.RunFor(0.25);
    EXPECT_EQ(value, 20);
}

TEST_F(TweenTest, ColoursAndSizes) {
    // Image() comes first because `node.image` is read below.
    node.Image().color = Color::White();
    node.size = {100, 100};
    Tween::ColorTo(node, Color{1, 0, 0, 0.5f}, 0.2);
    Tween::Size(node, {300, 50}, 0.2).SetEase(Ease::OutQuad);
    app.RunFor(0.1);
    EXPECT_NEAR(node.image->color.g, 0.5, 1e-4);
    // Out-quad gives 0.75 at half time: 100 + 200 × 0.75 = 250.
    EXPECT_NEAR(node.size.x, 250, 1e-3);
    app.RunFor(0.1);
    EXPECT_EQ(node.image->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(node.size, (Vec2{300, 50}));
    // Moves the alpha alone; the red reached before has to stay.
    Tween::ColorAlpha(node, 0, 0.1);
    app.RunFor(0.1);
    EXPECT_EQ(node.image->color, (Color{1, 0, 0, 0}));
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndOthersGoOn) {
    EngineTest::LogCapture log(Platform::LogLevel::Exception, "Tween");
    int other = 0;
    // Both delays end in the same frame, so an exception that escaped the update would keep the
    // second callback from running.
    Tween::Delay(0.1).OnComplete([] { throw std::runtime_error("oops"); });
    Tween::Delay(0.1).OnComplete([&] { ++other; });
    app.RunFor(0.2);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(other, 1);
}

TEST_F(TweenTest, MoveWorldLandsOnTheWorldPoint) {
    Node& parent = app.Root().CreateChild("p");
    // The parent is moved, turned and doubled in size, so the child's local position differs from
    // its world position and a tween that mixed them up would miss the point.
    parent.position = {200, 300};
    parent.rotation = 90;
    parent.scale = {2, 2};
    Node& child = parent.CreateChild("c");
    Tween::MoveWorld(child, {100, 100}, 0.2);
    app.RunFor(0.2);
    Vec2 w = child.WorldPosition();
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 100, 1e-3);
}

}  // namespace

namespace {

TEST(TweenWaitTest, ARoutineCanWaitForATween) {
    App app;
    RoutineRunner runner;
    Node& panel = app.Root().CreateChild("panel");
    double endedAt = -1;
    // Captures nothing and takes parameters instead: parameters are copied into the routine's
    // frame, whereas captures would live in the lambda object.
    auto fadeOut = [](NodeHandle h, double* endedAt) -> Routine {
        if (Node* n = h.Get()) co_await WaitFor(Tween::Fade(*n, 0, 0.2));
        *endedAt = CurrentTime().time;
    };
    runner.Start(fadeOut(panel.Handle(), &endedAt));
    app.RunFor(0.5);
    // Tweens run before routines: the routine goes on in the very frame the fade completes.
    EXPECT_NEAR(endedAt, 0.2, 1e-9);
    EXPECT_EQ(panel.opacity, 0);
}

}  // namespace

namespace {

// The table's pattern: start an animation, wait the length it returns, then read what its end did.
Routine PlayCard(NodeHandle card, bool* arrived, std::vector<std::string>* seen) {
    Node* n = card.Get();
    if (!n) co_return;
    Sequence flight;
    flight.Append(Tween::Move(*n, {500, 900}, 0.3)).Append(Tween::Scale(*n, 0.5f, 0.2)).OnComplete([arrived] {
        *arrived = true;
    });
    // Waits 0.3 + 0.2 = 0.5 s, a length and not the sequence itself, so the result depends on the
    // sequence ending no later than the wait.
    co_await Seconds(flight.Duration());
    // Resolved again, since the card could have been freed during the wait.
    n = card.Get();
    seen->push_back(*arrived && n && n->position == Vec2{500, 900} && n->scale == Vec2{0.5f, 0.5f}
                        ? "landed"
                        : "in flight");
}

TEST(TweenWaitTest, WaitingATweensLengthFindsItFinished) {
    App app;
    RoutineRunner runner;
    Node& card = app.Root().CreateChild("card");
    bool arrived = false;
    std::vector<std::string> seen;
    app.RunFor(0.37);  // start mid-way between frames of the clock
    runner.Start(PlayCard(card.Handle(), &arrived, &seen));
    app.RunFor(1);
    // One entry is expected, so a routine that never woke up fails as well as one that woke too
    // early.
    EXPECT_EQ(seen, (std::vector<std::string>{"landed"}));
}

}  // namespace
