// What the time chart does to distributions and viewer PCs once they are
// under way: taking a confirmation back, cancelling what waits in the
// distribution store, sending a failed distribution again, wiping a stuck
// status, the PC and monitor commands, the retrieval of files from viewers,
// the status-watch passes of the timers, and starting the editors and the
// program player. Each operation walks the selected rows from the top,
// calls the program's cancels, commands and batches, flushes the request
// queue and repaints; the windows only route their commands, menus and
// private messages here.
//
//   DistributionActions actions(chart, model, prompt, dialogs, documentCommands, launcher);
//   actions.OnPanelControl(0, PANEL_CONTROL_PC_OFF);   // asks, queues, flushes
//   actions.OnCancelFile();                             // by the view mode
//
// Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manager/timechart/core/seams.h"
#include "shared/prompt.h"

class CAssignments;
class CDistributionCancels;
class CMarvikDocModel;
class CPanelCommands;
class CPanelStatus;
struct XmlPluginCapabilities;

namespace marvik {
class CPurge;
}

namespace timechart {

class CTimeChartModel;

// Codes of WM_PANEL_CONTROL (its lParam) and of CanSendPanelCommand.
constexpr int PANEL_CONTROL_PC_ON = 1;
constexpr int PANEL_CONTROL_PC_OFF = 2;
constexpr int PANEL_CONTROL_PC_REBOOT = 3;
constexpr int PANEL_CONTROL_MONITOR_ON = 4;
constexpr int PANEL_CONTROL_MONITOR_OFF = 5;
constexpr int PANEL_CONTROL_INPUT = 6;  // wParam: the input number
constexpr int PANEL_CONTROL_WATCH = 7;
constexpr int PANEL_CONTROL_GET_SCHEDULE = 8;
constexpr int PANEL_CONTROL_SET_CLOCK = 9;
constexpr int PANEL_CONTROL_GET_FILES = 10;  // a code of CanSendPanelCommand only
constexpr int PANEL_CONTROL_PAUSE = 11;
constexpr int PANEL_CONTROL_RESTART = 12;

// Commands of the viewer-file retrieval (the lParam of
// WM_RETRIEVE_VIEWER_FILES).
constexpr int ID_RETRIEVE_LOG_FILES = 32945;
constexpr int ID_RETRIEVE_SETTING_FILES = 32946;
constexpr int ID_RETRIEVE_MY_CONTENTS = 32947;
constexpr int ID_RETRIEVE_NETWORK = 32949;
constexpr int ID_RETRIEVE_ALL = 32951;
constexpr int ID_RETRIEVE_DIRECTX = 32952;

// The services the actions go through; the program object CMarvikProgram
// owns them.
struct DocumentCommands {
    CDistributionCancels& cancels;
    CPanelCommands& commands;
    marvik::CPurge& purge;  // the full-kind plug-in panels' schedule clear
};

class DistributionActions {
public:
    DistributionActions(CTimeChartModel& chart, CMarvikDocModel& model, prompt::Prompt& prompt,
                        Dialogs& dialogs, DocumentCommands document, Launcher& launcher);

    // The folder of the editors and the player (the manager's own by
    // default) and the primary screen's size the player fills.
    void SetProgramFolder(std::string folder) { m_programFolder = std::move(folder); }
    void SetScreenSize(int width, int height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }

    // --- "Cancel Confirmation" ---
    void CancelScheduleDistribution();
    void CancelProgramDistribution();
    void CancelTelopDistribution();
    void CancelUpdaterDistribution();

    // --- WM_CANCEL_FILE: the waiting entries of the view mode ---
    long OnCancelFile();
    void CancelScheduleFile();
    void CancelProgramFile();
    void CancelTelopFile();
    void CancelUpdaterFile();
    void CancelPullWatchAndControl();
    void CancelPullFromViewer();

    // --- Re-distribution of failed panels ---
    void RedistributeSchedule();
    void RedistributeProgram();
    void RedistributeTelop();
    void RedistributeUpdater();

    // --- Ctrl+Shift+D and its two other keys ---
    void ClearDistributionStatus();

    // --- WM_PANEL_CONTROL ---
    long OnPanelControl(long wParam, long lParam);
    void OnControlPCOn();
    void OnControlPCOff();
    void OnControlPCReboot();
    void OnControlPCSetCurrentTime();
    void OnControlPanelOn();
    void OnControlPanelOff();
    void OnControlPanelInput(int input);
    void OnControlProgramPause();
    void OnControlProgramStart();
    void OnControlPanelWatch();
    void OnControlGetCabFromViewer();
    // Whether a selected panel takes the control code (1 to 12).
    bool CanSendPanelCommand(int code) const;

    // --- WM_RETRIEVE_VIEWER_FILES ---
    long OnRetrieveViewerFiles(long command);
    void OnGetLogFiles(uint32_t items, const std::string& text);

    // --- The status-watch passes ---
    void OnTimerPanelWatch();
    void OnTimerPanelWatchPull();

    // --- Editors and the program player ("" opens the editor empty) ---
    void OpenTimetableEditor(const std::string& file);
    void OpenProgramEditor(const std::string& file);
    void OpenTelopEditor(const std::string& file);
    void OpenScheduleEditor(const std::string& file);
    void PreviewProgram(const std::string& file);

private:
    bool Ask(int id, prompt::Buttons buttons = prompt::Buttons::YesNo);
    void Show(int id);
    // A confirmation taken back from the selected panels, after the question.
    using ConfirmationCancel = void (CAssignments::*)(const std::vector<CPanelStatus*>&);
    void CancelConfirmations(int question, ConfirmationCancel cancel);
    // After a Yes to `question`, `each` on every selected panel, then a repaint.
    template <typename Each>
    void ForSelectedAfter(int question, Each each);
    // Not a full-kind plug-in panel, and an xml-kind one only with the flag.
    bool TakesKind(const CPanelStatus& panel, bool XmlPluginCapabilities::*flag) const;
    // The common run of a control code: log line, question, the selected
    // panels that take it, one flush.
    void RunControl(int code, int input);
    void QueueControl(CPanelStatus& panel, int code, int input);
    bool XmlFlagOf(const CPanelStatus& panel, int code) const;
    void Redistribute(int viewMode);
    void WatchPass(bool pull);
    // The editors and the player in the manager's program folder.
    std::string GetCalendraPath() const;
    std::string GetSlotterPath() const;
    std::string GetReelcraftPath() const;
    std::string GetTickwrightPath() const;
    std::string GetShowboxPath() const;
    void StartEditor(const char* program, const std::string& path, const std::string& file,
                     const std::vector<std::string>& options);

    CTimeChartModel& m_chart;
    CMarvikDocModel& m_model;
    prompt::Prompt& m_prompt;
    Dialogs& m_dialogs;
    DocumentCommands m_document;
    Launcher& m_launcher;
    std::string m_programFolder;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};

}  // namespace timechart
