/*
 * Checks DateTime as a calendar value: its text form, parsing, arithmetic, ordering and
 * conversions to system times. A default-constructed DateTime is the invalid value that a refused
 * parse compares equal to, distinct from the 1900 no-date value. The last test swaps the
 * process-wide time zone and clock, and clears both at its end.
 */
#include "os/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>

using os::DateTime;

TEST(DateTime, TextFormAndParsing) {
    DateTime dt(2026, 3, 9, 7, 5, 1);
    EXPECT_EQ(dt.Format(), "2026/03/09 07:05:01");
    EXPECT_EQ(DateTime::Parse("2026/03/09 07:05:01"), dt);
    EXPECT_EQ(DateTime::Parse("2026/03/09"), DateTime(2026, 3, 9));
    EXPECT_EQ(DateTime::NoDate().Format(), "1900/01/01 00:00:00");
    EXPECT_TRUE(DateTime::Parse("1900/01/01 00:00:00").IsNoDate());
    for (const char* bad : {"", "2026/13/01", "2026/02/30 00:00:00", "2026/01/01 24:00:00",
                            "2026/01/01 x", "abc", "2026/01-01"}) {
        EXPECT_FALSE(DateTime::Parse(bad).IsValid()) << bad;
    }
    EXPECT_EQ(DateTime().Format(), "");
}

TEST(DateTime, ParsingTakesTheLooserFormsAsWellAsTheExactOne) {
    struct Case {
        const char* text;
        DateTime expected;  // invalid: refused
    };
    const DateTime full(2026, 3, 9, 7, 5, 1);
    // Spaces around or between the parts and missing leading zeros pass; mixed separators, a time
    // without seconds and trailing text do not.
    const Case cases[] = {
        {"2026-03-09 07:05:01", full},
        {"2026/3/9 7:5:1", full},
        {" 2026/03/09", DateTime(2026, 3, 9)},
        {"2026/03/09 07:05:01 ", full},
        {"2026/03/09  07:05:01", full},
        {"2026/03/09 07:05", DateTime()},
        {"2026/03/09 07:05:01x", DateTime()},
        {"2026/03-09 07:05:01", DateTime()},
        {"2026/03/09T07:05:01", DateTime()},
        {"20x6/03/09 07:05:01", DateTime()},
        {"2026/02/29 00:00:00", DateTime()},
        {"2024/02/29 23:59:59", DateTime(2024, 2, 29, 23, 59, 59)},
        {"0099/01/01", DateTime()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime::Parse(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DateTime, ArithmeticAndOrderOnTheCalendar) {
    DateTime a(2024, 2, 28, 23, 0, 0);
    // 23:00 plus 7200 seconds crosses midnight into 29 February, as 2024 is a leap year.
    EXPECT_EQ(a.AddSeconds(3600 * 2), DateTime(2024, 2, 29, 1, 0, 0));
    EXPECT_EQ(DateTime(2024, 12, 31).AddDays(1), DateTime(2025, 1, 1));
    EXPECT_LT(DateTime(2024, 1, 1), DateTime(2024, 1, 1, 0, 0, 1));
    EXPECT_LT(DateTime(), DateTime::NoDate());
    // Days count from Sunday as 0, so this Thursday gives 4.
    EXPECT_EQ(DateTime(1970, 1, 1).DayOfWeek(), 4);
    EXPECT_EQ(DateTime(2026, 12, 14).DayOfWeek(), 1);
}

TEST(DateTime, LocalConversionsAndTheReplaceableClock) {
    setenv("TZ", "Asia/Tokyo", 1);
    // The C library rereads TZ here.
    tzset();
    os::SetClockForTest([] { return os::Clock::from_time_t(0); });
    EXPECT_EQ(DateTime::Now(), DateTime(1970, 1, 1, 9, 0, 0));
    EXPECT_EQ(DateTime(1970, 1, 1, 9).ToTimeT(), 0);
    os::FileTime ft = DateTime(1970, 1, 1, 9).ToFileTime();
    // 09:00 in Tokyo is midnight UTC: 11644473600 seconds since 1601, in 100 ns units.
    EXPECT_EQ(ft.Value(), 116444736000000000ULL);
    EXPECT_EQ(DateTime::FromFileTime(ft), DateTime(1970, 1, 1, 9));
    // EXPECT failures do not return early, so this cleanup still runs after one.
    os::SetClockForTest(nullptr);
    unsetenv("TZ");
    tzset();
}
