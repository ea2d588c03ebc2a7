// Row order: the column -> sort key table of the headers with its toggle and
// sub-key cycles, the comparison of two rows for every key, and the sort of
// both lists' rows. Everything a comparison needs is gathered once before a
// sort, so the comparison is a pure, deterministic function of two rows.
#pragma once

#include <string>
#include <vector>

#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/rowmodel.h"
#include "manager/timechart/core/seams.h"
#include "manager/timechart/core/statusnumbers.h"

class CPanelItem;
class CPanelStatus;
struct CScheduleInfo;

namespace timechart {

// The keys of the row order (ChartState::sortKey), numbered as the headers
// set them. 23 is not used: it, like any number not listed, sorts by panel
// name.
enum SortKey : int {
    kSortPanelName = 1,
    kSortScheduleName = 2,
    kSortScheduleTimetable = 3,
    kSortSchedulePhase1 = 4,
    kSortSchedulePhase2 = 5,
    kSortSchedulePhase3 = 6,
    kSortSchedulePhase4 = 7,
    kSortRetrievedSchedule = 8,
    kSortRetrievedTimetable = 9,
    kSortWatchOptions = 10,
    kSortNetworkStatus = 11,
    kSortNetworkAcknowledgment = 12,
    kSortPanelStatus = 13,
    kSortCurrentProgram = 14,
    kSortFileVersion = 15,
    kSortViewerAddress = 16,
    kSortPowerManagement = 17,
    kSortComment1 = 18,
    kSortComment2 = 19,
    kSortComment3 = 20,
    kSortInterruptName = 21,
    kSortInterruptPhase1 = 22,
    kSortInterruptPhase2 = 24,
    kSortInterruptPhase3 = 25,
    kSortTelopName = 26,
    kSortTelopPhase1 = 27,
    kSortTelopPhase2 = 28,
    kSortTelopPhase3 = 29,
    kSortUpdaterName = 30,
    kSortUpdaterPhase1 = 31,
    kSortUpdaterPhase2 = 32,
    kSortUpdaterPhase3 = 33,
    kSortSystemFiles = 34,
    kSortPcInformation = 35,
};

// The sub-keys (ChartState::sortSubKey): which field of a key's column
// compares first. A column's repeated clicks cycle through its sub-keys.
enum SortSubKey : int {
    kSubNone = 0,
    // kSortViewerAddress
    kSubHostKey = 36,
    kSubAddress = 37,
    kSubAddressUpdate = 38,
    // kSortWatchOptions
    kSubAutoWatchFirst = 39,
    kSubCaptureFirst = 40,
    // kSortNetworkStatus
    kSubWatchStateFirst = 41,
    kSubControlStateFirst = 42,
    // kSortPanelStatus
    kSubModelFirst = 43,
    kSubPowerFirst = 44,
    kSubInputFirst = 45,
    // kSortPowerManagement and kSortPcInformation share 48 and 49.
    kSubPowerOnFirst = 48,
    kSubPowerOffFirst = 49,
    kSubCpuFirst = 48,
    kSubFreeSpaceFirst = 49,
};

// The chart header's column under x in a view mode and scale: its key and
// the first sub-key of its cycle (0 when it has none). False where no column
// lies (beyond the last one, mode 5, the scale of the daily chart).
bool HeaderColumnAt(int viewMode, int scaleType, int x, int& key, int& firstSubKey);
// The toggle rule of a click on a column of the chart header.
void ApplyColumnClick(ChartState& state, int key, int firstSubKey);
// A click on the panel-name list's header: kSortPanelName ascending, or
// reversed.
void ApplyPanelHeaderClick(ChartState& state);

// What the comparison reads of one row.
struct SortRow {
    CPanelItem* item = nullptr;
    CPanelStatus* status = nullptr;
    std::string timetableName;                // the timetable keys
    const CScheduleInfo* schedule = nullptr;  // kSortRetrievedSchedule
};

// Gathers the rows' records (and, for the timetable keys and
// kSortRetrievedSchedule, the schedule and timetable information) before a
// sort.
std::vector<SortRow> PrepareSortRows(const std::vector<CPanelItem*>& items, DocumentOps& doc,
                                     const ChartState& state);
// Negative when a goes first, positive when b does, 0 when equal, under
// the state's key, sub-key and direction; the host key breaks ties.
int CompareRows(const SortRow& a, const SortRow& b, const ChartState& state);
// Sorts the rows (stable); selection and focus follow their panels.
void SortRows(RowModel& rows, DocumentOps& doc, const ChartState& state);

// The address sort texts of every panel, refreshed before the first column
// of the panel information view sorts: "999.999.999.999" for a panel that
// does not pull, "%03d.%03d.%03d.%03d" and the update time for a viewer the
// database knows, empty texts for one it does not.
void RefreshAddressTexts(DocumentOps& doc, ViewerInfo& viewers);

}  // namespace timechart
