#include "manager/timechart/core/schedulepainters.h"

#include <cstdio>

#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/texts.h"
#include "os/fileio.h"
#include "shared/dailylog.h"

namespace timechart {
namespace {

constexpr unsigned kSingleLine = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;

std::string PeriodText(const CScheduleInfo& info) {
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
    if (panel.Schedule.State == SCHEDULE_STATE_REQUESTED && !panel.Schedule.RequestedFile.empty()) {
        return panel.Schedule.RequestedFile;
    }
    return panel.Schedule.File;
}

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
    if (schedule.State == SCHEDULE_STATE_ASSIGNED && !schedule.File.empty() &&
        !os::PathExists(schedule.File)) {
        // Reported, not dropped here: the window drops it after the pass and
        // repaints, so this row shows the assignment gone a moment later.
        result.missingAssignment = true;
        return result;
    }
    const Rect& r = rect;
    canvas.Fill(r, kBlack);
    canvas.Fill({r.l, r.t, r.r - 1, r.b - 3}, selected    ? kBoxSelected
                                              : confirmed ? kBoxConfirmed
                                                          : kBoxNormal);
    if (!name.empty()) {
        const std::string& key = ShownScheduleFile(*panel);
        doc.ReloadScheduleInfo(key);
        const CScheduleInfo* info = doc.FindScheduleInfo(key);
        if (!info) {
            theLog().Error("CTimeChartListCtrl::DrawItemScheduleBox() pScheduleRecord==NULL");
            return result;
        }
        name = info->Name;
        canvas.Text(
            confirmed ? Rect{r.l + 24, r.t + 10, r.r - 6, r.b} : Rect{r.l, r.t + 10, r.r, r.b},
            name, kBlack, kSingleLine);
        canvas.Text({r.l, r.t + 26, r.r, r.b}, PeriodText(*info), kBlack, kSingleLine);
    }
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

}  // namespace timechart
