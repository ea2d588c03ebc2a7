/*
 * Forwards the chart's commands to four action objects built here: assignments, confirm,
 * distribution and status views. They share the chart, the program's model and one prompt, and
 * each is handed just the seams it works with. Commands that may take long go through Busy; the
 * others are direct calls. The routing methods keep no state of their own, so the rules behind a
 * command live in the action objects and this code settles only who gets the call and with which
 * arguments.
 */
#include "manager/timechart/core/chartroutes.h"

#include "manager/core/marvikprogram.h"

namespace timechart {

prompt::Answer ChartRoutes::ModelPrompt::Ask(const prompt::Request& request) {
    return m_model.Prompt().Ask(request);
}

// Members are initialised in the order the class declares them, whatever the order of this list,
// so m_seams and m_prompt must stay declared ahead of the action objects that are given them.
// After the move the list reads m_seams only, because the functions in the parameter can no longer
// be relied on. statusViews is given distribution and so has to be declared after it.
ChartRoutes::ChartRoutes(CTimeChartModel& chart, CMarvikProgram& program, RouteSeams seams)
    : m_seams(std::move(seams)),
      m_prompt(program.Model()),
      assignments(chart, program.Model(), m_prompt, m_seams.choosers),
      confirm(chart, program.Model(), m_prompt, m_seams.dialogs),
      distribution(chart, program.Model(), m_prompt, m_seams.dialogs,
                   DocumentCommands{program.Cancels(), program.Commands(), program.Purge()},
                   m_seams.launcher),
      statusViews(StatusViewSeams{chart, program.Model(), m_prompt, m_seams.menus, m_seams.main,
                                  m_seams.window, distribution, m_seams.launcher}) {}

// Some callers pass lambdas that capture their parameters by reference, so whileBusy has to run
// the action before it returns; an action kept for later would read variables that are gone.
void ChartRoutes::Busy(const std::function<void()>& action) {
    if (m_seams.whileBusy) {
        m_seams.whileBusy(action);
    } else {
        action();
    }
}

void ChartRoutes::AssignSchedule() {
    assignments.AssignSchedule();
}
void ChartRoutes::AssignProgram() {
    assignments.AssignProgram();
}
void ChartRoutes::AssignTelop() {
    assignments.AssignTelop();
}
void ChartRoutes::ClearSchedule() {
    assignments.ClearSchedule();
}
void ChartRoutes::ClearProgram() {
    assignments.ClearProgram();
}
void ChartRoutes::ClearTelop() {
    assignments.ClearTelop();
}
void ChartRoutes::ClearUpdater() {
    assignments.ClearUpdater();
}
void ChartRoutes::CancelScheduleDistribution() {
    distribution.CancelScheduleDistribution();
}
void ChartRoutes::CancelProgramDistribution() {
    distribution.CancelProgramDistribution();
}
void ChartRoutes::CancelTelopDistribution() {
    distribution.CancelTelopDistribution();
}
void ChartRoutes::CancelUpdaterDistribution() {
    distribution.CancelUpdaterDistribution();
}
void ChartRoutes::FixFile() {
    Busy([this] { confirm.OnFixFile(); });
}
void ChartRoutes::CancelFile() {
    Busy([this] { distribution.OnCancelFile(); });
}
// The arguments change places here: OnPanelControl takes the input first and the code second, as
// the two parameters of a window message. Both are integers, so a mix-up would compile without
// complaint.
void ChartRoutes::PanelControl(int code, int input) {
    Busy([&] { distribution.OnPanelControl(input, code); });
}
void ChartRoutes::RetrieveViewerFiles(int command) {
    Busy([&] { distribution.OnRetrieveViewerFiles(command); });
}
void ChartRoutes::AssignProgramStop() {
    assignments.AssignProgramStop();
}
void ChartRoutes::AssignTelopStop() {
    assignments.AssignTelopStop();
}
void ChartRoutes::AssignSystemFile(int command) {
    assignments.AssignSystemFile(command);
}
bool ChartRoutes::CanAssignSystemFile(int kind) {
    return assignments.CanAssignSystemFile(kind);
}
void ChartRoutes::Copy(int viewMode) {
    assignments.Copy(viewMode);
}
void ChartRoutes::Paste(int viewMode) {
    assignments.Paste(viewMode);
}
bool ChartRoutes::CanCopy(int viewMode) {
    return assignments.CanCopy(viewMode);
}
bool ChartRoutes::CanPaste(int viewMode) {
    return assignments.CanPaste(viewMode);
}
void ChartRoutes::OpenTelopEditor(const std::string& file) {
    distribution.OpenTelopEditor(file);
}
void ChartRoutes::CopySchedule() {
    assignments.CopySchedule();
}
void ChartRoutes::PasteSchedule() {
    assignments.PasteSchedule();
}
bool ChartRoutes::CanCopySchedule() {
    return assignments.CanCopySchedule();
}
bool ChartRoutes::CanPasteSchedule() {
    return assignments.CanPasteSchedule();
}
void ChartRoutes::OpenScheduleEditor(const std::string& file) {
    distribution.OpenScheduleEditor(file);
}
void ChartRoutes::OpenTimetableEditor(const std::string& file) {
    distribution.OpenTimetableEditor(file);
}
void ChartRoutes::OpenProgramEditor(const std::string& file) {
    distribution.OpenProgramEditor(file);
}
// The size is asked for at each preview and stored in distribution before the call, because
// PreviewProgram there writes the stored size into the player's arguments.
void ChartRoutes::PreviewProgram(const std::string& file) {
    if (m_seams.screenSize) {
        int width = 0;
        int height = 0;
        m_seams.screenSize(width, height);
        distribution.SetScreenSize(width, height);
    }
    distribution.PreviewProgram(file);
}
void ChartRoutes::RetrieveSchedule() {
    distribution.OnControlGetCabFromViewer();
}
bool ChartRoutes::CanRetrieveSchedule() {
    return distribution.CanSendPanelCommand(PANEL_CONTROL_GET_SCHEDULE);
}
void ChartRoutes::TimerPanelWatch(bool pull) {
    Busy([&] {
        if (pull) {
            distribution.OnTimerPanelWatchPull();
        } else {
            distribution.OnTimerPanelWatch();
        }
    });
}
void ChartRoutes::StatusListMenu(int column, bool doubleClick) {
    if (doubleClick) {
        statusViews.OnDblClkStatusColumn(column);
    } else {
        statusViews.OnRClickStatusColumn(column);
    }
}

}  // namespace timechart
