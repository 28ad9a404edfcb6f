/*
 * Checks MyLogger's line format, its in-memory cache and its one file per local day, using a
 * settable clock and a temporary folder. Messages arrive through MyLogger's own calls or through
 * the platform log that Init starts to capture; the recorded ones wait in CachedLog until Flush,
 * or the first line of a new day, appends them to their day's file. Init has to come first, as
 * nothing is recorded before it. The logger's state is static and outlives a test, so the fixture
 * sets folder and clock before each test and shuts the logger down afterwards.
 */
#include "diagnostics/MyLogger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <SDL.h>

#include "platform/Log.h"
#include "platform/PlatformLog.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using Spades::MyLogger;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

// A UTC instant from calendar fields.
system_clock::time_point Utc(int y, unsigned m, unsigned d, int h, int min, int s, int64_t ticks = 0) {
    // The full name std::chrono::day is needed because the variable day is already in scope inside
    // its own initializer.
    sys_days day = year_month_day{year{y}, month{m}, std::chrono::day{d}};
    // A tick is 100 nanoseconds, so 1234567 ticks are 0.1234567 s, the seven digits of a log line.
    // The cast is explicit because the system clock may count in coarser units than nanoseconds.
    return system_clock::time_point(day + hours(h) + minutes(min) + seconds(s) +
                                    duration_cast<system_clock::duration>(nanoseconds(ticks * 100)));
}

// Binary mode keeps line ends as they are in the file. A file that does not exist reads as an
// empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts matches that do not overlap, going on behind each one. The part must not be empty, or the
// search would stay at the same place forever.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class MyLoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        folder_ =
            fs::temp_directory_path() / ("spades_logger_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The logger appends to existing files, so anything left in a folder of the same name
        // would end up in the comparisons.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // 05:45:12 UTC with the eight-hour offset below gives the 13:45:12 seen in the expected
        // lines.
        now_ = Utc(2024, 1, 31, 5, 45, 12, 1234567);
        MyLogger::SetDataFolder(folder_.string());
        // The clock reads now_ at each call, so a test moves time by assigning to it. It captures
        // the fixture, which is why TearDown has to take it out again.
        MyLogger::SetClock([this] { return MyLogger::LocalTime{now_.load(), 8 * 3600}; });
    }
    // Shutdown comes first, while folder and clock are still set; the folder is deleted last, once
    // the logger no longer uses it.
    void TearDown() override {
        MyLogger::Shutdown();
        MyLogger::SetClock({});
        MyLogger::SetDataFolder({});
        fs::remove_all(folder_);
    }
    fs::path LogFile(const std::string& yyyymmdd) const { return folder_ / "Log" / ("Log" + yyyymmdd); }

    fs::path folder_;
    // Atomic because the logger may ask for the time from a thread other than the test's, as the
    // test with many writers does.
    std::atomic<system_clock::time_point> now_;
};

// The offset is added before the date is formed: 02:00 on 1 March 2024 with -05:30 becomes 20:30
// on 29 February, and 20:00 on 31 December with +09:00 falls in the next year. Nine ticks are
// padded to 0000009.
TEST(MyLoggerFormat, RoundTripTimeWithSevenDigitsAndOffset) {
    struct Case {
        MyLogger::LocalTime time;
        const char* expected;
    } cases[] = {
        {{Utc(2024, 1, 31, 5, 45, 12, 1234567), 8 * 3600}, "2024-01-31T13:45:12.1234567+08:00"},
        {{Utc(2024, 1, 31, 5, 45, 12, 0), 0}, "2024-01-31T05:45:12.0000000+00:00"},
        {{Utc(2024, 3, 1, 2, 0, 0, 9), -(5 * 3600 + 30 * 60)}, "2024-02-29T20:30:00.0000009-05:30"},
        {{Utc(2023, 12, 31, 20, 0, 0, 42), 9 * 3600}, "2024-01-01T05:00:00.0000042+09:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(MyLogger::FormatTime(c.time), c.expected);
}

TEST(MyLoggerFormat, LineShapeAndTags) {
    MyLogger::LocalTime t{Utc(2024, 1, 31, 5, 45, 12, 1234567), 8 * 3600};
    EXPECT_EQ(MyLogger::FormatLine(t, "Warn", "Game Data", "saved"),
              "[2024-01-31T13:45:12.1234567+08:00 Warn GameData] saved");
    // White space is removed from inside the tag as well as from its ends, since spaces separate
    // the fields of the header. " a\tb \n c " becomes "abc".
    EXPECT_EQ(MyLogger::FormatLine(t, "Error", " a\tb \n c ", "x"),
              "[2024-01-31T13:45:12.1234567+08:00 Error abc] x");
    EXPECT_EQ(MyLogger::FormatLine(t, "Warn", "", "x"),
              "[2024-01-31T13:45:12.1234567+08:00 Warn Untagged] x");
    EXPECT_TRUE(MyLogger::IsLogLine(MyLogger::FormatLine(t, "Warn", "Hint", "a b c")));
    // Brackets alone do not make a log line: here they come too late in the text, and in the next
    // case they lack the header's fields.
    EXPECT_FALSE(MyLogger::IsLogLine("plain text [a b c] d"));
    EXPECT_FALSE(MyLogger::IsLogLine("[ab] c"));
}

TEST_F(MyLoggerTest, NothingHappensBeforeInit) {
    MyLogger::LogWarn("Tag", "early");
    Platform::WritePlatformLog(Platform::PlatformLogKind::Warning, "sdl early");
    MyLogger::Flush();
    EXPECT_EQ(MyLogger::CachedLog(), "");
    EXPECT_FALSE(fs::exists(folder_ / "Log"));
}

TEST_F(MyLoggerTest, WarnAndErrorLinesAreRecordedOnceInfoNever) {
    MyLogger::Init();
    MyLogger::LogInfo("Hint", "not recorded");
    MyLogger::LogWarn("Restore Match", "匹配已恢复");
    MyLogger::LogError("boom");
    std::string log = MyLogger::CachedLog();
    // Comparing the whole text also shows that each line is there once, although the platform
    // capture is running too.
    EXPECT_EQ(log,
              "[2024-01-31T13:45:12.1234567+08:00 Warn RestoreMatch] 匹配已恢复\n"
              "[2024-01-31T13:45:12.1234567+08:00 Error Untagged] boom\n");
    // Lines of the current day stay in memory until a flush.
    EXPECT_FALSE(fs::exists(LogFile("20240131")));
    MyLogger::Flush();
    EXPECT_EQ(ReadAll(LogFile("20240131")), log);
    // A flush empties the cache, so the next one adds just the lines that came after it.
    EXPECT_EQ(MyLogger::CachedLog(), "");
}

TEST_F(MyLoggerTest, InfoAloneProducesNoFile) {
    MyLogger::Init();
    MyLogger::LogInfo("only info");
    // With nothing cached, a flush does not create an empty file for the day.
    MyLogger::Flush();
    EXPECT_FALSE(fs::exists(LogFile("20240131")));
}

TEST_F(MyLoggerTest, PlatformWarningIsRecordedOnceWithItsStackTrace) {
    MyLogger::Init();
    // Message and stack are joined by "=>". The stack already ends with a line break, so no second
    // one is added.
    Platform::WritePlatformLog(Platform::PlatformLogKind::Warning, "texture too large", "Frame.A\nFrame.B\n");
    EXPECT_EQ(MyLogger::CachedLog(),
              "[2024-01-31T13:45:12.1234567+08:00 Warn Untagged] texture too large=>Frame.A\nFrame.B\n");
}

TEST_F(MyLoggerTest, PlatformMessagesByKind) {
    MyLogger::Init();
    // A plain platform message is recorded, as Info, unlike the logger's own LogInfo. Asserts and
    // exceptions share the Exception label.
    Platform::WritePlatformLog(Platform::PlatformLogKind::Log, "hello");
    Platform::WritePlatformLog(Platform::PlatformLogKind::Error, "bad", "S\n");
    Platform::WritePlatformLog(Platform::PlatformLogKind::Assert, "assert", "S\n");
    Platform::WritePlatformLog(Platform::PlatformLogKind::Exception, "thrown", "S\n");
    // This particular engine warning is filtered out, so it has no line in the expected text.
    Platform::WritePlatformLog(Platform::PlatformLogKind::Warning,
                               "Some objects were not cleaned up. Thus nothing is being released.", "S\n");
    EXPECT_EQ(MyLogger::CachedLog(),
              "[2024-01-31T13:45:12.1234567+08:00 Info Untagged] hello\n"
              "[2024-01-31T13:45:12.1234567+08:00 Error Untagged] bad=>S\n"
              "[2024-01-31T13:45:12.1234567+08:00 Exception Untagged] assert=>S\n"
              "[2024-01-31T13:45:12.1234567+08:00 Exception Untagged] thrown=>S\n");
}

TEST_F(MyLoggerTest, SdlOwnWarningGetsACapturedStack) {
    MyLogger::Init();
    // SDL passes no stack along, so the logger takes one itself. Its content differs between
    // machines, and the check therefore stops at "=>".
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", "sdl says");
    std::string log = MyLogger::CachedLog();
    EXPECT_EQ(Count(log, "Warn Untagged] sdl says=>"), 1u) << log;
}

TEST_F(MyLoggerTest, FacadeMessages) {
    MyLogger::Init();
    Platform::LogWarn("Hint", "no card");  // tagged game line
    Platform::LogInfo("Hint", "dropped");
    Platform::LogWarn("", "当前使用正式机");  // untagged: written to the platform log by the game
    std::string log = MyLogger::CachedLog();
    EXPECT_THAT(log, HasSubstr("[2024-01-31T13:45:12.1234567+08:00 Warn Hint] no card\n"));
    EXPECT_THAT(log, Not(HasSubstr("dropped")));
    EXPECT_THAT(log, HasSubstr("[2024-01-31T13:45:12.1234567+08:00 Warn Untagged] 当前使用正式机=>"));
    // The tagged line appears once even though the platform capture is installed at the same time.
    EXPECT_EQ(Count(log, "no card"), 1u);
}

TEST_F(MyLoggerTest, SecondInitKeepsOneCapture) {
    MyLogger::Init();
    // A second capture would record the warning twice.
    MyLogger::Init();
    MyLogger::LogWarn("GameData", "once");
    EXPECT_EQ(Count(MyLogger::CachedLog(), "once"), 1u);
}

TEST_F(MyLoggerTest, LinesBeforeMidnightGoToThePreviousDaysFile) {
    MyLogger::Init();
    now_ = Utc(2024, 1, 31, 15, 59, 59, 9999999);  // 23:59:59.9999999 local
    MyLogger::LogWarn("Day", "late");
    // The late line is in memory only. It reaches its file when the first line of the next day
    // arrives, without a Flush call.
    EXPECT_FALSE(fs::exists(LogFile("20240131")));
    now_ = Utc(2024, 1, 31, 16, 0, 1);  // 00:00:01 on Feb 1st, local
    MyLogger::LogWarn("Day", "early");
    EXPECT_EQ(ReadAll(LogFile("20240131")), "[2024-01-31T23:59:59.9999999+08:00 Warn Day] late\n");
    EXPECT_FALSE(fs::exists(LogFile("20240201")));
    EXPECT_EQ(MyLogger::CachedLog(), "[2024-02-01T00:00:01.0000000+08:00 Warn Day] early\n");
    // The current file follows the clock's local day, even before that file exists.
    EXPECT_EQ(MyLogger::CurrentLogFile(), LogFile("20240201").string());
    MyLogger::Flush();
    EXPECT_EQ(ReadAll(LogFile("20240201")), "[2024-02-01T00:00:01.0000000+08:00 Warn Day] early\n");
}

TEST_F(MyLoggerTest, FlushAppendsToTheDaysFile) {
    MyLogger::Init();
    MyLogger::LogWarn("A", "one");
    MyLogger::Flush();
    MyLogger::LogWarn("A", "two");
    MyLogger::Flush();
    EXPECT_EQ(Count(ReadAll(LogFile("20240131")), "Warn A]"), 2u);
}

TEST_F(MyLoggerTest, WithoutThePlatformCaptureLinesAreWrittenAtOnce) {
    MyLogger::Init();
    // Without the capture the line skips the cache and goes straight to the file, so the test
    // calls no Flush.
    Platform::RemovePlatformLogCapture();
    MyLogger::LogWarn("Direct", "written now");
    // Put back before TearDown, so that Shutdown meets the logger in its usual state.
    Platform::InstallPlatformLogCapture();
    EXPECT_EQ(ReadAll(LogFile("20240131")), "[2024-01-31T13:45:12.1234567+08:00 Warn Direct] written now\n");
    EXPECT_EQ(MyLogger::CachedLog(), "");
}

TEST_F(MyLoggerTest, ErrorWithException) {
    MyLogger::Init();
    try {
        throw std::runtime_error("deal file broken");
    } catch (const std::exception& e) {
        MyLogger::LogError("SpecifyRound", "cannot deal", e);
        // With an empty message the exception's own text takes its place in front of "=>".
        MyLogger::LogError("SpecifyRound", "", e);
    }
    std::string log = MyLogger::CachedLog();
    EXPECT_THAT(log, HasSubstr("Error SpecifyRound] cannot deal=>"));
    EXPECT_THAT(log, HasSubstr("Error SpecifyRound] deal file broken=>"));
    // The part behind "=>" names the real type, std::runtime_error, although the exception was
    // caught as std::exception.
    EXPECT_EQ(Count(log, "=>std::runtime_error: deal file broken\n"), 2u);
}

TEST_F(MyLoggerTest, LinesFromManyThreadsAreAllKept) {
    MyLogger::Init();
    constexpr int kThreads = 6, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Platform::WritePlatformLog(Platform::PlatformLogKind::Log, "t" + std::to_string(t));
        });
    // A line that arrived between writing the cache out and emptying it could get lost here, and
    // the total below would fall short of 6 * 200 = 1200.
    for (int i = 0; i < 50; ++i) MyLogger::Flush();  // flushes race with the writers
    for (auto& th : threads) th.join();
    // Picks up what was written after the last racing flush; it must follow the joins, or writers
    // could still be adding lines.
    MyLogger::Flush();
    std::string file = ReadAll(LogFile("20240131"));
    EXPECT_EQ(Count(file, "Info Untagged] t"), size_t(kThreads * kLines));
    // Looking for the tag's end, the text and the line break together means that a line mixed up
    // with another thread's would not be counted.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Count(file, "] t" + std::to_string(t) + "\n"), size_t(kLines));
}

}  // namespace
