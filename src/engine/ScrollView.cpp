/*
 * Scrolls a node's content by pointer drag, with resistance past the ends, coasting after release
 * and a spring back. Attaching wires the node's button events to Press, Drag and Release and
 * registers Step with the running app. During a drag, Drag places the content and Step measures
 * its speed; after Release, Step moves the content on with that speed. Both ask OutOfBounds for
 * the correction that would bring the content back inside, zero when none is needed.
 */
#include "engine/ScrollView.h"

#include <cmath>

#include "engine/App.h"
#include "engine/SceneWalk.h"

namespace Engine {

namespace {

// Pulling past an end moves the content less and less (at most one view length).
float Rubber(float over, float view) {
    // A view without size would divide by zero. With over and view both 100, 1 - 1/1.55 = 0.355,
    // so the content shows 35.5 past its end.
    if (view <= 0) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / view + 1)) * view * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped approach of `current` to `target` over about `smoothTime` seconds.
float Approach(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x), so a long frame shrinks the rest towards zero instead of blowing up.
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0) == (out > target) ||
        (std::abs(out - target) < 0.01f && std::abs(velocity) < 1)) {  // never overshoot; settle
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

// The frame callback holds a raw `this`, so it must be gone before the view is.
ScrollView::~ScrollView() {
    // Only while that app still runs (an app that is gone took its callbacks with it).
    if (frameCallback_ && app_ && App::Current() == app_) app_->RemoveFrameCallback(frameCallback_);
}

void ScrollView::OnAttached() {
    Node& view = GetNode();
    view.clip = true;
    ButtonPart& b = view.Button();
    b.onPress = [this](const PointerEvent& e) { Press(e.position); };
    b.onDrag = [this](const PointerEvent& e) { Drag(e.position); };
    b.onRelease = [this](const PointerEvent&) { Release(); };
    app_ = App::Current();
    // Unscaled time keeps the scrolling speed the same when the game is slowed or stopped.
    if (app_)
        frameCallback_ = app_->AddFrameCallback([this](const FrameTime& t) { Step(t.unscaledDeltaTime); });
}

Node* ScrollView::Content() const {
    if (Node* c = content_.Get()) return c;
    return GetNode().Find("Content");
}

Vec2 ScrollView::ToLocal(Vec2 world) const {
    return GetNode().WorldToLocal(world);
}

// The rectangle the content would cover at `pos`, without moving it: LocalTransformIn adds the
// position straight to the translation, so shifting by the difference is enough. Content() must
// not be null here or in OutOfBounds.
Rect ScrollView::ContentRect(Vec2 pos) const {
    Node* content = Content();
    Node& view = GetNode();
    Affine t = detail::LocalTransformIn(*content, view.RectSize(), view.pivot);
    t.tx += pos.x - content->position.x;
    t.ty += pos.y - content->position.y;
    return detail::WorldBounds(t, content->RectSize(), content->pivot);
}

// For a view spanning 0..100 and content 300 wide, x = 20 gives -20, x = -220 (right end at 80)
// gives +20, and -200..0 gives 0.
Vec2 ScrollView::OutOfBounds(Vec2 pos) const {
    Rect view = GetNode().LocalRect();
    Rect c = ContentRect(pos);
    Vec2 offset;
    if (horizontal) {
        if (c.w <= view.w)
            offset.x = view.x - c.x;  // short content sits at the left end
        else if (c.x > view.x)
            offset.x = view.x - c.x;
        else if (c.Right() < view.Right())
            offset.x = view.Right() - c.Right();
    }
    if (vertical) {
        if (c.h <= view.h)
            offset.y = view.Top() - c.Top();  // short content sits at the top
        else if (c.Top() < view.Top())
            offset.y = view.Top() - c.Top();
        else if (c.y > view.y)
            offset.y = view.y - c.y;
    }
    return offset;
}

void ScrollView::Press(Vec2 world) {
    if (!enabled || !Content()) return;
    dragging_ = true;
    velocity_ = {};
    pointerStart_ = ToLocal(world);
    contentStart_ = lastPosition_ = Content()->position;
}

void ScrollView::Drag(Vec2 world) {
    Node* content = Content();
    if (!dragging_ || !enabled || !content) return;
    // Measured from the press, not from the last event, so the resistance below starts from the
    // unresisted position and does not build up.
    Vec2 delta = ToLocal(world) - pointerStart_;
    Vec2 pos = contentStart_ + Vec2{horizontal ? delta.x : 0, vertical ? delta.y : 0};
    Vec2 over = OutOfBounds(pos);
    Rect view = GetNode().LocalRect();
    // `over` takes the content back to its end and the rubber part pulls it out again: over = -100
    // in a view of 100 adds -100 + 35.5 = -64.5.
    if (over.x != 0) pos.x += over.x - Rubber(over.x, view.w);
    if (over.y != 0) pos.y += over.y - Rubber(over.y, view.h);
    content->position = pos;
}

void ScrollView::Release() {
    dragging_ = false;
}

void ScrollView::Step(double dtSeconds) {
    Node* content = Content();
    if (!content || dtSeconds <= 0) return;
    float dt = static_cast<float>(dtSeconds);
    Vec2 pos = content->position;
    if (dragging_) {
        // Velocity follows the finger, smoothed over a few frames.
        Vec2 instant = (pos - lastPosition_) / dt;
        // At 60 frames per second each step closes a sixth of the gap, so holding still before
        // letting go lets the speed die away.
        velocity_ = Lerp(velocity_, instant, std::min(1.0f, dt * 10));
        lastPosition_ = pos;
        return;
    }
    Vec2 over = OutOfBounds(pos);
    for (int axis = 0; axis < 2; ++axis) {
        float& p = axis == 0 ? pos.x : pos.y;
        float& v = axis == 0 ? velocity_.x : velocity_.y;
        float o = axis == 0 ? over.x : over.y;
        bool scrolls = axis == 0 ? horizontal : vertical;
        if (!scrolls) {
            v = 0;
            continue;
        }
        if (o != 0) {
            p = Approach(p, p + o, v, elasticity, dt);  // spring back inside
        } else if (inertia) {
            // The power makes the loss independent of the frame rate: at 0.135, a speed of 1000 is
            // 135 after one second, however many steps that took.
            v *= std::pow(decelerationRate, dt);
            if (std::abs(v) < 1) v = 0;
            p += v * dt;
        } else {
            v = 0;
        }
    }
    // Coasting may carry the content past an end: from the next frame on it springs back.
    content->position = pos;
    lastPosition_ = pos;
}

Vec2 ScrollView::NormalizedPosition() const {
    Node* content = Content();
    if (!content) return {0, 1};
    Rect view = GetNode().LocalRect();
    Rect c = ContentRect(content->position);
    Vec2 n{0, 1};
    if (c.w > view.w) n.x = std::clamp((view.x - c.x) / (c.w - view.w), 0.0f, 1.0f);
    if (c.h > view.h) n.y = std::clamp((view.y - c.y) / (c.h - view.h), 0.0f, 1.0f);
    return n;
}

// NormalizedPosition solved for the content's place: y = 0.25 with a view of 100 and content of
// 300 puts the content's bottom 50 below the view's.
void ScrollView::SetNormalizedPosition(Vec2 n) {
    Node* content = Content();
    if (!content) return;
    Rect view = GetNode().LocalRect();
    Rect c = ContentRect(content->position);
    if (horizontal && c.w > view.w)
        content->position.x += (view.x - std::clamp(n.x, 0.0f, 1.0f) * (c.w - view.w)) - c.x;
    if (vertical && c.h > view.h)
        content->position.y += (view.y - std::clamp(n.y, 0.0f, 1.0f) * (c.h - view.h)) - c.y;
    velocity_ = {};
    // Otherwise a drag under way would read the jump as finger speed.
    lastPosition_ = content->position;
}

}  // namespace Engine
