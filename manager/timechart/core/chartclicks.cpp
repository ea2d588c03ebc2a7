// The clicks, context menus and double clicks on the rows of the schedule
// view and the retrieved-schedule view.
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/retrievedschedule.h"
#include "manager/timechart/core/schedulepainters.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"

namespace timechart {
namespace {

constexpr int kAreaBox = 2;
constexpr int kAreaTimetable = 3;
constexpr int kAreaCells = 4;

}  // namespace

CPanelStatus* CTimeChartModel::PanelOfRow(int row) {
    if (row < 0 || size_t(row) >= m_rows.Count()) {
        return nullptr;
    }
    CPanelItem* item = m_rows.ItemAt(size_t(row));
    return item ? m_seams.doc.FindPanel(item) : nullptr;
}

int CTimeChartModel::TrackMenu(const MenuItems& items) {
    return m_menus ? m_menus->TrackMenu(items) : 0;
}

void CTimeChartModel::OnChartClick(const ChartPoint& p) {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        OnClickScheduleChart(p);
    } else if (mode == VIEWMODE_PANEL_SCHEDULE) {
        OnClickPanelSchedule(p);
    }
    RestartRefreshTimer();
}

void CTimeChartModel::OnChartRightClick(const ChartPoint& p) {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        OnRClickScheduleChart(p);
    } else if (mode == VIEWMODE_PANEL_SCHEDULE) {
        OnRClickPanelSchedule(p);
    }
    RestartRefreshTimer();
}

void CTimeChartModel::OnChartDoubleClick(const ChartPoint& p) {
    if (ViewMode() == VIEWMODE_SCHEDULE) {
        OnDblClkScheduleChart(p);
    }
    RestartRefreshTimer();
}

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
        const CTimetableItem* program =
            timetable ? ProgramUnderMinute(*timetable, m_state.HitTestMinute(p.x)) : nullptr;
        m_seams.main.SetStatusPaneText(kStatusPaneGroup, ProgramClickText(program));
        if (!m_popups) {
            return;
        }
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
        if (TrackMenu(TimetableMenu(confirmed)) == ID_OPEN_TIMETABLE_EDITOR && !confirmed) {
            m_actions->OpenTimetableEditor(timetable->Path);
        }
        return;
    }
    if (area != kAreaBox) {
        return;
    }
    const std::string file = panel && panel->Schedule.State != SCHEDULE_STATE_REQUESTED
                                 ? panel->Schedule.File
                                 : std::string();
    const MenuItems menu = ScheduleBoxMenu(
        file, GetEnabledFunctions(), m_actions->CanCopySchedule(), m_actions->CanPasteSchedule());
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
            if (m_window) {
                m_window->PostMessage(WM_CANCEL_FILE, 0, 0);
            }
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
    const std::string file = program->ProgramPath;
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
    if (p.row < 0 || size_t(p.row) >= m_rows.Count()) {
        return;
    }
    CPanelStatus* panel = PanelOfRow(p.row);
    const int area = m_state.HitTestArea(p.x);
    if (area == kAreaBox) {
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
    if (m_state.HitTestArea(p.x) != kAreaBox) {
        ClickChartCells(p, panel->DataRequestResult);
        return;
    }
    const RetrieveClick click = RetrieveBoxClick(m_seams.doc, *panel, m_seams.clock.Now());
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, RetrieveStatusClickText(click.status));
    if (click.popup && m_popups) {
        if (!m_popups->IsVisible(Popup::Message)) {
            m_popups->PlaceNear(Popup::Message, p.clientX, p.clientY);
        }
        m_popups->ShowText(Popup::Message, click.popupBody,
                           panel->Item ? panel->Item->Name : std::string());
    }
}

void CTimeChartModel::OnRClickPanelSchedule(const ChartPoint& p) {
    if (p.row < 0 || size_t(p.row) >= m_rows.Count() || m_state.HitTestArea(p.x) > kAreaBox) {
        return;
    }
    switch (TrackMenu(RetrieveMenu(GetEnabledFunctions(), m_actions->CanRetrieveSchedule()))) {
        case ID_RETRIEVE_SCHEDULE:
            m_actions->RetrieveSchedule();
            break;
        case ID_STOP_WAITING_RETRIEVE:
            if (m_window) {
                m_window->PostMessage(WM_CANCEL_FILE, 0, 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace timechart
