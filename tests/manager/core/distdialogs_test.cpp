// The distribution dialogs' rules and the popups' fade and placement.
#include "manager/core/distdialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "manager/core/optionpages.h"
#include "manager/core/popuprules.h"
#include "pluginhost/xmlplugin.h"

namespace {

using namespace marvik;

}  // namespace

// Checks the rules behind the dialogs and popups as plain functions, without windows: clock times,
// options, dates and rectangles go in, and preselected values, control states and positions come
// out. The functions that set up a dialog also change the options passed to them, so the tests
// look at both the returned controls and the changed options. The date tests share one range, 2005
// to 2035, for clamping, stepping and typed input.
TEST(DistributionDialogs, TimeSlotsAtSeveralClockTimes) {
    struct Case {
        // Minutes go down to a multiple of 5, so the hour does not change: 23:59 gives 23:55.
        int hour, minute, slot;
    } cases[] = {{10, 57, 55}, {10, 0, 0}, {0, 4, 0}, {23, 59, 55}, {12, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
        const auto t = options::PreselectTime(c.hour, c.minute);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.slot) << c.hour << ":" << c.minute;
    }
}

TEST(DistributionDialogs, PullModeAndPluginTerminals) {
    DistributionOptions ordinary;
    DistributionControls c = InitDistribution(ordinary, false, nullptr);
    EXPECT_TRUE(c.nowEnabled && c.powerOnEnabled && c.powerOffEnabled && c.mergeEnabled &&
                c.differenceEnabled && c.contentOptionsShown);
    EXPECT_FALSE(c.dateEnabled);
    EXPECT_EQ(ordinary.differenceOnly, 1);

    DistributionOptions pull;
    c = InitDistribution(pull, true, nullptr);
    EXPECT_EQ(pull.timing, 1) << "untouched radio buttons still give the timed choice";
    EXPECT_FALSE(c.nowEnabled);
    EXPECT_FALSE(c.powerOnEnabled);
    EXPECT_TRUE(c.powerOffEnabled);
    EXPECT_TRUE(c.dateEnabled);
    EXPECT_TRUE(c.pullText);

    // A plug-in's options can switch off power control and merging. The difference choice is off
    // even with the default options further down, and the option itself is set to 0.
    XmlScheduleDialogOptions closed;
    closed.PowerControl = 0;
    closed.AddMode = 0;
    DistributionOptions plugin;
    plugin.hideContentOptions = 1;
    c = InitDistribution(plugin, false, &closed);
    EXPECT_EQ(plugin.differenceOnly, 0);
    EXPECT_FALSE(c.differenceEnabled);
    EXPECT_FALSE(c.powerOnEnabled || c.powerOffEnabled || c.mergeEnabled);
    EXPECT_FALSE(c.contentOptionsShown);
    XmlScheduleDialogOptions open;
    DistributionOptions openPlugin;
    c = InitDistribution(openPlugin, false, &open);
    EXPECT_TRUE(c.powerOnEnabled && c.powerOffEnabled && c.mergeEnabled);
    EXPECT_FALSE(c.differenceEnabled);

    int difference = 1;
    XmlInterruptDialogOptions noControl;
    noControl.PanelControl = 0;
    InterruptControls i = InitInterrupt(difference, &noControl);
    EXPECT_FALSE(i.panelControlEnabled);
    EXPECT_FALSE(i.differenceEnabled);
    EXPECT_EQ(difference, 0);
    // The call before set this to 0, so it has to be 1 again to show that the value is kept
    // without plug-in options.
    difference = 1;
    i = InitInterrupt(difference, nullptr);
    EXPECT_TRUE(i.panelControlEnabled && i.differenceEnabled);
    EXPECT_EQ(difference, 1);
}

TEST(DistributionDialogs, DurationAndInputSources) {
    EXPECT_EQ(InterruptDurationSeconds(kDefaultDurationHours, kDefaultDurationMinutes), 60);
    // 23 * 3600 + 59 * 60 = 82800 + 3540 = 86340.
    EXPECT_EQ(InterruptDurationSeconds(23, 59), 86340);
    EXPECT_EQ(InterruptDurationSeconds(0, 0), 0) << "accepted";

    const auto entries = InputSourceEntries();
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0].text, "INPUT 1");
    EXPECT_EQ(entries[14].text, "INPUT 15");
    EXPECT_EQ(entries[15].text, "TV");
    EXPECT_EQ(entries[15].source, kInputSourceTv);
    // Position and source must convert back and forth without loss, so that a source selects its
    // own entry again.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(InputSourceIndex(InputSourceAt(i)), i);
    }
    // The two fallbacks differ: no selection gives source 1, while a source that is not in the
    // list gives index -1.
    EXPECT_EQ(InputSourceAt(-1), 1) << "nothing selected";
    EXPECT_EQ(InputSourceIndex(0), -1);
}

TEST(DistributionDialogs, CalendarRange) {
    EXPECT_EQ(ClampCalendarDate(os::DateTime(2004, 12, 31)), os::DateTime(2005, 1, 1));
    EXPECT_EQ(ClampCalendarDate(os::DateTime(2036, 1, 1)), os::DateTime(2035, 12, 31));
    EXPECT_EQ(ClampCalendarDate(os::DateTime(2026, 5, 6)), os::DateTime(2026, 5, 6));
    // An unset date is treated like one before the range and gets its first day.
    EXPECT_EQ(ClampCalendarDate(os::DateTime()), os::DateTime(2005, 1, 1));
}

// The date field's keys step days and months; the steps stop at the range.
TEST(DistributionDialogs, SteppingADayOrAMonthStaysInTheRange) {
    // A step drops the time of day, here 14:30, and a month step ends on the last day of a shorter
    // month: 31 January 2024 plus one month is 29 February. Results outside the range stop at its
    // nearer end. An unset date is first moved to 1 January 2005 and then stepped, which gives 2
    // January.
    const struct {
        os::DateTime from;
        int days, months;
        os::DateTime to;
    } cases[] = {
        {os::DateTime(2026, 12, 31), 1, 0, os::DateTime(2027, 1, 1)},
        {os::DateTime(2026, 3, 1, 14, 30), -1, 0, os::DateTime(2026, 2, 28)},
        {os::DateTime(2024, 1, 31), 0, 1, os::DateTime(2024, 2, 29)},
        {os::DateTime(2026, 3, 31), 0, -1, os::DateTime(2026, 2, 28)},
        {os::DateTime(2026, 11, 15), 0, 2, os::DateTime(2027, 1, 15)},
        {os::DateTime(2005, 1, 1), -1, 0, os::DateTime(2005, 1, 1)},
        {os::DateTime(2005, 1, 20), 0, -1, os::DateTime(2005, 1, 1)},
        {os::DateTime(2035, 12, 31), 7, 0, os::DateTime(2035, 12, 31)},
        {os::DateTime(2035, 12, 5), 0, 1, os::DateTime(2035, 12, 31)},
        {os::DateTime(2026, 6, 1), 0, -100000, os::DateTime(2005, 1, 1)},
        {os::DateTime(), 1, 0, os::DateTime(2005, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.Format() + " " + std::to_string(c.days) + "d " +
                     std::to_string(c.months) + "m");
        EXPECT_EQ(StepCalendarDay(c.from, c.days, c.months), c.to);
    }
}

// A typed day: the header's written form or "2026/12/16", nothing else and
// nothing more, a real day within the calendars' range.
TEST(DistributionDialogs, ATypedDayIsReadStrictly) {
    // The separator must stay the same, so "2026/12-16" is refused though both signs are accepted
    // alone. The year needs four digits, month and day take one or two, so "012" is too long.
    // Blanks around numbers are allowed but do not replace a separator.
    const struct {
        const char* text;
        os::DateTime day;  // invalid: the field books nothing
    } cases[] = {
        {"2026 / 12 / 16", os::DateTime(2026, 12, 16)},
        {"2026 /  1 /  6", os::DateTime(2026, 1, 6)},
        {"2026 \xE5\xB9\xB4 12\xE6\x9C\x88  6\xE6\x97\xA5", os::DateTime(2026, 12, 6)},
        {"2026\xE5\xB9\xB4"
         "12\xE6\x9C\x88"
         "16\xE6\x97\xA5",
         os::DateTime(2026, 12, 16)},
        {"2026-1-5", os::DateTime(2026, 1, 5)},
        {"  2026/03/09 ", os::DateTime(2026, 3, 9)},
        {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x96/7/8", os::DateTime(2026, 7, 8)},
        {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x96\xEF\xBC\x8F"
         "7\xEF\xBC\x8F"
         "8",
         os::DateTime(2026, 7, 8)},
        {"2005/1/1", os::DateTime(2005, 1, 1)},
        {"2035/12/31", os::DateTime(2035, 12, 31)},
        // What the field once booked as another day.
        {"2026/2/30", os::DateTime()},
        {"26/12/16", os::DateTime()},
        {"2026/12/3O", os::DateTime()},  // a letter O
        {"2036/1/5", os::DateTime()},
        {"2004/12/31", os::DateTime()},
        {"2026/13/1", os::DateTime()},
        {"2026/12", os::DateTime()},
        {"2026/12/16/1", os::DateTime()},
        {"2026/12-16", os::DateTime()},
        {"2026 12 16", os::DateTime()},
        {"2026/012/16", os::DateTime()},
        {"2026\xE5\xB9\xB4 12\xE6\x9C\x88 16", os::DateTime()},
        {"2026/12/16 10:00", os::DateTime()},
        {"", os::DateTime()},
        {"tomorrow", os::DateTime()},
        {"99999999999/1/1", os::DateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The refused rows rely on two unset dates comparing equal.
        EXPECT_EQ(ParseCalendarDay(c.text), c.day);
    }
}

TEST(Popups, FadeInThreeSteps) {
    int alpha = 0;
    std::vector<int> opacities;
    // The opacity is taken after each step, also after the last one, which reports that no more
    // follow; that is how 255 gets into the list. 153 is 60 percent of 255, and 229 is 90 percent
    // rounded down.
    bool more = true;
    while (more) {
        more = FadeStep(alpha);
        opacities.push_back(OpacityOf(alpha));
    }
    EXPECT_EQ(opacities, (std::vector<int>{153, 229, 255}));
}

TEST(Popups, PlacementStaysInsideEveryEdge) {
    const PopupRect area{0, 0, 1280, 1000};
    // Each kind has its own offset from the given point: a message goes 350 left and 170 up, so
    // 700,500 becomes 350,330. A popup that would cross an edge stops 10 short of it. At x 1275
    // the message would reach from 925 to 1305, past 1280, so it moves to 1280 - 380 - 10 = 890.
    struct Case {
        PopupKind kind;
        int x, y;
        int left, top;
    } cases[] = {
        {PopupKind::Message, 700, 500, 350, 330},  // the plain offsets
        {PopupKind::PcStatus, 700, 500, 750, 330},
        {PopupKind::Thumbnail, 700, 500, 750, 270},
        {PopupKind::Message, 1275, 500, 890, 330},  // right edge
        {PopupKind::PcStatus, 1275, 500, 1000, 330},
        {PopupKind::Message, 700, 20, 350, 10},         // top edge
        {PopupKind::Message, 100, 500, 10, 330},        // left edge
        {PopupKind::PcStatus, 700, 1100, 750, 720},     // bottom edge
        {PopupKind::Thumbnail, 1279, 1100, 1070, 790},  // bottom right corner
    };
    for (const Case& c : cases) {
        const int width = c.kind == PopupKind::Message    ? 380
                          : c.kind == PopupKind::PcStatus ? 270
                                                          : 200;
        const int height = c.kind == PopupKind::Message    ? 120
                           : c.kind == PopupKind::PcStatus ? 270
                                                           : 200;
        const PopupRect r = PlacePopup(c.kind, c.x, c.y, width, height, area);
        EXPECT_EQ(r.x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(r.y, c.top) << c.x << "," << c.y;
    }
    // An area not at the origin (a second monitor's work area).
    const PopupRect second{1280, 40, 1024, 728};
    // The margin counts from the area's own corner. The plain offsets would give 950 and -120,
    // both outside, so the result is 1280 + 10 and 40 + 10.
    const PopupRect r = PlacePopup(PopupKind::Message, 1300, 50, 380, 120, second);
    EXPECT_EQ(r.x, 1290);
    EXPECT_EQ(r.y, 50);
}

TEST(Popups, ThumbnailsKeepTheirAspect) {
    const PopupRect box{0, 0, 200, 200};
    // The image is scaled up or down to the box and centred: 400x300 becomes 200x150 with 25 above
    // it, and 90x160 gets the width 112.5, cut to 112, with 44 to its left. A zero width fills the
    // box, and 10000x1 keeps a height of 1 where scaling alone would give 0.
    struct Case {
        int w, h;
        PopupRect fit;
    } cases[] = {
        {400, 300, {0, 25, 200, 150}}, {90, 160, {44, 0, 112, 200}}, {50, 50, {0, 0, 200, 200}},
        {0, 10, {0, 0, 200, 200}},     {10000, 1, {0, 99, 200, 1}},
    };
    for (const Case& c : cases) {
        const PopupRect r = FitImage(c.w, c.h, box);
        EXPECT_EQ(r.x, c.fit.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.fit.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.fit.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.fit.height) << c.w << "x" << c.h;
    }
}
