/*
 * Every reading is a start time captured once plus Elapsed, so local and UTC time advance
 * together. All functions share the one Start behind S(), which fills itself on first access, even
 * from a setter.
 */
#include "content/remote/MySystemHelper.h"

#include <cmath>

#include "platform/Clock.h"

namespace Spades {

namespace {
struct Start {
    bool captured = false;
    int64_t local = 0;
    int64_t utc = 0;
    int64_t monotonic = 0;
    double offset = 0;
};
Start& S() {
    static Start s;
    if (!s.captured) {
        s.captured = true;
        s.utc = Platform::UtcNowTicks();
        // Derived from the same UTC reading, so the zone difference stays fixed until Recapture.
        s.local = Platform::UtcToLocalTicks(s.utc);
        s.monotonic = Platform::MonotonicTicks();
    }
    return s;
}
int64_t Elapsed(const Start& s) {
    // Offset seconds become whole ticks; 1.5 adds 15,000,000.
    return Platform::MonotonicTicks() - s.monotonic +
           int64_t(std::llround(s.offset * double(Platform::TicksPerSecond)));
}
}  // namespace

int64_t MySystemHelper::Now() {
    const Start& s = S();
    return s.local + Elapsed(s);
}

int64_t MySystemHelper::UtcNow() {
    const Start& s = S();
    return s.utc + Elapsed(s);
}

void MySystemHelper::AdjustServerTime(double seconds) {
    S().offset += seconds;
}

void MySystemHelper::ResetServerTime() {
    S().offset = 0;
}

double MySystemHelper::Offset() {
    return S().offset;
}

void MySystemHelper::Recapture() {
    // Saved first because the assignment below zeroes it; the S() call after that captures the new
    // start.
    double offset = S().offset;
    S() = Start{};
    S().offset = offset;
}

}  // namespace Spades
