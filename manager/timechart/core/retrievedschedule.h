// The retrieved-schedule row's box: what the viewer last sent back, or how
// its retrieval stands.
#pragma once

#include <string>

#include "manager/timechart/core/canvas.h"
#include "manager/timechart/core/seams.h"

class CPanelStatus;

namespace timechart {

constexpr Rgb kRetrieveIdle{64, 64, 64};
constexpr Rgb kRetrieveRunning{0, 0, 192};
constexpr Rgb kRetrieveLate{255, 0, 0};

// The box in `rect` (the row's first 160 px); a null panel draws nothing.
void DrawItemPanelScheduleBox(Canvas& canvas, const Rect& rect, DocumentOps& doc,
                              const CPanelStatus* panel, const os::DateTime& now);

// The click on the box: the status text (after "[Retrieve status] ") and,
// when `popupBody` is set, the message popup to show with that body.
struct RetrieveClick {
    std::string status;
    bool popup = false;
    std::string popupBody;
};
RetrieveClick RetrieveBoxClick(DocumentOps& doc, const CPanelStatus& panel,
                               const os::DateTime& now);

}  // namespace timechart
