/*
 * Carries out what the operator or the timer asks of panels after assignment: cancelling,
 * re-distributing, clearing states, sending control commands, fetching files and starting the
 * editors. Most actions follow one path: ask, walk the selected panels, let the document's
 * services queue a request per panel, then flush the queue once and repaint. The flush has to
 * follow the walk, since it sends what the walk has collected. The kind of panel decides what is
 * possible: full-kind plug-in panels are mostly passed over, xml-kind ones depend on their
 * capabilities, and pull panels have rules of their own. The watch passes differ in that they go
 * over the whole document, not the selection.
 */
#include "manager/timechart/core/distactions.h"

#include "manager/core/assignments.h"
#include "manager/core/cancels.h"
#include "manager/core/interruptpackages.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/panelcommands.h"
#include "manager/core/panelstatus.h"
#include "manager/core/purge.h"
#include "manager/core/schedulepackages.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"
#include "os/fileio.h"
#include "os/wintypes.h"
#include "pluginhost/pluginbase.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/runprocess.h"

namespace timechart {
namespace {

// Log lines and questions of the control codes (question 0: none asked).
struct ControlEntry {
    int code;
    const char* logLine;
    int question;
};
// A code must have an entry here to be run at all, since OnPanelControl looks it up first.
// PANEL_CONTROL_GET_FILES has none, because files are fetched through OnRetrieveViewerFiles.
constexpr ControlEntry kControls[] = {
    {PANEL_CONTROL_PC_ON, "[User Event] OnControlPCOn()", IDS_PC_ON_QUESTION},
    {PANEL_CONTROL_PC_OFF, "[User Event] OnControlPCOff()", IDS_PC_OFF_QUESTION},
    {PANEL_CONTROL_PC_REBOOT, "[User Event] OnControlPCReboot()", IDS_PC_REBOOT_QUESTION},
    {PANEL_CONTROL_MONITOR_ON, "[User Event] OnControlPanelOn()", IDS_MONITOR_ON_QUESTION},
    {PANEL_CONTROL_MONITOR_OFF, "[User Event] OnControlPanelOff()", IDS_MONITOR_OFF_QUESTION},
    {PANEL_CONTROL_INPUT, "[User Event] OnControlPanelInput()", IDS_INPUT_QUESTION},
    {PANEL_CONTROL_WATCH, "[User Event] OnControlPanelWatch", 0},
    {PANEL_CONTROL_GET_SCHEDULE, "[User Event] OnControlGetCabFromViewer", 0},
    {PANEL_CONTROL_SET_CLOCK, "[User Event] OnControlPCSetCurrentTime()", IDS_SET_CLOCK_QUESTION},
    {PANEL_CONTROL_PAUSE, "[User Event] OnControlProgramPause()", IDS_PAUSE_QUESTION},
    {PANEL_CONTROL_RESTART, "[User Event] OnControlProgramStart()", IDS_RESTART_QUESTION},
};

// Null for a code without an entry. The pointer leads into the constant table, so it stays valid
// for the whole run.
const ControlEntry* ControlOf(int code) {
    for (const ControlEntry& c : kControls) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

// The file kinds and display text of each retrieval command.
struct Retrieval {
    int command;
    uint32_t items;
    int text;
};
// Each menu command becomes a set of item bits for a single request, so fetching several kinds of
// file still costs one command per panel.
constexpr Retrieval kRetrievals[] = {
    {ID_RETRIEVE_LOG_FILES, LOG_ITEMS_LOGS, IDS_GET_LOG_FILES},
    {ID_RETRIEVE_SETTING_FILES, LOG_ITEM_SETTINGS, IDS_GET_SETTING_FILES},
    {ID_RETRIEVE_MY_CONTENTS, LOG_ITEM_CONTENT_LIST, IDS_GET_MY_CONTENTS},
    {ID_RETRIEVE_NETWORK, LOG_ITEM_NETWORK, IDS_GET_NETWORK},
    {ID_RETRIEVE_DIRECTX, LOG_ITEM_DIRECTX, IDS_GET_DIRECTX},
    {ID_RETRIEVE_ALL, LOG_ITEMS_ALL, IDS_GET_ALL_FILES},
};

void Trace(const char* line) {
    theLog().Trace(line);
}

// State 0 means that nothing was requested. Any other state counts as running until one of the
// ended bits is set, whatever other bits accompany it.
bool Running(int state) {
    return state != 0 && (state & DIST_FLAGS_ENDED) == 0;
}

}  // namespace

DistributionActions::DistributionActions(CTimeChartModel& chart, CMarvikDocModel& model,
                                         prompt::Prompt& prompt, Dialogs& dialogs,
                                         DocumentCommands document, Launcher& launcher)
    : m_chart(chart),
      m_model(model),
      m_prompt(prompt),
      m_dialogs(dialogs),
      m_document(document),
      m_launcher(launcher) {
    // The folder is looked up once here; the editor and player paths are all joined to it, so they
    // do not depend on the current directory.
    GetModuleFolder(m_programFolder, os::MAX_PATH_LONG);
}

bool DistributionActions::Ask(int id, prompt::Buttons buttons) {
    return AskText(m_prompt, id, buttons, prompt::Icon::Question) == prompt::Answer::Yes;
}

void DistributionActions::Show(int id) {
    AskText(m_prompt, id, prompt::Buttons::Ok, prompt::Icon::Information);
}

// --- "Cancel Confirmation" ---

void DistributionActions::CancelConfirmations(int question, ConfirmationCancel cancel) {
    // The selection is tested first, so that the operator is not asked about an empty one.
    if (m_chart.GetSelectedCount() == 0 || !Ask(question)) {
        return;
    }
    (CAssignments(m_model).*cancel)(m_chart.SelectedPanels());
    m_chart.RepaintRows();
}

// This and the next three differ only in the question and in the CAssignments method, which is
// passed as a member pointer. They take back confirmations, while OnCancelFile deals with files
// whose distribution has been requested.
void DistributionActions::CancelScheduleDistribution() {
    CancelConfirmations(IDS_CANCEL_SCHEDULE_CONFIRMATION,
                        &CAssignments::CancelScheduleConfirmations);
}

void DistributionActions::CancelProgramDistribution() {
    CancelConfirmations(IDS_CANCEL_PROGRAM_CONFIRMATION,
                        &CAssignments::CancelInterruptConfirmations);
}

void DistributionActions::CancelTelopDistribution() {
    CancelConfirmations(IDS_CANCEL_TELOP_CONFIRMATION, &CAssignments::CancelTelopConfirmations);
}

void DistributionActions::CancelUpdaterDistribution() {
    CancelConfirmations(IDS_CANCEL_UPDATER_CONFIRMATION, &CAssignments::CancelUpdaterConfirmations);
}

// --- WM_CANCEL_FILE ---

long DistributionActions::OnCancelFile() {
    // The cancel methods below work panel by panel; the flushes here then send the collected
    // cancellations together. Each flush is told to give no notice, because a single notice
    // follows at the end for the whole action.
    CMessageQueue& queue = m_model.RequestQueue;
    // Stop commands of break-in programs and scroll messages are cancelled
    // as commands.
    auto flushContent = [&queue] {
        queue.FlushCancelInterrupt(CMessageQueue::kNoNotice);
        queue.FlushCancelCommand(CMessageQueue::kNoNotice);
    };
    bool cancelled = true;
    switch (m_chart.ViewMode()) {
        // The delivery status view shows schedules, so both modes cancel the same thing. Schedules
        // are flushed as reservations, while the other contents need the interrupt and command
        // flushes.
        case VIEWMODE_SCHEDULE:
        case VIEWMODE_DELIVERY_STATUS:
            Trace("[User Event] CancelScheduleFile()");
            CancelScheduleFile();
            queue.FlushCancelReserve(CMessageQueue::kNoNotice);
            break;
        case VIEWMODE_INTERRUPT:
            Trace("[User Event] CancelProgramFile()");
            CancelProgramFile();
            flushContent();
            break;
        case VIEWMODE_TELOP:
            Trace("[User Event] CancelTelopFile()");
            CancelTelopFile();
            flushContent();
            break;
        case VIEWMODE_UPDATER:
            Trace("[User Event] CancelUpdaterFile()");
            CancelUpdaterFile();
            flushContent();
            break;
        case VIEWMODE_STATUS_LIST:
        case VIEWMODE_STATUS_THUMBNAIL:
            Trace("[User Event] CancelPullWatchAndControl()");
            CancelPullWatchAndControl();
            queue.FlushCancelCommand(CMessageQueue::kNoNotice);
            break;
        case VIEWMODE_PANEL_SCHEDULE:
            Trace("[User Event] CancelPullFromViewer()");
            CancelPullFromViewer();
            queue.FlushCancelCommand(CMessageQueue::kNoNotice);
            break;
        default:
            // In a mode without cancellation nothing was flushed, so the notice is left out as
            // well; the timer still restarts.
            cancelled = false;
            break;
    }
    if (cancelled) {
        // Ferrow hears of it even when nothing was cancelled.
        queue.NotifyReserveChanged(0);
    }
    m_chart.RestartRefreshTimer();
    return 1;
}

// The shared frame of the cancels that treat panels one at a time. The question comes before the
// selection test, and a No leaves without a repaint. The template can stay in this source file
// because only the methods here use it.
template <typename Each>
void DistributionActions::ForSelectedAfter(int question, Each each) {
    if (!Ask(question) || m_chart.GetSelectedCount() == 0) {
        return;
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        each(panel);
    }
    m_chart.RepaintRows();
}

// Ordinary panels take every kind, full-kind plug-in panels take none, and xml-kind ones take what
// the given flag says. The flag is a pointer to a member of XmlPluginCapabilities, so one test
// serves all three contents. Capabilities are looked up only for xml-kind panels, as the || stops
// early for the others.
bool DistributionActions::TakesKind(const CPanelStatus& panel,
                                    bool XmlPluginCapabilities::*flag) const {
    return !panel.FullPlugin && (!panel.XmlPlugin || m_chart.Doc().Capabilities(&panel).*flag);
}

// Has a loop of its own instead of ForSelectedAfter, because the plug-ins must be told before the
// first panel is cleared and after the last one.
void DistributionActions::CancelScheduleFile() {
    if (!Ask(IDS_CANCEL_FILE_QUESTION) || m_chart.GetSelectedCount() == 0) {
        return;
    }
    // Every loaded full-kind plug-in gets the start call and later the end call, even when none of
    // its panels is selected. An early return between the two loops would leave the plug-ins
    // without their end call.
    for (const auto& plugin : m_model.FullPlugins) {
        plugin->CallOnScheduleClearStart();
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        // A full-kind plug-in's schedule is cleared through the purge service; the others have
        // their distribution cancelled.
        if (panel->FullPlugin) {
            m_document.purge.ClearPluginSchedule(panel);
        } else {
            m_document.cancels.CancelSchedule(panel);
        }
    }
    for (const auto& plugin : m_model.FullPlugins) {
        plugin->CallOnScheduleClearEnd();
    }
    m_chart.RepaintRows();
}

void DistributionActions::CancelProgramFile() {
    ForSelectedAfter(IDS_CANCEL_FILE_QUESTION, [this](CPanelStatus* panel) {
        if (TakesKind(*panel, &XmlPluginCapabilities::Program)) {
            m_document.cancels.CancelInterrupt(panel);
        }
    });
}

void DistributionActions::CancelTelopFile() {
    ForSelectedAfter(IDS_CANCEL_FILE_QUESTION, [this](CPanelStatus* panel) {
        if (TakesKind(*panel, &XmlPluginCapabilities::Telop)) {
            m_document.cancels.CancelTelop(panel);
        }
    });
}

void DistributionActions::CancelUpdaterFile() {
    // PluginInfo.xml has no system-file flag beyond UPDATER.
    ForSelectedAfter(IDS_CANCEL_FILE_QUESTION, [this](CPanelStatus* panel) {
        if (TakesKind(*panel, &XmlPluginCapabilities::Updater)) {
            m_document.cancels.CancelUpdater(panel);
        }
    });
}

// Only pull panels are handled; the other selected panels are passed over in silence. The same
// holds for CancelPullFromViewer, which cancels the data request instead.
void DistributionActions::CancelPullWatchAndControl() {
    ForSelectedAfter(IDS_CANCEL_PULL_QUESTION, [this](CPanelStatus* panel) {
        if (panel->IsPull()) {
            m_document.cancels.CancelWatchAndControl(panel);
        }
    });
}

void DistributionActions::CancelPullFromViewer() {
    ForSelectedAfter(IDS_CANCEL_PULL_QUESTION, [this](CPanelStatus* panel) {
        if (panel->IsPull()) {
            m_document.cancels.CancelDataRequest(panel);
        }
    });
}

// --- Re-distribution ---

void DistributionActions::RedistributeSchedule() {
    Redistribute(VIEWMODE_SCHEDULE);
}
void DistributionActions::RedistributeProgram() {
    Redistribute(VIEWMODE_INTERRUPT);
}
void DistributionActions::RedistributeTelop() {
    Redistribute(VIEWMODE_TELOP);
}
void DistributionActions::RedistributeUpdater() {
    Redistribute(VIEWMODE_UPDATER);
}

// kindMode names the content, not the view on screen. The steps run in the order of the confirms:
// narrow the selection, test the functions, ask, build. The panel list is fetched after the
// narrowing, so it holds panels of one terminal type only.
void DistributionActions::Redistribute(int kindMode) {
    DocumentOps& doc = m_chart.Doc();
    // The terminal-type step leaves its deselection in place whatever
    // follows; full-kind plug-in panels are never re-distributed.
    const int type = SelectTerminalType(m_chart.Rows(), kindMode, doc, m_dialogs, FullKinds::Never);
    m_chart.SelectionNarrowed();
    if (type < 0) {
        return;
    }
    // Schedules are re-distributed from the delivery status view, so their functions are tested
    // for that mode, although the terminal type above was chosen for VIEWMODE_SCHEDULE. The other
    // contents use one mode for both.
    const int functionsMode = kindMode == VIEWMODE_SCHEDULE ? VIEWMODE_DELIVERY_STATUS : kindMode;
    if (!(GetEnabledFunctions(m_chart.Rows(), functionsMode, doc) & FUNC_REDISTRIBUTE)) {
        Show(IDS_REDISTRIBUTE_ERROR_ONLY);
        return;
    }
    CPackageBuilder builder(m_model);
    const std::vector<CPanelStatus*> panels = m_chart.SelectedPanels();
    if (kindMode == VIEWMODE_SCHEDULE) {
        CScheduleOptions options;
        // Schedules take settings from a dialog and return here; the remaining contents need only
        // a Yes. Cancelling the dialog builds nothing but still repaints, because the selection
        // may have been narrowed.
        if (m_dialogs.RedistributionSettings(PullKindOfType(type, doc), XmlKindOfType(type, doc),
                                             options)) {
            CSchedulePackages(builder).RedistributeScheduleBatch(panels, options);
        }
        m_chart.RepaintRows();
        return;
    }
    const int question = kindMode == VIEWMODE_INTERRUPT ? IDS_REDISTRIBUTE_PROGRAM_QUESTION
                         : kindMode == VIEWMODE_TELOP   ? IDS_REDISTRIBUTE_TELOP_QUESTION
                                                        : IDS_REDISTRIBUTE_UPDATER_QUESTION;
    if (Ask(question)) {
        CInterruptPackages packages(builder);
        if (kindMode == VIEWMODE_INTERRUPT) {
            packages.RedistributeInterruptBatch(panels);
        } else if (kindMode == VIEWMODE_TELOP) {
            packages.RedistributeTelopBatch(panels);
        } else {
            packages.RedistributeUpdaterBatch(panels);
        }
    }
    m_chart.RepaintRows();
}

// --- Clearing the status ---

void DistributionActions::ClearDistributionStatus() {
    if (m_chart.GetSelectedCount() == 0 || !Ask(IDS_CLEAR_STATUS_QUESTION)) {
        return;
    }
    CMessageQueue& queue = m_model.RequestQueue;
    const int mode = m_chart.ViewMode();
    CDistributionCancels& cancels = m_document.cancels;
    for (CPanelStatus* p : m_chart.SelectedPanels()) {
        switch (mode) {
            case VIEWMODE_SCHEDULE:
            case VIEWMODE_DELIVERY_STATUS:
                // The cancel comes before the reset throughout this switch, because it needs the
                // request that the panel still records.
                cancels.CancelSchedule(p);
                p->ResetSchedule();
                // Looked at after the reset: a schedule that is still marked as requested goes
                // back to assigned, since its request was cancelled just above. Other states are
                // left as the reset made them.
                if (p->Schedule.State == SCHEDULE_STATE_REQUESTED) {
                    p->Schedule.State = SCHEDULE_STATE_ASSIGNED;
                }
                break;
            case VIEWMODE_STATUS_LIST:
            case VIEWMODE_STATUS_THUMBNAIL:
                // An id of -1 stands for no request, so there is nothing to cancel. Watch and
                // control have separate ids and may both be waiting, which is why each is tested
                // by itself.
                if (p->WatchRequestId != -1) {
                    queue.CancelCommand(p, p->WatchRequestId);
                }
                if (p->ControlRequestId != -1) {
                    queue.CancelCommand(p, p->ControlRequestId);
                }
                p->ResetWatch();
                p->LogRequestState = 0;
                p->ResetControl();
                break;
            case VIEWMODE_INTERRUPT:
                cancels.CancelInterrupt(p);
                p->ResetInterrupt();
                break;
            case VIEWMODE_TELOP:
                cancels.CancelTelop(p);
                p->ResetTelop();
                break;
            case VIEWMODE_UPDATER:
                cancels.CancelUpdater(p);
                p->ResetUpdater();
                break;
            case VIEWMODE_PANEL_SCHEDULE:
                if (p->DataRequestId != -1) {
                    queue.CancelCommand(p, p->DataRequestId);
                }
                p->ResetDataRequest();
                break;
            default:
                break;
        }
    }
    // All three kinds are flushed whatever the mode, so the switch above need not track which
    // queues it used. The single notice follows after them, as in OnCancelFile.
    queue.FlushCancelReserve(CMessageQueue::kNoNotice);
    queue.FlushCancelInterrupt(CMessageQueue::kNoNotice);
    queue.FlushCancelCommand(CMessageQueue::kNoNotice);
    queue.NotifyReserveChanged(0);
    m_chart.RestartRefreshTimer();
    m_chart.RepaintRows();
}

// --- Panel and PC control ---

long DistributionActions::OnPanelControl(long wParam, long lParam) {
    if (lParam != PANEL_CONTROL_GET_FILES && ControlOf(int(lParam))) {
        RunControl(int(lParam), int(wParam));
    }
    return 1;
}

// The methods from here to OnControlGetCabFromViewer only fix the code. The 0 is an unused input;
// it matters for PANEL_CONTROL_INPUT alone.
void DistributionActions::OnControlPCOn() {
    RunControl(PANEL_CONTROL_PC_ON, 0);
}
void DistributionActions::OnControlPCOff() {
    RunControl(PANEL_CONTROL_PC_OFF, 0);
}
void DistributionActions::OnControlPCReboot() {
    RunControl(PANEL_CONTROL_PC_REBOOT, 0);
}
void DistributionActions::OnControlPCSetCurrentTime() {
    RunControl(PANEL_CONTROL_SET_CLOCK, 0);
}
void DistributionActions::OnControlPanelOn() {
    RunControl(PANEL_CONTROL_MONITOR_ON, 0);
}
void DistributionActions::OnControlPanelOff() {
    RunControl(PANEL_CONTROL_MONITOR_OFF, 0);
}
void DistributionActions::OnControlPanelInput(int input) {
    RunControl(PANEL_CONTROL_INPUT, input);
}
void DistributionActions::OnControlProgramPause() {
    RunControl(PANEL_CONTROL_PAUSE, 0);
}
void DistributionActions::OnControlProgramStart() {
    RunControl(PANEL_CONTROL_RESTART, 0);
}
void DistributionActions::OnControlPanelWatch() {
    RunControl(PANEL_CONTROL_WATCH, 0);
}
void DistributionActions::OnControlGetCabFromViewer() {
    RunControl(PANEL_CONTROL_GET_SCHEDULE, 0);
}

// The flag of SUPPORTEDFUNCTIONS an xml-kind plug-in panel needs for the
// code.
bool DistributionActions::XmlFlagOf(const CPanelStatus& panel, int code) const {
    const XmlPluginCapabilities caps = m_chart.Doc().Capabilities(&panel);
    switch (code) {
        case PANEL_CONTROL_PC_ON:
            return caps.PowerOn;
        case PANEL_CONTROL_PC_OFF:
            return caps.PowerOff;
        case PANEL_CONTROL_PC_REBOOT:
            return caps.Reboot;
        case PANEL_CONTROL_MONITOR_ON:
        case PANEL_CONTROL_MONITOR_OFF:
        case PANEL_CONTROL_INPUT:
            return caps.PanelControl;
        case PANEL_CONTROL_WATCH:
            return TakesStatusWatch(caps);
        case PANEL_CONTROL_GET_SCHEDULE:
            return caps.PanelSchedule;
        case PANEL_CONTROL_GET_FILES:
            return false;
        case PANEL_CONTROL_PAUSE:
        case PANEL_CONTROL_RESTART:
            return caps.ProgramControl;
        default:
            return true;  // the clock, and codes outside the table
    }
}

// The code must have an entry in kControls. Order of events: log, question, selection test, then
// one queued command per suitable panel and one flush. Panels that cannot take the command are
// skipped, so a mixed selection still reaches the rest.
void DistributionActions::RunControl(int code, int input) {
    const ControlEntry* control = ControlOf(code);
    Trace(control->logLine);
    if (control->question != 0 && !Ask(control->question)) {
        return;
    }
    if (m_chart.GetSelectedCount() == 0) {
        return;
    }
    bool pullRefusalShown = false;
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (panel->FullPlugin) {
            continue;
        }
        // Pause and restart test no flag: they reach every xml-kind panel.
        // The clock is set only on a terminal that can be watched, as the
        // menu offers it.
        const int flagCode = code == PANEL_CONTROL_SET_CLOCK ? PANEL_CONTROL_WATCH : code;
        // The comparison relies on the numeric order of the codes: only those up to
        // PANEL_CONTROL_GET_SCHEDULE are checked against a flag. The clock is checked because it
        // was replaced by the watch code on the line above. Take care when numbering a new code,
        // since its value decides whether its flag is looked at.
        if (panel->XmlPlugin && flagCode <= PANEL_CONTROL_GET_SCHEDULE &&
            !XmlFlagOf(*panel, flagCode)) {
            continue;
        }
        // A pull panel cannot be switched on from here. The message appears once per run however
        // many such panels are selected: with three pull panels and two others, the operator sees
        // one message and two commands are queued.
        if (code == PANEL_CONTROL_PC_ON && panel->IsPull()) {
            if (!pullRefusalShown) {
                Show(IDS_PULL_POWER_ON_REFUSED);
                pullRefusalShown = true;
            }
            continue;
        }
        QueueControl(*panel, code, input);
    }
    // Sends the commands of all panels together; it runs even if every panel was skipped.
    m_model.RequestQueue.FlushAddCommand(0);
    m_chart.RepaintRows();
}

// Translates a control code into a command for one panel, together with the text that describes
// it. It tests nothing about the panel, so the checks in RunControl must come first.
void DistributionActions::QueueControl(CPanelStatus& panel, int code, int input) {
    CPanelCommands& commands = m_document.commands;
    switch (code) {
        case PANEL_CONTROL_PC_ON:
            commands.AddPcControlCommand(&panel, PC_CONTROL_POWER_ON, Text(IDS_PC_ON), 0);
            break;
        case PANEL_CONTROL_PC_OFF:
            commands.AddPcControlCommand(&panel, PC_CONTROL_POWER_OFF, Text(IDS_PC_OFF), 0);
            break;
        case PANEL_CONTROL_PC_REBOOT:
            commands.AddPcControlCommand(&panel, PC_CONTROL_REBOOT, Text(IDS_PC_REBOOT), 0);
            break;
        case PANEL_CONTROL_SET_CLOCK:
            commands.AddPcControlCommand(&panel, PC_CONTROL_SET_CLOCK, Text(IDS_SET_CLOCK), 0);
            break;
        case PANEL_CONTROL_PAUSE:
            // Pause and restart are the same PC command; the last argument tells them apart, 1 to
            // pause and 0 to go on.
            commands.AddPcControlCommand(&panel, PC_CONTROL_PAUSE, Text(IDS_PAUSE), 1);
            break;
        case PANEL_CONTROL_RESTART:
            commands.AddPcControlCommand(&panel, PC_CONTROL_PAUSE, Text(IDS_RESTART), 0);
            break;
        case PANEL_CONTROL_MONITOR_ON:
            commands.AddPanelControlCommand(&panel, "power on", Text(IDS_MONITOR_ON));
            break;
        case PANEL_CONTROL_MONITOR_OFF:
            commands.AddPanelControlCommand(&panel, "power off", Text(IDS_MONITOR_OFF));
            break;
        case PANEL_CONTROL_INPUT:
            commands.AddPanelControlCommand(
                &panel, MonitorInputCommand(input),
                input == MONITOR_INPUT_TV ? Text(IDS_INPUT_TV)
                                          : FormatText(IDS_INPUT_NUMBER, {std::to_string(input)}));
            break;
        case PANEL_CONTROL_WATCH:
            commands.RequestPanelWatch(&panel);
            break;
        case PANEL_CONTROL_GET_SCHEDULE:
            commands.RequestViewerFiles(&panel);
            break;
        default:
            break;
    }
}

// True as soon as one selected panel can take the code, which matches RunControl skipping the
// unsuitable ones. An empty selection, or one of full-kind plug-in panels only, gives false.
// Ordinary panels need no flag.
bool DistributionActions::CanSendPanelCommand(int code) const {
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        if (panel->FullPlugin) {
            continue;
        }
        if (!panel->XmlPlugin || XmlFlagOf(*panel, code)) {
            return true;
        }
    }
    return false;
}

// --- Files from viewers ---

long DistributionActions::OnRetrieveViewerFiles(long command) {
    for (const Retrieval& r : kRetrievals) {
        if (r.command == command) {
            OnGetLogFiles(r.items, Text(r.text));
            break;
        }
    }
    return 1;
}

// The item bits and the text travel together: the bits say which files are wanted, the text is
// what is shown for the request. Unlike most controls it asks no question, so the requests are
// queued straight away.
void DistributionActions::OnGetLogFiles(uint32_t items, const std::string& text) {
    Trace("[User Event] OnGetLogFiles");
    if (m_chart.GetSelectedCount() == 0) {
        return;
    }
    for (CPanelStatus* panel : m_chart.SelectedPanels()) {
        // PluginInfo.xml has no key for file retrieval.
        if (!panel->FullPlugin && !panel->XmlPlugin) {
            m_document.commands.RequestLogFiles(panel, items, text);
        }
    }
    m_model.RequestQueue.FlushAddCommand(0);
    m_chart.RepaintRows();
}

// --- The status-watch passes ---

void DistributionActions::OnTimerPanelWatch() {
    Trace("[Timer]OnTimerPanelWatch()");
    WatchPass(false);
}

void DistributionActions::OnTimerPanelWatchPull() {
    Trace("[Timer]OnTimerPanelWatchPull()");
    WatchPass(true);
}

// Walks every panel of the document, selected or not, and takes those with AutoWatch 1 whose pull
// setting equals the argument. The ordinary and the pull panels therefore need a pass each, and
// neither pass touches the panels of the other.
void DistributionActions::WatchPass(bool pull) {
    DocumentOps& doc = m_chart.Doc();
    for (size_t i = 0; i < doc.PanelCount(); ++i) {
        CPanelStatus* panel = doc.PanelAt(i);
        if (!panel || panel->AutoWatch != 1 || panel->IsPull() != pull) {
            continue;
        }
        const int state = panel->WatchState;
        // A pull viewer keeps one request waiting; only a plain end state
        // lets the next one be queued.
        const bool due = pull ? (state == 0 || state == DIST_FLAG_FINISHED ||
                                 state == DIST_FLAG_ERROR || state == DIST_FLAG_CANCELED)
                              : !Running(state);
        if (due) {
            m_document.commands.RequestPanelWatch(panel);
        }
    }
    m_model.RequestQueue.FlushAddCommand(0);
    const int mode = m_chart.ViewMode();
    // Only the two status views are repainted; a timer pass in another view leaves its rows
    // untouched.
    if (mode == VIEWMODE_STATUS_LIST || mode == VIEWMODE_STATUS_THUMBNAIL) {
        m_chart.RepaintRows();
    }
}

// --- Editors and the player ---

std::string DistributionActions::GetCalendraPath() const {
    return os::JoinPath(m_programFolder, "Calendra");
}

std::string DistributionActions::GetSlotterPath() const {
    return os::JoinPath(m_programFolder, "Slotter");
}

std::string DistributionActions::GetReelcraftPath() const {
    return os::JoinPath(m_programFolder, "Reelcraft");
}

std::string DistributionActions::GetTickwrightPath() const {
    return os::JoinPath(m_programFolder, "Tickwright");
}

std::string DistributionActions::GetShowboxPath() const {
    return os::JoinPath(m_programFolder, "Showbox");
}

// Starts the program at path with the options as separate arguments; program is only the name used
// in the failure message. The caller puts the file into the options where the program expects it,
// since here the file serves for the existence test alone.
void DistributionActions::StartEditor(const char* program, const std::string& path,
                                      const std::string& file,
                                      const std::vector<std::string>& options) {
    // A file that is named but no longer there starts nothing. An empty name passes, because it
    // means opening the editor without a document.
    if (!file.empty() && !os::PathExists(file)) {
        return;
    }
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!m_launcher.Spawn(argv)) {
        // No message box: the log and the status bar tell why nothing opened.
        prompt::Request failure{0, "%s cannot be started.", {program}};
        // The path is looked into only after the start has failed, so that the message can name
        // the reason. The same request feeds the log line and the status bar, which keeps their
        // wording alike.
        failure.reason = WhyNotStarted(argv[0]);
        failure.reasonArgs = {argv[0]};
        theLog().Error(std::string("[Exec] ") + prompt::LineOf(failure));
        m_chart.Main().ShowFailure(failure);
    }
}

// An empty name must give an empty option list: passing it on would hand the editor an empty
// argument in place of none. The program and telop editors do the same.
void DistributionActions::OpenTimetableEditor(const std::string& file) {
    StartEditor("Slotter", GetSlotterPath(), file,
                file.empty() ? std::vector<std::string>{} : std::vector{file});
}

void DistributionActions::OpenProgramEditor(const std::string& file) {
    StartEditor("Reelcraft", GetReelcraftPath(), file,
                file.empty() ? std::vector<std::string>{} : std::vector{file});
}

void DistributionActions::OpenTelopEditor(const std::string& file) {
    StartEditor("Tickwright", GetTickwrightPath(), file,
                file.empty() ? std::vector<std::string>{} : std::vector{file});
}

void DistributionActions::OpenScheduleEditor(const std::string& file) {
    if (file.empty()) {
        StartEditor("Calendra", GetCalendraPath(), file, {});
        return;
    }
    const os::DateTime& start = m_chart.State().RangeStart();
    // The editor is told the month the chart begins with: a range start of 15 March 2024 gives
    // /year 2024 /month 3. Without a valid start both values are -1. With no file these options
    // are left out entirely.
    const int year = start.IsValid() ? start.Year() : -1;
    const int month = start.IsValid() ? start.Month() : -1;
    StartEditor("Calendra", GetCalendraPath(), file,
                {file, "/year", std::to_string(year), "/month", std::to_string(month)});
}

// Unlike the editors, the player is not started without a file, as there would be nothing to show.
// The window is placed at 0, 0 with the size last given to SetScreenSize, so that call has to come
// first if the size is to be current. The file goes last, after the options.
void DistributionActions::PreviewProgram(const std::string& file) {
    if (file.empty()) {
        return;
    }
    StartEditor("Showbox", GetShowboxPath(), file,
                {"/preview", "/xpos", "0", "/ypos", "0", "/width", std::to_string(m_screenWidth),
                 "/height", std::to_string(m_screenHeight), file});
}

}  // namespace timechart
