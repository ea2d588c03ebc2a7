#include "manager/ui/mainframe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <wx/accel.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "manager/core/httpserver.h"
#include "manager/core/messagequeue.h"
#include "manager/core/prompttexts.h"
#include "manager/timechart/core/chartexports.h"
#include "manager/timechart/core/timechartmodel.h"
#include "manager/ui/acceptancedlg.h"
#include "manager/ui/filterview.h"
#include "manager/ui/fittext.h"
#include "manager/ui/marvikapp.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/optionsheet.h"
#include "manager/ui/panelmng.h"
#include "manager/ui/panes.h"
#include "manager/ui/popups.h"
#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "os/wm_messages.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/gui/dialogplacement.h"
#include "shared/gui/wxprompt.h"
#include "shared/prompt.h"
#include "shared/runprocess.h"

wxDEFINE_EVENT(EVT_PANEL_SELECTION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FILTER_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_WATCH_START, wxCommandEvent);
wxDEFINE_EVENT(EVT_WATCH_ALL_CANCEL, wxCommandEvent);
wxDEFINE_EVENT(EVT_SHOW_ACCEPTANCE_LIST, wxCommandEvent);

namespace {

constexpr int kMainViewHeight = 70;
constexpr int kTreeHeight = 250;
constexpr int kLeftWidth = 200;
constexpr int kMinPane = 10;
constexpr int kMinWidth = 700;
constexpr int kMinHeight = 500;
constexpr int kDayMs = 86400000;
constexpr int kLaunchImageWidth = 151;
constexpr int kLaunchImageHeight = 26;
// Field widths of the status bar: the selection (stretching, at least 200),
// the busy icon and the panel count.
constexpr int kBusyFieldWidth = 20;
constexpr int kCountFieldWidth = 240;
// Room the toolkit keeps between a field's edges and its text.
constexpr int kStatusTextMargin = 8;

// The width the last field of the bar needs to show text whole: the bar
// draws no text over its size grip, which a window shows whenever it is not
// maximized, so the grip's room is kept in either state.
int LastFieldWidthFor(wxStatusBar* bar, const wxString& text) {
    const int margin = std::max(kStatusTextMargin, bar->GetBorderX());
    const int grip = bar->GetClientSize().y;
    return bar->GetTextExtent(text).x + 2 * margin + grip;
}

// The frame's status bar, through which every text of its fields goes. A
// changed field is redrawn at once, but a field has no size of its own
// until the frame has one: the window manager may frame the window late, or
// size it to a few pixels first, and the queued texts of the start come
// before that. The redraw of a field of negative size would hand the drawing
// library an invalid rectangle; such a field keeps its text, which the bar's
// paint shows once the frame is sized (the bar repaints whole on resize).
class CMainStatusBar : public wxStatusBar {
public:
    CMainStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {}

protected:
    void DoUpdateStatusText(int field) override {
        wxRect rect;
        if (GetFieldRect(field, rect) && rect.width > 0 && rect.height > 0) {
            wxStatusBar::DoUpdateStatusText(field);
        }
    }
};

// A launch bar image: the caption on a light button face.
wxBitmap LaunchImage(const wxString& label) {
    wxBitmap bitmap(kLaunchImageWidth, kLaunchImageHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(191, 191, 191)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(96, 96, 96)));
    dc.SetBrush(wxBrush(wxColour(236, 236, 236)));
    dc.DrawRoundedRectangle(1, 1, kLaunchImageWidth - 2, kLaunchImageHeight - 2, 4);
    dc.SetTextForeground(*wxBLACK);
    // A caption longer than the image (in Japanese) wraps or shrinks.
    const wxRect box(4, 2, kLaunchImageWidth - 8, kLaunchImageHeight - 4);
    dc.DrawLabel(
        marvik::FitText(dc, label, box.GetSize(), wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS))),
        box, wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// What the core fills in itself is translated first.
std::string TranslateCoreText(const char* english) {
    return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

// The busy icon: a small hourglass.
wxBitmap BusyBitmap() {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(230, 160, 0)));
    wxPoint top[] = {{3, 1}, {12, 1}, {8, 8}};
    wxPoint bottom[] = {{3, 14}, {12, 14}, {8, 8}};
    dc.DrawPolygon(3, top);
    dc.DrawPolygon(3, bottom);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager, CMarvikDoc* doc)
    : m_doc(doc),
      m_watchTimer(this, marvik::IDT_PANEL_WATCH),
      m_dayTimer(this, marvik::IDT_DELETE_INVALID_FILES),
      m_httpTimer(this, marvik::IDT_HTTP_RESTART),
      m_distributorWatch(this, marvik::IDT_DISTRIBUTOR_WATCH),
      m_countFieldWidth(kCountFieldWidth),
      m_manager(manager) {}

CMainFrame::~CMainFrame() {
    m_endpoint.Detach();
}

bool CMainFrame::Create() {
    // Hidden until RestoreWindowLayout places it.
    if (!wxDocParentFrame::Create(m_manager, nullptr, wxID_ANY, marvik::MainCaption(),
                                  wxDefaultPosition, wxSize(100, 100))) {
        return false;
    }
    SetMinSize(wxSize(kMinWidth, kMinHeight));
    marvik::SetTextTranslator(&TranslateCoreText);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CreateMenus();
    CreateLaunchBar();
    CreateStatusBarFields();
    CreateSplitters();
    m_wndMessage = new CMessageWnd(this);
    m_wndPCStatus = new CPCStatusWnd(this);
    m_wndThumbnail = new CThumbnailWnd(this);

    CMarvikDocModel& model = m_doc->Model();
    // Once the window shows (start-up done), a missing distributor is logged
    // and told when requests go out. The queue belongs to the document,
    // which outlives the window: its calls find the window gone then.
    const wxWeakRef<CMainFrame> self(this);
    model.RequestQueue.SetTimeChartExistsFunction([self] { return self && self->IsShown(); });
    model.RequestQueue.SetDistributorMissingFunction([self] {
        prompt::Request missing{0, "Ferrow is not running: distributions wait until it runs.", {}};
        std::string folder;
        GetModuleFolder(folder, os::MAX_PATH_LONG);
        const std::string ferrow = os::JoinPath(folder, "Ferrow");
        if (!os::PathExists(ferrow)) {
            missing.reason = WhyNotStarted(ferrow);
            missing.reasonArgs = {ferrow};
        }
        theLog().Error("[Ferrow] " + prompt::LineOf(missing));
        if (self) {
            self->ShowDistributorMissing(missing);
        }
    });
    m_exportPolicy.AddAllowedFolder(os::JoinPath(model.WorkFolder(), "export"));
    m_exportPolicy.AddFoldersFromIni(os::JoinPath(model.DataFolder(), "Marvik.ini"));
    m_router = std::make_unique<requests::CRequestRouter>(*this, m_exportPolicy);

    marvik::CHttpServerControl::Site site;
    site.serverRunning = [this] { return HttpServerRunning(); };
    // The server is the window of its class with the locale's caption: a
    // window of the class with another caption is some other program's.
    site.postClose = [] { os::PostToPeerWindow(os::kStrataWindow, os::WM_CLOSE, 0, 0); };
    site.startServer = [](std::string& program) {
        std::string folder;
        GetModuleFolder(folder, os::MAX_PATH_LONG);
        program = os::JoinPath(folder, marvik::kStrataProgram);
        return RunProcess({program}, false);
    };
    site.wait = [this](int ms) { m_httpTimer.StartOnce(ms); };
    site.busy = [](bool busy) {
        if (busy) {
            wxBeginBusyCursor();
        } else {
            wxEndBusyCursor();
        }
    };
    m_httpServer = std::make_unique<marvik::CHttpServerControl>(std::move(site), model.Prompt());

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(EVT_WATCH_START, &CMainFrame::OnWatchStart, this);
    Bind(EVT_WATCH_ALL_CANCEL, &CMainFrame::OnWatchAllCancel, this);
    Bind(EVT_PANEL_SELECTION_CHANGED, &CMainFrame::OnFilterChanged, this);
    Bind(EVT_FILTER_CHANGED, &CMainFrame::OnFilterChanged, this);
    Bind(EVT_SHOW_ACCEPTANCE_LIST, &CMainFrame::OnShowAcceptanceList, this);
    for (int id : {marvik::CommandId(requests::ID_REFRESH_REQUEST),
                   marvik::CommandId(requests::ID_CONTROL_REQUESTS),
                   marvik::CommandId(requests::ID_PLUGIN_REQUESTS),
                   marvik::CommandId(requests::ID_VIEWER_ADDRESS_REQUESTS)}) {
        Bind(wxEVT_MENU, &CMainFrame::OnRequestCommand, this, id);
    }
    Bind(wxEVT_MENU, &CMainFrame::OnRefresh, this, marvik::CommandId(marvik::ID_REFRESH));
    // Select All Panels (menu, Ctrl+A) is the chart's, after the key or the
    // menu that sent it.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CallAfter([this] { m_chart->ChartModel().OnCommand(timechart::ID_SELECT_ALL); });
        },
        marvik::CommandId(marvik::ID_SELECT_ALL));
    for (int id : {marvik::ID_CLEAR_DIST_STATUS, marvik::ID_CLEAR_DIST_STATUS2,
                   marvik::ID_CLEAR_DIST_STATUS3}) {
        Bind(wxEVT_MENU, &CMainFrame::OnClearDistributionStatus, this, marvik::CommandId(id));
    }
    Bind(wxEVT_MENU, &CMainFrame::OnProgramEditor, this,
         marvik::CommandId(marvik::ID_PROGRAM_EDITOR));
    Bind(wxEVT_MENU, &CMainFrame::OnTimetableEditor, this,
         marvik::CommandId(marvik::ID_TIMETABLE_EDITOR));
    Bind(wxEVT_MENU, &CMainFrame::OnScheduleEditor, this,
         marvik::CommandId(marvik::ID_SCHEDULE_EDITOR));
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, marvik::kExitCommandId);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleLaunchBar, this,
         marvik::FrameworkCommandId(marvik::ID_VIEW_LAUNCH_BAR));
    Bind(wxEVT_MENU, &CMainFrame::OnToggleStatusBar, this,
         marvik::FrameworkCommandId(marvik::ID_VIEW_STATUS_BAR));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { marvik::RunOptionsCommand(*this); },
        marvik::CommandId(marvik::ID_OPTIONS));
    Bind(wxEVT_MENU, &CMainFrame::OnPanelManagement, this,
         marvik::CommandId(marvik::ID_PANEL_MANAGEMENT));
    for (int id : {marvik::ID_COPY_ASSIGNMENT, marvik::ID_PASTE_ASSIGNMENT}) {
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCopyPaste, this, marvik::CommandId(id));
    }
    Bind(wxEVT_MENU, &CMainFrame::OnCopyAssignment, this,
         marvik::CommandId(marvik::ID_COPY_ASSIGNMENT));
    Bind(wxEVT_MENU, &CMainFrame::OnPasteAssignment, this,
         marvik::CommandId(marvik::ID_PASTE_ASSIGNMENT));
    // "_timechart.xml" alone: no menu or key carries it; it reaches the chart
    // after the command that sent it, in the schedule mode only.
    // A disabled command is dropped, as the menu would drop it.
    const int styledExport = marvik::CommandId(timechart::ID_EXPORT_TIMECHART_XML_STYLED);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(ExportTimeChartEnabled()); },
        styledExport);
    Bind(wxEVT_MENU, &CMainFrame::OnExportTimeChartCommand, this, styledExport);

    m_dayTimer.Start(kDayMs);
    AttachEndpoint();
    return true;
}

void CMainFrame::CreateMenus() {
    auto* file = new wxMenu;
    file->Append(marvik::kExitCommandId, _("E&xit"));
    auto* view = new wxMenu;
    view->Append(marvik::CommandId(marvik::ID_SELECT_ALL), _("Select &All Panels\tCtrl+A"));
    view->Append(marvik::CommandId(marvik::ID_REFRESH), _("&Refresh\tF5"));
    view->AppendCheckItem(marvik::FrameworkCommandId(marvik::ID_VIEW_LAUNCH_BAR), _("&Launch Bar"))
        ->Check(true);
    view->AppendCheckItem(marvik::FrameworkCommandId(marvik::ID_VIEW_STATUS_BAR), _("&Status Bar"))
        ->Check(true);
    auto* tools = new wxMenu;
    tools->Append(marvik::CommandId(marvik::ID_PROGRAM_EDITOR), _("Create/Edit &Program..."));
    tools->Append(marvik::CommandId(marvik::ID_TIMETABLE_EDITOR), _("Create/Edit &Timetable..."));
    tools->Append(marvik::CommandId(marvik::ID_SCHEDULE_EDITOR), _("Create/Edit &Schedule..."));
    tools->Append(marvik::CommandId(marvik::ID_PANEL_MANAGEMENT), _("Add/Edit Pane&l..."));
    tools->Append(marvik::CommandId(marvik::ID_OPTIONS), _("&Options..."));
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, _("&About Marvik..."));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(view, _("&View"));
    bar->Append(tools, _("&Tools"));
    bar->Append(help, _("&Help"));
    SetMenuBar(bar);

    wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_DELETE, marvik::CommandId(marvik::ID_CLEAR_DIST_STATUS)},
        {wxACCEL_CTRL | wxACCEL_ALT, 'D', marvik::CommandId(marvik::ID_CLEAR_DIST_STATUS2)},
        {wxACCEL_CTRL, 'C', marvik::CommandId(marvik::ID_COPY_ASSIGNMENT)},
        {wxACCEL_CTRL, 'A', marvik::CommandId(marvik::ID_SELECT_ALL)},
        {wxACCEL_CTRL, 'V', marvik::CommandId(marvik::ID_PASTE_ASSIGNMENT)},
        {wxACCEL_NORMAL, WXK_F5, marvik::CommandId(marvik::ID_REFRESH)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'D', marvik::CommandId(marvik::ID_CLEAR_DIST_STATUS3)},
    };
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));
}

void CMainFrame::CreateLaunchBar() {
    wxToolBar* bar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    bar->SetToolBitmapSize(wxSize(kLaunchImageWidth, kLaunchImageHeight));
    struct Tool {
        int id;
        wxString label;
    };
    const Tool tools[] = {
        {marvik::CommandId(marvik::ID_PROGRAM_EDITOR), _("Create/Edit Program")},
        {marvik::CommandId(marvik::ID_TIMETABLE_EDITOR), _("Create/Edit Timetable")},
        {marvik::CommandId(marvik::ID_SCHEDULE_EDITOR), _("Create/Edit Schedule")},
        {marvik::CommandId(marvik::ID_PANEL_MANAGEMENT), _("Add/Edit Panel")},
    };
    for (const Tool& tool : tools) {
        bar->AddTool(tool.id, tool.label, LaunchImage(tool.label), tool.label);
    }
    bar->Realize();
}

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                           const wxString& name) {
    auto* bar = new CMainStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::CreateStatusBarFields() {
    // A line longer than its pane keeps its end, where a failure says why,
    // and shows whole as the pane's tip.
    wxStatusBar* bar = CreateStatusBar(
        3, wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_MIDDLE | wxFULL_REPAINT_ON_RESIZE);
    int widths[] = {-1, kBusyFieldWidth, m_countFieldWidth};
    bar->SetStatusWidths(3, widths);
    bar->SetMinHeight(18);
    m_busyIcon = new wxStaticBitmap(bar, wxID_ANY, BusyBitmap());
    m_busyIcon->Hide();
}

void CMainFrame::CreateSplitters() {
    m_wndSplitterRows = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxSP_LIVE_UPDATE | wxSP_3DSASH);
    // The main view's row cannot be resized.
    m_wndSplitterRows->SetSashInvisible(true);
    m_wndSplitterRows->SetMinimumPaneSize(kMinPane);
    m_mainViewPane = new wxPanel(m_wndSplitterRows, wxID_ANY, wxDefaultPosition, wxSize(100, 100));
    m_wndSplitterColumns = new wxSplitterWindow(m_wndSplitterRows, wxID_ANY, wxDefaultPosition,
                                                wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
    m_wndSplitterColumns->SetMinimumPaneSize(kMinPane);
    m_wndSplitterLeft = new wxSplitterWindow(m_wndSplitterColumns, wxID_ANY, wxDefaultPosition,
                                             wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
    m_wndSplitterLeft->SetMinimumPaneSize(kMinPane);
    m_tree = new CPanelTreeView(m_wndSplitterLeft, this);
    m_filter = new CFilterView(m_wndSplitterLeft, m_doc, this);
    // The chart serves the document as its chart services while it lives.
    m_chart = CreateTimeChartPane(m_wndSplitterColumns, m_doc);

    m_wndSplitterRows->SplitHorizontally(m_mainViewPane, m_wndSplitterColumns, kMainViewHeight);
    m_wndSplitterColumns->SplitVertically(m_wndSplitterLeft, m_chart->Window(), kLeftWidth);
    m_wndSplitterLeft->SplitHorizontally(m_tree, m_filter, kTreeHeight);
    // Growing the window grows the chart and the filter, not the fixed panes.
    m_wndSplitterRows->SetSashGravity(0.0);
    m_wndSplitterColumns->SetSashGravity(0.0);
    m_wndSplitterLeft->SetSashGravity(0.0);
}

void CMainFrame::AttachEndpoint() {
    os::MessageHandlers handlers;
    handlers.onCopyData = [this](uintptr_t, const std::string& data) -> os::LRESULT {
        int command = m_router->Receive(data);
        if (command != 0) {
            wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, marvik::CommandId(command)));
        }
        return 1;
    };
    handlers.onMessage = [this](uint32_t message, os::WPARAM wParam, os::LPARAM) -> os::LRESULT {
        if (message == os::WM_DIST_STATUS_CHANGED) {
            OnServerStatusChanged(wParam);
            return 1;
        }
        return 0;
    };
    m_endpoint.Attach(this, marvik::kMainWndClass, GetTitle().utf8_string(), std::move(handlers));
    theLog().Trace("[WindowHandle](MainWnd=" + HandleText() + ")");
}

std::string CMainFrame::HandleText() const {
    char text[32];
    std::snprintf(text, sizeof text, "0x%jx", uintmax_t(m_endpoint.Endpoint().Handle()));
    return text;
}

void CMainFrame::RunInitialLoad(marvik::CLoadSplash* splash) {
    m_doc->Program().RunInitialLoad(*this, splash);
}

void CMainFrame::RestoreWindowLayout() {
    CMarvikDocModel& model = m_doc->Model();
    bool stored = false;
    if (m_doc->Program().StateLoaded()) {
        // The hourly scale's hours are the chart's own.
        timechart::ChartState& chart = m_chart->ChartModel().State();
        stored = model.LoadAppSettingsCsv(chart.startHour, chart.endHour);
    }
    auto& layout = model.WindowLayout;
    const wxDisplay display(0u);
    if (!stored) {
        // A first start has no layout of its own yet: the window takes the
        // screen (less its panels) rather than a small default.
        const wxRect area = display.GetClientArea();
        layout[0] = area.x;
        layout[1] = area.y;
        layout[2] = area.width;
        layout[3] = area.height;
    }
    wxRect screen = display.GetGeometry();
    layout[2] = std::min(layout[2], screen.width);
    layout[3] = std::min(layout[3], screen.height);
    if (layout[0] < 0 || layout[1] < 0 || layout[0] + layout[2] > screen.width ||
        layout[1] + layout[3] > screen.height) {
        layout[0] = 0;
        layout[1] = 0;
    }
    SetSize(layout[0], layout[1], layout[2], layout[3]);
    if (stored) {
        // Where the operator left it, frame included.
        ShowInPlace(this);
    } else {
        // With a window manager the frame's borders fit the screen too.
        Maximize();
    }
    Show();
    m_wndSplitterLeft->SetSashPosition(std::max(layout[4], kMinPane));
    m_wndSplitterColumns->SetSashPosition(std::max(layout[5], kMinPane));
    if (m_view) {
        m_view->RebuildTabs();
    }
    // A plug-in folder whose module did not load leaves its panel type out:
    // the log has each NG line, the status bar the first one's reason.
    const auto tell = [this](const auto& failures) {
        if (failures.empty()) {
            return false;
        }
        prompt::Request failure{0, "Plug-in %s cannot be loaded.", {failures.front().path}};
        failure.reason = failures.front().reason;
        failure.reasonArgs = {failures.front().arg};
        // After the first tab's selection, which empties the pane.
        CallAfter([this, failure] { ShowFailure(failure); });
        return true;
    };
    tell(model.XmlPlugins.LoadFailures) || tell(model.FullPlugins.LoadFailures);
}

namespace {

// The status bar field of a pane indicator; -1 for none.
int FieldOf(int indicator) {
    switch (indicator) {
        case marvik::ID_INDICATOR_SELECTION:
            return 0;
        case marvik::ID_INDICATOR_BUSY:
            return 1;
        case marvik::ID_INDICATOR_COUNT:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

void CMainFrame::SetStatusPaneText(int indicator, const wxString& text) {
    const int field = FieldOf(indicator);
    wxStatusBar* bar = GetStatusBar();
    if (field < 0 || !bar) {
        return;
    }
    if (indicator == marvik::ID_INDICATOR_COUNT) {
        // The counts show whole in any language and with any number: the
        // pane widens to its text (the first pane gives the room).
        const int needed = LastFieldWidthFor(bar, text);
        if (needed > m_countFieldWidth) {
            m_countFieldWidth = needed;
            int widths[] = {-1, kBusyFieldWidth, m_countFieldWidth};
            bar->SetStatusWidths(3, widths);
        }
    }
    bar->SetStatusText(text, field);
}

void CMainFrame::ShowFailure(const prompt::Request& failure) {
    SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, FailureLine(failure));
}

void CMainFrame::ShowDistributorMissing(const prompt::Request& failure) {
    ShowFailure(failure);
    m_distributorLine = StatusPaneText(marvik::ID_INDICATOR_SELECTION);
    m_distributorWatch.Start(1000);
}

void CMainFrame::DistributorRuns() {
    m_distributorWatch.Stop();
    if (!m_distributorLine.empty() &&
        StatusPaneText(marvik::ID_INDICATOR_SELECTION) == m_distributorLine) {
        SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, wxEmptyString);
    }
    m_distributorLine.clear();
}

wxString CMainFrame::StatusPaneText(int indicator) const {
    const int field = FieldOf(indicator);
    return field >= 0 && GetStatusBar() ? GetStatusBar()->GetStatusText(field) : wxString();
}

void CMainFrame::OnClose(wxCloseEvent&) {
    m_watchTimer.Stop();
    m_dayTimer.Stop();
    m_httpTimer.Stop();
    m_distributorWatch.Stop();
    m_chart->DeleteAllRows();
    CMarvikDocModel& model = m_doc->Model();
    // A minimised window keeps the layout last loaded.
    if (!IsIconized()) {
        wxRect rect = GetRect();
        model.WindowLayout = {rect.x,
                              rect.y,
                              rect.width,
                              rect.height,
                              m_wndSplitterLeft->GetSashPosition(),
                              m_wndSplitterColumns->GetSashPosition()};
    }
    // A start that ended before the files were read leaves them as they are.
    if (m_doc->Program().StateLoaded()) {
        const timechart::ChartState& chart = m_chart->ChartModel().State();
        model.SaveAppSettingsCsv(chart.startHour, chart.endHour);
        model.SaveAllStateFiles();
        m_doc->Program().CancelAllPanelCommands();
        // The cancels changed the command states.
        model.SaveAllStateFiles();
    }
    model.FreeAllData();
    // The records that pointed at the tree's items are gone now.
    m_tree->DeleteAllPanelItems();
    m_endpoint.Detach();
    m_doc->Model().SetChartServices(nullptr);
    Destroy();
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
    int id = event.GetId();
    if (id == marvik::IDT_PANEL_WATCH) {
        theLog().Trace("[PanelWatch Timer]");
        m_chart->OnTimerPanelWatch();
    } else if (id == marvik::IDT_DELETE_INVALID_FILES) {
        theLog().Trace("[DeleteInvalidFiles] (24H Timer)");
        m_doc->Program().DeleteInvalidFiles();
    } else if (id == marvik::IDT_HTTP_RESTART) {
        m_httpServer->Tick();
    } else if (id == marvik::IDT_DISTRIBUTOR_WATCH) {
        // Found as the request queue finds it when it tells the distributor.
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            DistributorRuns();
        }
    }
}

void CMainFrame::OnWatchStart(wxCommandEvent&) {
    m_watchTimer.Stop();
    const CGeneralSettings& settings = m_doc->Model().GeneralSettings;
    if (settings.AutoWatch) {
        theLog().Trace("[PanelWatch Timer]");
        m_chart->OnTimerPanelWatch();
        m_watchTimer.Start(settings.WatchIntervalMinutes() * 60000);
    }
}

void CMainFrame::OnWatchAllCancel(wxCommandEvent&) {
    m_watchTimer.Stop();
    theLog().Trace("[User Event] WatchAllCancel");
    m_doc->Program().CancelAllPanelWatches();
    m_doc->Model().RequestQueue.FlushCancelCommand(0);
    if (m_view && (m_view->m_nViewMode == VIEWMODE_STATUS_LIST ||
                   m_view->m_nViewMode == VIEWMODE_STATUS_THUMBNAIL)) {
        Refresh(true);
    }
}

void CMainFrame::OnServerStatusChanged(os::WPARAM wParam) {
    theLog().Trace("[OnServerStatusChanged](MainWnd=" + HandleText() + ")");
    // Only the distributor sends this.
    DistributorRuns();
    wxRect field;
    if (GetStatusBar() && GetStatusBar()->GetFieldRect(1, field)) {
        m_busyIcon->SetPosition(field.GetTopLeft());
        m_busyIcon->Show();
        m_busyIcon->Update();
    }
    switch (wParam & 0xFFFF) {
        case 1:
            m_doc->Program().OnReserveStatusChanged();
            break;
        case 2:
            m_doc->Program().OnInterruptStatusChanged();
            break;
        case 3:
            m_doc->Program().OnCommandStatusChanged();
            break;
        default:
            break;
    }
    m_chart->RestartRefreshTimer();
    m_busyIcon->Hide();
}

void CMainFrame::HidePopups() {
    for (CPopupWnd* popup :
         {static_cast<CPopupWnd*>(m_wndMessage), static_cast<CPopupWnd*>(m_wndPCStatus),
          static_cast<CPopupWnd*>(m_wndThumbnail)}) {
        if (popup && popup->IsShown()) {
            popup->Show(false);
        }
    }
}

void CMainFrame::RefreshAll() {
    marvik::RefreshAllData(m_doc->Model(), &m_doc->Program());
    m_chart->RepaintChart();
    if (m_view) {
        m_view->UpdateButtonStates();
    }
}

void CMainFrame::ApplyFilter() {
    wxBusyCursor busy;
    CMarvikDocModel& model = m_doc->Model();
    // The rows in the selection's order, made at once: a row at a time at
    // the top would move every row made before it.
    m_chart->SetPanelRows(m_tree->m_aSelectedPanels, [&](CPanelItem* item) {
        return m_filter->Matches(model.FindPanel(item->HostKey, item), item);
    });
    m_chart->SortRows();
    // Both lists show these rows: the first of them is selected.
    m_chart->ChartModel().SelectFirstRow();
    SetStatusPaneText(marvik::ID_INDICATOR_SELECTION, wxEmptyString);
    SetStatusPaneText(marvik::ID_INDICATOR_COUNT, wxString::FromUTF8(m_chart->PanelCountsText()));
    if (m_view) {
        m_view->UpdateButtonStates();
    }
}

void CMainFrame::RestartHttpServer() {
    const CHttpdSettings& http = m_doc->Model().HttpdSettings;
    m_httpServer->Start(marvik::CHttpServerControl::Mode::Restart, http.UserName, http.Password);
}

void CMainFrame::OnFilterChanged(wxCommandEvent&) {
    ApplyFilter();
}

void CMainFrame::OnShowAcceptanceList(wxCommandEvent& event) {
    OnPanelManagement(event);
}

void CMainFrame::OnPanelManagement(wxCommandEvent&) {
    CMarvikDocModel& model = m_doc->Model();
    {
        CPanelMngDlg dlg(
            this, model, model.Prompt(),
            [this](const std::string& hostKey) {
                m_doc->Program().Cancels().CancelForceAll(hostKey);
            },
            [this] { return PendingAcceptanceCount(); });
        dlg.ShowModal();
    }
    // The changes reach the main window only now.
    m_chart->DeleteAllRows();
    m_tree->ReloadTree();
    marvik::WarnPullViewersWithoutServer(model, HttpServerRunning(), model.Prompt());
}

void CMainFrame::OnRequestCommand(wxCommandEvent& event) {
    // Requests of other programs may refresh the panels that an open dialog
    // (Panel Management, Options, a distribution dialog) still shows and
    // edits: they run once it has ended.
    const int command = event.GetId() - marvik::CommandId(0);
    os::RunWhenQuiet(this, event.GetId(), [this, command] { m_router->RunCommand(command); });
}

void CMainFrame::OnRefresh(wxCommandEvent&) {
    RefreshAll();
    ApplyFilter();
}

void CMainFrame::OnExit(wxCommandEvent&) {
    Close();
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    wxGetApp().OnAppAbout();
}

void CMainFrame::OnToggleLaunchBar(wxCommandEvent& event) {
    GetToolBar()->Show(event.IsChecked());
    SendSizeEvent();
}

void CMainFrame::OnToggleStatusBar(wxCommandEvent& event) {
    GetStatusBar()->Show(event.IsChecked());
    SendSizeEvent();
}

void CMainFrame::OnUpdateDisabled(wxUpdateUIEvent& event) {
    event.Enable(false);
}

void CMainFrame::OnUpdateCopyPaste(wxUpdateUIEvent& event) {
    // Copying and pasting assignments is the time chart's, by view mode.
    const bool copy = event.GetId() == marvik::CommandId(marvik::ID_COPY_ASSIGNMENT);
    event.Enable(m_chart && (copy ? m_chart->CanCopyAssignment() : m_chart->CanPasteAssignment()));
}

void CMainFrame::OnCopyAssignment(wxCommandEvent&) {
    if (m_chart) {
        m_chart->CopyAssignment();
    }
}

void CMainFrame::OnPasteAssignment(wxCommandEvent&) {
    if (m_chart) {
        m_chart->PasteAssignment();
    }
}

void CMainFrame::OnClearDistributionStatus(wxCommandEvent&) {
    m_chart->ClearDistributionStatus();
}

// The editors' commands start them without a file.
void CMainFrame::OnProgramEditor(wxCommandEvent&) {
    m_chart->OpenEditor(marvik::ID_PROGRAM_EDITOR);
}

void CMainFrame::OnTimetableEditor(wxCommandEvent&) {
    m_chart->OpenEditor(marvik::ID_TIMETABLE_EDITOR);
}

void CMainFrame::OnScheduleEditor(wxCommandEvent&) {
    m_chart->OpenEditor(marvik::ID_SCHEDULE_EDITOR);
}

bool CMainFrame::ExportTimeChartEnabled() const {
    return m_chart && m_view && m_view->m_nViewMode == VIEWMODE_SCHEDULE;
}

void CMainFrame::OnExportTimeChartCommand(wxCommandEvent&) {
    if (ExportTimeChartEnabled()) {
        CallAfter([this] { m_chart->OnExportTimeChartXmlStyled(); });
    }
}

// --- initial load site ---

void CMainFrame::PostCloseMainWindow() {
    CallAfter([this] { os::RequestClose(this); });
}

void CMainFrame::BuildTree() {
    std::string groups, hosts;
    GetGroupsCsvPath(groups);
    GetHostsCsvPath(hosts);
    m_tree->LoadTree(groups, hosts);
}

std::vector<CPanelItem*> CMainFrame::TreePanels() {
    return m_tree->AllPanels();
}

bool CMainFrame::HttpServerRunning() {
    return os::FindPeerWindow(os::kStrataWindow);
}

void CMainFrame::SelectRoot() {
    m_tree->SelectRoot();
}

void CMainFrame::CollapseTopLevel() {
    m_tree->CollapseTopLevel();
}

int CMainFrame::PendingAcceptanceCount() {
    return PendingAcceptanceCountIn(m_doc->Model().DataFolder());
}

void CMainFrame::PostShowAcceptanceList() {
    wxQueueEvent(this, new wxCommandEvent(EVT_SHOW_ACCEPTANCE_LIST));
}

// --- request target ---

void CMainFrame::ExportStatusXml(requests::ReportKind kind, const std::string& path) {
    m_chart->ExportStatusXml(kind, path);
}

void CMainFrame::ExportStatusHtml(requests::ReportKind kind, const std::string& path) {
    m_chart->ExportStatusHtml(kind, path);
}

void CMainFrame::WritePanelAlertSummary(const std::string& path) {
    m_chart->WritePanelAlertSummary(path);
}

void CMainFrame::PressMainViewButton(int id) {
    if (m_view) {
        m_view->PressButton(id);
    }
}

bool CMainFrame::SendToPlugin(const std::string& pluginId, const std::string& text) {
    CFullPlugin* plugin = m_doc->Model().FullPlugins.FindById(pluginId);
    if (!plugin) {
        return false;
    }
    plugin->CallOnMessageReceived(text.c_str());
    return true;
}

bool CMainFrame::RereadNextAccessTime(const std::string& hostKey) {
    CMarvikDocModel& model = m_doc->Model();
    CPanelStatus* panel = model.FindPanel(hostKey);
    if (!panel) {
        return false;
    }
    model.GetNextAccessTime(panel);
    return true;
}

void CMainFrame::ViewerAddressesDone() {
    if (m_view && m_view->m_nViewMode == VIEWMODE_PANEL_INFO) {
        m_chart->RepaintChart();
    }
}

void CMainFrame::Log(const std::string& line) {
    theLog().Trace(line);
}
