/*
 * Checks which node a pointer position reaches and which button callbacks follow from it. The
 * fixture's buttons write each callback to a shared log; tests queue down, move and up events, and
 * Step works the queue off in one frame. Where only the geometry matters, HitTest is asked
 * directly, without events. Comparing the whole log pins down the order of callbacks as well as
 * their absence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/App.h"

using namespace Engine;
using EngineTest::kFrame;

namespace {

class InputTest : public ::testing::Test {
  protected:
    App app;
    std::vector<std::string> log;

    // A square button centred at (x, y).
    Node& MakeButton(Node& parent, const std::string& name, float x, float y, float size = 200) {
        Node& b = parent.CreateChild(name);
        // Anchored to the parent's lower-left corner, so that under the root a position and a
        // pointer point are the same numbers: a 200-unit button at (500, 500) covers 400 to 600 on
        // both axes.
        b.anchorMin = b.anchorMax = {0, 0};
        b.position = {x, y};
        b.size = {size, size};
        ButtonPart& part = b.Button();
        part.onClick = [this, name] { log.push_back("click " + name); };
        part.onPress = [this, name](const PointerEvent&) { log.push_back("press " + name); };
        part.onRelease = [this, name](const PointerEvent&) { log.push_back("release " + name); };
        part.onDrag = [this, name](const PointerEvent& e) {
            log.push_back("drag " + name + " " + std::to_string(static_cast<int>(e.delta.x)));
        };
        return b;
    }

    void Tap(Vec2 p) {
        // Both events are queued before the step, so press, release and click fall in one frame.
        app.PostEvent(InputEvent::Down(p));
        app.PostEvent(InputEvent::Up(p));
        app.Step(kFrame);
    }
    Node* TopButton(Vec2 p) { return HitTest(app.Root(), p).button; }
};

TEST_F(InputTest, TheLaterSiblingIsOnTopAndAClickNeedsPressAndReleaseOnIt) {
    Node& a = MakeButton(app.Root(), "a", 500, 500);
    Node& b = MakeButton(app.Root(), "b", 550, 500);
    // a covers x from 400 to 600 and b from 450 to 650: 560 lies in both, 420 in a alone.
    EXPECT_EQ(TopButton({560, 500}), &b);
    EXPECT_EQ(TopButton({420, 500}), &a);
    EXPECT_EQ(TopButton({900, 900}), nullptr);
    Tap({560, 500});
    EXPECT_EQ(log, (std::vector<std::string>{"press b", "release b", "click b"}));
    log.clear();
    b.SetAsFirstSibling();
    Tap({560, 500});
    EXPECT_EQ(log, (std::vector<std::string>{"press a", "release a", "click a"}));
}

TEST_F(InputTest, APressKeepsItsButtonForDragAndRelease) {
    MakeButton(app.Root(), "card", 500, 500);
    app.PostEvent(InputEvent::Down({500, 500}));
    // A drag reports the movement since the previous event, not since the press: 530 - 500 = 30,
    // then 900 - 530 = 370.
    app.PostEvent(InputEvent::Move({530, 500}));
    app.PostEvent(InputEvent::Move({900, 1500}));  // far outside: still ours
    app.Step(kFrame);
    EXPECT_TRUE(app.Pointer().IsPressed());
    EXPECT_EQ(app.Pointer().Captured(), app.Root().Find("card"));
    app.PostEvent(InputEvent::Up({900, 1500}));
    app.Step(kFrame);
    // Released elsewhere: a release but no click.
    EXPECT_EQ(log, (std::vector<std::string>{"press card", "drag card 30", "drag card 370", "release card"}));
}

TEST_F(InputTest, CanvasOrderBeatsTreeOrder) {
    Node& high = app.Root().CreateChild("high");
    high.Stretch();
    high.Canvas().sortingOrder = 3100;
    Node& low = app.Root().CreateChild("low");  // later in the tree, but a lower canvas
    low.Stretch();
    low.Canvas().sortingOrder = 2800;
    MakeButton(high, "popupButton", 500, 500);
    MakeButton(low, "tableButton", 500, 500);
    EXPECT_EQ(TopButton({500, 500})->Name(), "popupButton");
    high.Canvas().sortingOrder = 2000;
    EXPECT_EQ(TopButton({500, 500})->Name(), "tableButton");
}

TEST_F(InputTest, InactiveClippedAndSwitchedOffCanvasesAreNotHit) {
    Node& under = MakeButton(app.Root(), "under", 500, 500, 400);
    Node& panel = app.Root().CreateChild("panel");
    panel.anchorMin = panel.anchorMax = {0, 0};
    panel.position = {500, 500};
    panel.size = {100, 100};
    panel.clip = true;
    Node& over = MakeButton(panel, "over", 0, 0, 300);
    // Centred on the panel, the button spans x from 350 to 650 while the clip ends at 550. With
    // the corner anchor it would end at 600, and the point at 620 would miss it even without
    // clipping.
    over.anchorMin = over.anchorMax = {0.5f, 0.5f};
    // Inside the clip: the inner button; outside the clip but inside its own rectangle: the one below.
    EXPECT_EQ(TopButton({510, 510}), &over);
    EXPECT_EQ(TopButton({620, 500}), &under);
    panel.SetActive(false);
    EXPECT_EQ(TopButton({510, 510}), &under);
    panel.SetActive(true);
    panel.Canvas().raycast = false;  // a screen ignoring touches: they reach the screen below
    EXPECT_EQ(TopButton({510, 510}), &under);
    panel.canvas.reset();
    over.button->interactable = false;  // a disabled button still covers what lies below
    Hit hit = HitTest(app.Root(), {510, 510});
    EXPECT_EQ(hit.target, &over);
    EXPECT_EQ(hit.button, nullptr);
    Tap({510, 510});
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, ChildPicturesPassTheirTouchesToTheButtonAndBlockersStopEverything) {
    Node& button = MakeButton(app.Root(), "btn", 500, 500);
    Node& icon = button.CreateChild("icon");
    icon.Image().raycastTarget = true;
    icon.size = {50, 50};
    EXPECT_EQ(HitTest(app.Root(), {500, 500}).target, &icon);
    EXPECT_EQ(TopButton({500, 500}), &button);

    // A full-screen transparent blocker over everything.
    Node& blocker = app.Root().CreateChild("blocker");
    blocker.Stretch();
    blocker.blocksInput = true;
    blocker.opacity = 0;
    EXPECT_EQ(HitTest(app.Root(), {500, 500}).target, &blocker);
    Tap({500, 500});
    EXPECT_TRUE(log.empty());
    blocker.Destroy();
    // A destroyed node is freed at the end of a frame, so one has to pass before the tap.
    app.Step(kFrame);
    Tap({500, 500});
    EXPECT_EQ(log.back(), "click btn");
}

TEST_F(InputTest, RotatedAndScaledButtonsAreHitByTheirShape) {
    Node& bar = MakeButton(app.Root(), "bar", 500, 500);
    bar.size = {400, 40};
    bar.rotation = 90;
    // Turned by 90 degrees, the 400 × 40 bar covers y from 300 to 700 but x only from 480 to 520;
    // unrotated, the two results would be swapped.
    EXPECT_EQ(TopButton({500, 680}), &bar);
    EXPECT_EQ(TopButton({680, 500}), nullptr);
    bar.scale = {0, 0};  // scaled to nothing: never hit
    EXPECT_EQ(TopButton({500, 500}), nullptr);
}

TEST_F(InputTest, AButtonDestroyedWhilePressedIsForgotten) {
    Node& b = MakeButton(app.Root(), "b", 500, 500);
    b.button->onPress = [&b](const PointerEvent&) { b.Destroy(); };
    app.PostEvent(InputEvent::Down({500, 500}));
    // This frame runs the press and frees the node at its end, so the move and up that follow find
    // no button to report to. b must not be used from here on.
    app.Step(kFrame);
    app.PostEvent(InputEvent::Move({510, 500}));
    app.PostEvent(InputEvent::Up({510, 500}));
    app.Step(kFrame);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(app.Pointer().IsPressed());
}

TEST_F(InputTest, LosingFocusEndsAPressWithoutAClick) {
    MakeButton(app.Root(), "b", 500, 500);
    app.PostEvent(InputEvent::Down({500, 500}));
    app.PostEvent(InputEvent::Focus(false));
    // This lands on the button and would complete a click if the press still held; the one release
    // logged belongs to the lost focus.
    app.PostEvent(InputEvent::Up({500, 500}));
    app.Step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"press b", "release b"}));
    EXPECT_FALSE(app.Focused());
}

TEST_F(InputTest, ACallbackThatThrowsIsLogged) {
    EngineTest::LogCapture capture(Platform::LogLevel::Exception, "Input");
    Node& b = MakeButton(app.Root(), "b", 500, 500);
    b.button->onClick = [] { throw std::runtime_error("bad click"); };
    // The exception must not escape the step: it is caught and logged with its message.
    Tap({500, 500});
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("bad click"), std::string::npos);
}

}  // namespace
