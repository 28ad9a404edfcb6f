#pragma once
// Easing curves (the standard Penner equations). Every curve maps 0 to 0 and 1 to 1.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,  // overshoot 1.70158
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

using EaseFunction = std::function<float(float)>;

// t in 0..1 (clamped).
float Evaluate(Ease ease, float t);
// "OutBack", "outBack", "out-back", "out_back" ...; absent when unknown.
std::optional<Ease> EaseFromName(std::string_view name);
const char* EaseName(Ease ease);

// A curve given by keys (time, value) with linear interpolation between them, for hand-made curves
// such as the cards' flight; keys must start at time 0 and end at time 1.
EaseFunction KeyedCurve(std::vector<std::pair<float, float>> keys);

}  // namespace Engine
