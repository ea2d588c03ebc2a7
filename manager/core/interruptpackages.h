// CInterruptPackages: the confirm steps of break-in programs (interrupts),
// emergency scroll messages (telops) and viewer updates or system files
// (updaters): build or reuse the batch's package and queue an interrupt
// request, or for the stop commands "%PROGRAM_STOP%" and "%TELOP_STOP%" (a
// File that begins and ends with '%') queue a command instead; the
// re-distribution of what was built before; and the batch loops the time
// chart runs them in.
//
//   CPackageBuilder builder(model);
//   CInterruptPackages interrupts(builder);
//   interrupts.ConfirmInterruptBatch(panels, options);
//   interrupts.ConfirmTelopBatch(panels);
//
// Results as for schedules (schedulepackages.h): 1 queued, 0 not made (the
// section reset), 2 cancelled (the batch ends), 3 an earlier build of the
// same program failed in this batch. Requests reach the distribution store
// only through the batch's flush. Used on the user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CBatchResult;
class CPackageBuilder;
class CPanelStatus;
struct CDistSection;

// The break-in program settings of a confirm batch.
struct CInterruptOptions {
    int Timing = 0;  // 0 right after the distribution, 1 at Hour:Minute
    int Hour = 0;
    int Minute = 0;
    int Duration = 0;  // seconds
    int PowerOnBefore = 0;
    int InputBefore = 0;  // 0 no change, 1-15 monitor inputs, 1001 TV
    int PowerOffAfter = 0;
    int InputAfter = 0;
    int DifferenceOnly = 0;
};

// Updater types (CPanelStatus::UpdaterKind).
constexpr int UPDATER_KIND_BY_EXTENSION = 0;
constexpr int UPDATER_KIND_VIEWER_UPDATE = 1;
constexpr int UPDATER_KIND_SETTING_FILE = 2;
constexpr int UPDATER_KIND_CONTENT_FILE = 3;
constexpr int UPDATER_KIND_PRESET_PROGRAM = 4;
constexpr int UPDATER_KIND_PANEL_ATTRIBUTES = 5;

// The content kind of an interrupt request for an updater: 1 preset
// program, 3 viewer update, 4 setting file, 5 any other file; type 0 by the
// file's last four characters (".upd", ".ini", ".prg", else 5).
int GetUpdaterFileKind(const std::string& file, int updaterKind);

// Whether an assigned File is a stop command rather than a file.
bool IsStopCommand(const std::string& file);

class CInterruptPackages {
public:
    // String 514, shown per panel whose break-in package could not be made.
    static constexpr int kPackageFailedMessage = 514;

    explicit CInterruptPackages(CPackageBuilder& builder) : m_builder(builder) {}

    int DistributeInterrupt(CPanelStatus* panel, const CInterruptOptions& options);
    int BuildInterruptPackage(CPanelStatus* panel, const CInterruptOptions& options);
    int AddProgramStopCommand(CPanelStatus* panel);
    void AddInterruptRequest(CPanelStatus* panel);

    // The callers use no result; the steps report 1 queued, 0 not.
    int DistributeTelop(CPanelStatus* panel);
    int BuildTelopPackage(CPanelStatus* panel);
    int AddTelopStopCommand(CPanelStatus* panel);
    void AddTelopRequest(CPanelStatus* panel);

    int DistributeUpdater(CPanelStatus* panel);
    int BuildUpdaterPackage(CPanelStatus* panel);
    void AddUpdaterRequest(CPanelStatus* panel);

    // --- The time chart's batches ---
    // Empty the kind's package list; run the confirm step for each panel
    // that has no full-kind plug-in, whose xml-kind plug-in (if any)
    // supports the kind and whose section is not requested (break-in
    // programs: message 514 on 0, the loop ends on 2); flush the interrupt
    // and command requests without a notice of their own, save the kind's
    // state file, post one notice to `Ferrow`.
    CBatchResult ConfirmInterruptBatch(const std::vector<CPanelStatus*>& panels,
                                       const CInterruptOptions& options);
    CBatchResult ConfirmTelopBatch(const std::vector<CPanelStatus*>& panels);
    CBatchResult ConfirmUpdaterBatch(const std::vector<CPanelStatus*>& panels);
    // Queue again each panel's section whose request ended in an error or a
    // cancel, then flush, save and notify the same way.
    CBatchResult RedistributeInterruptBatch(const std::vector<CPanelStatus*>& panels);
    CBatchResult RedistributeTelopBatch(const std::vector<CPanelStatus*>& panels);
    CBatchResult RedistributeUpdaterBatch(const std::vector<CPanelStatus*>& panels);

private:
    enum class Section { Interrupt, Telop, Updater };
    static CDistSection& SectionOf(CPanelStatus& panel, Section section);
    static int FlagsOf(const CPanelStatus& panel, Section section);
    int FailInterrupt(CPanelStatus& panel, const std::string& why, bool listFailure);
    int AddStopCommand(CPanelStatus& panel, Section section);
    bool QueueInterrupt(CPanelStatus& panel, Section section, int contentKind,
                        const std::string& package, const std::string& contentsFolder);
    // A re-distribution; false when nothing was queued (the section then
    // shows the failure).
    bool Requeue(CPanelStatus* panel, Section section);
    // Writes Work/updater/<new ID>/PanelAttributes.ini for the panel; its
    // path, or empty (logged) when it cannot be written.
    std::string WritePanelAttributes(const CPanelStatus& panel, std::string& id);
    bool Supports(const CPanelStatus& panel, Section section) const;
    // The loop every batch shares: the panels whose section qualifies
    // (confirm: not requested; re-distribute: ended in an error or a
    // cancel) and whose terminal takes the kind go through `step`.
    CBatchResult RunBatch(const std::vector<CPanelStatus*>& panels, Section section,
                          bool redistribute, const std::function<int(CPanelStatus&)>& step);
    void FlushAndSave(Section section);

    CPackageBuilder& m_builder;
};
