/*
 * Paints the schedule box and the daily and hourly charts to its right, for the schedule view and
 * for the retrieved-schedule row. ScheduleRowOf reduces the panel to a ScheduleRow holding the
 * schedule key and the greyed and struck flags, and the chart painters work from that instead of
 * the panel. They look up the records by key through DocumentOps, while PaintScheduleBox also
 * reloads the record first. Painting goes in layers from back to front, so the order of the fills
 * decides which edges and frames stay visible.
 */
#include "manager/timechart/core/schedulepainters.h"

#include <cstdio>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/texts.h"
#include "os/fileio.h"
#include "shared/dailylog.h"

namespace timechart {
namespace {

constexpr unsigned kSingleLine = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;

std::string PeriodText(const CScheduleInfo& info) {
    // A first year of -1 marks a schedule without a period, which gets an empty line instead of a
    // range of -1 values.
    if (info.FirstDate[0] == -1) {
        return std::string();
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "[ %d/%d/%d - %d/%d/%d ]", info.FirstDate[0], info.FirstDate[1],
                  info.FirstDate[2], info.LastDate[0], info.LastDate[1], info.LastDate[2]);
    return buf;
}

}  // namespace

const std::string& ShownScheduleFile(const CPanelStatus& panel) {
    // A confirmed panel shows the requested file, but falls back to the assigned one when no
    // requested file is recorded.
    if (panel.Schedule.State == SCHEDULE_STATE_REQUESTED && !panel.Schedule.RequestedFile.empty()) {
        return panel.Schedule.RequestedFile;
    }
    return panel.Schedule.File;
}

// Paints one panel's box and reports a vanished assignment through the result. The name stored in
// the panel only decides whether a schedule is looked up; the text shown is the name from the
// loaded record.
BoxPaint PaintScheduleBox(Canvas& canvas, const Rect& rect, DocumentOps& doc,
                          const CPanelStatus* panel, bool selected) {
    BoxPaint result;
    if (!panel) {
        theLog().Error("CTimeChartListCtrl::DrawItemScheduleBox() pPanelRecord==NULL");
        return result;
    }
    const CScheduleSection& schedule = panel->Schedule;
    const bool confirmed = schedule.State == SCHEDULE_STATE_REQUESTED;
    std::string name = confirmed ? schedule.RequestedName : schedule.Name;
    if (confirmed && name.empty()) {
        name = schedule.Name;
    }
    // This test comes before the first fill, so a vanished file leaves the row unpainted. It
    // applies to the assigned state alone; a confirmed row is painted without checking the disk.
    if (schedule.State == SCHEDULE_STATE_ASSIGNED && !schedule.File.empty() &&
        !os::PathExists(schedule.File)) {
        // Reported, not dropped here: the window drops it after the pass and
        // repaints, so this row shows the assignment gone a moment later.
        result.missingAssignment = true;
        return result;
    }
    const Rect& r = rect;
    canvas.Fill(r, kBlack);
    // The shortened fill leaves a black edge of 1 px on the right and 3 px at the bottom.
    // Selection takes precedence over the confirmed colour.
    canvas.Fill({r.l, r.t, r.r - 1, r.b - 3}, selected    ? kBoxSelected
                                              : confirmed ? kBoxConfirmed
                                                          : kBoxNormal);
    if (!name.empty()) {
        const std::string& key = ShownScheduleFile(*panel);
        doc.ReloadScheduleInfo(key);
        const CScheduleInfo* info = doc.FindScheduleInfo(key);
        // Without a record the box keeps its background but gets no text, triangle or padlock.
        if (!info) {
            theLog().Error("CTimeChartListCtrl::DrawItemScheduleBox() pScheduleRecord==NULL");
            return result;
        }
        name = info->Name;
        // A confirmed name starts 24 px in, clear of the padlock, which covers 2 to 20 px from the
        // left.
        canvas.Text(
            confirmed ? Rect{r.l + 24, r.t + 10, r.r - 6, r.b} : Rect{r.l, r.t + 10, r.r, r.b},
            name, kBlack, kSingleLine);
        canvas.Text({r.l, r.t + 26, r.r, r.b}, PeriodText(*info), kBlack, kSingleLine);
    }
    // Tested again because name may have been replaced above: a record with an empty name is also
    // shown as no schedule.
    if (name.empty()) {
        canvas.Text(r, Text(IDS_NO_SCHEDULE), kBlack, kSingleLine | kTextVCentre);
        canvas.Bitmap(selected ? BitmapId::BoxTriangleSelected : BitmapId::BoxTriangle, r.r - 17,
                      r.t, 15, 45);
    }
    if (confirmed && !schedule.File.empty()) {
        canvas.Bitmap(BitmapId::Padlock, r.l + 2, r.t + 1, 18, 20, true);
    }
    return result;
}

bool CannotReportSchedule(DocumentOps& doc, const CPanelStatus& panel) {
    // A full plug-in is ruled out at once; an xml plug-in is asked for its PanelSchedule
    // capability. A panel with neither is taken as able to report.
    return panel.FullPlugin != nullptr ||
           (panel.XmlPlugin != nullptr && !doc.Capabilities(&panel).PanelSchedule);
}

ScheduleRow ScheduleRowOf(DocumentOps& doc, const CPanelStatus& panel, bool scheduleView) {
    ScheduleRow row;
    row.scheduleView = scheduleView;
    // The schedule view can be greyed but not struck, and the retrieved row can be struck but not
    // greyed.
    if (scheduleView) {
        row.scheduleKey = ShownScheduleFile(panel);
        row.greyed = panel.Schedule.State == SCHEDULE_STATE_REQUESTED;
    } else {
        row.scheduleKey = panel.DataRequestResult;
        row.struck = CannotReportSchedule(doc, panel);
    }
    return row;
}

Rgb TagColour(int tag) {
    // Going through unsigned and masking keeps the low 24 bits, so a negative tag or one with high
    // bits set still gives a colour.
    return RgbOf(uint32_t(tag) & 0xFFFFFF);
}

namespace {

constexpr Rgb kGrey{191, 191, 191};
constexpr Rgb kAxisBand{230, 230, 230};
constexpr Rgb kGrid{83, 83, 83};
constexpr Rgb kStrike{128, 128, 128};

Rgb CellInterior(const ScheduleRow& row) {
    return row.greyed ? kGrey : kWhite;
}

void HourGrid(Canvas& canvas, const Rect& r, const ChartState& state) {
    // Draws the inner hour lines and leaves out both ends: for 6 to 10 o'clock h runs from 1 to 3.
    // With hourlyWidth 240 they lie 10, 20 and 30 px right of the axis start at 176.
    for (int h = 1; h <= state.endHour - state.startHour - 1; ++h) {
        const int x = r.l + 176 + state.hourlyWidth * h / 24;
        canvas.Line(x, r.t, x, r.b, kGrid, true);
    }
}

}  // namespace

// Paints the empty day cells for the whole range first, then lays the schedule's own days over
// them. A row with no key, no record or no range start therefore still shows its grid.
void DrawItemTimeChartDaily(Canvas& canvas, const Rect& r, const ChartState& state,
                            DocumentOps& doc, const ScheduleRow& row) {
    const int w = state.dayWidth;
    const int days = state.RangeDays();
    // Both ends are included, so a RangeDays of 6 gives seven cells.
    for (int i = 0; i <= days; ++i) {
        const Rect cell{r.l + w * i + 1, r.t, r.l + w * (i + 1) + 1, r.b};
        canvas.Fill(cell, kBlack);
        const Rect inner{cell.l, cell.t, cell.r - 1, cell.b - 3};
        canvas.Fill(inner, CellInterior(row));
        if (row.struck) {
            canvas.Line(inner.r - 1, inner.t, inner.l - 1, inner.b, kStrike);
        }
    }
    if (row.scheduleKey.empty()) {
        return;
    }
    const CScheduleInfo* info = doc.FindScheduleInfo(row.scheduleKey);
    if (!info || !ChartState::IsSet(state.RangeStart())) {
        return;
    }
    const int64_t start = state.RangeStart().SerialSeconds();
    for (const CScheduleDayEntry& day : info->Days) {
        // Default entries have no place of their own on the date axis, and an invalid date must
        // not reach the DateTime built below.
        if (day.IsDefault || !os::IsValidCivilDate(day.Year, day.Month, day.Day)) {
            continue;
        }
        const os::DateTime date(day.Year, day.Month, day.Day);
        // Whole days from the range start give the column: three days after the start with a day
        // width of 50, x is r.l + 151, the left edge of the cell painted for i = 3.
        const int64_t k = (date.SerialSeconds() - start) / 86400;
        // Compares seconds instead of k, because the division rounds towards zero and a date less
        // than a day before the start would also give 0. A date equal to the range end is kept.
        if (date.SerialSeconds() < start ||
            date.SerialSeconds() > state.RangeEnd().SerialSeconds()) {
            continue;
        }
        const int x = r.l + w * int(k) + 1;
        const Rect cell{x, r.t, x + w - 1, r.b - 3};
        // The tag colour fills the cell and the interior is then painted smaller, which leaves a
        // coloured frame round the timetable's name.
        canvas.Fill(cell, TagColour(day.TimetableTag));
        canvas.Fill({cell.l + 2, cell.t + 2, cell.r - 2, cell.b - 3}, CellInterior(row));
        canvas.Text(cell, day.TimetableName, kBlack,
                    kTextCentre | kTextVCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis);
    }
}

// Builds the cell from the outside in: black edge, frame in the timetable's tag colour, white
// interior. A null timetable gets a white frame and the text for none, unless the row is struck,
// which ends the painting before any text.
void DrawItemTimetableCell(Canvas& canvas, const Rect& r, const CTimetableInfo* timetable,
                           const ScheduleRow& row) {
    canvas.Fill(r, kBlack);
    canvas.Fill({r.l, r.t, r.r - 1, r.b - 3}, timetable ? TagColour(timetable->Tag) : kWhite);
    const Rect inner{r.l + 2, r.t + 2, r.r - 3, r.b - 6};
    canvas.Fill(inner, kWhite);
    if (row.struck) {
        canvas.Line(r.r - 3, r.t, r.l - 1, r.b - 4, kStrike);
        return;
    }
    if (!timetable) {
        canvas.Text(r, Text(IDS_NONE), kBlack, kSingleLine | kTextVCentre);
        return;
    }
    if (timetable->Name.empty()) {
        return;
    }
    // Paints the interior again so that a confirmed row turns grey inside its coloured frame. It
    // has to come before the texts, which it would otherwise cover.
    if (row.scheduleView) {
        canvas.Fill(inner, CellInterior(row));
    }
    canvas.Text({inner.l, inner.t + 8, inner.r, inner.b}, timetable->Name, kBlack, kSingleLine);
    const int* s = timetable->EarliestStart;
    const int* e = timetable->LatestEnd;
    // Any -1 among the hours and minutes means the time is not known, so the line is left out as a
    // whole.
    if (s[0] != -1 && s[1] != -1 && e[0] != -1 && e[1] != -1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "[ %d:%02d - %d:%02d ]", s[0], s[1], e[0], e[1]);
        canvas.Text({inner.l, inner.t + 24, inner.r, inner.b}, buf, kBlack, kSingleLine);
    }
}

// Paints the hour axis, the timetable cell of the current date and then the program bars. The cell
// takes the first 160 px, and the axis interior starts at 176.
void PaintScheduleHourly(Canvas& canvas, const Rect& r, const ChartState& state, DocumentOps& doc,
                         const ScheduleRow& row) {
    // Each fill lies inside the one before, so what remains of black and grey forms the borders
    // beside the axis. The 17 and 18 px on the right keep the axis clear of the row's end.
    canvas.Fill({r.l + 161, r.t, r.r, r.b}, kBlack);
    canvas.Fill({r.l + 161, r.t, r.r, r.t + 45}, kGrey);
    canvas.Fill({r.l + 175, r.t, r.r - 17, r.t + 45}, kBlack);
    canvas.Fill({r.l + 176, r.t, r.r - 18, r.t + 45}, row.greyed ? kGrey : kAxisBand);
    // The cell is drawn once, with the day's timetable when there is one: an
    // empty cell under it would only be painted over.
    const CTimetableInfo* timetable = nullptr;
    if (!row.scheduleKey.empty()) {
        if (doc.FindScheduleInfo(row.scheduleKey)) {
            timetable = doc.GetTimetableAt(row.scheduleKey, state.CurrentDate());
        } else {
            theLog().Error("CTimeChartListCtrl::DrawItemTimeChartHourly() pScheduleRecord==NULL");
        }
    }
    const Rect cell{r.l, r.t, r.l + 160, r.b};
    DrawItemTimetableCell(canvas, cell, timetable, row);
    // Drawn before the null test so that a row without a timetable still has its hour lines.
    HourGrid(canvas, r, state);
    if (!timetable) {
        return;
    }
    for (const CTimetableItem& item : timetable->Items) {
        const ProgramSpan span =
            ProgramSpanX(item, r.l, state.startHour, state.endHour, state.hourlyWidth);
        if (!span.visible) {
            continue;
        }
        const Rgb colour = TagColour(item.ProgramTag);
        // Where programs overlap, the later one in the list covers the earlier, whereas
        // ProgramUnderMinute picks the first match.
        const Rect bar{span.x0, r.t, span.x1, r.b - 3};
        canvas.Fill(bar, colour);
        canvas.Text(bar, item.ProgramName, ProgramLabelColour(colour, row.greyed),
                    kSingleLine | kTextVCentre);
    }
    // The bars have covered the first grid, so it is drawn again to keep the hour lines visible
    // across them.
    HourGrid(canvas, r, state);
}

}  // namespace timechart
