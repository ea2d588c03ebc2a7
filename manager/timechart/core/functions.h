// What the selected panels allow: the function mask that the main view's
// buttons, the command states and every context menu of the chart read, and
// the terminal-type numbers with their per-type count array that each
// confirm and re-distribution narrows its selection with.
#pragma once

#include <string>
#include <vector>

#include "manager/timechart/core/rowmodel.h"
#include "manager/timechart/core/seams.h"

class CPanelStatus;

namespace timechart {

constexpr int FUNC_ASSIGN = 0x1;
constexpr int FUNC_CONFIRM = 0x2;
constexpr int FUNC_CLEAR = 0x4;
constexpr int FUNC_CANCEL_CONFIRMATION = 0x8;
constexpr int FUNC_IN_PROGRESS = 0x10;
constexpr int FUNC_REDISTRIBUTE = 0x20;
constexpr int FUNC_AUTOWATCH_OFF = 0x40;
constexpr int FUNC_AUTOWATCH_ON = 0x80;
constexpr int FUNC_CAPTURE_OFF = 0x100;
constexpr int FUNC_CAPTURE_ON = 0x200;
constexpr int FUNC_CONTENT_ASSIGNED = 0x400;
constexpr int FUNC_STOP_ASSIGNED = 0x800;
constexpr int FUNC_PULL_WAITING = 0x1000;

// The bits one panel allows in a view mode.
int PanelFunctions(const CPanelStatus& panel, int viewMode, DocumentOps& doc);
// The union over the selected rows (0 without a selection).
int GetEnabledFunctions(const RowModel& rows, int viewMode, DocumentOps& doc);
// Whether an xml kind's functions allow status watching: screen capture,
// monitor status, the playing program or PC status.
bool TakesStatusWatch(const XmlPluginCapabilities& caps);

// Terminal type numbers: 0 standard panels, 1..P the built-in pull kinds,
// P+1..P+X the xml kinds, P+X+1..P+X+F the full kinds.
int TerminalTypeOf(const CPanelStatus& panel, DocumentOps& doc);
int TerminalTypeCount(DocumentOps& doc);
// The built-in pull kind's and the xml kind's one-based numbers of a type
// (0 when it is not of that kind), and whether it is a full kind.
int PullKindOfType(int type, DocumentOps& doc);
int XmlKindOfType(int type, DocumentOps& doc);
bool IsFullKindType(int type, DocumentOps& doc);
// How full-kind plug-in panels count in a terminal-type step: never (a
// re-distribution never reaches them), for schedules only, or as a type of
// their own whatever the content (the confirms of break-in programs, scroll
// messages and viewer updates, which then end when that type is chosen).
enum class FullKinds { Never, Schedules, OwnType };
// Whether a panel of that type can take the content of the view mode
// (1 schedule, 6 break-in program, 7 scroll message, 8 viewer update).
bool TypeTakesContent(const CPanelStatus& panel, int viewMode, DocumentOps& doc,
                      FullKinds fullKinds = FullKinds::Schedules);
// The per-type count array of the selected panels for the view mode.
std::vector<int> CountTerminalTypes(const RowModel& rows, int viewMode, DocumentOps& doc,
                                    FullKinds fullKinds = FullKinds::Schedules);

// The message of the terminal-type dialog for the view mode ("" for 1).
std::string SelectTypeMessage(int viewMode);

// Narrows the selection to one terminal type: counts the types, asks the
// operator to choose when two or more are present (false on Cancel, the
// selection unchanged), deselects the rows of every other type and of
// panels that cannot take the content, and returns the chosen type number,
// or -1 when nothing is left.
int SelectTerminalType(RowModel& rows, int viewMode, DocumentOps& doc, Dialogs& dialogs,
                       FullKinds fullKinds = FullKinds::Schedules);

}  // namespace timechart
