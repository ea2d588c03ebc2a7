// The chart's actions for a test that watches a few: every other one is
// ignored and allows nothing. The program's own actions (ChartRoutes) have
// no such fallback.
#pragma once

#include <string>

#include "manager/timechart/core/timechartmodel.h"

namespace tctest {

// Gives a chart something to call when a test cares about few or none of its commands. The command
// methods return without reading their arguments or recording anything, and the Can queries answer
// false. The struct holds no state, so a test that has to see a call derives from it and overrides
// that method. Because each method is marked override, a changed signature in ChartActions stops
// the build here instead of leaving a method that is never called.
struct IdleActions : timechart::ChartActions {
    void AssignSchedule() override {}
    void AssignProgram() override {}
    void AssignTelop() override {}
    void ClearSchedule() override {}
    void ClearProgram() override {}
    void ClearTelop() override {}
    void ClearUpdater() override {}
    void CancelScheduleDistribution() override {}
    void CancelProgramDistribution() override {}
    void CancelTelopDistribution() override {}
    void CancelUpdaterDistribution() override {}
    void FixFile() override {}
    void CancelFile() override {}
    void PanelControl(int, int) override {}
    void RetrieveViewerFiles(int) override {}
    void AssignProgramStop() override {}
    void AssignTelopStop() override {}
    void AssignSystemFile(int) override {}
    // Query and command are independent here: a test that overrides only AssignSystemFile still
    // gets false from this.
    bool CanAssignSystemFile(int) override { return false; }
    void Copy(int) override {}
    void Paste(int) override {}
    bool CanCopy(int) override { return false; }
    bool CanPaste(int) override { return false; }
    void OpenTelopEditor(const std::string&) override {}
    void CopySchedule() override {}
    void PasteSchedule() override {}
    bool CanCopySchedule() override { return false; }
    bool CanPasteSchedule() override { return false; }
    void OpenScheduleEditor(const std::string&) override {}
    void OpenTimetableEditor(const std::string&) override {}
    void OpenProgramEditor(const std::string&) override {}
    void PreviewProgram(const std::string&) override {}
    void RetrieveSchedule() override {}
    bool CanRetrieveSchedule() override { return false; }
    void TimerPanelWatch(bool) override {}
    void StatusListMenu(int, bool) override {}
};

}  // namespace tctest
