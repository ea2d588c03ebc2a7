// CDistributionStatus: what the manager does when the distributor `Ferrow`
// reports that entries of the distribution store changed (0x537 to the main
// window, wParam the data type): per side, pull first, the changed entries
// are fetched, each entry's status is carried into every panel section that
// holds its identifier, ended and unknown entries are deleted in the store,
// rows of the chart repainted and the state files of changed sections saved.
// The refresh road asks the store for each held request instead, at start-up
// and on a full refresh. The program object CMarvikProgram owns the one
// instance (Status()); the main window's 0x537 handler
// (CMainFrame::OnServerStatusChanged) reaches it through the program.
//
//   CDistributionStatus status(model);
//   status.OnReserveStatusChanged();   // on 0x537 with wParam 1
//
//   status.RefreshReserveStatus();     // the caller then flushes and notifies:
//   model.RequestQueue.FlushDeleteReserve(CMessageQueue::kNoNotice);
//   model.RequestQueue.NotifyReserveChanged(0);
//
// Used on the user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "manager/core/panelstatus.h"
#include "qvxdist/qvxdist.h"

class CMarvikDocModel;
class CPanelStatus;
struct CStatusRecordHead;

// The sections that share the distribution rule.
enum class DistKind { Interrupt, Telop, Updater };

// The distribution store's calls of the status updates and the cancels; the
// real ones by default. Tests wrap them to count calls or fail them.
struct CStatusApi {
    std::function<int(int, QVXDIST_RESERVE_DATA*, int)> GetChangedReserveArray;
    std::function<int(int, QVXDIST_INTERRUPT_DATA*, int)> GetChangedInterruptArray;
    std::function<int(int, QVXDIST_COMMAND_DATA*, int)> GetChangedCommandArray;
    std::function<int(int, int32_t, QVXDIST_RESERVE_DATA*)> FindReserveData;
    std::function<int(int, int32_t, QVXDIST_INTERRUPT_DATA*)> FindInterruptData;
    std::function<int(int, int32_t, QVXDIST_COMMAND_DATA*)> FindCommandData;
    std::function<int(int, int32_t)> DeleteCommandData;
    std::function<int(int, int32_t)> ForceCancelReserveData;
    std::function<int(int, int32_t)> ForceCancelInterruptData;
    std::function<int(int, int32_t)> ForceCancelCommandData;

    static CStatusApi Store();
};

// Whether a host key has the viewer-ID form ('@' and 1 to 29 more
// characters, none of \ / : * ? " < > | and no control character), which
// alone may name a folder in the viewer status folder.
bool IsViewerIdKey(const std::string& hostKey);

// The folder a pull panel's viewer hands its files to: the host key inside
// the viewer status folder, or the distribution folder when that is empty.
// Empty (logged) when the key is not a viewer ID or no folder is set.
std::string PullFolderOf(const CMarvikDocModel& doc, const CPanelStatus& panel);

// Whether path names a folder below root by its text alone: root, '/', and
// parts that are neither empty, "." nor "..". Result folders are made only
// where this holds (and checked again, links resolved, once made).
bool IsPlainlyBelow(const std::string& path, const std::string& root);

class CDistributionStatus {
public:
    // An update fetches again while the store still reports changes, at
    // most this many times per side.
    static constexpr int kMaxFetchRounds = 10;
    static constexpr int kResultNotRetrievedMessage = 599;
    static constexpr int kNoCommunicationResultMessage = 600;

    explicit CDistributionStatus(CMarvikDocModel& doc);

    void SetApi(CStatusApi api) { m_api = std::move(api); }
    const CStatusApi& Api() const { return m_api; }

    // The viewer-file readers the watch rule calls (the status watch's
    // report and the retrieved log files); by default they do nothing.
    using ViewerFilesReader = std::function<void(CPanelStatus&, const QVXDIST_COMMAND_DATA&)>;
    void SetWatchResultReader(ViewerFilesReader reader) { m_readWatchResult = std::move(reader); }
    void SetViewerLogCollector(ViewerFilesReader collector) {
        m_collectLogs = std::move(collector);
    }

    // 0x537 with wParam 1, 2, 3: the update of the type, pull side first.
    // Commands then run the chart's pull watch pass when automatic status
    // checking is on.
    void OnReserveStatusChanged();
    void OnInterruptStatusChanged();
    void OnCommandStatusChanged();

    // The update of one type and side (1 pull, 0 push).
    void UpdateReserveStatus(int side);
    void UpdateInterruptStatus(int side);
    void UpdateCommandStatus(int side);

    // The rules (those of the interrupt, telop and updater sections and of
    // the stop commands are one, ApplyDistStatus). A given out-flag is set to 1 when the section's
    // state file must be saved.
    void ApplyReserveStatus(CPanelStatus* panel, const QVXDIST_RESERVE_DATA& record, int* save);
    void ApplyWatchResult(CPanelStatus* panel, const QVXDIST_COMMAND_DATA& record, int* saveWatch,
                          int* saveWatchPull);
    void ApplyControlResult(CPanelStatus* panel, const QVXDIST_COMMAND_DATA& record, int* save);
    void ApplyScheduleFetchResult(CPanelStatus* panel, const QVXDIST_COMMAND_DATA& record,
                                  int* save);

    // The refresh road: each held request asked for; ended ones are queued
    // for deletion but not flushed, vanished ones closed as failed. Every
    // state file a rule or a close touched is saved before returning, so
    // the caller's flush of the Deletes can never lose a finished result.
    void RefreshReserveStatus();
    void RefreshInterruptStatus();
    void RefreshCommandStatus();

    // The store's calls for one panel's entry, each logged in one line. A
    // null panel gives 0 without a call.
    int FindReserveData(int id, QVXDIST_RESERVE_DATA* record, CPanelStatus* panel);
    int FindInterruptData(int id, QVXDIST_INTERRUPT_DATA* record, CPanelStatus* panel);
    int FindCommandData(int id, QVXDIST_COMMAND_DATA* record, CPanelStatus* panel);
    int DeleteCommandData(int id, CPanelStatus* panel);

private:
    struct SaveFlags;
    // The rule of the interrupt, telop and updater sections; stop commands
    // queue their Deletes in the command list.
    void ApplyDistStatus(CPanelStatus& panel, DistKind kind, const CStatusRecordHead& head,
                         bool commandDeletes, int* save);
    void ApplyInterruptStatus(CPanelStatus& panel, const CStatusRecordHead& head, int* save) {
        ApplyDistStatus(panel, DistKind::Interrupt, head, false, save);
    }
    void ApplyTelopStatus(CPanelStatus& panel, const CStatusRecordHead& head, int* save) {
        ApplyDistStatus(panel, DistKind::Telop, head, false, save);
    }
    void ApplyUpdaterStatus(CPanelStatus& panel, const CStatusRecordHead& head, int* save) {
        ApplyDistStatus(panel, DistKind::Updater, head, false, save);
    }
    void ApplyProgramStopStatus(CPanelStatus& panel, const CStatusRecordHead& head, int* save) {
        ApplyDistStatus(panel, DistKind::Interrupt, head, true, save);
    }
    void ApplyTelopStopStatus(CPanelStatus& panel, const CStatusRecordHead& head, int* save) {
        ApplyDistStatus(panel, DistKind::Telop, head, true, save);
    }
    void Repaint(CPanelStatus& panel, int modeA, int modeB = -1);
    void SaveFlagged(const SaveFlags& flags);
    std::string WrapperLine(const char* function, int id, const CPanelStatus& panel) const;

    CMarvikDocModel& m_doc;
    CStatusApi m_api;
    ViewerFilesReader m_readWatchResult;
    ViewerFilesReader m_collectLogs;
};
