/*
 * Changes the content sections of a panel in memory and, for a whole selection, writes the result
 * to the kind's state file. The functions that assign, clear or re-arm work on one panel and save
 * nothing, so a caller using them directly must save afterwards. The cancel functions loop over a
 * selection with them and save once at the end. The schedule's State or a section's Flags decide
 * whether a clearing or re-arming may go ahead.
 */
#include "manager/core/assignments.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/pluginpanelinfo.h"

namespace {

bool IsRequested(int flags) {
    return (flags & DIST_FLAG_REQUESTED) != 0;
}

// One bit of the mask is enough, whichever way the request ended.
bool HasEnded(int flags) {
    return (flags & DIST_FLAGS_ENDED) != 0;
}

// The updater type of a panel attributes file that the manager writes.
constexpr int kUpdaterPanelAttributes = 5;

}  // namespace

void CAssignments::AssignSchedule(CPanelStatus* panel, const std::string& name,
                                  const std::string& file) {
    if (!panel) {
        return;
    }
    panel->Schedule.Name = name;
    panel->Schedule.File = file;
    // Set even over a requested schedule. Flags are not touched, so RearmSchedule still judges by
    // the earlier request.
    panel->Schedule.State = SCHEDULE_STATE_ASSIGNED;
}

void CAssignments::AssignInterrupt(CPanelStatus* panel, const std::string& name,
                                   const std::string& file) {
    if (!panel) {
        return;
    }
    panel->Interrupt.Name = name;
    panel->Interrupt.File = file;
    panel->ResetInterrupt();
}

void CAssignments::AssignTelop(CPanelStatus* panel, const std::string& name,
                               const std::string& file) {
    if (!panel) {
        return;
    }
    panel->Telop.Name = name;
    panel->Telop.File = file;
    panel->ResetTelop();
}

void CAssignments::AssignUpdater(CPanelStatus* panel, const std::string& name,
                                 const std::string& file, int updaterKind) {
    if (!panel) {
        return;
    }
    panel->Updater.Name = name;
    panel->Updater.File = file;
    panel->UpdaterKind = updaterKind;
    panel->ResetUpdater();
}

void CAssignments::ClearScheduleAssignment(CPanelStatus* panel, int reset) {
    // The schedule is guarded by State, the other sections by their Flags. With reset 0 the status
    // of the last distribution outlives the assignment.
    if (!panel || panel->Schedule.State == SCHEDULE_STATE_REQUESTED) {
        return;
    }
    panel->Schedule.Name.clear();
    panel->Schedule.File.clear();
    panel->Schedule.State = SCHEDULE_STATE_NONE;
    if (reset) {
        panel->ResetSchedule();
    }
}

void CAssignments::ClearInterruptAssignment(CPanelStatus* panel) {
    // The requested bit alone blocks this: a request that has ended still holds its assignment
    // while that bit is set.
    if (!panel || IsRequested(panel->Interrupt.Flags)) {
        return;
    }
    panel->Interrupt.Name.clear();
    panel->Interrupt.File.clear();
    panel->ResetInterrupt();
}

void CAssignments::ClearTelopAssignment(CPanelStatus* panel) {
    if (!panel || IsRequested(panel->Telop.Flags)) {
        return;
    }
    panel->Telop.Name.clear();
    panel->Telop.File.clear();
    panel->ResetTelop();
}

void CAssignments::ClearUpdaterAssignment(CPanelStatus* panel) {
    if (!panel || IsRequested(panel->Updater.Flags)) {
        return;
    }
    panel->Updater.Name.clear();
    panel->Updater.File.clear();
    panel->UpdaterKind = 0;
    panel->ResetUpdater();
}

void CAssignments::RearmSchedule(CPanelStatus* panel) {
    if (!panel || panel->Schedule.File.empty()) {
        return;
    }
    const int flags = panel->Schedule.Flags;
    // Flags 0 passes as never requested. Any other value needs an ended bit, so a distribution
    // still under way keeps its status.
    if (flags != 0 && !HasEnded(flags)) {
        return;
    }
    panel->Schedule.State = SCHEDULE_STATE_ASSIGNED;
    panel->ResetSchedule();
}

void CAssignments::RearmPluginSchedule(CPanelStatus* panel) {
    if (!panel || panel->Schedule.File.empty()) {
        return;
    }
    // The tests of RearmSchedule are made here first, so that the plug-in does not hear of a
    // clearing that then does not happen. It is called before the re-arming, while the panel still
    // holds its old status.
    const int flags = panel->Schedule.Flags;
    if (flags != 0 && !HasEnded(flags)) {
        return;
    }
    if (panel->FullPlugin) {
        const CPluginPanelInfo info(*panel);
        panel->FullPlugin->CallOnScheduleClear(info.Get());
    }
    RearmSchedule(panel);
}

void CAssignments::ClearFinishedInterrupt(CPanelStatus* panel) {
    // Name and File stay, so the same program can be confirmed again.
    if (panel && IsRequested(panel->Interrupt.Flags) && HasEnded(panel->Interrupt.Flags)) {
        panel->ResetInterrupt();
    }
}

void CAssignments::ClearFinishedTelop(CPanelStatus* panel) {
    if (panel && IsRequested(panel->Telop.Flags) && HasEnded(panel->Telop.Flags)) {
        panel->ResetTelop();
    }
}

void CAssignments::ClearFinishedUpdater(CPanelStatus* panel) {
    if (!panel || !IsRequested(panel->Updater.Flags) || !HasEnded(panel->Updater.Flags)) {
        return;
    }
    panel->ResetUpdater();
    // Read after the reset, so ResetUpdater must leave UpdaterKind alone; AssignUpdater counts on
    // that too.
    if (panel->UpdaterKind == kUpdaterPanelAttributes) {
        // The attributes file was written for that one distribution; the
        // next one writes a new file, so its path and name go with it.
        panel->Updater.File.clear();
        panel->Updater.Name.clear();
    }
}

// Drops the list's entries, not the packages on disk. Pointers got from the list's Find are dead
// afterwards.
void CAssignments::ClearBuiltSchedulePackages() {
    m_doc.BuiltSchedulePackages.Clear();
}

void CAssignments::ClearBuiltInterruptPackages() {
    m_doc.BuiltInterruptPackages.Clear();
}

void CAssignments::ClearBuiltTelopPackages() {
    m_doc.BuiltTelopPackages.Clear();
}

void CAssignments::ClearBuiltUpdaterPackages() {
    m_doc.BuiltUpdaterPackages.Clear();
}

void CAssignments::CancelScheduleConfirmations(const std::vector<CPanelStatus*>& panels) {
    for (const auto& plugin : m_doc.FullPlugins) {
        plugin->CallOnScheduleClearStart();
    }
    for (CPanelStatus* panel : panels) {
        // A null entry takes the second branch, where RearmSchedule ignores it.
        if (panel && panel->FullPlugin) {
            RearmPluginSchedule(panel);
        } else {
            RearmSchedule(panel);
        }
    }
    for (const auto& plugin : m_doc.FullPlugins) {
        plugin->CallOnScheduleClearEnd();
    }
    // One write covers the whole selection, and it happens even when no panel changed.
    m_doc.SaveScheduleCsv();
}

void CAssignments::CancelInterruptConfirmations(const std::vector<CPanelStatus*>& panels) {
    for (CPanelStatus* panel : panels) {
        ClearFinishedInterrupt(panel);
    }
    m_doc.SaveInterruptCsv();
}

void CAssignments::CancelTelopConfirmations(const std::vector<CPanelStatus*>& panels) {
    for (CPanelStatus* panel : panels) {
        ClearFinishedTelop(panel);
    }
    m_doc.SaveTelopCsv();
}

void CAssignments::CancelUpdaterConfirmations(const std::vector<CPanelStatus*>& panels) {
    for (CPanelStatus* panel : panels) {
        ClearFinishedUpdater(panel);
    }
    m_doc.SaveUpdaterCsv();
}
