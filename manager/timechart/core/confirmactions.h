// Confirming what the selected panels were assigned: the main view's
// "Confirm Distribution" (WM_FIX_FILE) by view mode. Each confirm narrows
// the selection to one terminal type, checks that something is left to
// confirm, asks for the settings or a Yes, and hands the panels to the
// document's confirm batch (one package per content, the queue flushed,
// one notice to `Ferrow`, the state file saved); then the rows repaint.
//
//   ConfirmActions confirm(chart, model, prompt, dialogs);
//   confirm.OnFixFile();   // by the view mode
//
// Used on the user-interface thread only.
#pragma once

#include <vector>

#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/seams.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CPanelStatus;

namespace timechart {

class CTimeChartModel;

class ConfirmActions {
public:
    ConfirmActions(CTimeChartModel& chart, CMarvikDocModel& model, prompt::Prompt& prompt,
                   Dialogs& dialogs);

    // WM_FIX_FILE: vanished assignments dropped, the mode's confirm, the
    // main view's buttons and the refresh timer. Always 1.
    long OnFixFile();

    // Narrows the selection to one terminal type for the content of the
    // view mode (1, 6, 7 or 8); the type number, or -1 when nothing is left
    // or the operator cancelled.
    int SelectTerminalType(int viewMode, FullKinds fullKinds = FullKinds::Schedules);

    void FixScheduleFile();
    // The panels of the full-kind plug-in with that one-based number.
    void FixPluginScheduleFile(int number);
    void FixInterruptFile();
    void FixTelopFile();
    void FixUpdaterFile();

private:
    // The functions the selection enables in the view mode (FUNC_*).
    int Functions(int viewMode);
    void Show(int id);
    bool Ask(int id);
    // The shared steps of the scroll message and viewer update confirms.
    void FixTelopOrUpdater(int viewMode);

    CTimeChartModel& m_chart;
    CMarvikDocModel& m_model;
    prompt::Prompt& m_prompt;
    Dialogs& m_dialogs;
};

}  // namespace timechart
