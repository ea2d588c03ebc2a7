// The panes of the main window below the main view (manager/ui/marvikview.h):
// the panel tree (CPanelTreeView) on the left above the filter pane
// (manager/ui/filterview.h), the time chart on the right
// (CreateTimeChartPane). The tree here is a plain stand-in behind the calls
// the frame and the core make.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "manager/core/chartservices.h"
#include "manager/core/initialload.h"
#include "manager/core/panelitem.h"
#include "manager/core/paneltree.h"
#include "manager/core/requests.h"
#include "manager/core/viewmodes.h"
#include "manager/ui/marvikview.h"

namespace timechart {
class CTimeChartModel;
}

class CMarvikDoc;
class CMainFrame;
class CPanelStatus;

// What the frame and the requests use of the time chart pane.
class CTimeChartPane : public CChartServices {
public:
    virtual wxWindow* Window() = 0;
    virtual void DeleteAllRows() = 0;
    // The rows anew from the panels `accepts` takes, in the panels' order.
    virtual void SetPanelRows(const std::vector<CPanelItem*>& panels,
                              const std::function<bool(CPanelItem*)>& accepts) = 0;
    virtual void SortRows() = 0;
    virtual int GetRowCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    // Copy and paste of the assignments of the current view mode.
    virtual bool CanCopyAssignment() = 0;
    virtual bool CanPasteAssignment() = 0;
    virtual void CopyAssignment() = 0;
    virtual void PasteAssignment() = 0;
    virtual void ExportStatusXml(requests::ReportKind kind, const std::string& path) = 0;
    virtual void ExportStatusHtml(requests::ReportKind kind, const std::string& path) = 0;
    virtual void WritePanelAlertSummary(const std::string& path) = 0;
    // The chart's exports: the export button's menu and command 32843.
    virtual bool ExportTimeChartXml() = 0;
    virtual bool ExportTimeChartHtml() = 0;
    virtual void OnExportTimeChartXmlStyled() = 0;
    virtual void OnTimerPanelWatch() = 0;
    // The re-distribution of the view mode's failed panels; the clearing of
    // the selected panels' status (Ctrl+Shift+D and its two other keys).
    virtual void Redistribute() = 0;
    virtual void ClearDistributionStatus() = 0;
    // Whether a selected panel takes the panel-control code (1 to 12).
    virtual bool CanSendPanelCommand(int code) = 0;
    // The editor of the command (ID_PROGRAM_EDITOR ...), without a file.
    virtual void OpenEditor(int command) = 0;
    virtual void RepaintChart() = 0;
    // Pane 178's text: the rows and the selected rows.
    virtual std::string PanelCountsText() const = 0;
    // What the main view reads and sets of the chart: dates, scale, mask.
    virtual timechart::CTimeChartModel& ChartModel() = 0;
    virtual void RebuildColumns() = 0;
    // WM_FIX_FILE, WM_CANCEL_FILE, WM_PANEL_CONTROL, WM_RETRIEVE_VIEWER_FILES.
    virtual void PostPrivateMessage(int message, long wParam, long lParam) = 0;
};

// Makes the right-hand pane as a child of parent.
CTimeChartPane* CreateTimeChartPane(wxWindow* parent, CMarvikDoc* doc);

// The panel tree pane: groups under "(All Panels)"; the panels of the
// selected group are the current panels of the chart.
class CPanelTreeView : public wxPanel {
public:
    CPanelTreeView(wxWindow* parent, CMainFrame* frame);

    // Builds the tree from the panel and group tables.
    void LoadTree(const std::string& groupsCsv, const std::string& hostsCsv);
    std::vector<CPanelItem*> AllPanels() const;
    // The path of a group ("/A/B"); "" for 0, false for an unknown group.
    bool GetGroupPath(uint32_t groupId, std::string& path);
    void SelectRoot();
    void CollapseTopLevel();
    // After Panel Management: reads the tables again, rebuilds the
    // document's panel records from them, selects the root.
    void ReloadTree();
    void SyncDocumentPanels();
    // When the document frees all data: every tree item and panel item
    // goes (the document's records are gone before).
    void DeleteAllPanelItems();
    wxTreeCtrl* Tree() const { return m_tree; }

    // The panels under the current selection.
    std::vector<CPanelItem*> m_aSelectedPanels;

private:
    void OnSelChanged(wxTreeEvent& event);
    void CollectSelected();

    CMainFrame* m_frame;
    wxTreeCtrl* m_tree;
    marvik::PanelTreeModel m_model;
};
