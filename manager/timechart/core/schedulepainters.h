// The schedule chart's row painters: the schedule box of the schedule view
// and the retrieved-schedule box. They never change the document: a
// vanished assigned schedule is only reported, and the window drops it after
// the paint pass.
#pragma once

#include "manager/timechart/core/canvas.h"
#include "manager/timechart/core/seams.h"

class CPanelStatus;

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

}  // namespace timechart
