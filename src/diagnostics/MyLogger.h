#pragma once
// MyLogger: the game's logging facade with daily log files.
//
// Game code logs tagged lines at three levels. Info lines are dropped; Warn and Error lines go to the
// platform log stream (Platform::WritePlatformLog), from where the capture records them. The capture also
// records every other message of the platform log stream (SDL's own log output included) as Info lines,
// or Warn/Error/Exception lines with "=>" and the stack trace, all tagged "Untagged". Messages written to
// the logging facade (Platform::Log) are captured too: without a tag like platform messages, with a tag
// as game lines of that tag (their Info level dropped like MyLogger's own).
//
// Line format: "[{time} {level} {tag}] {message}", time in the round-trip form with seven fractional
// digits and the offset ("2024-01-31T13:45:12.1234567+08:00"), the tag without white space
// ("Untagged" when none). Lines wait in a buffer guarded by a lock and are appended to
// "<data folder>/Log/LogyyyyMMdd" when the day changes (the first line of a new day writes the buffer to
// the previous day's file) and whenever Flush is called (the application flushes at pause and quit).
//
// Until Init every operation does nothing.
#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace Spades {

class MyLogger {
  public:
    // A moment with its local offset from UTC.
    struct LocalTime {
        std::chrono::system_clock::time_point utc;
        int offsetSeconds = 0;
    };
    using Clock = std::function<LocalTime()>;

    enum class Kind { Log, Warning, Error, Assert, Exception };

    // Installs the capture of platform log messages (once; a second Init keeps the one capture).
    static void Init();
    static bool Initialized();
    // The capture is attached and the platform log stream is captured.
    static bool Subscribed();

    static void LogInfo(const std::string& message);
    static void LogInfo(const std::string& tag, const std::string& message);
    static void LogWarn(const std::string& message);
    static void LogWarn(const std::string& tag, const std::string& message);
    static void LogError(const std::string& message);
    static void LogError(const std::string& tag, const std::string& message);
    // message, "=>" and the exception's trace (its type, its text and the stack at this call); an empty
    // message is replaced by the exception's own text.
    static void LogError(const std::string& tag, const std::string& message, const std::exception& exception);
    template <class... Args>
    static void LogFormat(const std::string&, const Args&...) {}  // does nothing

    // A platform log message (text, stack trace, kind), as the capture receives it.
    static void CapturePlatformMessage(const std::string& text, const std::string& stackTrace, Kind kind);

    // Appends the buffer to the file of its day and empties it.
    static void Flush();

    // The lines waiting in the buffer.
    static std::string CachedLog();
    // "<data folder>/Log/Log<yyyyMMdd>" for the buffer's current day.
    static std::string CurrentLogFile();

    // Builds one line in the log format.
    static std::string FormatLine(const LocalTime& time, const std::string& level, const std::string& tag,
                                  const std::string& message);
    // "yyyy-MM-ddTHH:mm:ss.fffffffzzz".
    static std::string FormatTime(const LocalTime& time);
    static std::string StripWhitespace(const std::string& tag);
    // True when text is already a line in the log format.
    static bool IsLogLine(const std::string& text);
    // The current stack, one frame per line (each line ends with a line feed).
    static std::string CurrentStackTrace(int skipFrames = 1);

    // The wall clock with the local offset.
    static LocalTime SystemNow();

    // Test and tool seams: the clock, and the data folder (empty = Platform::DataFolder()).
    static void SetClock(Clock clock);
    static void SetDataFolder(std::string folder);
    // Removes the capture and forgets everything (flags, buffer, date); the clock and folder stay.
    static void Shutdown();
};

}  // namespace Spades
