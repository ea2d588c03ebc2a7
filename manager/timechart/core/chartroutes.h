// The time chart's actions as the manager wires them: the assigning,
// confirm, distribution and status-view rules over the program's model and
// services, and every ChartActions routed to them. The form view makes one
// over its windows; tests make one over recording seams, so a chart command
// takes the program's own road from the routing to the state files.
//
//   ChartRoutes routes(chart, program, {choosers, menus, dialogs, main, window, launcher});
//   chart.SetActions(&routes);
//   chart.OnCommand(ID_CANCEL_DISTRIBUTION);   // asks, cancels, saves
//
// The chart's questions are the manager's: asked through the model's
// prompt as it is at the moment of asking. Used on the user-interface
// thread only.
#pragma once

#include <functional>
#include <string>

#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/confirmactions.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/statusactions.h"
#include "manager/timechart/core/timechartmodel.h"

class CMarvikProgram;

namespace timechart {

// What the windows lend the actions; all must outlive the routes.
struct RouteSeams {
    ContentChoosers& choosers;
    MenuHost& menus;
    Dialogs& dialogs;
    MainWindow& main;
    ChartWindow& window;
    Launcher& launcher;
    // Runs a long action (a confirm, a cancel, a command to viewer PCs, a
    // watch pass) under the window's busy cursor; null runs it as it is.
    std::function<void(const std::function<void()>& action)> whileBusy;
    // The primary screen's width and height now, which the program preview
    // fills; null keeps the size the distribution rules have.
    std::function<void(int& width, int& height)> screenSize;
};

class ChartRoutes final : public ChartActions {
public:
    ChartRoutes(CTimeChartModel& chart, CMarvikProgram& program, RouteSeams seams);
    ChartRoutes(const ChartRoutes&) = delete;
    ChartRoutes& operator=(const ChartRoutes&) = delete;

    void AssignSchedule() override;
    void AssignProgram() override;
    void AssignTelop() override;
    void ClearSchedule() override;
    void ClearProgram() override;
    void ClearTelop() override;
    void ClearUpdater() override;
    void CancelScheduleDistribution() override;
    void CancelProgramDistribution() override;
    void CancelTelopDistribution() override;
    void CancelUpdaterDistribution() override;
    void FixFile() override;
    void CancelFile() override;
    void PanelControl(int code, int input) override;
    void RetrieveViewerFiles(int command) override;
    void AssignProgramStop() override;
    void AssignTelopStop() override;
    void AssignSystemFile(int command) override;
    bool CanAssignSystemFile(int kind) override;
    void Copy(int viewMode) override;
    void Paste(int viewMode) override;
    bool CanCopy(int viewMode) override;
    bool CanPaste(int viewMode) override;
    void OpenTelopEditor(const std::string& file) override;
    void CopySchedule() override;
    void PasteSchedule() override;
    bool CanCopySchedule() override;
    bool CanPasteSchedule() override;
    void OpenScheduleEditor(const std::string& file) override;
    void OpenTimetableEditor(const std::string& file) override;
    void OpenProgramEditor(const std::string& file) override;
    void PreviewProgram(const std::string& file) override;
    void RetrieveSchedule() override;
    bool CanRetrieveSchedule() override;
    void TimerPanelWatch(bool pull) override;
    void StatusListMenu(int column, bool doubleClick) override;

private:
    // Asks through the model's prompt of the moment.
    class ModelPrompt : public prompt::Prompt {
    public:
        explicit ModelPrompt(CMarvikDocModel& model) : m_model(model) {}
        prompt::Answer Ask(const prompt::Request& request) override;

    private:
        CMarvikDocModel& m_model;
    };

    void Busy(const std::function<void()>& action);

    RouteSeams m_seams;
    ModelPrompt m_prompt;

public:
    AssignActions assignments;
    ConfirmActions confirm;
    DistributionActions distribution;
    StatusViewActions statusViews;
};

}  // namespace timechart
