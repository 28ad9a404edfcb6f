/*
 * Routes SDL's log output to the logging facade and to a second list of listeners. Installing the
 * capture swaps in Output as SDL's output function. WritePlatformLog goes through SDL as well and
 * leaves its kind and stack trace in a thread-local, which Output picks up on the same thread. One
 * mutex guards the listener list, the echo flag and the saved previous function, and it is not
 * held while listeners run.
 */
#include "platform/PlatformLog.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Log.h"

namespace Platform {

namespace {

struct Stream {
    std::mutex mutex;
    std::vector<std::pair<int, PlatformLogListener>> listeners;
    int nextToken = 1;
    bool installed = false;
    bool echo = false;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
};

Stream& GetStream() {
    static Stream s;
    return s;
}

// The kind and stack trace of the message WritePlatformLog is handing to SDL on this thread; SDL calls the
// output function synchronously on the writing thread.
struct PendingWrite {
    bool active = false;
    PlatformLogKind kind = PlatformLogKind::Log;
    std::string_view stackTrace;
};
thread_local PendingWrite tPending;

// SDL has no assert priority, so CRITICAL comes back as Exception; an Assert keeps its kind only
// through tPending.
PlatformLogKind KindOfPriority(SDL_LogPriority priority) {
    switch (priority) {
        case SDL_LOG_PRIORITY_WARN:
            return PlatformLogKind::Warning;
        case SDL_LOG_PRIORITY_ERROR:
            return PlatformLogKind::Error;
        case SDL_LOG_PRIORITY_CRITICAL:
            return PlatformLogKind::Exception;
        default:
            return PlatformLogKind::Log;
    }
}

SDL_LogPriority PriorityOfKind(PlatformLogKind kind) {
    switch (kind) {
        case PlatformLogKind::Log:
            return SDL_LOG_PRIORITY_INFO;
        case PlatformLogKind::Warning:
            return SDL_LOG_PRIORITY_WARN;
        case PlatformLogKind::Error:
            return SDL_LOG_PRIORITY_ERROR;
        case PlatformLogKind::Assert:
        case PlatformLogKind::Exception:
            return SDL_LOG_PRIORITY_CRITICAL;
    }
    return SDL_LOG_PRIORITY_INFO;
}

LogLevel LevelOfKind(PlatformLogKind kind) {
    switch (kind) {
        case PlatformLogKind::Log:
            return LogLevel::Info;
        case PlatformLogKind::Warning:
            return LogLevel::Warn;
        case PlatformLogKind::Error:
            return LogLevel::Error;
        case PlatformLogKind::Assert:
        case PlatformLogKind::Exception:
            return LogLevel::Exception;
    }
    return LogLevel::Info;
}

// The text and stack trace given to listeners are views that hold for this call; a listener that
// keeps them must copy them.
void SDLCALL Output(void* /*userdata*/, int /*category*/, SDL_LogPriority priority, const char* message) {
    PlatformLogMessage m{KindOfPriority(priority), message ? message : "", {}};
    if (tPending.active) {
        m.kind = tPending.kind;
        m.stackTrace = tPending.stackTrace;
    }
    auto& s = GetStream();
    std::vector<PlatformLogListener> copy;
    bool echo;
    {
        std::lock_guard lock(s.mutex);
        echo = s.echo;
        copy.reserve(s.listeners.size());
        // Copied so that a listener may add or remove listeners itself; such a change counts from
        // the next message on.
        for (auto& [token, l] : s.listeners) copy.push_back(l);
    }
    if (echo) std::fprintf(stderr, "%s: %s\n", PlatformLogKindName(m.kind), message ? message : "");
    Log(LevelOfKind(m.kind), kPlatformLogTag, m.text);
    for (auto& l : copy) l(m);
}

}  // namespace

const char* PlatformLogKindName(PlatformLogKind kind) {
    switch (kind) {
        case PlatformLogKind::Log:
            return "Log";
        case PlatformLogKind::Warning:
            return "Warning";
        case PlatformLogKind::Error:
            return "Error";
        case PlatformLogKind::Assert:
            return "Assert";
        case PlatformLogKind::Exception:
            return "Exception";
    }
    return "Log";
}

int AddPlatformLogListener(PlatformLogListener listener) {
    auto& s = GetStream();
    std::lock_guard lock(s.mutex);
    const int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

void RemovePlatformLogListener(int token) {
    auto& s = GetStream();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [token](const auto& p) { return p.first == token; });
}

void WritePlatformLog(PlatformLogKind kind, std::string_view text, std::string_view stackTrace) {
    // SDL needs a terminated string, which a view does not promise. The text is passed through
    // "%s" so that a percent sign in it is not taken for a format.
    const std::string copy(text);
    tPending = {true, kind, stackTrace};
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, PriorityOfKind(kind), "%s", copy.c_str());
    // Without this the next SDL message on the thread would inherit this kind and a stack trace
    // that may be gone.
    tPending = {};
}

void InstallPlatformLogCapture(bool echo) {
    auto& s = GetStream();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
    // A second call has updated the echo flag and stops here. Going on would save Output as the
    // previous function, and removal would then restore Output.
    if (s.installed) return;
    SDL_LogGetOutputFunction(&s.previous, &s.previousData);
    // SDL's own warnings and errors (any category) and every game line reach the stream.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_WARN);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);
    // SDL makes the lock of its log on the first message; make it here, on one thread, with a message
    // nobody hears, so that threads logging at once later cannot both make one.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL, "%s", "");
    // Output locks the stream's mutex, which this thread still holds, so it goes in only after the
    // message above.
    SDL_LogSetOutputFunction(Output, nullptr);
    s.installed = true;
}

void RemovePlatformLogCapture() {
    auto& s = GetStream();
    std::lock_guard lock(s.mutex);
    if (!s.installed) return;
    // The listeners stay registered and hear messages again after the next install.
    SDL_LogSetOutputFunction(s.previous, s.previousData);
    s.installed = false;
}

bool PlatformLogCaptureInstalled() {
    auto& s = GetStream();
    std::lock_guard lock(s.mutex);
    return s.installed;
}

}  // namespace Platform
