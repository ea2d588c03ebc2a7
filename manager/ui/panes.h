// The panes of the main window: the main view above (CMarvikView), the
// panel tree (CPanelTreeView) and the filter view (CFilterView) on the left,
// the time chart on the right. The main view, tree and filter here are
// plain stand-ins behind the calls the frame and the core make; the time
// chart pane is made by CreateTimeChartPane, which the time chart replaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "manager/core/chartservices.h"
#include "manager/core/initialload.h"
#include "manager/core/panelitem.h"
#include "manager/core/requests.h"
#include "manager/core/viewmodes.h"

class CMarvikDoc;
class CMainFrame;
class CPanelStatus;

// What the frame and the requests use of the time chart pane.
class CTimeChartPane : public CChartServices {
public:
    virtual wxWindow* Window() = 0;
    virtual void DeleteAllRows() = 0;
    virtual void AddPanelRow(CPanelItem* item) = 0;
    virtual void SortRows() = 0;
    virtual int GetRowCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    virtual void ExportStatusXml(requests::ReportKind kind, const std::string& path) = 0;
    virtual void ExportStatusHtml(requests::ReportKind kind, const std::string& path) = 0;
    virtual void WritePanelAlertSummary(const std::string& path) = 0;
    virtual void OnTimerPanelWatch() = 0;
    virtual void RepaintChart() = 0;
};

// Makes the right-hand pane as a child of parent.
CTimeChartPane* CreateTimeChartPane(wxWindow* parent, CMarvikDoc* doc);

// The main view: the function tabs and buttons above the panes.
class CMarvikView : public wxView {
public:
    CMarvikView();
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool deleteWindow) override;

    int m_nViewMode = VIEWMODE_SCHEDULE;
    void UpdateButtonStates();
    void RebuildTabs();
    // Presses one of the view's buttons; 139 and 140 switch automatic
    // status checking on and off.
    void PressButton(int id);
    wxWindow* Pane() const { return m_pane; }

private:
    wxWindow* m_pane = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CMarvikView);
};

// The panel tree pane: groups under "(All Panels)"; the panels of the
// selected group are the current panels of the chart.
class CPanelTreeView : public wxPanel {
public:
    CPanelTreeView(wxWindow* parent, CMainFrame* frame);

    // Builds the tree from the panel and group tables.
    void LoadTree(const std::string& groupsCsv, const std::string& hostsCsv);
    std::vector<CPanelItem*> AllPanels() const;
    void SelectRoot();
    void CollapseTopLevel();
    wxTreeCtrl* Tree() const { return m_tree; }

    // The panels under the current selection.
    std::vector<CPanelItem*> m_aSelectedPanels;

private:
    void OnSelChanged(wxTreeEvent& event);
    void CollectSelected();

    CMainFrame* m_frame;
    wxTreeCtrl* m_tree;
    marvik::PanelTree m_items;
};

// The filter pane: no filter is current, so every panel matches.
class CFilterView : public wxPanel {
public:
    explicit CFilterView(wxWindow* parent);
    bool Matches(const CPanelStatus* panel) const;
};
