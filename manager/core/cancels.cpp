/*
 * Withdraws the requests a panel has open, gently at first and by force when that does not help.
 * The methods for one section describe their request in an Attempt and pass it to Try, which
 * counts the calls, queues ordinary cancels and, from kForceAttempt on, asks the operator before
 * forcing the cancel in the store and resetting the section. ForceCancelPanel does this for every
 * section at once without asking. The functions for all panels only queue ordinary cancels, and
 * the purge also flushes them.
 */
#include "manager/core/cancels.h"

#include <functional>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/prompttexts.h"
#include "shared/dailylog.h"

namespace {

int SideOf(const CPanelStatus& panel) {
    return panel.IsPull() ? QVXDIST_SIDE_PULL : QVXDIST_SIDE_PUSH;
}

}  // namespace

// What one section's cancel works with.
struct CDistributionCancels::Attempt {
    // Both pointers lead into the panel: the count lasts from call to call, and Try can see an id
    // that changed while the question was open. Each kind of request has its own count, so tries
    // at one do not bring another nearer to being forced.
    int* id;
    int* tries;
    std::function<void(int)> queue;  // the ordinary cancel
    int textId;
    std::function<void(int)> force;  // the forced cancel in the store
    std::function<void()> reset;     // after the forced cancel
};

CDistributionCancels::CDistributionCancels(CMarvikDocModel& doc)
    : m_doc(doc), m_api(CStatusApi::Store()) {}

void CDistributionCancels::Try(CPanelStatus& panel, const Attempt& a) {
    // No request is open, and the call does not count as a try.
    if (*a.id == -1) {
        return;
    }
    // Counted before the test: if kForceAttempt were 3, the first two calls would queue a cancel
    // and the third would ask. A refusal does not set the count back, so the next call asks again.
    ++*a.tries;
    if (*a.tries < kForceAttempt) {
        a.queue(*a.id);
        return;
    }
    // Status messages are handled while the question is open and may end the
    // request or remove the panel: after it, only what was copied before is
    // read until the panel is known to be there still.
    const int held = *a.id;
    // Looked up first after the question. If the panel is gone, the condition is decided there and
    // the id, which lies inside the panel, is not read.
    const uint64_t serial = panel.Serial();
    const std::string hostKey = panel.HostKey;
    if (m_doc.Prompt().Ask(marvik::PromptRequest(a.textId)) != prompt::Answer::Ok) {
        return;
    }
    // A request that ended (or a panel that went) meanwhile keeps what it got.
    if (CPanelStatus::FromSerial(serial) != &panel || *a.id != held) {
        theLog().Trace("[Cancel] The request " + std::to_string(held) + " of " + hostKey +
                       " ended while the question was open; nothing is forced");
        return;
    }
    // The store comes first, with the copied id. Resetting first would make the panel look idle
    // while its request was still open there.
    a.force(held);
    a.reset();
}

void CDistributionCancels::CancelSchedule(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    // The lambdas hold references to locals of this method, which is sound because Try calls them
    // before it returns and keeps none of them.
    Try(p, {&p.Schedule.RequestId, &p.ScheduleCancelTries, [&](int id) { q.CancelReserve(&p, id); },
            kForceDistributionMessage, [&](int id) { m_api.ForceCancelReserveData(SideOf(p), id); },
            [&] {
                // The schedule stays on the panel and can be confirmed again. Another State is
                // left alone, since AssignSchedule may already have set it to assigned while the
                // old request was running.
                if (p.Schedule.State == SCHEDULE_STATE_REQUESTED) {
                    p.Schedule.State = SCHEDULE_STATE_ASSIGNED;
                }
                p.ResetSchedule();
            }});
}

void CDistributionCancels::CancelInterrupt(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    // A stop is sent as a command, other content as an interrupt, and the cancel must go to the
    // same kind. Worked out before the question, so the ordinary and the forced cancel agree even
    // if File changes meanwhile.
    const bool stop = IsStopCommandFile(p.Interrupt.File);
    Try(p, {&p.Interrupt.RequestId, &p.InterruptCancelTries,
            [&](int id) { stop ? q.CancelCommand(&p, id) : q.CancelInterrupt(&p, id); },
            kForceDistributionMessage,
            [&](int id) {
                stop ? m_api.ForceCancelCommandData(SideOf(p), id)
                     : m_api.ForceCancelInterruptData(SideOf(p), id);
            },
            [&] { p.ResetInterrupt(); }});
}

void CDistributionCancels::CancelTelop(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    // Scroll messages travel as interrupts too, so only a stop needs the command calls.
    const bool stop = IsStopCommandFile(p.Telop.File);
    Try(p, {&p.Telop.RequestId, &p.TelopCancelTries,
            [&](int id) { stop ? q.CancelCommand(&p, id) : q.CancelInterrupt(&p, id); },
            kForceDistributionMessage,
            [&](int id) {
                stop ? m_api.ForceCancelCommandData(SideOf(p), id)
                     : m_api.ForceCancelInterruptData(SideOf(p), id);
            },
            [&] { p.ResetTelop(); }});
}

void CDistributionCancels::CancelUpdater(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    // An updater has no stop form; its request is an interrupt whatever the file.
    Try(p,
        {&p.Updater.RequestId, &p.UpdaterCancelTries, [&](int id) { q.CancelInterrupt(&p, id); },
         kForceDistributionMessage, [&](int id) { m_api.ForceCancelInterruptData(SideOf(p), id); },
         [&] { p.ResetUpdater(); }});
}

void CDistributionCancels::CancelWatchAndControl(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    // The watch is passed over only when both switches are on. With the panel's at 1 and the
    // general one at 0 it is cancelled like any other. The control request is tried in both cases.
    if (!(p.AutoWatch && m_doc.GeneralSettings.AutoWatch)) {
        Try(p, {&p.WatchRequestId, &p.WatchCancelTries, [&](int id) { q.CancelCommand(&p, id); },
                kForceWatchMessage, [&](int id) { m_api.ForceCancelCommandData(SideOf(p), id); },
                [&] {
                    p.ResetWatch();
                    p.LogRequestState = 0;
                }});
    }
    Try(p, {&p.ControlRequestId, &p.ControlCancelTries, [&](int id) { q.CancelCommand(&p, id); },
            kForceControlMessage, [&](int id) { m_api.ForceCancelCommandData(SideOf(p), id); },
            [&] { p.ResetControl(); }});
}

void CDistributionCancels::CancelDataRequest(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CMessageQueue& q = m_doc.RequestQueue;
    Try(p, {&p.DataRequestId, &p.DataRequestCancelTries, [&](int id) { q.CancelCommand(&p, id); },
            kForceDataRequestMessage, [&](int id) { m_api.ForceCancelCommandData(SideOf(p), id); },
            [&] { p.ResetDataRequest(); }});
}

void CDistributionCancels::ForceCancelPanel(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    const int side = SideOf(p);
    // From here on CancelWatchAndControl no longer passes over this panel's watch.
    p.AutoWatch = 0;
    if (p.Schedule.State == SCHEDULE_STATE_REQUESTED) {
        p.Schedule.State = SCHEDULE_STATE_ASSIGNED;
    }
    // Here and in the sections below, the id is used before the reset that follows. The resets run
    // without an open request too, so status left from an earlier one goes as well.
    if (p.Schedule.RequestId != -1) {
        m_api.ForceCancelReserveData(side, p.Schedule.RequestId);
    }
    p.ResetSchedule();
    if (p.Interrupt.RequestId != -1) {
        IsStopCommandFile(p.Interrupt.File)
            ? m_api.ForceCancelCommandData(side, p.Interrupt.RequestId)
            : m_api.ForceCancelInterruptData(side, p.Interrupt.RequestId);
    }
    p.ResetInterrupt();
    if (p.Telop.RequestId != -1) {
        IsStopCommandFile(p.Telop.File) ? m_api.ForceCancelCommandData(side, p.Telop.RequestId)
                                        : m_api.ForceCancelInterruptData(side, p.Telop.RequestId);
    }
    p.ResetTelop();
    if (p.Updater.RequestId != -1) {
        m_api.ForceCancelInterruptData(side, p.Updater.RequestId);
    }
    p.ResetUpdater();
    if (p.WatchRequestId != -1) {
        m_api.ForceCancelCommandData(side, p.WatchRequestId);
        p.LogRequestState = 0;
    }
    p.ResetWatch();
    if (p.ControlRequestId != -1) {
        m_api.ForceCancelCommandData(side, p.ControlRequestId);
    }
    p.ResetControl();
    if (p.DataRequestId != -1) {
        m_api.ForceCancelCommandData(side, p.DataRequestId);
    }
    p.ResetDataRequest();
    CMessageQueue& q = m_doc.RequestQueue;
    // The flushes take no panel, so they are not limited to this one. They run with kNoNotice, and
    // one NotifyReserveChanged follows for all of them.
    q.FlushCancelReserve(CMessageQueue::kNoNotice);
    q.FlushCancelInterrupt(CMessageQueue::kNoNotice);
    q.FlushCancelCommand(CMessageQueue::kNoNotice);
    q.NotifyReserveChanged(0);
}

void CDistributionCancels::CancelForceAll(const std::string& hostKey) {
    theLog().Trace("[CancelForceAll] " + hostKey);
    // An unknown key leaves only the log line.
    if (CPanelStatus* panel = m_doc.FindPanel(hostKey)) {
        ForceCancelPanel(panel);
    }
}

void CDistributionCancels::CancelAllPanelWatches() {
    CMessageQueue& q = m_doc.RequestQueue;
    for (const auto& p : m_doc.Panels()) {
        // Only a watch that is exactly in the running state is touched.
        if (!p || p->Stale == 1 || p->WatchState != COMMAND_STATE_RUNNING) {
            continue;
        }
        // A push panel keeps its watch status after the cancel is queued. A pull panel is reset at
        // once, even when it has no request id.
        if (!p->IsPull()) {
            if (p->WatchRequestId != -1) {
                q.CancelCommand(p.get(), p->WatchRequestId);
            }
            continue;
        }
        if (p->WatchRequestId != -1) {
            q.CancelCommand(p.get(), p->WatchRequestId);
            p->LogRequestState = 0;
        }
        p->ResetWatch();
    }
}

int CDistributionCancels::CancelAllPanelCommands() {
    theLog().Trace("[Purge]CancelAllPanelCommands()");
    CMessageQueue& q = m_doc.RequestQueue;
    // An id whose state has neither the finished nor the failed bit is still open; state 0 with an
    // id counts as open too.
    auto open = [](int id, int state) {
        return id != -1 && (state & (COMMAND_STATE_FINISHED | COMMAND_STATE_FAILED)) == 0;
    };
    for (const auto& p : m_doc.Panels()) {
        // Pull panels are left out, and the push panels' own status is not changed here.
        if (!p || p->IsPull()) {
            continue;
        }
        if (open(p->ControlRequestId, p->ControlState)) {
            q.CancelCommand(p.get(), p->ControlRequestId);
        }
        if (open(p->WatchRequestId, p->WatchState)) {
            q.CancelCommand(p.get(), p->WatchRequestId);
        }
        if (open(p->DataRequestId, p->DataRequestState)) {
            q.CancelCommand(p.get(), p->DataRequestId);
        }
    }
    // Flushed even if the loop queued nothing, so cancels queued earlier are included. The result
    // tells what the flush returned, not whether this loop found a request.
    return q.FlushCancelCommand(0) ? 1 : 0;
}
