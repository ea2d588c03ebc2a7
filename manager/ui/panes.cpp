/*
 * Builds the two panes of the main window: the time chart and the tree of panel groups. For the
 * chart, one adapter object implements three interfaces at once: calls from the frame are
 * forwarded to the chart's view and model, while calls from the chart go to the main view, the
 * frame or a modal dialog. The main view is looked up anew on each such call, so the chart also
 * works while there is none. For the tree, a model loaded from two CSV files supplies both the
 * rows and the list of selected panels. A change of selection first refreshes that list and then
 * queues an event to the frame, which carries no data itself.
 */
#include "manager/ui/panes.h"

#include <algorithm>
#include <functional>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "manager/core/interruptpackages.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltreeops.h"
#include "manager/core/schedulepackages.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/ui/chartpopups.h"
#include "manager/ui/choosers.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/treeimages.h"
#include "manager/ui/uitexts.h"
#include "pluginhost/xmlplugin.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

namespace {

// Null in three cases: no document, a document without a view, or a first view of another class.
// Callers must test the result.
CMarvikView* MainViewOf(CMarvikDoc* doc) {
    return doc ? wxDynamicCast(doc->GetFirstView(), CMarvikView) : nullptr;
}

// The time chart in the right-hand pane: the frame's calls go to the
// chart's model, the chart's calls to the main view and the frame. Lives
// as long as the chart's window.
class CTimeChartAdapter : public CTimeChartPane,
                          public timechart::MainWindow,
                          public timechart::Dialogs {
public:
    // The view is given this object as its main window and again as its dialogs, so the adapter
    // has to outlive it. m_popups is a member and therefore already built when its address is
    // passed on here.
    CTimeChartAdapter(wxWindow* parent, CMarvikDoc* doc) : m_doc(doc) {
        m_view = new CTimeChartFormView(parent, doc->Program(), this);
        m_view->SetDialogs(this);
        m_view->SetPopups(&m_popups);
        // The lambda keeps the document pointer itself, so the document must live as long as the
        // chart's model can call this.
        m_view->Model().SetMissingAssignmentsDropper(
            [doc] { doc->Program().DropMissingAssignments(); });
        // Destroy events travel up from child windows, so the handler also sees the end of the
        // chart's own children. Comparing the event's object with m_view keeps the adapter alive
        // until the view itself goes. Skip comes first because nothing of this object may be
        // touched after the delete.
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
    void DeleteAllRows() override { m_view->Model().DeleteAllRows(); }
    void SetPanelRows(const std::vector<CPanelItem*>& panels,
                      const std::function<bool(CPanelItem*)>& accepts) override {
        m_view->Model().SetPanelRows(panels, accepts);
    }
    // Sorting changes only the model, so the rows are refreshed afterwards to show the new order.
    void SortRows() override {
        m_view->Model().SortRows();
        m_view->RefreshRows();
    }
    int GetRowCount() const override { return int(m_view->Model().Rows().Count()); }
    int GetSelectedCount() const override { return m_view->Model().GetSelectedCount(); }
    bool CanCopyAssignment() override { return m_view->Assignments().CanCopy(ViewMode()); }
    bool CanPasteAssignment() override { return m_view->Assignments().CanPaste(ViewMode()); }
    void CopyAssignment() override { m_view->Assignments().Copy(ViewMode()); }
    void PasteAssignment() override {
        m_view->Assignments().Paste(ViewMode());
        m_view->Model().RestartRefreshTimer();
    }
    void ExportStatusXml(requests::ReportKind kind, const std::string& path) override {
        m_view->ExportStatusXml(kind, path);
    }
    void ExportStatusHtml(requests::ReportKind kind, const std::string& path) override {
        m_view->ExportStatusHtml(kind, path);
    }
    void WritePanelAlertSummary(const std::string& path) override {
        m_view->WritePanelAlertSummary(path);
    }
    bool ExportTimeChartXml() override { return m_view->ExportTimeChartXml(); }
    bool ExportTimeChartHtml() override { return m_view->ExportTimeChartHtml(); }
    void OnExportTimeChartXmlStyled() override { m_view->OnExportTimeChartXmlStyled(); }
    void OnTimerPanelWatch() override { m_view->Model().OnTimerPanelWatch(); }
    void OnTimerPanelWatchPull() override { m_view->Model().OnTimerPanelWatchPull(); }
    // The view mode decides which kind of distribution is sent again. In a mode without one, such
    // as VIEWMODE_SCHEDULE, the default case returns early, so the refresh timer is not restarted
    // either.
    void Redistribute() override {
        timechart::DistributionActions& actions = m_view->Distribution();
        switch (ViewMode()) {
            case VIEWMODE_DELIVERY_STATUS:
                actions.RedistributeSchedule();
                break;
            case VIEWMODE_INTERRUPT:
                actions.RedistributeProgram();
                break;
            case VIEWMODE_TELOP:
                actions.RedistributeTelop();
                break;
            case VIEWMODE_UPDATER:
                actions.RedistributeUpdater();
                break;
            default:
                return;
        }
        m_view->Model().RestartRefreshTimer();
    }
    void ClearDistributionStatus() override { m_view->Distribution().ClearDistributionStatus(); }
    bool CanSendPanelCommand(int code) override {
        return m_view->Distribution().CanSendPanelCommand(code);
    }
    // A command other than these three ids opens nothing.
    void OpenEditor(int command) override {
        timechart::DistributionActions& actions = m_view->Distribution();
        if (command == marvik::ID_PROGRAM_EDITOR) {
            actions.OpenProgramEditor("");
        } else if (command == marvik::ID_TIMETABLE_EDITOR) {
            actions.OpenTimetableEditor("");
        } else if (command == marvik::ID_SCHEDULE_EDITOR) {
            actions.OpenScheduleEditor("");
        }
    }
    void RepaintChart() override { m_view->RefreshRows(); }
    std::string PanelCountsText() const override { return m_view->Model().PanelCountsText(); }
    timechart::CTimeChartModel& ChartModel() override { return m_view->Model(); }
    void RebuildColumns() override { m_view->RebuildColumns(); }
    void PostPrivateMessage(int message, long wParam, long lParam) override {
        m_view->PostPrivateMessage(message, wParam, lParam);
    }

    // timechart::MainWindow
    int ViewMode() const override {
        CMarvikView* view = MainViewOf(m_doc);
        return view ? view->m_nViewMode : VIEWMODE_SCHEDULE;
    }
    void UpdateButtonStates() override {
        ToView([](CMarvikView& view) { view.UpdateButtonStates(); });
    }
    // The day the chart's header chose, and its day arrows: the main view
    // keeps the date and the scale buttons; without it the chart does.
    bool ShowDayInHourlyScale(const os::DateTime& day) override {
        // The result only tells whether a main view took the call, not what the view did with it.
        // On false the caller has to handle the day itself.
        return ToView([&](CMarvikView& view) { view.ShowDayInHourlyScale(day); });
    }
    bool OnScaleDaily() override {
        return ToView([](CMarvikView& view) { view.OnScaleDaily(); });
    }
    bool ShowPreviousDay() override {
        return ToView([](CMarvikView& view) { view.ShowPreviousDay(); });
    }
    bool ShowNextDay() override {
        return ToView([](CMarvikView& view) { view.ShowNextDay(); });
    }
    // The text arrives as UTF-8 and is converted for the frame. It is dropped when the
    // application's top window is not a CMainFrame, for instance when there is no top window.
    void SetStatusPaneText(int paneId, const std::string& text) override {
        if (auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame)) {
            frame->SetStatusPaneText(paneId, wxString::FromUTF8(text));
        }
    }
    void ShowFailure(const prompt::Request& failure) override {
        if (auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame)) {
            frame->ShowFailure(failure);
        }
    }

    // timechart::Dialogs
    bool SelectTerminalType(const std::string& message, std::vector<int>& counts) override {
        CSelectTerminalTypeDialog dialog(nullptr, m_doc->Model());
        // The dialog gets the address of the caller's vector, so there is nothing to copy back
        // after ShowModal; the return value only tells whether OK was pressed.
        dialog.m_pCounts = &counts;
        dialog.m_strPrompt = wxString::FromUTF8(message);
        return dialog.ShowModal() == wxID_OK;
    }
    bool RedistributionSettings(int pullKind, int xmlKind, CScheduleOptions& options) override {
        // The package is sent again as it was built: no merge, no difference.
        return ScheduleSettings(pullKind, xmlKind, true, options);
    }
    bool DistributionSettings(int pullKind, int xmlKind, CScheduleOptions& options) override {
        return ScheduleSettings(pullKind, xmlKind, false, options);
    }
    // Fills in the timing, date and merge fields only. The power and difference fields of options
    // keep the values the caller set.
    bool PluginDistributionSettings(CScheduleOptions& options) override {
        CPluginDistributionDialog dialog(nullptr, m_doc->Model().Prompt());
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        ReadTiming(dialog, options);
        return true;
    }
    // The pull kind plays no part here; only the XML plugin can adapt the dialog. On cancel the
    // options are left as they were.
    bool InterruptSettings(int /*pullKind*/, int xmlKind, CInterruptOptions& options) override {
        CMarvikDocModel& model = m_doc->Model();
        CInterruptDialog dialog(nullptr, model.Prompt());
        // Without a plugin for this kind, m_pPlugin keeps the value the dialog was constructed
        // with.
        if (CXmlPlugin* plugin = model.XmlPlugins.GetAtOneBased(xmlKind)) {
            dialog.m_pPlugin = &plugin->Info.InterruptDialog;
        }
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        options.Timing = dialog.m_nTiming;
        options.Hour = dialog.m_nHour;
        options.Minute = dialog.m_nMinute;
        options.Duration = int(dialog.m_nDuration);
        options.PowerOnBefore = dialog.m_bPowerOnBefore;
        // An input that is switched off is stored as 0, whatever number the dialog still holds:
        // box off with input 3 gives 0, box on with input 3 gives 3. InputAfter below follows the
        // same rule.
        options.InputBefore = dialog.m_bInputBefore ? dialog.m_nInputBefore : 0;
        options.PowerOffAfter = dialog.m_bPowerOffAfter;
        options.InputAfter = dialog.m_bInputAfter ? dialog.m_nInputAfter : 0;
        options.DifferenceOnly = dialog.m_bDifferenceOnly;
        return true;
    }

    bool ChooseSchedule(std::string& name, std::string& file) override {
        COpenSchDlg dialog(nullptr, m_doc->Model().DataFolder());
        // OK without a chosen path counts as a cancel, so on true the file is never empty. On
        // false both name and file stay untouched.
        if (dialog.ShowModal() != wxID_OK || dialog.GetSchedulePath().empty()) {
            return false;
        }
        name = dialog.GetScheduleName();
        file = dialog.GetSchedulePath();
        return true;
    }
    bool ChooseProgram(std::string& name, std::string& file) override {
        CMarvikDocModel& model = m_doc->Model();
        CPrgOpenDlg dialog(nullptr, model.Prompt(), model.DataFolder());
        if (dialog.ShowModal() != wxID_OK || dialog.m_strPath.empty()) {
            return false;
        }
        name = dialog.m_strName;
        file = dialog.m_strPath;
        return true;
    }

private:
    // Shared by first distribution and resending. The plugins must be set before ShowModal, since
    // the dialog runs inside that call, and options are written only after OK.
    bool ScheduleSettings(int pullKind, int xmlKind, bool resend, CScheduleOptions& options) {
        CMarvikDocModel& model = m_doc->Model();
        CDistributionDialog dialog(nullptr, model.Prompt());
        dialog.m_bHideContentOptions = resend ? 1 : 0;
        dialog.m_pPullKind = model.BuiltInPlugins.GetAtOneBased(pullKind);
        if (CXmlPlugin* plugin = model.XmlPlugins.GetAtOneBased(xmlKind)) {
            dialog.m_pPlugin = &plugin->Info.ScheduleDialog;
        }
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        ReadTiming(dialog, options);
        options.PowerOnBefore = dialog.m_bPowerOnBefore;
        options.PowerOffAfter = dialog.m_bPowerOffAfter;
        // When resending, the content options are hidden, so the dialog's difference flag is not
        // read and the caller's DifferenceOnly stays in force.
        if (!resend) {
            options.DifferenceOnly = dialog.m_bDifferenceOnly;
        }
        return true;
    }
    // What both schedule dialogs ask: when, the date and time, and merge.
    template <typename Dialog>
    static void ReadTiming(const Dialog& dialog, CScheduleOptions& options) {
        // A template because the two dialogs are separate classes that merely share these member
        // names. Renaming one of them in either dialog breaks the build here.
        options.Timing = dialog.m_nTiming;
        options.Date = DateOf(dialog.m_dtDate);
        options.Hour = dialog.m_nHour;
        options.Minute = dialog.m_nMinute;
        options.Merge = dialog.m_bMerge;
    }
    // wxDateTime counts months from 0 and os::DateTime from 1: for 15 March, GetMonth gives 2 and
    // 3 is passed on. An invalid date is mapped explicitly, because the getters may not be called
    // on one.
    static os::DateTime DateOf(const wxDateTime& date) {
        return date.IsValid()
                   ? os::DateTime(date.GetYear(), int(date.GetMonth()) + 1, date.GetDay())
                   : os::DateTime::Invalid();
    }

    // Runs the call on the main view; false when there is none.
    template <typename Call>
    bool ToView(Call call) {
        CMarvikView* view = MainViewOf(m_doc);
        if (view) {
            call(*view);
        }
        return view != nullptr;
    }

    CMarvikDoc* m_doc;
    // Owned by its parent window, not by the adapter. It is declared before m_popups and starts as
    // null, which the popups' second lambda tests for.
    CTimeChartFormView* m_view = nullptr;
    // The frame's message, PC status and thumbnail windows, placed near the
    // chart list's clicks.
    CChartPopups m_popups{[] { return wxDynamicCast(wxTheApp->GetTopWindow(), CMainFrame); },
                          [this]() -> wxWindow* { return m_view ? m_view->ChartList() : nullptr; }};
};

}  // namespace

// The caller must not delete the result: the adapter deletes itself when the chart's window is
// destroyed, and the pointer is dangling from then on.
CTimeChartPane* CreateTimeChartPane(wxWindow* parent, CMarvikDoc* doc) {
    return new CTimeChartAdapter(parent, doc);
}

// --- panel tree ---

namespace {

// Ties a tree row to its group in the model. The tree owns this object, but the node belongs to
// the model, so the rows must be removed before the model is cleared or loaded again.
class CTreeItemData : public wxTreeItemData {
public:
    explicit CTreeItemData(const marvik::PanelNode* node) : m_node(node) {}
    const marvik::PanelNode* Node() const { return m_node; }

private:
    const marvik::PanelNode* m_node;
};

// Rows 18 pixels high, the groups as little indented as the tree can draw
// them (an indent of 0 would stack every level at the left edge).
constexpr int kTreeItemHeight = 18;
constexpr unsigned kTreeIndent = 16;

// The toolkit's tree computes its row height from the font and images, and
// again when the style or font changes; the pane keeps its own, set again
// before the rows are laid out.
class CPanelTreeWnd : public wxTreeCtrl {
public:
    explicit CPanelTreeWnd(wxWindow* parent)
        : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE) {}
    void SetItemHeight(int height) {
        m_itemHeight = height;
        KeepItemHeight();
    }
    // The height has to be corrected before the base class runs, because its idle handling lays
    // out the rows when the tree is marked dirty.
    void OnInternalIdle() override {
        KeepItemHeight();
        wxTreeCtrl::OnInternalIdle();
    }

private:
    void KeepItemHeight() {
        // Acts only on a difference, or each idle pass would trigger another repaint. If a font
        // change makes the rows 22 high, one pass sets them back to 18 and marks the layout dirty;
        // the next pass finds 18 and does nothing. A height of 0 leaves the toolkit's own value
        // alone.
        if (m_itemHeight > 0 && m_lineHeight != m_itemHeight) {
            m_lineHeight = m_itemHeight;
            m_dirty = true;
            Refresh();
        }
    }

    int m_itemHeight = 0;
};

}  // namespace

CPanelTreeView::CPanelTreeView(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100)), m_frame(frame) {
    auto* tree = new CPanelTreeWnd(this);
    m_tree = tree;
    m_tree->SetBackgroundColour(wxColour(191, 191, 191));
    // AssignImageList hands the list over to the tree, which deletes it. SetImageList would leave
    // that to the pane.
    m_tree->AssignImageList(CreateTreeImageList());
    tree->SetItemHeight(kTreeItemHeight);
    m_tree->SetIndent(kTreeIndent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CPanelTreeView::OnSelChanged, this);
    // "(All Panels)" stays open.
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, [this](wxTreeEvent& event) {
        if (event.GetItem() == m_tree->GetRootItem()) {
            event.Veto();
        }
    });
    // The right button selects what it presses on; the pane has no menu.
    m_tree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId hit = m_tree->HitTest(event.GetPosition(), flags);
        // A press beside or below the rows hits no item and leaves the selection as it is. The
        // event is skipped in either case, so the tree's own handling still runs.
        if (hit.IsOk()) {
            m_tree->SelectItem(hit);
        }
        event.Skip();
    });
}

// Replaces the whole content of the pane. Panel pointers taken from the previous load are invalid
// afterwards, so other holders must let go of them first, as ReloadTree makes the document do.
void CPanelTreeView::LoadTree(const std::string& groupsCsv, const std::string& hostsCsv) {
    DeleteAllPanelItems();
    m_model.Load(groupsCsv, hostsCsv, false);
    // The root row gets no item data; CollectSelected recognises it by its id and uses the model's
    // root instead.
    wxTreeItemId root = m_tree->AddRoot(_(marvik::kAllPanelsText), marvik::TREE_IMAGE_ROOT,
                                        marvik::TREE_IMAGE_ROOT);
    // The model is sorted already: its order is the tree's.
    std::function<void(const marvik::PanelNode&, wxTreeItemId)> add =
        [&](const marvik::PanelNode& node, wxTreeItemId parent) {
            for (const auto& child : node.children) {
                // Groups only: the pane shows no panels.
                wxTreeItemId id = m_tree->AppendItem(
                    parent, wxString::FromUTF8(child->item->Name), marvik::TREE_IMAGE_GROUP,
                    marvik::TREE_IMAGE_GROUP, new CTreeItemData(child.get()));
                // Depth first: a group's whole subtree is in place before its next sibling is
                // added.
                add(*child, id);
            }
            // Expanding has to wait until the children exist, since the tree does not open a row
            // that has none. With group B inside A, the order is: add A, add B, open A, open the
            // root.
            if (!node.children.empty()) {
                m_tree->Expand(parent);
            }
        };
    add(m_model.Root(), root);
}

// The pointers lead into the model and are good only until the next LoadTree or
// DeleteAllPanelItems.
std::vector<CPanelItem*> CPanelTreeView::AllPanels() const {
    return m_model.Panels();
}

bool CPanelTreeView::GetGroupPath(uint32_t groupId, std::string& path) {
    return m_model.GetGroupPath(groupId, path);
}

void CPanelTreeView::SelectRoot() {
    wxTreeItemId root = m_tree->GetRootItem();
    if (root.IsOk()) {
        m_tree->SelectItem(root);
        // Collected here directly as well, for the same reason as the event below. If the root was
        // not selected before, OnSelChanged has also run, and the frame receives the event twice.
        CollectSelected();
        // The root may have been selected already, which reports no change.
        wxQueueEvent(m_frame, new wxCommandEvent(EVT_PANEL_SELECTION_CHANGED));
    }
}

// The order matters: the document lets go of the old panels while they still exist, then the tree
// is loaded, then the document is matched with the new panels. The selection event is only queued,
// so the frame handles it after all these steps. A document must be open, as Doc() is used without
// a test.
void CPanelTreeView::ReloadTree() {
    // The document's records must not keep the items about to go.
    m_frame->Doc()->Model().MarkAllPanelsStale();
    std::string groups, hosts;
    GetGroupsCsvPath(groups);
    GetHostsCsvPath(hosts);
    LoadTree(groups, hosts);
    SyncDocumentPanels();
    SelectRoot();
    CollapseTopLevel();
}

void CPanelTreeView::SyncDocumentPanels() {
    CMarvikDoc* doc = m_frame->Doc();
    // The marvik:: prefix is needed: inside this method the plain name would find the member
    // function and not the free one.
    marvik::SyncDocumentPanels(doc->Model(), doc->Program(), AllPanels());
}

void CPanelTreeView::DeleteAllPanelItems() {
    // Rows go first because their data points at the model's nodes, and the selection list is
    // emptied before the panels it refers to are cleared.
    m_tree->DeleteAllItems();
    m_aSelectedPanels.clear();
    m_model.Clear();
}

void CPanelTreeView::CollapseTopLevel() {
    wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk()) {
        return;
    }
    // Leaves the root open with its direct children closed. Deeper groups keep their expanded
    // state from LoadTree, so opening a top-level group shows its whole subtree at once.
    m_tree->Expand(root);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk();
         child = m_tree->GetNextChild(root, cookie)) {
        m_tree->Collapse(child);
    }
}

// Rebuilds m_aSelectedPanels from the current row. The list is cleared first, so with no
// selection, or a row without data, it ends up empty and not stale.
void CPanelTreeView::CollectSelected() {
    m_aSelectedPanels.clear();
    wxTreeItemId selected = m_tree->GetSelection();
    if (!selected.IsOk()) {
        return;
    }
    // Stands for the root row, which has no data of its own; any other row replaces it with its
    // own node.
    const marvik::PanelNode* node = &m_model.Root();
    if (selected != m_tree->GetRootItem()) {
        auto* data = static_cast<CTreeItemData*>(m_tree->GetItemData(selected));
        if (!data) {
            return;
        }
        node = data->Node();
    }
    m_model.CollectGroupPanels(marvik::PanelTreeModel::PathOf(*node), node, true,
                               m_aSelectedPanels);
}

void CPanelTreeView::OnSelChanged(wxTreeEvent&) {
    // Must precede the event, so that the frame finds the new list when it handles it.
    CollectSelected();
    wxQueueEvent(m_frame, new wxCommandEvent(EVT_PANEL_SELECTION_CHANGED));
}
