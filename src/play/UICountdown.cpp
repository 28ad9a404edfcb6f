/*
 * Counts a turn's time down frame by frame, showing whole seconds and handing control to the
 * timeout action at the end. StartCountdown arms it, and Update does nothing until then.
 */
#include "play/UICountdown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Spades::Misc {

void UICountdown::StartCountdown(double totalTime, std::function<void()> onTimeout,
                                 std::function<void(int)> onValueChange, std::function<void()> onTimeChange) {
    total_ = totalTime;
    left_ = totalTime;
    onTimeout_ = std::move(onTimeout);
    onValueChange_ = std::move(onValueChange);
    onTimeChange_ = std::move(onTimeChange);
    Pause = false;
    running_ = true;
}

void UICountdown::Update(double unscaledDelta) {
    if (!running_) return;
    // This callback may set Pause or stop the countdown, so both are tested again after it.
    if (onTimeChange_) onTimeChange_();
    if (!running_ || Pause || !countdownText) return;
    if (left_ <= 0) {
        running_ = false;
        // Taken out first: the action may start the countdown again.
        auto timeout = std::move(onTimeout_);
        onTimeout_ = nullptr;
        if (timeout) timeout();
        return;
    }
    // Rounds down: from 16 s the first frame shows 16, and at 15.98 it shows 15.
    const int shown = static_cast<int>(std::clamp(std::floor(left_), 0.0, std::floor(total_)));
    countdownText(FormatTime(shown));
    if (onValueChange_) onValueChange_(shown);
    left_ -= unscaledDelta;
}

std::string UICountdown::FormatTime(double time) {
    // Negative times count as 0; 75.9 becomes 75 and prints "1:15".
    const long whole = std::max(0L, static_cast<long>(std::floor(time)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", whole / 60, whole % 60);
    return buffer;
}

}  // namespace Spades::Misc
