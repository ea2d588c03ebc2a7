// Scale, columns, geometry and the pull viewer texts of the time chart.
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/texts.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {
namespace {

// The cases run on one chart in sequence, so a row depends on what the rows before it left behind.
// Option 4, for instance, sets the hourly width to 2000 and keeps the day width of 120 that option
// 2 chose earlier.
TEST_F(ChartTest, SetScaleChangesOnlyWhatANewOptionAsks) {
    // This has to come before the table: until InitialUpdate has run, restarting the refresh timer
    // starts nothing, and the rows that expect a timer start would fail.
    chart.InitialUpdate();
    // `rebuilds` stands for one relayout of the window, `updates` for one button refresh together
    // with one timer start. The remaining fields are the absolute state after the call, not a
    // change.
    struct Case {
        int option;
        bool rebuilds;
        bool updates;
        int scaleType, dayWidth, hourlyWidth, displayOption;
    };
    // Applied in order; each row states what that call does.
    const Case cases[] = {
        {1, false, false, 1, 60, 1000, 14},  // the daily 60 px scale is shown already
        {2, true, true, 1, 120, 1000, 14},   {2, false, false, 1, 120, 1000, 14},
        {7, false, true, 1, 120, 1000, 14},  // no option: buttons and timer only
        {0, false, true, 1, 120, 1000, 14},  // outside 1-14: the same
        {99, false, true, 1, 120, 1000, 14}, {4, true, true, 2, 120, 2000, 14},
        {4, false, false, 2, 120, 2000, 14}, {3, true, true, 2, 120, 1000, 14},
        {11, true, true, 2, 120, 1000, 11},  {11, false, false, 2, 120, 1000, 11},
        {14, true, true, 2, 120, 1000, 14},  {14, false, false, 2, 120, 1000, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The counters run on through the whole table, so they are read before the call and
        // compared as differences.
        const int relayouts = window.relayouts, buttons = main.buttons, starts = timer.starts;
        chart.SetScale(c.option);
        EXPECT_EQ(window.relayouts - relayouts, c.rebuilds ? 1 : 0);
        EXPECT_EQ(main.buttons - buttons, c.updates ? 1 : 0);
        EXPECT_EQ(timer.starts - starts, c.updates ? 1 : 0);
        const ChartState& s = chart.State();
        EXPECT_EQ(s.scaleType, c.scaleType);
        EXPECT_EQ(s.dayWidth, c.dayWidth);
        EXPECT_EQ(s.hourlyWidth, c.hourlyWidth);
        EXPECT_EQ(s.displayOption, c.displayOption);
    }
    EXPECT_EQ(chart.State().thumbnailSize, 256);
}

TEST_F(ChartTest, TimerStaysOffUntilStartedAndAfterDestroy) {
    chart.SetScale(2);
    chart.RestartRefreshTimer();
    EXPECT_EQ(timer.starts, 0);
    // One update comes from SetScale and one from the direct restart. The buttons are refreshed
    // even while the timer may not start yet.
    EXPECT_EQ(main.buttons, 2);
    chart.InitialUpdate();
    EXPECT_EQ(timer.starts, 1);
    chart.Destroy();
    chart.RestartRefreshTimer();
    // A restart after Destroy must leave the count at 1, or the timer would run on for a chart
    // that is already torn down.
    EXPECT_EQ(timer.starts, 1);
    EXPECT_EQ(timer.stops, 1);
}

TEST(ChartStateTest, ColumnWidths) {
    ChartState s(os::DateTime(2026, 5, 17, 13, 45, 10));
    struct Case {
        int option, startHour, endHour, mode, width;
    };
    // The daily widths are the 160 px box, 31 days (both range ends count) and 1 px: 160 + 31 * 60
    // + 1 = 2021. The hourly ones are the shown share of the day width plus 355: 8 to 20 at 4000
    // px gives 4000 * 12 / 24 + 355 = 2355.
    const Case cases[] = {
        {1, 0, 24, VIEWMODE_SCHEDULE, 2021},      {2, 0, 24, VIEWMODE_PANEL_SCHEDULE, 3881},
        {3, 0, 24, VIEWMODE_SCHEDULE, 1355},      {5, 8, 20, VIEWMODE_SCHEDULE, 2355},
        {3, 8, 20, VIEWMODE_PANEL_SCHEDULE, 855}, {3, 0, 24, VIEWMODE_DELIVERY_STATUS, 890},
        {3, 0, 24, VIEWMODE_PANEL_INFO, 1110},    {3, 0, 24, VIEWMODE_STATUS_LIST, 1370},
        {3, 0, 24, VIEWMODE_UPDATER, 830},        {3, 0, 24, VIEWMODE_STATUS_THUMBNAIL, 0},
    };
    for (const Case& c : cases) {
        s.SetScale(c.option);
        s.startHour = c.startHour;
        s.endHour = c.endHour;
        EXPECT_EQ(s.ColumnWidth(c.mode), c.width) << c.option << " " << c.mode;
    }
}

TEST(ChartStateTest, DatesAreKeptAtMidnight) {
    ChartState s(os::DateTime(2026, 5, 17, 13, 45, 10));
    EXPECT_EQ(s.CurrentDate(), os::DateTime(2026, 5, 17));
    EXPECT_EQ(s.RangeStart(), os::DateTime(2026, 5, 17));
    // The default range ends 30 days after its start, which makes 31 days with both ends counted.
    EXPECT_EQ(s.RangeEnd(), os::DateTime(2026, 6, 16));
    s.SetCurrentDate(os::DateTime(2026, 5, 20, 23, 59, 59));
    s.SetRangeEnd(os::DateTime(2026, 5, 30, 8, 0, 0));
    EXPECT_EQ(s.CurrentDate(), os::DateTime(2026, 5, 20));
    EXPECT_EQ(s.RangeEnd(), os::DateTime(2026, 5, 30));
}

TEST(ChartStateTest, HitTests) {
    ChartState s(os::DateTime(2026, 5, 17));
    EXPECT_EQ(s.HitTestArea(-1), 1);
    EXPECT_EQ(s.HitTestArea(159), 2);
    EXPECT_EQ(s.HitTestArea(160), 4);  // daily: the day cells
    EXPECT_EQ(s.HitTestArea(400), 4);
    s.SetScale(3);
    EXPECT_EQ(s.HitTestArea(159), 2);
    EXPECT_EQ(s.HitTestArea(160), 3);  // hourly: the timetable cell
    EXPECT_EQ(s.HitTestArea(319), 3);
    EXPECT_EQ(s.HitTestArea(320), 4);

    // The hour axis of a click starts at 335 (two pixels before the drawn one).
    s.startHour = 8;
    // At 1000 px a day, 500 px are 12 hours or 720 minutes; added to the start hour 8 (480) that
    // is minute 1200. One pixel left of the axis gives -1, not a minute before the start hour.
    EXPECT_EQ(s.HitTestMinute(335 + 500), 1200);
    EXPECT_EQ(s.HitTestMinute(335), 480);
    EXPECT_EQ(s.HitTestMinute(334), -1);

    // Dates still follow the 60 px day columns although the hourly scale was set above: x 219 is
    // the last pixel of the first day and 220 the first of the next.
    EXPECT_EQ(s.HitTestDate(160 + 59), os::DateTime(2026, 5, 17));
    EXPECT_EQ(s.HitTestDate(160 + 60), os::DateTime(2026, 5, 18));
    EXPECT_TRUE(s.HitTestDate(159).IsNoDate());
    // The header gives no date after the range end.
    EXPECT_EQ(s.DateAtX(160 + 30 * 60), os::DateTime(2026, 6, 16));
    EXPECT_TRUE(s.DateAtX(160 + 31 * 60).IsNoDate());

    // The samples sit on the borders: x 188 still belongs to code 1 and 189 to code 3, and y 16 is
    // the last row that hits.
    EXPECT_EQ(s.HitTestDayArrows(160, 0), 1);
    EXPECT_EQ(s.HitTestDayArrows(188, 16), 1);
    EXPECT_EQ(s.HitTestDayArrows(189, 5), 3);
    EXPECT_EQ(s.HitTestDayArrows(291, 5), 2);
    EXPECT_EQ(s.HitTestDayArrows(320, 5), 0);
    EXPECT_EQ(s.HitTestDayArrows(200, 17), 0);
}

TEST(ChartStateTest, HourCellsNeverAccumulateRounding) {
    ChartState s;
    struct Case {
        int width, narrow, wide;
    };
    // A 24th of these widths is no whole number: 1000 / 24 is 41.67, so cells are 41 or 42 px
    // wide. Adding up 24 cells of 41 would end at 984, 16 px short, hence the check that the last
    // offset equals the full width.
    for (const Case& c : {Case{1000, 41, 42}, Case{2000, 83, 84}, Case{4000, 166, 167}}) {
        s.hourlyWidth = c.width;
        int narrow = 0, wide = 0;
        for (int i = 0; i < 24; ++i) {
            const int w = s.HourOffset(i + 1) - s.HourOffset(i);
            narrow += w == c.narrow;
            wide += w == c.wide;
        }
        EXPECT_EQ(narrow + wide, 24) << c.width;
        EXPECT_GT(narrow, 0);
        EXPECT_GT(wide, 0);
        EXPECT_EQ(s.HourOffset(24), c.width);
    }
}

TEST(ChartStateTest, LayoutOfTheLists) {
    ListLayout normal = LayoutLists(VIEWMODE_SCHEDULE, 1000, 600);
    EXPECT_EQ(normal.panelList, (Rect{0, 0, 180, 600}));
    // The rectangles hold edges, not sizes: the chart starts at x 180, where the panel list ends,
    // and reaches to 1000.
    EXPECT_EQ(normal.chartList, (Rect{180, 0, 1000, 600}));
    ListLayout thumbs = LayoutLists(VIEWMODE_STATUS_THUMBNAIL, 1000, 600);
    EXPECT_EQ(thumbs.panelList.Width(), 0);
    EXPECT_EQ(thumbs.chartList, (Rect{0, 0, 1000, 600}));
}

TEST(AccessTextTest, DelayAndNextAccess) {
    const os::DateTime now(2026, 5, 17, 12, 0, 0);
    CPanelStatus panel;
    struct Case {
        int minutesAgo, offset;
        const char* text;
    };
    // The reported delay is one minute less than the time passed, and a larger unit starts just
    // above its limit: 61 minutes ago reads 60 minutes, 62 reads 1 hour, and 1442 leaves 1441,
    // just over a day.
    const Case cases[] = {
        {62, 0, "(It is delayed by 1 hours than schedule)"},
        {61, 0, "(It is delayed by 60 minutes than schedule)"},
        {1, 0, ""},
        {-30, 0, ""},  // still ahead
        {1442, 0, "(It is delayed by 1 days than schedule)"},
    };
    for (const Case& c : cases) {
        panel.NextAccessTime = now.AddSeconds(-60LL * c.minutesAgo);
        panel.NextAccessValue = c.offset;
        EXPECT_EQ(FormatAccessDelay(&panel, true, now), c.text) << c.minutesAgo;
    }
    // A fast viewer clock adds its note after the delay.
    panel.NextAccessTime = now.AddSeconds(-60 * 10);
    panel.NextAccessValue = 3;
    // The viewer's clock is 3 minutes fast, so the access was really due 13 minutes ago; less the
    // one minute, that is 12.
    EXPECT_EQ(FormatAccessDelay(&panel, true, now),
              "(It is delayed by 12 minutes than schedule)  \r\n*System time of PC for display is "
              "fast by 3 minute.\r\n*Scheduled access date and time is displayed by converting "
              "to System time of management PC.");
    EXPECT_EQ(FormatAccessDelay(&panel, false, now), "(It is delayed by 12 minutes than schedule)");
    EXPECT_EQ(FormatAccessDelay(nullptr, true, now), "");

    panel.NextAccessTime = os::DateTime(2026, 5, 17, 14, 20, 0);
    panel.NextAccessValue = 1;
    // A clock difference of 1 minute leaves the time as it is, while 5 minutes below are
    // subtracted, turning 14:20 into 14:15.
    EXPECT_EQ(FormatNextAccess(&panel), "[Next access date time from Viewer PC] 2026/05/17 14:20");
    panel.NextAccessValue = 5;
    EXPECT_EQ(FormatNextAccess(&panel), "[Next access date time from Viewer PC] 2026/05/17 14:15");
    panel.NextAccessTime = os::DateTime(1999, 12, 31, 23, 0, 0);
    EXPECT_EQ(FormatNextAccess(&panel), "[Next access date time from Viewer PC] Unknown");
    // A time shown as Unknown must not count as a delay, though it lies decades before `now`.
    EXPECT_EQ(FormatAccessDelay(&panel, true, now), "");
    EXPECT_EQ(FormatNextAccess(nullptr), "");
}

}  // namespace
}  // namespace tctest
