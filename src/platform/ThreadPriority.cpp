#include "platform/ThreadPriority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace Platform {

void GiveWayToFrameThread() {
#if defined(__linux__)
    // On Linux a thread's nice value is its own (PRIO_PROCESS with the thread's id), and raising it needs
    // no privilege. Five steps make its share about a third of the frame thread's when both want a core.
    if (getenv("TMP_NONICE")) return;
    constexpr int kSteps = 5;
    const id_t self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno != 0) return;
    ::setpriority(PRIO_PROCESS, self, now + kSteps < 19 ? now + kSteps : 19);
#endif
}

}  // namespace Platform
