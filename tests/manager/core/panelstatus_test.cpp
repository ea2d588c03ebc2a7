/*
 * Builds panel status records and checks what a new one holds, and what the section resets clear
 * and keep. One test fills a record with request history, then calls the resets one after another
 * on that same record: request IDs go back to -1, flags and cancel counters to 0 and messages to
 * empty texts, while assigned files, folders and options stay. The check that the interrupt
 * section is untouched has to come before its own reset. The last tests cover the placeholder
 * owners and the numeric values of the distribution flags.
 */
#include "manager/core/panelstatus.h"

#include <gtest/gtest.h>

namespace {

// A real date, different from the no-date value, so that a kept date can be told from a cleared
// one.
const os::DateTime kDate(2024, 3, 5, 14, 7, 0);

// Puts a request with history into every section and fills every field that
// a reset must keep.
void FillAllSections(CPanelStatus& p) {
    // Filled by position: assigned file, requested file, the two names, state, package, request
    // ID, four dates, flags, message. A member added or moved in the struct would shift what lands
    // where.
    p.Schedule = {
        "/s/a.sch", "/pkg/a.sch", "A",  "A",     SCHEDULE_STATE_REQUESTED, "PKG", 7, kDate, kDate,
        kDate,      kDate,        0x0F, "failed"};
    p.ScheduleWithoutContents = 1;
    p.ScheduleCancelTries = 2;
    // These three sections share one type, which has no requested file or state and one date less
    // than the schedule.
    for (CDistSection* s : {&p.Interrupt, &p.Telop, &p.Updater}) {
        *s = {"/f/x.prg", "X", "X", "PKG", 9, kDate, kDate, kDate, 0x1D, "err"};
    }
    p.InterruptWithoutContents = 1;
    p.InterruptCancelTries = p.TelopCancelTries = p.UpdaterCancelTries = 3;
    p.UpdaterKind = 4;
    p.AutoWatch = p.CaptureScreen = 1;
    p.WatchSlot = 1;
    p.WatchFolder = "wf";
    p.FilesFolder = "ff";
    p.WatchRequestId = 11;
    p.WatchState = COMMAND_STATE_RUNNING;
    p.WatchMessage = p.WatchName = p.WatchTitle = "w";
    p.WatchCancelTries = 1;
    p.WatchFlags = 5;
    p.WatchRequestDate = p.WatchStartDate = p.WatchEndDate = p.LastWatchDate = kDate;
    p.LogsDate = kDate;
    p.LogRequestState = 1;
    p.LogRequestItems = 0x40;
    p.OnAirProgram = "on air";
    p.ControlRequestId = 12;
    p.ControlState = COMMAND_STATE_RUNNING;
    p.ControlDate = kDate;
    p.ControlMessage = p.ControlName = "c";
    p.ControlCancelTries = 1;
    p.DataRequestFolder = "df";
    p.DataRequestResult = "dr";
    p.DataRequestId = 13;
    p.DataRequestState = COMMAND_STATE_FAILED;
    p.DataRequestDate = kDate;
    p.DataRequestMessage = "dm";
    p.DataRequestCancelTries = 2;
}

// The cancel counter is passed separately because CPanelStatus holds it, not the section.
void ExpectDistSectionReset(const CDistSection& s, int cancelTries) {
    EXPECT_EQ(s.RequestId, -1);
    EXPECT_TRUE(s.RequestDate.IsNoDate());
    EXPECT_TRUE(s.StartDate.IsNoDate());
    EXPECT_TRUE(s.EndDate.IsNoDate());
    EXPECT_EQ(s.Flags, 0);
    EXPECT_EQ(s.Message, "");
    EXPECT_EQ(s.PackageId, "");
    EXPECT_EQ(cancelTries, 0);
}

}  // namespace

TEST(PanelStatus, NewRecordHoldsNothingAssignedAndNoRequest) {
    CPanelStatus p("host1");
    EXPECT_EQ(p.HostKey, "host1");
    EXPECT_EQ(p.Stale, 0);
    EXPECT_EQ(p.Item(), nullptr);
    EXPECT_FALSE(p.IsPull());
    EXPECT_EQ(p.FullPlugin, nullptr);
    EXPECT_EQ(p.XmlPlugin, nullptr);
    EXPECT_EQ(p.Schedule.State, SCHEDULE_STATE_NONE);
    EXPECT_EQ(p.WatchSlot, -1);
    // -1 marks no request; 0 does not stand for an empty ID.
    for (int id : {p.Schedule.RequestId, p.Interrupt.RequestId, p.Telop.RequestId,
                   p.Updater.RequestId, p.WatchRequestId, p.ControlRequestId, p.DataRequestId}) {
        EXPECT_EQ(id, -1);
    }
    for (int flags : {p.Schedule.Flags, p.Interrupt.Flags, p.Telop.Flags, p.Updater.Flags,
                      p.WatchFlags, p.WatchState, p.ControlState, p.DataRequestState}) {
        EXPECT_EQ(flags, 0);
    }
    const os::DateTime* dates[] = {&p.NextAccessTime,
                                   &p.Schedule.RequestDate,
                                   &p.Schedule.DistributeDate,
                                   &p.Schedule.StartDate,
                                   &p.Schedule.EndDate,
                                   &p.Interrupt.RequestDate,
                                   &p.Interrupt.EndDate,
                                   &p.Telop.StartDate,
                                   &p.Updater.EndDate,
                                   &p.WatchRequestDate,
                                   &p.WatchEndDate,
                                   &p.LastWatchDate,
                                   &p.ReportDate,
                                   &p.LogsDate,
                                   &p.ControlDate,
                                   &p.DataRequestDate};
    for (const os::DateTime* d : dates) {
        // Comparing the text pins the exact value of an unset date, where the reset test only asks
        // IsNoDate().
        EXPECT_EQ(d->Format(), "1900/01/01 00:00:00");
    }
}

TEST(PanelStatus, SectionResetsClearTheRequestAndKeepTheAssignment) {
    CPanelStatus p("h");
    // The checked fields must first differ from their cleared values, otherwise the checks would
    // pass without a reset doing anything.
    FillAllSections(p);

    p.ResetSchedule();
    EXPECT_EQ(p.Schedule.RequestId, -1);
    EXPECT_TRUE(p.Schedule.DistributeDate.IsNoDate());
    EXPECT_TRUE(p.Schedule.RequestDate.IsNoDate());
    EXPECT_TRUE(p.Schedule.EndDate.IsNoDate());
    EXPECT_EQ(p.Schedule.Flags, 0);
    EXPECT_EQ(p.Schedule.Message, "");
    EXPECT_EQ(p.Schedule.PackageId, "");
    EXPECT_EQ(p.ScheduleCancelTries, 0);
    EXPECT_EQ(p.Schedule.File, "/s/a.sch");
    EXPECT_EQ(p.Schedule.RequestedFile, "/pkg/a.sch");
    EXPECT_EQ(p.Schedule.Name, "A");
    EXPECT_EQ(p.Schedule.RequestedName, "A");
    // The reset does not put the state back to NONE. A caller that wants the assignment gone has
    // to change the state itself.
    EXPECT_EQ(p.Schedule.State, SCHEDULE_STATE_REQUESTED);
    EXPECT_EQ(p.ScheduleWithoutContents, 1);
    // Other sections untouched.
    EXPECT_EQ(p.Interrupt.RequestId, 9);

    p.ResetInterrupt();
    p.ResetTelop();
    p.ResetUpdater();
    ExpectDistSectionReset(p.Interrupt, p.InterruptCancelTries);
    ExpectDistSectionReset(p.Telop, p.TelopCancelTries);
    ExpectDistSectionReset(p.Updater, p.UpdaterCancelTries);
    for (const CDistSection* s : {&p.Interrupt, &p.Telop, &p.Updater}) {
        EXPECT_EQ(s->File, "/f/x.prg");
        EXPECT_EQ(s->Name, "X");
        EXPECT_EQ(s->RequestedName, "X");
    }
    EXPECT_EQ(p.UpdaterKind, 4);
    EXPECT_EQ(p.InterruptWithoutContents, 1);

    p.ResetWatch();
    EXPECT_EQ(p.WatchRequestId, -1);
    EXPECT_EQ(p.WatchState, 0);
    EXPECT_EQ(p.WatchFlags, 0);
    EXPECT_EQ(p.WatchCancelTries, 0);
    // The joined text is empty only if all three parts are.
    EXPECT_EQ(p.WatchMessage + p.WatchName + p.WatchTitle, "");
    EXPECT_TRUE(p.WatchRequestDate.IsNoDate());
    EXPECT_TRUE(p.WatchStartDate.IsNoDate());
    EXPECT_TRUE(p.WatchEndDate.IsNoDate());
    EXPECT_EQ(p.LogRequestItems, 0);
    // Kept: the last watch's end, the folders, the options and the report.
    EXPECT_EQ(p.LastWatchDate, kDate);
    EXPECT_EQ(p.LogsDate, kDate);
    EXPECT_EQ(p.WatchSlot, 1);
    EXPECT_EQ(p.WatchFolder, "wf");
    EXPECT_EQ(p.FilesFolder, "ff");
    EXPECT_EQ(p.AutoWatch, 1);
    EXPECT_EQ(p.CaptureScreen, 1);
    EXPECT_EQ(p.LogRequestState, 1);
    EXPECT_EQ(p.OnAirProgram, "on air");

    p.ResetControl();
    EXPECT_EQ(p.ControlRequestId, -1);
    EXPECT_EQ(p.ControlState, 0);
    EXPECT_EQ(p.ControlMessage + p.ControlName, "");
    EXPECT_EQ(p.ControlCancelTries, 0);
    // Unlike the watch request's dates, the control date outlives its reset; the data request date
    // does the same below.
    EXPECT_EQ(p.ControlDate, kDate);

    p.ResetDataRequest();
    EXPECT_EQ(p.DataRequestId, -1);
    EXPECT_EQ(p.DataRequestState, 0);
    EXPECT_EQ(p.DataRequestMessage, "");
    EXPECT_EQ(p.DataRequestCancelTries, 0);
    EXPECT_EQ(p.DataRequestFolder, "df");
    EXPECT_EQ(p.DataRequestResult, "dr");
    EXPECT_EQ(p.DataRequestDate, kDate);
}

// The pull placeholder holds a marker in PullPlugin, and IsPull() reports true for it although
// this test sets up no plug-in.
TEST(PanelStatus, PlaceholderOwnersPickTheirSide) {
    EXPECT_TRUE(thePullOwner.IsPull());
    EXPECT_EQ(thePullOwner.PullPlugin, PullOwnerMarker());
    EXPECT_FALSE(thePushOwner.IsPull());
    EXPECT_EQ(thePullOwner.Schedule.RequestId, -1);
}

TEST(PanelStatus, FlagValuesAreFixed) {
    // Stored in state files and exchanged with the distribution side.
    EXPECT_EQ(DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED, 3);
    // The mask is exactly the union of the three end flags, so one AND with it tells whether any
    // of them is set.
    EXPECT_EQ(DIST_FLAG_FINISHED | DIST_FLAG_ERROR | DIST_FLAG_CANCELED, DIST_FLAGS_ENDED);
    // With one bit per flag, the shared bit 0x04 is started, which leaves 0x08 for finished and
    // 0x10 for error. None of them overlaps the 3 above.
    EXPECT_EQ(DIST_FLAG_STARTED | DIST_FLAG_FINISHED, 0x0C);
    EXPECT_EQ(DIST_FLAG_STARTED | DIST_FLAG_ERROR, 0x14);
}
