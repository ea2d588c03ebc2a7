#include "manager/timechart/core/panelinfo.h"

#include <cstdio>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/pluginhost/xmlplugin.h"
#include "manager/timechart/core/texts.h"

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

// Formats one translated text with integer arguments.
template <typename... Args>
std::string Formatted(const char* english, Args... args) {
    const std::string format = Translate(english);
    char text[256];
    snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

bool PowerNotApplicable(const CPanelStatus& panel) {
    return panel.FullPlugin ||
           (panel.XmlPlugin && panel.XmlPlugin->Info.PanelDialog.PowerControl == 0);
}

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
        row.reported = viewers.GetIPAddress(panel.HostKey, o, updated) && updated.IsValid() &&
                       updated.Year() >= 2000;
        row.addressLine = row.reported ? Formatted(kAddressLine, o[0], o[1], o[2], o[3],
                                                   updated.Year(), updated.Month(), updated.Day(),
                                                   updated.Hour(), updated.Minute())
                                       : Translate(kNotReported);
    }
    row.powerNotApplicable = PowerNotApplicable(panel);
    row.powerManaged = item.PowerControl != 0;
    if (!row.powerNotApplicable) {
        if (row.powerManaged) {
            row.powerText =
                Formatted(kLaunchTime, item.PowerOnTime.Hour(), item.PowerOnTime.Minute());
            row.powerEndText =
                Formatted(kEndTime, item.PowerOffTime.Hour(), item.PowerOffTime.Minute());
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

int HitTestPanelInfoColumn(int x, int scrollX) {
    const int xs = x + scrollX;
    if (xs < 0 || xs >= 5 * kPanelInfoColumnWidth) {
        return 0;
    }
    return 2 + xs / kPanelInfoColumnWidth;
}

std::string PanelInfoClickText(const CPanelStatus& panel, const CPanelItem& item, int column) {
    switch (column) {
        case 2:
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
                   Formatted(kLaunchTime, item.PowerOnTime.Hour(), item.PowerOnTime.Minute()) +
                   "  " + Formatted(kEndTime, item.PowerOffTime.Hour(), item.PowerOffTime.Minute());
        }
        case 4:
        case 5:
        case 6:
            return Translate(kPrefixComment[column - 4]) + CommentOf(item, column - 4);
        default:
            return std::string();
    }
}

}  // namespace timechart
