/*
 * Turns animation progress into eased progress, either through a fixed set of named curves or
 * through a curve interpolated between caller-supplied keys. The enum value ties the parts
 * together: it selects the formula in Evaluate and indexes the name table used for lookups in both
 * directions. Evaluate clamps its input but not its result, so the back and elastic curves leave
 * 0..1 on the way. Nothing here keeps mutable state; a keyed curve carries its own sorted keys.
 */
#include "engine/Easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace Engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas with floors at 0, 0.75, 0.9375 and 0.984375. Since n is d squared, each arc meets
// the next at exactly 1: at t = 2/d the second gives 0.25 + 0.75. Changing one constant alone
// breaks these joins.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Indexed by the numeric value of Ease, so the order must match the enum. A missing entry would
// leave a null pointer at the end, which EaseFromName would then read.
constexpr std::array<const char*, 31> kNames = {
    "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce"};

std::string Normalize(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Without these returns InExpo would start at 2^-10, about 0.001, and OutExpo would end just
    // short of 1.
    if (t == 0) return 0;  // exact endpoints for every curve
    if (t == 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The InOut power curves run the In shape at double speed over half the height, then
            // its mirror image: 0.25 gives 0.125 and 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        case Ease::InExpo:
            return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InBack:
            // Dips below zero before rising: t = 0.5 gives about -0.088.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled down by two, so the overshoot constant is enlarged to keep the
            // swing visible.
            const float c2 = kBack * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        }
        case Ease::InElastic: {
            const float c4 = 2 * kPi / 3;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        }
        case Ease::OutElastic: {
            const float c4 = 2 * kPi / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
        case Ease::InOutElastic: {
            const float c5 = 2 * kPi / 4.5f;
            // At t = 0.5 the sine's argument is -pi/2, so both branches give 0.5 and the halves
            // join.
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enumerators, which then behaves as linear.
    return t;
}

// Normalizes every table name it tries on each call, so resolve a name once and keep the Ease.
std::optional<Ease> EaseFromName(std::string_view name) {
    std::string wanted = Normalize(name);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (Normalize(kNames[i]) == wanted) return static_cast<Ease>(i);
    return std::nullopt;
}

const char* EaseName(Ease ease) {
    auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : "Linear";
}

EaseFunction KeyedCurve(std::vector<std::pair<float, float>> keys) {
    // Orders by time, then by value, so keys sharing a time form an upward step.
    std::sort(keys.begin(), keys.end());
    if (keys.empty()) keys = {{0, 0}, {1, 1}};
    return [keys = std::move(keys)](float t) {
        // Holds the end values outside the key range; they are returned as given, not forced to 0
        // and 1.
        if (t <= keys.front().first) return keys.front().second;
        if (t >= keys.back().first) return keys.back().second;
        for (std::size_t i = 1; i < keys.size(); ++i) {
            // The first key at or after t ends the segment. With keys (0,0), (0.5,0.8), (1,1), t =
            // 0.75 gives 0.8 + 0.2 * 0.25 / 0.5 = 0.9.
            if (t <= keys[i].first) {
                const auto& [t0, v0] = keys[i - 1];
                const auto& [t1, v1] = keys[i];
                float span = t1 - t0;
                return span <= 0 ? v1 : v0 + (v1 - v0) * (t - t0) / span;
            }
        }
        return keys.back().second;
    };
}

}  // namespace Engine
