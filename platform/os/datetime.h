// The suite's one date-time type and its replaceable clock.
//
// A DateTime is a broken-down local time (year .. second) with a valid flag,
// like the date-time values of the state files: "no date" is 1900-01-01
// 00:00:00 and the text form is "%Y/%m/%d %H:%M:%S". Arithmetic works on the
// calendar (naive local time), conversions to and from time_t go through
// localtime_r/mktime so daylight saving is decided by the system.
//
// Tests replace the clock with os::SetClockForTest; everything that asks for
// "now" (log names, trash names, package IDs) goes through os::Now().
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace os {

using Clock = std::chrono::system_clock;

// Current time from the replaceable clock.
Clock::time_point Now();
// Replaces the clock; an empty function restores the system clock.
void SetClockForTest(std::function<Clock::time_point()> clock);

// Windows FILETIME: 100 ns units since 1601-01-01 UTC, as two 32-bit halves
// so fixed records keep their specified sizes.
struct FileTime {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
    uint64_t Value() const { return (uint64_t(dwHighDateTime) << 32) | dwLowDateTime; }
    static FileTime FromValue(uint64_t v) {
        return FileTime{uint32_t(v & 0xFFFFFFFFu), uint32_t(v >> 32)};
    }
};
static_assert(sizeof(FileTime) == 8);

FileTime FileTimeFromUnix(time_t seconds, long nanoseconds = 0);
// Seconds since 1970 (UTC) of a FILETIME, with the rest in nanoseconds.
time_t UnixFromFileTime(FileTime ft, long* nanoseconds = nullptr);

class DateTime {
public:
    static constexpr const char* kTextFormat = "%Y/%m/%d %H:%M:%S";

    // An invalid value.
    DateTime() = default;
    // Valid when the parts make a real date and time (years 100..9999).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static DateTime Invalid() { return DateTime(); }
    // 1900-01-01 00:00:00, the "no date" of records and state files.
    static DateTime NoDate() { return DateTime(1900, 1, 1); }
    // The current local time from the clock.
    static DateTime Now();
    static DateTime FromTimeT(time_t t);
    static DateTime FromFileTime(FileTime ft);
    // Parses "YYYY/MM/DD HH:MM:SS" or "YYYY/MM/DD" ('-' also accepted between
    // date parts); anything else gives an invalid value.
    static DateTime Parse(std::string_view text);

    bool IsValid() const { return m_valid; }
    bool IsNoDate() const { return m_valid && *this == NoDate(); }
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    int Hour() const { return m_hour; }
    int Minute() const { return m_minute; }
    int Second() const { return m_second; }
    // 0 = Sunday .. 6 = Saturday.
    int DayOfWeek() const;

    // strftime-like with %Y %m %d %H %M %S %y %%; invalid values give "".
    std::string Format(const char* format = kTextFormat) const;

    // Local time to time_t (mktime, daylight saving decided by the system).
    time_t ToTimeT() const;
    FileTime ToFileTime() const;

    // Days since 1970-01-01 of the calendar date (no time zone involved).
    int64_t DayNumber() const;
    // Seconds since 1970-01-01 00:00:00 of the naive local time.
    int64_t SerialSeconds() const;
    static DateTime FromSerialSeconds(int64_t seconds);

    DateTime AddSeconds(int64_t seconds) const;
    DateTime AddDays(int64_t days) const { return AddSeconds(days * 86400); }
    // Midnight of the same day.
    DateTime Date() const;

    // Invalid values compare equal to each other and before every valid one.
    friend bool operator==(const DateTime& a, const DateTime& b);
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b);

private:
    bool m_valid = false;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back. Plain
// arithmetic: safe in a signal handler.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);
bool IsValidCivilDate(int year, int month, int day);

}  // namespace os
