#pragma once
// Property tweens on nodes and sequences of them.
//
//     Tween::Scale(*banner, 1.0f, 0.3).SetEase(Ease::OutBack).OnComplete([] { ... });
//     Sequence seq;
//     seq.Append(Tween::Scale(*card, 1.1f, 0.1)).Append(Tween::Scale(*card, 0.25f, 0.2))
//        .Join(Tween::Fade(*card, 0, 0.2)).AppendCallback([] { ... });
//
// Timing: a tween starts counting in the frame it is made; each frame adds that frame's delta (scaled, or
// unscaled with SetUnscaled) and it completes on the first frame whose elapsed time reaches
// delay + duration * loops (within kTimeEpsilon), where the property is set exactly to its end value and
// OnComplete runs. A property's start value is read when the tween starts moving (after its delay).
// The frame loop updates tweens before routines: a routine that waits a tween's length (Seconds or
// WaitFor) resumes on the frame the tween completed, with its end value set and OnComplete run.
//
// A tween on a node holds the node's handle and dies silently (no OnComplete) when the node is destroyed.
// Tween and Sequence are handles: copies refer to the same tween; dropping the handle does not stop it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/Easing.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace Engine {

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenCore;
}

class Tween {
  public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    // --- Node properties (end values; the start is the current value) ---------------------------------
    static Tween Move(Node& node, Vec2 anchoredPosition, double duration);
    static Tween MoveX(Node& node, float x, double duration);
    static Tween MoveY(Node& node, float y, double duration);
    // Moves the pivot to a world point (converted to an anchored position when the tween starts).
    static Tween MoveWorld(Node& node, Vec2 worldPosition, double duration);
    static Tween Scale(Node& node, Vec2 scale, double duration);
    static Tween Scale(Node& node, float uniformScale, double duration);
    static Tween ScaleX(Node& node, float x, double duration);
    static Tween ScaleY(Node& node, float y, double duration);
    static Tween Rotate(Node& node, float degrees, double duration);
    // The node's opacity (multiplies down its subtree).
    static Tween Fade(Node& node, float opacity, double duration);
    // The colour of the node's image, else of its text.
    static Tween ColorTo(Node& node, Color color, double duration);
    // Only the alpha of the image (else text) colour.
    static Tween ColorAlpha(Node& node, float alpha, double duration);
    static Tween Size(Node& node, Vec2 size, double duration);
    // Any value: calls `setter` with from..to. Optionally bound to a node with SetLink.
    static Tween Value(double from, double to, double duration, std::function<void(double)> setter);
    // Does nothing for a while (useful with OnComplete, or as a delay).
    static Tween Delay(double duration);

    // --- Settings (chainable; set them in the frame the tween is made) ---------------------------------
    Tween& SetEase(Ease ease);
    Tween& SetEase(EaseFunction ease);
    Tween& SetDelay(double seconds);
    // count < 0: forever. Yoyo runs every second loop backwards.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& SetUnscaled(bool unscaled = true);
    Tween& SetLink(NodeHandle node);
    // Start value given instead of read (for node tweens: a value of the same kind as the end).
    Tween& From(Vec2 start);
    Tween& From(float start);
    Tween& From(Color start);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);

    // --- Control --------------------------------------------------------------------------------------
    // Stops it; with complete = true it jumps to its end first (OnComplete runs). Infinite loops end at
    // the end of the current loop.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    // Alive: not completed, not killed, node not destroyed.
    bool IsActive() const;
    bool IsComplete() const;
    double Elapsed() const;
    // One loop, without the delay.
    double Duration() const;
    // Delay plus every loop; negative when it loops forever.
    double TotalDuration() const;

    bool Valid() const { return static_cast<bool>(core_); }
    const std::shared_ptr<detail::TweenCore>& Core() const { return core_; }

  private:
    std::shared_ptr<detail::TweenCore> core_;
};

class Sequence {
  public:
    // Makes an empty sequence; it plays from the frame it is made.
    Sequence();

    // Adds after the end of everything added so far (a tween's delay is an offset inside the sequence).
    Sequence& Append(Tween tween);
    // Starts together with the item added last.
    Sequence& Join(Tween tween);
    // Starts at a given time of the sequence.
    Sequence& Insert(double at, Tween tween);
    Sequence& AppendInterval(double seconds);
    Sequence& PrependInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(double at, std::function<void()> callback);
    Sequence& JoinCallback(std::function<void()> callback);

    // Loops restart from the sequence's beginning (Yoyo is not supported for sequences: it restarts).
    Sequence& SetLoops(int count);
    Sequence& SetDelay(double seconds);
    Sequence& SetUnscaled(bool unscaled = true);
    Sequence& SetLink(NodeHandle node);
    Sequence& OnComplete(std::function<void()> callback);

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    bool IsActive() const;
    bool IsComplete() const;
    double Duration() const;
    double Elapsed() const;
    // As a tween handle (to put a sequence into another sequence).
    Tween AsTween() const { return Tween(core_); }

  private:
    std::shared_ptr<detail::TweenCore> core_;
};

// Waits in a routine until the tween or sequence is over (completed, killed or its node gone):
//     co_await WaitFor(Tween::Fade(*panel, 0, 0.2));
// (Safe inside co_await: the predicate is made here, in an ordinary function.)
inline WaitRequest WaitFor(Tween tween) {
    return detail::MakeUntil([t = std::move(tween)] { return !t.IsActive(); });
}
inline WaitRequest WaitFor(Sequence sequence) {
    return detail::MakeUntil([s = std::move(sequence)] { return !s.IsActive(); });
}

// The service that runs every tween.
namespace Tweens {
// Advances every running tween (the app calls this once per frame, before routines).
void Update();
// Kills every tween linked to the node (completing them when asked). Returns how many.
std::size_t KillAll(NodeHandle node, bool complete = false);
std::size_t KillAll(const Node& node, bool complete = false);
// Kills every tween (tests, restart).
void Clear();
// Running top-level tweens and sequences.
std::size_t Count();
std::size_t CountOn(NodeHandle node);
}  // namespace Tweens

}  // namespace Engine
