// The schedule chart's pure decisions: program spans and labels, the program
// under a minute, click texts, menus, the retrieval lateness rule and the
// display interval.
#include "manager/timechart/core/schedulechart.h"

#include <gtest/gtest.h>

#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/texts.h"

namespace timechart {
namespace {

// Takes start and end as hour and minute. An end of 24, 0 stands for midnight at the close of the
// day.
CTimetableItem Program(const std::string& name, int sh, int sm, int eh, int em) {
    CTimetableItem item;
    item.ProgramName = name;
    item.StartHour = sh;
    item.StartMinute = sm;
    item.EndHour = eh;
    item.EndMinute = em;
    return item;
}

// The axis begins 177 right of the row's left edge, and the width stands for 24 hours even when
// fewer are shown. From 8 to 20 with width 1000, a program from 6:00 to 10:00 is cut to 8:00 and
// ends at 120 * 1000 / 1440 = 83. One that ends exactly at the first hour stays visible with no
// width.
TEST(ProgramSpanTest, ClippedAndPlacedOnTheHourAxis) {
    struct Case {
        CTimetableItem item;
        int startHour, endHour, width;
        bool visible;
        int x0, x1;
    } cases[] = {
        {Program("late", 23, 0, 24, 0), 0, 24, 1000, true, 177 + 958, 177 + 1000},
        {Program("clipped", 6, 0, 10, 0), 8, 20, 1000, true, 177, 177 + 83},
        {Program("ends at start", 6, 0, 8, 0), 8, 20, 1000, true, 177, 177},
        {Program("before", 6, 0, 7, 59), 8, 20, 1000, false, 0, 0},
        {Program("after", 20, 1, 21, 0), 8, 20, 1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ProgramSpan span = ProgramSpanX(c.item, 0, c.startHour, c.endHour, c.width);
        EXPECT_EQ(span.visible, c.visible) << c.item.ProgramName;
        // The coordinates of a hidden span are not compared, so callers have to look at the
        // visible flag first.
        if (c.visible) {
            EXPECT_EQ(span.x0, c.x0) << c.item.ProgramName;
            EXPECT_EQ(span.x1, c.x1) << c.item.ProgramName;
        }
    }
    // The row's left edge moves the span with it.
    EXPECT_EQ(ProgramSpanX(Program("p", 0, 0, 1, 0), 160, 0, 24, 2400).x0, 160 + 177);
}

// The noted values fit the usual weights 0.299, 0.587 and 0.114. A luminance of 79 still gets
// white text and 80 gets black: green 136 gives 79.8, cut to 79, and green 137 gives 80.4, cut to
// 80.
TEST(ProgramSpanTest, LabelColourByLuminanceOrConfirmation) {
    EXPECT_EQ(ProgramLabelColour({0, 0, 255}, false), (Rgb{255, 255, 255}));  // 29
    EXPECT_EQ(ProgramLabelColour({255, 255, 0}, false), (Rgb{0, 0, 0}));      // 225
    // 79.8 and 80.4: the luminance is truncated before the comparison.
    EXPECT_EQ(ProgramLabelColour({0, 136, 0}, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(ProgramLabelColour({0, 137, 0}, false), (Rgb{0, 0, 0}));
    // Confirmation overrides the luminance, as the same blue got white text above.
    EXPECT_EQ(ProgramLabelColour({0, 0, 255}, true), (Rgb{128, 128, 128}));
}

// Minutes count from midnight. Because both ends belong to a program, neighbours share a minute:
// 10:30 is 630 and lies in a and b, and the earlier item in the list is returned.
TEST(ProgramUnderMinuteTest, BothEndsIncludedFirstWins) {
    CTimetableInfo tt;
    tt.Items = {Program("a", 9, 0, 10, 30), Program("b", 10, 30, 11, 0)};
    struct Case {
        int minute;
        const char* name;  // null: none
    } cases[] = {{8 * 60 + 59, nullptr}, {9 * 60, "a"},  {10 * 60 + 30, "a"},
                 {10 * 60 + 31, "b"},    {11 * 60, "b"}, {11 * 60 + 1, nullptr}};
    for (const Case& c : cases) {
        const CTimetableItem* p = ProgramUnderMinute(tt, c.minute);
        if (!c.name) {
            EXPECT_EQ(p, nullptr) << c.minute;
        } else {
            ASSERT_NE(p, nullptr) << c.minute;
            EXPECT_EQ(p->ProgramName, c.name) << c.minute;
        }
    }
}

// State 1 shows the first name and state 2 the second with its suffix. Null pointers are allowed
// and leave the bare label with its trailing space.
TEST(ClickTextTest, StatusBarTexts) {
    EXPECT_EQ(ScheduleClickText(0, "", ""), "[Schedule] ");
    EXPECT_EQ(ScheduleClickText(1, "Spring", "Old"), "[Schedule] Spring");
    EXPECT_EQ(ScheduleClickText(2, "Spring", "Old"), "[Schedule] Old (distributed)");
    CTimetableInfo tt;
    tt.Name = "Weekday";
    EXPECT_EQ(TimetableClickText(&tt), "[Timetable] Weekday");
    EXPECT_EQ(TimetableClickText(nullptr), "[Timetable] ");
    const CTimetableItem p = Program("News", 9, 5, 10, 0);
    // The hour is written without a leading zero, the minute with two digits.
    EXPECT_EQ(ProgramClickText(&p), "[Program] News (9:05 - 10:00)");
    EXPECT_EQ(ProgramClickText(nullptr), "[Program] ");
    EXPECT_EQ(RetrieveStatusClickText(Text(IDS_RETRIEVE_NONE)), "[Retrieve status] -");
}

// Separators come out as id 0, so the expected lists check the grouping along with the order.
std::vector<int> Ids(const MenuItems& items) {
    std::vector<int> ids;
    for (const MenuItem& i : items) {
        ids.push_back(i.id);
    }
    return ids;
}

// A missing item fails the test by itself. Without that, the false returned here would let an
// EXPECT_FALSE pass for an item that is not in the menu at all.
bool Enabled(const MenuItems& items, int id) {
    for (const MenuItem& i : items) {
        if (i.id == id) {
            return i.enabled;
        }
    }
    ADD_FAILURE() << "no item " << id;
    return false;
}

// Items without their function bit stay in the menu but are greyed, except for the stop item,
// which goes together with its separator.
TEST(MenuTest, ScheduleBoxItemsFollowTheMask) {
    const MenuItems all = ScheduleBoxMenu(
        "/s/a.sch", FUNC_ASSIGN | FUNC_CLEAR | FUNC_CANCEL_CONFIRMATION | FUNC_PULL_WAITING, true,
        true);
    EXPECT_EQ(Ids(all),
              (std::vector<int>{ID_OPEN_SCHEDULE_EDITOR, 0, ID_MENU_ASSIGN_SCHEDULE,
                                ID_MENU_CLEAR_SCHEDULE, ID_CANCEL_CONFIRMATION, 0, ID_COPY_SCHEDULE,
                                ID_PASTE_SCHEDULE, 0, ID_STOP_WAITING}));
    // This loop includes the separators, so they have to be marked as enabled too.
    for (const MenuItem& i : all) {
        EXPECT_TRUE(i.enabled) << i.id;
    }
    // A confirmed row: no editor file; nothing waits, so the last group goes.
    const MenuItems confirmed = ScheduleBoxMenu("", FUNC_CANCEL_CONFIRMATION, false, true);
    // The ten entries of the full menu less the last separator and the stop item.
    EXPECT_EQ(Ids(confirmed).size(), 8u);
    EXPECT_EQ(Ids(confirmed).back(), ID_PASTE_SCHEDULE);
    EXPECT_FALSE(Enabled(confirmed, ID_OPEN_SCHEDULE_EDITOR));
    EXPECT_FALSE(Enabled(confirmed, ID_MENU_ASSIGN_SCHEDULE));
    EXPECT_FALSE(Enabled(confirmed, ID_MENU_CLEAR_SCHEDULE));
    EXPECT_TRUE(Enabled(confirmed, ID_CANCEL_CONFIRMATION));
    EXPECT_FALSE(Enabled(confirmed, ID_COPY_SCHEDULE));
    EXPECT_TRUE(Enabled(confirmed, ID_PASTE_SCHEDULE));
}

TEST(MenuTest, ConfirmedRowGreysEditorsButKeepsPreview) {
    EXPECT_FALSE(Enabled(TimetableMenu(true), ID_OPEN_TIMETABLE_EDITOR));
    EXPECT_TRUE(Enabled(TimetableMenu(false), ID_OPEN_TIMETABLE_EDITOR));
    EXPECT_FALSE(Enabled(ProgramMenu(true), ID_OPEN_PROGRAM_EDITOR));
    EXPECT_TRUE(Enabled(ProgramMenu(true), ID_PREVIEW_PROGRAM));
}

// The waiting bit adds a separator and the stop item, while the second argument decides whether
// the retrieve item is enabled.
TEST(MenuTest, RetrieveMenu) {
    EXPECT_EQ(Ids(RetrieveMenu(0, true)), (std::vector<int>{ID_RETRIEVE_SCHEDULE}));
    const MenuItems waiting = RetrieveMenu(FUNC_PULL_WAITING, false);
    EXPECT_EQ(Ids(waiting), (std::vector<int>{ID_RETRIEVE_SCHEDULE, 0, ID_STOP_WAITING_RETRIEVE}));
    EXPECT_FALSE(Enabled(waiting, ID_RETRIEVE_SCHEDULE));
}

// Elapsed time is cut to whole minutes and is late from the limit on, so 59 minutes 59 seconds
// count as 59 and pass. The 1999 date and the default date lie far back, yet neither may be
// reported as late.
TEST(RetrieveLatenessTest, LimitInWholeMinutes) {
    const os::DateTime now(2026, 5, 17, 12, 0, 0);
    struct Case {
        os::DateTime next;
        bool late;
    } cases[] = {
        {now.AddSeconds(-70 * 60), true},
        {now.AddSeconds(-60 * 60), true},
        {now.AddSeconds(-59 * 60 - 59), false},  // 59 whole minutes
        {now.AddSeconds(-59 * 60), false},
        {now.AddSeconds(30 * 60), false},
        {os::DateTime(1999, 12, 31, 0, 0, 0), false},
        {os::DateTime(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRetrieveWaitLate(c.next, now, 60), c.late)
            << c.next.Format("%Y-%m-%d %H:%M:%S");
    }
}

// The end has to be greater than the start, so a span of no length, 8 to 8, is refused as well.
TEST(TimeSpanTest, StartBelowEnd) {
    EXPECT_TRUE(IsTimeSpanValid(0, 24));
    EXPECT_TRUE(IsTimeSpanValid(23, 24));
    EXPECT_FALSE(IsTimeSpanValid(8, 8));
    EXPECT_FALSE(IsTimeSpanValid(20, 8));
    EXPECT_EQ(std::string(EnglishText(IDS_INVALID_TIME_SPAN)), "The time span is invalid.");
}

}  // namespace
}  // namespace timechart
