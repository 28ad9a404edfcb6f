#pragma once
// The open and close effects of screens. An effect animates the screen's root rectangle, calls
// `completion` when it ends and returns its length in seconds. Every motion uses the tween service's
// default easing. The tweens are linked to the screen's root: they die with the screen.
#include <functional>

namespace Quillmere::ScenesManager {

class BaseScene;

using SceneEffect = std::function<double(BaseScene& scene, double duration, std::function<void()> completion,
                                         float initialAlpha)>;

struct SceneEffects {
    // Nothing moves; ends after duration + 0.02 s.
    static double DelayEffect(BaseScene& scene, double duration, std::function<void()> completion,
                              float initialAlpha = 1);
    // Scale 0.25, then 1.1 in 0.2 s, then 1.0 in 0.1 s (duration ignored).
    static double ScaleInEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                float initialAlpha = 1);
    // Scale 1.1 in 0.1 s, then 0.25 in 0.2 s.
    static double ScaleOutEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                 float initialAlpha = 1);
    // Waits duration; width 1.1 in 0.1 s with height 1.1 in 0.15 s; then width 0.85 in 0.2 s with height
    // 0.85 in 0.25 s and the whole screen's opacity to 0 in 0.2 s; at the end the screen is deactivated.
    static double ScaleFadeOutEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                     float initialAlpha = 1);
    // Slides in from one screen width to the right in 0.3 s; at the end the screen second from the top of
    // the default layer stops drawing.
    static double RightInEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                float initialAlpha = 1);
    // Slides out to one screen width to the right in 0.3 s.
    static double RightOutEffect(BaseScene& scene, double duration, std::function<void()> completion,
                                 float initialAlpha = 1);

    // The effects as values for the screen-stack operations (an empty SceneEffect means "no effect").
    static SceneEffect Delay() { return &DelayEffect; }
    static SceneEffect ScaleIn() { return &ScaleInEffect; }
    static SceneEffect ScaleOut() { return &ScaleOutEffect; }
    static SceneEffect ScaleFadeOut() { return &ScaleFadeOutEffect; }
    static SceneEffect RightIn() { return &RightInEffect; }
    static SceneEffect RightOut() { return &RightOutEffect; }
};

}  // namespace Quillmere::ScenesManager
