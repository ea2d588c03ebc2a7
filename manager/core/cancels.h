// CDistributionCancels: stopping what a panel's sections asked of `Ferrow`.
// An ordinary cancel only queues the section's request identifier in the
// request queue's Cancel lists; the caller flushes them and learns whether
// the store cancelled everything. A request that is already being carried
// out cannot be cancelled that way: after two such attempts the third asks
// the operator whether to force it, which tells the store at once and
// resets the section whatever the viewer PC already received. Besides: the
// forced cancel of everything a panel asked for, the cancel of every
// running status watch, and of every open push command while the manager
// closes. The program object CMarvikProgram owns the one instance
// (Cancels()); the windows and the time chart call it through the program.
//
//   CDistributionCancels cancels(model);
//   cancels.CancelSchedule(panel);
//   bool all = model.RequestQueue.FlushCancelReserve(0);
//
// Used on the user-interface thread only.
#pragma once

#include <string>

#include "manager/core/statusupdates.h"

class CMarvikDocModel;
class CPanelStatus;

class CDistributionCancels {
public:
    // The attempt that asks before forcing.
    static constexpr int kForceAttempt = 3;
    static constexpr int kForceDistributionMessage = 595;
    static constexpr int kForceWatchMessage = 596;
    static constexpr int kForceControlMessage = 597;
    static constexpr int kForceDataRequestMessage = 598;

    explicit CDistributionCancels(CMarvikDocModel& doc);

    void SetApi(CStatusApi api) { m_api = std::move(api); }

    // One cancel attempt on the section (nothing without a request); they
    // queue at most one Cancel each and never flush.
    void CancelSchedule(CPanelStatus* panel);
    void CancelInterrupt(CPanelStatus* panel);
    void CancelTelop(CPanelStatus* panel);
    void CancelUpdater(CPanelStatus* panel);
    // The watch (unless it is watched automatically while automatic status
    // checking is on), then the control section.
    void CancelWatchAndControl(CPanelStatus* panel);
    void CancelDataRequest(CPanelStatus* panel);

    // Forces the cancel of every request of the panel and resets each
    // section, then flushes the Cancel lists and tells `Ferrow` once.
    void ForceCancelPanel(CPanelStatus* panel);
    // ForceCancelPanel for the panel with that host key, if any.
    void CancelForceAll(const std::string& hostKey);
    // Queues the cancel of every running status watch; pull panels' watch
    // sections are reset at once.
    void CancelAllPanelWatches();
    // Cancels the open commands of the push panels and flushes them: true
    // when the store cancelled all of them (or there were none).
    int CancelAllPanelCommands();

private:
    struct Attempt;
    void Try(CPanelStatus& panel, const Attempt& attempt);

    CMarvikDocModel& m_doc;
    CStatusApi m_api;
};
