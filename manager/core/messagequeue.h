// CMessageQueue: the requests of one user action to the distribution store.
//
// Builders queue add, cancel and delete entries, each owned by the panel's
// CPanelStatus (not owned here); the action ends with the flushes, which hand
// each kind to the store in one call per side (pull side first), write the
// identifiers the store assigned back into the panels' sections (or reset a
// section whose side the store refused), and tell the distributor `Ferrow`
// by posting WM_DIST_RESERVE_CHANGED.
//
//   queue.AddReserve(panel, std::move(record));   // record now the queue's
//   queue.FlushAddReserve(0);                     // one kind: notice 0
//
//   queue.FlushDeleteReserve(CMessageQueue::kNoNotice);   // several kinds:
//   queue.FlushDeleteCommand(CMessageQueue::kNoNotice);   // no notice each,
//   queue.NotifyReserveChanged(0);                        // then one
//
// The side of an entry is its owner's when it is queued: pull when
// PullPlugin is set. A null owner queues nothing. Entries name their owner by
// its serial, not by pointer: a panel rebuild between the queueing and the
// flush may free a record, and an add whose panel is gone by the flush is
// dropped with a log line instead of being sent. Used on the user-interface
// thread only; every action flushes what it queued, so nothing of the queue
// is saved.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "manager/core/panelstatus.h"
#include "os/peer_windows.h"
#include "qvxdist/qvxdist.h"

class CMessageQueue {
public:
    // The notice value that asks for no notice.
    static constexpr int kNoNotice = 0xFFFF;

    static constexpr const char* kFerrowClassName = os::kFerrowWindow.className;

    // The store's calls the flushes make; the real ones by default. Tests
    // wrap them to count calls or to make a side fail.
    struct DistApi {
        std::function<int(int, QVXDIST_RESERVE_DATA*, int)> AddReserveArray;
        std::function<int(int, QVXDIST_INTERRUPT_DATA*, int)> AddInterruptArray;
        std::function<int(int, QVXDIST_COMMAND_DATA*, int)> AddCommandArray;
        std::function<int(int, int32_t*, int)> CancelReserveArray;
        std::function<int(int, int32_t*, int)> CancelInterruptArray;
        std::function<int(int, int32_t*, int)> CancelCommandArray;
        std::function<int(int, int32_t*, int)> DeleteReserveArray;
        std::function<int(int, int32_t*, int)> DeleteInterruptArray;
        std::function<int(int, int32_t*, int)> DeleteCommandArray;
    };
    static DistApi StoreApi();

    CMessageQueue();
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    void SetDistApi(DistApi api) { m_api = std::move(api); }
    // The name of a panel's tree item, for the log lines (the tree owns the
    // items). Unset, only the host key is logged.
    void SetPanelNameFunction(std::function<std::string(const CPanelItem&)> name) {
        m_panelName = std::move(name);
    }
    // Whether the time chart view exists: a missing `Ferrow` is logged only
    // then, not during start-up.
    void SetTimeChartExistsFunction(std::function<bool()> exists) {
        m_timeChartExists = std::move(exists);
    }
    // Called where that line is logged, so the operator learns why the
    // requests wait.
    void SetDistributorMissingFunction(std::function<void()> told) {
        m_distributorMissing = std::move(told);
    }

    // Queueing. An Add takes the record over.
    void AddReserve(CPanelStatus* owner, std::unique_ptr<QVXDIST_RESERVE_DATA> record);
    void AddInterrupt(CPanelStatus* owner, std::unique_ptr<QVXDIST_INTERRUPT_DATA> record);
    void AddCommand(CPanelStatus* owner, std::unique_ptr<QVXDIST_COMMAND_DATA> record);
    void CancelReserve(CPanelStatus* owner, int id);
    void CancelInterrupt(CPanelStatus* owner, int id);
    void CancelCommand(CPanelStatus* owner, int id);
    void DeleteReserve(CPanelStatus* owner, int id);
    void DeleteInterrupt(CPanelStatus* owner, int id);
    void DeleteCommand(CPanelStatus* owner, int id);

    // Flushing; each ends with NotifyReserveChanged(notice) when its list
    // held entries.
    void FlushAddReserve(int notice);
    void FlushAddInterrupt(int notice);
    void FlushAddCommand(int notice);
    // True when the store cancelled every identifier (or the list was empty).
    bool FlushCancelReserve(int notice);
    bool FlushCancelInterrupt(int notice);
    bool FlushCancelCommand(int notice);
    void FlushDeleteReserve(int notice);
    void FlushDeleteInterrupt(int notice);
    void FlushDeleteCommand(int notice);

    // Posts WM_DIST_RESERVE_CHANGED (wParam the notice, lParam 0) to
    // `Ferrow`'s window when it exists; kNoNotice does nothing.
    void NotifyReserveChanged(int notice);

    // `Ferrow`'s caption by the locale: "Lumelle Ferrow" on a Japanese
    // system, else "Kolta Orvanta Ferrow". Windows are found by class; the
    // caption is what `Ferrow` registers with.
    static std::string FerrowCaption();

    // Entries waiting in all nine lists.
    size_t PendingCount() const;

    template <typename Record>
    struct AddEntry {
        uint64_t owner;       // CPanelStatus::Serial()
        bool pull;            // the owner's side when queued
        std::string hostKey;  // for the log line when the owner is gone
        std::unique_ptr<Record> record;
    };
    // Cancels and deletes never touch their owner again: the identifier and
    // the side are all the flush needs.
    struct IdEntry {
        bool pull;
        int32_t id;
    };

private:
    template <typename Record>
    void QueueAdd(std::deque<AddEntry<Record>>& list, const char* word, CPanelStatus* owner,
                  std::unique_ptr<Record> record);
    template <typename Record>
    void FlushAdd(std::deque<AddEntry<Record>>& list, const char* word, const char* function,
                  const std::function<int(int, Record*, int)>& add, int notice);
    bool FlushIds(std::deque<IdEntry>& list, const char* function,
                  const std::function<int(int, int32_t*, int)>& call, int notice);
    void QueueId(std::deque<IdEntry>& list, const char* verb, const char* word, CPanelStatus* owner,
                 int id);
    std::string PanelSuffix(const CPanelStatus& owner) const;

    std::deque<AddEntry<QVXDIST_RESERVE_DATA>> m_addReserve;
    std::deque<AddEntry<QVXDIST_INTERRUPT_DATA>> m_addInterrupt;
    std::deque<AddEntry<QVXDIST_COMMAND_DATA>> m_addCommand;
    std::deque<IdEntry> m_cancelReserve;
    std::deque<IdEntry> m_cancelInterrupt;
    std::deque<IdEntry> m_cancelCommand;
    std::deque<IdEntry> m_deleteReserve;
    std::deque<IdEntry> m_deleteInterrupt;
    std::deque<IdEntry> m_deleteCommand;

    DistApi m_api;
    std::function<std::string(const CPanelItem&)> m_panelName;
    std::function<bool()> m_timeChartExists;
    std::function<void()> m_distributorMissing;
};
