/*
 * Paints the state of a panel's schedule retrieval as a small box and turns a click on that box
 * into status and popup texts. Both entry points first ask RetrievedInfo for the result's
 * schedule, and a schedule that is found wins over whatever the request state says. Without one
 * they test idle, failed, running and waiting in the same order, so the box and its click text
 * follow the same case. Nothing is kept between calls: the panel supplies the request fields and
 * the DocumentOps the schedule records.
 */
#include "manager/timechart/core/retrievedschedule.h"

#include <cstdio>

#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/schedulepainters.h"
#include "manager/timechart/core/texts.h"
#include "shared/prompt.h"

namespace timechart {
namespace {

constexpr unsigned kLine = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;

// Reloads the record before looking it up, so the caller gets the result of that reload rather
// than an earlier lookup. Null means either that no result file is named or that no record was
// found for it.
const CScheduleInfo* RetrievedInfo(DocumentOps& doc, const CPanelStatus& panel) {
    if (panel.DataRequestResult.empty()) {
        return nullptr;
    }
    doc.ReloadScheduleInfo(panel.DataRequestResult);
    return doc.FindScheduleInfo(panel.DataRequestResult);
}

// The text's own widths (%4d, %2d, %02d) are applied here: the shared
// formatter only places arguments, and reads "%4" and "%2" as numbered ones.
std::string RetrieveDateText(const os::DateTime& d) {
    char year[16], hour[8], minute[8];
    std::snprintf(year, sizeof year, "%4d", d.Year());
    std::snprintf(hour, sizeof hour, "%2d", d.Hour());
    std::snprintf(minute, sizeof minute, "%02d", d.Minute());
    std::string format = Text(IDS_RETRIEVE_DATE);
    // Drops the widths by replacing three characters with two: "%4d" becomes "%d", while the
    // padded year is passed as the argument. "%02d" is not matched, because its zero stands
    // between the percent sign and the 2.
    for (const char* width : {"%4d", "%2d"}) {
        for (size_t at = format.find(width); at != std::string::npos; at = format.find(width, at)) {
            format.replace(at, 3, "%d");
        }
    }
    return prompt::FormatText(
        format, {year, std::to_string(d.Month()), std::to_string(d.Day()), hour, minute});
}

// A finished request whose file does not load shows as if none had been
// made, as an idle one does.
bool Idle(const CPanelStatus& panel) {
    return panel.DataRequestState == COMMAND_STATE_NONE ||
           panel.DataRequestState == COMMAND_STATE_FINISHED;
}

}  // namespace

void DrawItemPanelScheduleBox(Canvas& canvas, const Rect& r, DocumentOps& doc,
                              const CPanelStatus* panel, const os::DateTime& now) {
    if (!panel) {
        return;
    }
    canvas.Fill(r, kBlack);
    // The white area stops 1 px short on the right and 3 px short at the bottom, which leaves the
    // black fill showing as the box's edge.
    canvas.Fill({r.l, r.t, r.r - 1, r.b - 3}, kWhite);
    const Rect text{r.l + 4, r.t + 2, r.r - 3, r.b - 3};
    auto two = [&](int firstOffset, const std::string& a, const std::string& b, Rgb colour) {
        canvas.Text({text.l, text.t + firstOffset, text.r, text.b}, a, colour, kLine);
        canvas.Text({text.l, text.t + firstOffset + 16, text.r, text.b}, b, colour, kLine);
    };
    auto one = [&](const std::string& a, Rgb colour) {
        canvas.Text(text, a, colour, kLine | kTextVCentre);
    };
    if (const CScheduleInfo* info = RetrievedInfo(doc, *panel)) {
        two(6, info->Name, RetrieveDateText(panel->DataRequestDate), kBlack);
        return;
    }
    if (Idle(*panel)) {
        // A panel that cannot report schedules is tested first, so it gets that message even if it
        // carries a request date.
        if (CannotReportSchedule(doc, *panel)) {
            two(7, Text(IDS_RETRIEVE_NOT_SUPPORTED_1), Text(IDS_RETRIEVE_NOT_SUPPORTED_2),
                kRetrieveIdle);
        } else if (!ChartState::IsSet(panel->DataRequestDate)) {
            one(Text(IDS_RETRIEVE_NONE), kRetrieveIdle);
        } else {
            two(6, Text(IDS_RETRIEVE_NO_SCHEDULE), RetrieveDateText(panel->DataRequestDate),
                kRetrieveIdle);
        }
    } else if (panel->DataRequestState == COMMAND_STATE_FAILED) {
        two(6, Text(IDS_RETRIEVE_ERROR), panel->DataRequestMessage, kRetrieveLate);
    } else if (!panel->IsPull()) {
        // Any state left here is neither idle nor failed. A panel that is not pull shows as
        // running; a pull panel is still awaited, and turns red once its next access is overdue.
        one(Text(IDS_RETRIEVE_RUNNING), kRetrieveRunning);
    } else {
        const bool late = IsRetrieveWaitLate(panel->NextAccessTime, now, doc.PullWarningMinutes());
        one(Text(IDS_RETRIEVE_WAITING), late ? kRetrieveLate : kRetrieveRunning);
    }
}

RetrieveClick RetrieveBoxClick(DocumentOps& doc, const CPanelStatus& panel,
                               const os::DateTime& now) {
    RetrieveClick click;
    if (const CScheduleInfo* info = RetrievedInfo(doc, panel)) {
        click.status = info->Name + " " + RetrieveDateText(panel.DataRequestDate);
    } else if (Idle(panel)) {
        click.status = Text(IDS_RETRIEVE_NONE);
    } else if (panel.DataRequestState == COMMAND_STATE_FAILED) {
        click.status = Text(IDS_RETRIEVE_ERROR) + panel.DataRequestMessage;
        // The popup repeats the whole error, since the message comes from the panel and can be
        // longer than the status text shows well.
        click.popup = true;
        click.popupBody = click.status;
    } else if (!panel.IsPull()) {
        click.status = Text(IDS_RETRIEVE_RUNNING);
    } else {
        const std::string next = FormatNextAccess(&panel);
        const std::string delay = FormatAccessDelay(&panel, true, now);
        click.status = Text(IDS_RETRIEVE_WAITING) + "   " + next + delay;
        click.popup = true;
        click.popupBody = next + delay;
    }
    return click;
}

}  // namespace timechart
