/*
 * Collects log lines from three sources, brings them into one format and appends them to a file
 * per day. Write sends its formatted line to the platform log stream and relies on the stream
 * listener to record it; only without a capture does it store the line itself. The facade listener
 * takes messages from Platform::Log. Whatever is recorded ends in PutLine, which buffers it under
 * a mutex, and FlushLocked moves the buffer to disk. Init must come first, as recording is skipped
 * until its flag is set.
 */
#include "diagnostics/MyLogger.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <typeinfo>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PlatformLog.h"

namespace fs = std::filesystem;

namespace Spades {

namespace {
constexpr const char* kUntagged = "Untagged";
// A message containing this text is dropped, whether it arrives through the stream or the facade.
constexpr const char* kIgnored = "Thus nothing is being released";

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

struct LocalFields {
    Date date;
    int hour = 0, minute = 0, second = 0;
    int64_t ticks = 0;  // 100-nanosecond ticks within the second
};

// Splits a moment into local calendar fields. The offset is added before the day is cut off, so
// 01:30 UTC at -8 hours becomes 17:30 of the previous day.
LocalFields Split(const MyLogger::LocalTime& time) {
    using namespace std::chrono;
    auto local = time.utc + seconds(time.offsetSeconds);
    // floor rounds towards the earlier day even before 1970, which keeps the time within the day
    // from going negative.
    auto dayPoint = floor<days>(local);
    year_month_day ymd{dayPoint};
    auto inDay = local - dayPoint;
    auto secs = duration_cast<seconds>(inDay);
    LocalFields f;
    f.date = {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
    f.hour = int(secs.count() / 3600);
    f.minute = int(secs.count() / 60 % 60);
    f.second = int(secs.count() % 60);
    // A remainder of 123456700 nanoseconds gives 1234567, the seven digits FormatTime prints.
    f.ticks = duration_cast<nanoseconds>(inDay - secs).count() / 100;
    return f;
}

// Shared by all logging calls. Where both mutexes are needed, the buffer mutex is taken first:
// FlushLocked and CurrentLogFile reach configMutex while holding it. Taking them the other way
// round could deadlock.
struct State {
    std::mutex mutex;  // guards buffer and date
    std::string buffer;
    Date date;
    // False until the first line or Flush, so that the zero date is not mistaken for a day that
    // has ended.
    bool dateSet = false;

    std::mutex configMutex;  // guards clock and folder
    MyLogger::Clock clock;
    std::string folder;

    // initialized gates recording, while subscribed makes sure the listeners are registered only
    // once.
    std::atomic<bool> initialized{false};
    std::atomic<bool> subscribed{false};
    int facadeToken = 0;
    int streamToken = 0;
};
State& S() {
    static State state;
    return state;
}

MyLogger::LocalTime Now() {
    // The clock is copied and then called outside the lock, so a clock that itself calls SetClock
    // or SetDataFolder does not deadlock.
    MyLogger::Clock clock;
    {
        std::lock_guard lock(S().configMutex);
        clock = S().clock;
    }
    return clock ? clock() : MyLogger::SystemNow();
}

std::string LogFolder() {
    std::string folder;
    {
        std::lock_guard lock(S().configMutex);
        folder = S().folder;
    }
    // The default is looked up on each call, so a changed folder takes effect with the next flush.
    if (folder.empty()) folder = Platform::DataFolder();
    return folder + "/Log";
}

std::string FileFor(const Date& d) {
    return fmt::format("{}/Log{:04}{:02}{:02}", LogFolder(), d.year, d.month, d.day);
}

// Under the buffer lock.
void FlushLocked(State& s, const Date& today) {
    // The file is chosen by the date of the buffered lines, not by today; today becomes the
    // buffer's date only after they are written. On failure both buffer and date stay, and the
    // next flush tries the same file again.
    if (!s.buffer.empty()) {
        std::error_code ec;
        std::string folder = LogFolder();
        fs::create_directories(folder, ec);
        std::ofstream out(FileFor(s.date), std::ios::binary | std::ios::app);
        out << s.buffer;
        out.flush();
        if (!out) {
            // Keep the lines for the next flush rather than lose them; nothing can be logged from here.
            std::fprintf(stderr, "MyLogger: cannot write %s\n", FileFor(s.date).c_str());
            return;
        }
        s.buffer.clear();
    }
    s.date = today;
}

void PutLine(const std::string& line, bool flush) {
    auto& s = S();
    Date today = Split(Now()).date;
    std::lock_guard lock(s.mutex);
    if (!s.dateSet) {
        s.date = today;
        s.dateSet = true;
    }
    // The old day is flushed before the line is added. If the buffer holds lines of 31 January and
    // this one comes on 1 February, they go to Log20240131 and the new line starts the next
    // buffer.
    if (!(today == s.date)) FlushLocked(s, today);
    s.buffer += line;
    s.buffer += '\n';
    if (flush) FlushLocked(s, today);
}

std::string TypeName(const std::exception& e) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(e).name();
    // __cxa_demangle returns malloc memory that the caller must free; the name has been copied by
    // now, and free accepts the null of a failed call.
    std::free(demangled);
    return name;
}

// Cuts the line feed that CurrentStackTrace leaves at the end, since PutLine adds its own and the
// log would otherwise show a blank line.
std::string WithoutLastChar(std::string text) {
    if (!text.empty()) text.pop_back();
    return text;
}

MyLogger::Kind KindOf(Platform::PlatformLogKind kind) {
    switch (kind) {
        case Platform::PlatformLogKind::Log:
            return MyLogger::Kind::Log;
        case Platform::PlatformLogKind::Warning:
            return MyLogger::Kind::Warning;
        case Platform::PlatformLogKind::Error:
            return MyLogger::Kind::Error;
        case Platform::PlatformLogKind::Assert:
            return MyLogger::Kind::Assert;
        case Platform::PlatformLogKind::Exception:
            return MyLogger::Kind::Exception;
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so
    // compilers can warn when a new kind is not handled.
    return MyLogger::Kind::Log;
}

MyLogger::Kind KindOf(Platform::LogLevel level) {
    switch (level) {
        case Platform::LogLevel::Info:
            return MyLogger::Kind::Log;
        case Platform::LogLevel::Warn:
            return MyLogger::Kind::Warning;
        case Platform::LogLevel::Error:
            return MyLogger::Kind::Error;
        case Platform::LogLevel::Exception:
            return MyLogger::Kind::Exception;
    }
    return MyLogger::Kind::Log;
}

// The platform log stream (SDL's log output, WritePlatformLog): every message, with kind and stack.
void OnPlatformMessage(const Platform::PlatformLogMessage& m) {
    MyLogger::Kind kind = KindOf(m.kind);
    std::string stack(m.stackTrace);
    // Plain log messages are recorded without a stack, so one is gathered only for the other
    // kinds, and only if the message brought none.
    if (stack.empty() && kind != MyLogger::Kind::Log) stack = MyLogger::CurrentStackTrace(4);
    MyLogger::CapturePlatformMessage(std::string(m.text), stack, kind);
}

// The logging facade (Platform::Log). Messages of the platform stream arrive here a second time under
// the tag kPlatformLogTag and are taken from the stream instead; messages without a tag are written to
// the platform log by game code; tagged ones are game lines.
void OnFacadeLog(const Platform::LogRecord& record) {
    if (!S().initialized) return;
    // This test has to come before the others, or each message of the platform stream would be
    // recorded twice.
    if (record.tag == Platform::kPlatformLogTag) return;
    std::string message(record.message);
    if (record.tag.empty()) {
        MyLogger::Kind kind = KindOf(record.level);
        std::string stack = kind == MyLogger::Kind::Log ? std::string() : MyLogger::CurrentStackTrace(4);
        MyLogger::CapturePlatformMessage(message, stack, kind);
        return;
    }
    if (message.find(kIgnored) != std::string::npos) return;
    // A finished line is stored unchanged at any level, Info included; formatting it again would
    // nest one header inside another.
    if (MyLogger::IsLogLine(message)) {
        PutLine(message, false);
        return;
    }
    if (record.level == Platform::LogLevel::Info) return;  // like MyLogger's own info lines
    PutLine(
        MyLogger::FormatLine(Now(), Platform::LogLevelName(record.level), std::string(record.tag), message),
        false);
}
}  // namespace

MyLogger::LocalTime MyLogger::SystemNow() {
    LocalTime t;
    t.utc = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(t.utc);
    std::tm local{};
    // tm_gmtoff is the offset in force at this very moment, daylight saving included. If the
    // conversion fails the offset stays 0 and the time is written as UTC.
    if (localtime_r(&seconds, &local)) t.offsetSeconds = static_cast<int>(local.tm_gmtoff);
    return t;
}

std::string MyLogger::FormatTime(const LocalTime& time) {
    LocalFields f = Split(time);
    int offset = time.offsetSeconds;
    // The sign is taken before the absolute value, so hours and minutes are computed from a
    // positive number: -12600 seconds prints as "-03:30".
    char sign = offset < 0 ? '-' : '+';
    offset = std::abs(offset);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}{:02}:{:02}", f.date.year, f.date.month,
                       f.date.day, f.hour, f.minute, f.second, f.ticks, sign, offset / 3600,
                       offset / 60 % 60);
}

std::string MyLogger::StripWhitespace(const std::string& tag) {
    std::string out;
    out.reserve(tag.size());
    for (char c : tag)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string MyLogger::FormatLine(const LocalTime& time, const std::string& level, const std::string& tag,
                                 const std::string& message) {
    // Spaces separate the three header parts, so the tag must be a single word: "My Tag" becomes
    // "MyTag". A tag of nothing but white space counts as missing.
    std::string cleanTag = StripWhitespace(tag);
    if (cleanTag.empty()) cleanTag = kUntagged;
    return fmt::format("[{} {} {}] {}", FormatTime(time), level, cleanTag, message);
}

bool MyLogger::IsLogLine(const std::string& text) {
    static const std::regex parser("^\\[(.+) (.+) (.+)\\] (.*)");
    // A cheap test that spares most messages the regular expression. The pattern checks only the
    // shape, so "[a b c] text" passes too. It is not anchored at the end, so a line followed by a
    // stack trace still matches.
    if (text.empty() || text.front() != '[') return false;
    return std::regex_search(text, parser);
}

std::string MyLogger::CurrentStackTrace(int skipFrames) {
    void* frames[48];
    int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    std::string trace;
    // The skipped frames count towards the 48 that were fetched; a deeper stack is cut at its
    // outer end.
    for (int i = skipFrames; i < count; ++i) {
        trace += symbols ? symbols[i] : fmt::format("{}", frames[i]);
        trace += '\n';
    }
    // backtrace_symbols returns one block holding all strings, so a single free is right. It may
    // also return null, in which case the raw addresses were printed.
    std::free(symbols);
    return trace;
}

void MyLogger::Init() {
    auto& s = S();
    if (!Platform::PlatformLogCaptureInstalled()) Platform::InstallPlatformLogCapture();
    // exchange lets just one caller register the listeners, even if two threads call Init
    // together. The initialized flag is set last, so messages arriving before that are ignored.
    if (!s.subscribed.exchange(true)) {
        s.facadeToken = Platform::AddLogListener(OnFacadeLog);
        s.streamToken = Platform::AddPlatformLogListener(OnPlatformMessage);
    }
    s.initialized = true;
}

bool MyLogger::Subscribed() {
    return S().subscribed && Platform::PlatformLogCaptureInstalled();
}

bool MyLogger::Initialized() {
    return S().initialized;
}

// Lines still in the buffer are discarded, not written; call Flush first to keep them. Afterwards
// Init can register the listeners again.
void MyLogger::Shutdown() {
    auto& s = S();
    if (s.subscribed.exchange(false)) {
        Platform::RemoveLogListener(s.facadeToken);
        Platform::RemovePlatformLogListener(s.streamToken);
    }
    s.initialized = false;
    std::lock_guard lock(s.mutex);
    s.buffer.clear();
    s.dateSet = false;
}

void MyLogger::SetClock(Clock clock) {
    std::lock_guard lock(S().configMutex);
    S().clock = std::move(clock);
}

void MyLogger::SetDataFolder(std::string folder) {
    std::lock_guard lock(S().configMutex);
    S().folder = std::move(folder);
}

namespace {
void Write(Platform::LogLevel level, const std::string& tag, const std::string& message) {
    auto& s = S();
    if (!s.initialized) return;
    if (level == Platform::LogLevel::Info) return;  // info lines are neither shown nor recorded
    std::string line = MyLogger::FormatLine(Now(), Platform::LogLevelName(level), tag, message);
    // With the capture attached the line comes back through OnPlatformMessage, is recognised by
    // IsLogLine and stored there, so storing it here as well would duplicate it. Without a capture
    // it is written to the file at once.
    bool captured = MyLogger::Subscribed();
    Platform::WritePlatformLog(level == Platform::LogLevel::Warn ? Platform::PlatformLogKind::Warning
                                                                 : Platform::PlatformLogKind::Error,
                               line);
    if (!captured) PutLine(line, true);
}
}  // namespace

void MyLogger::LogInfo(const std::string& message) {
    Write(Platform::LogLevel::Info, kUntagged, message);
}
void MyLogger::LogInfo(const std::string& tag, const std::string& message) {
    Write(Platform::LogLevel::Info, tag, message);
}
void MyLogger::LogWarn(const std::string& message) {
    Write(Platform::LogLevel::Warn, kUntagged, message);
}
void MyLogger::LogWarn(const std::string& tag, const std::string& message) {
    Write(Platform::LogLevel::Warn, tag, message);
}
void MyLogger::LogError(const std::string& message) {
    Write(Platform::LogLevel::Error, kUntagged, message);
}
void MyLogger::LogError(const std::string& tag, const std::string& message) {
    Write(Platform::LogLevel::Error, tag, message);
}
void MyLogger::LogError(const std::string& tag, const std::string& message, const std::exception& exception) {
    // Checked here as well as in Write, to avoid building a stack trace that would be thrown away.
    if (!S().initialized) return;
    std::string trace =
        fmt::format("{}: {}\n{}", TypeName(exception), exception.what(), CurrentStackTrace(2));
    std::string text = message.empty() ? std::string(exception.what()) : message;
    // A message "load failed" with a runtime_error "bad file" gives "load
    // failed=>std::runtime_error: bad file", followed by the stack on the next lines.
    Write(Platform::LogLevel::Error, tag, text + "=>" + WithoutLastChar(trace));
}

void MyLogger::CapturePlatformMessage(const std::string& text, const std::string& stackTrace, Kind kind) {
    if (!S().initialized) return;
    if (text.find(kIgnored) != std::string::npos) return;
    if (IsLogLine(text)) {
        PutLine(text, false);
        return;
    }
    std::string line;
    switch (kind) {
        case Kind::Log:
            line = FormatLine(Now(), "Info", kUntagged, text);
            break;
        case Kind::Warning:
            line = FormatLine(Now(), "Warn", kUntagged, text + "=>" + WithoutLastChar(stackTrace));
            break;
        case Kind::Error:
            line = FormatLine(Now(), "Error", kUntagged, text + "=>" + WithoutLastChar(stackTrace));
            break;
        // Assert and Exception share the level name "Exception".
        default:
            line = FormatLine(Now(), "Exception", kUntagged, text + "=>" + WithoutLastChar(stackTrace));
            break;
    }
    PutLine(line, false);
}

void MyLogger::Flush() {
    auto& s = S();
    if (!s.initialized) return;
    Date today = Split(Now()).date;
    std::lock_guard lock(s.mutex);
    // Flushing before any line was logged only fixes the date; with an empty buffer no file is
    // created.
    if (!s.dateSet) {
        s.date = today;
        s.dateSet = true;
    }
    FlushLocked(s, today);
}

std::string MyLogger::CachedLog() {
    std::lock_guard lock(S().mutex);
    return S().buffer;
}

std::string MyLogger::CurrentLogFile() {
    auto& s = S();
    Date date;
    {
        std::lock_guard lock(s.mutex);
        // Before the first line the buffer has no day yet, so today is reported without being
        // stored.
        date = s.dateSet ? s.date : Split(Now()).date;
    }
    return FileFor(date);
}

}  // namespace Spades
