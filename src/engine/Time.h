#pragma once
// Frame timing shared by routines, tweens and per-frame callbacks. The app sets it at the start of each
// frame; all logic of one frame sees the same values.
#include <cstdint>

namespace Engine {

struct FrameTime {
    std::uint64_t frame = 0;       // 0 before the first frame, then 1, 2, ...
    double time = 0;               // scaled seconds since the app started
    double deltaTime = 0;          // scaled seconds since the previous frame
    double unscaledTime = 0;       // real seconds since the app started
    double unscaledDeltaTime = 0;  // real seconds since the previous frame
    double timeScale = 1;
};

// The timing of the frame being run.
const FrameTime& CurrentTime();
// Used by the app (and by tests that drive routines and tweens without an app).
void SetCurrentTime(const FrameTime& time);

// Waits and tweens that end "at" a time end on the first frame whose time is within this of it, so that
// sums of frame steps (1/120 + 1/120 + ...) do not miss an exact end by rounding.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace Engine
