/*
 * Turns panels, settings and power records into plain values that a window can draw, sort by or
 * send. The functions keep nothing between calls, and the panel pointers they hand on still belong
 * to the CWatchPanelList, so they end with its next Clear or Load. ReadPanelProperty is the one
 * that goes to the cache files and changes the panel on the way; the others work on what is
 * already in memory. Both list sorts are stable and share one rule for ties.
 */
#include "monitor/core/viewmodel.h"

#include <algorithm>

#include "monitor/core/texts.h"
#include "monitor/core/watchpanellist.h"
#include "os/fileio.h"
#include "os/memory.h"
#include "os/text.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "pluginhost/xmlplugin.h"
#include "qvxcom/qvxcom.h"
#include "shared/prompt.h"

namespace monitor {

namespace {

constexpr size_t kMaxResultText = 519;

// lstrcmp's order for the texts the tables hold: bytes (only the sign counts).
int CompareNameThenHost(const std::string& nameA, const std::string& hostA,
                        const std::string& nameB, const std::string& hostB) {
    // The host decides only between equal names. compare() takes bytes as unsigned, so UTF-8 names
    // beginning with a non-ASCII letter stand after the ASCII ones.
    const int byName = nameA.compare(nameB);
    return byName != 0 ? byName : hostA.compare(hostB);
}

}  // namespace

ThumbnailPlan PlanThumbnail(const ThumbnailState& state) {
    ThumbnailPlan plan;
    // Set ahead of the early returns, so a panel that does not answer keeps its warning icon.
    plan.warning = state.abnormal;
    // The tests go from the least known to the most: without a check the other fields mean
    // nothing, and without a reply neither the capture nor the program name is shown.
    if (!state.checked) {
        plan.picture = ThumbnailPlan::Picture::kNeverChecked;
        plan.statusText = Text(33015, "No Status");
        plan.statusColour = 0xC0C0C0;
        return plan;
    }
    if (!state.responding) {
        plan.picture = ThumbnailPlan::Picture::kNoReply;
        plan.statusText = Text(33016, "No Reply");
        // Blue comes first in a COLORREF: 0x6E6EFF is red 0xFF, green 0x6E, blue 0x6E, a light
        // red.
        plan.statusColour = 0x6E6EFF;
        return plan;
    }
    plan.picture =
        state.hasCapture ? ThumbnailPlan::Picture::kCapture : ThumbnailPlan::Picture::kNoCapture;
    if (state.programName.empty()) {
        plan.statusText = Text(33017, "Program name: unknown");
        plan.statusColour = 0x6E96BE;
    } else {
        plan.statusText = prompt::FormatText(Text(33018, "Program name: %s"), {state.programName});
        plan.statusColour = 0x96BE6E;
    }
    return plan;
}

std::string PanelLabel(const CWatchPanel& panel) {
    return panel.Name + " [" + panel.Host + "]";
}

std::string OutOfControlTip(const CWatchPanel& panel, const std::string& groupName) {
    return prompt::FormatText(Text(33002, "Panel name: %s\nIP address: %s\nGroup name: %s"),
                              {panel.Name, panel.Host, groupName});
}

std::string PanelLabel(const QVXCOM_POWER_CONTROL_DATA& record) {
    return QVXCOM_GetText(record.PanelName) + " [" + QVXCOM_GetText(record.Host) + "]";
}

std::vector<CWatchPanel*> PanelsToShow(const CWatchPanelList& list, uint32_t groupId,
                                       bool showExcluded) {
    std::vector<CWatchPanel*> panels;
    for (int i = 0; i < list.GetPanelCount(); ++i) {
        CWatchPanel* panel = list.GetPanel(i);
        // The group must match exactly: panels of its subgroups are not gathered.
        if (!panel || (!showExcluded && panel->Acquiring == 0) ||
            (groupId != 0 && panel->GroupId != groupId)) {
            continue;
        }
        panels.push_back(panel);
    }
    // Groups follow each other by the number of their ID, not by name or place in the tree. Panels
    // alike in group and name keep their order in the list.
    std::stable_sort(panels.begin(), panels.end(), [](const CWatchPanel* a, const CWatchPanel* b) {
        if (a->GroupId != b->GroupId) {
            return a->GroupId < b->GroupId;
        }
        return a->Name < b->Name;
    });
    return panels;
}

int ThumbnailSide(int size) {
    return size == 128 || size == 256 ? size : 192;
}

std::string ThumbnailTip(const CWatchPanel& panel) {
    const std::string updated =
        panel.LastCheck.IsValid() ? panel.LastCheck.Format() : Text(33006, "No Status");
    return prompt::FormatText(
        Text(33014, "Panel name: %s\nHost name (IP address): %s\nUpdate date and time: %s"),
        {panel.Name, panel.Host, updated});
}

PanelProperty ReadPanelProperty(CWatchPanelList& list, CWatchPanel& panel) {
    PanelProperty p;
    p.name = panel.Name;
    p.group = list.GetGroupPath(panel.GroupId);
    p.host = panel.Host;
    // A panel never checked stops here, before any cache file is read; its remaining fields stay
    // empty.
    if (!panel.LastCheck.IsValid()) {
        p.updated = Text(33006, "No Status");
        return p;
    }
    p.updated = panel.LastCheck.Format();
    p.response = panel.Responding ? Text(33007, "Active") : Text(33008, "No reply");
    p.program = list.ReadProgramName(panel);
    p.status = list.ReadPanelStatus(panel);
    // Must come after ReadPanelStatus, which fills an empty LastError when it finds a fault; taken
    // earlier, the dialog would show the fault's status without its error.
    p.lastError = CommunicationText(panel.LastError.c_str());
    // Given whether or not a capture has been fetched, so the file may not exist.
    p.capturePath = os::JoinPath(panel.CacheFolder, CWatchPanelList::kCaptureFile);
    return p;
}

PowerRecords BuildPowerRecords(const CWatchPanelList& list, const CPluginList& plugins,
                               const std::vector<CWatchPanel*>& selected, int kind,
                               std::vector<QVXCOM_POWER_CONTROL_DATA> storage) {
    PowerRecords out;
    out.records = std::move(storage);
    // clear() ends the old records but keeps the capacity, which is what makes handing back the
    // storage worthwhile.
    out.records.clear();
    // Room for the whole selection is made at once, so the loop below never moves the records out
    // of the block that was advised.
    if (out.records.capacity() < selected.size()) {
        out.records.reserve(selected.size());
        // Before the first write, which is when the kernel chooses the pages.
        os::AdviseLargePages(out.records.data(),
                             out.records.capacity() * sizeof(QVXCOM_POWER_CONTROL_DATA));
    }
    for (const CWatchPanel* panel : selected) {
        // A panel without a plug-in skips both refusals. For the others the first panel that fails
        // decides the number, and the records already made are dropped so that no part of the
        // command is left to send.
        if (!panel->PluginId.empty()) {
            const CXmlPlugin* plugin = plugins.FindById(panel->PluginId);
            if (!plugin) {
                out.refusal = 1172;
                out.records.clear();
                return out;
            }
            const XmlSupportedFunctions& f = plugin->Info.Functions;
            // A kind other than these three counts as not supported and refuses with 1180.
            const int supported = kind == QVXCOM_POWER_ON    ? f.PowerOn
                                  : kind == QVXCOM_REBOOT    ? f.Reboot
                                  : kind == QVXCOM_POWER_OFF ? f.PowerOff
                                                             : 0;
            if (supported == 0) {
                out.refusal = 1180;
                out.records.clear();
                return out;
            }
        }
        // Made in place, zeroed: no byte of an earlier command's records stays.
        QVXCOM_POWER_CONTROL_DATA& r = out.records.emplace_back();
        // GroupIndex is -1 when the panel's group is not in the table; GetGroup then gives null
        // and the record an empty group name.
        const CWatchGroup* group = list.GetGroup(panel->GroupIndex);
        QVXCOM_SetText(r.GroupName, group ? group->Name.c_str() : "");
        QVXCOM_SetText(r.PanelName, panel->Name.c_str());
        QVXCOM_SetText(r.Host, panel->Host.c_str());
        QVXCOM_SetText(r.MacAddress, panel->MacAddress.c_str());
        QVXCOM_SetText(r.FtpUser, panel->FtpUser.c_str());
        QVXCOM_SetText(r.FtpPassword, panel->FtpPassword.c_str());
        r.FtpPort = panel->FtpPort;
        r.Next = panel->Next;
        QVXCOM_SetText(r.TerminalKind, panel->TerminalKind().c_str());
    }
    return out;
}

std::string FlattenResultText(const char* text) {
    std::string flat = text ? text : "";
    // Cutting first is enough, as the replacement below swaps byte for byte. "a\r\nb" becomes "a",
    // two blanks, "b": the length stays 4.
    flat.resize(os::Utf8CutLength(flat, kMaxResultText));
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return flat;
}

std::vector<int> SortResults(const std::vector<QVXCOM_POWER_CONTROL_DATA>& records, int column,
                             bool ascending) {
    // The records stay where they are; row i of the list shows records[order[i]].
    std::vector<int> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = int(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const QVXCOM_POWER_CONTROL_DATA& a = records[size_t(ia)];
        const QVXCOM_POWER_CONTROL_DATA& b = records[size_t(ib)];
        int result = 0;
        if (column == 1) {
            result = a.Result < b.Result ? -1 : (a.Result > b.Result ? 1 : 0);
        } else if (column == 2) {
            result = QVXCOM_GetText(a.ResultText).compare(QVXCOM_GetText(b.ResultText));
        } else {
            result = CompareNameThenHost(QVXCOM_GetText(a.PanelName), QVXCOM_GetText(a.Host),
                                         QVXCOM_GetText(b.PanelName), QVXCOM_GetText(b.Host));
        }
        // Equal records must compare false both ways, as the sort demands, so they keep their
        // record order even when descending. Results 5, 3, 5 give 1, 0, 2 ascending and 0, 2, 1
        // descending, not the exact mirror.
        return ascending ? result < 0 : result > 0;
    });
    return order;
}

TimerChange SetupTimerChange(const WatchSetup& before, const WatchSetup& after) {
    TimerChange change;
    // With both values unchanged the action stays kNone, so a running timer is not started over
    // just because the dialog was closed with OK.
    if (before.AutoPolling == after.AutoPolling && before.PollingTime == after.PollingTime) {
        return change;
    }
    if (after.AutoPolling == 1) {
        change.action = TimerChange::Action::kRearm;
        // Minutes to milliseconds: 5 armed minutes give 300000.
        change.intervalMs = ArmedPollingMinutes(after.PollingTime) * 60000;
    } else {
        change.action = TimerChange::Action::kKill;
    }
    return change;
}

std::vector<std::string> ExcludedHosts(const CWatchPanelList& list) {
    std::vector<std::string> hosts;
    for (int i = 0; i < list.GetPanelCount(); ++i) {
        const CWatchPanel* panel = list.GetPanel(i);
        // The host goes out as the table spells it; Load ignores ASCII case when it matches
        // excluded hosts.
        if (panel && panel->Acquiring == 0) {
            hosts.push_back(panel->Host);
        }
    }
    return hosts;
}

void SortOutOfControlRows(std::vector<CWatchPanel*>& rows, int column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const CWatchPanel* a, const CWatchPanel* b) {
        int result = 0;
        if (column == 1) {
            // Compared rather than subtracted, since the difference of two IDs may not fit the
            // int.
            result = a->GroupId < b->GroupId ? -1 : (a->GroupId > b->GroupId ? 1 : 0);
        } else {
            result = CompareNameThenHost(a->Name, a->Host, b->Name, b->Host);
        }
        // Ties compare false in both directions, as in SortResults.
        return ascending ? result < 0 : result > 0;
    });
}

}  // namespace monitor
