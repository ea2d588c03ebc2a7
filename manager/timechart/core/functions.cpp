/*
 * Answers two questions about the selected rows: which commands they allow, and which single
 * terminal type a distribution step goes on with. GetEnabledFunctions ORs the bits PanelFunctions
 * finds for each selected row that has a panel. SelectTerminalType counts the types, offers the
 * counts to a dialog when two or more are present, and deselects rows whose type has no count
 * left. Type numbers are positions in consecutive ranges built from doc.PluginCounts(), so a
 * number is meaningful only while those counts stay the same. No state is kept here; panels,
 * capabilities and counts are asked of DocumentOps anew.
 */
#include "manager/timechart/core/functions.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/texts.h"

namespace timechart {
namespace {

bool Ended(int flags) {
    return (flags & DIST_FLAGS_ENDED) != 0;
}
// Flags of 0 mean nothing was started, so they are neither running nor ended.
bool Running(int flags) {
    return flags != 0 && !Ended(flags);
}

}  // namespace

bool TakesStatusWatch(const XmlPluginCapabilities& caps) {
    return caps.ScreenCapture || caps.PanelStatus || caps.PlayingInfo || caps.PcStatus;
}

int PanelFunctions(const CPanelStatus& panel, int viewMode, DocumentOps& doc) {
    int mask = 0;
    const bool full = panel.FullPlugin != nullptr;
    const bool typed = panel.XmlPlugin != nullptr;
    const XmlPluginCapabilities caps = doc.Capabilities(&panel);
    switch (viewMode) {
        case VIEWMODE_SCHEDULE:
        case VIEWMODE_DELIVERY_STATUS: {
            const int s = panel.Schedule.State;
            const int f = panel.Schedule.Flags;
            // A confirmation can be cancelled only before its distribution starts or after it
            // ended. While it runs, a requested schedule yields just the in-progress bits below.
            if (s == SCHEDULE_STATE_REQUESTED && (f == 0 || Ended(f))) {
                mask |= FUNC_CANCEL_CONFIRMATION;
            } else if (s == SCHEDULE_STATE_ASSIGNED) {
                mask |= FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR;
            } else if (s == SCHEDULE_STATE_NONE) {
                mask |= FUNC_ASSIGN;
            }
            // Tested apart from the state chain above, so these bits are added to whatever the
            // state allowed.
            if (Running(f)) {
                mask |= FUNC_IN_PROGRESS | (panel.IsPull() ? FUNC_PULL_WAITING : 0);
            }
            if (!full && (f & (DIST_FLAG_ERROR | DIST_FLAG_CANCELED))) {
                mask |= FUNC_REDISTRIBUTE;
            }
            break;
        }
        case VIEWMODE_INTERRUPT:
        case VIEWMODE_TELOP:
        case VIEWMODE_UPDATER: {
            if (full) {
                // Leaves only the switch. A full kind then ends with mask 0, since the watch and
                // capture bits below exclude it too, while an xml kind without the capability can
                // still get those bits.
                break;
            }
            if (typed && !(viewMode == VIEWMODE_INTERRUPT ? caps.Program
                           : viewMode == VIEWMODE_TELOP   ? caps.Telop
                                                          : caps.Updater)) {
                break;
            }
            const CDistSection& d = viewMode == VIEWMODE_INTERRUPT ? panel.Interrupt
                                    : viewMode == VIEWMODE_TELOP   ? panel.Telop
                                                                   : panel.Updater;
            const int f = d.Flags;
            // A request outranks the file: until it has ended no assign, confirm or clear bit is
            // given, and since f is then non-zero and not ended, the in-progress bit is set below.
            if (f & DIST_FLAG_REQUESTED) {
                if (Ended(f)) {
                    mask |= FUNC_CANCEL_CONFIRMATION;
                }
            } else if (viewMode != VIEWMODE_UPDATER) {
                if (!d.File.empty()) {
                    // An assigned stop is kept in File as a marker string, so comparing with the
                    // marker of the same mode tells a stop from real content.
                    const char* stop =
                        viewMode == VIEWMODE_INTERRUPT ? "%PROGRAM_STOP%" : "%TELOP_STOP%";
                    mask |= FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR |
                            (d.File == stop ? FUNC_STOP_ASSIGNED : FUNC_CONTENT_ASSIGNED);
                } else if (f == 0) {
                    mask |= FUNC_ASSIGN;
                }
            } else if (!d.File.empty() || panel.UpdaterKind == 5) {
                // UpdaterKind 5 counts as an assignment even when File is empty. The updater has
                // no stop marker, so neither of the two "assigned" bits is set here.
                mask |= FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR;
            } else if (f == 0) {
                mask |= FUNC_ASSIGN;
            }
            if (Running(f)) {
                mask |= FUNC_IN_PROGRESS | (panel.IsPull() ? FUNC_PULL_WAITING : 0);
            }
            if (f & (DIST_FLAG_ERROR | DIST_FLAG_CANCELED)) {
                mask |= FUNC_REDISTRIBUTE;
            }
            break;
        }
        case VIEWMODE_STATUS_LIST:
        case VIEWMODE_STATUS_THUMBNAIL:
            if (panel.IsPull() && (Running(panel.WatchFlags) || Running(panel.ControlState))) {
                mask |= FUNC_PULL_WAITING;
            }
            break;
        case VIEWMODE_PANEL_SCHEDULE:
            if (panel.IsPull() && Running(panel.DataRequestState)) {
                mask |= FUNC_PULL_WAITING;
            }
            break;
        default:
            break;
    }
    if (!full) {
        // Panels without an xml plug-in take both settings; only xml kinds are held to their
        // capabilities. One panel gives either the ON or the OFF bit, but a mixed selection gives
        // both after the union: 0x40 | 0x80 = 0xC0.
        if (!typed || TakesStatusWatch(caps)) {
            mask |= panel.AutoWatch ? FUNC_AUTOWATCH_ON : FUNC_AUTOWATCH_OFF;
        }
        if (!typed || caps.ScreenCapture) {
            mask |= panel.CaptureScreen ? FUNC_CAPTURE_ON : FUNC_CAPTURE_OFF;
        }
    }
    return mask;
}

// A set bit means that at least one selected panel allows the function, not that all do, so a
// command still has to check each panel. Rows without a panel add nothing.
int GetEnabledFunctions(const RowModel& rows, int viewMode, DocumentOps& doc) {
    int mask = 0;
    for (size_t row = 0; row < rows.Count(); ++row) {
        if (!rows.IsSelected(row)) {
            continue;
        }
        CPanelItem* item = rows.ItemAt(row);
        CPanelStatus* panel = item ? doc.FindPanel(item) : nullptr;
        if (panel) {
            mask |= PanelFunctions(*panel, viewMode, doc);
        }
    }
    return mask;
}

int TerminalTypeCount(DocumentOps& doc) {
    const auto counts = doc.PluginCounts();
    return 1 + counts[0] + counts[1] + counts[2];
}

// Each number is one-based and 0 when the panel is not of that kind, so the first non-zero one
// decides. With counts 2, 3 and 1, xml number 2 becomes type 4 and full number 1 becomes type 6;
// TerminalTypeCount is then 7.
int TerminalTypeOf(const CPanelStatus& panel, DocumentOps& doc) {
    const auto counts = doc.PluginCounts();
    if (int n = doc.PullNumber(&panel)) {
        return n;
    }
    if (int n = doc.XmlNumber(&panel)) {
        return counts[0] + n;
    }
    if (int n = doc.FullNumber(&panel)) {
        return counts[0] + counts[1] + n;
    }
    return 0;
}

int PullKindOfType(int type, DocumentOps& doc) {
    return type >= 1 && type <= doc.PluginCounts()[0] ? type : 0;
}

// Undoes the offset of TerminalTypeOf: with 2 pull and 3 xml kinds, type 4 gives 2, while types 2
// and 6 give 0.
int XmlKindOfType(int type, DocumentOps& doc) {
    const auto counts = doc.PluginCounts();
    return type > counts[0] && type <= counts[0] + counts[1] ? type - counts[0] : 0;
}

// There is no upper bound, so a number past the last full kind also counts as one.
bool IsFullKindType(int type, DocumentOps& doc) {
    const auto counts = doc.PluginCounts();
    return type > counts[0] + counts[1];
}

bool TypeTakesContent(const CPanelStatus& panel, int viewMode, DocumentOps& doc,
                      FullKinds fullKinds) {
    // Tested before the plug-ins, so the capabilities of a pull panel that also has an XmlPlugin
    // are not consulted.
    if (panel.IsPull()) {
        return true;
    }
    if (panel.XmlPlugin) {
        const XmlPluginCapabilities caps = doc.Capabilities(&panel);
        switch (viewMode) {
            case VIEWMODE_SCHEDULE:
                return caps.Schedule;
            case VIEWMODE_INTERRUPT:
                return caps.Program;
            case VIEWMODE_TELOP:
                return caps.Telop;
            case VIEWMODE_UPDATER:
                return caps.Updater;
            default:
                return false;
        }
    }
    if (panel.FullPlugin) {
        return fullKinds == FullKinds::OwnType ||
               (fullKinds == FullKinds::Schedules && viewMode == VIEWMODE_SCHEDULE);
    }
    return true;
}

std::vector<int> CountTerminalTypes(const RowModel& rows, int viewMode, DocumentOps& doc,
                                    FullKinds fullKinds) {
    std::vector<int> counts(size_t(TerminalTypeCount(doc)), 0);
    for (size_t row : rows.SelectedRows()) {
        CPanelItem* item = rows.ItemAt(row);
        CPanelStatus* panel = item ? doc.FindPanel(item) : nullptr;
        if (!panel || !TypeTakesContent(*panel, viewMode, doc, fullKinds)) {
            continue;
        }
        const int type = TerminalTypeOf(*panel, doc);
        // The number indexes the array, so one outside it is dropped instead of written past the
        // end.
        if (type >= 0 && size_t(type) < counts.size()) {
            ++counts[size_t(type)];
        }
    }
    return counts;
}

std::string SelectTypeMessage(int viewMode) {
    switch (viewMode) {
        case VIEWMODE_INTERRUPT:
            return Text(IDS_SELECT_TYPE_PROGRAM);
        case VIEWMODE_TELOP:
            return Text(IDS_SELECT_TYPE_TELOP);
        case VIEWMODE_UPDATER:
            return Text(IDS_SELECT_TYPE_UPDATER);
        default:
            return std::string();
    }
}

// Cancel and an empty result both return -1; they differ in that Cancel leaves the selection as it
// was. After the dialog only counts decides: a row stays selected when its type's entry is above
// 0, so the entries of the types not chosen have to be 0 by then. The lowest type with a count is
// returned, so {0, 0, 3} gives 2.
int SelectTerminalType(RowModel& rows, int viewMode, DocumentOps& doc, Dialogs& dialogs,
                       FullKinds fullKinds) {
    std::vector<int> counts = CountTerminalTypes(rows, viewMode, doc, fullKinds);
    int distinct = 0;
    for (int c : counts) {
        distinct += c > 0 ? 1 : 0;
    }
    if (distinct >= 2 && !dialogs.SelectTerminalType(SelectTypeMessage(viewMode), counts)) {
        return -1;
    }
    for (size_t row : rows.SelectedRows()) {
        CPanelItem* item = rows.ItemAt(row);
        CPanelStatus* panel = item ? doc.FindPanel(item) : nullptr;
        bool keep = false;
        if (panel && TypeTakesContent(*panel, viewMode, doc, fullKinds)) {
            const int type = TerminalTypeOf(*panel, doc);
            keep = type >= 0 && size_t(type) < counts.size() && counts[size_t(type)] > 0;
        }
        if (!keep) {
            rows.SetSelected(row, false);
        }
    }
    for (size_t type = 0; type < counts.size(); ++type) {
        if (counts[type] > 0) {
            return int(type);
        }
    }
    return -1;
}

}  // namespace timechart
