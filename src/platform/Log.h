#pragma once
// The logging facade under the game. Code anywhere (rules, computer players, saved state) writes tagged
// lines here; listeners (the daily-file logger, spades-cli's trace, tests) receive every line.
// Callers building an expensive message check Platform::LogActive() first.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

enum class LogLevel { Info, Warn, Error, Exception };

const char* LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string_view tag;
    std::string_view message;
};

using LogListener = std::function<void(const LogRecord&)>;

// Returns a token for RemoveLogListener. Listeners may be added and removed from any thread. A listener
// receives the lines of `minLevel` and above (the information lines only when it asks for them).
int AddLogListener(LogListener listener, LogLevel minLevel = LogLevel::Info);
void RemoveLogListener(int token);

namespace LogDetail {
// How many listeners are attached: [0] every listener, [1] those that take information lines. Written by
// AddLogListener and RemoveLogListener under the registry's lock, read here without one.
inline std::atomic<int> listenerCounts[2]{};
}  // namespace LogDetail

// True when at least one attached listener takes lines of `level` (information lines by default: the
// check before building an expensive information line). Inline: the computer players ask it on every card.
inline bool LogActive(LogLevel level = LogLevel::Info) {
    return LogDetail::listenerCounts[level == LogLevel::Info ? 1 : 0].load(std::memory_order_relaxed) > 0;
}

void Log(LogLevel level, std::string_view tag, std::string_view message);
inline void LogInfo(std::string_view tag, std::string_view message) {
    Log(LogLevel::Info, tag, message);
}
inline void LogWarn(std::string_view tag, std::string_view message) {
    Log(LogLevel::Warn, tag, message);
}
inline void LogError(std::string_view tag, std::string_view message) {
    Log(LogLevel::Error, tag, message);
}

// Keeps a listener attached for the lifetime of the object.
class ScopedLogListener {
  public:
    explicit ScopedLogListener(LogListener listener, LogLevel minLevel = LogLevel::Info)
        : token_(AddLogListener(std::move(listener), minLevel)) {}
    ~ScopedLogListener() { RemoveLogListener(token_); }
    ScopedLogListener(const ScopedLogListener&) = delete;
    ScopedLogListener& operator=(const ScopedLogListener&) = delete;

  private:
    int token_;
};

}  // namespace Platform
