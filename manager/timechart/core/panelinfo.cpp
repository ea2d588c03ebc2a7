/*
 * Prepares, draws and answers clicks on one row of the panel information view, which has five
 * equally wide columns: host, power management and three comments. PanelInfoRowOf does all the
 * lookups and turns them into texts and flags, so that DrawItemPanelInfo only has to lay them out.
 * A click goes through HitTestPanelInfoColumn, whose column number PanelInfoClickText turns into a
 * prefixed text. That text is read from the panel and the item again, not from the prepared row,
 * so the two can differ.
 */
#include "manager/timechart/core/panelinfo.h"

#include <cstdio>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/texts.h"
#include "pluginhost/xmlplugin.h"

namespace timechart {
namespace {

constexpr const char* kAddressLine = "%d.%d.%d.%d [ %04d/%02d/%02d %02d:%02d Update ]";  // 418
constexpr const char* kNotReported = "\uFF08Not reported\uFF09";                         // 419
constexpr const char* kDisabled = "Disabled";                                            // 420
constexpr const char* kLaunchTime = "Launch time\u3000%2d:%02d";                         // 421
constexpr const char* kEndTime = "End time\u3000%2d:%02d";                               // 422
constexpr const char* kNoComment = "\uFF08None\uFF09";                                   // 423
constexpr const char* kPrefixHost = "[IP address or hostname] ";                         // 499
constexpr const char* kPrefixPower = "[Power Management] ";                              // 500
constexpr const char* kPrefixComment[3] = {"[Comment #1] ", "[Comment #2] ",
                                           "[Comment #3] "};  // 483-485

// Not the same as switched off: here the kind of panel has no power setting at all, while
// item.PowerControl of 0 means the setting exists but is disabled.
bool PowerNotApplicable(const CPanelStatus& panel) {
    return panel.FullPlugin ||
           (panel.XmlPlugin && panel.XmlPlugin->Info.PanelDialog.PowerControl == 0);
}

// Any index other than 0 and 1 gives Comment3. The reference points into item and is valid only as
// long as item is.
const std::string& CommentOf(const CPanelItem& item, int i) {
    return i == 0 ? item.Comment1 : i == 1 ? item.Comment2 : item.Comment3;
}

}  // namespace

PanelInfoRow PanelInfoRowOf(const CPanelStatus& panel, const CPanelItem& item,
                            ViewerInfo& viewers) {
    PanelInfoRow row;
    row.hostKey = panel.HostKey;
    row.viewerId = !panel.HostKey.empty() && panel.HostKey[0] == '@';
    if (row.viewerId) {
        std::array<int, 4> o{};
        os::DateTime updated;
        // An address counts as reported only with a plausible time, so a lookup that succeeds with
        // a date before 2000 still shows the "Not reported" text. The lookup must come first, as
        // it fills `updated`.
        row.reported = viewers.GetIPAddress(panel.HostKey, o, updated) && updated.IsValid() &&
                       updated.Year() >= 2000;
        row.addressLine = row.reported ? FormatInts(kAddressLine, o[0], o[1], o[2], o[3],
                                                    updated.Year(), updated.Month(), updated.Day(),
                                                    updated.Hour(), updated.Minute())
                                       : Translate(kNotReported);
    }
    row.powerNotApplicable = PowerNotApplicable(panel);
    row.powerManaged = item.PowerControl != 0;
    // When power does not apply both texts stay unset, and drawing puts a diagonal line there.
    // Otherwise powerText holds either the launch time or "Disabled", and powerEndText is filled
    // only in the first case.
    if (!row.powerNotApplicable) {
        if (row.powerManaged) {
            row.powerText =
                FormatInts(kLaunchTime, item.PowerOnTime.Hour(), item.PowerOnTime.Minute());
            row.powerEndText =
                FormatInts(kEndTime, item.PowerOffTime.Hour(), item.PowerOffTime.Minute());
        } else {
            row.powerText = Translate(kDisabled);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const std::string& c = CommentOf(item, i);
        row.comments[i] = c.empty() ? Translate(kNoComment) : c;
    }
    return row;
}

void DrawItemPanelInfo(Canvas& canvas, const Rect& row, const PanelInfoRow& info) {
    constexpr unsigned kLine = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;
    for (int i = 0; i < 5; ++i) {
        const int x0 = row.l + i * kPanelInfoColumnWidth;
        canvas.Fill({x0, row.t, x0 + kPanelInfoColumnWidth, row.b}, Rgb{0, 0, 0});
        // One pixel narrower and three shorter than the black fill below it, which leaves the
        // black lines at the right and bottom of each cell.
        const Rect cell{x0, row.t, x0 + kPanelInfoColumnWidth - 1, row.b - 3};
        canvas.Fill(cell, Rgb{255, 255, 255});
        if (i == 0) {
            if (info.viewerId) {
                canvas.Text({cell.l, cell.t + 10, cell.r, cell.b}, info.hostKey,
                            kPanelInfoViewerKey, kLine);
                canvas.Text({cell.l, cell.t + 26, cell.r, cell.b}, info.addressLine,
                            info.reported ? kPanelInfoReported : kPanelInfoNotReported, kLine);
            } else {
                canvas.Text(cell, info.hostKey, kPanelInfoText, kLine | kTextVCentre);
            }
        } else if (i == 1) {
            if (info.powerNotApplicable) {
                canvas.Line(cell.r, cell.t, cell.l, cell.b, kNotApplicableLine);
            } else if (!info.powerManaged) {
                canvas.Text(cell, info.powerText, kPanelInfoText, kLine | kTextVCentre);
            } else {
                canvas.Text({cell.l, cell.t + 6, cell.r, cell.b}, info.powerText, kPanelInfoText,
                            kLine);
                canvas.Text({cell.l, cell.t + 24, cell.r, cell.b}, info.powerEndText,
                            kPanelInfoText, kLine);
            }
        } else {
            // Columns 2 to 4 of the loop show comments 0 to 2.
            canvas.Text({cell.l + 1, cell.t + 1, cell.r - 1, cell.b - 1},
                        info.comments[size_t(i - 2)], kPanelInfoText, kLine | kTextVCentre);
        }
    }
}

int HitTestPanelInfoColumn(int x, int scrollX) {
    const int xs = x + scrollX;
    // Negative positions must be caught before the division, which rounds towards zero and would
    // turn -5 into the first column.
    if (xs < 0 || xs >= 5 * kPanelInfoColumnWidth) {
        return 0;
    }
    // Columns are numbered from 2, and 0 means outside. With a column width of 220, x = 200 and
    // scrollX = 300 give 500 / 220 = 2, so column 4, the first comment.
    return 2 + xs / kPanelInfoColumnWidth;
}

std::string PanelInfoClickText(const CPanelStatus& panel, const CPanelItem& item, int column) {
    switch (column) {
        case 2:
            // Gives the key itself, even for a viewer ID; the reported address is not looked up
            // here.
            return Translate(kPrefixHost) + panel.HostKey;
        case 3: {
            std::string text = Translate(kPrefixPower);
            if (PowerNotApplicable(panel)) {
                return text;
            }
            if (item.PowerControl == 0) {
                return text + Translate(kDisabled);
            }
            return text +
                   FormatInts(kLaunchTime, item.PowerOnTime.Hour(), item.PowerOnTime.Minute()) +
                   "  " +
                   FormatInts(kEndTime, item.PowerOffTime.Hour(), item.PowerOffTime.Minute());
        }
        case 4:
        case 5:
        case 6:
            // An empty comment leaves just the prefix, without the placeholder the row shows.
            return Translate(kPrefixComment[column - 4]) + CommentOf(item, column - 4);
        default:
            return std::string();
    }
}

}  // namespace timechart
