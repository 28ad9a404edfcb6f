#pragma once
// Wall clocks (UTC and local) and the monotonic clock.
//
// Stored times are 64-bit counts of 100-nanosecond ticks since 0001-01-01 00:00 UTC (the proleptic
// Gregorian calendar). A local time value uses the same scale, shifted by the zone offset that applied at
// that instant, so the calendar fields of a local value read as the wall clock on the device shows them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Platform {

inline constexpr int64_t TicksPerMillisecond = 10'000;
inline constexpr int64_t TicksPerSecond = 10'000'000;
inline constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
inline constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
inline constexpr int64_t TicksPerDay = 24 * TicksPerHour;
// 1970-01-01 00:00 UTC on the tick scale.
inline constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
// 9999-12-31 23:59:59.9999999, the last representable instant.
inline constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;

// Now, on the UTC clock.
int64_t UtcNowTicks();
// Now, on the local wall clock (UTC plus the zone's offset at this instant).
int64_t LocalNowTicks();
// The local zone's offset from UTC at the UTC instant `utcTicks`, in ticks (positive east of Greenwich).
int64_t LocalUtcOffsetTicks(int64_t utcTicks);
// The local wall-clock value of a UTC instant, and back (the inverse uses the offset of the result, so
// times inside a skipped or repeated hour map to one of their candidates).
int64_t UtcToLocalTicks(int64_t utcTicks);
int64_t LocalToUtcTicks(int64_t localTicks);

// Seconds on a clock that never jumps (unaffected by wall-clock changes), from an arbitrary origin.
double MonotonicSeconds();
// The same clock in ticks.
int64_t MonotonicTicks();

// Calendar fields of a tick value (no zone is applied: pass a UTC or a local value as wanted).
struct CivilTime {
    int year = 1;
    int month = 1;     // 1..12
    int day = 1;       // 1..31
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
    int second = 0;    // 0..59
    int fraction = 0;  // ticks inside the second, 0..9'999'999
};
CivilTime ToCivil(int64_t ticks);
// Absent when a field is out of range (month 13, February 30, a year outside 1..9999).
std::optional<int64_t> FromCivil(const CivilTime& civil);

int64_t TicksFromUnixSeconds(int64_t seconds);
int64_t UnixSecondsFromTicks(int64_t ticks);

// "2024-01-31T13:45:12.1234567+08:00": the round-trip form of a local value with its offset.
std::string FormatRoundTrip(int64_t localTicks, int64_t offsetTicks);
// "2024-01-31T05:45:12.1234567Z": the round-trip form of a UTC value.
std::string FormatRoundTripUtc(int64_t utcTicks);
// The round-trip form of the local time now.
std::string LocalNowRoundTrip();
// "20240131": the calendar date of a tick value.
std::string FormatDateDigits(int64_t ticks);

// Tests and the debug tools can replace the UTC wall clock (for example to cross midnight at will) and
// pin the local offset. Passing an empty function / nullopt restores the real clock / the real zone.
void SetUtcClockSource(std::function<int64_t()> source);
void SetLocalOffsetOverride(std::optional<int64_t> offsetTicks);

}  // namespace Platform
