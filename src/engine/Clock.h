#pragma once
// Where the frame loop takes its time from.
#include <memory>

namespace Engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds from an arbitrary origin; never goes back.
    virtual double Now() const = 0;
    // Sleeps until Now() >= t (returns at once when it already is).
    virtual void SleepUntil(double t) = 0;
};

// The monotonic clock of the machine.
class RealClock final : public Clock {
  public:
    double Now() const override;
    void SleepUntil(double t) override;
};

// Time that moves only when told: tests run a whole match with every wait in milliseconds.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double start = 0) : now_(start) {}
    double Now() const override { return now_; }
    // "Sleeping" moves the clock forward.
    void SleepUntil(double t) override {
        if (t > now_) now_ = t;
    }
    void Advance(double seconds) {
        if (seconds > 0) now_ += seconds;
    }

  private:
    double now_;
};

}  // namespace Engine
