/*
 * Checks the path from SDL's log output and the game's own platform lines to two listeners: one on
 * the general log facade, which records level, tag and message, and one on the platform log, which
 * also records the stack trace. The fixture registers both, and they append to shared vectors
 * under one mutex because lines may come from other threads. Each test installs the capture
 * itself, so the state before installation can be tested too.
 */
#include "platform/PlatformLog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

using namespace Platform;

namespace {
// Fields are joined with '|', so a platform line without a stack trace ends in a bare '|'. Tests
// that log only from their own thread read the vectors without taking the mutex.
struct Captured {
    std::mutex mutex;
    std::vector<std::string> facade;    // level|tag|message
    std::vector<std::string> platform;  // kind|text|stack
};

class PlatformLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        facadeToken_ = AddLogListener([this](const LogRecord& r) {
            std::lock_guard lock(c_.mutex);
            c_.facade.push_back(std::string(LogLevelName(r.level)) + "|" + std::string(r.tag) + "|" +
                                std::string(r.message));
        });
        platformToken_ = AddPlatformLogListener([this](const PlatformLogMessage& m) {
            std::lock_guard lock(c_.mutex);
            c_.platform.push_back(std::string(PlatformLogKindName(m.kind)) + "|" + std::string(m.text) + "|" +
                                  std::string(m.stackTrace));
        });
    }
    // Both listeners hold a pointer to this fixture, so they must be gone before it is destroyed.
    void TearDown() override {
        RemovePlatformLogCapture();
        RemoveLogListener(facadeToken_);
        RemovePlatformLogListener(platformToken_);
    }
    Captured c_;
    int facadeToken_ = 0;
    int platformToken_ = 0;
};
}  // namespace

TEST_F(PlatformLogTest, SdlMessagesReachTheFacadeOnlyWhileCaptured) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "before capture");
    EXPECT_TRUE(c_.facade.empty());

    InstallPlatformLogCapture();
    InstallPlatformLogCapture();  // a second install does not double the lines
    EXPECT_TRUE(PlatformLogCaptureInstalled());
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Screen=(%d,%d)", 1080, 2400);
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "no display");
    SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "fatal");
    SDL_Log("plain");
    // Four calls after two installs give four lines; a doubled capture would give eight, and the
    // line logged before the capture is not among them.
    ASSERT_EQ(c_.facade.size(), 4u);
    EXPECT_EQ(c_.facade[0], "Warn|Platform|Screen=(1080,2400)");
    EXPECT_EQ(c_.facade[1], "Error|Platform|no display");
    // SDL's critical priority arrives as the Exception level.
    EXPECT_EQ(c_.facade[2], "Exception|Platform|fatal");
    EXPECT_EQ(c_.facade[3], "Info|Platform|plain");
    EXPECT_EQ(c_.platform[0], "Warning|Screen=(1080,2400)|");

    RemovePlatformLogCapture();
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "after capture");
    EXPECT_EQ(c_.facade.size(), 4u);
}

TEST_F(PlatformLogTest, GameLinesKeepTheirKindAndStackTrace) {
    InstallPlatformLogCapture();
    WritePlatformLog(PlatformLogKind::Warning, "systemLanguage = Unknow");
    WritePlatformLog(PlatformLogKind::Exception, "boom", "at Deal()\nat Start()\n");
    WritePlatformLog(PlatformLogKind::Assert, "checked");
    ASSERT_EQ(c_.platform.size(), 3u);
    EXPECT_EQ(c_.platform[0], "Warning|systemLanguage = Unknow|");
    EXPECT_EQ(c_.platform[1], "Exception|boom|at Deal()\nat Start()\n");
    EXPECT_EQ(c_.platform[2], "Assert|checked|");
    // The facade's message stays "boom": the trace is not joined to it.
    EXPECT_EQ(c_.facade[1], "Exception|Platform|boom");
    // A message with a percent sign is not taken for a format.
    WritePlatformLog(PlatformLogKind::Error, "100% %s %n");
    EXPECT_EQ(c_.platform.back(), "Error|100% %s %n|");
}

TEST_F(PlatformLogTest, MessagesFromOtherThreadsArrive) {
    InstallPlatformLogCapture();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                WritePlatformLog(PlatformLogKind::Warning, "thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    // All writers are joined by now, so the count is final: 4 threads x 50 lines = 200 in each
    // vector.
    std::lock_guard lock(c_.mutex);
    EXPECT_EQ(c_.platform.size(), 200u);
    EXPECT_EQ(c_.facade.size(), 200u);
}
