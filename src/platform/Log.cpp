/*
 * Hands a log line to the registered listeners whose minimum level it reaches. They sit in one
 * registry behind a mutex, and adding or removing one refreshes the atomic counts that LogActive
 * reads without it, so a line nobody wants is dropped before the mutex is taken.
 */
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

namespace {
struct Entry {
    int token;
    LogLevel minLevel;
    LogListener listener;
};
struct Registry {
    std::mutex mutex;
    std::vector<Entry> listeners;
    int nextToken = 1;

    // Call with the mutex held. One Info and one Error listener give counts of 2 and 1.
    void Recount() {
        LogDetail::listenerCounts[0] = static_cast<int>(listeners.size());
        LogDetail::listenerCounts[1] = static_cast<int>(std::count_if(
            listeners.begin(), listeners.end(), [](const Entry& e) { return e.minLevel == LogLevel::Info; }));
    }
};
Registry& GetRegistry() {
    static Registry r;
    return r;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warn:
            return "Warn";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Exception:
            return "Exception";
    }
    return "Info";
}

int AddLogListener(LogListener listener, LogLevel minLevel) {
    auto& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    int token = r.nextToken++;
    r.listeners.push_back(Entry{token, minLevel, std::move(listener)});
    r.Recount();
    return token;
}

void RemoveLogListener(int token) {
    auto& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.listeners, [token](const Entry& e) { return e.token == token; });
    r.Recount();
}

void Log(LogLevel level, std::string_view tag, std::string_view message) {
    auto& r = GetRegistry();
    if (!LogActive(level)) return;
    // The listeners run from a copy after the mutex is released, so one of them may log or change
    // the registry without deadlocking.
    std::vector<LogListener> copy;
    {
        std::lock_guard lock(r.mutex);
        copy.reserve(r.listeners.size());
        for (const Entry& e : r.listeners)
            if (level >= e.minLevel) copy.push_back(e.listener);
    }
    LogRecord rec{level, tag, message};
    for (auto& l : copy) l(rec);
}

}  // namespace Platform
