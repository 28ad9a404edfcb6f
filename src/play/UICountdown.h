#pragma once
// UICountdown: the turn countdown of the multi-team table (16 s per turn, automatic play at the end).
//
// It keeps the time left and is advanced once per frame with the frame's unscaled duration (Update). While
// paused, or without a text element to show it in, it does not run down. When the time is up the timeout
// action runs once and the countdown stops.
#include <functional>
#include <string>

namespace Spades::Misc {

class UICountdown {
  public:
    // Where the countdown shows its value ("0:16"); absent: the countdown does not run.
    std::function<void(const std::string&)> countdownText;
    bool Pause = false;

    // Starts from totalTime seconds; clears Pause. onValueChange gets the displayed whole seconds,
    // onTimeChange runs every frame before anything else (e.g. to set Pause).
    void StartCountdown(double totalTime, std::function<void()> onTimeout,
                        std::function<void(int)> onValueChange = {}, std::function<void()> onTimeChange = {});
    void StopCountdown() { running_ = false; }
    void SetText(const std::string& text) {
        if (countdownText) countdownText(text);
    }
    // One frame of `unscaledDelta` seconds.
    void Update(double unscaledDelta);

    bool Running() const { return running_; }
    double TimeLeft() const { return left_; }
    // "{0}:{1:D2}": minutes and seconds of the whole seconds of t.
    static std::string FormatTime(double time);

  private:
    double total_ = 0;
    double left_ = 0;
    bool running_ = false;
    std::function<void()> onTimeout_;
    std::function<void(int)> onValueChange_;
    std::function<void()> onTimeChange_;
};

}  // namespace Spades::Misc
