// The status monitoring list (view mode 4) without windows: the eight cells
// of a row, the column under a click and what that click shows in pane 177
// and which popup or folder it opens.
#pragma once

#include <string>
#include <vector>

#include "manager/timechart/core/canvas.h"
#include "os/datetime.h"

class CPanelStatus;

namespace timechart {

// The document's status monitoring settings the list reads.
struct StatusListSettings {
    int autoCheck = 0;  // automatic checking of the whole manager runs
    int retrieveFileVersion = 1;
    int retrieveProgram = 1;
    int retrievePanelStatus = 0;
    int retrievePcInfo = 0;
    int watchInterval = 5;
    int pullWarningMinutes = 60;
};

constexpr Rgb kStatusOption{218, 220, 230};
constexpr Rgb kStatusOptionSelected{255, 220, 177};
constexpr Rgb kStatusPlain{255, 255, 255};
constexpr Rgb kStatusGood{200, 255, 200};
constexpr Rgb kStatusBad{255, 200, 200};
constexpr Rgb kStatusWaiting{255, 255, 230};
constexpr Rgb kStatusOff{240, 240, 240};
constexpr Rgb kStatusFailed{255, 222, 222};
constexpr Rgb kStatusText{64, 64, 64};
constexpr Rgb kStatusAutomatic{160, 64, 64};
constexpr Rgb kStatusCapture{16, 96, 16};
constexpr Rgb kStatusDim{128, 128, 128};
constexpr Rgb kStatusRunning{0, 0, 192};
constexpr Rgb kStatusError{255, 0, 0};
constexpr Rgb kStatusCount{32, 32, 32};

constexpr int kStatusListWidth = 1360;

// Column code of a list x (client x plus the horizontal scroll): 1 left of
// the row, 2-9 the cells (the last two in the order 9, 8), 0 right of them.
int HitTestStatusColumn(int x);

// The x range of a column code's cell; false for codes outside 2-9.
bool StatusColumnRange(int code, int& x0, int& x1);

// Whether a column applies to the panel's kind: never for a full-kind
// plug-in; for an xml kind only with the column's function; the file
// version and system files columns only for panels without a plug-in.
bool StatusColumnApplies(const CPanelStatus& panel, int code);

// One row (L, T, R, B). A null panel paints nothing.
void DrawItemStatusList(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                        const StatusListSettings& settings, bool selected, const os::DateTime& now);

// What a left click on a cell does.
struct StatusClick {
    bool handled = false;  // codes 0 and 1 change nothing
    std::string status;    // pane 177
    enum class Window { None, Message, PcStatus } popup = Window::None;
    std::string popupBody;
    std::string openFolder;  // the retrieved system files' folder to open
};
StatusClick StatusListClick(const CPanelStatus& panel, int code, const StatusListSettings& settings,
                            const os::DateTime& now);

// A click on a tile of the status thumbnails: the options and the state of
// both requests in pane 177 (no kind test), and the message window's text
// once per part that waits for a pull viewer (the last one stays shown).
struct ThumbnailClick {
    std::string status;
    std::vector<std::string> popups;
};
ThumbnailClick StatusThumbnailClick(const CPanelStatus& panel, const os::DateTime& now);

}  // namespace timechart
