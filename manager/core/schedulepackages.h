// CSchedulePackages: the confirm step of a panel's assigned schedule (build
// or reuse the batch's package, queue a reserve request), the re-distribution
// of a package built before, the full-kind plug-in form that hands the
// package to the plug-in instead of the distribution store, and the batch
// loops the time chart runs them in.
//
//   CPackageBuilder builder(model);
//   CSchedulePackages schedules(builder);
//   CBatchResult r = schedules.ConfirmScheduleBatch(panels, options);
//
// Confirm-step results: kBuildQueued (1), kBuildFailed (0, the section is
// reset and a failure entry listed), kBuildCancelled (2, the operator
// declined the 2 GB question or stopped the build: the batch ends),
// kBuildEarlierFailure (3, an earlier panel of the batch with the same
// schedule failed; the section is reset, nothing shown). A request reaches
// the distribution store only through the batch's flush. Used on the
// user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/datetime.h"

struct CBatchResult;
class CFullPlugin;
class CPackageBuilder;
struct CPackageRequest;
struct CPackageStart;
class CPanelStatus;
struct QVXDIST_RESERVE_DATA;

constexpr int kBuildFailed = 0;
constexpr int kBuildQueued = 1;
constexpr int kBuildCancelled = 2;
constexpr int kBuildEarlierFailure = 3;

// The "Distribution Settings" of a confirm or re-distribution batch.
struct CScheduleOptions {
    int Timing = 0;  // 0 now, 1 at Date, Hour:Minute
    os::DateTime Date;
    int Hour = 0;
    int Minute = 0;
    int PowerOnBefore = 0;
    int PowerOffAfter = 0;
    int Merge = 0;
    int DifferenceOnly = 0;
};

// The distribution time of the options: now to the minute, or the date at
// the hour and minute; seconds 0. Invalid when the parts make no date.
os::DateTime DistributionTime(const CScheduleOptions& options);
// The text a full-kind plug-in receives the options in.
std::string PluginScheduleSettingsText(const CScheduleOptions& options);

class CSchedulePackages {
public:
    // String 510, shown per panel whose package could not be made.
    static constexpr int kPackageFailedMessage = 510;

    explicit CSchedulePackages(CPackageBuilder& builder) : m_builder(builder) {}

    // Confirm step of one ordinary, pull or xml-kind plug-in panel: 1 for a
    // panel without a schedule; else BuildSchedulePackage, and on 1 State 2.
    int DistributeSchedule(CPanelStatus* panel, const CScheduleOptions& options);
    int BuildSchedulePackage(CPanelStatus* panel, const CScheduleOptions& options);
    // Re-distribution of the package the section names (Merge unused).
    void AddScheduleReserve(CPanelStatus* panel, const CScheduleOptions& options);

    // Confirm step of a full-kind plug-in panel: the package is built and
    // handed to the plug-in's OnScheduleAssigned; nothing is queued.
    int DistributePluginSchedule(CPanelStatus* panel, const std::string& settings, int merge,
                                 int differenceOnly);
    int BuildPluginSchedulePackage(CPanelStatus* panel, const std::string& settings, int merge);

    // --- The time chart's batches (the panels of one terminal type, in
    // list order) ---

    // Empties the batch's package list, runs the confirm step for each panel
    // not yet requested (message 510 on 0, the loop ends on 2), flushes the
    // reserve requests without a notice of their own, posts one notice to
    // `Ferrow` and saves Schedule.csv.
    CBatchResult ConfirmScheduleBatch(const std::vector<CPanelStatus*>& panels,
                                      const CScheduleOptions& options);
    // The same for the panels of one full-kind plug-in, between its
    // OnScheduleAssignStart and OnScheduleAssignEnd; nothing is flushed and
    // `Ferrow` is not told.
    CBatchResult ConfirmPluginScheduleBatch(CFullPlugin* plugin,
                                            const std::vector<CPanelStatus*>& panels,
                                            const CScheduleOptions& options);
    // Re-distributes each panel whose request ended in an error or a
    // cancel, then flushes, saves and notifies as a confirm does. A panel
    // whose package is gone gets message 510 with the distributed
    // schedule's name.
    CBatchResult RedistributeScheduleBatch(const std::vector<CPanelStatus*>& panels,
                                           const CScheduleOptions& options);

private:
    int Fail(CPanelStatus& panel, const std::string& why, bool listFailure);
    // What a schedule build of the panel's file asks of the builder (its
    // start and its end).
    CPackageRequest ScheduleRequest(CPanelStatus& panel, bool inDist);
    // AddScheduleReserve's outcome: anything but Queued leaves the section
    // showing the failure; PackageGone says its package was missing.
    enum class RequeueResult { Queued, PackageGone, NotQueued };
    RequeueResult Requeue(CPanelStatus* panel, const CScheduleOptions& options);
    bool QueueReserve(CPanelStatus& panel, const std::string& cabinetPath,
                      const CScheduleOptions& options, int differenceOnly);
    void ShowPackageFailed(const CPanelStatus& panel);
    // String 510 with the schedule's name.
    void ShowPackageFailed(const std::string& scheduleName);

    CPackageBuilder& m_builder;
};
