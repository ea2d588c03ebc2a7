// CMainFrame: the manager's main window. Nested splitters hold the main view
// above, the panel tree and filter on the left and the time chart on the
// right; a launch bar and a three-field status bar; the two timers; the
// endpoint other programs reach ("Lumelle Marvik MainWndClass"), whose
// copy-data requests are queued and carried out by commands the frame posts
// to itself.
#pragma once

#include <memory>
#include <string>

#include <wx/docview.h>
#include <wx/splitter.h>
#include <wx/timer.h>

#include "manager/core/httpserver.h"
#include "manager/core/initialload.h"
#include "manager/core/requests.h"
#include "oswx/window_endpoint.h"
#include "shared/prompt.h"

class CMarvikDoc;
class CMarvikView;
class CPanelTreeView;
class CFilterView;
class CMessageWnd;
class CPCStatusWnd;
class CThumbnailWnd;
class CTimeChartPane;
class wxStaticBitmap;

// The manager's private messages, posted inside the process.
wxDECLARE_EVENT(EVT_PANEL_SELECTION_CHANGED, wxCommandEvent);  // 0xC01
wxDECLARE_EVENT(EVT_FILTER_CHANGED, wxCommandEvent);           // 0xC02
wxDECLARE_EVENT(EVT_WATCH_START, wxCommandEvent);              // 0xC07
wxDECLARE_EVENT(EVT_WATCH_ALL_CANCEL, wxCommandEvent);         // 0xC08
wxDECLARE_EVENT(EVT_SHOW_ACCEPTANCE_LIST, wxCommandEvent);     // 0xC20

class CMainFrame : public wxDocParentFrame,
                   public marvik::CInitialLoadSite,
                   public requests::CRequestTarget {
public:
    CMainFrame(wxDocManager* manager, CMarvikDoc* doc);
    ~CMainFrame() override;

    // Creates the window hidden, with its bars and panes.
    bool Create();
    // The panes and the document.
    CMarvikDoc* Doc() const { return m_doc; }
    CMarvikView* MainView() const { return m_view; }
    CPanelTreeView* TreeView() const { return m_tree; }
    CFilterView* FilterView() const { return m_filter; }
    CMessageWnd* MessageWnd() const { return m_wndMessage; }
    CPCStatusWnd* PCStatusWnd() const { return m_wndPCStatus; }
    CThumbnailWnd* ThumbnailWnd() const { return m_wndThumbnail; }
    // The function tabs hide the popups of the chart.
    void HidePopups();
    CTimeChartPane* Chart() const { return m_chart; }
    wxWindow* MainViewPane() const { return m_mainViewPane; }
    void SetMainView(CMarvikView* view) { m_view = view; }

    // Runs the initial load (the panel tree's first update).
    void RunInitialLoad(marvik::CLoadSplash* splash);
    void RestoreWindowLayout();
    void SetStatusPaneText(int indicator, const wxString& text);
    wxString StatusPaneText(int indicator) const;
    // A failure that shows no message box, translated, with its reason, in
    // the first status pane (the caller logs it).
    void ShowFailure(const prompt::Request& failure);
    // The distributor missing: shown as a failure until it runs, then the
    // line goes (unless another text has replaced it).
    void ShowDistributorMissing(const prompt::Request& failure);
    void ApplyFilter();
    void RefreshAll();
    void RestartHttpServer();
    void OnServerStatusChanged(os::WPARAM wParam);
    bool WatchTimerRunning() const { return m_watchTimer.IsRunning(); }
    // The one stop-and-start of the HTTP server; the Options sheet runs it too.
    marvik::CHttpServerControl& HttpServer() { return *m_httpServer; }

    // marvik::CInitialLoadSite
    void PostCloseMainWindow() override;
    void BuildTree() override;
    std::vector<CPanelItem*> TreePanels() override;
    bool HttpServerRunning() override;
    void SelectRoot() override;
    void CollapseTopLevel() override;
    int PendingAcceptanceCount() override;
    void PostShowAcceptanceList() override;

    // requests::CRequestTarget
    void ExportStatusXml(requests::ReportKind kind, const std::string& path) override;
    void ExportStatusHtml(requests::ReportKind kind, const std::string& path) override;
    void WritePanelAlertSummary(const std::string& path) override;
    void PressMainViewButton(int id) override;
    bool SendToPlugin(const std::string& pluginId, const std::string& text) override;
    bool RereadNextAccessTime(const std::string& hostKey) override;
    void ViewerAddressesDone() override;
    void Log(const std::string& line) override;

protected:
    // The bar that redraws a field only while the field has a size.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;

private:
    void CreateLaunchBar();
    void CreateStatusBarFields();
    void CreateMenus();
    void CreateSplitters();
    void AttachEndpoint();
    // The endpoint's handle as the log shows a window handle ("0x...").
    std::string HandleText() const;

    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void DistributorRuns();
    void OnWatchStart(wxCommandEvent& event);
    void OnWatchAllCancel(wxCommandEvent& event);
    void OnFilterChanged(wxCommandEvent& event);
    void OnShowAcceptanceList(wxCommandEvent& event);
    void OnPanelManagement(wxCommandEvent& event);
    void OnRequestCommand(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnToggleLaunchBar(wxCommandEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);
    void OnUpdateDisabled(wxUpdateUIEvent& event);
    void OnUpdateCopyPaste(wxUpdateUIEvent& event);
    void OnCopyAssignment(wxCommandEvent& event);
    void OnPasteAssignment(wxCommandEvent& event);
    void OnClearDistributionStatus(wxCommandEvent& event);
    void OnProgramEditor(wxCommandEvent& event);
    void OnTimetableEditor(wxCommandEvent& event);
    void OnScheduleEditor(wxCommandEvent& event);
    // "_timechart.xml" alone, in the schedule mode only.
    bool ExportTimeChartEnabled() const;
    void OnExportTimeChartCommand(wxCommandEvent& event);

    CMarvikDoc* m_doc;
    CMarvikView* m_view = nullptr;
    wxSplitterWindow* m_wndSplitterRows = nullptr;
    wxSplitterWindow* m_wndSplitterColumns = nullptr;
    wxSplitterWindow* m_wndSplitterLeft = nullptr;
    wxWindow* m_mainViewPane = nullptr;
    CPanelTreeView* m_tree = nullptr;
    CFilterView* m_filter = nullptr;
    CTimeChartPane* m_chart = nullptr;
    // The popups over the chart, made hidden (children of the frame).
    CMessageWnd* m_wndMessage = nullptr;
    CPCStatusWnd* m_wndPCStatus = nullptr;
    CThumbnailWnd* m_wndThumbnail = nullptr;
    wxStaticBitmap* m_busyIcon = nullptr;
    wxTimer m_watchTimer;
    wxTimer m_dayTimer;
    wxTimer m_httpTimer;
    wxTimer m_distributorWatch;
    int m_countFieldWidth;       // the counts pane, widened to its longest text
    wxString m_distributorLine;  // the line of ShowDistributorMissing, while shown
    requests::CExportPathPolicy m_exportPolicy;
    std::unique_ptr<requests::CRequestRouter> m_router;
    std::unique_ptr<marvik::CHttpServerControl> m_httpServer;
    os::WindowEndpoint m_endpoint;
    wxDocManager* m_manager;
};
