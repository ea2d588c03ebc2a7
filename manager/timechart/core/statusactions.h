// The status views' menus and double clicks: the watch menu (220) and the
// pull-cancel menu (374), switching automatic status checking and screen
// capture for the selection, opening the last screen capture, and starting
// the capture application that the operator configured.
//
//   StatusViewActions status({chart, model, prompt, menus, main, window, dist, launcher});
//   status.OnRClickStatusThumbnail(row);   // menu 220 at the mouse
//   status.OnDblClkStatusThumbnail();      // the capture or the application
//
// Used on the user-interface thread only.
#pragma once

#include <string>

#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/texts.h"
#include "shared/prompt.h"

class CMarvikDocModel;
class CPanelStatus;

namespace timechart {

class CTimeChartModel;
class DistributionActions;

constexpr int ID_RETRIEVE_STATUS = 32865;
constexpr int ID_AUTOWATCH_ENABLE = 32978;
constexpr int ID_AUTOWATCH_DISABLE = 32979;
constexpr int ID_CAPTURE_ENABLE = 32980;
constexpr int ID_CAPTURE_DISABLE = 32981;
constexpr int ID_OPEN_THUMBNAIL_IMAGE = 32909;
constexpr int ID_CANCEL_VIEWER_REQUEST = 32983;

// What the watch menu shows of the selection.
struct WatchMenuState {
    int mask = 0;             // GetEnabledFunctions of the selection
    bool canWatch = false;    // CanSendPanelCommand(PANEL_CONTROL_WATCH)
    bool hasCapture = false;  // OpenCaptureImage finds a file
};
// Menu 220 prepared for the selection: greyed entries, check marks from
// the four watch bits, the cancel entry only while a pull request waits.
MenuItems WatchMenu(const WatchMenuState& state);
// The same for the status list's double click: without the manual
// retrieval and the capture entry.
MenuItems WatchDoubleClickMenu(const WatchMenuState& state);
// Menu 374.
MenuItems WatchPullCancelMenu();

struct StatusViewSeams {
    CTimeChartModel& chart;
    CMarvikDocModel& model;
    prompt::Prompt& prompt;
    MenuHost& menus;
    MainWindow& main;
    ChartWindow& window;
    DistributionActions& distribution;
    Launcher& launcher;
};

class StatusViewActions {
public:
    explicit StatusViewActions(StatusViewSeams seams) : m_seams(seams) {}

    // Right click on a tile of the thumbnail view (row -1: none).
    void OnRClickStatusThumbnail(int row);
    // Right click and double click on the status list's column `column`
    // (the codes of its column hit test; the row under the mouse exists).
    void OnRClickStatusColumn(int column);
    void OnDblClkStatusColumn(int column);
    // Double click in the thumbnail view: the capture with the desktop's
    // viewer, or the configured application with its arguments.
    void OnDblClkStatusThumbnail();
    // The capture file of the single selected row ("" when there is none);
    // with `open` it is opened with the desktop's viewer.
    std::string OpenCaptureImage(bool open);
    void SetAutoWatchOfSelection(bool on);
    void SetCaptureOfSelection(bool on);

    // Runs a command of menus 220 and 374.
    void RunWatchCommand(int command);

private:
    WatchMenuState MenuState();
    // Shows a menu, runs its command, empties pane 177.
    void TrackAndRun(const MenuItems& items);
    CPanelStatus* SingleSelectedPanel();
    bool CaptureFileExists(const CPanelStatus& panel) const;

    StatusViewSeams m_seams;
};

}  // namespace timechart
