/*
 * Builds the menus for the selected panels and runs what the operator picks. A click handler takes
 * a WatchMenuState snapshot through MenuState, turns it into menu items with one of the builder
 * functions, and TrackAndRun passes the chosen number on to RunWatchCommand. The two
 * Set...OfSelection methods change the panels first, then save the watch CSV and repaint. Capture
 * files are reached by way of the single selected row, so those paths give up on an empty or
 * multiple selection.
 */
#include "manager/timechart/core/statusactions.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/statusviews.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"
#include "os/fileio.h"

namespace timechart {
namespace {

// Enable and Disable read separate bits of the mask, so nothing here makes the two check marks
// exclude each other. Only the automatic-check entries depend on canWatch; the capture entries can
// always be chosen.
MenuItems WatchPopups(const WatchMenuState& s) {
    return {
        {kSubmenuBegin, "Automatic status checking"},
        {ID_AUTOWATCH_ENABLE, "Enable", s.canWatch, (s.mask & FUNC_AUTOWATCH_ON) != 0},
        {ID_AUTOWATCH_DISABLE, "Disable", s.canWatch, (s.mask & FUNC_AUTOWATCH_OFF) != 0},
        {kSubmenuEnd},
        {kSubmenuBegin, "Screen Capture"},
        {ID_CAPTURE_ENABLE, "Enable", true, (s.mask & FUNC_CAPTURE_ON) != 0},
        {ID_CAPTURE_DISABLE, "Disable", true, (s.mask & FUNC_CAPTURE_OFF) != 0},
        {kSubmenuEnd},
    };
}

// The separator goes in together with the entry, so a menu without a waiting pull request does not
// end in a stray line.
void AddCancelEntry(MenuItems& items, int mask) {
    if (mask & FUNC_PULL_WAITING) {
        items.push_back({0});
        items.push_back({ID_CANCEL_VIEWER_REQUEST, "&Cancel the request to Viewer PC ..."});
    }
}

}  // namespace

MenuItems WatchMenu(const WatchMenuState& s) {
    MenuItems items = {{ID_RETRIEVE_STATUS, "Retrieve &status manually", s.canWatch}, {0}};
    const MenuItems popups = WatchPopups(s);
    items.insert(items.end(), popups.begin(), popups.end());
    items.push_back({0});
    items.push_back({ID_OPEN_THUMBNAIL_IMAGE, "Open &Thumbnail Image ...", s.hasCapture});
    AddCancelEntry(items, s.mask);
    return items;
}

MenuItems WatchDoubleClickMenu(const WatchMenuState& s) {
    MenuItems items = WatchPopups(s);
    AddCancelEntry(items, s.mask);
    return items;
}

MenuItems WatchPullCancelMenu() {
    return {{ID_CANCEL_VIEWER_REQUEST, "&Cancel the request to viewer PC ..."}};
}

// Asks OpenCaptureImage with false, which looks for the file without opening it.
WatchMenuState StatusViewActions::MenuState() {
    WatchMenuState s;
    s.mask = m_seams.chart.GetEnabledFunctions();
    s.canWatch = m_seams.distribution.CanSendPanelCommand(PANEL_CONTROL_WATCH);
    s.hasCapture = !OpenCaptureImage(false).empty();
    return s;
}

// The pane is emptied before the command runs, so a text that the command writes there is not
// wiped afterwards.
void StatusViewActions::TrackAndRun(const MenuItems& items) {
    const int chosen = m_seams.menus.TrackMenu(items);
    m_seams.main.SetStatusPaneText(kStatusPaneGroup, std::string());
    RunWatchCommand(chosen);
}

// A number outside these cases changes nothing.
void StatusViewActions::RunWatchCommand(int command) {
    switch (command) {
        case ID_RETRIEVE_STATUS:
            m_seams.distribution.OnControlPanelWatch();
            break;
        case ID_AUTOWATCH_ENABLE:
        case ID_AUTOWATCH_DISABLE:
            SetAutoWatchOfSelection(command == ID_AUTOWATCH_ENABLE);
            break;
        case ID_CAPTURE_ENABLE:
        case ID_CAPTURE_DISABLE:
            SetCaptureOfSelection(command == ID_CAPTURE_ENABLE);
            break;
        case ID_OPEN_THUMBNAIL_IMAGE:
            OpenCaptureImage(true);
            break;
        case ID_CANCEL_VIEWER_REQUEST:
            // Posted, not called: the cancel is handled after this method has returned to the
            // message loop.
            m_seams.window.PostMessage(WM_CANCEL_FILE, 0, 0);
            break;
        default:
            break;
    }
}

// With 5 rows, row 4 opens the menu while -1 and 5 are ignored.
void StatusViewActions::OnRClickStatusThumbnail(int row) {
    if (row < 0 || size_t(row) >= m_seams.chart.Rows().Count()) {
        return;
    }
    TrackAndRun(WatchMenu(MenuState()));
}

// Columns 1 and 2 get the full menu. Columns 3 and 4 get just the cancel entry, and only while a
// pull request waits; other columns show no menu.
void StatusViewActions::OnRClickStatusColumn(int column) {
    if (column == 1 || column == 2) {
        TrackAndRun(WatchMenu(MenuState()));
    } else if ((column == 3 || column == 4) &&
               (m_seams.chart.GetEnabledFunctions() & FUNC_PULL_WAITING)) {
        TrackAndRun(WatchPullCancelMenu());
    }
}

void StatusViewActions::OnDblClkStatusColumn(int column) {
    if (column != 2 || !m_seams.distribution.CanSendPanelCommand(PANEL_CONTROL_WATCH)) {
        return;
    }
    TrackAndRun(WatchDoubleClickMenu(MenuState()));
}

// Null unless exactly one row is selected and it has an item; callers must test the result.
CPanelStatus* StatusViewActions::SingleSelectedPanel() {
    const std::vector<CPanelItem*> items = m_seams.chart.Rows().SelectedItems();
    if (items.size() != 1 || !items[0]) {
        return nullptr;
    }
    return m_seams.chart.Doc().FindPanel(items[0]);
}

// The stored fields are tested before the disk is asked, and a file deleted since the last check
// counts as no capture.
bool StatusViewActions::CaptureFileExists(const CPanelStatus& panel) const {
    return panel.CaptureImage != 0 && !panel.CaptureFile.empty() &&
           os::IsRegularFile(panel.CaptureFile);
}

// The path comes back even when the folder or link test kept the file from being opened, so a
// non-empty result means "exists" and not "was opened".
std::string StatusViewActions::OpenCaptureImage(bool open) {
    const CPanelStatus* panel = SingleSelectedPanel();
    if (!panel || !CaptureFileExists(*panel)) {
        return std::string();
    }
    if (open) {
        // The desktop opens only what the viewers sent into the work
        // folder, and never through a link placed there.
        if (os::IsPathInsideFolder(panel->CaptureFile, m_seams.model.WorkFolder()) &&
            !os::IsSymlink(panel->CaptureFile)) {
            m_seams.launcher.Open(panel->CaptureFile);
        }
    }
    return panel->CaptureFile;
}

// Without a configured application this falls back to the desktop's viewer. With one, the
// application starts even for a panel that has no capture; it then gets an empty path.
void StatusViewActions::OnDblClkStatusThumbnail() {
    const std::vector<CPanelItem*> items = m_seams.chart.Rows().SelectedItems();
    if (items.size() != 1 || !items[0]) {
        return;
    }
    const CGeneralSettings& settings = m_seams.model.GeneralSettings;
    if (settings.ThumbnailApp.empty()) {
        OpenCaptureImage(true);
        return;
    }
    const CPanelStatus* panel = m_seams.chart.Doc().FindPanel(items[0]);
    const std::string capture =
        panel && CaptureFileExists(*panel) ? panel->CaptureFile : std::string();
    const std::vector<std::string> argv = ExpandAppArguments(
        settings.ThumbnailApp, settings.ThumbnailArgs, items[0]->HostKey, capture);
    if (!m_seams.launcher.Spawn(argv)) {
        prompt::Request request{
            IDS_CANNOT_LAUNCH, EnglishText(IDS_CANNOT_LAUNCH), {JoinedCommandLine(argv)}};
        request.icon = prompt::Icon::Warning;
        m_seams.prompt.Ask(request);
    }
}

// Full plugins are skipped, and XML plugins too unless their capabilities take a status watch. The
// CSV is saved and the rows repainted even if every selected panel was skipped.
void StatusViewActions::SetAutoWatchOfSelection(bool on) {
    if (m_seams.chart.GetSelectedCount() == 0) {
        return;
    }
    for (CPanelStatus* panel : m_seams.chart.SelectedPanels()) {
        if (panel->FullPlugin) {
            continue;
        }
        if (panel->XmlPlugin) {
            if (!TakesStatusWatch(m_seams.chart.Doc().Capabilities(panel))) {
                continue;
            }
        }
        CMarvikDocModel::SetAutoWatch(panel, on ? 1 : 0);
    }
    // Runs after the loop so that it sees the new flags. It depends on the global setting and not
    // on `on`.
    if (m_seams.model.GeneralSettings.AutoWatch) {
        // Pull panels just switched on get their request at once.
        m_seams.distribution.OnTimerPanelWatchPull();
    }
    m_seams.model.SaveWatchCsv();
    m_seams.window.InvalidateRows();
}

// Unlike SetAutoWatchOfSelection, this has no plugin test: the flag is set on each selected panel.
void StatusViewActions::SetCaptureOfSelection(bool on) {
    if (m_seams.chart.GetSelectedCount() == 0) {
        return;
    }
    for (CPanelStatus* panel : m_seams.chart.SelectedPanels()) {
        CMarvikDocModel::SetWatchOptionFlag(panel, on ? 1 : 0);
    }
    m_seams.model.SaveWatchCsv();
    m_seams.window.InvalidateRows();
}

}  // namespace timechart
