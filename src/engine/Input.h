#pragma once
// Input events as the app receives them from the window (engine/sdl) or from tests, and the pointer
// dispatcher that delivers them to the topmost interactable button.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Engine {

struct Viewport;

enum class InputEventType {
    PointerDown,  // mouse button or the single tracked touch went down
    PointerMove,
    PointerUp,
    Back,    // Escape on the desktop, AC_BACK on phones
    Focus,   // value: focus gained (true) or lost (false)
    Pause,   // value: paused (true, e.g. sent to the background) or resumed (false)
    Quit,    // the window is closing / the application is terminating
    Resize,  // window size or safe area changed: windowWidth/Height, safeArea
    Expose,  // the window must be drawn again
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    Vec2 position;  // scene units, for pointer events
    bool value = false;
    int windowWidth = 0, windowHeight = 0;
    RectI safeArea;

    static InputEvent Make(InputEventType type, Vec2 p = {}, bool value = false) {
        InputEvent e;
        e.type = type;
        e.position = p;
        e.value = value;
        return e;
    }
    static InputEvent Down(Vec2 p) { return Make(InputEventType::PointerDown, p); }
    static InputEvent Move(Vec2 p) { return Make(InputEventType::PointerMove, p); }
    static InputEvent Up(Vec2 p) { return Make(InputEventType::PointerUp, p); }
    static InputEvent Back() { return Make(InputEventType::Back); }
    static InputEvent Focus(bool focused) { return Make(InputEventType::Focus, {}, focused); }
    static InputEvent Pause(bool paused) { return Make(InputEventType::Pause, {}, paused); }
    static InputEvent Quit() { return Make(InputEventType::Quit); }
    static InputEvent Resize(int width, int height, RectI safe) {
        InputEvent e = Make(InputEventType::Resize);
        e.windowWidth = width;
        e.windowHeight = height;
        e.safeArea = safe;
        return e;
    }
};

// Where events come from (the SDL window). Pointer positions are converted to scene units with the
// viewport the app passes in.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // Appends every pending event.
    virtual void Poll(std::vector<InputEvent>& out, const Viewport& viewport) = 0;
    // Blocks until an event is pending or the timeout (seconds) passes. Returns true when an event waits.
    virtual bool Wait(double timeoutSeconds) = 0;
    // Thread-safe: makes a pending or coming Wait return at once (work was posted for the main thread).
    virtual void Wake() {}
    // The display's refresh rate in Hz (0 when unknown).
    virtual int RefreshRate() const { return 0; }
};

// Result of a hit test.
struct Hit {
    Node* target = nullptr;  // topmost node hit (button, raycast image/text, blocker)
    Node* button = nullptr;  // the button that handles it: target or its nearest ancestor with a button,
                             // null when that button is not interactable (input blocked)
};

// Hit test of a tree at a world point: respects active flags, canvas order and canvas raycast switches,
// clip rectangles and sibling order. Opacity does not matter (a transparent blocker still blocks).
Hit HitTest(Node& root, Vec2 worldPoint);

// The single pointer: a press captured by a button gets its drags and its release.
// A press on a button without a drag handler (or on a disabled button, or a picture) that moves farther
// than kDragThreshold hands the drag to the nearest interactable ancestor with a drag handler (a scroll
// view): that ancestor gets onPress (at the press point), the drags and onRelease; the pressed button
// gets its onRelease but no click.
class PointerInput {
  public:
    static constexpr float kDragThreshold = 20;  // scene units

    void Press(Node& root, Vec2 p);
    void Move(Vec2 p);
    void Release(Node& root, Vec2 p);
    // Ends a press without a click (focus lost): the holder gets its release.
    void Cancel();

    bool IsPressed() const { return pressed_; }
    Vec2 Position() const { return position_; }
    Vec2 PressPosition() const { return pressPosition_; }
    // The button holding the press (null when none or destroyed).
    Node* Captured() const { return captured_.Get(); }

    // The ancestor that took over the drag (null when none).
    Node* DragHandler() const { return bubbled_.Get(); }

  private:
    bool pressed_ = false;
    Vec2 position_, pressPosition_;
    NodeHandle captured_;
    NodeHandle pressTarget_;  // the node hit by the press (captured or not)
    NodeHandle bubbled_;
    bool bubbleSearched_ = false;
};

}  // namespace Engine
