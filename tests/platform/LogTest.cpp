/*
 * Checks that log lines reach a listener only while its scoped registration lives, and that the
 * facade reports itself active during that span and inactive before and after it.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LogFacade, ListenersReceiveLinesWhileAttached) {
    EXPECT_FALSE(Platform::LogActive());
    std::vector<std::string> lines;
    {
        Platform::ScopedLogListener listener([&](const Platform::LogRecord& r) {
            lines.push_back(std::string(Platform::LogLevelName(r.level)) + "|" + std::string(r.tag) + "|" +
                            std::string(r.message));
        });
        EXPECT_TRUE(Platform::LogActive());
        Platform::LogInfo("Hint", "a");
        Platform::LogWarn("GameData", "b");
    }
    // The listener's scope has closed, so this line must not be recorded; the size of 2 below
    // proves it.
    Platform::LogInfo("Hint", "dropped");
    EXPECT_FALSE(Platform::LogActive());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Info|Hint|a");
    EXPECT_EQ(lines[1], "Warn|GameData|b");
}
