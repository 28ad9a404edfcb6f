#include "platform/Log.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<int, LogListener>> listeners;
    int nextToken = 1;
    std::atomic<int> count{0};
};
Registry& GetRegistry() {
    static Registry r;
    return r;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "Info";
        case LogLevel::Warn: return "Warn";
        case LogLevel::Error: return "Error";
        case LogLevel::Exception: return "Exception";
    }
    return "Info";
}

int AddLogListener(LogListener listener) {
    auto& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    int token = r.nextToken++;
    r.listeners.emplace_back(token, std::move(listener));
    r.count = static_cast<int>(r.listeners.size());
    return token;
}

void RemoveLogListener(int token) {
    auto& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.listeners, [token](const auto& p) { return p.first == token; });
    r.count = static_cast<int>(r.listeners.size());
}

bool LogActive() { return GetRegistry().count.load(std::memory_order_relaxed) > 0; }

void Log(LogLevel level, std::string_view tag, std::string_view message) {
    auto& r = GetRegistry();
    if (r.count.load(std::memory_order_relaxed) == 0) return;
    std::vector<LogListener> copy;
    {
        std::lock_guard lock(r.mutex);
        copy.reserve(r.listeners.size());
        for (auto& [token, l] : r.listeners) copy.push_back(l);
    }
    LogRecord rec{level, tag, message};
    for (auto& l : copy) l(rec);
}

}  // namespace Platform
