// CAssignments: what the operator assigns to a panel's schedule, break-in
// program (interrupt), scroll message (telop) and updater sections, taken
// out again, re-armed after a cancel and cleared once its distribution
// ended; and the emptying of the model's built-package lists. The time
// chart calls these for each selected panel of the program's model
// (CMarvikProgram::Model) and saves the kind's state file afterwards.
//
//   CAssignments assignments(model);
//   CAssignments::AssignSchedule(panel, "Spring", "/data/Data/Schedules/Spring.lsch");
//   assignments.CancelScheduleConfirmations(selectedPanels);
//
// A null panel makes every operation do nothing. Nothing here queues a
// request. Used on the user-interface thread only.
#pragma once

#include <string>
#include <vector>

class CMarvikDocModel;
class CPanelStatus;

class CAssignments {
public:
    explicit CAssignments(CMarvikDocModel& doc) : m_doc(doc) {}

    // Schedule: name and file, State 1 whatever it was; the status of an
    // earlier distribution stays until the next confirm.
    static void AssignSchedule(CPanelStatus* panel, const std::string& name,
                               const std::string& file);
    // The other sections: name and file (and the updater type), then the
    // section's status is reset.
    static void AssignInterrupt(CPanelStatus* panel, const std::string& name,
                                const std::string& file);
    static void AssignTelop(CPanelStatus* panel, const std::string& name, const std::string& file);
    static void AssignUpdater(CPanelStatus* panel, const std::string& name, const std::string& file,
                              int updaterKind);

    // Unless the schedule is requested (State 2): name and file emptied,
    // State 0, and with reset the section's status reset too.
    static void ClearScheduleAssignment(CPanelStatus* panel, int reset);
    // Unless the section is requested: name and file emptied (the updater
    // type 0) and the section reset.
    static void ClearInterruptAssignment(CPanelStatus* panel);
    static void ClearTelopAssignment(CPanelStatus* panel);
    static void ClearUpdaterAssignment(CPanelStatus* panel);

    // A schedule with a file whose request ended (or never started, Flags 0)
    // is assigned again (State 1) with its status reset; otherwise nothing.
    static void RearmSchedule(CPanelStatus* panel);
    // The same; the panel's full-kind plug-in hears OnScheduleClear first.
    void RearmPluginSchedule(CPanelStatus* panel);

    // A requested section whose request ended is reset; a generated panel
    // attributes file (updater type 5) is dropped with its name.
    static void ClearFinishedInterrupt(CPanelStatus* panel);
    static void ClearFinishedTelop(CPanelStatus* panel);
    static void ClearFinishedUpdater(CPanelStatus* panel);

    void ClearBuiltSchedulePackages();
    void ClearBuiltInterruptPackages();
    void ClearBuiltTelopPackages();
    void ClearBuiltUpdaterPackages();

    // The time chart's "Cancel Confirmation" of each kind, after the
    // operator agreed: each panel re-armed or cleared as above (schedules
    // between OnScheduleClearStart and OnScheduleClearEnd of every full-kind
    // plug-in), then the kind's state file saved. Nothing is queued.
    void CancelScheduleConfirmations(const std::vector<CPanelStatus*>& panels);
    void CancelInterruptConfirmations(const std::vector<CPanelStatus*>& panels);
    void CancelTelopConfirmations(const std::vector<CPanelStatus*>& panels);
    void CancelUpdaterConfirmations(const std::vector<CPanelStatus*>& panels);

private:
    CMarvikDocModel& m_doc;
};
