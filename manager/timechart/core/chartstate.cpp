/*
 * Keeps the chart's dates and scales and turns them into pixel positions and back. SetScale
 * changes the scale fields and tells its caller what to refresh; the width, hit-test and cell
 * functions calculate from those fields at each call, so a change takes effect at once and nothing
 * has to be invalidated. Dates from callers pass through setters that cut them to midnight, which
 * lets the day arithmetic work in whole days.
 */
#include "manager/timechart/core/chartstate.h"

namespace timechart {

// The end day belongs to the range, so an end 30 days after the start gives 31 day columns.
ChartState::ChartState(const os::DateTime& today) {
    SetCurrentDate(today);
    m_rangeStart = m_currentDate;
    m_rangeEnd = m_rangeStart.AddDays(30);
}

ChartState::ScaleResult ChartState::SetScale(int option) {
    ScaleResult result;
    switch (option) {
        case 1:
        case 2: {
            const int width = option == 1 ? 60 : 120;
            // Both fields are compared: option 1 is still a change when dayWidth is already 60 but
            // the hourly scale is showing. Each scale keeps its own width while the other is in
            // use.
            if (scaleType == SCALE_DAILY && dayWidth == width) {
                return result;
            }
            scaleType = SCALE_DAILY;
            dayWidth = width;
            result.changed = true;
            break;
        }
        case 3:
        case 4:
        case 5: {
            const int width = option == 3 ? 1000 : option == 4 ? 2000 : 4000;
            if (scaleType == SCALE_HOURLY && hourlyWidth == width) {
                return result;
            }
            hourlyWidth = width;
            scaleType = SCALE_HOURLY;
            result.changed = true;
            break;
        }
        case 11:
        case 12:
        case 13:
            if (displayOption == option) {
                return result;
            }
            result.thumbnailSize = option == 11 ? 256 : option == 12 ? 192 : 128;
            displayOption = option;
            result.changed = true;
            break;
        case 14:
            if (displayOption == 14) {
                return result;
            }
            displayOption = 14;
            result.changed = true;
            break;
        default:
            break;  // 6-10 and values outside: no field, no rebuild
    }
    result.update = true;
    return result;
}

int ChartState::RangeDays() const {
    if (!m_rangeStart.IsValid() || !m_rangeEnd.IsValid()) {
        return 0;
    }
    return int(m_rangeEnd.DayNumber() - m_rangeStart.DayNumber());
}

// The + 1 counts the end day: 30 days at 60 px give 60 * 31 + 161 = 2021.
int ChartState::DailyColumnWidth() const {
    return dayWidth * (RangeDays() + 1) + 161;
}

int ChartState::HourlyColumnWidth() const {
    return (endHour - startHour) * hourlyWidth / 24 + 355;
}

int ChartState::ColumnWidth(int viewMode) const {
    switch (viewMode) {
        case VIEWMODE_SCHEDULE:
        case VIEWMODE_PANEL_SCHEDULE:
            return scaleType == SCALE_HOURLY ? HourlyColumnWidth() : DailyColumnWidth();
        case VIEWMODE_DELIVERY_STATUS:
            return 890;
        case VIEWMODE_PANEL_INFO:
            return 1110;
        case VIEWMODE_STATUS_LIST:
            return 1370;
        case VIEWMODE_INTERRUPT:
        case VIEWMODE_TELOP:
        case VIEWMODE_UPDATER:
            return 830;
        default:
            return 0;
    }
}

int ChartState::HitTestArea(int x) const {
    if (x < 0) {
        return 1;
    }
    if (x < kBoxWidth) {
        return 2;
    }
    if (scaleType == SCALE_HOURLY && x < kTimetableCellEnd) {
        return 3;
    }
    return 4;
}

// At 1000 px and startHour 0, x = 835 gives 500 * 1440 / 1000 = 720, which is 12:00. Left of the
// axis the result is -1; on the right there is no limit, so the caller gets minutes beyond endHour
// too. The product is taken in 64 bits so that a far scrolled x cannot overflow.
int ChartState::HitTestMinute(int x) const {
    const int xp = x - kHourAxisHit;
    if (xp < 0 || hourlyWidth <= 0) {
        return -1;
    }
    return int(int64_t(xp) * 1440 / hourlyWidth) + startHour * 60;
}

os::DateTime ChartState::HitTestDate(int x) const {
    const int xp = x - kBoxWidth;
    if (xp < 0 || dayWidth <= 0 || !m_rangeStart.IsValid()) {
        return os::DateTime::NoDate();
    }
    return m_rangeStart.AddDays(xp / dayWidth);
}

os::DateTime ChartState::DateAtX(int x) const {
    os::DateTime d = HitTestDate(x);
    if (d.IsNoDate() || d > m_rangeEnd) {
        return os::DateTime::NoDate();
    }
    return d;
}

int ChartState::HitTestDayArrows(int x, int y) const {
    if (y < 0 || y >= 17) {
        return 0;
    }
    if (x >= 160 && x < 189) {
        return 1;
    }
    if (x >= 291 && x < 320) {
        return 2;
    }
    if (x >= 189 && x < 291) {
        return 3;
    }
    return 0;
}

// At 60 px the third day of the range has n = 2 and spans 280 to 340. A day before the range start
// has a negative n and lands left of 160.
Rect ChartState::DayCell(const os::DateTime& day, int headerBottom) const {
    const int n = int(day.DayNumber() - m_rangeStart.DayNumber());
    return {kBoxWidth + n * dayWidth, 0, kBoxWidth + (n + 1) * dayWidth, headerBottom - 1};
}

// Multiplying before dividing keeps the rounding from adding up: at 1000 px the cells start at 0,
// 41, 83 and 125.
int ChartState::HourOffset(int i) const {
    return int(int64_t(hourlyWidth) * i / 24);
}

ListLayout LayoutLists(int viewMode, int width, int height) {
    if (viewMode == VIEWMODE_STATUS_THUMBNAIL) {
        return {{0, 0, 0, height}, {0, 0, width, height}};
    }
    return {{0, 0, kPanelListWidth, height}, {kPanelListWidth, 0, width, height}};
}

}  // namespace timechart
