// The panel information view (view mode 3) without windows: what a row's
// five 220 px cells show, the column under a click and the status-bar text
// of that click.
#pragma once

#include <array>
#include <string>

#include "manager/timechart/core/canvas.h"
#include "manager/timechart/core/seams.h"

class CPanelItem;
class CPanelStatus;

namespace timechart {

constexpr int kPanelInfoColumnWidth = 220;

struct PanelInfoRow {
    std::string hostKey;
    // "@" keys: a second line, the reported address (string 418) or
    // "（Not reported）" (419); `reported` picks its colour.
    bool viewerId = false;
    bool reported = false;
    std::string addressLine;
    // The power cell: not applicable (a grey diagonal) for a full-kind
    // plug-in or an xml kind without POWERCONTROL; else "Disabled" (420) or
    // the launch and end times (421, 422).
    bool powerNotApplicable = false;
    bool powerManaged = false;
    std::string powerText;  // "Disabled", or the launch time
    std::string powerEndText;
    // Comments 1-3, "（None）" (423) when empty.
    std::array<std::string, 3> comments;
};

// The row of a panel; the viewer database is asked only for "@" keys.
PanelInfoRow PanelInfoRowOf(const CPanelStatus& panel, const CPanelItem& item, ViewerInfo& viewers);
// Paints one row (L, T, R, B): five 220 px cells.
void DrawItemPanelInfo(Canvas& canvas, const Rect& row, const PanelInfoRow& info);
// Column code 2-6 under client x at the list's horizontal scroll, else 0.
int HitTestPanelInfoColumn(int x, int scrollX);
// The pane-177 text of a click on the column; "" for column 0 (the pane
// keeps its text).
std::string PanelInfoClickText(const CPanelStatus& panel, const CPanelItem& item, int column);

// Text colours of the row.
constexpr Rgb kPanelInfoText{64, 64, 64};
constexpr Rgb kPanelInfoViewerKey{32, 32, 32};
constexpr Rgb kPanelInfoReported{0, 0, 192};
constexpr Rgb kPanelInfoNotReported{224, 32, 32};
constexpr Rgb kNotApplicableLine{128, 128, 128};

}  // namespace timechart
