#pragma once
// The testers' log capture: every platform log message as a DebugInfo record, with groups and the log
// view's level and text filters.
//
//   DebugLog& logs = DebugLog::Shared();
//   logs.Capture();                                  // from now on every platform message is recorded
//   logs.Filtered(DebugLog::kLevelWarnings, "[更多游戏]");
//
// A message that begins with "<group=" carries a group: the part up to and including the first ">" is
// the group and is cut from the text; a new message of a group already recorded replaces that record's
// text, stack trace, kind and time. Other messages get a group of their own. Messages arrive on any
// thread; every member but Capture and Stop is safe to call from any thread. At most kMaxRecords records are
// kept (the oldest go first).
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Spades::Debug {

// The platform's message kinds as the log view numbers them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct DebugInfo {
    std::string group;
    std::string condition;  // the message without its group
    std::string stackTrace;
    LogType type = LogType::Log;
    std::string now;  // local time of capture, "YYYY-MM-DD HH:MM:SS"
};

class DebugLog {
  public:
    // The noise that is never recorded (as the whole text or the whole stack trace).
    static constexpr const char* kIgnored =
        "Font size and style overrides are only supported for dynamic fonts.";
    // The records kept: past this many the oldest goes first (a long run keeps logging).
    static constexpr std::size_t kMaxRecords = 5000;
    // Level filters: everything, warnings and worse, errors and worse.
    static constexpr int kLevelAll = 0;
    static constexpr int kLevelWarnings = 1;
    static constexpr int kLevelErrors = 2;

    DebugLog() = default;
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The records of the run (the debug menu's).
    static DebugLog& Shared();

    // Listens to the platform log stream (again calling it is harmless); Stop ends that. Both on the main
    // thread.
    void Capture();
    void Stop();
    bool Capturing() const;

    void Record(LogType type, std::string_view text, std::string_view stackTrace, std::string now);
    // The same with the local time of now.
    void Record(LogType type, std::string_view text, std::string_view stackTrace = {});
    void Clear();

    std::vector<DebugInfo> Records() const;
    // Records passing the level (kLevel...) and containing `text` (every record when empty), in order.
    std::vector<DebugInfo> Filtered(int level, std::string_view text) const;
    // Grows with every change of the records (the view redraws when it moves).
    std::uint64_t Version() const;

    static bool PassesLevel(LogType type, int level);
    static std::string LocalTimeNow();

  private:
    mutable std::mutex mutex_;
    std::vector<DebugInfo> records_;
    std::uint64_t version_ = 0;
    std::uint64_t nextGroup_ = 0;
    int listener_ = -1;
};

}  // namespace Spades::Debug
