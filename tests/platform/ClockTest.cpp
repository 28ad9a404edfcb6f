/*
 * Checks the conversion between calendar fields and ticks, a count that starts at year 1, and the
 * clocks built on it. The real UTC clock is compared with the C library; zone arithmetic runs on a
 * pinned time and offset so the expected texts can be written out. Both overrides are global to
 * the process, so the fixture lifts them after each test. The monotonic clock is tested apart, as
 * it must ignore the pinned time.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace Platform;

namespace {
// Restores the real clock and zone after each test.
class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override {
        SetUtcClockSource({});
        SetLocalOffsetOverride(std::nullopt);
    }
};
}  // namespace

TEST_F(ClockTest, CivilFieldsRoundTripAcrossTheWholeRange) {
    struct Case {
        CivilTime civil;
        int64_t ticks;
    };
    // The first and last cases are the two ends of the range. 1 March 2000 lies 31 + 29 = 60 days
    // after 1 January; a calendar that missed the leap day would give 59.
    const Case cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 1, 0, 0, 0, 0}, UnixEpochTicks},
        {{2000, 1, 1, 0, 0, 0, 0}, 630'822'816'000'000'000},
        {{2000, 3, 1, 0, 0, 0, 0}, 630'822'816'000'000'000 + 60 * TicksPerDay},  // 2000 is a leap year
        {{9999, 12, 31, 23, 59, 59, 9'999'999}, MaxTicks},
    };
    for (const auto& c : cases) {
        auto ticks = FromCivil(c.civil);
        ASSERT_TRUE(ticks.has_value()) << c.civil.year;
        EXPECT_EQ(*ticks, c.ticks) << c.civil.year;
        const CivilTime back = ToCivil(c.ticks);
        EXPECT_EQ(back.year, c.civil.year);
        EXPECT_EQ(back.month, c.civil.month);
        EXPECT_EQ(back.day, c.civil.day);
        EXPECT_EQ(back.hour, c.civil.hour);
        EXPECT_EQ(back.second, c.civil.second);
        EXPECT_EQ(back.fraction, c.civil.fraction);
    }
    // Fields that name no real moment give no value instead of rolling over: 2023 has no 29
    // February, nor has 1900, a century year not divisible by 400. Month 13, year 0 and hour 24
    // are refused too.
    EXPECT_TRUE(FromCivil({2024, 2, 29}).has_value());
    EXPECT_FALSE(FromCivil({2023, 2, 29}).has_value());
    EXPECT_FALSE(FromCivil({1900, 2, 29}).has_value());
    EXPECT_FALSE(FromCivil({2024, 13, 1}).has_value());
    EXPECT_FALSE(FromCivil({0, 1, 1}).has_value());
    EXPECT_FALSE(FromCivil({2024, 1, 1, 24}).has_value());
}

TEST_F(ClockTest, UtcClockFollowsTheSystemClock) {
    const int64_t before = TicksFromUnixSeconds(std::time(nullptr));
    const int64_t now = UtcNowTicks();
    // std::time may read the kernel's coarse clock, a few milliseconds behind the precise one at a second's
    // turn: a second more of room above.
    const int64_t after = TicksFromUnixSeconds(std::time(nullptr) + 2);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // Times before 1970 are negative and must come back unchanged.
    EXPECT_EQ(UnixSecondsFromTicks(TicksFromUnixSeconds(-5)), -5);
}

TEST_F(ClockTest, LocalClockAddsTheZoneOffset) {
    // Chosen so that eight hours more cross midnight and the end of the month: 20:30 on 31 January
    // becomes 04:30 on 1 February.
    const int64_t utc = *FromCivil({2024, 1, 31, 20, 30, 0, 1234567});
    SetUtcClockSource([utc] { return utc; });
    SetLocalOffsetOverride(8 * TicksPerHour);
    EXPECT_EQ(UtcNowTicks(), utc);
    EXPECT_EQ(LocalNowTicks(), utc + 8 * TicksPerHour);
    EXPECT_EQ(FormatDateDigits(LocalNowTicks()), "20240201");  // already tomorrow in that zone
    EXPECT_EQ(LocalNowRoundTrip(), "2024-02-01T04:30:00.1234567+08:00");
    EXPECT_EQ(LocalToUtcTicks(LocalNowTicks()), utc);
    EXPECT_EQ(FormatRoundTripUtc(utc), "2024-01-31T20:30:00.1234567Z");
    // The offset is only written behind the time and not added to it, so 20:30 stays 20:30. Its
    // minutes must survive a negative sign.
    EXPECT_EQ(FormatRoundTrip(utc, -(5 * TicksPerHour + 30 * TicksPerMinute)),
              "2024-01-31T20:30:00.1234567-05:30");
}

TEST_F(ClockTest, RealZoneOffsetIsWhatTheCLibraryReports) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Both sides use the same instant, so a daylight saving change during the test can't make them
    // differ.
    EXPECT_EQ(LocalUtcOffsetTicks(TicksFromUnixSeconds(t)), local.tm_gmtoff * TicksPerSecond);
}

TEST_F(ClockTest, MonotonicClockNeverGoesBack) {
    SetUtcClockSource([] { return int64_t{0}; });  // the wall clock does not move it
    double last = MonotonicSeconds();
    int64_t lastTicks = MonotonicTicks();
    for (int i = 0; i < 1000; ++i) {
        const double now = MonotonicSeconds();
        const int64_t nowTicks = MonotonicTicks();
        // Equal readings are allowed, since two quick calls may fall within one step of the clock.
        ASSERT_GE(now, last);
        ASSERT_GE(nowTicks, lastTicks);
        last = now;
        lastTicks = nowTicks;
    }
}
