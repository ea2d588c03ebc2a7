/*
 * Holds the rules of the main view as tables and pure functions: which toolbar buttons a view mode
 * shows, when they are enabled, where they sit, which tabs appear, and how the chart's date range
 * follows a chosen day. The button table is the centre: lookup, visibility, enabling and layout
 * all go through it, joined by button ID. The date functions take a range by value and return the
 * adjusted one, holding its two ends at most 61 days apart where they move them. Apart from the
 * constant tables, the only state is the pair of display options that DisplayOptions remembers.
 */
#include "manager/core/mainviewrules.h"

#include <algorithm>

namespace marvik::mainview {

namespace {

// Packs view modes into a bit set in which mode m is bit m, so {1, 9} gives 2 + 512 = 514. Bit 0
// stays clear because modes start at 1.
constexpr unsigned Modes(std::initializer_list<int> modes) {
    unsigned bits = 0;
    for (int m : modes) {
        bits |= 1u << m;
    }
    return bits;
}

constexpr unsigned kScheduleModes = Modes({1, 9});
constexpr unsigned kStatusModes = Modes({4, 5});
constexpr unsigned kDistributionModes = Modes({1, 6, 7, 8});
constexpr unsigned kWaitingModes = Modes({2, 6, 7, 8});

// Relies on the assignment modes having consecutive values, with VIEWMODE_INTERRUPT the lowest and
// VIEWMODE_UPDATER the highest.
bool IsAssignmentMode(int mode) {
    return mode >= VIEWMODE_INTERRUPT && mode <= VIEWMODE_UPDATER;
}

// Whole days only: the division drops a part day, so 61 days and 23 hours count as 61. The result
// is negative when `to` is a day or more before `from`.
int64_t DaysBetween(const os::DateTime& from, const os::DateTime& to) {
    return (to.SerialSeconds() - from.SerialSeconds()) / 86400;
}

}  // namespace

// Built on the first call and constant afterwards, so the pointers FindButton hands out stay
// valid. The last field is the bit number in the function mask and counts only for
// Enable::MaskBit; the four assign buttons share bit 0.
const std::vector<Button>& Buttons() {
    static const std::vector<Button> buttons = {
        {IDC_SCALE_DAY60, 290, "Scale change (day)", kScheduleModes, Enable::Always, 0},
        {IDC_SCALE_DAY120, 290, "Scale change (day)", kScheduleModes, Enable::Always, 0},
        {IDC_SCALE_HOUR1000, 291, "Scale change (hour)", kScheduleModes, Enable::Always, 0},
        {IDC_SCALE_HOUR2000, 291, "Scale change (hour)", kScheduleModes, Enable::Always, 0},
        {IDC_SCALE_HOUR4000, 291, "Scale change (hour)", kScheduleModes, Enable::Always, 0},
        {IDC_THUMBNAIL_LARGE, 292, "Thumbnail view (Large)", kStatusModes, Enable::Always, 0},
        {IDC_THUMBNAIL_MEDIUM, 294, "Thumbnail view (Medium)", kStatusModes, Enable::Always, 0},
        {IDC_THUMBNAIL_SMALL, 293, "Thumbnail view (Small)", kStatusModes, Enable::Always, 0},
        {IDC_ASSIGN_SCHEDULE, 295, "Assign schedule", Modes({1}), Enable::MaskBit, 0},
        {IDC_ASSIGN_PROGRAM, 296, "Assign program", Modes({6}), Enable::MaskBit, 0},
        {IDC_ASSIGN_TELOP, 297, "Assign scroll message", Modes({7}), Enable::MaskBit, 0},
        {IDC_ASSIGN_UPDATER, 298, "Assign viewer update", Modes({8}), Enable::MaskBit, 0},
        {IDC_CANCEL_DISTRIBUTION, 299, "Cancel Distribution", kDistributionModes, Enable::MaskBit,
         3},
        {IDC_CLEAR_ASSIGNED, 300, "Clear Assigned content", kDistributionModes, Enable::MaskBit, 2},
        {IDC_CONFIRM_DISTRIBUTION, 301, "Confirm Distribution", kDistributionModes, Enable::MaskBit,
         1},
        {IDC_REDISTRIBUTE, 302, "Re-distribute", kWaitingModes, Enable::MaskBit, 5},
        {IDC_EXPORT, 303, "Export", kScheduleModes, Enable::Always, 0},
        {IDC_CANCEL_WAITING, 304, "Cancel", kWaitingModes, Enable::MaskBit, 4},
        {IDC_WATCH_START, 305, "Start checking automatically", kStatusModes, Enable::Always, 0},
        {IDC_WATCH_STOP, 306, "Stop checking automatically", kStatusModes, Enable::Always, 0},
        {IDC_CHECK_NOW, 307, "Check status manually", kStatusModes, Enable::Selection, 0},
        {IDC_DISPLAY_LIST, 308, "List display", kStatusModes, Enable::Always, 0},
        {IDC_PANEL_CONTROL, 309, "PC / Status Controlling", kStatusModes, Enable::Selection, 0},
        {IDC_RETRIEVE_FILES, 310, "Retrieve system setting files", kStatusModes, Enable::Selection,
         0},
        {IDC_RETRIEVE_SCHEDULE, 311, "Retrieve schedule on the panel", Modes({9}),
         Enable::Selection, 0},
    };
    return buttons;
}

const Button* FindButton(int id) {
    for (const Button& b : Buttons()) {
        if (b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

bool ButtonShown(int id, int viewMode) {
    const Button* b = FindButton(id);
    // The range test must come before the shift, since shifting by a negative or too large mode is
    // undefined.
    return b && viewMode >= 1 && viewMode <= 9 && (b->modes & (1u << viewMode)) != 0;
}

// Looks at the enable rule alone, not at the view mode; ButtonShown answers that separately. For a
// mask button the bit number selects the flag: Cancel Distribution has bit 3, so it is enabled
// when functionMask contains 8.
bool ButtonEnabled(int id, int functionMask, int selectedCount) {
    const Button* b = FindButton(id);
    if (!b) {
        return false;
    }
    switch (b->enable) {
        case Enable::Always:
            return true;
        case Enable::MaskBit:
            return (functionMask & (1 << b->maskBit)) != 0;
        case Enable::Selection:
            return selectedCount > 0;
    }
    return false;
}

// Gives the base place before any widening. A rectangle does not mean the button is shown: most
// cases ignore the mode, so callers must also ask ButtonShown.
std::optional<Rect> ButtonRect(int id, int viewMode) {
    const bool assignment = IsAssignmentMode(viewMode);
    switch (id) {
        case IDC_SCALE_DAY60:
            return Rect{367, 39, 61, 30};
        case IDC_SCALE_DAY120:
            return Rect{428, 39, 59, 30};
        case IDC_SCALE_HOUR1000:
            return Rect{487, 39, 59, 30};
        case IDC_SCALE_HOUR2000:
            return Rect{546, 39, 59, 30};
        case IDC_SCALE_HOUR4000:
            return Rect{605, 39, 61, 30};
        case IDC_DISPLAY_LIST:
            return Rect{360, 39, 61, 30};
        case IDC_THUMBNAIL_SMALL:
            return Rect{421, 39, 59, 30};
        case IDC_THUMBNAIL_MEDIUM:
            return Rect{480, 39, 59, 30};
        case IDC_THUMBNAIL_LARGE:
            return Rect{539, 39, 62, 30};
        case IDC_WATCH_START:
            return Rect{142, 39, 61, 30};
        case IDC_WATCH_STOP:
            return Rect{203, 39, 61, 30};
        case IDC_CHECK_NOW:
            return Rect{263, 39, 71, 30};
        case IDC_PANEL_CONTROL:
            return Rect{638, 41, 93, 28};
        case IDC_RETRIEVE_FILES:
            return Rect{738, 41, 93, 28};
        case IDC_RETRIEVE_SCHEDULE:
            return Rect{694, 41, 87, 28};
        case IDC_ASSIGN_SCHEDULE:
            return Rect{696, 41, 47, 28};
        case IDC_EXPORT:
            return Rect{796, 41, 73, 28};
        case IDC_CLEAR_ASSIGNED:
            return assignment ? Rect{251, 41, 47, 28} : Rect{746, 41, 47, 28};
        case IDC_ASSIGN_PROGRAM:
        // The three can share one place because each belongs to a different single mode.
        case IDC_ASSIGN_TELOP:
        case IDC_ASSIGN_UPDATER:
            return Rect{168, 41, 73, 28};
        case IDC_CANCEL_DISTRIBUTION:
            return assignment ? Rect{541, 41, 67, 28} : Rect{871, 41, 67, 28};
        case IDC_CONFIRM_DISTRIBUTION:
            return assignment ? Rect{616, 41, 67, 28} : Rect{941, 41, 67, 28};
        case IDC_CANCEL_WAITING:
            if (viewMode == VIEWMODE_SCHEDULE || viewMode == VIEWMODE_PANEL_SCHEDULE) {
                return std::nullopt;
            }
            return assignment ? Rect{350, 41, 67, 28} : Rect{325, 41, 67, 28};
        case IDC_REDISTRIBUTE:
            if (viewMode == VIEWMODE_SCHEDULE || viewMode == VIEWMODE_PANEL_SCHEDULE) {
                return std::nullopt;
            }
            return assignment ? Rect{425, 41, 67, 28} : Rect{400, 41, 67, 28};
        default:
            return std::nullopt;
    }
}

// Lays out the shown buttons from left to right, pushing each one right by the total growth of
// those before it, which keeps the original gaps. If IDC_SCALE_DAY60 (x 367, width 61) needs 80,
// it grows by 19 and IDC_SCALE_DAY120 moves from 428 to 447.
std::map<int, Rect> WidenedRects(int viewMode, const std::map<int, int>& widths) {
    std::vector<std::pair<int, Rect>> row;
    for (const Button& b : Buttons()) {
        const std::optional<Rect> r = ButtonRect(b.id, viewMode);
        if (r && ButtonShown(b.id, viewMode)) {
            row.emplace_back(b.id, *r);
        }
    }
    // The running shift is only right in left-to-right order, and the table is not in that order:
    // the large thumbnail button is listed first but stands to the right of the other two.
    std::stable_sort(row.begin(), row.end(),
                     [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
    std::map<int, Rect> placed;
    int added = 0;
    for (auto& [id, r] : row) {
        const auto need = widths.find(id);
        // A needed width can only enlarge a button; a smaller or absent one leaves the base width.
        const int width = need == widths.end() ? r.width : std::max(r.width, need->second);
        placed[id] = Rect{r.x + added, r.y, width, r.height};
        added += width - r.width;
    }
    return placed;
}

// The position in this array is the index into the visibility flags of VisibleTabs, so reordering
// the tabs changes which flag governs which tab.
const std::array<Tab, kTabCount>& AllTabs() {
    static const std::array<Tab, kTabCount> tabs = {{
        {316, "Distribution Schedule", VIEWMODE_SCHEDULE},
        {317, "Distribution Status(Delivery)", VIEWMODE_DELIVERY_STATUS},
        {318, "Distribution Status(Panel)", VIEWMODE_PANEL_SCHEDULE},
        {319, "Status Monitoring / Control", VIEWMODE_STATUS_LIST},
        {320, "Panel Information", VIEWMODE_PANEL_INFO},
        {321, "Break-in Program", VIEWMODE_INTERRUPT},
        {322, "Emergency Scroll Message", VIEWMODE_TELOP},
        {323, "Viewer Update", VIEWMODE_UPDATER},
    }};
    return tabs;
}

std::vector<Tab> VisibleTabs(const std::array<int, kTabCount>& tabVisible) {
    std::vector<Tab> tabs;
    for (int i = 0; i < kTabCount; ++i) {
        if (tabVisible[size_t(i)] != 0) {
            tabs.push_back(AllTabs()[size_t(i)]);
        }
    }
    return tabs;
}

// Keeps scale options (1-5) and status options (11-14) apart, so changing one view's display
// leaves the other's choice alone. Any other number is ignored.
void DisplayOptions::Remember(int option) {
    if (option >= 1 && option <= 5) {
        m_scale = option;
    } else if (option >= 11 && option <= 14) {
        m_status = option;
    }
}

// Returns 0 for modes without a display option, which PressedButtonFor in turn maps to no button.
int DisplayOptions::ForMode(int viewMode) const {
    switch (viewMode) {
        case VIEWMODE_SCHEDULE:
        case VIEWMODE_PANEL_SCHEDULE:
            return m_scale;
        case VIEWMODE_STATUS_LIST:
        case VIEWMODE_STATUS_THUMBNAIL:
            return m_status;
        default:
            return 0;
    }
}

int PressedButtonFor(int option) {
    // Ordered by option number, as option 1 reads entry 0.
    static const int kButtons[] = {IDC_SCALE_DAY60, IDC_SCALE_DAY120, IDC_SCALE_HOUR1000,
                                   IDC_SCALE_HOUR2000, IDC_SCALE_HOUR4000};
    if (option >= 1 && option <= 5) {
        return kButtons[option - 1];
    }
    switch (option) {
        case 11:
            return IDC_THUMBNAIL_LARGE;
        case 12:
            return IDC_THUMBNAIL_MEDIUM;
        case 13:
            return IDC_THUMBNAIL_SMALL;
        case 14:
            return IDC_DISPLAY_LIST;
        default:
            return 0;
    }
}

os::DateTime FirstDay() {
    return os::DateTime(2005, 1, 1);
}

os::DateTime LastDay() {
    return os::DateTime(2035, 12, 31);
}

// Stretches the range just enough to include `current`, then pulls in the opposite end if the span
// exceeds 61 days. With 1 to 31 January 2010 and a current day of 15 March, the end becomes 15
// March, 73 days from the start, so the start moves to 13 January.
DateRange WidenToHold(DateRange range, const os::DateTime& current) {
    if (range.start <= current) {
        if (range.end < current) {
            range.end = current;
            if (DaysBetween(range.start, range.end) >= 62) {
                range.start = range.end.AddDays(-61);
            }
        }
    } else {
        range.start = current;
        if (DaysBetween(range.start, range.end) >= 62) {
            range.end = range.start.AddDays(61);
        }
    }
    return range;
}

// A start past the end moves the whole range and keeps its length: 1 to 10 March with a start of
// 20 March ends on 29 March, or on LastDay if that is earlier. Otherwise the end stays unless it
// lies more than 61 days away.
DateRange ChooseStart(DateRange range, const os::DateTime& start) {
    if (range.end < start) {
        // The length has to be taken while range.start still holds the old value.
        const int64_t length = range.end.SerialSeconds() - range.start.SerialSeconds();
        range.end = std::min(start.AddSeconds(length), LastDay());
    } else if (DaysBetween(start, range.end) > 61) {
        range.end = start.AddDays(61);
    }
    range.start = start;
    return range;
}

// Mirror of ChooseStart: 20 to 25 March with an end of 10 March becomes 5 to 10 March, with the
// moved start no earlier than FirstDay.
DateRange ChooseEnd(DateRange range, const os::DateTime& end) {
    if (range.start > end) {
        const int64_t length = range.end.SerialSeconds() - range.start.SerialSeconds();
        range.start = std::max(end.AddSeconds(-length), FirstDay());
    } else if (DaysBetween(range.start, end) > 61) {
        range.start = end.AddDays(-61);
    }
    range.end = end;
    return range;
}

// Both ends count as inside. A day outside on either side goes to the start, even when it lies
// after the end.
os::DateTime CurrentInRange(const os::DateTime& current, const DateRange& range) {
    return (current < range.start || current > range.end) ? range.start : current;
}

os::DateTime NextDay(const os::DateTime& current) {
    // std::min returns a reference to a temporary here; returning by value copies it before the
    // temporary is destroyed.
    return std::min(current.AddDays(1), LastDay());
}

os::DateTime PreviousDay(const os::DateTime& current) {
    return std::max(current.AddDays(-1), FirstDay());
}

}  // namespace marvik::mainview
