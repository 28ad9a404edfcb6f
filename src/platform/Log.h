#pragma once
// The logging facade under the game. Code anywhere (rules, computer players, saved state) writes tagged
// lines here; listeners (the daily-file logger, spades-cli's trace, tests) receive every line.
// Callers building an expensive message check Platform::LogActive() first.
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

// Returns a token for RemoveLogListener. Listeners may be added and removed from any thread.
int AddLogListener(LogListener listener);
void RemoveLogListener(int token);

// True when at least one listener is attached.
bool LogActive();

void Log(LogLevel level, std::string_view tag, std::string_view message);
inline void LogInfo(std::string_view tag, std::string_view message) { Log(LogLevel::Info, tag, message); }
inline void LogWarn(std::string_view tag, std::string_view message) { Log(LogLevel::Warn, tag, message); }
inline void LogError(std::string_view tag, std::string_view message) { Log(LogLevel::Error, tag, message); }

// Keeps a listener attached for the lifetime of the object.
class ScopedLogListener {
public:
    explicit ScopedLogListener(LogListener listener) : token_(AddLogListener(std::move(listener))) {}
    ~ScopedLogListener() { RemoveLogListener(token_); }
    ScopedLogListener(const ScopedLogListener&) = delete;
    ScopedLogListener& operator=(const ScopedLogListener&) = delete;

private:
    int token_;
};

}  // namespace Platform
