#include <gtest/gtest.h>

#include <climits>

#include "inputwatch/core/returntime.h"

namespace {

using tapwell::CapReturnTime;
using tapwell::ParseReturnTime;

TEST(ReturnTime, CommandLineTextsGiveTheirSecondsAndOnlyDayLongTimesSurviveTheCap) {
    struct Case {
        const char* text;
        unsigned parsed;
        unsigned kept;
    } cases[] = {
        {"", 0, 0},
        {"90", 90, 90},
        {"5m", 300, 300},
        {"5M", 300, 300},
        {"5s", 5, 5},
        {"2H", 7200, 7200},
        {"23h", 82800, 82800},
        {"86399", 86399, 86399},
        {"24H", 86400, 0},  // above a day less a second: no return time
        {"abc", 0, 0},
        {"M5", 0, 0},       // the letter first: the whole text is read, "M5" has no digits
        {"5MS", 300, 300},  // the earliest letter counts
        {"5SM", 5, 5},
        {"10 M", 600, 600},
        {"-5M", 0, 0},  // negative: no return time
        {"-90", 0, 0},
        {"99999999999H", UINT_MAX, 0},
        {"12abcH", 12 * 3600, 43200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseReturnTime(c.text), c.parsed) << c.text;
        EXPECT_EQ(CapReturnTime(ParseReturnTime(c.text)), c.kept) << c.text;
    }
}

}  // namespace
