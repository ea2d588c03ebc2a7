// What the status monitor's windows show, decided without windows: the
// picture, status line and colours of a thumbnail, the panels a group shows
// and their order, the property fields of one panel, the records and
// refusals of a power command, the rows of the result list, and what the
// two settings dialogs change. The windows only draw and move data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor/core/watchsettings.h"
#include "qvxcom/qvxcom.h"

class CPluginList;
class CWatchPanel;
class CWatchPanelList;

namespace monitor {

// A COLORREF: 0x00BBGGRR.
struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb FromColorRef(uint32_t colorRef) {
    return Rgb{uint8_t(colorRef & 0xFF), uint8_t((colorRef >> 8) & 0xFF),
               uint8_t((colorRef >> 16) & 0xFF)};
}

// The status fields of a panel that a thumbnail shows, copied under the
// panel lock.
struct ThumbnailState {
    bool checked = false;  // the last check is set
    bool responding = false;
    bool hasCapture = false;
    bool abnormal = false;
    std::string programName;

    bool operator==(const ThumbnailState&) const = default;
};

struct ThumbnailPlan {
    enum class Picture { kNeverChecked, kNoReply, kNoCapture, kCapture };
    Picture picture = Picture::kNeverChecked;
    bool warning = false;  // the warning icon at the lower right
    std::string statusText;
    uint32_t statusColour = 0;  // COLORREF
};
ThumbnailPlan PlanThumbnail(const ThumbnailState& state);

// "<name> [<host>]": a thumbnail's label and a row's text.
std::string PanelLabel(const CWatchPanel& panel);
std::string PanelLabel(const QVXCOM_POWER_CONTROL_DATA& record);

// The panels a group shows (0: all), in the list's order: by group ID, then
// by name (byte order). Excluded panels only when showExcluded.
std::vector<CWatchPanel*> PanelsToShow(const CWatchPanelList& list, uint32_t groupId,
                                       bool showExcluded);

// Thumbnail sizes: 128 and 256 as they are, anything else 192.
int ThumbnailSide(int size);

// The info tip of a thumbnail; the caller holds the panel lock.
std::string ThumbnailTip(const CWatchPanel& panel);

// The property dialog's fields; the caller holds the panel lock (the status
// is read from the cache files anew, which may set the last error).
struct PanelProperty {
    std::string name, group, host, updated, response, program, status, lastError;
    std::string capturePath;  // empty for a panel never checked
};
PanelProperty ReadPanelProperty(CWatchPanelList& list, CWatchPanel& panel);

// A power command's records for the selected panels, in their order. A
// plug-in panel whose plug-in is not loaded refuses the whole command with
// 1172, one whose plug-in lacks the function with 1180: nothing is sent.
// The records are made in `storage`, an earlier command's records handed
// back: its room is used again, as a command for thousands of panels would
// otherwise take tens of megabytes of fresh pages each time.
struct PowerRecords {
    int refusal = 0;  // 0, 1172 or 1180
    std::vector<QVXCOM_POWER_CONTROL_DATA> records;
};
PowerRecords BuildPowerRecords(const CWatchPanelList& list, const CPluginList& plugins,
                               const std::vector<CWatchPanel*>& selected, int kind,
                               std::vector<QVXCOM_POWER_CONTROL_DATA> storage = {});

// A result text on one line: every CR and LF a blank, at most 519 bytes
// (cut at a character boundary).
std::string FlattenResultText(const char* text);

// The result list's order of the records: column 0 by panel name then host,
// 1 by result, 2 by result text; descending reverses.
std::vector<int> SortResults(const std::vector<QVXCOM_POWER_CONTROL_DATA>& records, int column,
                             bool ascending);

// Dialog 135's OK: what becomes of the auto-polling timer.
struct TimerChange {
    enum class Action { kNone, kRearm, kKill } action = Action::kNone;
    int intervalMs = 0;
};
TimerChange SetupTimerChange(const WatchSetup& before, const WatchSetup& after);

// Dialog 140's OK: the excluded hosts in panel-list order, from the
// acquiring flags.
std::vector<std::string> ExcludedHosts(const CWatchPanelList& list);

// The info tip of a row of dialog 140's lists.
std::string OutOfControlTip(const CWatchPanel& panel, const std::string& groupName);

// The rows of dialog 140's lists: column 0 by name then host, column 1 by
// group ID; descending reverses.
void SortOutOfControlRows(std::vector<CWatchPanel*>& rows, int column, bool ascending);

}  // namespace monitor
