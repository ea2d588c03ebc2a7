// The schedule chart's decisions that need no window: where a program lies on
// the hour axis and in what colour it is labelled, which program a minute
// falls on, the status-bar texts of a click, the box menu's items, the
// retrieved-schedule lateness rule and the display interval rule.
#pragma once

#include <string>
#include <vector>

#include "manager/core/commandids.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/canvas.h"
#include "os/datetime.h"

namespace timechart {

// Minutes of the day of a program's start and end (seconds ignored).
int StartMinuteOf(const CTimetableItem& item);
int EndMinuteOf(const CTimetableItem& item);

// The first program of the timetable whose start <= minute <= end (both ends
// count); null when none.
const CTimetableItem* ProgramUnderMinute(const CTimetableInfo& timetable, int minute);

// A program's span on the hour axis of a row whose chart part starts at
// `left`: clipped to the shown hours, empty (`visible` false) when it lies
// wholly outside them. A program ending at the start hour keeps zero width.
struct ProgramSpan {
    bool visible = false;
    int x0 = 0, x1 = 0;
};
ProgramSpan ProgramSpanX(const CTimetableItem& item, int left, int startHour, int endHour,
                         int hourlyWidth);

// The label colour over a program's colour: grey in a confirmed row of the
// schedule view, white over dark colours (luminance below 80), else black.
Rgb ProgramLabelColour(Rgb fill, bool confirmedRow);

// " (h:mm - h:mm)" of a program.
std::string ProgramTimeText(const CTimetableItem& item);

// Status-bar texts of a click on the box, a timetable and a program; a null
// timetable or program gives the caption alone.
std::string ScheduleClickText(int scheduleState, const std::string& assignedName,
                              const std::string& confirmedName);
std::string TimetableClickText(const CTimetableInfo* timetable);
std::string ProgramClickText(const CTimetableItem* program);
std::string RetrieveStatusClickText(const std::string& statusText);

// A pull viewer waited for by a schedule retrieval counts as late once the
// limit in whole minutes has passed since its next access. This rule is the
// retrieved-schedule row's own; the progress rows keep theirs.
bool IsRetrieveWaitLate(const os::DateTime& nextAccess, const os::DateTime& now, int limitMinutes);

// The display interval: the start hour must lie below the end hour.
bool IsTimeSpanValid(int startHour, int endHour);

// A menu as the chart shows it: id 0 is a separator.
// A menu as data: id 0 is a separator; kSubmenuBegin opens a popup titled
// `text`, kSubmenuEnd closes it.
struct MenuItem {
    int id = 0;
    const char* text = "";
    bool enabled = true;
    bool checked = false;
};
constexpr int kSubmenuBegin = -1;
constexpr int kSubmenuEnd = -2;
using MenuItems = std::vector<MenuItem>;

constexpr int ID_OPEN_SCHEDULE_EDITOR = 32859;
constexpr int ID_MENU_ASSIGN_SCHEDULE = 32774;
constexpr int ID_MENU_CLEAR_SCHEDULE = 32775;
constexpr int ID_CANCEL_CONFIRMATION = 32786;
constexpr int ID_COPY_SCHEDULE = 32866;
constexpr int ID_PASTE_SCHEDULE = 32867;
using marvik::ID_STOP_WAITING;
constexpr int ID_OPEN_TIMETABLE_EDITOR = 32829;
constexpr int ID_OPEN_PROGRAM_EDITOR = 32832;
constexpr int ID_PREVIEW_PROGRAM = 32833;
constexpr int ID_RETRIEVE_SCHEDULE = 32863;
using marvik::ID_STOP_WAITING_RETRIEVE;

// Shows a menu at the mouse and returns the chosen id, 0 when none was
// chosen. The window layer builds it as a popup menu; tests choose.
class MenuHost {
public:
    virtual ~MenuHost() = default;
    virtual int TrackMenu(const MenuItems& items) = 0;
};

// Menu 134, the schedule box: `editorFile` is the schedule the editor would
// open ("" greys it); `mask` the enabled functions of the selection.
MenuItems ScheduleBoxMenu(const std::string& editorFile, int mask, bool canCopy, bool canPaste);
// Menu 243, a timetable: its editor is greyed in a confirmed row.
MenuItems TimetableMenu(bool confirmedRow);
// Menu 244, a program: its editor is greyed in a confirmed row, the preview
// stays.
MenuItems ProgramMenu(bool confirmedRow);
// Menu 7007, the retrieved-schedule box.
MenuItems RetrieveMenu(int mask, bool canRetrieve);

}  // namespace timechart
