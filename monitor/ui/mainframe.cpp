/*
 * Builds the monitor's main window, runs status acquisition and the power command on worker
 * threads, and carries their results back to the UI thread. Menu and toolbar items share ids, so
 * one handler carries out the commands and another keeps their enabled and checked state current.
 * An acquisition run marks panels and starts the worker, whose sink queues progress, panel changes
 * and the end onto the frame. The status bar has three panes: messages, activity icon and
 * progress. Closing while a run works goes through a timed wait, and one final step saves the
 * placement and destroys the window.
 */
#include "monitor/ui/mainframe.h"

#include <algorithm>
#include <thread>

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "archive/log.h"
#include "monitor/core/viewmodel.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "monitor/ui/art.h"
#include "monitor/ui/dialogs.h"
#include "monitor/ui/objects.h"
#include "monitor/ui/views.h"
#include "os/fileio.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "oswx/whenquiet.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "qvxcom/qvxcom.h"
#include "shared/datafolder.h"
#include "shared/gui/dialogplacement.h"
#include "shared/gui/wxprompt.h"
#include "shared/prompt.h"
#include "shared/runprocess.h"

using namespace vigilo;

namespace {

// The longest wait for a run at close, in rounds of one second: the timed wait counts rounds, the
// blocking wait multiplies by 1000, so both give up after about 30 seconds.
constexpr int kCloseRounds = 30;
// The gate's key of the waiting close's end.
constexpr int kFinishCloseRequest = 1;

}  // namespace

// The popup of the close: 340 x 100, centred on the frame, light yellow.
class CWaitMessageWnd : public wxPopupWindow {
public:
    CWaitMessageWnd(wxWindow* frame, const wxString& text)
        : wxPopupWindow(frame, wxBORDER_SIMPLE), m_text(text) {
        // With this style the system erases nothing before a paint, so the handler has to fill the
        // whole client area itself before it draws the text.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        const wxRect r = frame->GetScreenRect();
        // Half of what the frame has beyond the popup goes to either side: a frame at x 100 with
        // width 1000 puts the popup at 100 + (1000 - 340) / 2 = 430. A frame smaller than the
        // popup gives a negative offset, which keeps it centred.
        SetSize(r.x + (r.width - 340) / 2, r.y + (r.height - 100) / 2, 340, 100);
        SetCursor(wxCursor(wxCURSOR_WAIT));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const monitor::Rgb bg = monitor::FromColorRef(0xFFFFE8);
            dc.SetBackground(wxBrush(wxColour(bg.red, bg.green, bg.blue)));
            dc.Clear();
            dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
            wxRect text = GetClientRect();
            // The text starts 30 pixels below the top; the height shrinks by as much so that the
            // rectangle still ends at the window's lower edge.
            text.y += 30;
            text.height -= 30;
            dc.DrawLabel(m_text, text, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
        });
    }

private:
    wxString m_text;
};

namespace {

// A message of the frame through the program's prompt.
prompt::Answer Tell(prompt::Prompt& prompt, int id, const char* text,
                    prompt::Buttons buttons = prompt::Buttons::Ok,
                    prompt::Icon icon = prompt::Icon::Information) {
    prompt::Request request;
    request.stringId = id;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    return prompt.Ask(request);
}

}  // namespace

// The power command's run: the worker fills `reached`; the window stays
// disabled behind the notice, and a close from outside waits, until the
// result has come back.
struct CMainFrame::PowerCall {
    // Holds the records the worker passes on by pointer, so they must stay in place until the
    // thread is joined.
    monitor::PowerRecords power;
    // Written on the worker and read on the UI thread after the join, which is what orders the two
    // accesses without a lock.
    int reached = 0;
    std::unique_ptr<wxWindowDisabler> disabler;
    std::unique_ptr<wxBusyInfo> notice;
    os::BusyScope busy;
    // Has to be joined before the struct is destroyed: destroying a joinable std::thread ends the
    // program.
    std::thread thread;
};

// Passes the run's calls to the UI thread. The worker detaches the sink
// (under the run's lock) before the frame goes away, and calls queued on the
// frame die with it.
class CMainFrame::Sink : public WatchSink {
public:
    explicit Sink(CMainFrame* frame) : m_frame(frame) {}
    void OnProgress(const std::string& text) override {
        // The text is captured by value, since the caller's string may be gone when the UI thread
        // runs the call.
        m_frame->CallAfter([frame = m_frame, text] { frame->OnWatchProgress(text); });
    }
    void OnPanelChanged(CWatchPanel& panel) override {
        // Just the address travels: the panel must still exist when the queued call runs.
        m_frame->CallAfter([frame = m_frame, p = &panel] { frame->OnWatchPanelChanged(p); });
    }
    void OnFinished(bool) override {
        m_frame->CallAfter([frame = m_frame] { frame->OnWatchFinished(); });
    }

private:
    // Not owned; the frame owns the sink and hands its raw address to the worker with a start.
    CMainFrame* m_frame;
};

bool vigilo::LaunchPanelManager() {
    std::string folder;
    GetModuleFolder(folder, os::MAX_PATH_LONG);
    // True means that the process was started, not that the launcher came up properly.
    return os::SpawnProcess({os::JoinPath(folder, "Igniter"), "/PanelManager"}) > 0;
}

// Builds a fresh menu with each call and leaves it to the caller. The constructor appends one to
// the menu bar, which then owns it.
wxMenu* CMainFrame::MakePanelMenu() {
    auto* menu = new wxMenu;
    menu->Append(ID_SELECT_ALL, _("Select &all panels\tCtrl+A"));
    menu->Append(ID_SELECT_NO_RESPONSE, _("Select panels with&out response\tCtrl+Shift+A"));
    menu->Append(ID_SELECT_RESPONSE, _("Select panels &with response\tCtrl+Alt+A"));
    menu->AppendSeparator();
    auto* power = new wxMenu;
    power->Append(ID_POWER_ON, _("Power &on"));
    power->Append(ID_REBOOT, _("&Reboot"));
    power->Append(ID_POWER_OFF, _("Power o&ff"));
    menu->AppendSubMenu(power, _("Power &control of viewer PC"));
    menu->AppendSeparator();
    menu->Append(ID_ACQUIRE_SELECTED, _("&Status acquisition of selected panels"));
    menu->AppendSeparator();
    menu->Append(ID_PROPERTY, _("&Property..."));
    return menu;
}

namespace {

wxRect ToWxRect(const WatchRect& r) {
    // Right and Bottom lie one past the last pixel, so the plain difference is the size: Left 100
    // and Right 900 give a width of 800. FinishClose does the reverse and has to keep to the same
    // convention.
    return wxRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

// The place is given at creation too: the toolkit asks for none it takes
// for its own (the screen's corner), and the window manager would choose.
CMainFrame::CMainFrame(VigiloObjects& objects)
    : wxFrame(nullptr, wxID_ANY, _("Kolta Orvanta Status Monitoring Tool"),
              ToWxRect(objects.settings->Window).GetPosition(),
              ToWxRect(objects.settings->Window).GetSize()),
      m_objects(objects),
      m_autoPolling(this, IDT_AUTO_POLLING),
      m_blink(this, IDT_STATUS_BLINK) {
    VigiloObjects& app = m_objects;
    const std::string oemTitle = OemString(211);
    if (!oemTitle.empty()) {
        // A title from the OEM strings replaces the built-in one. It is set before the endpoint is
        // attached further down, which passes on the title as it stands then.
        SetTitle(wxString::FromUTF8(oemTitle));
    }
    // The placement to save at close. It starts from the stored one, so a window that stays
    // maximised throughout still writes back a usable normal rectangle.
    m_normalRect = ToWxRect(app.settings->Window);
    SetSize(m_normalRect);
    SetMinSize(wxSize(300, 300));

    auto* menus = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_EXIT, _("E&xit"));
    menus->Append(file, _("&File"));
    menus->Append(MakePanelMenu(), _("&Panel"));
    auto* option = new wxMenu;
    option->Append(ID_SETUP, _("Operation &environment..."));
    option->Append(ID_OUT_OF_CONTROL, _("Panel setting with&out status acquisition..."));
    option->AppendSeparator();
    auto* sizes = new wxMenu;
    // The check marks are not set here: OnUpdateUi derives them from the list's current thumbnail
    // size, for the menu and the toolbar alike.
    sizes->AppendCheckItem(ID_SIZE_SMALL, _("&Small"));
    sizes->AppendCheckItem(ID_SIZE_MEDIUM, _("&Medium"));
    sizes->AppendCheckItem(ID_SIZE_LARGE, _("&Large"));
    option->AppendSubMenu(sizes, _("&Thumbnail size"));
    option->AppendSeparator();
    option->Append(ID_ACQUIRE_ALL, _("&Start of status acquisition\tCtrl+S"));
    option->Append(ID_CANCEL, _("C&ancel of status acquisition\tCtrl+X"));
    menus->Append(option, _("&Option"));
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, _("&About Status Monitoring Tool..."));
    menus->Append(help, _("&Help"));
    SetMenuBar(menus);

    // The tools reuse the menu's ids, so OnCommand and OnUpdateUi need no cases of their own for
    // them.
    wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    const wxSize tool(16, 16);
    tools->AddTool(ID_POWER_ON, _("Power on"), ToolImage(Tool::kPowerOn), _("Power on"));
    tools->AddTool(ID_REBOOT, _("Reboot"),
                   wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR, tool), _("Reboot"));
    tools->AddTool(ID_POWER_OFF, _("Power off"), ToolImage(Tool::kPowerOff), _("Power off"));
    tools->AddSeparator();
    tools->AddTool(ID_PROPERTY, _("Property"),
                   wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_TOOLBAR, tool), _("Property"));
    tools->AddSeparator();
    tools->AddCheckTool(ID_SIZE_SMALL, _("Small"), ToolImage(Tool::kSmall), wxNullBitmap,
                        _("Small"));
    tools->AddCheckTool(ID_SIZE_MEDIUM, _("Medium"), ToolImage(Tool::kMedium), wxNullBitmap,
                        _("Medium"));
    tools->AddCheckTool(ID_SIZE_LARGE, _("Large"), ToolImage(Tool::kLarge), wxNullBitmap,
                        _("Large"));
    tools->AddSeparator();
    tools->AddTool(ID_ACQUIRE_ALL, _("Start"), ToolImage(Tool::kStart),
                   _("Start of status acquisition"));
    tools->AddTool(ID_CANCEL, _("Cancel"),
                   wxArtProvider::GetBitmap(wxART_CROSS_MARK, wxART_TOOLBAR, tool),
                   _("Cancel of status acquisition"));
    // The tools added above take effect with this call; a tool added later would need another one.
    tools->Realize();

    wxStatusBar* status = CreateStatusBar(3);
    // Sets the first pane widths, with the progress pane at zero. The activity bitmap does not
    // exist yet, which is fine as the layout does not touch it.
    SetProgressPane(false);
    // A child of the status bar, which does not place it: the size handler below puts it into pane
    // 1.
    m_activity = new wxStaticBitmap(status, wxID_ANY, wxNullBitmap);
    status->Bind(wxEVT_SIZE, [this, status](wxSizeEvent& event) {
        // A new bar width changes the room of pane 0, so the share the busy line takes from the
        // progress pane is worked out again.
        if (!m_busyLine.empty()) {
            LayoutStatusPanes();
        }
        wxRect field;
        status->GetFieldRect(1, field);
        // Centres the 16 pixel icon in its pane: a field 20 wide leaves 2 pixels on the left.
        m_activity->SetSize(field.x + (field.width - 16) / 2, field.y + (field.height - 16) / 2, 16,
                            16);
        // Lets the status bar go on with its own handling of the size event.
        event.Skip();
    });
    // A plug-in folder whose module did not load: its panels show no type.
    if (m_objects.plugins) {
        std::string programFolder;
        GetModuleFolder(programFolder, os::MAX_PATH_LONG);
        for (const auto& failure : m_objects.plugins->LoadFailures()) {
            // Below the program folder the module is named from there: the
            // line stays short enough to be read whole (the log has it all).
            std::string module = failure.path;
            // The closing slash makes the comparison stop at a folder boundary: without it
            // "/opt/mon" would also match "/opt/monitor/x.so" and cut the name in the middle.
            const std::string below = programFolder.empty() || programFolder.back() == '/'
                                          ? programFolder
                                          : programFolder + "/";
            if (!programFolder.empty() && module.compare(0, below.size(), below) == 0) {
                module.erase(0, below.size());
            }
            prompt::Request r{0, "Plug-in %s cannot be loaded.", {failure.path}};
            // The request is used twice: first with the full path for the log, then with the
            // shortened name for the status line. With several failures the log gets them all,
            // while the status line keeps the last.
            r.reason = failure.reason;
            r.reasonArgs = {failure.arg};
            m_objects.log->Error(prompt::LineOf(r));
            r.args = {module};
            SetStatusText(FailureLine(r), 0);
        }
    }

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_LIVE_UPDATE | wxSP_3D);
    m_tree = new CPanelTreeView(m_splitter, app);
    m_list = new CPanelListView(m_splitter, app);
    app.listView = m_list;
    // The splitter reads 0 as "split in the middle" and a negative position as the width of the
    // right pane. The lower bound of 0 turns a negative stored value into the middle split.
    m_splitter->SplitVertically(m_tree, m_list, std::max(0, app.settings->SplitterWidth));
    // A minimum above zero keeps the user from dragging the sash to the edge, which would unsplit
    // the window and remove a pane.
    m_splitter->SetMinimumPaneSize(1);

    wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'S', ID_ACQUIRE_ALL},
        {wxACCEL_CTRL, 'A', ID_SELECT_ALL},
        {wxACCEL_CTRL | wxACCEL_ALT, 'A', ID_SELECT_RESPONSE},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'A', ID_SELECT_NO_RESPONSE},
        {wxACCEL_CTRL, 'X', ID_CANCEL},
    };
    SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));

    // Where the operator left it, once its bars are in; a maximised window
    // has the screen.
    if (app.settings->MainZoom == 0) {
        ShowInPlace(this);
    }

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // Receives the polling and the blink timers, which were created with this frame as owner and
    // are told apart by id. The close timer has a handler of its own below and does not come here.
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_TOOL, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnMoveOrSize, this);

    m_worker = std::make_unique<CWatchWorker>(app.Context());
    // Outlives the worker: the destructor resets the worker explicitly, before the members are
    // destroyed.
    m_sink = std::make_unique<Sink>(this);
    m_closeWait.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnCloseWaitRound(); });
    // Another program may ask the window to close, as a close box would; the
    // endpoint holds the request while a dialog or the power command runs.
    m_endpoint.Attach(this, kFrameClass, GetTitle().utf8_string(), os::MessageHandlers());
}

CMainFrame::~CMainFrame() {
    if (m_power) {
        // The thread's lambda uses this frame for CallAfter, so the frame must not go away while
        // it runs. The join blocks until the power call has returned.
        m_power->thread.join();  // its result finds no window then
        m_power.reset();
    }
    // A run still working is left to end alone with its own references.
    const bool running = IsAcquiring();
    m_worker.reset();
    VigiloObjects& app = m_objects;
    // The capture images go with the window; the views, destroyed after this
    // body, paint no more. A run left working keeps the panels it reads.
    if (!running && app.panels) {
        app.panels->Clear();
    }
    // The shared objects are held by reference here, and their pointer to the list would dangle
    // once the views are destroyed.
    app.listView = nullptr;
}

void CMainFrame::Start() {
    // One second per phase of the activity icon; the same tick also looks whether the panel lock
    // has become free.
    m_blink.Start(1000);
    const WatchSetup setup = m_objects.settings->Setup();
    if (setup.AutoPolling == 1) {
        // Minutes to milliseconds: 5 minutes arm the timer with 300000.
        m_autoPolling.Start(ArmedPollingMinutes(setup.PollingTime) * 60000);
        // The timer first fires after a whole interval, so a made-up tick starts the first
        // acquisition at once.
        wxTimerEvent first(m_autoPolling);
        OnTimer(first);
    }
}

bool CMainFrame::IsAcquiring() {
    // The test for a worker covers calls made before the constructor has created it.
    return m_worker && m_worker->IsRunning();
}

void CMainFrame::ShowFailure(const prompt::Request& failure) {
    // The log gets its own wording of the failure, while the status bar gets the line made by
    // FailureLine; both come from the same request.
    m_objects.log->Error(prompt::LineOf(failure));
    SetStatusText(FailureLine(failure), 0);
}

namespace {

constexpr int kActivityPaneWidth = 20;
constexpr int kProgressPaneWidth = 400;
// Room a pane's text needs beside its own width: the margins and the
// field's borders.
constexpr int kPaneTextMargin = 16;

}  // namespace

void CMainFrame::SetProgressPane(bool shown) {
    m_progressShown = shown;
    LayoutStatusPanes();
}

void CMainFrame::LayoutStatusPanes() {
    wxStatusBar* status = GetStatusBar();
    // A width of -1 makes pane 0 take whatever the two fixed panes leave.
    int widths[] = {-1, kActivityPaneWidth, m_progressShown ? kProgressPaneWidth : 0};
    // The full widths are set first so that the field measured next shows the room without any
    // earlier shrinking; otherwise repeated layouts would reckon from their own results.
    status->SetStatusWidths(3, widths);
    wxRect line;
    if (widths[2] > 0 && !m_busyLine.empty() && status->GetFieldRect(0, line)) {
        // The busy line is what the user just asked about: it is read whole,
        // and the progress pane keeps what is left.
        const int missing = status->GetTextExtent(m_busyLine).x + kPaneTextMargin - line.width;
        if (missing > 0) {
            // A shown pane keeps room for its borders: a changed progress
            // text redraws it.
            widths[2] = std::max(kPaneTextMargin, widths[2] - missing);
            status->SetStatusWidths(3, widths);
        }
    }
}

void CMainFrame::ShowPanelsBusy() {
    // A second refusal while the busy line is still remembered must not save that line as the
    // earlier one, or clearing would bring the busy message back.
    if (m_busyLine.empty()) {
        m_lineBeforeBusy = FailureText();
    }
    ShowFailure(prompt::Request{
        0, "The panel list is busy with a status update. Please try again in a moment.", {}});
    // Read back from the bar rather than built again, so that the later comparison is with the
    // text as the bar holds it.
    m_busyLine = FailureText();
    LayoutStatusPanes();
}

void CMainFrame::ClearPanelsBusyWhenFree() {
    // A wait of 0 keeps the UI thread from blocking, as this runs with each blink tick. The lock
    // is taken merely to learn that it is free and is given back at once.
    if (m_busyLine.empty() || !m_objects.panels->TryLock(0)) {
        return;
    }
    m_objects.panels->Unlock();
    // Another message may have replaced the busy line meanwhile; then that one stays and just the
    // remembered texts are dropped.
    if (FailureText() == m_busyLine) {
        SetStatusText(m_lineBeforeBusy, 0);
    }
    m_busyLine.clear();
    m_lineBeforeBusy.clear();
    // Comes after the busy line is emptied, so the layout gives the progress pane its full width
    // again.
    LayoutStatusPanes();
}

wxString CMainFrame::FailureText() const {
    return GetStatusBar()->GetStatusText(0);
}

namespace vigilo {

void OpenCaptureImage(const std::string& path) {
    // The callback goes through CallAfter, so the status bar is touched on the UI thread whichever
    // thread reports the failure. Both strings are copied, as they must last until the queued call
    // runs.
    OpenWithDesktop(path, [](const std::string& reason, const std::string& subject) {
        if (!wxTheApp) {
            return;
        }
        wxTheApp->CallAfter([reason, subject] {
            prompt::Request failure{0, "The image cannot be shown.", {}};
            failure.reason = reason;
            failure.reasonArgs = {subject};
            // The top window is looked up when the report is delivered, not when the image is
            // opened: if the frame has gone by then, the cast gives null and the report is
            // dropped.
            if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow())) {
                frame->ShowFailure(failure);
            }
        });
    });
}

}  // namespace vigilo

wxString CMainFrame::ProgressText() const {
    return GetStatusBar()->GetStatusText(2);
}

void CMainFrame::OnWatchProgress(const std::string& text) {
    // The pane's text changes only while the pane has its width: the bar
    // redraws a changed pane, and a pane of no width has no room to redraw.
    if (text.empty()) {
        SetStatusText("", 2);
        SetProgressPane(false);
    } else {
        SetProgressPane(true);
        SetStatusText(wxString::FromUTF8(text), 2);
    }
}

void CMainFrame::OnWatchPanelChanged(CWatchPanel* panel) {
    if (m_list) {
        m_list->RefreshPanel(panel);
    }
}

void CMainFrame::OnWatchFinished() {
    IsAcquiring();  // joins the finished worker
    SetStatusText("", 2);
    SetProgressPane(false);
    SetActivityIcon(-1);
    ClearPanelsBusyWhenFree();
    // The close timer runs only while a close waits for the run. Going on from here spares the
    // user the remaining rounds.
    if (m_closeWait.IsRunning() && !IsAcquiring()) {
        FinishCloseWhenQuiet();
    }
}

void CMainFrame::SetActivityIcon(int phase) {
    // Created on the first call, when the toolkit is already running, and kept for later ones. A
    // phase below 0 clears the icon; otherwise it must be 0 or 1, the indexes of this array.
    static const wxBitmap icons[] = {ActivityIcon(0), ActivityIcon(1)};
    m_activity->SetBitmap(phase < 0 ? wxNullBitmap : icons[phase]);
}

void CMainFrame::StartAcquisition(bool selectedOnly) {
    // Checked before the marks are touched, as changing them during a run would alter its choice
    // of panels midway. A polling tick that falls into a run is simply dropped; the next one tries
    // again.
    if (m_closing || IsAcquiring()) {
        return;
    }
    CWatchPanelList& panels = *m_objects.panels;
    if (selectedOnly) {
        // Marks from an earlier run are wiped first, or panels of that run would be acquired along
        // with the selected ones.
        for (int i = 0; i < panels.GetPanelCount(); ++i) {
            panels.GetPanel(i)->Marked = 0;
        }
        for (CWatchPanel* panel : m_list->GetSelectedPanels()) {
            panel->Marked = 1;
        }
    } else {
        for (int i = 0; i < panels.GetPanelCount(); ++i) {
            panels.GetPanel(i)->Marked = 1;
        }
    }
    if (!m_worker->Start(m_sink.get())) {
        Tell(m_objects.Prompt(), 0, "Cannot create the watch thread.");
    }
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == IDT_AUTO_POLLING) {
        StartAcquisition(false);
    } else if (event.GetId() == IDT_STATUS_BLINK) {
        // This tick clears the busy message when no run's end does so.
        ClearPanelsBusyWhenFree();
        if (IsAcquiring()) {
            SetActivityIcon(m_blinkPhase);
            // Flips between 0 and 1, the two pictures of the activity icon.
            m_blinkPhase ^= 1;
        } else {
            SetActivityIcon(-1);
        }
    }
}

void CMainFrame::ApplyTimerInterval(int intervalMs) {
    // Stopping first makes 0 mean "off": the timer then simply stays stopped.
    m_autoPolling.Stop();
    if (intervalMs > 0) {
        m_autoPolling.Start(intervalMs);
    }
}

void CMainFrame::SetThumbnailSize(int size) {
    m_list->SetThumbnailSize(size);
    // The list is filled again for the group chosen in the tree, so the panels appear in the new
    // size.
    m_list->FillPanels(m_tree->GetSelectedGroupId());
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case ID_EXIT:
            // Goes through OnClose like the close box, so a running acquisition is waited for here
            // too.
            Close();
            break;
        case ID_SELECT_ALL:
            m_list->SelectAll();
            break;
        case ID_SELECT_NO_RESPONSE:
        case ID_SELECT_RESPONSE:
            // False means that the selection could not be made because the panels were in use, and
            // the status line says so.
            if (!m_list->SelectByResponding(event.GetId() == ID_SELECT_RESPONSE ? 1 : 0)) {
                ShowPanelsBusy();
            }
            break;
        case ID_POWER_ON:
            PowerControl(QVXCOM_POWER_ON);
            break;
        case ID_REBOOT:
            PowerControl(QVXCOM_REBOOT);
            break;
        case ID_POWER_OFF:
            PowerControl(QVXCOM_POWER_OFF);
            break;
        case ID_ACQUIRE_SELECTED:
            if (m_list->GetSelectedCount() == 0) {
                break;
            }
            if (IsAcquiring()) {
                Tell(m_objects.Prompt(), 33013, "Getting status now.\nPlease wait and retry.");
            } else {
                StartAcquisition(true);
            }
            break;
        case ID_PROPERTY:
            ShowProperty();
            break;
        case ID_SETUP:
            RunSetupDialog();
            break;
        case ID_OUT_OF_CONTROL:
            RunOutOfControlDialog();
            break;
        case ID_SIZE_SMALL:
            SetThumbnailSize(128);
            break;
        case ID_SIZE_MEDIUM:
            SetThumbnailSize(192);
            break;
        case ID_SIZE_LARGE:
            SetThumbnailSize(256);
            break;
        case ID_ACQUIRE_ALL:
            if (IsAcquiring()) {
                Tell(m_objects.Prompt(), 33005, "Getting the status.");
            } else {
                StartAcquisition(false);
            }
            break;
        case ID_CANCEL:
            m_worker->Cancel();
            break;
        case ID_LAUNCH_MANAGER:
            if (!LaunchPanelManager()) {
                Tell(m_objects.Prompt(), 33012, "Failed to boot up Kolta Orvanta launcher.");
            }
            break;
        case wxID_ABOUT:
            ShowAboutSheet(this, m_objects);
            break;
        default:
            event.Skip();
    }
}

void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event) {
    const int selected = m_list ? m_list->GetSelectedCount() : 0;
    const bool items = m_list && m_list->GetItemCount() > 0;
    switch (event.GetId()) {
        case ID_SELECT_ALL:
        case ID_SELECT_NO_RESPONSE:
        case ID_SELECT_RESPONSE:
            event.Enable(items);
            break;
        case ID_POWER_ON:
        case ID_REBOOT:
        case ID_POWER_OFF:
            event.Enable(selected > 0);
            break;
        case ID_ACQUIRE_SELECTED:
            event.Enable(!IsAcquiring() && selected > 0);
            break;
        case ID_PROPERTY:
            event.Enable(selected == 1);
            break;
        case ID_SIZE_SMALL:
        case ID_SIZE_MEDIUM:
        case ID_SIZE_LARGE: {
            // These sizes must match the ones OnCommand sets, or no item would show as checked.
            const int size = event.GetId() == ID_SIZE_SMALL    ? 128
                             : event.GetId() == ID_SIZE_MEDIUM ? 192
                                                               : 256;
            event.Check(m_list && m_list->ThumbnailSize() == size);
            break;
        }
        case ID_ACQUIRE_ALL:
            event.Enable(!IsAcquiring());
            break;
        case ID_CANCEL:
            // A run already being cancelled may take a while to end; the command stays disabled
            // until then.
            event.Enable(IsAcquiring() && !m_worker->IsCancelling());
            break;
        default:
            event.Skip();
    }
}

void CMainFrame::OnMoveOrSize(wxEvent& event) {
    // A maximised or minimised window reports a rectangle that must not replace the normal one,
    // which is what FinishClose saves.
    if (!IsMaximized() && !IsIconized() && IsShown()) {
        m_normalRect = GetRect();
    }
    event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // A close is already waiting. A request that can be vetoed is refused, while a forced one uses
    // up what is left of the wait and finishes here.
    if (m_closing) {
        if (!event.CanVeto()) {
            // A close that cannot wait ends the wait for the run here.
            m_closeWait.Stop();
            if (IsAcquiring()) {
                // With 12 rounds gone, 30 - 12 = 18 seconds are left. The lower bound keeps the
                // wait from turning negative.
                m_worker->WaitFinished(1000 * std::max(0, kCloseRounds - m_closeRounds));
            }
            FinishClose();
        } else {
            event.Veto();  // the close asked first goes on
        }
        return;
    }
    // From here on StartAcquisition and PowerControl refuse to begin anything new.
    m_closing = true;
    m_autoPolling.Stop();
    m_blink.Stop();
    if (IsAcquiring()) {
        m_worker->BeginClosing();
        // Destroyed by FinishClose, which each path of the close leads to.
        m_closeWaitWindow = new CWaitMessageWnd(
            this, _("Closing the status monitoring thread.\r\n\r\nPlease wait a minute."));
        m_closeWaitWindow->Show();
        if (event.CanVeto()) {
            // The run's end (OnWatchFinished) or the last round goes on with
            // the close; the window keeps working meanwhile.
            event.Veto();
            m_closeRounds = 0;
            m_closeWait.Start(1000);
            return;
        }
        // A close that cannot be vetoed gets no timer rounds, so the UI thread itself blocks here
        // for at most 30 seconds.
        m_worker->WaitFinished(1000 * kCloseRounds);
    }
    FinishClose();
}

void CMainFrame::OnCloseWaitRound() {
    // The counter goes up only while the run is working. The 30th tick makes it equal to the limit
    // and the close goes on even though the run has not ended.
    if (IsAcquiring() && ++m_closeRounds < kCloseRounds) {
        return;
    }
    FinishCloseWhenQuiet();
}

void CMainFrame::FinishCloseWhenQuiet() {
    // No more rounds: the run's end or the last round asked once.
    m_closeWait.Stop();
    // The key names this request at the gate; the action may run later than this call, and
    // FinishClose therefore checks again whether the window is already closed.
    os::RunWhenQuiet(this, kFinishCloseRequest, [this] { FinishClose(); });
}

void CMainFrame::FinishClose() {
    if (m_closed) {
        return;  // a close that could not wait came first
    }
    // Set before anything else, so that a second request arriving by the timer or the gate returns
    // at the check above.
    m_closed = true;
    m_closeWait.Stop();
    if (m_closeWaitWindow) {
        m_closeWaitWindow->Destroy();
        m_closeWaitWindow = nullptr;
    }
    if (IsAcquiring()) {
        m_worker->Abandon();  // it ends alone; it holds what it uses
    }
    CWatchSettings& settings = *m_objects.settings;
    // While minimised, the stored place and sash position are left as they were.
    if (!IsIconized()) {
        // wxRect's right and bottom are the last pixels inside: left 100 with width 800 gives 899,
        // and adding 1 restores the 900 that ToWxRect expects.
        settings.Window = WatchRect{m_normalRect.GetLeft(), m_normalRect.GetTop(),
                                    m_normalRect.GetRight() + 1, m_normalRect.GetBottom() + 1};
        settings.SplitterWidth = m_splitter->GetSashPosition();
    }
    settings.MainZoom = IsMaximized() ? 1 : 0;
    settings.ThumbnailSize = m_list->ThumbnailSize();
    settings.SaveWindow();
    // The toolkit deletes a top-level window later, once pending events are handled, so returning
    // into the close handler still finds the object.
    Destroy();
}

void CMainFrame::ShowProperty() {
    const std::vector<CWatchPanel*> selected = m_list->GetSelectedPanels();
    if (selected.size() != 1) {
        return;
    }
    CWatchPanelList& panels = *m_objects.panels;
    // The wait is bounded because it holds up the UI thread; when the lock is not obtained, the
    // status line says so and no dialog opens.
    if (!panels.TryLock(CWatchPanelList::kUiLockWaitMs)) {
        ShowPanelsBusy();
        return;
    }
    const monitor::PanelProperty property = monitor::ReadPanelProperty(panels, *selected[0]);
    // The lock is given back before the modal dialog opens, which shows the values read so far.
    // Holding it would stall a run for as long as the dialog stays open.
    panels.Unlock();
    CDialogPanelProperty dialog(this, property);
    dialog.ShowModal();
}

void CMainFrame::PowerControl(int kind) {
    const std::vector<CWatchPanel*> selected = m_list->GetSelectedPanels();
    // One power command at a time: a call still under way, or a close already begun, turns the
    // request down without a question.
    if (selected.empty() || m_power || m_closing) {
        return;
    }
    const prompt::Answer answer =
        kind == QVXCOM_REBOOT ? Tell(m_objects.Prompt(), 33010, "Reboot selected PC. Are you sure?",
                                     prompt::Buttons::YesNo, prompt::Icon::Question)
        : kind == QVXCOM_POWER_OFF
            ? Tell(m_objects.Prompt(), 33011, "Power off selected PC. Are you sure?",
                   prompt::Buttons::YesNo, prompt::Icon::Question)
            : Tell(m_objects.Prompt(), 33009, "Power on selected PC. Are you sure?",
                   prompt::Buttons::YesNo, prompt::Icon::Question);
    if (answer != prompt::Answer::Yes) {
        return;
    }
    // The spare vector is moved in so that its storage can be used again. It comes back on a
    // refusal below, or after the result dialog.
    monitor::PowerRecords power = monitor::BuildPowerRecords(
        *m_objects.panels, *m_objects.plugins, selected, kind, std::move(m_spareRecords));
    if (power.refusal != 0) {
        m_spareRecords = std::move(power.records);
    }
    if (power.refusal == 1172) {
        Tell(m_objects.Prompt(), 1172, "You cannot control the panel managed by this plugin.");
        return;
    }
    if (power.refusal == 1180) {
        Tell(m_objects.Prompt(), 1180, "You cannot control the function of the plugin panel.");
        return;
    }
    // The calls block: they run on a worker while the window, disabled
    // behind a busy notice, stays painted; the result comes back by CallAfter.
    m_power = std::make_unique<PowerCall>();
    // Moved into the call before the thread starts, since the thread takes the records' address
    // from there.
    m_power->power = std::move(power);
    m_power->disabler = std::make_unique<wxWindowDisabler>();
    m_power->notice = std::make_unique<wxBusyInfo>(_("Sending the power command..."), this);
    // The raw pointer stays valid because m_power is reset after a join, both in
    // OnPowerControlDone and in the destructor.
    m_power->thread = std::thread([this, call = m_power.get(), kind] {
        call->reached = QVXCOM_PowerControlArray(nullptr, kind, call->power.records.data(),
                                                 int(call->power.records.size()));
        // Queued as the last step of the worker, so the join in OnPowerControlDone has next to
        // nothing to wait for.
        CallAfter([this] { OnPowerControlDone(); });
    });
}

void CMainFrame::OnPowerControlDone() {
    m_power->thread.join();
    const int reached = m_power->reached;
    monitor::PowerRecords power = std::move(m_power->power);
    // Removes the notice and enables the windows again before the result dialog opens. The records
    // were moved out first, as they would go with the call.
    m_power.reset();
    {
        // With 5 records and 3 reached, the dialog gets 3 completed and 2 not completed. It keeps
        // a reference to the records, so the inner block ends its life before they are moved away.
        CDialogResult result(this, _("Distribution process of control command has been completed."),
                             reached, int(power.records.size()) - reached, power.records);
        result.ShowModal();
    }
    m_spareRecords = std::move(power.records);
}

void CMainFrame::RunSetupDialog() {
    CWatchSettings& settings = *m_objects.settings;
    // Kept for the comparison after OK: the timer is touched only if SetupTimerChange asks for it,
    // so an unrelated change leaves the running interval alone.
    const WatchSetup before = settings.Setup();
    CDialogSetup dialog(this, m_objects, before);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const WatchSetup after = dialog.Setup();
    const monitor::TimerChange change = monitor::SetupTimerChange(before, after);
    if (change.action == monitor::TimerChange::Action::kRearm) {
        ApplyTimerInterval(change.intervalMs);
    } else if (change.action == monitor::TimerChange::Action::kKill) {
        ApplyTimerInterval(0);
    }
    settings.SetSetup(after);
    settings.SaveSetup();
}

void CMainFrame::RunOutOfControlDialog() {
    CWatchSettings& settings = *m_objects.settings;
    CWatchPanelList& panels = *m_objects.panels;
    // A copy, of which one value is changed after OK; the other settings are written back as they
    // were.
    WatchSetup setup = settings.Setup();
    CDialogOutOfControl dialog(this, panels, setup.ViewOutOfControl);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // Read from the panels after the dialog, whose OK has set their acquiring flags by then.
    // Cancel returns above and saves nothing.
    settings.OutOfControl = monitor::ExcludedHosts(panels);
    settings.SaveOutOfControl();
    setup.ViewOutOfControl = dialog.ShowExcluded();
    settings.SetSetup(setup);
    settings.SaveSetup();
    // Fills the list again for the current group, so that it shows the flags and the view setting
    // just changed.
    m_list->FillPanels(m_tree->GetSelectedGroupId());
}
