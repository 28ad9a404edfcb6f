/*
 * Tells the time in 100 ns ticks counted from 0001-01-01 and converts between UTC, local time,
 * calendar fields, Unix seconds and text. Current UTC time and the local offset can each be
 * replaced through one mutex-guarded set of overrides, and the functions built on them follow. The
 * monotonic functions ignore the overrides. Conversions go through ToCivil and FromCivil, which
 * work on any tick count without regard to time zone.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include <fmt/format.h>

namespace Platform {

namespace {

struct ClockOverrides {
    std::mutex mutex;
    std::function<int64_t()> utcSource;
    std::optional<int64_t> offset;
};

// Built on first use, so it is ready even when called while other statics are still being set up.
ClockOverrides& Overrides() {
    static ClockOverrides o;
    return o;
}

int64_t RealUtcNowTicks() {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    // 100 ns ticks; system_clock on this platform counts nanoseconds.
    return UnixEpochTicks + duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch).count();
}

// Rounds down where C++ division rounds towards zero: -1 by 10 gives -1, not 0. Times before an
// epoch need this to land in the right day or second. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t UtcNowTicks() {
    auto& o = Overrides();
    std::function<int64_t()> source;
    {
        std::lock_guard lock(o.mutex);
        // The source is copied under the lock but run after it is released, so it may itself call
        // functions here that take the same mutex.
        source = o.utcSource;
    }
    return source ? source() : RealUtcNowTicks();
}

int64_t LocalUtcOffsetTicks(int64_t utcTicks) {
    {
        auto& o = Overrides();
        std::lock_guard lock(o.mutex);
        // A set override holds for every moment, with no daylight saving changes.
        if (o.offset) return *o.offset;
    }
    const std::time_t t = static_cast<std::time_t>(UnixSecondsFromTicks(utcTicks));
    std::tm local{};
    // A time the system cannot convert is treated as UTC.
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<int64_t>(local.tm_gmtoff) * TicksPerSecond;
}

int64_t UtcToLocalTicks(int64_t utcTicks) {
    return utcTicks + LocalUtcOffsetTicks(utcTicks);
}

int64_t LocalToUtcTicks(int64_t localTicks) {
    // Guess with the offset at the local value read as UTC, then correct with the offset at the guess.
    int64_t guess = localTicks - LocalUtcOffsetTicks(localTicks);
    // The second look matters near a clock change. If +2 h turns to +1 h at 01:00 UTC, local 01:30
    // first finds +1 h and guesses 00:30 UTC; the offset there is +2 h, which gives the right
    // 23:30 UTC.
    return localTicks - LocalUtcOffsetTicks(guess);
}

int64_t LocalNowTicks() {
    return UtcToLocalTicks(UtcNowTicks());
}

// Counts from an arbitrary start, so only differences mean anything; changes to the system clock
// do not move it.
double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonotonicTicks() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(steady_clock::now().time_since_epoch())
        .count();
}

CivilTime ToCivil(int64_t ticks) {
    using namespace std::chrono;
    const int64_t dayNumber = FloorDiv(ticks, TicksPerDay);  // days since 0001-01-01
    // Lies in 0..TicksPerDay - 1 even for negative ticks, thanks to the floor: tick -1 is the last
    // tick of day -1.
    const int64_t inDay = ticks - dayNumber * TicksPerDay;
    // 0001-01-01 is 719162 days before 1970-01-01.
    const sys_days date{days{dayNumber - 719'162}};
    const year_month_day ymd{date};
    CivilTime c;
    c.year = static_cast<int>(ymd.year());
    c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    c.hour = static_cast<int>(inDay / TicksPerHour);
    c.minute = static_cast<int>(inDay % TicksPerHour / TicksPerMinute);
    c.second = static_cast<int>(inDay % TicksPerMinute / TicksPerSecond);
    c.fraction = static_cast<int>(inDay % TicksPerSecond);
    return c;
}

std::optional<int64_t> FromCivil(const CivilTime& c) {
    using namespace std::chrono;
    if (c.year < 1 || c.year > 9999 || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 ||
        c.second < 0 || c.second > 59 || c.fraction < 0 || c.fraction >= TicksPerSecond)
        return std::nullopt;
    // Checked before the chrono types are built, since they store month and day in a byte or so
    // and an oversized value could wrap into a valid one.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) return std::nullopt;
    const year_month_day ymd{year{c.year}, month{static_cast<unsigned>(c.month)},
                             day{static_cast<unsigned>(c.day)}};
    // Catches days the month lacks, such as 30 February, or 29 February outside leap years.
    if (!ymd.ok()) return std::nullopt;
    const int64_t dayNumber = sys_days{ymd}.time_since_epoch().count() + 719'162;
    return dayNumber * TicksPerDay + c.hour * TicksPerHour + c.minute * TicksPerMinute +
           c.second * TicksPerSecond + c.fraction;
}

int64_t TicksFromUnixSeconds(int64_t seconds) {
    return UnixEpochTicks + seconds * TicksPerSecond;
}
int64_t UnixSecondsFromTicks(int64_t ticks) {
    // One tick before 1970 gives -1, not 0.
    return FloorDiv(ticks - UnixEpochTicks, TicksPerSecond);
}

namespace {
std::string FormatCivil(const CivilTime& c) {
    // The fraction is in ticks, so its seven digits need leading zeros: 5000 ticks print as
    // .0005000.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second, c.fraction);
}
}  // namespace

std::string FormatRoundTrip(int64_t localTicks, int64_t offsetTicks) {
    // The offset is cut to whole minutes, and the sign is split off so that hours and minutes are
    // both positive: -210 minutes print as -03:30.
    const int64_t offsetMinutes = offsetTicks / TicksPerMinute;
    const char sign = offsetMinutes < 0 ? '-' : '+';
    const int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return fmt::format("{}{}{:02}:{:02}", FormatCivil(ToCivil(localTicks)), sign, magnitude / 60,
                       magnitude % 60);
}

std::string FormatRoundTripUtc(int64_t utcTicks) {
    return FormatCivil(ToCivil(utcTicks)) + "Z";
}

std::string LocalNowRoundTrip() {
    const int64_t utc = UtcNowTicks();
    // Clock and offset are read once for the same instant, so the text cannot mix two sides of a
    // clock change.
    const int64_t offset = LocalUtcOffsetTicks(utc);
    return FormatRoundTrip(utc + offset, offset);
}

std::string FormatDateDigits(int64_t ticks) {
    const CivilTime c = ToCivil(ticks);
    return fmt::format("{:04}{:02}{:02}", c.year, c.month, c.day);
}

void SetUtcClockSource(std::function<int64_t()> source) {
    auto& o = Overrides();
    std::lock_guard lock(o.mutex);
    // An empty function brings the system clock back.
    o.utcSource = std::move(source);
}

void SetLocalOffsetOverride(std::optional<int64_t> offsetTicks) {
    auto& o = Overrides();
    std::lock_guard lock(o.mutex);
    // An absent value brings the system's time zone back.
    o.offset = offsetTicks;
}

}  // namespace Platform
