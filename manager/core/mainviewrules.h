// The main view's rules without windows: its buttons (where and in which
// view modes they show, what enables them), its function tabs, the daily
// date range of the time chart and the day arrows, and the display options
// the view remembers per tab family.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "manager/core/viewmodes.h"
#include "os/datetime.h"

namespace marvik::mainview {

// Control identifiers of the view's 25 buttons.
enum ButtonId : int {
    IDC_SCALE_DAY60 = 101,
    IDC_SCALE_DAY120 = 179,
    IDC_SCALE_HOUR1000 = 102,
    IDC_SCALE_HOUR2000 = 103,
    IDC_SCALE_HOUR4000 = 104,
    IDC_DISPLAY_LIST = 173,
    IDC_THUMBNAIL_LARGE = 132,
    IDC_THUMBNAIL_MEDIUM = 133,
    IDC_THUMBNAIL_SMALL = 134,
    IDC_ASSIGN_SCHEDULE = 135,
    IDC_ASSIGN_PROGRAM = 136,
    IDC_ASSIGN_TELOP = 171,
    IDC_ASSIGN_UPDATER = 172,
    IDC_CANCEL_DISTRIBUTION = 137,
    IDC_CLEAR_ASSIGNED = 138,
    IDC_CONFIRM_DISTRIBUTION = 105,
    IDC_CANCEL_WAITING = 108,
    IDC_REDISTRIBUTE = 174,
    IDC_EXPORT = 180,
    IDC_WATCH_START = 139,
    IDC_WATCH_STOP = 140,
    IDC_CHECK_NOW = 143,
    IDC_PANEL_CONTROL = 142,
    IDC_RETRIEVE_FILES = 361,
    IDC_RETRIEVE_SCHEDULE = 170,
};

// What enables a shown button: nothing (always), a bit of the time chart's
// function mask, or a selection that is not empty.
enum class Enable { Always, MaskBit, Selection };

struct Button {
    int id;
    int tipId;        // string number of the tool tip
    const char* tip;  // English tool tip
    unsigned modes;   // bit m set: shown in view mode m
    Enable enable;
    int maskBit;  // with Enable::MaskBit
};

struct Rect {
    int x, y, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The buttons in the order they are made.
const std::vector<Button>& Buttons();
const Button* FindButton(int id);
bool ButtonShown(int id, int viewMode);
// The enabled state UpdateButtonStates gives a button shown in the mode.
bool ButtonEnabled(int id, int functionMask, int selectedCount);
// Where LayoutButtons puts a button in the mode; none: it is not moved.
std::optional<Rect> ButtonRect(int id, int viewMode);
// The places of the buttons shown in the mode when some labels need more
// width than their place gives (`widths`: the width a button needs, by id;
// a button not listed keeps its own): a button keeps its place and gaps,
// moved right by what the buttons before it on the row were widened.
std::map<int, Rect> WidenedRects(int viewMode, const std::map<int, int>& widths);

// Function tabs, in strip order, and the ones TabVisible leaves.
struct Tab {
    int stringId;
    const char* text;
    int mode;
};
constexpr int kTabCount = 8;
const std::array<Tab, kTabCount>& AllTabs();
std::vector<Tab> VisibleTabs(const std::array<int, kTabCount>& tabVisible);

// The time chart's display option is one value for two families: the
// schedule scales (1-5) and the status displays (11-14). The view keeps the
// last of each, so a tab of one family never inherits the other's value.
class DisplayOptions {
public:
    // Remembers a chosen option in its family; others are ignored.
    void Remember(int option);
    int Scale() const { return m_scale; }
    int Status() const { return m_status; }
    // The option a tab's mode shows; 0 for a mode that has none.
    int ForMode(int viewMode) const;
    // The mode the status tab gives: the list or thumbnails.
    int StatusMode() const {
        return m_status == 14 ? VIEWMODE_STATUS_LIST : VIEWMODE_STATUS_THUMBNAIL;
    }

private:
    int m_scale = 1;
    int m_status = 14;
};

// The button showing the pressed look for a display option (1-5, 11-14);
// 0 for none.
int PressedButtonFor(int option);

// The daily range of the chart: first and last day shown.
struct DateRange {
    os::DateTime start;
    os::DateTime end;
};
os::DateTime FirstDay();  // 2005-01-01
os::DateTime LastDay();   // 2035-12-31
// The daily scale buttons: the range widened to hold the current date,
// at most 61 days long.
DateRange WidenToHold(DateRange range, const os::DateTime& current);
// A start or end date chosen in the header's date box.
DateRange ChooseStart(DateRange range, const os::DateTime& start);
DateRange ChooseEnd(DateRange range, const os::DateTime& end);
// The current date after a range change: the start when it fell outside.
os::DateTime CurrentInRange(const os::DateTime& current, const DateRange& range);
os::DateTime NextDay(const os::DateTime& current);
os::DateTime PreviousDay(const os::DateTime& current);

}  // namespace marvik::mainview
