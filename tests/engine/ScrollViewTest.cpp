#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/ScrollView.h"

using namespace Engine;
using EngineTest::kFrame;

namespace {

// A 400 × 400 viewport in the middle of the screen with a 1200-unit tall list of twelve 100-unit items.
class ScrollViewTest : public ::testing::Test {
  protected:
    App app;
    Node& view = app.Root().CreateChild("List");
    ScrollView* scroll = nullptr;
    Node* content = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        view.size = {400, 400};  // centred: spans x 340..740, y 1000..1400
        content = &view.CreateChild("Content");
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->size = {0, 1200};
        for (int i = 0; i < 12; ++i) {
            Node& item = content->CreateChild(std::to_string(i));
            item.anchorMin = item.anchorMax = {0.5f, 1};
            item.pivot = {0.5f, 1};
            item.position = {0, -100.0f * i};
            item.size = {300, 100};
            item.Button().onClick = [this, i] { log.push_back("click " + std::to_string(i)); };
            item.button->onRelease = [this, i](const PointerEvent&) {
                log.push_back("release " + std::to_string(i));
            };
        }
        scroll = &view.AddComponent<ScrollView>();
    }

    // Drags in `steps` frames, holds still for `hold` frames, releases.
    void Drag(Vec2 from, Vec2 to, int steps, int hold = 0) {
        app.PostEvent(InputEvent::Down(from));
        app.Step(kFrame);
        for (int i = 1; i <= steps; ++i) {
            app.PostEvent(InputEvent::Move(Lerp(from, to, static_cast<float>(i) / steps)));
            app.Step(kFrame);
        }
        for (int i = 0; i < hold; ++i) app.Step(kFrame);
        atRelease = content->position;
        app.PostEvent(InputEvent::Up(to));
        app.Step(kFrame);
    }
    Vec2 atRelease;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentAndItemsStillClick) {
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);  // top shown
    // A tap on item 1 (y 1200..1300 on screen) clicks it.
    app.PostEvent(InputEvent::Down({540, 1250}));
    app.PostEvent(InputEvent::Up({540, 1250}));
    app.Step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"release 1", "click 1"}));
    log.clear();
    // A drag that starts on item 1 scrolls instead of clicking; held still before the release, so it
    // hardly coasts afterwards.
    Drag({540, 1250}, {540, 1450}, 40, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"release 1"}));
    EXPECT_NEAR(atRelease.y, 200, 1e-3);
    app.RunFor(1);
    EXPECT_NEAR(content->position.y, 200, 5);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - content->position.y / 800, 1e-4);
    // Outside the viewport the items are clipped: a tap there reaches nothing.
    EXPECT_EQ(HitTest(app.Root(), {540, 1450}).button, nullptr);
}

TEST_F(ScrollViewTest, PullingPastAnEndStretchesAndSpringsBack) {
    Drag({540, 1300}, {540, 1100}, 20);  // pull the top down by 200
    float pulled = -content->position.y;
    EXPECT_GT(pulled, 10);
    EXPECT_LT(pulled, 200);  // rubber band
    app.RunFor(1);
    EXPECT_NEAR(content->position.y, 0, 1e-3);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);
}

TEST_F(ScrollViewTest, AFlickCoastsAndStopsInsideTheBounds) {
    Drag({540, 1050}, {540, 1350}, 3);  // fast: 300 units in three frames
    app.RunFor(0.2);
    EXPECT_GT(content->position.y, atRelease.y + 50);  // still moving up
    app.RunFor(5);
    EXPECT_EQ(scroll->Velocity(), (Vec2{0, 0}));
    EXPECT_GE(content->position.y, 0 - 1e-3);
    EXPECT_LE(content->position.y, 800 + 1e-3);
}

TEST_F(ScrollViewTest, DisabledViewsStayPutAndPositionsCanBeSet) {
    scroll->enabled = false;
    Drag({540, 1250}, {540, 1450}, 10);
    EXPECT_EQ(content->position.y, 0);
    scroll->enabled = true;
    scroll->SetNormalizedPosition({0, 0});  // bottom end shown
    EXPECT_NEAR(content->position.y, 800, 1e-3);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0, 1e-5);
    app.RunFor(1);
    EXPECT_NEAR(content->position.y, 800, 1e-3);
}

}  // namespace

namespace {

TEST(ScrollViewLayoutTest, LayoutsDeclareScrollViews) {
    App app;
    std::string error;
    Node* list = BuildLayout(std::string_view(R"({"name": "List", "size": [400, 400],
        "components": [{"type": "ScrollView", "horizontal": true, "vertical": false, "content": "Items"}],
        "children": [{"name": "Items", "size": [1600, 400]}]})"),
                             app.Root(), &error);
    ASSERT_NE(list, nullptr) << error;
    auto* view = list->GetComponent<ScrollView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->horizontal);
    EXPECT_FALSE(view->vertical);
    EXPECT_EQ(view->Content(), list->Find("Items"));
    EXPECT_TRUE(list->clip);

    EXPECT_EQ(BuildLayout(std::string_view(
                              R"({"name": "L", "components": [{"type": "ScrollView", "content": "X"}]})"),
                          app.Root(), &error),
              nullptr);
    EXPECT_NE(error.find("no child 'X'"), std::string::npos) << error;
}

}  // namespace
