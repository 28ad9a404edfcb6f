#pragma once
// Depth-first walk of the active tree with world transforms, opacity, canvas order and clip rectangles
// worked out on the way down (shared by drawing and hit testing).
#include <optional>

#include "engine/Node.h"

namespace Engine::detail {

struct WalkState {
    Affine world;              // local → world of the node
    Vec2 size;                 // the node's rectangle size
    float opacity = 1;         // multiplied down the tree
    int sortingOrder = 0;      // of the nearest canvas
    bool raycast = true;       // no canvas above switched input off
    std::optional<Rect> clip;  // world rectangle that cuts this node (from clipping ancestors)
};

// Local transform of a node under a parent of the given size and pivot.
inline Affine LocalTransformIn(const Node& node, Vec2 parentSize, Vec2 parentPivot) {
    Vec2 anchor{Lerp(node.anchorMin.x, node.anchorMax.x, node.pivot.x),
                Lerp(node.anchorMin.y, node.anchorMax.y, node.pivot.y)};
    Vec2 at = (anchor - parentPivot).Scaled(parentSize) + node.position;
    Affine t = Affine::Translate(at);
    if (node.rotation != 0) t = t * Affine::Rotate(node.rotation);
    if (node.scale.x != 1 || node.scale.y != 1) t = t * Affine::Scale(node.scale);
    return t;
}

inline Rect WorldBounds(const Affine& world, Vec2 size, Vec2 pivot) {
    Vec2 mn{-pivot.x * size.x, -pivot.y * size.y};
    Vec2 corners[4] = {world.Apply(mn), world.Apply({mn.x + size.x, mn.y}),
                       world.Apply({mn.x + size.x, mn.y + size.y}), world.Apply({mn.x, mn.y + size.y})};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return Rect::FromMinMax(lo, hi);
}

// Calls visit(node, state) for every active node, parents before children, in sibling order.
template <class Visit>
void WalkNode(const Node& node, const WalkState& parent, Vec2 parentPivot, Visit& visit) {
    if (!node.Active()) return;
    WalkState s;
    s.world = parent.world * LocalTransformIn(node, parent.size, parentPivot);
    s.size = {parent.size.x * (node.anchorMax.x - node.anchorMin.x) + node.size.x,
              parent.size.y * (node.anchorMax.y - node.anchorMin.y) + node.size.y};
    s.opacity = parent.opacity * node.opacity;
    s.sortingOrder = node.canvas ? node.canvas->sortingOrder : parent.sortingOrder;
    s.raycast = parent.raycast && (!node.canvas || node.canvas->raycast);
    s.clip = parent.clip;
    visit(node, s);
    if (node.clip) {
        Rect own = WorldBounds(s.world, s.size, node.pivot);
        s.clip = s.clip ? s.clip->Intersect(own) : own;
    }
    for (const auto& child : node.Children()) WalkNode(*child, s, node.pivot, visit);
}

// Walks from `root` as placed in the world (its ancestors' transforms, opacity and canvases applied).
template <class Visit>
void Walk(const Node& root, Visit&& visit) {
    WalkState base;
    Vec2 parentPivot{0, 0};
    if (const Node* parent = root.Parent()) {
        base.world = parent->WorldTransform();
        base.size = parent->RectSize();
        base.opacity = parent->WorldOpacity();
        parentPivot = parent->pivot;
        for (const Node* n = parent; n; n = n->Parent()) {
            if (!n->Active()) return;
        }
        for (const Node* n = parent; n; n = n->Parent()) {
            if (n->canvas) {
                base.sortingOrder = n->canvas->sortingOrder;
                break;
            }
        }
        for (const Node* n = parent; n; n = n->Parent())
            if (n->canvas && !n->canvas->raycast) base.raycast = false;
        // Clipping ancestors above the walk's root.
        for (const Node* n = parent; n; n = n->Parent()) {
            if (!n->clip) continue;
            Rect r = WorldBounds(n->WorldTransform(), n->RectSize(), n->pivot);
            base.clip = base.clip ? base.clip->Intersect(r) : r;
        }
    } else {
        base.size = Node::RootSize();
    }
    WalkNode(root, base, parentPivot, visit);
}

}  // namespace Engine::detail
