/*
 * Keeps the one frame timing that the whole program reads, default values until set.
 */
#include "engine/Time.h"

namespace Engine {

namespace {
FrameTime& Current() {
    static FrameTime time;
    return time;
}
}  // namespace

const FrameTime& CurrentTime() {
    return Current();
}
void SetCurrentTime(const FrameTime& time) {
    Current() = time;
}

}  // namespace Engine
