// The schedule chart's row painters: the schedule box of the schedule view
// and the retrieved-schedule box. They never change the document: a
// vanished assigned schedule is only reported, and the window drops it after
// the paint pass.
#pragma once

#include <string>

#include "manager/timechart/core/canvas.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/seams.h"

class CPanelStatus;
struct CTimetableInfo;

namespace timechart {

constexpr Rgb kBoxSelected{255, 220, 177};
constexpr Rgb kBoxConfirmed{191, 191, 191};
constexpr Rgb kBoxNormal{218, 220, 230};

// The schedule shown in a schedule-view row: the distributed one once
// confirmed, else the assigned one.
const std::string& ShownScheduleFile(const CPanelStatus& panel);

struct BoxPaint {
    // The row's assigned schedule file no longer exists: the caller drops
    // the missing assignments once after the paint pass.
    bool missingAssignment = false;
};

// The left box of a schedule-view row in `rect` (the row's first 160 px).
// A null panel logs and paints nothing.
BoxPaint PaintScheduleBox(Canvas& canvas, const Rect& rect, DocumentOps& doc,
                          const CPanelStatus* panel, bool selected);

// A panel whose viewer cannot send its schedule back: a full-kind plug-in,
// or a plug-in panel type without the retrieval capability.
bool CannotReportSchedule(DocumentOps& doc, const CPanelStatus& panel);

// What the day and hour painters need of a row.
struct ScheduleRow {
    std::string scheduleKey;  // the shown (mode 1) or retrieved (mode 9) schedule
    bool greyed = false;      // schedule view, confirmed row
    bool struck = false;      // retrieved-schedule view, the panel cannot report
    bool scheduleView = true;
};
// The row of a panel in the schedule view (mode 1) or the retrieved-schedule
// view (otherwise).
ScheduleRow ScheduleRowOf(DocumentOps& doc, const CPanelStatus& panel, bool scheduleView);

// The day cells right of the box; `rect` starts at the row's x 160. The
// schedule is only looked up here: the box painter loaded it.
void DrawItemTimeChartDaily(Canvas& canvas, const Rect& rect, const ChartState& state,
                            DocumentOps& doc, const ScheduleRow& row);
// The timetable cell and the hour axis with the programs of the day.
void PaintScheduleHourly(Canvas& canvas, const Rect& rect, const ChartState& state,
                         DocumentOps& doc, const ScheduleRow& row);
// The 160 px timetable cell; null shows "None".
void DrawItemTimetableCell(Canvas& canvas, const Rect& rect, const CTimetableInfo* timetable,
                           const ScheduleRow& row);

// The colour a schedule or timetable editor stored in a record's tag.
Rgb TagColour(int tag);

}  // namespace timechart
