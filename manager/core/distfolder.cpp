/*
 * Clears what pull panels still have pending when the distribution folder changes. The work has
 * two stages that share the document's request queue: the first walks the panels, queues cancels
 * and resets the sections, and the second informs the operator and the Ferrow window, reopens the
 * store and only then flushes what was queued.
 */
#include "manager/core/distfolder.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/optionpages.h"
#include "manager/core/panelstatus.h"
#include "manager/core/statusupdates.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdist/qvxdist.h"
#include "shared/dailylog.h"

namespace marvik {

int ResetPullPanelsForNewFolder(CMarvikDocModel& doc) {
    // Ordinary cancels only: every section is reset here whatever the store
    // answers, so nothing is forced and nobody is asked per panel.
    CMessageQueue& q = doc.RequestQueue;
    // A trace line per queued cancel: thousands on a large installation.
    CDailyLog::Batch logBatch(theLog());
    int count = 0;
    for (const auto& owned : doc.Panels()) {
        CPanelStatus* p = owned.get();
        if (!p || !p->IsPull()) {
            continue;
        }
        ++count;
        // An ID of -1 means that nothing is pending. The ID is read before its section is reset,
        // and the same order holds for the sections below.
        if (p->Schedule.RequestId != -1) {
            q.CancelReserve(p, p->Schedule.RequestId);
        }
        if (p->Schedule.State == SCHEDULE_STATE_REQUESTED) {
            p->Schedule.State = SCHEDULE_STATE_ASSIGNED;
        }
        p->ResetSchedule();
        if (p->WatchRequestId != -1) {
            q.CancelCommand(p, p->WatchRequestId);
        }
        if (p->ControlRequestId != -1) {
            q.CancelCommand(p, p->ControlRequestId);
        }
        p->ResetWatch();
        p->LogRequestState = 0;
        p->ResetControl();
        for (CDistSection* section : {&p->Interrupt, &p->Telop}) {
            if (section->RequestId != -1) {
                // A section may hold a stop command in place of a distribution. The file name
                // tells which kind of cancel fits, so this test has to run before ResetInterrupt
                // and ResetTelop.
                IsStopCommandFile(section->File) ? q.CancelCommand(p, section->RequestId)
                                                 : q.CancelInterrupt(p, section->RequestId);
            }
        }
        if (p->Updater.RequestId != -1) {
            q.CancelInterrupt(p, p->Updater.RequestId);
        }
        p->ResetInterrupt();
        p->ResetTelop();
        p->ResetUpdater();
        if (p->DataRequestId != -1) {
            q.CancelCommand(p, p->DataRequestId);
        }
        p->ResetDataRequest();
    }
    return count;
}

void ApplyDistributionFolderChange(CMarvikDocModel& doc,
                                   const std::function<void()>& repaintChart) {
    const int count = ResetPullPanelsForNewFolder(doc);
    theLog().Trace("[Distribution folder] " + doc.HttpdSettings.DistributionFolder + ", " +
                   std::to_string(count) + " pull panels reset");
    // Calling an empty std::function would throw, so a caller without a chart may pass none.
    if (repaintChart) {
        repaintChart();
    }
    doc.Prompt().Ask(options::MessageRequest(options::kFolderChangedMessage));
    if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
        os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_DIST_FOLDER_CHANGED, 0, 0);
    }
    QVXDIST_Initialize(1);
    CDailyLog::Batch logBatch(theLog());
    CMessageQueue& q = doc.RequestQueue;
    // One flush for each kind of cancel the reset stage can queue; a further kind queued there
    // needs its own flush here.
    q.FlushCancelReserve(CMessageQueue::kNoNotice);
    q.FlushCancelInterrupt(CMessageQueue::kNoNotice);
    q.FlushCancelCommand(CMessageQueue::kNoNotice);
    q.NotifyReserveChanged(0);
}

}  // namespace marvik
