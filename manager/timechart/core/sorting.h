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
class CScheduleInfo;

namespace timechart {

// The chart header's column under x in a view mode and scale: its key and
// the first sub-key of its cycle (0 when it has none). False where no column
// lies (beyond the last one, mode 5, the scale of the daily chart).
bool HeaderColumnAt(int viewMode, int scaleType, int x, int& key, int& firstSubKey);
// The toggle rule of a click on a column of the chart header.
void ApplyColumnClick(ChartState& state, int key, int firstSubKey);
// A click on the panel-name list's header: key 1 ascending, or reversed.
void ApplyPanelHeaderClick(ChartState& state);

// What the comparison reads of one row.
struct SortRow {
    CPanelItem* item = nullptr;
    CPanelStatus* status = nullptr;
    std::string timetableName;                // keys 3 and 9
    const CScheduleInfo* schedule = nullptr;  // key 8
};

// Gathers the rows' records (and, for keys 3, 8 and 9, the schedule and
// timetable information) before a sort.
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
