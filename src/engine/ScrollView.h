#pragma once
// A scrolling viewport: attached to a node, it clips its children and lets the pointer drag its content
// node (the child named "Content" unless another is given), with inertia after release and an elastic
// spring back when the content is pulled past its ends. Buttons inside keep their clicks; a press on
// them that turns into a drag scrolls instead (see PointerInput).
//
// Positions are kept in the viewport's local space; the content may be scaled but not rotated.
#include <cstdint>

#include "engine/Node.h"

namespace Engine {

class App;

class ScrollView : public Component {
  public:
    ScrollView() = default;
    ~ScrollView() override;

    bool horizontal = false;
    bool vertical = true;
    bool enabled = true;  // off: drags are ignored and the content stays put
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second of coasting
    float elasticity = 0.1f;          // seconds to spring back inside the bounds

    void SetContent(Node& content) { content_ = content.Handle(); }
    Node* Content() const;

    // 0..1 along each scrolling axis: x 0 = left end shown, y 1 = top end shown. An axis whose content
    // fits in the viewport reads 0 (horizontal) or 1 (vertical).
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    Vec2 Velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    bool Dragging() const { return dragging_; }

    // Moves the content by one frame (the app calls it every frame once the view is attached).
    void Step(double dt);

    void OnAttached() override;

  private:
    // How far the content must move to sit inside its bounds (viewport space), for content at `pos`.
    Vec2 OutOfBounds(Vec2 pos) const;
    Rect ContentRect(Vec2 pos) const;
    Vec2 ToLocal(Vec2 world) const;
    void Press(Vec2 world);
    void Drag(Vec2 world);
    void Release();

    NodeHandle content_;
    Vec2 velocity_;
    Vec2 pointerStart_, contentStart_, lastPosition_;
    bool dragging_ = false;
    std::uint64_t frameCallback_ = 0;
    App* app_ = nullptr;  // where the frame callback is registered
};

}  // namespace Engine
