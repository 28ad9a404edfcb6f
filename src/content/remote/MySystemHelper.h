#pragma once
// The game clock: the wall-clock times captured at first use, plus the monotonic time elapsed since,
// plus a debug offset. A change of the device clock during a run does not move it; the debug menu moves
// it with AdjustServerTime.
#include <cstdint>

namespace Spades {

class MySystemHelper {
  public:
    // Local and UTC now, in 100-nanosecond ticks since 0001-01-01.
    static int64_t Now();
    static int64_t UtcNow();
    // Adds the span to the offset (seconds); ResetServerTime sets it back to 0.
    static void AdjustServerTime(double seconds);
    static void ResetServerTime();
    static double Offset();
    // Forgets the captured start, so the next read captures the wall clock again (tests).
    static void Recapture();
};

}  // namespace Spades
