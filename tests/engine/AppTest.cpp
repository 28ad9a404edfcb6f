#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/DrawList.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

using namespace Engine;
using EngineTest::kFrame;

namespace {

TEST(AppTest, FrameRateFollowsTheDisplay) {
    struct Case {
        int hz;
        int fps;
    };
    for (Case c : {Case{144, 120}, Case{90, 120}, Case{60, 120}, Case{59, 30}, Case{50, 30}, Case{30, 30},
                   Case{0, 120}}) {
        EXPECT_EQ(App::FrameRateForRefresh(c.hz), c.fps) << c.hz;
    }
    struct FixedSource : EventSource {
        int hz;
        explicit FixedSource(int h) : hz(h) {}
        void Poll(std::vector<InputEvent>&, const Viewport&) override {}
        bool Wait(double) override { return false; }
        int RefreshRate() const override { return hz; }
    };
    FixedSource fifty(50);
    App::Options options;
    options.events = &fifty;
    App app(std::move(options));
    EXPECT_EQ(app.TargetFrameRate(), 30);
}

Routine LogEachFrame(std::vector<std::string>* log) {
    for (;;) {
        log->push_back("routine");
        co_await NextFrame();
    }
}

TEST(AppTest, AFrameRunsEventsTweensRoutinesCallbacksThenFreesNodes) {
    App app;
    RoutineRunner runner;
    std::vector<std::string> log;
    app.AddEventListener([&](const InputEvent& e) {
        if (e.type == InputEventType::Back) log.push_back("back");
    });
    Node& n = app.Root().CreateChild("n");
    n.Button().onPress = [&](const PointerEvent&) { log.push_back("press"); };
    app.Step(kFrame);
    runner.Start(LogEachFrame(&log));
    Tween::Value(0, 1, 1, [&](double) { log.push_back("tween"); });
    app.AddFrameCallback([&, h = n.Handle()](const FrameTime&) {
        log.push_back("callback");
        if (Node* node = h.Get()) node->Destroy();
    });
    app.RunAtEndOfFrame([&] { log.push_back("end " + std::to_string(app.Root().ChildCount())); });
    log.clear();
    app.PostEvent(InputEvent::Down({540, 1200}));
    app.PostEvent(InputEvent::Back());
    app.Step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"press", "back", "tween", "routine", "callback", "end 1"}));
    EXPECT_TRUE(app.BackPressedThisFrame());
    EXPECT_EQ(app.Root().ChildCount(), 0u);
    app.Step(kFrame);
    EXPECT_FALSE(app.BackPressedThisFrame());
}

TEST(AppTest, TimeAdvancesScaledAndUnscaled) {
    App app;
    app.RunFor(1);
    EXPECT_EQ(app.Time().frame, 120u);
    EXPECT_NEAR(app.Time().time, 1, 1e-9);
    app.SetTimeScale(2);
    app.RunFor(0.5);
    EXPECT_NEAR(app.Time().time, 2, 1e-9);
    EXPECT_NEAR(app.Time().unscaledTime, 1.5, 1e-9);
    EXPECT_NEAR(app.Time().deltaTime, 2 * kFrame, 1e-9);
    app.SetTimeScale(0);  // paused game time
    app.RunFor(1);
    EXPECT_NEAR(app.Time().time, 2, 1e-9);

    int count = 0;
    EXPECT_FALSE(app.RunUntil([&] { return ++count > 1000000; }, 0.5));
    EXPECT_NEAR(app.Time().unscaledTime, 3, 1e-9);
    EXPECT_TRUE(app.RunUntil([&] { return app.Time().unscaledTime >= 3.25 - 1e-9; }, 1));
    EXPECT_NEAR(app.Time().unscaledTime, 3.25, 1e-9);
}

TEST(AppTest, FocusPauseAndQuitReachTheListeners) {
    App app;
    std::vector<std::string> seen;
    auto id = app.AddEventListener([&](const InputEvent& e) {
        switch (e.type) {
            case InputEventType::Focus:
                seen.push_back(e.value ? "focus" : "unfocus");
                break;
            case InputEventType::Pause:
                seen.push_back(e.value ? "pause" : "resume");
                break;
            case InputEventType::Quit:
                seen.push_back("quit");
                break;
            default:
                break;
        }
    });
    app.PostEvent(InputEvent::Focus(false));
    app.PostEvent(InputEvent::Pause(true));
    app.PostEvent(InputEvent::Pause(false));
    app.PostEvent(InputEvent::Focus(true));
    app.PostEvent(InputEvent::Quit());
    app.Step(kFrame);
    EXPECT_EQ(seen, (std::vector<std::string>{"unfocus", "pause", "resume", "focus", "quit"}));
    EXPECT_TRUE(app.QuitRequested());
    app.RemoveEventListener(id);
    app.PostEvent(InputEvent::Quit());
    app.Step(kFrame);
    EXPECT_EQ(seen.size(), 5u);
}

TEST(AppTest, OnlyFramesWhosePictureChangedAreDrawn) {
    EngineTest::RecordingRenderer renderer;
    App::Options options;
    options.renderer = &renderer;
    App app(std::move(options));
    Node& n = app.Root().CreateChild("n");
    n.Image().color = Color::White();
    app.RunFor(0.5);
    EXPECT_EQ(renderer.frames, 1);  // still picture: drawn once
    Tween::MoveX(n, 300, 0.25);
    app.RunFor(0.5);
    EXPECT_EQ(renderer.frames, 1 + 30);  // every frame while it moves (the first tween frame is still)
    app.PostEvent(InputEvent::Make(InputEventType::Expose));
    app.Step(kFrame);
    EXPECT_EQ(renderer.frames, 32);
}

Routine QuitAfter(double seconds, App* app) {
    co_await Seconds(seconds);
    app->RequestQuit();
}

// A clock that is not the manual one (so the loop treats it as real time) whose sleeping moves it on.
struct SleepingClock final : Clock {
    double now = 0;
    double Now() const override { return now; }
    void SleepUntil(double t) override { now = std::max(now, t); }
};

Routine WaitFor(bool* flag, double* resumedAt) {
    co_await Until([flag] { return *flag; });
    *resumedAt = CurrentTime().unscaledTime;
}

TEST(AppTest, TheLoopSleepsUntilSomethingIsDue) {
    // A routine polling a predicate does not keep the loop awake: the predicate can only change when
    // something happens (here a delayed posted action). Nothing happens late: the routine resumes on the
    // frame of the action, the timed wait ends on its time.
    App app;
    RoutineRunner runner;
    bool flag = false;
    double resumedAt = -1;
    runner.Start(WaitFor(&flag, &resumedAt));
    app.PostToMainThread([&] { flag = true; }, 3.0);
    runner.Start(QuitAfter(5, &app));
    app.Run();  // manual clock: sleeping moves it forward
    EXPECT_NEAR(resumedAt, 3.0, 1e-6);
    EXPECT_NEAR(app.Time().unscaledTime, 5, 1e-6);
    EXPECT_LE(app.Time().frame, 12u);  // 600 at 120 frames per second

    // Per-frame callbacks ask for the wake-ups of their own timers, and for frames while they drive
    // something.
    App timers;
    double rang = -1;
    int driven = 0;
    timers.AddFrameCallback([&](const FrameTime& t) {
        if (rang < 0 && t.unscaledTime >= 2 - 1e-9) rang = t.unscaledTime;
        if (rang < 0) timers.WakeAt(2);
        if (t.unscaledTime >= 3 && driven < 30 && ++driven) timers.RequestFrame();
        if (t.unscaledTime >= 4) timers.RequestQuit();
        if (t.unscaledTime >= 3 - 1e-9) timers.WakeAt(4);
    });
    timers.PostToMainThread([] {}, 3.0);
    timers.Run();
    EXPECT_NEAR(rang, 2, 1e-9);
    EXPECT_EQ(driven, 30);
    EXPECT_LE(timers.Time().frame, 45u);

    // While something moves, it runs every frame.
    App busy;
    Node& n = busy.Root().CreateChild("n");
    Tween::MoveX(n, 100, 1);
    RoutineRunner r2;
    r2.Start(QuitAfter(1, &busy));
    busy.Run();
    EXPECT_GE(busy.Time().frame, 120u);
}

Routine Steps(int count, bool soon, std::vector<double>* at) {
    for (int i = 0; i < count; ++i) {
        if (soon)
            co_await Soon();
        else
            co_await NextFrame();
        at->push_back(CurrentTime().unscaledTime);
    }
}

TEST(AppTest, SoonStepsGoOnAtOnceOnlyWhileNothingIsDrawn) {
    // Steps a frame apart keep the frame rate; Soon's steps after frames that drew nothing do not wait for
    // it (only the first frame draws the still picture), and those after frames that drew something (a
    // moving picture) do.
    struct Case {
        bool soon, moving;
        double lastStep;
    };
    for (const Case c :
         {Case{false, false, 4 * kFrame}, Case{true, false, kFrame}, Case{true, true, 4 * kFrame}}) {
        SCOPED_TRACE(testing::Message() << "soon " << c.soon << " moving " << c.moving);
        EngineTest::RecordingRenderer renderer;
        App::Options options;
        options.clock = std::make_unique<SleepingClock>();
        options.renderer = &renderer;
        App app(std::move(options));
        Node& n = app.Root().CreateChild("n");
        n.Image().color = Color::White();
        if (c.moving) Tween::MoveX(n, 300, 1);
        RoutineRunner runner;
        std::vector<double> at;
        runner.Start(Steps(5, c.soon, &at));
        runner.Start(QuitAfter(0.5, &app));
        app.Run();
        ASSERT_EQ(at.size(), 5u);
        EXPECT_NEAR(at.back(), c.lastStep, 1e-6);
        EXPECT_NEAR(app.Time().unscaledTime, 0.5, kFrame);  // the loop still sleeps once nothing is due
    }
}

Routine WaitForClock(const SleepingClock* clock, double every, double* resumedAt) {
    auto passed = [clock] { return clock->now >= 2.3; };
    if (every > 0)
        co_await UntilPolled(passed, every);
    else
        co_await Until(passed);
    *resumedAt = CurrentTime().unscaledTime;
}

TEST(AppTest, APolledWaitIsCheckedOnItsIntervalWhileTheLoopSleeps) {
    // A change no frame makes (here the clock passing 2.3 s, standing for the device's network coming
    // back) is seen by a polled wait at its next check; a plain Until sees it only when the loop wakes for
    // something else (a loop without a window wakes every second). Neither keeps the loop busy.
    struct Case {
        double every;
        double resumedAt;
    };
    for (const Case c : {Case{0.25, 2.5}, Case{0.0, 2 + kFrame + 1}}) {
        SCOPED_TRACE(c.every);
        App::Options options;
        auto clock = std::make_unique<SleepingClock>();
        const SleepingClock* sleeping = clock.get();
        options.clock = std::move(clock);
        App app(std::move(options));
        RoutineRunner runner;
        double resumedAt = -1;
        runner.Start(WaitForClock(sleeping, c.every, &resumedAt));
        runner.Start(QuitAfter(4, &app));
        app.Run();
        EXPECT_NEAR(resumedAt, c.resumedAt, 1e-6);
        EXPECT_LE(app.Time().frame, 20u);
    }
}

TEST(AppTest, AnIdleSleepAdvancesGameTimeInFull) {
    // The longest step of game time (maxDeltaTime) holds back stalls, not the loop's own sleep: a wait of
    // 2 s ends after 2 s of game time, on the first frame after the sleep.
    App::Options options;
    auto clock = std::make_unique<SleepingClock>();
    SleepingClock* c = clock.get();
    options.clock = std::move(clock);
    options.maxDeltaTime = 0.25;
    App app(std::move(options));
    RoutineRunner runner;
    runner.Start(QuitAfter(2, &app));
    app.Run();
    EXPECT_NEAR(app.Time().time, 2, 1e-6);
    EXPECT_LE(app.Time().frame, 4u);
    // A stall is still cut to maxDeltaTime.
    const double before = app.Time().time;
    c->now += 10;
    app.RunFrame();
    EXPECT_NEAR(app.Time().time - before, 0.25, 1e-6);
}

TEST(AppTest, PicturesNewToAFrameArePreparedTogether) {
    // A frame that meets several new pictures hands them to the renderer at once (to decode side by side)
    // before it resolves them; the draw list is the same as resolving them one by one. One new picture
    // alone is not worth it.
    struct PreparingRenderer : EngineTest::RecordingRenderer {
        std::vector<std::vector<std::string>> prepared;
        void PrepareTextures(std::vector<EncodedPicture>& pictures) override {
            std::vector<std::string> keys;
            for (const auto& p : pictures)
                keys.push_back(p.key + ":" + std::string(p.bytes.begin(), p.bytes.end()));
            prepared.push_back(keys);
        }
    };
    PreparingRenderer renderer;
    for (const char* k : {"a", "b", "c", "d"}) renderer.pictureSizes[k] = {10, 10};
    App::Options options;
    options.renderer = &renderer;
    App app(std::move(options));
    app.Sprites().SetResolver([](std::string_view address, Renderer& r) -> std::optional<Sprite> {
        const std::string key(address.substr(0, 1));
        const TextureInfo t =
            r.GetTexture(key, [key] { return std::vector<std::uint8_t>(key.begin(), key.end()); });
        if (!t.Valid()) return std::nullopt;
        return Sprite{t, {0, 0, 10, 10}};
    });
    Node& root = app.Root();
    for (const char* address : {"a1", "b1", "a2", "x1"}) root.CreateChild(address).Image().sprite = address;
    app.Step(0);
    ASSERT_EQ(renderer.prepared.size(), 1u);
    EXPECT_EQ(renderer.prepared[0], (std::vector<std::string>{"a:a", "b:b", "x:x"}));  // each picture once
    EXPECT_EQ(renderer.quads.size(), 3u);  // x has no picture: nothing drawn for it
    // The same list as without preparing.
    SpriteCache plain;
    plain.SetResolver([](std::string_view address, Renderer& r) -> std::optional<Sprite> {
        const TextureInfo t = r.GetTexture(std::string(address.substr(0, 1)), nullptr);
        if (!t.Valid()) return std::nullopt;
        return Sprite{t, {0, 0, 10, 10}};
    });
    for (const auto& address : {"a1", "b1", "a2"}) {  // one by one, outside a list build
        ASSERT_NE(plain.Find(address, renderer), nullptr);
    }
    const DrawList& drawn = app.LastDrawList();
    DrawList list;
    list.Build(root, app.GetViewport(), &renderer, &plain);
    ASSERT_EQ(list.Size(), drawn.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) EXPECT_TRUE(SameDrawing(list.Items()[i], drawn.Items()[i]));
    // Known pictures and a single new one: nothing to prepare.
    root.CreateChild("d").Image().sprite = "d1";
    app.Step(kFrame);
    app.Step(kFrame);
    EXPECT_EQ(renderer.prepared.size(), 1u);
    EXPECT_EQ(renderer.quads.size(), 4u);
}

TEST(AppTest, DrawListOrdersByCanvasAndCutsNineSlices) {
    EngineTest::RecordingRenderer renderer;
    renderer.pictureSizes["panel.png"] = {100, 100};
    App::Options options;
    options.renderer = &renderer;
    options.windowWidth = 540;
    options.windowHeight = 1200;
    App app(std::move(options));

    Node& top = app.Root().CreateChild("top");
    top.Canvas().sortingOrder = 10;
    top.Image().color = Color{1, 0, 0, 1};
    Node& bottom = app.Root().CreateChild("bottom");
    bottom.opacity = 0.5f;
    Node& panel = bottom.CreateChild("panel");
    panel.size = {400, 300};
    ImagePart& img = panel.Image();
    img.sprite = "panel.png";
    img.borderLeft = img.borderRight = img.borderTop = img.borderBottom = 20;
    img.color = Color{1, 1, 1, 0.8f};
    Node& label = bottom.CreateChild("label");
    label.Text().text = "Spades ♠ 黑桃";
    label.text->size = 50;
    label.clip = false;
    bottom.clip = true;

    app.Step(kFrame);
    ASSERT_EQ(renderer.frames, 1);
    ASSERT_EQ(renderer.quads.size(), 10u);  // nine slices, then the higher canvas last
    EXPECT_EQ(renderer.quads.back().color, (Color{1, 0, 0, 1}));
    const QuadCommand& corner = renderer.quads[0];  // bottom-left slice
    EXPECT_EQ(corner.source, (Rect{0, 80, 20, 20}));
    EXPECT_NEAR(corner.color.a, 0.4, 1e-6);  // 0.8 × the parent's 0.5
    // 400 × 300 scene units at half scale, centred in a 540 × 1200 window.
    EXPECT_NEAR(corner.corners[3].x, 270 - 100, 1e-3);
    EXPECT_NEAR(corner.corners[3].y, 600 + 75, 1e-3);
    EXPECT_NEAR(corner.corners[0].y, 600 + 75 - 10, 1e-3);  // the border keeps 20 units = 10 pixels
    ASSERT_EQ(renderer.texts.size(), 1u);
    EXPECT_EQ(renderer.texts[0].text, "Spades ♠ 黑桃");
    EXPECT_NEAR(renderer.texts[0].pixelSize, 25, 1e-4);
    ASSERT_TRUE(renderer.texts[0].clip.has_value());  // inside the clipping parent

    // A sprite that cannot be found draws nothing (and is reported once).
    EngineTest::LogCapture warn(Platform::LogLevel::Warn, "Sprite");
    img.sprite = "missing.png";
    app.Step(kFrame);
    app.Step(kFrame);
    EXPECT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(warn.lines.size(), 1u);
}

}  // namespace

namespace {

TEST(AppTest, ActionsPostedFromOtherThreadsRunOnTheMainThreadInOrder) {
    App app;
    std::vector<int> ran;
    std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            app.PostToMainThread([&, i] {
                ran.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before a frame
    app.Step(kFrame);
    ASSERT_EQ(ran.size(), 100u);
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
    EXPECT_TRUE(allOnMain);

    // Delayed: counted in unscaled time from the first frame that sees it.
    double at = -1;
    app.SetTimeScale(0);
    app.PostToMainThread([&] { at = app.Time().unscaledTime; }, 0.5);
    double posted = app.Time().unscaledTime;
    app.RunFor(0.5 - kFrame);
    EXPECT_EQ(at, -1);
    app.RunFor(2 * kFrame);
    EXPECT_NEAR(at, posted + 0.5 + kFrame, 1e-9);
}

}  // namespace

namespace {

TEST(AppTest, OverlaysDrawEveryFrameAndTextIsMeasuredInSceneUnits) {
    EngineTest::RecordingRenderer renderer;
    App::Options options;
    options.renderer = &renderer;
    options.windowWidth = 540;  // half scale
    options.windowHeight = 1200;
    App app(std::move(options));
    int overlayFrames = 0;
    auto id = app.AddOverlay([&] { ++overlayFrames; });
    app.RunFor(0.5);
    EXPECT_EQ(overlayFrames, 60);
    EXPECT_EQ(renderer.frames, 60);
    EXPECT_TRUE(app.LastFrameBusy());
    app.RemoveOverlay(id);
    app.RunFor(0.5);
    EXPECT_EQ(overlayFrames, 60);
    EXPECT_LE(renderer.frames, 61);
    EXPECT_EQ(app.FramesPerSecond(), 120);

    TextPart style;
    style.size = 40;
    auto size = app.MeasureText("abcd", style);  // the test renderer: half a glyph height per letter
    ASSERT_TRUE(size.has_value());
    EXPECT_NEAR(size->x, 80, 1e-4);
    EXPECT_NEAR(size->y, 40, 1e-4);
    App headless;
    EXPECT_FALSE(headless.MeasureText("abcd", style).has_value());
}

}  // namespace
