// The timetable and power rules: which warnings a SCHEDULE text counts.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "plugin-ftppush/schedulecheck.h"
#include "schedule_fixture.h"

using namespace hoistertest;

namespace {

// Gives the indexes of the warnings that were counted, not how often, and checks on the way that
// the rules return 1 and count no blocking reason. The timetable and power rules therefore show up
// as warnings alone.
std::set<int> Warnings(const std::string& schedule) {
    ScheduleCounters counters;
    EXPECT_EQ(CheckScheduleRules(schedule, counters), 1);
    std::set<int> counted;
    for (int i = 0; i < kScheduleWarnCount; ++i) {
        if (counters.Warn[i] > 0) {
            counted.insert(i);
        }
    }
    for (int stop : counters.Stop) {
        EXPECT_EQ(stop, 0);
    }
    return counted;
}

// Code 2 is the power ON and code 3 the power OFF; the rows below treat other codes, even an empty
// one, as control commands.
const std::pair<std::string, std::string> kOn8{"08:00:00", "2"};
const std::pair<std::string, std::string> kOff20{"20:00:00", "3"};

}  // namespace

// A gap counts from seven days between neighbouring timetables: April 1 to 8 warns, April 1 to 7
// does not. An invalid date clears the reference instead of leaving the earlier one in place, or
// April 1 and April 20 around the invalid February 30 would warn as 19 days apart. A first date
// before 2000 is no reference either, and a step back in time does not count.
TEST(ScheduleRules, Warnings) {
    // The limits of the time rules are inclusive. ON at 08:00 and OFF at 08:00 the next day is
    // exactly 24 hours and warns, while 00:00:00 to 23:59:59 is one second short and passes. A
    // program starting at 07:00 before an ON at 08:00 plays while off, but one starting at 08:00
    // does not.
    struct Case {
        const char* what;
        std::vector<Timetable> timetables;
        // An ON without an OFF expects both OFF warnings. Without timetables there is no ON, and
        // the final OFF warning is not expected.
        std::set<int> expected;
    } cases[] = {
        {"a good day", GoodDay(), {}},
        {"no OFF",
         {{"2008/04/01", {{"09:00:00", "17:00:00"}}, {kOn8}}},
         {SCHEDULE_WARN_NO_POWER_OFF, SCHEDULE_WARN_NO_FINAL_POWER_OFF}},
        {"no timetables", {}, {SCHEDULE_WARN_NO_POWER_ON, SCHEDULE_WARN_NO_POWER_OFF}},
        {"play before the ON",
         {{"2008/04/01", {{"07:00:00", "08:00:00"}}, {kOn8, kOff20}}},
         {SCHEDULE_WARN_PLAY_WHILE_OFF}},
        {"play at the ON time", {{"2008/04/01", {{"08:00:00", "09:00:00"}}, {kOn8, kOff20}}}, {}},
        {"seven days apart",
         {{"2008/04/01", {}, {kOn8, kOff20}}, {"2008/04/08", {}, {kOn8, kOff20}}},
         {SCHEDULE_WARN_TIMETABLE_GAP}},
        {"six days apart",
         {{"2008/04/01", {}, {kOn8, kOff20}}, {"2008/04/07", {}, {kOn8, kOff20}}},
         {}},
        {"first before 2000 is no reference",
         {{"1999/12/31", {}, {kOn8, kOff20}}, {"2008/01/01", {}, {kOn8, kOff20}}},
         {}},
        {"an earlier date never counts",
         {{"2008/04/20", {}, {kOn8, kOff20}}, {"2008/04/01", {}, {}}},
         {}},
        {"an invalid date is no reference",
         {{"2008/04/01", {}, {kOn8, kOff20}},
          {"2008/02/30", {}, {kOn8, kOff20}},
          {"2008/04/20", {}, {kOn8, kOff20}}},
         {}},
        {"ON and OFF one second apart at midnight",
         {{"2008/04/01", {}, {{"23:59:59", "2"}}}, {"2008/04/02", {}, {{"00:00:00", "3"}}}},
         {SCHEDULE_WARN_MIDNIGHT_CONFLICT}},
        {"ON at 0:00 and OFF at 23:59:59 the same day",
         {{"2008/04/01", {}, {{"00:00:00", "2"}, {"23:59:59", "3"}}}},
         {}},
        {"exactly one day on",
         {{"2008/04/01", {}, {kOn8}}, {"2008/04/02", {}, {{"08:00:00", "3"}}}},
         {SCHEDULE_WARN_ON_OFF_SPAN}},
        {"other codes",
         {{"2008/04/01", {}, {kOn8, {"09:00:00", "4"}, {"10:00:00", ""}, kOff20}}},
         {SCHEDULE_WARN_CONTROL_COMMAND}},
        {"document order is kept",
         {{"2008/04/02", {}, {kOn8, kOff20}}, {"2008/04/01", {{"09:00:00", "10:00:00"}}, {}}},
         {SCHEDULE_WARN_PLAY_WHILE_OFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Warnings(ScheduleText(c.timetables)), c.expected) << c.what;
    }
}

TEST(ScheduleRules, ControlCommandsCountPerItem) {
    // Reads the counter directly, because the set from Warnings would show one entry for both
    // commands. Codes 4 and 5 count one each.
    ScheduleCounters counters;
    CheckScheduleRules(
        ScheduleText({{"2008/04/01", {}, {kOn8, {"09:00:00", "4"}, {"10:00:00", "5"}, kOff20}}}),
        counters);
    EXPECT_EQ(counters.Warn[SCHEDULE_WARN_CONTROL_COMMAND], 2);
}

TEST(ScheduleRules, StampsPastTheEndOfTimeStillEnd) {
    // Stamps at or above "99999999999999", and texts that are no digits,
    // used to meet the empty-queue mark; the sweep takes each once and ends.
    const std::vector<Timetable> odd = {
        {"9999/99/99", {{"99:99:99", "99:99:99"}}, {{"99:99:99", "2"}, {"99:99:99", "3"}}},
        {"ｚｚｚｚ/ｚｚ/ｚｚ", {{"ｚ:ｚ", ""}}, {{"ｚｚ:ｚｚ:ｚｚ", "3"}}},
        {"2008/04/01", {{"", ""}}, {{"", "2"}}},
    };
    // The main point is that this call returns at all; which other warnings such stamps raise is
    // left open.
    const std::set<int> counted = Warnings(ScheduleText(odd));
    // The impossible and the empty time still belong to commands with code 2, so an ON has been
    // seen.
    EXPECT_EQ(counted.count(SCHEDULE_WARN_NO_POWER_ON), 0u);
}

TEST(ScheduleRules, ATimetableWithoutADateBorrowsNone) {
    // The middle timetable has no DATE: it is no reference, and the gap to
    // the third one is not counted; its commands still take part.
    const std::string text = ScheduleText({{"2008/04/01", {}, {kOn8, kOff20}},
                                           {"-", {}, {{"12:00:00", "4"}}},
                                           {"2008/04/20", {}, {kOn8, kOff20}}});
    ScheduleCounters counters;
    CheckScheduleRules(text, counters);
    EXPECT_EQ(counters.Warn[SCHEDULE_WARN_TIMETABLE_GAP], 0);
    EXPECT_EQ(counters.Warn[SCHEDULE_WARN_CONTROL_COMMAND], 1);

    // Truncated and tag-only texts end as well.
    for (const char* cut : {"<TIMETABLELIST><TIMETABLEITEM><DATE>2008/04/01",
                            "<TIMETABLELIST><TIMETABLEITEM></TIMETABLEITEM></TIMETABLELIST>",
                            "<TIMETABLELIST><TIMETABLEITEM><TIMETABLEITEM></TIMETABLEITEM>"
                            "</TIMETABLELIST>"}) {
        // New counters for each text, since the rules add to what is already there.
        ScheduleCounters c;
        CheckScheduleRules(cut, c);
        // The last text gives two timetables that end at the same closing tag, yet the missing ON
        // counts once, so it is a finding on the whole schedule and not on each timetable.
        EXPECT_EQ(c.Warn[SCHEDULE_WARN_NO_POWER_ON], 1) << cut;
    }
}

TEST(ScheduleRules, ListsLeftOpenAreReadAsTheListWalkReadsThem) {
    // Elements left open reach to the next closing tag of their name, so
    // one timetable holds the next one and both read the lists inside it.
    struct Case {
        const char* what;
        const char* text;
        // Holds exact counts in the order of the warning constants. In the first row both
        // timetables read the same command with code 4, so that warning counts 2. In the second
        // row two commands left without a plain code are each read by two timetables, which makes
        // 4.
        std::array<int, kScheduleWarnCount> warn;
    } cases[] = {
        {"two timetables share their lists",
         "<TIMETABLELIST><TIMETABLEITEM><DATE>2008/04/01</DATE><TIMETABLEITEM>"
         "<DATE>2008/04/09</DATE><PROGRAMLIST><PROGRAMITEM><TIME_FROM>07:00:00</TIME_FROM>"
         "<TIME_TO>10:00:00</TIME_TO></PROGRAMITEM></PROGRAMLIST><COMMANDLIST><COMMANDITEM>"
         "<TIME>08:00:00</TIME><COMMAND>2</COMMAND></COMMANDITEM><COMMANDITEM><COMMAND>4</COMMAND>"
         "</COMMANDITEM></COMMANDLIST></TIMETABLEITEM></TIMETABLELIST>",
         {0, 0, 2, 1, 0, 0, 1, 1, 1, 0}},
        {"programs and commands left open, blanks before the shared end",
         "<TIMETABLELIST><TIMETABLEITEM> <DATE>2008/04/01</DATE><PROGRAMLIST><TIMETABLEITEM>"
         "<DATE>2008/04/02</DATE><PROGRAMLIST><PROGRAMITEM><TIME_FROM>09:00:00<PROGRAMITEM>"
         "<TIME_FROM>23:59:59</TIME_FROM><TIME_TO>12:00:00</TIME_TO></PROGRAMITEM></PROGRAMLIST>"
         "<COMMANDLIST><COMMANDITEM><TIME>23:59:59<COMMANDITEM><COMMAND>3<TIME>00:00:00</TIME>"
         "</COMMAND></COMMANDITEM><COMMANDITEM><TIME>00:00:00</TIME><COMMAND>2</COMMAND>"
         "</COMMANDITEM></COMMANDLIST>   \r\n </TIMETABLEITEM></TIMETABLELIST>",
         {0, 0, 4, 0, 0, 0, 1, 1, 0, 0}},
        {"commands left open",
         "<TIMETABLELIST><TIMETABLEITEM><DATE>2008/04/01</DATE><COMMANDLIST><COMMANDITEM>"
         "<COMMAND>2<COMMANDITEM><COMMAND>3<COMMANDITEM><TIME>08:00:00</TIME><COMMAND>2</COMMAND>"
         "</COMMANDITEM></COMMANDLIST><PROGRAMLIST><PROGRAMITEM><TIME_FROM>07:00:00</TIME_FROM>"
         "</PROGRAMITEM></PROGRAMLIST></TIMETABLEITEM><TIMETABLEITEM><DATE>2008/04/30</DATE>"
         "</TIMETABLEITEM></TIMETABLELIST>",
         {0, 0, 2, 1, 0, 0, 1, 1, 1, 0}},
        {"closing tags first",
         "<TIMETABLELIST></TIMETABLEITEM><TIMETABLEITEM><PROGRAMLIST></PROGRAMITEM><PROGRAMITEM>"
         "<TIME_TO>05:00:00</TIME_TO><TIME_FROM>04:00:00</TIME_FROM></PROGRAMLIST></PROGRAMITEM>"
         "<TIMETABLEITEM><DATE>2008/04/05</DATE></TIMETABLEITEM></TIMETABLEITEM></TIMETABLELIST>",
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ScheduleCounters counters;
        CheckScheduleRules(c.text, counters);
        // The whole array is compared, so a warning that a row does not expect fails it as well as
        // a wrong count.
        EXPECT_EQ(counters.Warn, c.warn) << c.what;
    }
}
