// The time chart's core: the chart state, the rows of both lists and every
// rule of the form view, its lists and its headers that needs no window.
// CTimeChartFormView owns one and forwards its handlers to it; tests drive
// it with recording seams over a real document model.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "manager/core/chartservices.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/rowmodel.h"
#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/statuslist.h"

namespace timechart {

// The per-panel actions that the routing of the view's commands and private
// messages reaches. ChartRoutes (chartroutes.h) implements every one for the
// form view; none has a default, so a route left out or misspelled does not
// compile.
class ChartActions {
public:
    virtual ~ChartActions() = default;
    virtual void AssignSchedule() = 0;
    virtual void AssignProgram() = 0;
    virtual void AssignTelop() = 0;
    virtual void ClearSchedule() = 0;
    virtual void ClearProgram() = 0;
    virtual void ClearTelop() = 0;
    virtual void ClearUpdater() = 0;
    virtual void CancelScheduleDistribution() = 0;
    virtual void CancelProgramDistribution() = 0;
    virtual void CancelTelopDistribution() = 0;
    virtual void CancelUpdaterDistribution() = 0;
    // The four private messages of the main view.
    virtual void FixFile() = 0;                          // WM_FIX_FILE
    virtual void CancelFile() = 0;                       // WM_CANCEL_FILE
    virtual void PanelControl(int code, int input) = 0;  // WM_PANEL_CONTROL
    virtual void RetrieveViewerFiles(int command) = 0;   // WM_RETRIEVE_VIEWER_FILES
    // Assigning, copy and paste of the break-in program, scroll message and
    // viewer update views (by view mode).
    virtual void AssignProgramStop() = 0;
    virtual void AssignTelopStop() = 0;
    virtual void AssignSystemFile(int command) = 0;
    virtual bool CanAssignSystemFile(int kind) = 0;
    virtual void Copy(int viewMode) = 0;
    virtual void Paste(int viewMode) = 0;
    virtual bool CanCopy(int viewMode) = 0;
    virtual bool CanPaste(int viewMode) = 0;
    // The scroll message editor with a file ("" a new scroll message).
    virtual void OpenTelopEditor(const std::string& file) = 0;
    // Copy and paste of the schedule view.
    virtual void CopySchedule() = 0;
    virtual void PasteSchedule() = 0;
    virtual bool CanCopySchedule() = 0;
    virtual bool CanPasteSchedule() = 0;
    // The editors and the preview, each with its file.
    virtual void OpenScheduleEditor(const std::string& file) = 0;
    virtual void OpenTimetableEditor(const std::string& file) = 0;
    virtual void OpenProgramEditor(const std::string& file) = 0;
    virtual void PreviewProgram(const std::string& file) = 0;
    // The schedule retrieval from the selected viewers, and whether the
    // selection allows it.
    virtual void RetrieveSchedule() = 0;
    virtual bool CanRetrieveSchedule() = 0;
    // The status-watch passes of the push and the pull panels.
    virtual void TimerPanelWatch(bool pull) = 0;
    // The status list's watch menus: a right click, or a double click, on
    // the column of that code of a row.
    virtual void StatusListMenu(int column, bool doubleClick) = 0;
};

// A mouse position on the chart list: the row (-1 none), x in list
// coordinates (client x plus the horizontal scroll), the client point.
struct ChartPoint {
    int row = -1;
    int x = 0;
    int clientX = 0;
    int clientY = 0;
};

// The seams a model works through; all must outlive it.
struct ChartSeams {
    DocumentOps& doc;
    MainWindow& main;
    RefreshTimer& timer;
    ViewerInfo& viewers;
    const Clock& clock;
};

class CTimeChartModel : public CChartServices {
public:
    explicit CTimeChartModel(ChartSeams seams);

    ChartState& State() { return m_state; }
    const ChartState& State() const { return m_state; }
    RowModel& Rows() { return m_rows; }
    const RowModel& Rows() const { return m_rows; }
    int ViewMode() const { return m_seams.main.ViewMode(); }
    DocumentOps& Doc() { return m_seams.doc; }
    MainWindow& Main() { return m_seams.main; }
    const Clock& ClockSeam() const { return m_seams.clock; }
    ViewerInfo& Viewers() { return m_seams.viewers; }
    // The document's status monitoring settings as the status list reads them.
    StatusListSettings StatusSettings() const;

    void SetWindow(ChartWindow* window) { m_window = window; }
    // Null: the actions are ignored (the view is closing, or a test watches
    // none).
    void SetActions(ChartActions* actions);
    // The chart list's thumbnail size request of SetScale (11-13).
    void SetThumbnailSink(std::function<void(int size)> sink) { m_thumbnails = std::move(sink); }
    // The popups of the main frame and the context menus; null: none shown.
    void SetInteraction(Popups* popups, MenuHost* menus) {
        m_popups = popups;
        m_menus = menus;
    }

    // Start-up: the lists are ready, the buttons are updated and the
    // refresh timer runs from now on.
    void InitialUpdate();
    // Shut-down: the timer stops.
    void Destroy();
    bool TimerRunning() const { return m_timerRunning; }

    // --- Scale and columns ---
    void SetScale(int option);
    void RebuildColumns();
    // The hours the hourly scale shows, after the display interval dialog
    // ended with OK: the columns are rebuilt.
    void SetTimeSpan(int startHour, int endHour);
    int ColumnWidth() const { return m_state.ColumnWidth(ViewMode()); }

    // --- Assigned schedules whose file is gone ---
    // The painters only report them; the document drops them once after the
    // paint pass that met them, through this function.
    void SetMissingAssignmentsDropper(std::function<void()> drop) {
        m_dropMissing = std::move(drop);
    }
    // The end of a paint pass of the chart list: true when the caller is to
    // run DropAfterPaint once, later (a drop already queued or made for the
    // same finding is not asked for again until a pass meets none).
    bool EndPaintPass(bool metMissingAssignment);
    // Drops the missing assignments, updates the buttons and the timer and
    // repaints the rows.
    void DropAfterPaint();

    // --- Rows ---
    // A row for the item at the top of both lists.
    void AddPanelRow(CPanelItem* item);
    void DeleteAllRows();
    // The rows anew: a row for each panel that `accepts` takes, in the
    // panels' order, as DeleteAllRows and AddPanelRow of each from the last
    // make them, in time linear in the panels.
    void SetPanelRows(const std::vector<CPanelItem*>& panels,
                      const std::function<bool(CPanelItem*)>& accepts);
    void SortRows();
    // After a new set of rows: the first row selected alone, when any.
    void SelectFirstRow();
    // Repaints every row of both lists.
    void RepaintRows();
    // After the selection changed other than by a click in a list (the
    // terminal-type step drops rows): the rows and the counts pane.
    void SelectionNarrowed();
    // CChartServices.
    void RedrawPanelRow(CPanelStatus* panel) override;
    void RestartRefreshTimer() override;
    int GetViewMode() const override { return ViewMode(); }
    void OnTimerPanelWatchPull() override { m_actions->TimerPanelWatch(true); }
    void OnTimerPanelWatch() { m_actions->TimerPanelWatch(false); }

    int GetSelectedCount() const { return int(m_rows.SelectedCount()); }
    // The document's status records of the selected rows, in row order.
    std::vector<CPanelStatus*> SelectedPanels();
    int GetEnabledFunctions();
    void OnSelectAll();
    // A tick of a timer; true when the rows were repainted.
    bool OnTimer(int timerId);

    // --- Command routing ---
    bool IsAssignEnabled(int command);  // 32824, 32825, 32852
    bool OnUpdateAssignSchedule();
    bool OnUpdateAssignProgram();
    bool OnUpdateAssignTelop();
    void OnCommand(int command);  // 32813, 32824, 32825, 32852, 32840, 32841
    // By view mode: the selection's schedule, program, scroll message or
    // viewer update.
    void OnClearAssignment();
    void OnCancelDistribution();
    // The main view's assign menus: the stop commands, the system files of
    // menu 7006 (32936 ...) and whether the selection takes a kind (1-5).
    // The operations save their state file and repaint the rows; the
    // caller restarts the refresh timer.
    void AssignProgramStop() { m_actions->AssignProgramStop(); }
    void AssignTelopStop() { m_actions->AssignTelopStop(); }
    void AssignSystemFile(int command) { m_actions->AssignSystemFile(command); }
    bool CanAssignSystemFile(int kind) { return m_actions->CanAssignSystemFile(kind); }
    // The private messages, queued to the view in this process.
    void OnPrivateMessage(int message, long wParam, long lParam);

    // --- Lists ---
    // Texts of pane 178 (strings 264 and 464).
    std::string PanelCountsText() const;
    std::string ChartCountsText() const;
    // A left button press on a row (-1 below the rows) of either list.
    void OnPanelListLeftDown(int row, bool ctrl, bool shift);
    void OnChartListLeftDown(int row, bool ctrl, bool shift);
    void OnListButtonUp(bool chartList);
    // The selection of a right press; the window then calls
    // OnChartRightClick, as it calls OnChartClick after a left press.
    void OnChartListRightDown(int row);
    // A navigation key (Up, Down, PgUp, PgDn, Home, End).
    void OnListKey(bool chartList, NavKey key, bool ctrl, bool shift, int pageRows);
    // A wheel step: negative delta one row down, positive one row up.
    // False when the wheel is not taken (thumbnail view of the chart list).
    bool OnWheel(bool chartList, int delta, int pageRows);

    // --- Clicks on the rows of the schedule (1) and retrieved-schedule (9)
    // views; the others have none yet. Each restarts the refresh timer. ---
    void OnChartClick(const ChartPoint& p);
    void OnChartRightClick(const ChartPoint& p);
    void OnChartDoubleClick(const ChartPoint& p);
    void OnClickScheduleChart(const ChartPoint& p);
    void OnRClickScheduleChart(const ChartPoint& p);
    void OnRClickScheduleCell(const ChartPoint& p);
    void OnDblClkScheduleChart(const ChartPoint& p);
    void OnClickPanelSchedule(const ChartPoint& p);
    void OnRClickPanelSchedule(const ChartPoint& p);
    // Modes 2, 6, 7 and 8: the phase under the mouse, a popup where needed.
    void OnClickProgressRow(const ChartPoint& p);
    void OnClickDeliveryStatus(const ChartPoint& p) { OnClickProgressRow(p); }
    void OnClickInterruptProgress(const ChartPoint& p) { OnClickProgressRow(p); }
    void OnClickTelopProgress(const ChartPoint& p) { OnClickProgressRow(p); }
    void OnClickUpdaterProgress(const ChartPoint& p) { OnClickProgressRow(p); }
    // Modes 6, 7 and 8: the menu of the panel box and the double click on it.
    void OnRClickProgressChart(const ChartPoint& p);
    void OnDblClkProgressChart(const ChartPoint& p);
    void OnRClickInterruptChart(const ChartPoint& p) { OnRClickProgressChart(p); }
    void OnRClickTelopChart(const ChartPoint& p) { OnRClickProgressChart(p); }
    void OnRClickUpdaterChart(const ChartPoint& p) { OnRClickProgressChart(p); }
    void OnDblClkInterruptChart(const ChartPoint& p) { OnDblClkProgressChart(p); }
    void OnDblClkTelopChart(const ChartPoint& p) { OnDblClkProgressChart(p); }
    void OnDblClkUpdaterChart(const ChartPoint& p) { OnDblClkProgressChart(p); }
    // Mode 3: the cell's full text into pane 177.
    void OnClickPanelInfo(const ChartPoint& p);
    // Mode 4: the column's summary into pane 177, and its popup or folder;
    // the right button and the double click open the column's menu.
    void OnClickStatusList(const ChartPoint& p);
    void OnRClickStatusList(const ChartPoint& p);
    void OnDblClkStatusList(const ChartPoint& p);
    // Mode 5, called by the tile window: the options and both requests'
    // state of the tile's panel (its row in `p`) into pane 177, and the
    // access text of a waiting pull viewer in the message window.
    void OnClickStatusThumbnail(const ChartPoint& p);
    // Opens a folder with the desktop's default program; folders outside
    // the work folder are refused.
    void SetFolderOpener(std::function<void(const std::string&)> open) {
        m_openFolder = std::move(open);
    }

    // --- Headers ---
    // A click on the panel-name list's header.
    void OnPanelHeaderClick();
    // A left press in the chart header at client (x, y) with the header's
    // horizontal scroll position.
    void OnChartHeaderLeftDown(int x, int y, int scrollX);
    void OnChartHeaderDoubleClick(int x, int y, int scrollX);

private:
    void UpdateButtonsAndTimer();
    // Pane 178: the counts of the list that was used last.
    void UpdateCountsPane(bool chartList);
    // A click on the daily scale picks that day; false off the days.
    bool SelectDayAt(int x);
    void GroupPaneText(int row);
    bool IsRow(int row) const;
    CPanelStatus* PanelOfRow(int row);
    // Posts WM_CANCEL_FILE: the pull viewers' wait ends.
    void StopWaitingForAccess();
    // CanAssignSystemFile of the kinds 1 to 5 (index kind - 1).
    std::array<bool, 5> AssignableSystemFileKinds();
    // The status text and thumbnail of a click right of the box.
    void ClickChartCells(const ChartPoint& p, const std::string& scheduleFile);
    int TrackMenu(const MenuItems& items);
    // A text popup titled with the row's panel name, placed near the click
    // only when it is not showing yet.
    void ShowPopupText(Popup which, const ChartPoint& p, const std::string& text);

    ChartSeams m_seams;
    ChartState m_state;
    RowModel m_rows;
    ChartWindow* m_window = nullptr;
    ChartActions* m_actions;
    std::function<void(int)> m_thumbnails;
    Popups* m_popups = nullptr;
    std::function<void()> m_dropMissing;
    bool m_dropQueued = false;
    bool m_dropDone = false;
    MenuHost* m_menus = nullptr;
    std::function<void(const std::string&)> m_openFolder;
    bool m_timerRunning = false;
};

// The view's commands (manager/core/commandids.h) and private messages.
using marvik::ID_ASSIGN_PROGRAM;
using marvik::ID_ASSIGN_SCHEDULE;
using marvik::ID_ASSIGN_TELOP;
using marvik::ID_CANCEL_DISTRIBUTION;
using marvik::ID_CLEAR_ASSIGNMENT;
using marvik::ID_SELECT_ALL;
constexpr int WM_FIX_FILE = 0xC03;
constexpr int WM_CANCEL_FILE = 0xC06;
constexpr int WM_PANEL_CONTROL = 0xC09;
constexpr int WM_RETRIEVE_VIEWER_FILES = 0xC0A;

}  // namespace timechart
