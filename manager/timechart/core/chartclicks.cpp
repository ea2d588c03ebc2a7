// The clicks, context menus and double clicks on the rows of the schedule
// view and the retrieved-schedule view.
#include "manager/core/interruptpackages.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/progressclicks.h"
#include "manager/timechart/core/progressmenus.h"
#include "manager/timechart/core/retrievedschedule.h"
#include "manager/timechart/core/schedulepainters.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"

namespace timechart {
namespace {

// These must match the numbers HitTestArea returns. Their order matters too: some handlers test
// for areas above the box, which turns away 3 and 4 but lets 2 and lower numbers through.
constexpr int kAreaBox = 2;
constexpr int kAreaTimetable = 3;
constexpr int kAreaCells = 4;

}  // namespace

// With three rows, 0 to 2 pass while -1 and 3 fail. The sign is tested before the cast, as a
// negative number would turn into a huge unsigned one.
bool CTimeChartModel::IsRow(int row) const {
    return row >= 0 && size_t(row) < m_rows.Count();
}

// Null has three causes: a row outside the list, an empty list entry, or an item for which the
// document finds no panel. Callers therefore have to test the result even after IsRow has
// succeeded.
CPanelStatus* CTimeChartModel::PanelOfRow(int row) {
    if (!IsRow(row)) {
        return nullptr;
    }
    CPanelItem* item = m_rows.ItemAt(size_t(row));
    return item ? m_seams.doc.FindPanel(item) : nullptr;
}

// Only posts the request; the cancelling itself is left to the window's handler. Without a window
// nothing happens.
void CTimeChartModel::StopWaitingForAccess() {
    if (m_window) {
        m_window->PostMessage(WM_CANCEL_FILE, 0, 0);
    }
}

// Kinds count from 1 and the array from 0, so kind 5 is found at index 4. The answers depend on
// the selection, so they are asked for afresh each time a menu needs them.
std::array<bool, 5> CTimeChartModel::AssignableSystemFileKinds() {
    std::array<bool, 5> can{};
    for (int kind = 1; kind <= 5; ++kind) {
        can[size_t(kind - 1)] = m_actions->CanAssignSystemFile(kind);
    }
    return can;
}

// Without a menu provider the result is 0, the same value the callers treat as no choice made.
int CTimeChartModel::TrackMenu(const MenuItems& items) {
    return m_menus ? m_menus->TrackMenu(items) : 0;
}

// Picks the handler by the current view mode. The handlers return early in many cases, so the
// refresh timer is restarted here, after them, and therefore after every click, even one that hit
// nothing or came in a mode without a handler.
void CTimeChartModel::OnChartClick(const ChartPoint& p) {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        OnClickScheduleChart(p);
    } else if (mode == VIEWMODE_PANEL_SCHEDULE) {
        OnClickPanelSchedule(p);
    } else if (mode == VIEWMODE_DELIVERY_STATUS) {
        OnClickDeliveryStatus(p);
    } else if (mode == VIEWMODE_INTERRUPT) {
        OnClickInterruptProgress(p);
    } else if (mode == VIEWMODE_TELOP) {
        OnClickTelopProgress(p);
    } else if (mode == VIEWMODE_UPDATER) {
        OnClickUpdaterProgress(p);
    } else if (mode == VIEWMODE_PANEL_INFO) {
        OnClickPanelInfo(p);
    } else if (mode == VIEWMODE_STATUS_LIST) {
        OnClickStatusList(p);
    }
    RestartRefreshTimer();
}

void CTimeChartModel::ShowPopupText(Popup which, const ChartPoint& p, const std::string& text) {
    if (!m_popups) {
        return;
    }
    // A popup that is already open keeps its place and only gets new text; only a hidden one is
    // moved next to the click.
    if (!m_popups->IsVisible(which)) {
        m_popups->PlaceNear(which, p.clientX, p.clientY);
    }
    // The title is the item's name, or empty when the row is out of range or has no item.
    const CPanelItem* item = IsRow(p.row) ? m_rows.ItemAt(size_t(p.row)) : nullptr;
    m_popups->ShowText(which, text, item ? item->Name : std::string());
}

void CTimeChartModel::OnClickProgressRow(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    const int mode = ViewMode();
    const os::DateTime now = m_seams.clock.Now();
    // The delivery status view has its own column layout, so it needs its own hit test; the
    // progress views share the other one and pass the mode along to tell them apart.
    const CellClick click = mode == VIEWMODE_DELIVERY_STATUS
                                ? DeliveryStatusClick(*panel, HitTestDeliveryColumn(p.x), now)
                                : ProgressClick(mode, *panel, HitTestProgressColumn(p.x), now);
    // An unhandled click leaves both the status pane and any open popup as they were.
    if (!click.handled) {
        return;
    }
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, click.status);
    if (click.popup) {
        ShowPopupText(Popup::Message, p, click.popupBody);
    }
}

// The delivery status and panel information views have no branch here, so a right click there does
// no more than restart the refresh timer.
void CTimeChartModel::OnChartRightClick(const ChartPoint& p) {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        OnRClickScheduleChart(p);
    } else if (mode == VIEWMODE_PANEL_SCHEDULE) {
        OnRClickPanelSchedule(p);
    } else if (mode == VIEWMODE_INTERRUPT) {
        OnRClickInterruptChart(p);
    } else if (mode == VIEWMODE_TELOP) {
        OnRClickTelopChart(p);
    } else if (mode == VIEWMODE_UPDATER) {
        OnRClickUpdaterChart(p);
    } else if (mode == VIEWMODE_STATUS_LIST) {
        OnRClickStatusList(p);
    }
    RestartRefreshTimer();
}

// Of the views with a right-click menu, the retrieved-schedule view is the one without a
// double-click action; there only the timer is restarted.
void CTimeChartModel::OnChartDoubleClick(const ChartPoint& p) {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        OnDblClkScheduleChart(p);
    } else if (mode == VIEWMODE_INTERRUPT) {
        OnDblClkInterruptChart(p);
    } else if (mode == VIEWMODE_TELOP) {
        OnDblClkTelopChart(p);
    } else if (mode == VIEWMODE_UPDATER) {
        OnDblClkUpdaterChart(p);
    } else if (mode == VIEWMODE_STATUS_LIST) {
        OnDblClkStatusList(p);
    }
    RestartRefreshTimer();
}

// Right click and double click end in the same call; the last argument tells them apart, false
// here and true for the double click. A valid row is enough, its panel is not looked up.
void CTimeChartModel::OnRClickStatusList(const ChartPoint& p) {
    if (IsRow(p.row)) {
        m_actions->StatusListMenu(HitTestStatusColumn(p.x), false);
    }
}

void CTimeChartModel::OnDblClkStatusList(const ChartPoint& p) {
    if (IsRow(p.row)) {
        m_actions->StatusListMenu(HitTestStatusColumn(p.x), true);
    }
}

// Shared by the schedule view and the retrieved-schedule view, which differ only in the file they
// pass. The timetable column always means the current date. In the cells a daily scale turns x
// into a date, while other scales turn x into a minute of the current date. Other areas do
// nothing, so callers deal with the box first.
void CTimeChartModel::ClickChartCells(const ChartPoint& p, const std::string& scheduleFile) {
    const int area = m_state.HitTestArea(p.x);
    if (area == kAreaTimetable) {
        m_seams.main.SetStatusPaneText(
            kStatusPaneGroup,
            TimetableClickText(m_seams.doc.GetTimetableAt(scheduleFile, m_state.CurrentDate())));
    } else if (area == kAreaCells && m_state.scaleType == SCALE_DAILY) {
        m_seams.main.SetStatusPaneText(
            kStatusPaneGroup,
            TimetableClickText(m_seams.doc.GetTimetableAt(scheduleFile, m_state.HitTestDate(p.x))));
    } else if (area == kAreaCells) {
        const CTimetableInfo* timetable =
            m_seams.doc.GetTimetableAt(scheduleFile, m_state.CurrentDate());
        // Null covers both a date without a timetable and a minute at which no program is found;
        // the status text and the thumbnail treat the two alike.
        const CTimetableItem* program =
            timetable ? ProgramUnderMinute(*timetable, m_state.HitTestMinute(p.x)) : nullptr;
        // Set before the popup test, so the status pane follows the click even when there are no
        // popups.
        m_seams.main.SetStatusPaneText(kStatusPaneGroup, ProgramClickText(program));
        if (!m_popups) {
            return;
        }
        // Clicking a gap hides the thumbnail, which would otherwise go on showing the program
        // clicked before.
        if (!program) {
            m_popups->Hide(Popup::Thumbnail);
            return;
        }
        if (!m_popups->IsVisible(Popup::Thumbnail)) {
            m_popups->PlaceNear(Popup::Thumbnail, p.clientX, p.clientY);
        }
        m_popups->ShowImage(Popup::Thumbnail, program->ProgramPath, std::string());
    }
}

void CTimeChartModel::OnClickScheduleChart(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    if (m_state.HitTestArea(p.x) == kAreaBox) {
        const CScheduleSection& s = panel->Schedule;
        // The requested name falls back to the assigned one: with the name "A" and no requested
        // name, "A" is passed for both.
        m_seams.main.SetStatusPaneText(
            kStatusPaneGroup,
            ScheduleClickText(s.State, s.Name, s.RequestedName.empty() ? s.Name : s.RequestedName));
        return;
    }
    ClickChartCells(p, ShownScheduleFile(*panel));
}

void CTimeChartModel::OnRClickScheduleChart(const ChartPoint& p) {
    if (ViewMode() != VIEWMODE_SCHEDULE) {
        return;
    }
    const int area = m_state.HitTestArea(p.x);
    if (area == kAreaCells) {
        OnRClickScheduleCell(p);
        return;
    }
    // May be null. The timetable branch then gives up, but the box branch goes on, because most of
    // its commands do not need this row's panel.
    CPanelStatus* panel = PanelOfRow(p.row);
    if (area == kAreaTimetable) {
        if (!panel) {
            return;
        }
        const CTimetableInfo* timetable =
            m_seams.doc.GetTimetableAt(panel->Schedule.File, m_state.CurrentDate());
        if (!timetable) {
            return;
        }
        const bool confirmed = panel->Schedule.State == SCHEDULE_STATE_REQUESTED;
        // The menu call has to stand first in the condition: the menu also opens for a requested
        // schedule, and only the opening of the editor is held back.
        if (TrackMenu(TimetableMenu(confirmed)) == ID_OPEN_TIMETABLE_EDITOR && !confirmed) {
            m_actions->OpenTimetableEditor(timetable->Path);
        }
        return;
    }
    if (area != kAreaBox) {
        return;
    }
    // Left empty for a missing panel or a requested schedule. The menu is built from this value,
    // and the editor command below tests it again, so neither case can open the editor.
    const std::string file = panel && panel->Schedule.State != SCHEDULE_STATE_REQUESTED
                                 ? panel->Schedule.File
                                 : std::string();
    const MenuItems menu = ScheduleBoxMenu(
        file, GetEnabledFunctions(), m_actions->CanCopySchedule(), m_actions->CanPasteSchedule());
    // Apart from the editor, the commands are given neither row nor file. Assigning, clearing,
    // copying and pasting work on the selected rows, which need not be the same as the clicked
    // row.
    switch (TrackMenu(menu)) {
        case ID_OPEN_SCHEDULE_EDITOR:
            if (!file.empty()) {
                m_actions->OpenScheduleEditor(file);
            }
            break;
        case ID_MENU_ASSIGN_SCHEDULE:
            m_actions->AssignSchedule();
            break;
        case ID_MENU_CLEAR_SCHEDULE:
            m_actions->ClearSchedule();
            break;
        case ID_CANCEL_CONFIRMATION:
            m_actions->CancelScheduleDistribution();
            break;
        case ID_COPY_SCHEDULE:
            m_actions->CopySchedule();
            break;
        case ID_PASTE_SCHEDULE:
            m_actions->PasteSchedule();
            break;
        case ID_STOP_WAITING:
            StopWaitingForAccess();
            break;
        default:
            break;
    }
}

void CTimeChartModel::OnRClickScheduleCell(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    const bool confirmed = panel->Schedule.State == SCHEDULE_STATE_REQUESTED;
    const std::string& shown = ShownScheduleFile(*panel);
    if (m_state.scaleType == SCALE_DAILY) {
        const CTimetableInfo* timetable =
            m_seams.doc.GetTimetableAt(shown, m_state.HitTestDate(p.x));
        // The order of the tests counts: without a timetable no menu appears, and for a requested
        // schedule the menu appears but the editor stays closed.
        if (timetable && TrackMenu(TimetableMenu(confirmed)) == ID_OPEN_TIMETABLE_EDITOR &&
            !confirmed) {
            m_actions->OpenTimetableEditor(timetable->Path);
        }
        return;
    }
    const CTimetableInfo* timetable = m_seams.doc.GetTimetableAt(shown, m_state.CurrentDate());
    const CTimetableItem* program =
        timetable ? ProgramUnderMinute(*timetable, m_state.HitTestMinute(p.x)) : nullptr;
    if (!program) {
        return;
    }
    // Copied before the menu opens, so the path does not depend on the program entry still being
    // there when the operator has chosen.
    const std::string file = program->ProgramPath;
    // A requested schedule blocks editing the program but not previewing it.
    switch (TrackMenu(ProgramMenu(confirmed))) {
        case ID_OPEN_PROGRAM_EDITOR:
            if (!confirmed) {
                m_actions->OpenProgramEditor(file);
            }
            break;
        case ID_PREVIEW_PROGRAM:
            m_actions->PreviewProgram(file);
            break;
        default:
            break;
    }
}

void CTimeChartModel::OnDblClkScheduleChart(const ChartPoint& p) {
    if (!IsRow(p.row)) {
        return;
    }
    CPanelStatus* panel = PanelOfRow(p.row);
    const int area = m_state.HitTestArea(p.x);
    if (area == kAreaBox) {
        // A row without a panel, or a panel without a schedule file, leads to assigning. A file
        // already there is opened for editing instead, unless it is requested, in which case the
        // double click does nothing.
        if (!panel || panel->Schedule.File.empty()) {
            m_actions->AssignSchedule();
        } else if (panel->Schedule.State != SCHEDULE_STATE_REQUESTED) {
            m_actions->OpenScheduleEditor(panel->Schedule.File);
        }
        return;
    }
    if (!panel || panel->Schedule.State == SCHEDULE_STATE_REQUESTED) {
        return;
    }
    const std::string& assigned = panel->Schedule.File;
    // Both cases open a whole day's timetable and differ only in the date: the current one for the
    // timetable column, the one under the pointer for daily cells. On other scales the cells lead
    // to a single program instead.
    if (area == kAreaTimetable || (area == kAreaCells && m_state.scaleType == SCALE_DAILY)) {
        const os::DateTime day =
            area == kAreaTimetable ? m_state.CurrentDate() : m_state.HitTestDate(p.x);
        if (const CTimetableInfo* timetable = m_seams.doc.GetTimetableAt(assigned, day)) {
            m_actions->OpenTimetableEditor(timetable->Path);
        }
    } else if (area == kAreaCells) {
        const CTimetableInfo* timetable =
            m_seams.doc.GetTimetableAt(assigned, m_state.CurrentDate());
        const CTimetableItem* program =
            timetable ? ProgramUnderMinute(*timetable, m_state.HitTestMinute(p.x)) : nullptr;
        if (program) {
            m_actions->OpenProgramEditor(program->ProgramPath);
        }
    }
}

void CTimeChartModel::OnClickPanelSchedule(const ChartPoint& p) {
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel) {
        return;
    }
    // Outside the box the click works as in the schedule view, but on the file the panel returned
    // rather than the assigned one.
    if (m_state.HitTestArea(p.x) != kAreaBox) {
        ClickChartCells(p, panel->DataRequestResult);
        return;
    }
    const RetrieveClick click = RetrieveBoxClick(m_seams.doc, *panel, m_seams.clock.Now());
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, RetrieveStatusClickText(click.status));
    if (click.popup) {
        ShowPopupText(Popup::Message, p, click.popupBody);
    }
}

void CTimeChartModel::OnRClickPanelSchedule(const ChartPoint& p) {
    // Unlike the schedule view, which wants exactly the box, this also accepts areas numbered
    // below it; only the timetable column and the cells are excluded.
    if (!IsRow(p.row) || m_state.HitTestArea(p.x) > kAreaBox) {
        return;
    }
    switch (TrackMenu(RetrieveMenu(GetEnabledFunctions(), m_actions->CanRetrieveSchedule()))) {
        case ID_RETRIEVE_SCHEDULE:
            m_actions->RetrieveSchedule();
            break;
        case ID_STOP_WAITING_RETRIEVE:
            StopWaitingForAccess();
            break;
        default:
            break;
    }
}

// One handler for the break-in program, scroll message and updater views. It gathers what the menu
// needs, shows it, then carries out the choice. The mode is read once before the menu opens, so
// copy and paste act on the kind the menu was built for.
void CTimeChartModel::OnRClickProgressChart(const ChartPoint& p) {
    if (!IsRow(p.row) || m_state.HitTestArea(p.x) > kAreaBox) {
        return;
    }
    const int mode = ViewMode();
    ProgressMenuState state;
    // The updater view has no editor, so its editor file stays empty. A requested section also
    // leaves it empty, which keeps the menu from being built with a file that is being
    // distributed.
    if (const CPanelStatus* panel = PanelOfRow(p.row); panel && mode != VIEWMODE_UPDATER) {
        const CDistSection& section = mode == VIEWMODE_INTERRUPT ? panel->Interrupt : panel->Telop;
        if (!(section.Flags & DIST_FLAG_REQUESTED)) {
            state.editorFile = section.File;
        }
    }
    state.mask = GetEnabledFunctions();
    state.canCopy = m_actions->CanCopy(mode);
    state.canPaste = m_actions->CanPaste(mode);
    // Each of the five answers concerns the selected panels, and only the updater menu offers
    // these kinds, so the other views leave them all false.
    if (mode == VIEWMODE_UPDATER) {
        state.canAssignKind = AssignableSystemFileKinds();
    }
    const int chosen = TrackMenu(ProgressMenu(mode, state));
    switch (chosen) {
        case ID_ASSIGN_PROGRAM_ITEM:
            m_actions->AssignProgram();
            break;
        case ID_ASSIGN_TELOP_ITEM:
            m_actions->AssignTelop();
            break;
        case ID_ASSIGN_PROGRAM_STOP:
            m_actions->AssignProgramStop();
            break;
        case ID_ASSIGN_TELOP_STOP:
            m_actions->AssignTelopStop();
            break;
        // The command number itself is passed on, since it determines the system file kind, for
        // example 32939 for kind 3.
        case ID_ASSIGN_VIEWER_UPDATE:
        case ID_ASSIGN_SETTING_FILE:
        case ID_ASSIGN_MY_CONTENTS:
        case ID_ASSIGN_PRESET_PROGRAM:
        case ID_ASSIGN_PANEL_ATTRIBUTES:
            m_actions->AssignSystemFile(chosen);
            break;
        case ID_REMOVE_PROGRAM:
            m_actions->ClearProgram();
            break;
        case ID_REMOVE_TELOP:
            m_actions->ClearTelop();
            break;
        case ID_CLEAR_UPDATER:
            m_actions->ClearUpdater();
            break;
        case ID_CANCEL_PROGRAM:
            m_actions->CancelProgramDistribution();
            break;
        case ID_CANCEL_TELOP:
            m_actions->CancelTelopDistribution();
            break;
        case ID_CANCEL_UPDATER:
            m_actions->CancelUpdaterDistribution();
            break;
        case ID_OPEN_PROGRAM_EDITOR_7001:
            m_actions->OpenProgramEditor(state.editorFile);
            break;
        case ID_OPEN_TELOP_EDITOR:
            m_actions->OpenTelopEditor(state.editorFile);
            break;
        case ID_NEW_TELOP:
            m_actions->OpenTelopEditor(std::string());
            break;
        case ID_COPY_PROGRAM:
        case ID_COPY_TELOP:
        case ID_COPY_UPDATER:
            m_actions->Copy(mode);
            break;
        case ID_PASTE_PROGRAM:
        case ID_PASTE_TELOP:
        case ID_PASTE_UPDATER:
            m_actions->Paste(mode);
            break;
        case ID_STOP_WAITING_PROGRAM:
        case ID_STOP_WAITING_TELOP:
        case ID_STOP_WAITING_UPDATER:
            StopWaitingForAccess();
            break;
        default:
            break;
    }
}

// Opens the editor for a filled section, or offers the assign menu for an empty one. Panels that
// cannot take the content and sections already requested are turned away first, so neither step is
// reached for them.
void CTimeChartModel::OnDblClkProgressChart(const ChartPoint& p) {
    if (m_state.HitTestArea(p.x) != kAreaBox) {
        return;
    }
    CPanelStatus* panel = PanelOfRow(p.row);
    if (!panel || panel->FullPlugin) {
        return;
    }
    const int mode = ViewMode();
    if (panel->XmlPlugin) {
        const XmlPluginCapabilities caps = m_seams.doc.Capabilities(panel);
        // An XML plug-in panel must support the very content this view shows; being able to take
        // programs does not help in the scroll message view.
        if (!(mode == VIEWMODE_INTERRUPT ? caps.Program
              : mode == VIEWMODE_TELOP   ? caps.Telop
                                         : caps.Updater)) {
            return;
        }
    }
    const CDistSection& section = mode == VIEWMODE_INTERRUPT ? panel->Interrupt
                                  : mode == VIEWMODE_TELOP   ? panel->Telop
                                                             : panel->Updater;
    if (section.Flags & DIST_FLAG_REQUESTED) {
        return;
    }
    std::array<bool, 5> canKind{};
    if (mode == VIEWMODE_UPDATER) {
        // Kind 5 counts as filled even without a file name, the same rule CommonContent::Filled
        // applies. A filled updater section has no editor to open, so the double click ends here.
        if (!section.File.empty() || panel->UpdaterKind == 5) {
            return;
        }
        canKind = AssignableSystemFileKinds();
    } else if (!section.File.empty()) {
        // A stop command is stored in the file field but names no file, so it must be caught
        // before the path reaches an editor.
        if (IsStopCommand(section.File)) {
            return;
        }
        if (mode == VIEWMODE_INTERRUPT) {
            m_actions->OpenProgramEditor(section.File);
        } else {
            m_actions->OpenTelopEditor(section.File);
        }
        return;
    }
    const int chosen = TrackMenu(AssignPopup(mode, canKind));
    switch (chosen) {
        case ID_ASSIGN_PROGRAM_ITEM:
            m_actions->AssignProgram();
            break;
        case ID_ASSIGN_PROGRAM_STOP:
            m_actions->AssignProgramStop();
            break;
        case ID_ASSIGN_TELOP_ITEM:
            m_actions->AssignTelop();
            break;
        case ID_ASSIGN_TELOP_STOP:
            m_actions->AssignTelopStop();
            break;
        // Needs its own case because the default passes every other number on as a system file
        // command.
        case 0:
            break;
        default:
            m_actions->AssignSystemFile(chosen);
            break;
    }
}

}  // namespace timechart
