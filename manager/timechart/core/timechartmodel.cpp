/*
 * Controls the chart's behaviour apart from any real window. Input handlers change the shared row
 * list or chart state first, then restart the refresh timer and update the status panes or request
 * a repaint, so what is shown reflects the new selection. Assign, clear, cancel and control
 * commands are passed to a replaceable actions object. The window is optional and checked before
 * use, while InitialUpdate and Destroy bracket the time in which the timer runs.
 */
#include "manager/timechart/core/timechartmodel.h"

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/sorting.h"
#include "manager/timechart/core/texts.h"

namespace timechart {
namespace {

// An assign command's state: in its view mode only, and when the mask of
// the selection allows assigning.
bool AssignEnabledIn(CTimeChartModel& chart, int viewMode) {
    // The view mode is tested first, so the selection's function mask is computed only when it can
    // matter.
    return chart.ViewMode() == viewMode && (chart.GetEnabledFunctions() & FUNC_ASSIGN) != 0;
}

// The actions while none are set: every command is ignored and nothing is
// allowed.
class IgnoredActions final : public ChartActions {
public:
    // Queries answer false and commands do nothing, so code can call through m_actions without a
    // null check.
    void AssignSchedule() override {}
    void AssignProgram() override {}
    void AssignTelop() override {}
    void ClearSchedule() override {}
    void ClearProgram() override {}
    void ClearTelop() override {}
    void ClearUpdater() override {}
    void CancelScheduleDistribution() override {}
    void CancelProgramDistribution() override {}
    void CancelTelopDistribution() override {}
    void CancelUpdaterDistribution() override {}
    void FixFile() override {}
    void CancelFile() override {}
    void PanelControl(int, int) override {}
    void RetrieveViewerFiles(int) override {}
    void AssignProgramStop() override {}
    void AssignTelopStop() override {}
    void AssignSystemFile(int) override {}
    bool CanAssignSystemFile(int) override { return false; }
    void Copy(int) override {}
    void Paste(int) override {}
    bool CanCopy(int) override { return false; }
    bool CanPaste(int) override { return false; }
    void OpenTelopEditor(const std::string&) override {}
    void CopySchedule() override {}
    void PasteSchedule() override {}
    bool CanCopySchedule() override { return false; }
    bool CanPasteSchedule() override { return false; }
    void OpenScheduleEditor(const std::string&) override {}
    void OpenTimetableEditor(const std::string&) override {}
    void OpenProgramEditor(const std::string&) override {}
    void PreviewProgram(const std::string&) override {}
    void RetrieveSchedule() override {}
    bool CanRetrieveSchedule() override { return false; }
    void TimerPanelWatch(bool) override {}
    void StatusListMenu(int, bool) override {}
};

// One shared object serves all models. It holds no state, and being a local static it is created
// on first use.
ChartActions& Ignored() {
    static IgnoredActions ignored;
    return ignored;
}

}  // namespace

// The actions pointer is set from the start, so a command arriving before SetActions is ignored
// and does not crash.
CTimeChartModel::CTimeChartModel(ChartSeams seams)
    : m_seams(seams), m_state(seams.clock.Now()), m_actions(&Ignored()) {}

// Null puts the ignoring object back and keeps the pointer non-null. The model does not delete the
// object it is given, so its owner has to call this with null before destroying it.
void CTimeChartModel::SetActions(ChartActions* actions) {
    m_actions = actions ? actions : &Ignored();
}

// May be called again: a running timer is stopped before the new start, so the two never overlap.
void CTimeChartModel::InitialUpdate() {
    m_seams.main.UpdateButtonStates();
    if (m_timerRunning) {
        m_seams.timer.Stop();
    }
    m_seams.timer.Start(kRefreshPeriodMs);
    m_timerRunning = true;
}

// The flag makes a second call harmless, and it also stops later handlers from restarting the
// timer.
void CTimeChartModel::Destroy() {
    if (m_timerRunning) {
        m_seams.timer.Stop();
        m_timerRunning = false;
    }
}

// The state decides what an option means and reports it in three independent parts: a new
// thumbnail size (0 for none), changed columns, and whether buttons need an update.
void CTimeChartModel::SetScale(int option) {
    const ChartState::ScaleResult r = m_state.SetScale(option);
    if (r.thumbnailSize) {
        if (m_thumbnails) {
            // The callback runs before the new size is stored, so during the call m_state still
            // has the old one; the callback must use its argument.
            m_thumbnails(r.thumbnailSize);
        }
        m_state.thumbnailSize = r.thumbnailSize;
    }
    if (r.changed) {
        RebuildColumns();
    }
    if (r.update) {
        UpdateButtonsAndTimer();
    }
}

void CTimeChartModel::RebuildColumns() {
    if (m_window) {
        m_window->Relayout();
    }
}

// Both hours are stored before the relayout, so the columns are never laid out with one old and
// one new end.
void CTimeChartModel::SetTimeSpan(int startHour, int endHour) {
    m_state.startHour = startHour;
    m_state.endHour = endHour;
    RebuildColumns();
}

// Called at the end of a paint. True asks the caller to run DropAfterPaint later, outside
// painting; it is returned at most once until that has run and a paint has come through without a
// missing assignment.
bool CTimeChartModel::EndPaintPass(bool metMissingAssignment) {
    if (!metMissingAssignment) {
        // A paint that met nothing missing re-arms the check, so a later loss is handled again.
        m_dropDone = false;
        return false;
    }
    // Queued covers repaints before the drop runs; done covers the repaint the drop itself causes.
    // Without the second, an assignment that cannot be dropped would make paint and drop trigger
    // each other endlessly.
    if (m_dropQueued || m_dropDone) {
        return false;
    }
    m_dropQueued = true;
    return true;
}

void CTimeChartModel::DropAfterPaint() {
    // The flags change before the callback, so a paint it causes cannot queue another drop.
    m_dropQueued = false;
    m_dropDone = true;
    if (m_dropMissing) {
        m_dropMissing();
    }
    RestartRefreshTimer();
    RepaintRows();
}

void CTimeChartModel::AddPanelRow(CPanelItem* item) {
    m_rows.InsertFront(item);
}

void CTimeChartModel::DeleteAllRows() {
    m_rows.Clear();
}

// Keeps the order of the given panels. The accepts function must be set, since calling an empty
// std::function throws. Neither sorting nor repainting happens here.
void CTimeChartModel::SetPanelRows(const std::vector<CPanelItem*>& panels,
                                   const std::function<bool(CPanelItem*)>& accepts) {
    std::vector<CPanelItem*> rows;
    rows.reserve(panels.size());
    for (CPanelItem* item : panels) {
        if (accepts(item)) {
            rows.push_back(item);
        }
    }
    // The list is replaced in one step, so accepts still sees the old rows while it filters.
    m_rows.Assign(std::move(rows));
}

void CTimeChartModel::SortRows() {
    // The namespace is needed: inside the class the plain name would find this method and not the
    // free function.
    timechart::SortRows(m_rows, m_seams.doc, m_state);
    if (m_window) {
        m_window->InvalidateRows();
    }
}

void CTimeChartModel::SelectFirstRow() {
    if (m_rows.Count() == 0) {
        return;
    }
    m_rows.SetSelected(0, true);
    RepaintRows();
}

void CTimeChartModel::RepaintRows() {
    if (m_window) {
        m_window->InvalidateRows();
    }
}

// Uses the panel-name list's wording for the counts, unlike OnSelectAll, which uses the chart's.
void CTimeChartModel::SelectionNarrowed() {
    RepaintRows();
    UpdateCountsPane(false);
}

// Repaints one row only. A panel without an item, or one filtered out of the rows, is silently
// skipped.
void CTimeChartModel::RedrawPanelRow(CPanelStatus* panel) {
    const CPanelItem* item = panel ? panel->Item() : nullptr;
    if (!item || m_rows.Count() == 0) {
        return;
    }
    const int row = m_rows.RowOf(item);
    if (row >= 0 && m_window) {
        m_window->InvalidateRow(size_t(row));
    }
}

void CTimeChartModel::RestartRefreshTimer() {
    UpdateButtonsAndTimer();
}

void CTimeChartModel::UpdateButtonsAndTimer() {
    m_seams.main.UpdateButtonStates();
    // Stopping and starting begins a full period again, so the periodic refresh does not fall
    // right after a user action. While the timer is not running, only the buttons are updated.
    if (m_timerRunning) {
        m_seams.timer.Stop();
        m_seams.timer.Start(kRefreshPeriodMs);
    }
}

// Rows without an item or without a status record are left out, so the result can be shorter than
// the selected count shown in the pane.
std::vector<CPanelStatus*> CTimeChartModel::SelectedPanels() {
    std::vector<CPanelStatus*> panels;
    for (CPanelItem* item : m_rows.SelectedItems()) {
        if (CPanelStatus* panel = item ? m_seams.doc.FindPanel(item) : nullptr) {
            panels.push_back(panel);
        }
    }
    return panels;
}

int CTimeChartModel::GetEnabledFunctions() {
    return timechart::GetEnabledFunctions(m_rows, ViewMode(), m_seams.doc);
}

void CTimeChartModel::OnSelectAll() {
    m_rows.SelectAll();
    UpdateButtonsAndTimer();
    UpdateCountsPane(true);
    if (m_window) {
        m_window->InvalidateRows();
    }
}

// True means that the tick was ours and a pull panel exists, even if no window was there to
// repaint.
bool CTimeChartModel::OnTimer(int timerId) {
    if (timerId != kRefreshTimerId) {
        return false;
    }
    for (size_t i = 0; i < m_seams.doc.PanelCount(); ++i) {
        CPanelStatus* panel = m_seams.doc.PanelAt(i);
        // One pull panel is enough, because the whole row area is invalidated at once. With none
        // the tick causes no repaint.
        if (panel && panel->IsPull()) {
            if (m_window) {
                m_window->InvalidateRows();
            }
            return true;
        }
    }
    return false;
}

bool CTimeChartModel::IsAssignEnabled(int command) {
    switch (command) {
        case ID_ASSIGN_SCHEDULE:
            return OnUpdateAssignSchedule();
        case ID_ASSIGN_PROGRAM:
            return OnUpdateAssignProgram();
        case ID_ASSIGN_TELOP:
            return OnUpdateAssignTelop();
        default:
            return false;
    }
}

bool CTimeChartModel::OnUpdateAssignSchedule() {
    return AssignEnabledIn(*this, VIEWMODE_SCHEDULE);
}

bool CTimeChartModel::OnUpdateAssignProgram() {
    return AssignEnabledIn(*this, VIEWMODE_INTERRUPT);
}

bool CTimeChartModel::OnUpdateAssignTelop() {
    return AssignEnabledIn(*this, VIEWMODE_TELOP);
}

// The view mode selects which kind of assignment is meant; in other modes nothing is called.
void CTimeChartModel::OnClearAssignment() {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        m_actions->ClearSchedule();
    } else if (mode == VIEWMODE_INTERRUPT) {
        m_actions->ClearProgram();
    } else if (mode == VIEWMODE_TELOP) {
        m_actions->ClearTelop();
    } else if (mode == VIEWMODE_UPDATER) {
        m_actions->ClearUpdater();
    }
}

void CTimeChartModel::OnCancelDistribution() {
    const int mode = ViewMode();
    if (mode == VIEWMODE_SCHEDULE) {
        m_actions->CancelScheduleDistribution();
    } else if (mode == VIEWMODE_INTERRUPT) {
        m_actions->CancelProgramDistribution();
    } else if (mode == VIEWMODE_TELOP) {
        m_actions->CancelTelopDistribution();
    } else if (mode == VIEWMODE_UPDATER) {
        m_actions->CancelUpdaterDistribution();
    }
}

void CTimeChartModel::OnCommand(int command) {
    switch (command) {
        case ID_SELECT_ALL:
            // OnSelectAll restarts the timer itself, so this case returns and does not do it
            // twice.
            OnSelectAll();
            return;
        case ID_ASSIGN_SCHEDULE:
            m_actions->AssignSchedule();
            break;
        case ID_ASSIGN_PROGRAM:
            m_actions->AssignProgram();
            break;
        case ID_ASSIGN_TELOP:
            m_actions->AssignTelop();
            break;
        case ID_CLEAR_ASSIGNMENT:
            OnClearAssignment();
            break;
        case ID_CANCEL_DISTRIBUTION:
            OnCancelDistribution();
            break;
        default:
            // An unknown command leaves buttons and timer alone. The handled ones restart the
            // timer even if the action did nothing.
            return;
    }
    RestartRefreshTimer();
}

void CTimeChartModel::OnPrivateMessage(int message, long wParam, long lParam) {
    switch (message) {
        case WM_FIX_FILE:
            m_actions->FixFile();
            break;
        case WM_CANCEL_FILE:
            m_actions->CancelFile();
            break;
        case WM_PANEL_CONTROL:
            // The parameters change places here: lParam is the first argument and wParam the
            // second.
            m_actions->PanelControl(int(lParam), int(wParam));
            break;
        case WM_RETRIEVE_VIEWER_FILES:
            m_actions->RetrieveViewerFiles(int(lParam));
            break;
        default:
            break;
    }
}

// Both lists share the same rows, so only the wording differs. It has to be called after the
// selection changes, since the counts are read at that moment.
void CTimeChartModel::UpdateCountsPane(bool chartList) {
    m_seams.main.SetStatusPaneText(kStatusPaneCounts,
                                   chartList ? ChartCountsText() : PanelCountsText());
}

std::string CTimeChartModel::PanelCountsText() const {
    return FormatText(IDS_PANEL_COUNTS,
                      {std::to_string(m_rows.Count()), std::to_string(m_rows.SelectedCount())});
}

std::string CTimeChartModel::ChartCountsText() const {
    return FormatText(IDS_CHART_COUNTS,
                      {std::to_string(m_rows.Count()), std::to_string(m_rows.SelectedCount())});
}

// A negative row clears the pane. A row in range that has no item leaves the previous text
// standing.
void CTimeChartModel::GroupPaneText(int row) {
    CPanelItem* item = row >= 0 ? m_rows.ItemAt(size_t(row)) : nullptr;
    if (row >= 0 && size_t(row) < m_rows.Count() && !item) {
        return;  // a row without its panel says nothing
    }
    m_seams.main.SetStatusPaneText(
        kStatusPaneGroup,
        item ? FormatText(IDS_PANEL_STATUS_TEXT, {item->GroupPath, item->Name, item->HostKey})
             : std::string());
}

void CTimeChartModel::OnPanelListLeftDown(int row, bool ctrl, bool shift) {
    // The row is passed on unchecked, so the row list also learns of clicks outside the rows.
    m_rows.Click(row, ctrl, shift);
    RestartRefreshTimer();
    // A click below the last row is turned into -1, which clears the group pane.
    GroupPaneText(row < int(m_rows.Count()) ? row : -1);
    UpdateCountsPane(false);
}

void CTimeChartModel::OnChartListLeftDown(int row, bool ctrl, bool shift) {
    m_rows.Click(row, ctrl, shift);
    RestartRefreshTimer();
    // Only a click outside the rows touches the group pane here; on a row the old text stays.
    if (row < 0 || row >= int(m_rows.Count())) {
        m_seams.main.SetStatusPaneText(kStatusPaneGroup, std::string());
    }
    UpdateCountsPane(true);
}

void CTimeChartModel::OnListButtonUp(bool chartList) {
    RestartRefreshTimer();
    UpdateCountsPane(chartList);
}

void CTimeChartModel::OnChartListRightDown(int row) {
    m_rows.RightClick(row);
    UpdateCountsPane(true);
    RestartRefreshTimer();
}

// After moving, a key press gets the same follow-up as releasing the mouse button.
void CTimeChartModel::OnListKey(bool chartList, NavKey key, bool ctrl, bool shift, int pageRows) {
    m_rows.Navigate(key, ctrl, shift, pageRows);
    OnListButtonUp(chartList);
}

bool CTimeChartModel::OnWheel(bool chartList, int delta, int pageRows) {
    // The thumbnail view is not scrolled by rows, so false leaves the wheel to the caller.
    if (chartList && ViewMode() == VIEWMODE_STATUS_THUMBNAIL) {
        return false;
    }
    // Only the sign counts: a delta of -120 or -240 moves one row down. Zero moves nothing but is
    // still reported as handled.
    if (delta < 0) {
        m_rows.ScrollBy(1, pageRows);
    } else if (delta > 0) {
        m_rows.ScrollBy(-1, pageRows);
    }
    return true;
}

void CTimeChartModel::OnPanelHeaderClick() {
    ApplyPanelHeaderClick(m_state);
    SortRows();
}

// False means that no day lies under x, which lets the header click go on to column sorting.
bool CTimeChartModel::SelectDayAt(int x) {
    const os::DateTime d = m_state.DateAtX(x);
    if (!ChartState::IsSet(d)) {
        return false;
    }
    m_state.SetCurrentDate(d);
    if (m_window) {
        m_window->InvalidateHeader();
    }
    return true;
}

// Tries day selection or the day arrows first and sorts by the clicked column only if neither took
// the click.
void CTimeChartModel::OnChartHeaderLeftDown(int x, int y, int scrollX) {
    const int mode = ViewMode();
    // Converts to unscrolled coordinates, in which the columns are measured: x 50 with the view
    // scrolled by 300 is 350.
    const int lx = x + scrollX;
    if (mode == VIEWMODE_SCHEDULE || mode == VIEWMODE_PANEL_SCHEDULE) {
        if (m_state.scaleType == SCALE_DAILY) {
            if (SelectDayAt(lx)) {
                return;
            }
        } else if (m_state.scaleType == SCALE_HOURLY) {
            switch (m_state.HitTestDayArrows(lx, y)) {
                case 1:
                    m_seams.main.ShowPreviousDay();
                    return;
                case 2:
                    m_seams.main.ShowNextDay();
                    return;
                // This hit changes no day but still uses up the click, so it does not fall through
                // to sorting.
                case 3:
                    return;
                default:
                    break;
            }
        }
    }
    int key = 0, sub = 0;
    if (!HeaderColumnAt(mode, m_state.scaleType, lx, key, sub)) {
        return;
    }
    ApplyColumnClick(m_state, key, sub);
    if (mode == VIEWMODE_PANEL_INFO && key == kSortViewerAddress) {
        // The address texts are refreshed before SortRows, so the sort runs on current ones.
        RefreshAddressTexts(m_seams.doc, m_seams.viewers);
    }
    SortRows();
    if (m_window) {
        m_window->InvalidateHeader();
    }
}

// Switches between the two scales: a day in the daily scale opens in the hourly one, and the
// hourly scale goes back to daily.
void CTimeChartModel::OnChartHeaderDoubleClick(int x, int /*y*/, int scrollX) {
    const int mode = ViewMode();
    if (mode != VIEWMODE_SCHEDULE && mode != VIEWMODE_PANEL_SCHEDULE) {
        return;
    }
    if (m_state.scaleType == SCALE_DAILY) {
        const os::DateTime d = m_state.DateAtX(x + scrollX);
        if (ChartState::IsSet(d)) {
            m_seams.main.ShowDayInHourlyScale(d);
            // Set after the switch, so the clicked day is the current one whatever the scale
            // change did to it.
            m_state.SetCurrentDate(d);
        }
    } else if (m_state.scaleType == SCALE_HOURLY && x + scrollX >= kTimetableCellEnd) {
        m_seams.main.OnScaleDaily();
    }
}

}  // namespace timechart
