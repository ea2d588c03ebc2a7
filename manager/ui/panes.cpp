#include "manager/ui/panes.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/uitexts.h"
#include "shared/dailylog.h"

namespace {

// The right-hand pane until the time chart takes its place: it keeps the
// rows the frame hands it and writes no report.
class CTimeChartStandIn : public wxPanel, public CTimeChartPane {
public:
    CTimeChartStandIn(wxWindow* parent, CMarvikDoc* doc)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100)), m_doc(doc) {
        SetBackgroundColour(*wxWHITE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_label = new wxStaticText(this, wxID_ANY, wxEmptyString);
        sizer->Add(m_label, 0, wxALL, 8);
        SetSizer(sizer);
        ShowCount();
    }

    wxWindow* Window() override { return this; }
    void RedrawPanelRow(CPanelStatus*) override {}
    void RestartRefreshTimer() override {
        if (auto* view = m_doc ? wxDynamicCast(m_doc->GetFirstView(), CMarvikView) : nullptr) {
            view->UpdateButtonStates();
        }
    }
    int GetViewMode() const override {
        auto* view = m_doc ? wxDynamicCast(m_doc->GetFirstView(), CMarvikView) : nullptr;
        return view ? view->m_nViewMode : 0;
    }
    void DeleteAllRows() override {
        m_rows.clear();
        ShowCount();
    }
    void AddPanelRow(CPanelItem* item) override {
        m_rows.push_back(item);
        ShowCount();
    }
    void SortRows() override {}
    int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
    int GetSelectedCount() const override { return m_rows.empty() ? 0 : 1; }
    void ExportStatusXml(requests::ReportKind, const std::string& path) override {
        theLog().Trace("[Request] no time chart to write " + path);
    }
    void ExportStatusHtml(requests::ReportKind, const std::string& path) override {
        theLog().Trace("[Request] no time chart to write " + path);
    }
    void WritePanelAlertSummary(const std::string& path) override {
        theLog().Trace("[Request] no time chart to write " + path);
    }
    void OnTimerPanelWatch() override {}
    void RepaintChart() override { Refresh(true); }

private:
    void ShowCount() {
        m_label->SetLabel(
            wxString::Format(_(marvik::kPanelCountText), GetRowCount(), GetSelectedCount()));
    }

    CMarvikDoc* m_doc;
    wxStaticText* m_label;
    std::vector<CPanelItem*> m_rows;
};

}  // namespace

namespace {

CMarvikView* MainViewOf(CMarvikDoc* doc) {
    return doc ? wxDynamicCast(doc->GetFirstView(), CMarvikView) : nullptr;
}

// The time chart in the right-hand pane: the frame's calls go to the
// chart's model, the chart's calls to the main view and the frame. Lives
// as long as the chart's window.
class CTimeChartAdapter : public CTimeChartPane, public timechart::MainWindow {
public:
    CTimeChartAdapter(wxWindow* parent, CMarvikDoc* doc) : m_doc(doc) {
        m_view = new CTimeChartFormView(parent, doc->Model(), this);
        m_view->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == m_view) {
                delete this;
            }
        });
    }

    // CTimeChartPane
    wxWindow* Window() override { return m_view; }
    void RedrawPanelRow(CPanelStatus* panel) override { m_view->Model().RedrawPanelRow(panel); }
    void RestartRefreshTimer() override { m_view->Model().RestartRefreshTimer(); }
    int GetViewMode() const override { return ViewMode(); }
    void DeleteAllRows() override {
        m_view->Model().DeleteAllRows();
        m_rows = 0;
    }
    void AddPanelRow(CPanelItem* item) override {
        m_view->Model().AddPanelRow(item);
        ++m_rows;
    }
    void SortRows() override {
        m_view->Model().SortRows();
        m_view->RefreshRows();
    }
    int GetRowCount() const override { return m_rows; }
    int GetSelectedCount() const override { return m_view->Model().GetSelectedCount(); }
    // The status exports and reports are not written by the chart yet.
    void ExportStatusXml(requests::ReportKind, const std::string& path) override {
        theLog().Trace("[Request] the status export is not available: " + path);
    }
    void ExportStatusHtml(requests::ReportKind, const std::string& path) override {
        theLog().Trace("[Request] the status report is not available: " + path);
    }
    void WritePanelAlertSummary(const std::string& path) override {
        theLog().Trace("[Request] the panel-alert summary is not available: " + path);
    }
    // The push watch pass comes with the panel commands.
    void OnTimerPanelWatch() override {}
    void RepaintChart() override { m_view->RefreshRows(); }

    // timechart::MainWindow
    int ViewMode() const override {
        CMarvikView* view = MainViewOf(m_doc);
        return view ? view->m_nViewMode : VIEWMODE_SCHEDULE;
    }
    void UpdateButtonStates() override {
        if (CMarvikView* view = MainViewOf(m_doc)) {
            view->UpdateButtonStates();
        }
    }
    void ShowDayInHourlyScale(const os::DateTime&) override {}
    void OnScaleDaily() override {}
    void ShowPreviousDay() override {}
    void ShowNextDay() override {}
    void SetStatusPaneText(int paneId, const std::string& text) override {
        if (auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame)) {
            frame->SetStatusPaneText(paneId, wxString::FromUTF8(text));
        }
    }

private:
    CMarvikDoc* m_doc;
    CTimeChartFormView* m_view = nullptr;
    int m_rows = 0;
};

}  // namespace

CTimeChartPane* CreateTimeChartPane(wxWindow* parent, CMarvikDoc* doc) {
    return new CTimeChartAdapter(parent, doc);
}

// --- main view ---

wxIMPLEMENT_DYNAMIC_CLASS(CMarvikView, wxView);

CMarvikView::CMarvikView() = default;

bool CMarvikView::OnCreate(wxDocument* doc, long) {
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame);
    if (!frame) {
        return false;
    }
    SetDocument(doc);
    SetFrame(frame);
    frame->SetMainView(this);
    m_pane = frame->MainViewPane();
    m_pane->SetBackgroundColour(wxColour(191, 191, 191));
    return true;
}

void CMarvikView::OnDraw(wxDC*) {}

bool CMarvikView::OnClose(bool) {
    return true;
}

void CMarvikView::UpdateButtonStates() {}

void CMarvikView::RebuildTabs() {}

void CMarvikView::PressButton(int id) {
    auto* frame = wxDynamicCast(GetFrame(), CMainFrame);
    if (!frame) {
        return;
    }
    CMarvikDocModel& model = frame->Doc()->Model();
    if (id == requests::ID_WATCH_AUTO_START) {
        model.GeneralSettings.AutoWatch = 1;
        wxQueueEvent(frame, new wxCommandEvent(EVT_WATCH_START));
    } else if (id == requests::ID_WATCH_AUTO_STOP) {
        model.GeneralSettings.AutoWatch = 0;
        wxQueueEvent(frame, new wxCommandEvent(EVT_WATCH_ALL_CANCEL));
    }
}

// --- panel tree ---

namespace {

class CTreeItemData : public wxTreeItemData {
public:
    explicit CTreeItemData(CPanelItem* item) : m_item(item) {}
    CPanelItem* Item() const { return m_item; }

private:
    CPanelItem* m_item;
};

}  // namespace

CPanelTreeView::CPanelTreeView(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100)), m_frame(frame) {
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    m_tree->SetBackgroundColour(wxColour(191, 191, 191));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CPanelTreeView::OnSelChanged, this);
}

void CPanelTreeView::LoadTree(const std::string& groupsCsv, const std::string& hostsCsv) {
    m_tree->DeleteAllItems();
    m_aSelectedPanels.clear();
    m_items = marvik::ReadPanelTree(groupsCsv, hostsCsv);
    wxTreeItemId root = m_tree->AddRoot(_(marvik::kAllPanelsText));
    std::unordered_map<uint32_t, wxTreeItemId> placed;
    // Parents come before their children in a walk that repeats until no
    // group can be placed (a group whose parent is missing goes to the top).
    std::vector<CPanelItem*> pending;
    for (auto& group : m_items.groups) {
        pending.push_back(group.get());
    }
    bool progress = true;
    while (!pending.empty() && progress) {
        progress = false;
        std::vector<CPanelItem*> rest;
        for (CPanelItem* group : pending) {
            wxTreeItemId parent = root;
            if (group->ParentId != 0) {
                auto it = placed.find(group->ParentId);
                if (it == placed.end()) {
                    rest.push_back(group);
                    continue;
                }
                parent = it->second;
            }
            placed[group->GroupId] = m_tree->AppendItem(parent, wxString::FromUTF8(group->Name), -1,
                                                        -1, new CTreeItemData(group));
            progress = true;
        }
        pending.swap(rest);
    }
    for (CPanelItem* group : pending) {
        placed[group->GroupId] = m_tree->AppendItem(root, wxString::FromUTF8(group->Name), -1, -1,
                                                    new CTreeItemData(group));
    }
    m_tree->SortChildren(root);
    for (auto& [id, item] : placed) {
        m_tree->SortChildren(item);
    }
}

std::vector<CPanelItem*> CPanelTreeView::AllPanels() const {
    std::vector<CPanelItem*> panels;
    for (const auto& panel : m_items.panels) {
        panels.push_back(panel.get());
    }
    return panels;
}

void CPanelTreeView::SelectRoot() {
    wxTreeItemId root = m_tree->GetRootItem();
    if (root.IsOk()) {
        m_tree->SelectItem(root);
        CollectSelected();
        // The root may have been selected already, which reports no change.
        wxQueueEvent(m_frame, new wxCommandEvent(EVT_PANEL_SELECTION_CHANGED));
    }
}

void CPanelTreeView::CollapseTopLevel() {
    wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk()) {
        return;
    }
    m_tree->Expand(root);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk();
         child = m_tree->GetNextChild(root, cookie)) {
        m_tree->Collapse(child);
    }
}

void CPanelTreeView::CollectSelected() {
    m_aSelectedPanels.clear();
    wxTreeItemId selected = m_tree->GetSelection();
    if (!selected.IsOk()) {
        return;
    }
    if (selected == m_tree->GetRootItem()) {
        m_aSelectedPanels = AllPanels();
        return;
    }
    auto* data = static_cast<CTreeItemData*>(m_tree->GetItemData(selected));
    if (!data) {
        return;
    }
    // The selected group and every group below it.
    std::vector<uint32_t> groups{data->Item()->GroupId};
    for (size_t i = 0; i < groups.size(); ++i) {
        for (const auto& group : m_items.groups) {
            if (group->ParentId == groups[i] &&
                std::find(groups.begin(), groups.end(), group->GroupId) == groups.end()) {
                groups.push_back(group->GroupId);
            }
        }
    }
    for (const auto& panel : m_items.panels) {
        if (std::find(groups.begin(), groups.end(), panel->GroupId) != groups.end()) {
            m_aSelectedPanels.push_back(panel.get());
        }
    }
}

void CPanelTreeView::OnSelChanged(wxTreeEvent&) {
    CollectSelected();
    wxQueueEvent(m_frame, new wxCommandEvent(EVT_PANEL_SELECTION_CHANGED));
}

// --- filter ---

CFilterView::CFilterView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100)) {
    SetBackgroundColour(wxColour(191, 191, 191));
}

bool CFilterView::Matches(const CPanelStatus*) const {
    return true;
}
