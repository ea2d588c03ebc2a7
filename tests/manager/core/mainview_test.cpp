// The main view's rules and the function tab strip without windows: the
// daily range and the day arrows, buttons by mode, mask and selection,
// the display options per tab family, and the tab strip's edge cases.
#include <gtest/gtest.h>

#include <set>

#include "manager/core/mainviewrules.h"
#include "manager/core/tabstrip.h"

namespace {

using namespace marvik::mainview;
using os::DateTime;

// Keeps the date tables below short; the order is year, month, day, so D(2024, 3, 1) is 1 March
// 2024.
DateTime D(int y, int m, int d) {
    return DateTime(y, m, d);
}

// One table drives three rules through a function pointer, so the rules must share one signature:
// the range before and the chosen date in, the new range out. The limit is counted as the
// difference between start and end: 1 January to 2 March 2024 is 30 + 29 + 2 = 61 days and is
// still allowed.
TEST(MainViewRange, TheDailyButtonsAndTheDateBoxesKeepTheRangeWithin61Days) {
    struct Case {
        const char* what;
        DateRange (*rule)(DateRange, const DateTime&);
        DateRange before;
        DateTime date;
        DateRange after;
    };
    // WidenToHold moves the far end along: with 20 May as the new end, the start goes to 20 March,
    // 11 + 30 + 20 = 61 days earlier. ChooseStart and ChooseEnd keep the old length when the
    // chosen date crosses the other end, and cut to 61 days when it lies too far away. A kept
    // length also stops at the calendar's limits: 1 January to 20 February 2035 is 50 days, which
    // from 1 December would run into 2036, so the end becomes 31 December 2035.
    const Case cases[] = {
        {"end widened, start follows",
         WidenToHold,
         {D(2024, 3, 1), D(2024, 3, 10)},
         D(2024, 5, 20),
         {D(2024, 3, 20), D(2024, 5, 20)}},
        {"start moved back, end cut",
         WidenToHold,
         {D(2024, 6, 1), D(2024, 9, 30)},
         D(2024, 5, 20),
         {D(2024, 5, 20), D(2024, 7, 20)}},
        {"current inside: unchanged",
         WidenToHold,
         {D(2024, 3, 1), D(2024, 3, 10)},
         D(2024, 3, 5),
         {D(2024, 3, 1), D(2024, 3, 10)}},
        {"61 days is kept",
         WidenToHold,
         {D(2024, 1, 1), D(2024, 1, 2)},
         D(2024, 3, 2),
         {D(2024, 1, 1), D(2024, 3, 2)}},
        {"start after end keeps the length",
         ChooseStart,
         {D(2024, 1, 1), D(2024, 1, 31)},
         D(2024, 3, 1),
         {D(2024, 3, 1), D(2024, 3, 31)}},
        {"end 100 days on is cut",
         ChooseStart,
         {D(2024, 1, 1), D(2024, 4, 10)},
         D(2024, 1, 1),
         {D(2024, 1, 1), D(2024, 3, 2)}},
        {"kept length stops at the last day",
         ChooseStart,
         {D(2035, 1, 1), D(2035, 2, 20)},
         D(2035, 12, 1),
         {D(2035, 12, 1), D(2035, 12, 31)}},
        {"end before start keeps the length",
         ChooseEnd,
         {D(2024, 3, 1), D(2024, 3, 31)},
         D(2024, 1, 31),
         {D(2024, 1, 1), D(2024, 1, 31)}},
        {"start 100 days back is cut",
         ChooseEnd,
         {D(2024, 1, 1), D(2024, 1, 5)},
         D(2024, 4, 10),
         {D(2024, 2, 9), D(2024, 4, 10)}},
        {"kept length stops at the first day",
         ChooseEnd,
         {D(2005, 3, 1), D(2005, 4, 20)},
         D(2005, 1, 31),
         {D(2005, 1, 1), D(2005, 1, 31)}},
    };
    for (const Case& c : cases) {
        const DateRange r = c.rule(c.before, c.date);
        EXPECT_EQ(r.start, c.after.start) << c.what << ": " << r.start.Format();
        EXPECT_EQ(r.end, c.after.end) << c.what << ": " << r.end.Format();
    }
    // A new start that moves the range past the current date resets it.
    const DateRange moved = ChooseStart({D(2024, 1, 1), D(2024, 1, 31)}, D(2024, 3, 1));
    // The moved range is 1 to 31 March, so 15 January falls outside and becomes the start of the
    // range, while 15 March lies inside and is kept.
    EXPECT_EQ(CurrentInRange(D(2024, 1, 15), moved), D(2024, 3, 1));
    EXPECT_EQ(CurrentInRange(D(2024, 3, 15), moved), D(2024, 3, 15));
}

// The calendar runs from 1 January 2005 to 31 December 2035, and an arrow at either limit returns
// the same day. The other two cases step over 29 February of a leap year in both directions.
TEST(MainViewRange, DayArrowsStopAtTheLimits) {
    EXPECT_EQ(NextDay(D(2035, 12, 31)), D(2035, 12, 31));
    EXPECT_EQ(PreviousDay(D(2005, 1, 1)), D(2005, 1, 1));
    EXPECT_EQ(NextDay(D(2024, 2, 28)), D(2024, 2, 29));
    EXPECT_EQ(PreviousDay(D(2024, 3, 1)), D(2024, 2, 29));
}

TEST(MainViewButtons, ShownByModeAndEnabledByMaskAndSelection) {
    // The buttons each mode shows.
    const std::set<int> shown[10] = {
        {},
        {101, 179, 102, 103, 104, 135, 137, 138, 105, 180},
        {108, 174},
        {},
        {173, 132, 133, 134, 139, 140, 143, 142, 361},
        {173, 132, 133, 134, 139, 140, 143, 142, 361},
        {136, 137, 138, 105, 108, 174},
        {171, 137, 138, 105, 108, 174},
        {172, 137, 138, 105, 108, 174},
        {101, 179, 102, 103, 104, 180, 170},
    };
    // The sets above name 25 different ids. Together with the comparison per mode, this size means
    // that no button is listed twice and none is left without a mode; a new button needs both the
    // number and a set changed.
    ASSERT_EQ(Buttons().size(), 25u);
    for (int mode = 1; mode <= 9; ++mode) {
        std::set<int> ids;
        for (const Button& b : Buttons()) {
            if (ButtonShown(b.id, mode)) {
                ids.insert(b.id);
                // A button that is shown must also have a place in that mode, or there would be
                // nowhere to draw it.
                EXPECT_TRUE(ButtonRect(b.id, mode).has_value()) << b.id << " mode " << mode;
            }
        }
        EXPECT_EQ(ids, shown[mode]) << "mode " << mode;
    }
    // Button 101 is shown in modes 1 and 9, so a false here comes from the mode being out of range
    // and not from the button.
    EXPECT_FALSE(ButtonShown(101, 0));
    EXPECT_FALSE(ButtonShown(101, 10));

    // Enabled: mask bits, selection, or always.
    struct Case {
        int id;
        int mask;
        int selection;
        bool enabled;
    };
    // Six ids follow one mask bit each: 135 bit 0, 105 bit 1, 138 bit 2, 137 bit 3, 108 bit 4 and
    // 174 bit 5. The masks with a single zero, such as 0b110111 for 137, show that no other bit
    // can stand in. 143, 170 and 361 look at the selection instead, so a full mask does not help
    // 143 when nothing is selected. 101 and 139 are enabled with neither.
    const Case cases[] = {
        {135, 0b000001, 0, true}, {135, 0b111110, 5, false}, {105, 0b000010, 0, true},
        {138, 0b000100, 0, true}, {137, 0b001000, 0, true},  {137, 0b110111, 0, false},
        {108, 0b010000, 0, true}, {174, 0b100000, 0, true},  {174, 0b011111, 0, false},
        {143, 0, 1, true},        {143, 0b111111, 0, false}, {170, 0, 2, true},
        {361, 0, 0, false},       {101, 0, 0, true},         {139, 0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ButtonEnabled(c.id, c.mask, c.selection), c.enabled)
            << c.id << " mask " << c.mask << " selection " << c.selection;
    }

    // Positions that move with the mode; 108 and 174 stay where they were
    // in the schedule modes.
    EXPECT_EQ(ButtonRect(138, 1), (Rect{746, 41, 47, 28}));
    EXPECT_EQ(ButtonRect(138, 7), (Rect{251, 41, 47, 28}));
    EXPECT_EQ(ButtonRect(105, 6), (Rect{616, 41, 67, 28}));
    EXPECT_EQ(ButtonRect(108, 2), (Rect{325, 41, 67, 28}));
    EXPECT_EQ(ButtonRect(108, 8), (Rect{350, 41, 67, 28}));
    // Button 174 is not shown in mode 1, so it has no rectangle there either.
    EXPECT_FALSE(ButtonRect(174, 1).has_value());
}

TEST(MainViewTabs, VisibleTabsAndTheOptionOfEachTabFamily) {
    // The flags are positional, one per tab, and the result keeps their order without gaps: flags
    // 0, 2, 3 and 7 are set, so tabs[1] belongs to flag 2 and tabs[3] to flag 7.
    const std::vector<Tab> tabs = VisibleTabs({1, 0, 1, 1, 0, 0, 0, 1});
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_STREQ(tabs[0].text, "Distribution Schedule");
    EXPECT_EQ(tabs[1].mode, VIEWMODE_PANEL_SCHEDULE);
    EXPECT_EQ(tabs[2].mode, VIEWMODE_STATUS_LIST);
    EXPECT_EQ(tabs[3].stringId, 323);

    // A scale chosen on the schedule tab does not make the status tab show
    // thumbnails, and a status display does not become the schedule scale.
    DisplayOptions options;
    EXPECT_EQ(options.StatusMode(), VIEWMODE_STATUS_LIST);
    // Option 3 belongs to the schedule family, so the status family keeps its initial option 14,
    // the list. Option 12 later switches the status family to thumbnails and leaves the scale at
    // 3.
    options.Remember(3);
    EXPECT_EQ(options.ForMode(VIEWMODE_STATUS_LIST), 14);
    EXPECT_EQ(options.StatusMode(), VIEWMODE_STATUS_LIST);
    options.Remember(12);
    EXPECT_EQ(options.StatusMode(), VIEWMODE_STATUS_THUMBNAIL);
    EXPECT_EQ(options.ForMode(VIEWMODE_SCHEDULE), 3);
    EXPECT_EQ(options.ForMode(VIEWMODE_PANEL_INFO), 0);
    options.Remember(7);  // neither family
    EXPECT_EQ(options.Scale(), 3);
    EXPECT_EQ(PressedButtonFor(options.ForMode(VIEWMODE_STATUS_THUMBNAIL)), 133);
    EXPECT_EQ(PressedButtonFor(14), 173);
    EXPECT_EQ(PressedButtonFor(2), 179);
    // Option 0, which a tab outside both families gets, presses no button.
    EXPECT_EQ(PressedButtonFor(0), 0);
}

TEST(TabStripModel, InsertSelectAndHitTestEdgeCases) {
    marvik::TabStrip strip;
    EXPECT_FALSE(strip.SelectItem(0, true).has_value());  // no tabs: nothing notified
    // Positions out of range are clamped: 5 in an empty strip becomes 0, -3 goes to the front, and
    // 99 with two tabs present becomes 2. The result is the index actually used, or -1 for a null
    // text, which inserts nothing.
    EXPECT_EQ(strip.InsertItem(5, "B", 2), 0);
    EXPECT_EQ(strip.InsertItem(-3, "A", 1), 0);
    EXPECT_EQ(strip.InsertItem(99, "C", 4), 2);
    EXPECT_EQ(strip.InsertItem(1, nullptr, 6), -1);
    ASSERT_EQ(strip.Items().size(), 3u);
    EXPECT_EQ(strip.Items()[0].text, "A");
    EXPECT_EQ(strip.Items()[2].text, "C");

    const int w = 2000, h = 37;
    // Each cell is 157 pixels wide, so x = 10 is in the first one, which is already selected.
    EXPECT_FALSE(strip.Click(10, 5, w, h).has_value());  // the selected tab
    // Click returns the mode given at insertion, here 2 for tab B, while HitTest below returns an
    // index. Both happen to be 2 for different tabs.
    EXPECT_EQ(strip.Click(157, 5, w, h), 2);             // x = 157 hits the second cell
    EXPECT_EQ(strip.Selected(), 1);
    EXPECT_FALSE(strip.Click(3 * 157, 5, w, h).has_value());  // right of the last tab
    EXPECT_FALSE(strip.Click(400, h - 1, w, h).has_value());  // the bottom pixel row
    // The last pixel of the third cell, 470, still hits index 2; 471 is past it. Testing a point
    // leaves the selection alone.
    EXPECT_EQ(strip.HitTest(3 * 157 - 1, 0, w, h), 2);
    EXPECT_EQ(strip.Selected(), 1);

    EXPECT_FALSE(strip.SelectItem(1, false).has_value());
    // The second argument forces a notification for a tab that is already selected; without it
    // only a real change returns a mode.
    EXPECT_EQ(strip.SelectItem(1, true), 2);
    EXPECT_EQ(strip.SelectItem(0, false), 1);

    strip.DeleteAllItems();
    EXPECT_EQ(strip.Selected(), 0);
    // The left edge is one more than 8 * 157 = 1256, so it is not a plain multiple of the cell
    // width.
    EXPECT_EQ(marvik::TabStrip::CellLeft(8), 1257);
    EXPECT_EQ(marvik::TabStrip::ImageIndex(9, true), 0);
    EXPECT_EQ(marvik::TabStrip::ImageIndex(4, false), 4);
    EXPECT_EQ(marvik::TabStrip::ImageIndex(7, true), 2);
    EXPECT_EQ(marvik::TabStrip::ImageIndex(5, false), 0);
}

}  // namespace
