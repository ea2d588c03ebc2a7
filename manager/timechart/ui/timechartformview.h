// CTimeChartFormView: the right-hand pane of the manager's main window. It
// holds the panel-name list and the chart list side by side, keeps them in
// step through the chart's core, runs the refresh timer (7000) and takes
// the main view's private messages as events queued in this process.
//
// A window that takes a parent: the main frame's splitter places it where
// its stub pane was. It serves the document as its chart services while it
// lives.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <string>

#include "manager/core/requests.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/chartexports.h"
#include "manager/timechart/core/confirmactions.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/statusactions.h"
#include "manager/timechart/core/statusexports.h"
#include "manager/timechart/core/timechartmodel.h"

class CMarvikDocModel;
class CMarvikProgram;
class CPanelListCtrl;
class CTimeChartListCtrl;
class CThumbnailGridCtrl;

// One of the four private messages (WM_FIX_FILE ...), queued to the view.
wxDECLARE_EVENT(EVT_TIMECHART_MESSAGE, wxThreadEvent);

class CTimeChartFormView : public wxWindow {
public:
    // The chart works on the program's document and services. `main` is
    // the main view and frame; null gives a view in mode 1 that writes no
    // status panes (for a window without its frame).
    CTimeChartFormView(wxWindow* parent, CMarvikProgram& program,
                       timechart::MainWindow* main = nullptr);
    ~CTimeChartFormView() override;

    timechart::CTimeChartModel& Model() { return *m_model; }
    // Assigning, clearing, copy and paste of the selected panels (the main
    // frame's Copy and Paste reach them by view mode).
    timechart::AssignActions& Assignments();
    // Cancels, re-distribution, status clearing, viewer commands, editors.
    timechart::DistributionActions& Distribution();
    // The status views' menus, watch switches and double clicks.
    timechart::StatusViewActions& StatusViews();
    CMarvikDocModel& Document() { return m_doc; }
    // The terminal-type and distribution-settings dialogs of the manager;
    // null: every such question ends as Cancel.
    void SetDialogs(timechart::Dialogs* dialogs);
    // The main frame's popups; null shows none.
    void SetPopups(timechart::Popups* popups);
    int ViewMode() const { return m_model->ViewMode(); }
    CPanelListCtrl* PanelList() const { return m_panelList; }
    CTimeChartListCtrl* ChartList() const { return m_chartList; }
    // The tiles of view mode 5, shown in the chart list's place.
    CThumbnailGridCtrl* ThumbnailGrid() const { return m_thumbnails; }

    // Queues a private message (WM_FIX_FILE, WM_CANCEL_FILE,
    // WM_PANEL_CONTROL, WM_RETRIEVE_VIEWER_FILES) to the view.
    void PostPrivateMessage(int message, long wParam, long lParam);

    // Lists placed for the view mode, the chart column sized, both repainted.
    void LayoutLists();
    void RebuildColumns();
    // Repaint both lists' rows (and headers).
    void RefreshRows();
    // After the shared vertical position changed: both lists follow.
    void SyncScroll();

    // The reports other programs ask for; the frame's request policy has
    // checked the paths. True when the file was written whole.
    bool ExportStatusXml(requests::ReportKind kind, const std::string& path);
    bool ExportStatusHtml(requests::ReportKind kind, const std::string& path);
    bool WritePanelAlertSummary(const std::string& path);
    // The chart's exports into the work folder's "export" folder.
    bool ExportTimeChartXml();
    bool ExportTimeChartXmlStyled();
    bool ExportTimeChartHtml();
    // Command 32843: "_timechart.xml" alone, under the wait cursor.
    void OnExportTimeChartXmlStyled();
    // The desktop's opener could not open a file the chart handed it.
    void ShowOpenFailure(const prompt::Request& failure);
    // What starts programs and opens files for the view (editors, the
    // exports' pages); null restores the desktop's.
    void SetLauncher(timechart::Launcher* launcher);
    // The assignments' open-file dialog (false on Cancel); empty restores
    // the desktop's.
    using FileChooser = std::function<bool(const timechart::FileChoice&, std::string& path)>;
    void SetFileChooser(FileChooser chooser);

private:
    class Seams;
    class Actions;

    // The report and chart writers over this view's document and chart.
    timechart::StatusExports Reports();
    timechart::TimeChartExports ChartExports();
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMessage(wxThreadEvent& event);

    CMarvikDocModel& m_doc;
    std::unique_ptr<Seams> m_seams;
    std::unique_ptr<timechart::CTimeChartModel> m_model;
    std::unique_ptr<Actions> m_actions;
    timechart::Popups* m_popups = nullptr;
    wxTimer m_refreshTimer;
    CPanelListCtrl* m_panelList = nullptr;
    CTimeChartListCtrl* m_chartList = nullptr;
    CThumbnailGridCtrl* m_thumbnails = nullptr;
    bool m_layoutReady = false;
};
