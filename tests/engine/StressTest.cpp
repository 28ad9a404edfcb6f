// Many cards, each running routines that tween it, wait, nest, and sometimes destroy it, with taps
// arriving at random places and the time scale changing: every path of routines, tweens, deferred
// destruction and input at once (run under AddressSanitizer to catch any use after free).
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "platform/Random.h"

using namespace Engine;

namespace {

// Both counters of a card's end are kept apart because a dance stops in exactly one of two ways,
// and the test adds them up against the number of cards.
struct Tally {
    int finished = 0;
    int destroyed = 0;
    int clicked = 0;
};

struct CardView : Component {
    RoutineRunner runner;  // the card's routines die with the card
};

// Takes a handle and resolves it again on each pass, since the card may be freed while the routine
// waits. With an amount of 10 the angles are -10, 10, -10, so the card is left tilted.
Routine Wiggle(NodeHandle h, float amount) {
    for (int i = 0; i < 3; ++i) {
        Node* n = h.Get();
        if (!n) co_return;
        co_await WaitFor(Tween::Rotate(*n, i % 2 ? amount : -amount, 0.05).SetEase(Ease::InOutQuad));
    }
}

// The pointers are copied into the routine's frame, so what they point to has to outlive every
// resumption.
Routine Dance(NodeHandle h, Platform::Random* rng, Tally* tally) {
    for (int step = 0; step < 25; ++step) {
        Node* n = h.Get();
        if (!n) co_return;  // never reached: the routine dies with its card
        switch (rng->Below(6)) {
            case 0: {
                // The + 1 brings InOutBounce itself into the draw.
                auto ease = static_cast<Ease>(rng->Below(static_cast<std::uint32_t>(Ease::InOutBounce) + 1));
                co_await WaitFor(Tween::Move(*n, {rng->RangeFloat(0, 1000), rng->RangeFloat(0, 2000)},
                                             rng->RangeFloat(0.01f, 0.3f))
                                     .SetEase(ease));
                break;
            }
            case 1: {
                // The sequence is 0.2 s long but the wait after it is a random part of that, so
                // the next step can begin before that length has passed.
                Sequence seq;
                seq.Append(Tween::Scale(*n, 1.2f, 0.1))
                    .Join(Tween::Fade(*n, 0.5f, 0.05))
                    .AppendCallback([h] {
                        // The callback runs later, so it holds the handle rather than `n`, which
                        // could dangle by then.
                        if (Node* m = h.Get()) m->opacity = 1;
                    })
                    .Append(Tween::Scale(*n, 1.0f, 0.1));
                co_await Seconds(rng->RangeFloat(0, 0.2f));
                break;
            }
            case 2:
                co_await NextFrame();
                break;
            case 3:
                co_await Wiggle(h, rng->RangeFloat(5, 20));
                break;
            case 4:
                co_await RealSeconds(rng->RangeFloat(0, 0.1f));
                break;
            case 5:
                // One step in 6 × 8 = 48 destroys the card; with even draws about 41 % of the
                // cards go within 25 steps.
                if (rng->Below(8) == 0) {
                    ++tally->destroyed;
                    n->Destroy();  // freed at the end of the frame, with this routine
                }
                // Suspending here lets the end of the frame free the routine. Without it, a card
                // destroyed in its last step would count as finished too.
                co_await NextFrame();
                break;
        }
    }
    ++tally->finished;
}

TEST(StressTest, RoutinesTweensDestructionAndInputTogether) {
    // Taken before the app exists and compared after the inner block has torn it down, so a leaked
    // node shows.
    const std::size_t liveBefore = Node::LiveCount();
    {
        App app;
        Platform::Random rng(20240601);
        Tally tally;
        constexpr int kCards = 150;
        Node& table = app.Root().CreateChild("table");
        table.Stretch();
        for (int i = 0; i < kCards; ++i) {
            Node& card = table.CreateChild("card" + std::to_string(i));
            card.anchorMin = card.anchorMax = {0, 0};
            card.position = {rng.RangeFloat(0, 1000), rng.RangeFloat(0, 2000)};
            card.size = {150, 220};
            card.Image();
            if (i % 3 == 0) card.Canvas().sortingOrder = static_cast<int>(rng.Below(5));
            NodeHandle h = card.Handle();
            card.Button().onClick = [h, &tally] {
                ++tally.clicked;
                // Passing true completes the tweens, so one that a dance is waiting for can end in
                // the middle of input handling.
                if (Node* n = h.Get()) Tweens::KillAll(*n, true);
            };
            card.AddComponent<CardView>().runner.Start("dance", Dance(h, &rng, &tally));
        }
        // 3600 frames are 30 s. A step waits about 0.3 s at most, so 25 steps need some 7.5 s, or
        // 15 s at the slowest time scale of 0.5, and every dance can end.
        for (int frame = 0; frame < 120 * 30; ++frame) {
            if (frame % 7 == 0) {
                Vec2 p{rng.RangeFloat(0, 1080), rng.RangeFloat(0, 2400)};
                app.PostEvent(InputEvent::Down(p));
                app.PostEvent(InputEvent::Move(p + Vec2{3, 3}));
                app.PostEvent(InputEvent::Up(p + Vec2{3, 3}));
            }
            if (frame % 500 == 0) app.SetTimeScale(rng.RangeFloat(0.5f, 2));
            app.Step(EngineTest::kFrame);
            if (frame % 60 == 0) app.BuildDrawList();
        }
        EXPECT_EQ(tally.finished + tally.destroyed, kCards);
        EXPECT_GT(tally.destroyed, 0);
        EXPECT_GT(tally.clicked, 0);
        EXPECT_EQ(table.ChildCount(), static_cast<std::size_t>(kCards - tally.destroyed));
        // Outlasts a sequence left over from a last step, even at half speed, before the tweens
        // are counted.
        app.RunFor(1);
        EXPECT_EQ(Tweens::Count(), 0u);
    }
    EXPECT_EQ(Node::LiveCount(), liveBefore);
}

}  // namespace
