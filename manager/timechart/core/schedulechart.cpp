/*
 * Holds the chart's window-free calculations: minutes of the day turned into pixel spans, label
 * colours, click texts, the lateness test and the context menus as data. The functions keep no
 * state and work from their arguments and the text table. StartMinuteOf and EndMinuteOf are the
 * common base for hit testing and for ProgramSpanX, so both use the same minutes. The menu
 * builders choose entries and their enabled state from function masks and flags passed in by the
 * caller.
 */
#include "manager/timechart/core/schedulechart.h"

#include <algorithm>
#include <cstdio>

#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/texts.h"

namespace timechart {

int StartMinuteOf(const CTimetableItem& item) {
    return item.StartHour * 60 + item.StartMinute;
}

int EndMinuteOf(const CTimetableItem& item) {
    return item.EndHour * 60 + item.EndMinute;
}

const CTimetableItem* ProgramUnderMinute(const CTimetableInfo& timetable, int minute) {
    for (const CTimetableItem& item : timetable.Items) {
        // Both ends count, so where one program ends at 10:00 and the next starts then, minute 600
        // belongs to whichever comes first in the list.
        if (StartMinuteOf(item) <= minute && minute <= EndMinuteOf(item)) {
            return &item;
        }
    }
    return nullptr;
}

ProgramSpan ProgramSpanX(const CTimetableItem& item, int left, int startHour, int endHour,
                         int hourlyWidth) {
    const int first = startHour * 60;
    const int last = endHour * 60;
    int s = StartMinuteOf(item);
    int e = EndMinuteOf(item);
    ProgramSpan span;
    if (e < first || s > last) {
        return span;
    }
    s = std::max(s, first);
    e = std::min(e, last);
    // hourlyWidth is the width of 24 hours. At 1440 px a minute is one pixel, so with left 0 and a
    // start hour of 6, a program from 9:00 to 10:30 runs from 177 + 180 = 357 to 177 + 270 = 447.
    span.visible = true;
    // 64-bit products: a wide hour axis times a day of minutes stays exact.
    span.x0 = left + 177 + int(int64_t(s - first) * hourlyWidth / 1440);
    span.x1 = left + 177 + int(int64_t(e - first) * hourlyWidth / 1440);
    return span;
}

Rgb ProgramLabelColour(Rgb fill, bool confirmedRow) {
    if (confirmedRow) {
        return Rgb{128, 128, 128};
    }
    // Green weighs most and blue least: pure blue gives 29 and pure red 76, so both get white
    // text, while pure green gives 149 and gets black.
    const int luminance = int(0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b);
    return luminance < 80 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

std::string ProgramTimeText(const CTimetableItem& item) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%d:%02d - %d:%02d)", item.StartHour, item.StartMinute,
                  item.EndHour, item.EndMinute);
    return buf;
}

std::string ScheduleClickText(int scheduleState, const std::string& assignedName,
                              const std::string& confirmedName) {
    if (scheduleState == 2) {
        return FormatText(IDS_CLICK_SCHEDULE_CONFIRMED, {confirmedName});
    }
    return FormatText(IDS_CLICK_SCHEDULE, {assignedName});
}

std::string TimetableClickText(const CTimetableInfo* timetable) {
    return Text(IDS_CLICK_TIMETABLE) + (timetable ? timetable->Name : std::string());
}

std::string ProgramClickText(const CTimetableItem* program) {
    std::string text = Text(IDS_CLICK_PROGRAM);
    if (program) {
        text += program->ProgramName + ProgramTimeText(*program);
    }
    return text;
}

std::string RetrieveStatusClickText(const std::string& statusText) {
    return Text(IDS_CLICK_RETRIEVE_STATUS) + statusText;
}

bool IsRetrieveWaitLate(const os::DateTime& nextAccess, const os::DateTime& now, int limitMinutes) {
    // An unset or invalid next access, or one before the year 2000, never counts as late, since
    // there is no meaningful time to measure from.
    if (!nextAccess.IsValid() || nextAccess.Year() < 2000 || !now.IsValid()) {
        return false;
    }
    // The division drops started minutes: with a limit of 10, a wait of 9 minutes 59 seconds gives
    // 9 and is not late, while exactly 10 minutes is. A next access still ahead gives zero or
    // less.
    const int64_t minutes = (now.SerialSeconds() - nextAccess.SerialSeconds()) / 60;
    return minutes >= limitMinutes;
}

bool IsTimeSpanValid(int startHour, int endHour) {
    return startHour < endHour;
}

MenuItems ScheduleBoxMenu(const std::string& editorFile, int mask, bool canCopy, bool canPaste) {
    MenuItems items = {
        {ID_OPEN_SCHEDULE_EDITOR, "Open with &Schedule Editor...", !editorFile.empty()},
        {},
        {ID_MENU_ASSIGN_SCHEDULE, "&Assign Schedule...", (mask & FUNC_ASSIGN) != 0},
        {ID_MENU_CLEAR_SCHEDULE, "&Clear Schedule", (mask & FUNC_CLEAR) != 0},
        {ID_CANCEL_CONFIRMATION, "Cancel Confirmation(&R)", (mask & FUNC_CANCEL_CONFIRMATION) != 0},
        {},
        {ID_COPY_SCHEDULE, "Copy(&Y)\tCtrl+C", canCopy},
        {ID_PASTE_SCHEDULE, "Paste(&E)\tCtrl+V", canPaste},
    };
    // The stop entry and its separator are added together, so the menu does not end in a bare
    // separator when no pull viewer is awaited.
    if (mask & FUNC_PULL_WAITING) {
        items.push_back({});
        items.push_back({ID_STOP_WAITING, "Stop waiting for access from viewers(&C)...", true});
    }
    return items;
}

MenuItems TimetableMenu(bool confirmedRow) {
    return {{ID_OPEN_TIMETABLE_EDITOR, "Open with &Timetable Editor ...", !confirmedRow}};
}

MenuItems ProgramMenu(bool confirmedRow) {
    // The preview stays enabled in a confirmed row, where opening the editor is blocked.
    return {{ID_OPEN_PROGRAM_EDITOR, "Open with &Program Editor ...", !confirmedRow},
            {ID_PREVIEW_PROGRAM, "Pre&view Program ...", true}};
}

MenuItems RetrieveMenu(int mask, bool canRetrieve) {
    MenuItems items = {{ID_RETRIEVE_SCHEDULE, "Retrieve Schedule(&G)", canRetrieve}};
    // As in ScheduleBoxMenu, but with the retrieval's own command id, so that the caller can tell
    // which wait to stop.
    if (mask & FUNC_PULL_WAITING) {
        items.push_back({});
        items.push_back(
            {ID_STOP_WAITING_RETRIEVE, "Stop waiting for access from viewers(&C)...", true});
    }
    return items;
}

}  // namespace timechart
