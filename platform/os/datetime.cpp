/*
 * Converts between calendar dates, day and second counts, text, time_t and FILETIME. Calendar
 * arithmetic goes through SerialSeconds and FromSerialSeconds, which rest on DaysFromCivil and
 * CivilFromDays and know no time zone; only FromTimeT and ToTimeT apply the system's zone rules.
 * Results are built by the checking constructor, so parts out of range end as an invalid value
 * instead of an error. The replaceable clock is the one piece of changing shared state, and a
 * mutex guards it.
 */
#include "os/datetime.h"

#include <cstdio>
#include <mutex>

namespace os {

namespace {

std::mutex g_clockMutex;
std::function<Clock::time_point()> g_clock;

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixOffset = 116444736000000000ULL;

// The month must be 1..12, since it indexes the table. Of the century years only those divisible
// by 400 are leap years: 2000 has a 29 February, 1900 has not.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

}  // namespace

Clock::time_point Now() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_clock) {
        // The replacement runs with the lock held, so it must not call Now or SetClockForTest
        // itself: the mutex is not recursive.
        return g_clock();
    }
    return Clock::now();
}

void SetClockForTest(std::function<Clock::time_point()> clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

FileTime FileTimeFromUnix(time_t seconds, long nanoseconds) {
    // A second holds 10,000,000 units of 100 ns, and a remainder below 100 ns is dropped: 250 ns
    // adds 2 units. Times before 1601 come out negative and are clamped to 0.
    int64_t v = int64_t(seconds) * 10000000 + nanoseconds / 100 + int64_t(kFileTimeUnixOffset);
    if (v < 0) {
        v = 0;
    }
    return FileTime::FromValue(uint64_t(v));
}

time_t UnixFromFileTime(FileTime ft, long* nanoseconds) {
    int64_t v = int64_t(ft.Value()) - int64_t(kFileTimeUnixOffset);
    int64_t secs = v / 10000000;
    int64_t rest = v % 10000000;
    // Division truncates towards zero, so times before 1970 need a borrow: -1 unit gives 0 seconds
    // and rest -1, which becomes second -1 and rest 9999999.
    if (rest < 0) {
        rest += 10000000;
        --secs;
    }
    if (nanoseconds) {
        *nanoseconds = long(rest * 100);
    }
    return time_t(secs);
}

int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years: -1 gives era -1, not
    // 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, the fraction gives the days before a month: April gives (153 + 2) / 5
    // = 31, May (306 + 2) / 5 = 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // Undoes the shift of DaysFromCivil. Day 0 becomes 719468: era 4, day 135080 of the era, year
    // 369 of it, day 306 from 1 March, month index 10. That is 1 January, and the last line moves
    // 1969 on to 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

bool IsValidCivilDate(int year, int month, int day) {
    // The month is tested before DaysInMonth is called, which keeps its table index in range.
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
    if (!IsValidCivilDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return;
    }
    m_valid = true;
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
}

DateTime DateTime::Now() {
    return FromTimeT(Clock::to_time_t(os::Now()));
}

DateTime DateTime::FromTimeT(time_t t) {
    struct tm tmv {};
    if (!localtime_r(&t, &tmv)) {
        return DateTime();
    }
    return DateTime(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min,
                    tmv.tm_sec);
}

DateTime DateTime::FromFileTime(FileTime ft) {
    return FromTimeT(UnixFromFileTime(ft));
}

namespace {

// The number of two digits at p, or -1.
int TwoDigits(const char* p) {
    const bool digits = p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9';
    return digits ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

// The suite's own forms, "YYYY/MM/DD HH:MM:SS" and "YYYY/MM/DD", read
// directly: the state files hold hundreds of thousands of dates. False for
// any other text, which the general reading below takes.
bool ParseExactForm(std::string_view text, DateTime& out) {
    // The size is checked before anything is indexed, because the fixed offsets below reach up to
    // character 18.
    if (text.size() != 19 && text.size() != 10) {
        return false;
    }
    const char* p = text.data();
    const int century = TwoDigits(p);
    const int yy = TwoDigits(p + 2);
    const int month = TwoDigits(p + 5);
    const int day = TwoDigits(p + 8);
    if (century < 0 || yy < 0 || month < 0 || day < 0 || (p[4] != '/' && p[4] != '-') ||
        p[7] != p[4]) {
        return false;
    }
    int hour = 0, minute = 0, second = 0;
    if (text.size() == 19) {
        hour = TwoDigits(p + 11);
        minute = TwoDigits(p + 14);
        second = TwoDigits(p + 17);
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':' || hour < 0 || minute < 0 || second < 0) {
            return false;
        }
    }
    // True means that the shape matched, not that the date exists: "2023/02/30" gives an invalid
    // value, which Parse returns without a second reading.
    out = DateTime(century * 100 + yy, month, day, hour, minute, second);
    return true;
}

}  // namespace

DateTime DateTime::Parse(std::string_view text) {
    DateTime exact;
    if (ParseExactForm(text, exact)) {
        return exact;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::string buf(text);
    char sep1 = 0, sep2 = 0;
    int consumed = 0;
    // The widths are upper limits, so "2024/1/5" is read here with consumed at 8. %n is not
    // counted in the result, hence the test for five.
    int n = std::sscanf(buf.c_str(), "%4d%c%2d%c%2d%n", &y, &sep1, &mo, &sep2, &d, &consumed);
    if (n < 5 || (sep1 != '/' && sep1 != '-') || sep2 != sep1) {
        return DateTime();
    }
    std::string_view rest = std::string_view(buf).substr(size_t(consumed));
    if (!rest.empty()) {
        int consumed2 = 0;
        std::string tail(rest);
        // A tail must hold a full time: blanks alone read no number and make the whole text
        // invalid, while blanks after the seconds are accepted.
        if (std::sscanf(tail.c_str(), " %2d:%2d:%2d%n", &h, &mi, &s, &consumed2) != 3) {
            return DateTime();
        }
        if (tail.find_first_not_of(" \t", size_t(consumed2)) != std::string::npos) {
            return DateTime();
        }
    }
    return DateTime(y, mo, d, h, mi, s);
}

int DateTime::DayOfWeek() const {
    int64_t days = DayNumber();
    // Day 0 gives 4. Before 1970 the remainder can be negative: day -5 gives -1, which the next
    // line turns into 6, a Saturday.
    int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    return int(w < 0 ? w + 7 : w);
}

std::string DateTime::Format(const char* format) const {
    if (!m_valid) {
        return std::string();
    }
    std::string out;
    char num[16];
    for (const char* p = format; *p; ++p) {
        // A lone percent sign at the end of the format is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 'Y':
                std::snprintf(num, sizeof num, "%04d", m_year);
                break;
            case 'y':
                std::snprintf(num, sizeof num, "%02d", m_year % 100);
                break;
            case 'm':
                std::snprintf(num, sizeof num, "%02d", m_month);
                break;
            case 'd':
                std::snprintf(num, sizeof num, "%02d", m_day);
                break;
            case 'H':
                std::snprintf(num, sizeof num, "%02d", m_hour);
                break;
            case 'M':
                std::snprintf(num, sizeof num, "%02d", m_minute);
                break;
            case 'S':
                std::snprintf(num, sizeof num, "%02d", m_second);
                break;
            case '%':
                std::snprintf(num, sizeof num, "%%");
                break;
            default:
                // An unknown letter keeps its percent sign, so "%Q" comes out unchanged.
                std::snprintf(num, sizeof num, "%%%c", *p);
                break;
        }
        out += num;
    }
    return out;
}

time_t DateTime::ToTimeT() const {
    if (!m_valid) {
        return time_t(-1);
    }
    struct tm tmv {};
    tmv.tm_year = m_year - 1900;
    tmv.tm_mon = m_month - 1;
    tmv.tm_mday = m_day;
    tmv.tm_hour = m_hour;
    tmv.tm_min = m_minute;
    tmv.tm_sec = m_second;
    // A negative value lets mktime find out whether daylight saving applies; 0 would claim
    // standard time and shift summer times.
    tmv.tm_isdst = -1;
    return mktime(&tmv);
}

FileTime DateTime::ToFileTime() const {
    // An invalid value arrives here as -1 and so becomes the FILETIME of one second before 1970,
    // not zero.
    return FileTimeFromUnix(ToTimeT());
}

int64_t DateTime::DayNumber() const {
    return m_valid ? DaysFromCivil(m_year, m_month, m_day) : 0;
}

int64_t DateTime::SerialSeconds() const {
    return DayNumber() * 86400 + m_hour * 3600 + m_minute * 60 + m_second;
}

DateTime DateTime::FromSerialSeconds(int64_t seconds) {
    // Rounds down, so that the rest is 0..86399 for negative input too: -1 gives day -1 and rest
    // 86399, which is 1969-12-31 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    int y, mo, d;
    CivilFromDays(days, y, mo, d);
    return DateTime(y, mo, d, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

DateTime DateTime::AddSeconds(int64_t seconds) const {
    if (!m_valid) {
        return DateTime();
    }
    // A day is 86400 seconds here even when the clocks change. A sum outside the years 100..9999
    // gives an invalid value.
    return FromSerialSeconds(SerialSeconds() + seconds);
}

DateTime DateTime::Date() const {
    if (!m_valid) {
        return DateTime();
    }
    return DateTime(m_year, m_month, m_day);
}

bool operator==(const DateTime& a, const DateTime& b) {
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    if (!a.m_valid || !b.m_valid) {
        // Comparing the flags as 0 and 1 gives the order without looking at the date parts.
        return int(a.m_valid) <=> int(b.m_valid);
    }
    return a.SerialSeconds() <=> b.SerialSeconds();
}

}  // namespace os
