/*
 * Turns clicks on the chart header into a sort key, sub-key and direction, and orders the panel
 * rows by them. A click is first mapped to a column by view mode and x, then applied to the
 * ChartState, which the sort reads later. Sorting gathers the status, timetable name or schedule
 * of the rows up front, so that comparing two rows needs no document lookup. Comparisons are
 * written for the ascending direction, and the descending one negates the finished result. The
 * address order relies on texts stored in the panels beforehand, so these must be refreshed before
 * such a sort.
 */
#include "manager/timechart/core/sorting.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "os/keyhash.h"
#include "shared/filefuncs.h"

namespace timechart {
namespace {

// A column reaches from its own x up to, but not including, the x of the next entry. In mode 2, x
// 219 is still the first phase and x 220 the second.
struct Column {
    int x;
    int key;
    int sub;
};

// Columns of each view mode: start x, key, first sub-key; the last entry's
// x is the end of the last column (key 0).
const std::vector<Column>& ColumnsOf(int viewMode) {
    static const std::vector<Column> none;
    static const std::vector<Column> m2{{0, kSortSchedulePhase1, kSubNone},
                                        {220, kSortSchedulePhase2, kSubNone},
                                        {440, kSortSchedulePhase3, kSubNone},
                                        {660, kSortSchedulePhase4, kSubNone},
                                        {880, 0, kSubNone}};
    static const std::vector<Column> m3{
        {0, kSortViewerAddress, kSubHostKey}, {220, kSortPowerManagement, kSubPowerOnFirst},
        {440, kSortComment1, kSubNone},       {660, kSortComment2, kSubNone},
        {880, kSortComment3, kSubNone},       {1100, 0, kSubNone}};
    static const std::vector<Column> m4{{0, kSortWatchOptions, kSubAutoWatchFirst},
                                        {160, kSortNetworkStatus, kSubWatchStateFirst},
                                        {320, kSortNetworkAcknowledgment, kSubNone},
                                        {440, kSortPanelStatus, kSubModelFirst},
                                        {620, kSortCurrentProgram, kSubNone},
                                        {800, kSortFileVersion, kSubNone},
                                        {1020, kSortPcInformation, kSubCpuFirst},
                                        {1200, kSortSystemFiles, kSubNone},
                                        {1360, 0, kSubNone}};
    static const std::vector<Column> m6{{0, kSortInterruptName, kSubNone},
                                        {160, kSortInterruptPhase1, kSubNone},
                                        {380, kSortInterruptPhase2, kSubNone},
                                        {600, kSortInterruptPhase3, kSubNone},
                                        {820, 0, kSubNone}};
    static const std::vector<Column> m7{{0, kSortTelopName, kSubNone},
                                        {160, kSortTelopPhase1, kSubNone},
                                        {380, kSortTelopPhase2, kSubNone},
                                        {600, kSortTelopPhase3, kSubNone},
                                        {820, 0, kSubNone}};
    static const std::vector<Column> m8{{0, kSortUpdaterName, kSubNone},
                                        {160, kSortUpdaterPhase1, kSubNone},
                                        {380, kSortUpdaterPhase2, kSubNone},
                                        {600, kSortUpdaterPhase3, kSubNone},
                                        {820, 0, kSubNone}};
    switch (viewMode) {
        case VIEWMODE_DELIVERY_STATUS:
            return m2;
        case VIEWMODE_PANEL_INFO:
            return m3;
        case VIEWMODE_STATUS_LIST:
            return m4;
        case VIEWMODE_INTERRUPT:
            return m6;
        case VIEWMODE_TELOP:
            return m7;
        case VIEWMODE_UPDATER:
            return m8;
        default:
            // The remaining modes have no table here; the schedule views are handled by
            // HeaderColumnAt itself.
            return none;
    }
}

// The sub-key cycle that starts at `first`.
std::vector<int> CycleOf(int first) {
    // The order in each list is the order in which repeated clicks step through the sub-keys. A
    // sub-key that starts no cycle gives an empty list.
    switch (first) {
        case kSubHostKey:
            return {kSubHostKey, kSubAddress, kSubAddressUpdate};
        case kSubPowerOnFirst:  // also kSubCpuFirst
            return {kSubPowerOnFirst, kSubPowerOffFirst};
        case kSubAutoWatchFirst:
            return {kSubAutoWatchFirst, kSubCaptureFirst};
        case kSubWatchStateFirst:
            return {kSubWatchStateFirst, kSubControlStateFirst};
        case kSubModelFirst:
            return {kSubModelFirst, kSubPowerFirst, kSubInputFirst};
        default:
            return {};
    }
}

// Reduces a result to -1, 0 or 1, so that callers can negate it without overflow.
int Sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}
// Follows the collation of the process locale, which must not change while a sort is running.
int Coll(const std::string& a, const std::string& b) {
    return Sign(strcoll(a.c_str(), b.c_str()));
}
// Independent of the locale, unlike Coll.
int Bytes(const std::string& a, const std::string& b) {
    return Sign(a.compare(b));
}
// Compares instead of subtracting, so that large values cannot overflow.
int Smaller(long long a, long long b) {
    return a < b ? -1 : a > b ? 1 : 0;
}
int Larger(long long a, long long b) {
    return -Smaller(a, b);
}
int Earlier(const os::DateTime& a, const os::DateTime& b) {
    return CompareDateTime(a, b);
}
int Later(const os::DateTime& a, const os::DateTime& b) {
    return -CompareDateTime(a, b);
}
// Set before not set; two of a kind do not decide.
int SetFirst(const os::DateTime& a, const os::DateTime& b) {
    // With a set and b not set the result is -1, which puts a first. How late a set date is plays
    // no part.
    const bool sa = ChartState::IsSet(a), sb = ChartState::IsSet(b);
    return sa == sb ? 0 : sa ? -1 : 1;
}
int NotSetFirst(const os::DateTime& a, const os::DateTime& b) {
    return -SetFirst(a, b);
}
// 1 while a check is pending, 16 after a failed one, else 0.
int CommandState(int state) {
    return state == COMMAND_STATE_RUNNING || state == COMMAND_STATE_FAILED ? state : 0;
}

// Runs the terms from left to right and keeps the first nonzero result; the terms after it are not
// called. Results of 0, -1 and 1 give -1, and all zeros give 0.
template <typename... Terms>
int First(Terms... terms) {
    int r = 0;
    ((r == 0 ? (r = terms()) : 0), ...);
    return r;
}

// Phases run from 1 to 4; any number other than 1 to 3 means the end date.
const os::DateTime& SchedulePhase(const CPanelStatus& s, int phase) {
    switch (phase) {
        case 1:
            return s.Schedule.RequestDate;
        case 2:
            return s.Schedule.DistributeDate;
        case 3:
            return s.Schedule.StartDate;
        default:
            return s.Schedule.EndDate;
    }
}

const os::DateTime& DistPhase(const CDistSection& d, int phase) {
    return phase == 1 ? d.RequestDate : phase == 2 ? d.StartDate : d.EndDate;
}

// The schedule a row's chart shows in mode 1: the distributed one while a
// distribution is requested, else the assigned one.
const std::string& ShownScheduleFile(const CPanelStatus& s) {
    // A request without a file name falls through to the assigned file. The result refers into the
    // status, so it must not outlive it.
    if (s.Schedule.State == SCHEDULE_STATE_REQUESTED && !s.Schedule.RequestedFile.empty()) {
        return s.Schedule.RequestedFile;
    }
    return s.Schedule.File;
}

// Compares two rows by one key for the ascending direction: a negative result puts ra first, and 0
// leaves the decision to the caller. Both rows must have an item, which CompareRows checks before
// calling. The sub-key matters just to the keys that offer several orders.
int CompareKey(const SortRow& ra, const SortRow& rb, int key, int sub) {
    const CPanelItem& ia = *ra.item;
    const CPanelItem& ib = *rb.item;
    // A row without a status is compared as a default-constructed one, so the cases below need no
    // null checks for it.
    static const CPanelStatus empty;
    const CPanelStatus& a = ra.status ? *ra.status : empty;
    const CPanelStatus& b = rb.status ? *rb.status : empty;
    switch (key) {
        case kSortScheduleName:
            // Negated, so the ascending direction runs from the end of the alphabet and rows with
            // a name come before rows without one. The other negated text keys work the same way.
            return -Coll(a.Schedule.Name, b.Schedule.Name);
        case kSortScheduleTimetable:
        case kSortRetrievedTimetable:
            return -Coll(ra.timetableName, rb.timetableName);
        case kSortSchedulePhase1:
        case kSortSchedulePhase2:
        case kSortSchedulePhase3:
        case kSortSchedulePhase4: {
            // Relies on the four phase keys having consecutive values: kSortSchedulePhase3 gives
            // 3, the start date.
            const int phase = key - kSortSchedulePhase1 + 1;
            return Later(SchedulePhase(a, phase), SchedulePhase(b, phase));
        }
        case kSortRetrievedSchedule: {
            // The request state groups the rows first; the tests below run just for two rows in
            // the same state.
            int r = Smaller(a.DataRequestState, b.DataRequestState);
            if (r != 0) {
                return r;
            }
            // Failed requests are ordered by their message, so that equal failures stand together,
            // and then by date.
            if (a.DataRequestState == COMMAND_STATE_FAILED &&
                b.DataRequestState == COMMAND_STATE_FAILED) {
                return First([&] { return Coll(a.DataRequestMessage, b.DataRequestMessage); },
                             [&] { return Earlier(a.DataRequestDate, b.DataRequestDate); });
            }
            if (!ra.schedule && !rb.schedule) {
                return Earlier(a.DataRequestDate, b.DataRequestDate);
            }
            // Exactly one row has a schedule here, and the row without one goes first.
            if (!ra.schedule || !rb.schedule) {
                return ra.schedule ? 1 : -1;
            }
            return First([&] { return Coll(ra.schedule->Name, rb.schedule->Name); },
                         [&] { return Earlier(a.DataRequestDate, b.DataRequestDate); });
        }
        case kSortWatchOptions: {
            // Both flags count in either order; the sub-key decides which one leads and which one
            // breaks the tie. A set flag comes before a cleared one.
            auto watch = [&] { return Larger(a.AutoWatch, b.AutoWatch); };
            auto capture = [&] { return Larger(a.CaptureScreen, b.CaptureScreen); };
            return sub == kSubAutoWatchFirst ? First(watch, capture) : First(capture, watch);
        }
        case kSortNetworkStatus: {
            // Idle rows (0) come first, then pending ones (1), then failed ones (16).
            auto ws = [&] {
                return Smaller(CommandState(a.WatchState), CommandState(b.WatchState));
            };
            // Two rows that both have a date tie here, however far apart the dates are, and the
            // next term decides.
            auto wt = [&] { return NotSetFirst(a.LastWatchDate, b.LastWatchDate); };
            auto wx = [&] { return Bytes(a.WatchMessage, b.WatchMessage); };
            auto cs = [&] {
                return Smaller(CommandState(a.ControlState), CommandState(b.ControlState));
            };
            auto ct = [&] { return NotSetFirst(a.ControlDate, b.ControlDate); };
            auto cx = [&] { return Bytes(a.ControlMessage, b.ControlMessage); };
            // The watch order goes through all six terms. The control order leaves both messages
            // out and ends with the watch date.
            return sub == kSubWatchStateFirst ? First(ws, wt, wx, cs, ct, cx)
                                              : First(cs, ct, ws, wt);
        }
        case kSortNetworkAcknowledgment: {
            // Pull panels form the first group. Past this test both rows are of the same kind, so
            // testing a alone is enough further down.
            if (a.IsPull() != b.IsPull()) {
                return a.IsPull() ? -1 : 1;
            }
            // The reverse of the network status order: failed (16) before pending (1) before the
            // rest (0).
            int r = Larger(CommandState(a.WatchState), CommandState(b.WatchState));
            if (r != 0) {
                return r;
            }
            if (!a.IsPull()) {
                const bool sa = ChartState::IsSet(a.LastWatchDate);
                const bool sb = ChartState::IsSet(b.LastWatchDate);
                // Without a watch date on either side the rows tie, and the validity of the result
                // is not consulted.
                if (!sa && !sb) {
                    return 0;
                }
                // Watched rows go before rows never watched; among the watched ones a result that
                // is not valid comes first.
                return First([&] { return SetFirst(a.LastWatchDate, b.LastWatchDate); },
                             [&] { return Smaller(a.WatchResultValid, b.WatchResultValid); });
            }
            r = Larger(CommandState(a.ControlState), CommandState(b.ControlState));
            if (r != 0 || !a.NextAccessTime.IsValid() || !b.NextAccessTime.IsValid()) {
                return r;
            }
            const double days =
                double(a.NextAccessTime.SerialSeconds() - b.NextAccessTime.SerialSeconds()) /
                86400.0;
            return Sign(int(std::trunc(days)));
        }
        case kSortPanelStatus: {
            // The five texts are the same in all three orders, and only their sequence changes.
            // The input order keeps the signal right behind the input and looks at the model last.
            auto model = [&] { return -Coll(a.PanelModel, b.PanelModel); };
            auto power = [&] { return -Coll(a.PanelPower, b.PanelPower); };
            auto res = [&] { return -Coll(a.PanelResolution, b.PanelResolution); };
            auto input = [&] { return -Coll(a.PanelInput, b.PanelInput); };
            auto signal = [&] { return -Coll(a.PanelSignal, b.PanelSignal); };
            if (sub == kSubModelFirst) {
                return First(model, power, res, input, signal);
            }
            if (sub == kSubPowerFirst) {
                return First(power, model, res, input, signal);
            }
            return First(input, signal, power, res, model);
        }
        case kSortCurrentProgram:
            return -Coll(a.OnAirProgram, b.OnAirProgram);
        case kSortFileVersion:
            return -Coll(a.FileVersion, b.FileVersion);
        case kSortViewerAddress:
            if (sub == kSubHostKey) {
                return Coll(ia.HostKey, ib.HostKey);
            }
            if (sub == kSubAddress) {
                return First([&] { return Coll(a.SortAddressText, b.SortAddressText); },
                             [&] { return Coll(a.SortUpdateText, b.SortUpdateText); });
            }
            // The stored time begins with the year, so the negated text order puts the latest
            // update first.
            return -Coll(a.SortUpdateText, b.SortUpdateText);
        case kSortPowerManagement: {
            // Panels with power control lead in both orders; the sub-key merely swaps which of the
            // two times is compared first.
            auto flag = [&] { return Larger(ia.PowerControl, ib.PowerControl); };
            auto on = [&] { return Earlier(ia.PowerOnTime, ib.PowerOnTime); };
            auto off = [&] { return Earlier(ia.PowerOffTime, ib.PowerOffTime); };
            return sub == kSubPowerOnFirst ? First(flag, on, off) : First(flag, off, on);
        }
        case kSortComment1:
            return -Coll(ia.Comment1, ib.Comment1);
        case kSortComment2:
            return -Coll(ia.Comment2, ib.Comment2);
        case kSortComment3:
            return -Coll(ia.Comment3, ib.Comment3);
        case kSortInterruptName:
            return Coll(a.Interrupt.Name, b.Interrupt.Name);
        case kSortInterruptPhase1:
            return Later(DistPhase(a.Interrupt, 1), DistPhase(b.Interrupt, 1));
        case kSortInterruptPhase2:
            return Later(DistPhase(a.Interrupt, 2), DistPhase(b.Interrupt, 2));
        case kSortInterruptPhase3:
            return Later(DistPhase(a.Interrupt, 3), DistPhase(b.Interrupt, 3));
        case kSortTelopName:
            return Coll(a.Telop.Name, b.Telop.Name);
        case kSortTelopPhase1:
        case kSortTelopPhase2:
        case kSortTelopPhase3: {
            // Needs consecutive key values, as with the schedule phases; the updater phases below
            // do too.
            const int phase = key - kSortTelopPhase1 + 1;
            return Later(DistPhase(a.Telop, phase), DistPhase(b.Telop, phase));
        }
        case kSortUpdaterName:
            // The kind groups the rows before the name is looked at, so equal names of different
            // kinds do not mix.
            return First([&] { return Smaller(a.UpdaterKind, b.UpdaterKind); },
                         [&] { return Coll(a.Updater.Name, b.Updater.Name); });
        case kSortUpdaterPhase1:
        case kSortUpdaterPhase2:
        case kSortUpdaterPhase3: {
            const int phase = key - kSortUpdaterPhase1 + 1;
            return Later(DistPhase(a.Updater, phase), DistPhase(b.Updater, phase));
        }
        case kSortSystemFiles:
            return Later(a.LogsDate, b.LogsDate);
        case kSortPcInformation: {
            // Compares the numbers that the helpers derive from the stored values, the larger
            // first. The sub-key decides whether the CPU load leads or follows the two folder
            // sizes.
            auto cpu = [&] { return Larger(CpuHundredths(a.CpuUsage), CpuHundredths(b.CpuUsage)); };
            auto free = [&] {
                return Larger(SizeValue(a.DataFolderFree), SizeValue(b.DataFolderFree));
            };
            auto total = [&] {
                return Larger(SizeValue(a.DataFolderTotal), SizeValue(b.DataFolderTotal));
            };
            return sub == kSubCpuFirst ? First(cpu, free, total) : First(free, total, cpu);
        }
        // The panel name, and also the order for any key that has no case above.
        default:
            return Coll(ia.Name, ib.Name);
    }
}

}  // namespace

// Finds the sort column under a header position. Both outputs are cleared before the first return,
// so a miss leaves them 0 and a column without sub-keys in the schedule views reports 0 as well.
bool HeaderColumnAt(int viewMode, int scaleType, int x, int& key, int& firstSubKey) {
    key = firstSubKey = 0;
    if (x < 0) {
        return false;
    }
    if (viewMode == VIEWMODE_SCHEDULE || viewMode == VIEWMODE_PANEL_SCHEDULE) {
        const bool schedule = viewMode == VIEWMODE_SCHEDULE;
        if (x < kBoxWidth) {
            key = schedule ? kSortScheduleName : kSortRetrievedSchedule;
            return true;
        }
        // The timetable column exists in the hourly scale alone. In other scales the same x
        // belongs to the chart area, which does not sort.
        if (scaleType == SCALE_HOURLY && x < kTimetableCellEnd) {
            key = schedule ? kSortScheduleTimetable : kSortRetrievedTimetable;
            return true;
        }
        return false;
    }
    const std::vector<Column>& columns = ColumnsOf(viewMode);
    // Writing i + 1 on the left keeps an empty table from wrapping below zero. The last entry is
    // just an end mark: in mode 4, x 1199 is PC information, x 1200 system files and x 1360 a
    // miss.
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        if (x >= columns[i].x && x < columns[i + 1].x) {
            key = columns[i].key;
            firstSubKey = columns[i].sub;
            return true;
        }
    }
    return false;
}

// Applies a click on a column. Repeated clicks alternate the direction, and each return to
// ascending moves to the next sub-key. On the panel status column they give model ascending, model
// descending, power ascending, power descending, input ascending, input descending, and then model
// ascending again.
void ApplyColumnClick(ChartState& state, int key, int firstSubKey) {
    if (key != state.sortKey) {
        state.sortKey = key;
        state.sortDescending = 0;
        // A column without sub-keys leaves the old sub-key in place; its comparison does not read
        // it.
        if (firstSubKey != 0) {
            state.sortSubKey = firstSubKey;
        }
        return;
    }
    state.sortDescending = state.sortDescending ? 0 : 1;
    // A nonzero first sub-key must have a cycle in CycleOf, because the fallback below takes the
    // first element of that list.
    if (state.sortDescending == 0 && firstSubKey != 0) {
        const std::vector<int> cycle = CycleOf(firstSubKey);
        size_t i = 0;
        while (i < cycle.size() && cycle[i] != state.sortSubKey) {
            ++i;
        }
        // The remainder wraps from the last sub-key to the first. A current sub-key from outside
        // the cycle restarts it at the front.
        state.sortSubKey = i < cycle.size() ? cycle[(i + 1) % cycle.size()] : cycle.front();
    }
}

// The panel name has no sub-keys, so a click here just selects the key or flips its direction.
void ApplyPanelHeaderClick(ChartState& state) {
    if (state.sortKey != kSortPanelName) {
        state.sortKey = kSortPanelName;
        state.sortDescending = 0;
    } else {
        state.sortDescending = state.sortDescending ? 0 : 1;
    }
}

// Looks up what the current sort key needs, once before the sort. The result has one row per item
// in the same order, including null items and items without a status. Fields that the key does not
// use stay at their defaults.
std::vector<SortRow> PrepareSortRows(const std::vector<CPanelItem*>& items, DocumentOps& doc,
                                     const ChartState& state) {
    std::vector<SortRow> rows(items.size());
    // One look-up per schedule file, not per row: many panels share one.
    os::TextMap<std::string> timetableNames;
    for (size_t i = 0; i < items.size(); ++i) {
        SortRow& row = rows[i];
        row.item = items[i];
        row.status = items[i] ? doc.FindPanel(items[i]) : nullptr;
        if (!row.status) {
            continue;
        }
        const int key = state.sortKey;
        if (key == kSortScheduleTimetable || key == kSortRetrievedTimetable) {
            // The schedule view sorts by the file its chart shows, the retrieved view by the file
            // that the panel sent back.
            const std::string& file = key == kSortScheduleTimetable ? ShownScheduleFile(*row.status)
                                                                    : row.status->DataRequestResult;
            if (file.empty()) {
                continue;
            }
            auto found = timetableNames.find(file);
            if (found == timetableNames.end()) {
                const CTimetableInfo* tt = doc.GetTimetableAt(file, state.CurrentDate());
                // A file without a timetable is stored with an empty name, so that the failed
                // lookup is not repeated for the next panel sharing the file.
                found = timetableNames.emplace(file, tt ? tt->Name : std::string()).first;
            }
            row.timetableName = found->second;
        } else if (key == kSortRetrievedSchedule) {
            const std::string& file = row.status->DataRequestResult;
            if (!file.empty()) {
                // The file is read again before the lookup, so that the lookup sees its present
                // content. The schedule can still be null, and CompareKey orders such rows
                // separately.
                doc.ReloadScheduleInfo(file);
                row.schedule = doc.FindScheduleInfo(file);
            }
        }
    }
    return rows;
}

// Compares two prepared rows in the direction the state asks for. Two rows without an item are
// equal.
int CompareRows(const SortRow& a, const SortRow& b, const ChartState& state) {
    int r = 0;
    if (a.item && b.item) {
        r = CompareKey(a, b, state.sortKey, state.sortSubKey);
        if (r == 0) {
            // Rows with equal keys fall back to the host key, which keeps their order from
            // depending on where they stood before.
            r = Coll(a.item->HostKey, b.item->HostKey);
        }
    } else if (a.item != b.item) {
        r = a.item ? 1 : -1;  // rows without an item go first
    }
    // The whole result is turned round, tie-break included, so the rows without an item go last
    // when descending.
    return state.sortDescending ? -r : r;
}

void SortRows(RowModel& rows, DocumentOps& doc, const ChartState& state) {
    std::vector<SortRow> prepared = PrepareSortRows(rows.Items(), doc, state);
    // The map points into `prepared`, which must not grow or be moved while the sort runs. An item
    // that occurs twice keeps its first row.
    std::unordered_map<const CPanelItem*, const SortRow*> byItem;
    byItem.reserve(prepared.size());
    for (const SortRow& row : prepared) {
        byItem.emplace(row.item, &row);
    }
    // The sort must hand over just the items taken from rows.Items() above, since an unknown one
    // would find a null row. Comparing with < 0 answers false both ways for equal rows, as a
    // strict ordering needs.
    rows.Sort([&](CPanelItem* a, CPanelItem* b) {
        return CompareRows(*byItem[a], *byItem[b], state) < 0;
    });
}

// Stores in each panel the address and update texts that CompareKey reads for the viewer address
// column. The sort does no database lookup of its own, so it sees the values of the last call.
void RefreshAddressTexts(DocumentOps& doc, ViewerInfo& viewers) {
    for (size_t i = 0; i < doc.PanelCount(); ++i) {
        CPanelStatus* panel = doc.PanelAt(i);
        if (!panel) {
            continue;
        }
        // The value for panels whose host key does not begin with @. It sorts behind the padded
        // addresses, so these panels come last when ascending.
        panel->SortAddressText = "999.999.999.999";
        panel->SortUpdateText.clear();
        if (panel->HostKey.empty() || panel->HostKey[0] != '@') {
            continue;
        }
        std::array<int, 4> o{};
        os::DateTime updated;
        if (!viewers.GetIPAddress(panel->HostKey, o, updated)) {
            // A viewer the database cannot answer for gets an empty text and so sorts before the
            // known addresses.
            panel->SortAddressText.clear();
            continue;
        }
        char buf[64];
        // Three digits per part make text order follow number order. The mask limits a part to
        // 65535, so the longest text is 23 characters and fits the buffer.
        snprintf(buf, sizeof buf, "%03d.%03d.%03d.%03d", o[0] & 0xFFFF, o[1] & 0xFFFF,
                 o[2] & 0xFFFF, o[3] & 0xFFFF);
        panel->SortAddressText = buf;
        // Fixed-width fields from the year down to the second let a plain text comparison put the
        // times in order.
        panel->SortUpdateText = updated.Format("%Y-%m-%d %H:%M:%S");
    }
}

}  // namespace timechart
