/*
 * Reads the machine's monotonic clock as seconds and puts the calling thread to sleep until a time
 * on that scale.
 */
#include "engine/Clock.h"

#include <chrono>
#include <thread>

namespace Engine {

double RealClock::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::SleepUntil(double t) {
    double wait = t - Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace Engine
