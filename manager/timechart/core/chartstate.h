// The chart's display state: view modes, date range and current date, the
// daily and hourly scales, the status display option, the sort fields; the
// scale rules, the column widths and the geometry that the painters, the
// headers and the clicks share. No windows here.
#pragma once

#include "manager/core/viewmodes.h"
#include "manager/timechart/core/canvas.h"
#include "os/datetime.h"

namespace timechart {

// View modes: VIEWMODE_SCHEDULE 1 to VIEWMODE_PANEL_SCHEDULE 9 (manager/core/viewmodes.h).

constexpr int SCALE_DAILY = 1;
constexpr int SCALE_HOURLY = 2;

constexpr int kRowHeight = 48;
constexpr int kHeaderHeight = 40;
constexpr int kPanelListWidth = 180;
constexpr int kPanelColumnWidth = 280;
constexpr int kRefreshTimerId = 7000;  // IDT_CHART_REFRESH
constexpr int kRefreshPeriodMs = 600000;
constexpr int kStatusPaneGroup = 177;
constexpr int kStatusPaneCounts = 178;

// The chart's origins: the box ends and the day cells start at 160, the
// timetable cell ends at 320; the hour axis is drawn from 337 while a click
// maps from 335 (both kept as they always were).
constexpr int kBoxWidth = 160;
constexpr int kTimetableCellEnd = 320;
constexpr int kHourAxisPaint = 337;
constexpr int kHourAxisHit = 335;

class ChartState {
public:
    // Today at 00:00 from `today`, range of 30 days, daily 60 px, 0 to 24 h.
    explicit ChartState(const os::DateTime& today = os::DateTime::Now());

    // Dates are kept at midnight whatever time of day a caller passes, so the
    // current day is found by plain comparison.
    const os::DateTime& CurrentDate() const { return m_currentDate; }
    const os::DateTime& RangeStart() const { return m_rangeStart; }
    const os::DateTime& RangeEnd() const { return m_rangeEnd; }
    void SetCurrentDate(const os::DateTime& d) { m_currentDate = Midnight(d); }
    void SetRangeStart(const os::DateTime& d) { m_rangeStart = Midnight(d); }
    void SetRangeEnd(const os::DateTime& d) { m_rangeEnd = Midnight(d); }

    int scaleType = SCALE_DAILY;
    int startHour = 0;
    int endHour = 24;
    int dayWidth = 60;
    int hourlyWidth = 1000;
    int displayOption = 14;
    int thumbnailSize = 128;
    int sortKey = 1;     // a SortKey (sorting.h)
    int sortSubKey = 0;  // a SortSubKey
    int sortDescending = 0;

    // What SetScale(option) does: `changed` when the fields were set (and the
    // columns are to be rebuilt), `update` when the buttons are updated and
    // the timer restarted. A repeated option does neither.
    struct ScaleResult {
        bool changed = false;
        bool update = false;
        int thumbnailSize = 0;  // 11-13: the size the chart list is to build
    };
    ScaleResult SetScale(int option);

    // Whole days from the range start to its end.
    int RangeDays() const;
    // Width of the chart list's column in the view mode (0: icon view).
    int ColumnWidth(int viewMode) const;
    int DailyColumnWidth() const;
    int HourlyColumnWidth() const;

    // Geometry of a row and of the header; x is in list coordinates (client
    // x plus the horizontal scroll position).
    int HitTestArea(int x) const;
    int HitTestMinute(int x) const;
    os::DateTime HitTestDate(int x) const;
    // The header's date: as HitTestDate, but no date after the range end.
    os::DateTime DateAtX(int x) const;
    // 1 previous day, 2 next day, 3 the date box, 0 elsewhere (header
    // client coordinates).
    int HitTestDayArrows(int x, int y) const;
    // The header cell of a day (whatever its range): l, 0, r, bottom - 1.
    Rect DayCell(const os::DateTime& day, int headerBottom) const;
    // Left offset of hour cell i of the hourly scale from the axis.
    int HourOffset(int i) const;

    static os::DateTime Midnight(const os::DateTime& d) { return d.IsValid() ? d.Date() : d; }
    // A date before the year 2000 or invalid: no date.
    static bool IsSet(const os::DateTime& d) { return d.IsValid() && d.Year() >= 2000; }

private:
    os::DateTime m_currentDate;
    os::DateTime m_rangeStart;
    os::DateTime m_rangeEnd;
};

// Where the two lists go in a client area of width x height.
struct ListLayout {
    Rect panelList;
    Rect chartList;
};
ListLayout LayoutLists(int viewMode, int width, int height);

}  // namespace timechart
