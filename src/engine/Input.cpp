/*
 * Finds the topmost node under a point and turns pointer presses, moves and releases into button
 * callbacks. Press stores the result of one hit test, Move sends drags to the pressed button or
 * hands them over to an ancestor, and Release or Cancel ends the press. Nodes are kept as handles
 * between calls, and each callback is copied out of its button before it runs, because a handler
 * may destroy nodes.
 */
#include "engine/Input.h"

#include <utility>

#include "engine/SceneWalk.h"
#include "platform/Log.h"

namespace Engine {

namespace {

bool IsTarget(const Node& node) {
    return node.button || node.blocksInput || (node.image && node.image->raycastTarget) ||
           (node.text && node.text->raycastTarget);
}

// Logs what a handler throws and returns normally, so a failing onRelease does not stop Release
// from going on to the click.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Platform::Log(Platform::LogLevel::Exception, "Input", std::string(what) + " failed: " + e.what());
    } catch (...) {
        Platform::Log(Platform::LogLevel::Exception, "Input", std::string(what) + " failed");
    }
}

}  // namespace

Hit HitTest(Node& root, Vec2 p) {
    const Node* best = nullptr;
    int bestOrder = 0;
    // Later in the walk = drawn later within the same sorting order = on top.
    detail::Walk(root, [&](const Node& node, const detail::WalkState& s) {
        if (!s.raycast || !IsTarget(node)) return;
        if (s.clip && !s.clip->Contains(p)) return;
        // A singular transform (a scale of 0, for example) has no inverse to bring the point into
        // local space.
        if (s.world.Singular()) return;
        Vec2 local = s.world.Inverse().Apply(p);
        // The local origin is the pivot: size 100 x 40 with pivot (0.5, 0.5) spans -50..50 by
        // -20..20.
        Rect r{-node.pivot.x * s.size.x, -node.pivot.y * s.size.y, s.size.x, s.size.y};
        if (!r.Contains(local)) return;
        if (!best || s.sortingOrder >= bestOrder) {
            best = &node;
            bestOrder = s.sortingOrder;
        }
    });
    Hit hit;
    hit.target = const_cast<Node*>(best);
    for (Node* n = hit.target; n; n = n->Parent()) {
        // The first button up the chain ends the search even when it is disabled, so the press
        // does not reach a button behind it.
        if (n->button) {
            if (n->button->interactable) hit.button = n;
            break;
        }
    }
    return hit;
}

void PointerInput::Press(Node& root, Vec2 p) {
    if (pressed_) Release(root, position_);  // a second press without a release ends the first
    pressed_ = true;
    position_ = pressPosition_ = p;
    bubbled_ = {};
    bubbleSearched_ = false;
    Hit hit = HitTest(root, p);
    pressTarget_ = hit.target ? hit.target->Handle() : NodeHandle{};
    captured_ = hit.button ? hit.button->Handle() : NodeHandle{};
    if (Node* node = captured_.Get()) {
        auto fn = node->button->onPress;
        if (fn) Guarded("press", [&] { fn(PointerEvent{p, p, {}}); });
    }
}

namespace {
bool HandlesDrag(const Node& n) {
    return n.button && n.button->interactable && n.button->onDrag;
}
}  // namespace

void PointerInput::Move(Vec2 p) {
    Vec2 delta = p - position_;
    position_ = p;
    if (!pressed_) return;
    Node* node = captured_.Get();
    if (node && node->button && node->button->onDrag) {
        auto fn = node->button->onDrag;
        Guarded("drag", [&] { fn(PointerEvent{p, pressPosition_, delta}); });
        return;
    }
    // The handle stays non-null after its node is destroyed, so later drags are dropped instead of
    // going to another ancestor.
    if (!bubbled_.IsNull()) {
        if (Node* handler = bubbled_.Get(); handler && handler->button) {
            auto fn = handler->button->onDrag;
            if (fn) Guarded("drag", [&] { fn(PointerEvent{p, pressPosition_, delta}); });
        }
        return;
    }
    // The search runs once per press, even if it finds nobody; a distance of exactly 20 is not yet
    // a drag.
    if (bubbleSearched_ || (p - pressPosition_).Length() <= kDragThreshold) return;
    bubbleSearched_ = true;
    Node* from = node ? node : pressTarget_.Get();
    Node* handler = nullptr;
    for (Node* n = from ? from->Parent() : nullptr; n; n = n->Parent())
        if (HandlesDrag(*n)) {
            handler = n;
            break;
        }
    if (!handler) return;
    bubbled_ = handler->Handle();
    if (auto fn = handler->button->onPress)
        Guarded("press", [&] { fn(PointerEvent{pressPosition_, pressPosition_, {}}); });
    // Looked up again because onPress may have destroyed it. The first drag covers the whole way:
    // a press at (0, 0) moved to (12, 0), then (25, 0), gives a delta of (25, 0), not (13, 0).
    handler = bubbled_.Get();
    if (handler && handler->button) {
        if (auto fn = handler->button->onDrag)
            Guarded("drag", [&] { fn(PointerEvent{p, pressPosition_, p - pressPosition_}); });
    }
}

void PointerInput::Release(Node& root, Vec2 p) {
    if (!pressed_) return;
    Vec2 delta = p - position_;
    position_ = p;
    pressed_ = false;
    // Cleared before the callbacks run, so a handler that starts a new press does not have it
    // wiped here.
    NodeHandle handle = std::exchange(captured_, NodeHandle{});
    NodeHandle bubbled = std::exchange(bubbled_, NodeHandle{});
    pressTarget_ = {};
    PointerEvent ev{p, pressPosition_, delta};
    if (Node* handler = bubbled.Get(); handler && handler->button) {
        if (auto fn = handler->button->onRelease) Guarded("release", [&] { fn(ev); });
    }
    Node* node = handle.Get();
    if (!node || !node->button) return;
    if (auto fn = node->button->onRelease) Guarded("release", [&] { fn(ev); });
    if (!bubbled.IsNull()) return;  // the drag went to a scroll view: no click
    // onRelease may have destroyed or disabled the button, so it is checked again before the
    // click.
    node = handle.Get();
    if (!node || !node->button || !node->button->interactable) return;
    if (HitTest(root, p).button != node) return;
    if (auto fn = node->button->onClick) Guarded("click", fn);
}

void PointerInput::Cancel() {
    if (!pressed_) return;
    pressed_ = false;
    NodeHandle handle = std::exchange(captured_, NodeHandle{});
    NodeHandle bubbled = std::exchange(bubbled_, NodeHandle{});
    pressTarget_ = {};
    PointerEvent ev{position_, pressPosition_, {}};
    if (Node* handler = bubbled.Get(); handler && handler->button) {
        if (auto fn = handler->button->onRelease) Guarded("release", [&] { fn(ev); });
    }
    if (Node* node = handle.Get(); node && node->button) {
        if (auto fn = node->button->onRelease) Guarded("release", [&] { fn(ev); });
    }
}

}  // namespace Engine
