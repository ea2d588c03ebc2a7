// CMainFrame: the status monitor's main window. Tree and thumbnails in a
// splitter, toolbar, status bar with the activity icon and the progress
// text, the commands with their enabled states, the auto-polling and blink
// timers, the watch run on its worker, the power command on a worker of
// its own, and the close that waits for a running acquisition at most 30 s
// (then leaves it to end alone) while the window keeps working.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "monitor/core/watchrun.h"
#include "monitor/ui/objects.h"
#include "oswx/window_endpoint.h"
#include "qvxcom/qvxcom.h"
#include "shared/prompt.h"

class CPanelListView;
class CPanelTreeView;
class CWaitMessageWnd;
class wxSplitterWindow;
class wxStaticBitmap;

namespace vigilo {
// The commands by their resource numbers less 20000: wx item IDs stay below
// 0x7FFF.
constexpr int kCommandBase = 20000;
enum Command {
    ID_SELECT_ALL = 32784 - kCommandBase,
    ID_SELECT_NO_RESPONSE = 32795 - kCommandBase,
    ID_SELECT_RESPONSE = 32793 - kCommandBase,
    ID_POWER_ON = 32786 - kCommandBase,
    ID_REBOOT = 32787 - kCommandBase,
    ID_POWER_OFF = 32788 - kCommandBase,
    ID_ACQUIRE_SELECTED = 32804 - kCommandBase,
    ID_PROPERTY = 32783 - kCommandBase,
    ID_SETUP = 32782 - kCommandBase,
    ID_OUT_OF_CONTROL = 32803 - kCommandBase,
    ID_SIZE_SMALL = 32772 - kCommandBase,
    ID_SIZE_MEDIUM = 32776 - kCommandBase,
    ID_SIZE_LARGE = 32778 - kCommandBase,
    ID_ACQUIRE_ALL = 32780 - kCommandBase,
    ID_CANCEL = 32800 - kCommandBase,
    ID_LAUNCH_MANAGER = 32790 - kCommandBase,
    // Exit (57665, brought below 32768 like the others) is not wxID_EXIT: the
    // toolkit would give that stock item its own Ctrl+Q.
    ID_EXIT = 57665 - 2 * kCommandBase,
    IDT_AUTO_POLLING = 13859,
    IDT_STATUS_BLINK = 9763,
};
// Starts "Igniter /PanelManager" from the program folder, not waited for.
// False when it cannot be started.
bool LaunchPanelManager();
// Opens a captured screen with the desktop's opener; when it cannot, the
// log and the main window's status bar say why.
void OpenCaptureImage(const std::string& path);
}  // namespace vigilo

class CMainFrame : public wxFrame {
public:
    explicit CMainFrame(VigiloObjects& objects);
    ~CMainFrame() override;

    // Arms the timers once the window shows; with Auto Polling on, the first
    // acquisition starts at once.
    void Start();
    static wxMenu* MakePanelMenu();

    bool IsAcquiring();
    // The text of status-bar pane 2.
    wxString ProgressText() const;
    // A failure that shows no message box, translated, with its reason, in
    // status-bar pane 0, and in the log.
    void ShowFailure(const prompt::Request& failure);
    wxString FailureText() const;

    // What the worker's sink hands over on the UI thread.
    void OnWatchProgress(const std::string& text);
    void OnWatchPanelChanged(CWatchPanel* panel);
    void OnWatchFinished();

    // The commands, callable by tests.
    void StartAcquisition(bool selectedOnly);
    void PowerControl(int kind);
    void ApplyTimerInterval(int intervalMs);

private:
    class Sink;
    struct PowerCall;

    void OnClose(wxCloseEvent& event);
    // A round of the close's wait for a run; the last one closes anyway.
    void OnCloseWaitRound();
    // The waiting close ends as any close does: once no dialog, popup or
    // worker of the window runs.
    void FinishCloseWhenQuiet();
    // The close's end: placement and settings saved, the window destroyed.
    void FinishClose();
    void OnPowerControlDone();
    void OnTimer(wxTimerEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnMoveOrSize(wxEvent& event);
    void SetActivityIcon(int phase);  // -1: none
    void ShowProperty();
    // The panel list's lock was not had in time: the command did nothing.
    // The line stays, whole, while the list is busy.
    void ShowPanelsBusy();
    // Once the list is free the busy line gives way to the line it covered.
    void ClearPanelsBusyWhenFree();
    void SetProgressPane(bool shown);
    // The panes' widths: the progress pane takes its room only while there
    // is progress, and gives way to a busy line.
    void LayoutStatusPanes();
    void RunSetupDialog();
    void RunOutOfControlDialog();
    void SetThumbnailSize(int size);

    VigiloObjects& m_objects;
    wxSplitterWindow* m_splitter = nullptr;
    CPanelTreeView* m_tree = nullptr;
    CPanelListView* m_list = nullptr;
    wxStaticBitmap* m_activity = nullptr;
    bool m_progressShown = false;
    wxString m_busyLine;        // pane 0 while the panel list is busy, else empty
    wxString m_lineBeforeBusy;  // the line the busy line covers
    wxTimer m_autoPolling;
    wxTimer m_blink;
    int m_blinkPhase = 0;
    bool m_closing = false;
    bool m_closed = false;  // FinishClose has run
    wxTimer m_closeWait;
    int m_closeRounds = 0;
    CWaitMessageWnd* m_closeWaitWindow = nullptr;
    wxRect m_normalRect;
    std::unique_ptr<CWatchWorker> m_worker;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<PowerCall> m_power;  // while the power command's worker runs
    // The last power command's records, whose room the next one uses again.
    std::vector<QVXCOM_POWER_CONTROL_DATA> m_spareRecords;
    os::WindowEndpoint m_endpoint;
};
