// The status updates from the distributor and the cancels, step by step on
// a real distribution store that a fake `Ferrow` works through.
#include "manager/core/statusupdates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "endpoint/fake_program.h"
#include "manager/core/cancels.h"
#include "manager/core/viewmodes.h"
#include "package_fixture.h"
#include "recording_chart.h"
#include "tests/fakes/ferrow/fake_ferrow.h"

namespace {

// Confirms requests for panels, lets the fake distributor move the stored entries on, and compares
// the panels, the store and the saved CSV files afterwards. The fake's notifier calls `Deliver`,
// which runs the matching handler of `status`, and the handler updates the panels that hold the
// entry's identifier. Side 0 of the store holds the push panels (the 10.0.0.x keys) and side 1 the
// pull panel `@viewer-p`. A confirm has to come before a step, since the step works on what the
// confirm stored. Tests that must see single calls put recording functions into `CStatusApi` or
// `DistApi`.
class StatusUpdates : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        model.SetChartServices(&chart);
        // The window has to exist before a test confirms its first batch, or the posts of that
        // batch would have nowhere to arrive and the counts would start wrong.
        ASSERT_TRUE(ferrowWindow.Start(CMessageQueue::kFerrowClassName));
        // The handler runs inside the fake's own call, with no message loop between, so a test may
        // check the panels on the line after `Step()`.
        ferrow.SetStatusNotifier([this](int type) { Deliver(type); });
    }
    void TearDown() override {
        // `chart` is a member of this fixture and is destroyed before the base class is, so the
        // model has to let go of it here, while it still exists.
        model.SetChartServices(nullptr);
        PackageFixture::TearDown();
    }

    // What the main window does with 0x537.
    void Deliver(int type) {
        // A type that equals none of the three runs no handler.
        if (type == QVXDIST_TYPE_RESERVE)
            status.OnReserveStatusChanged();
        if (type == QVXDIST_TYPE_INTERRUPT)
            status.OnInterruptStatusChanged();
        if (type == QVXDIST_TYPE_COMMAND)
            status.OnCommandStatusChanged();
    }

    // Gives the named panels the same schedule and confirms them as one batch, after which each
    // holds a request identifier that the store knows too. A failed ASSERT in here leaves only
    // this helper: the calling test runs on.
    void ConfirmSchedules(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
        }
        CScheduleOptions options;
        ASSERT_EQ(schedules.ConfirmScheduleBatch(Panels(keys), options).Queued, int(keys.size()));
    }

    // The notices `Ferrow` got, once posts in flight have had time to
    // arrive: for a starting count and for checks that nothing was posted.
    size_t Notices() {
        // A post that must not happen cannot be waited for, so it gets 150 ms to show up. With a
        // shorter pause such a check could pass while the post is still on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return ferrowWindow.Count();
    }
    // The notices once at least `expected` have arrived (or a time-out).
    size_t NoticesReaching(size_t expected) {
        // The real count is returned and not `expected`, so a comparison also fails when too many
        // have arrived by then. After ten seconds with too few, the lower count fails it.
        ferrowWindow.WaitForCount(expected, 10000);
        return ferrowWindow.Count();
    }

    std::string ScheduleCsv() { return testsupport::ReadFile(work + "/Schedule.csv"); }

    RecordingChart chart;
    fakes::FakeProgram ferrowWindow;
    fakes::FakeFerrow ferrow;
    // `model` belongs to the base class, which is built before these members and destroyed after
    // them.
    CDistributionStatus status{model};
    CDistributionCancels cancels{model};
};

TEST_F(StatusUpdates, AReserveRunsThroughCommunicatingToItsEnd) {
    ferrow.LoadScript("10.0.0.2 ERROR Disk full\n@viewer-p CANCELED\n", nullptr);
    ConfirmSchedules({"10.0.0.1", "10.0.0.2", "@viewer-p"});
    const int pushId = Panel("10.0.0.1")->Schedule.RequestId;
    ASSERT_NE(pushId, -1);
    // A row is repainted only when the chart shows the view of the changed section, so the
    // `RedrawPanelRow` calls below need the schedule view.
    chart.viewMode = VIEWMODE_SCHEDULE;
    // Taken after the confirm, like the file text below, so that the confirm's own posts and save
    // are not put down to the status handler.
    const size_t confirmNotices = Notices();
    const std::string savedAtConfirm = ScheduleCsv();

    // COMMUNICATING: started, nothing saved, nothing deleted.
    ASSERT_EQ(ferrow.Step(), 3);
    // A reference and not a copy: the checks after the second step read the same section again.
    CScheduleSection& s = Panel("10.0.0.1")->Schedule;
    // A confirmed schedule stands at 3 and the start adds 4, which gives 7. The ends build on
    // that: success adds 8 for 15, an error adds 16 for 0x17.
    EXPECT_EQ(s.Flags, 7);
    EXPECT_TRUE(s.StartDate.IsValid());
    EXPECT_EQ(s.RequestId, pushId);
    EXPECT_EQ(ScheduleCsv(), savedAtConfirm);
    EXPECT_EQ(Notices(), confirmNotices);
    EXPECT_EQ(Reserves(0).size(), 2u);
    // The pull side comes first, then the push panels, with one repaint for each changed panel.
    EXPECT_EQ(chart.calls,
              (std::vector<std::string>{"RedrawPanelRow @viewer-p", "RedrawPanelRow 10.0.0.1",
                                        "RedrawPanelRow 10.0.0.2"}));

    // The ends: success, error with its message, a cancel re-arms.
    ASSERT_EQ(ferrow.Step(), 3);
    EXPECT_EQ(s.Flags, 15);
    // -1 stands for no open request. From here on an entry with the old number no longer matches
    // this panel.
    EXPECT_EQ(s.RequestId, -1);
    EXPECT_TRUE(s.EndDate.IsValid());
    // Success leaves the state at requested. Only the cancelled panel below goes back to assigned,
    // with flags 0, and can be confirmed again.
    EXPECT_EQ(s.State, SCHEDULE_STATE_REQUESTED);
    const CScheduleSection& failed = Panel("10.0.0.2")->Schedule;
    EXPECT_EQ(failed.Flags, 0x17);
    EXPECT_EQ(failed.Message, "Disk full");
    EXPECT_EQ(failed.RequestId, -1);
    const CScheduleSection& cancelled = Panel("@viewer-p")->Schedule;
    EXPECT_EQ(cancelled.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(cancelled.File, schedule) << "the schedule stays assigned";
    EXPECT_EQ(cancelled.Flags, 0);
    EXPECT_EQ(cancelled.RequestId, -1);

    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
    // The push side had two ended entries and the pull side one. That makes two flushes and so two
    // notices, not three.
    EXPECT_EQ(NoticesReaching(confirmNotices + 2), confirmNotices + 2)
        << "one notice per side's flush";
    // A second model reads the file back, so these checks see what was saved and not the panels in
    // memory.
    CMarvikDocModel reread;
    reread.SetWorkFolder(work);
    ASSERT_TRUE(reread.LoadScheduleCsv());
    EXPECT_EQ(reread.FindPanel("10.0.0.1")->Schedule.Flags, 15);
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Message, "Disk full");
    EXPECT_EQ(reread.FindPanel("@viewer-p")->Schedule.State, SCHEDULE_STATE_ASSIGNED);

    // Nothing changed: nothing is logged, deleted, posted or saved.
    const size_t notices = Notices();
    // With the file gone, a save by the next call would show as a new file.
    std::remove((work + "/Schedule.csv").c_str());
    status.OnReserveStatusChanged();
    EXPECT_FALSE(os::PathExists(work + "/Schedule.csv"));
    EXPECT_EQ(Notices(), notices);
}

TEST_F(StatusUpdates, AnIdentifierMatchesEveryPanelOfItsSideOnlyAndUnknownOnesAreDeleted) {
    ConfirmSchedules({"10.0.0.1", "@viewer-p"});
    const int id = Panel("10.0.0.1")->Schedule.RequestId;
    // A second push panel and a pull panel that hold the same identifier (a
    // state file from elsewhere).
    Panel("10.0.0.2")->Schedule.RequestId = id;
    // 3 is how a confirmed request waits, so this panel can follow the real owner of the
    // identifier to 7.
    Panel("10.0.0.2")->Schedule.Flags = 3;
    // Kept before it is overwritten: the pull entry still stands in the store under this number.
    const int pullId = Panel("@viewer-p")->Schedule.RequestId;
    Panel("@viewer-p")->Schedule.RequestId = id;
    ferrow.Step();
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.Flags, 7);
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.Flags, 7);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Flags, 3);
    // The pull entry no panel holds now: deleted as unknown.
    EXPECT_TRUE(Reserves(1).empty());
    QVXDIST_RESERVE_DATA r{};
    EXPECT_EQ(QVXDIST_FindReserveData(1, pullId, &r), 0);
    // The push entry has only started and panels hold it, so it has to stay until its end has been
    // taken over.
    EXPECT_EQ(Reserves(0).size(), 1u);
}

// A stop command is assigned like an interrupt but travels as a command, so `Interrupt` holds an
// identifier of the command list. Matching by number alone would let an interrupt entry with the
// same number end it.
TEST_F(StatusUpdates, StopCommandsAreEndedByCommandRecordsOnly) {
    CAssignments::AssignInterrupt(Panel("10.0.0.1"), "Program stop command", "%PROGRAM_STOP%");
    CInterruptOptions options;
    interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1"}), options);
    const int commandId = Panel("10.0.0.1")->Interrupt.RequestId;
    ASSERT_EQ(Commands(0).size(), 1u);

    // An interrupt entry that carries the stop command's identifier is held
    // by no section: logged and deleted as an interrupt.
    QVXDIST_INTERRUPT_DATA alien{};
    alien.Id = commandId;
    alien.Status = QVXDIST_STATUS_SUCCESS;
    bool fetched = false;
    CStatusApi api = CStatusApi::Store();
    // Offers one changed entry on the push side, once. It counts as fetched only when it is copied
    // out, so a call that merely asks for the number, without a buffer, does not use it up. After
    // the copy the answer is 0.
    api.GetChangedInterruptArray = [&](int side, QVXDIST_INTERRUPT_DATA* out, int max) {
        if (side != 0 || fetched)
            return 0;
        if (out && max >= 1) {
            *out = alien;
            fetched = true;
        }
        return 1;
    };
    status.SetApi(api);
    std::vector<std::string> deleted;
    CMessageQueue::DistApi dist = CMessageQueue::StoreApi();
    // Notes each delete as side and identifier instead of passing it to the store.
    dist.DeleteInterruptArray = [&](int side, int32_t* ids, int count) {
        for (int i = 0; i < count; ++i) {
            deleted.push_back(std::to_string(side) + ":" + std::to_string(ids[i]));
        }
        return 1;
    };
    model.RequestQueue.SetDistApi(dist);
    // The handler flushes its own deletes: the recorder has the entry although the test calls no
    // flush.
    status.OnInterruptStatusChanged();
    EXPECT_EQ(deleted, std::vector<std::string>{"0:" + std::to_string(commandId)});
    EXPECT_EQ(Panel("10.0.0.1")->Interrupt.RequestId, commandId) << "not matched";
    EXPECT_EQ(Panel("10.0.0.1")->Interrupt.Flags, DIST_FLAG_REQUESTED);
    // The store's functions go back in before the fake runs on, since the command entry has to be
    // fetched from the store and deleted there.
    status.SetApi(CStatusApi::Store());
    model.RequestQueue.SetDistApi(CMessageQueue::StoreApi());

    // The command entry ends the section by the stop rule.
    ferrow.RunUntilSettled();
    const CDistSection& stop = Panel("10.0.0.1")->Interrupt;
    // 0x0D is 1 from the request, 4 for the start and 8 for the success. The saved row below shows
    // the same value as 13.
    EXPECT_EQ(stop.Flags, 0x0D);
    EXPECT_EQ(stop.RequestId, -1);
    EXPECT_TRUE(Commands(0).empty());
    EXPECT_EQ(testsupport::ReadFile(work + "/Interrupt.csv").rfind("10.0.0.1,13,-1,", 0), 0u);

    // With automatic status checking on, a command message ends with the
    // chart's pull watch pass.
    model.GeneralSettings.AutoWatch = 1;
    // The command list is empty by now, so the watch pass runs even when the handler finds no
    // change.
    status.OnCommandStatusChanged();
    EXPECT_EQ(chart.calls.back(), "OnTimerPanelWatchPull");
}

// The script names panels and not requests, so one line decides both the telop and the updater of
// its panel.
TEST_F(StatusUpdates, TelopsAndUpdatersFollowTheInterruptRule) {
    ferrow.LoadScript("10.0.0.2 ERROR No space\n@viewer-p CANCELED\n", nullptr);
    for (const char* key : {"10.0.0.1", "10.0.0.2", "@viewer-p"}) {
        CAssignments::AssignTelop(Panel(key), "Alert", telop);
        CAssignments::AssignUpdater(Panel(key), "v2", updater, UPDATER_KIND_VIEWER_UPDATE);
    }
    interrupts.ConfirmTelopBatch(Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}));
    interrupts.ConfirmUpdaterBatch(Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}));
    chart.viewMode = VIEWMODE_UPDATER;
    ferrow.RunUntilSettled();
    for (CDistSection* s : {&Panel("10.0.0.1")->Telop, &Panel("10.0.0.1")->Updater}) {
        EXPECT_EQ(s->Flags, 0x0D);
        EXPECT_EQ(s->RequestId, -1);
    }
    EXPECT_EQ(Panel("10.0.0.2")->Updater.Message, "No space");
    // 21 is 1 from the request, 4 for the start and 16 for the error, where the success above
    // ended with 8 in place of 16.
    EXPECT_EQ(Panel("10.0.0.2")->Telop.Flags, 0x15);
    EXPECT_EQ(Panel("@viewer-p")->Updater.Flags, 0);
    EXPECT_EQ(Panel("@viewer-p")->Updater.File, updater) << "a cancel keeps the assignment";
    EXPECT_TRUE(Interrupts(0).empty());
    EXPECT_TRUE(Interrupts(1).empty());
    // Only the updater view repaints, once per panel and step.
    for (const std::string& call : chart.calls) {
        EXPECT_EQ(call.rfind("RedrawPanelRow ", 0), 0u);
    }
    // Three panels times two steps, start and end, gives 6. The telops change in the same steps,
    // but the updater view does not show them. Repainting for them too would give 12.
    EXPECT_EQ(chart.calls.size(), 6u);
    EXPECT_NE(testsupport::ReadFile(work + "/Telop.csv").find("No space"), std::string::npos);
}

// The command sections' rules, each on a command record built here.
TEST_F(StatusUpdates, WatchControlAndDataRequestRules) {
    CPanelStatus& pull = *Panel("@viewer-p");
    CPanelStatus& push = *Panel("10.0.0.1");
    QVXDIST_COMMAND_DATA r{};
    // The results are dated from the record and not from the clock, so this date has to come back
    // in `LastWatchDate`.
    r.EndDate = {2026, 3, 2, 10, 0, 0};

    // Watch: success keeps the title and flags; error with the viewer's answer.
    push.WatchRequestId = 41;
    push.WatchState = COMMAND_STATE_RUNNING;
    push.WatchTitle = "Status";
    push.WatchFlags = 5;
    push.FilesFolder = work + "/Files/10.0.0.1";
    CreateFolderPath(push.FilesFolder);
    // The first two have names that a watch result clears away; the third has one it must leave
    // alone.
    testsupport::WriteFile(push.FilesFolder + "/ipconfig.txt", "x");
    testsupport::WriteFile(push.FilesFolder + "/EVENTLOG.CAB", "x");
    testsupport::WriteFile(push.FilesFolder + "/keep.txt", "x");
    int saveWatch = 0, saveWatchPull = 0;
    r.Status = QVXDIST_STATUS_SUCCESS;
    // Called on a record directly, with no store between. The last two arguments come back as
    // marks that a state file has to be saved. A push panel raises neither, and the pull panel
    // further down raises the second.
    status.ApplyWatchResult(&push, r, &saveWatch, &saveWatchPull);
    EXPECT_EQ(push.WatchResultValid, 1);
    EXPECT_EQ(push.LastWatchDate, os::DateTime(2026, 3, 2, 10, 0, 0));
    EXPECT_EQ(push.WatchRequestId, -1);
    EXPECT_EQ(push.WatchTitle, "Status");
    EXPECT_EQ(push.WatchFlags, 5);
    EXPECT_FALSE(os::PathExists(push.FilesFolder + "/ipconfig.txt"));
    EXPECT_FALSE(os::PathExists(push.FilesFolder + "/EVENTLOG.CAB")) << "names match in any case";
    EXPECT_TRUE(os::PathExists(push.FilesFolder + "/keep.txt"));
    EXPECT_EQ(saveWatch + saveWatchPull, 0) << "a push panel's report is not a state file";

    pull.WatchRequestId = 42;
    pull.WatchState = COMMAND_STATE_RUNNING;
    r.Status = QVXDIST_STATUS_ERROR;
    // Because the viewer itself answered, the failed watch still leaves a valid result: the state
    // is failed and `WatchResultValid` is 1.
    r.ViewerAnswered = 1;
    qvxdist::SetTextCut(r.Message, "Timed out");
    status.ApplyWatchResult(&pull, r, &saveWatch, &saveWatchPull);
    EXPECT_EQ(pull.WatchState, COMMAND_STATE_FAILED);
    EXPECT_EQ(pull.WatchMessage, "Timed out");
    EXPECT_EQ(pull.WatchResultValid, 1);
    EXPECT_EQ(saveWatchPull, 1);

    // Control: a reboot throws the last report away.
    pull.ControlRequestId = 43;
    pull.ControlState = COMMAND_STATE_RUNNING;
    pull.PanelModel = "LX-40";
    pull.PanelCount = 2;
    pull.FileVersion = "5.2.0.1";
    // Emptied so that the message and the `ViewerAnswered` of the watch do not carry over into the
    // control record.
    r = QVXDIST_COMMAND_DATA{};
    r.Status = QVXDIST_STATUS_SUCCESS;
    r.CommandClass = 3;
    r.Kind = 2;
    r.EndDate = {2026, 3, 2, 11, 0, 0};
    int saveControl = 0;
    status.ApplyControlResult(&pull, r, &saveControl);
    EXPECT_EQ(pull.ControlRequestId, -1);
    EXPECT_EQ(pull.ControlDate, os::DateTime(2026, 3, 2, 11, 0, 0));
    EXPECT_EQ(pull.PanelModel, "");
    EXPECT_EQ(pull.FileVersion, "");
    EXPECT_EQ(pull.PanelCount, 0);
    // The watch just above left this at 1, so the 0 shows a reset and not a starting value.
    EXPECT_EQ(pull.WatchResultValid, 0);
    EXPECT_EQ(saveControl, 1);

    // Data request: no Schedule.cab empties the result; an empty result
    // folder makes and deletes nothing and counts as failed.
    pull.DataRequestId = 44;
    pull.DataRequestState = COMMAND_STATE_RUNNING;
    pull.DataRequestFolder = work + "/fromviewer/viewer-p";
    // An old value, so that the empty result below is one that was cleared.
    pull.DataRequestResult = "old";
    int saveCab = 0;
    // `r` is still the successful record of the control. Success without a cabinet closes the
    // request with state none, not failed, and the schedule folder is made all the same.
    status.ApplyScheduleFetchResult(&pull, r, &saveCab);
    EXPECT_EQ(pull.DataRequestResult, "");
    EXPECT_EQ(pull.DataRequestId, -1);
    EXPECT_EQ(pull.DataRequestState, COMMAND_STATE_NONE);
    EXPECT_TRUE(os::IsFolder(pull.DataRequestFolder + "/schedule"));
    EXPECT_EQ(saveCab, 1);

    pull.DataRequestId = 45;
    pull.DataRequestState = COMMAND_STATE_RUNNING;
    // `/schedule` joined to an empty folder would be a path at the root of the disk. The request
    // is still closed, so the panel does not wait for ever, and the refusal goes to the day log.
    pull.DataRequestFolder.clear();
    status.ApplyScheduleFetchResult(&pull, r, &saveCab);
    EXPECT_EQ(pull.DataRequestState, COMMAND_STATE_FAILED);
    EXPECT_EQ(pull.DataRequestId, -1);
    EXPECT_NE(DayLogErrors().find("not inside the work folder"), std::string::npos);
}

TEST_F(StatusUpdates, AFetchedScheduleIsUnpackedAndHostileHostKeysNameNoFolder) {
    CPanelStatus& pull = *Panel("@viewer-p");
    // The viewer's cabinet, made from a folder with one schedule file.
    const std::string made = data + "/made";
    CreateFolderPath(made);
    testsupport::WriteFile(made + "/Schedule_0001.csv", "x");
    const std::string viewerFolder = dist + "/@viewer-p";
    CreateFolderPath(viewerFolder);
    // The cabinet lies in a folder named after the viewer's key. The key thus becomes part of a
    // path, which is why the rule for keys is checked in the same test.
    ASSERT_TRUE(CPackageBuilder::DatabaseApi().CreateCabinet(viewerFolder + "/Schedule.cab", made));

    QVXDIST_COMMAND_DATA r{};
    r.Status = QVXDIST_STATUS_SUCCESS;
    r.EndDate = {2026, 3, 2, 12, 0, 0};
    pull.DataRequestId = 50;
    pull.DataRequestFolder = work + "/fromviewer/viewer-p";
    int save = 0;
    status.ApplyScheduleFetchResult(&pull, r, &save);
    // The result names the unpacked file itself and not the folder it lies in.
    EXPECT_EQ(pull.DataRequestResult, pull.DataRequestFolder + "/schedule/Schedule_0001.csv");
    EXPECT_EQ(pull.DataRequestDate, os::DateTime(2026, 3, 2, 12, 0, 0));
    // Removed once unpacked, so the next data request cannot take the old cabinet for its own.
    EXPECT_FALSE(os::PathExists(viewerFolder + "/Schedule.cab"));

    // Only the first key may name a folder. The others climb out of the parent folder, have no
    // name after the `@`, hold a line break, lack the `@` or hold a colon.
    const struct {
        const char* key;
        bool viewerId;
    } keys[] = {{"@viewer-p", true}, {"@../x", false},  {"@", false},
                {"@a\nb", false},    {"viewer", false}, {"@a:b", false}};
    for (const auto& k : keys) {
        EXPECT_EQ(IsViewerIdKey(k.key), k.viewerId) << k.key;
    }
}

// The order matters because the store is the only other place a result is kept: if an entry were
// deleted before the save, a stop in between would lose the result.
TEST_F(StatusUpdates, TheRefreshClosesVanishedRequestsAndSavesBeforeAnyDelete) {
    ferrow.SetStatusNotifier(nullptr);  // no status messages: only the refresh
    ConfirmSchedules({"10.0.0.1", "10.0.0.2"});
    ferrow.Step();  // both COMMUNICATING, not yet fetched
    CPanelStatus& gone = *Panel("10.0.0.2");
    const int goneId = gone.Schedule.RequestId;
    int32_t ids[] = {goneId};
    // Takes the entry out of the store without telling the model. The panel still waits at 3,
    // because no message brought it the start.
    QVXDIST_DeleteReserveArray(0, ids, 1);
    Panel("@viewer-p")->Schedule.RequestId = 99;  // ended: flags 8 are not asked
    Panel("@viewer-p")->Schedule.Flags = DIST_FLAG_FINISHED;
    Panel("@viewer-p")->ControlRequestId = 98;  // control state 8 is asked
    Panel("@viewer-p")->ControlState = COMMAND_STATE_FINISHED;

    status.RefreshReserveStatus();
    status.RefreshCommandStatus();
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.Flags, 7);
    EXPECT_EQ(gone.Schedule.Flags, 0x17);
    EXPECT_EQ(gone.Schedule.RequestId, -1);
    EXPECT_EQ(gone.Schedule.Message,
              "Distribution result cannot be retrieved. PC power may have been OFF during data "
              "distribution.");
    // The store has no entry 99 either. Had it been asked for, the panel would have been closed
    // with -1 like 10.0.0.2.
    EXPECT_EQ(Panel("@viewer-p")->Schedule.RequestId, 99);
    EXPECT_EQ(Panel("@viewer-p")->ControlState, COMMAND_STATE_FAILED);
    EXPECT_EQ(Panel("@viewer-p")->ControlMessage, "Communication result cannot be received.");
    CMarvikDocModel reread;
    reread.SetWorkFolder(work);
    // Read before the test flushes a delete, so the failed result is on disk while the queue is
    // still untouched.
    ASSERT_TRUE(reread.LoadScheduleCsv());
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Flags, 0x17) << "saved by the refresh";
    // The 16 in the row is the failed control state, and the -1 its closed identifier.
    EXPECT_EQ(testsupport::ReadFile(work + "/ControlPull.csv").rfind("@viewer-p,16,-1,", 0), 0u);

    // Ended meanwhile: the refresh queues the Delete, the caller flushes it.
    ferrow.Step();
    status.RefreshReserveStatus();
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.Flags, 15);
    EXPECT_EQ(Reserves(0).size(), 1u) << "not flushed by the refresh";
    model.RequestQueue.FlushDeleteReserve(CMessageQueue::kNoNotice);
    EXPECT_TRUE(Reserves(0).empty());
}

// Every case runs the same four cancels. Two go out as plain requests, the third asks and is
// answered Cancel, and the fourth asks again, is answered Ok and forces.
TEST_F(StatusUpdates, TheThirdCancelAsksAndOkForcesWhileCancelKeepsTheRequest) {
    // What differs between the kinds: how to open a request with identifier 7, which cancel to
    // call, where the identifier is kept, which text is asked and whether the command list carries
    // it.
    struct Case {
        const char* name;
        std::function<void(CPanelStatus&)> arm;
        std::function<void(CPanelStatus*)> cancel;
        std::function<int(const CPanelStatus&)> id;
        int text;
        bool commandList;
    };
    // The telop case asks the same text as the schedule, 595, but its file is a stop command, so
    // its cancels belong to the command list and not to the interrupts.
    const Case cases[] = {
        {"schedule",
         [](CPanelStatus& p) {
             p.Schedule.RequestId = 7;
             p.Schedule.State = SCHEDULE_STATE_REQUESTED;
         },
         [&](CPanelStatus* p) { cancels.CancelSchedule(p); },
         [](const CPanelStatus& p) { return p.Schedule.RequestId; }, 595, false},
        {"scroll message stop",
         [](CPanelStatus& p) {
             p.Telop.File = "%TELOP_STOP%";
             p.Telop.RequestId = 7;
         },
         [&](CPanelStatus* p) { cancels.CancelTelop(p); },
         [](const CPanelStatus& p) { return p.Telop.RequestId; }, 595, true},
        {"watch",
         [](CPanelStatus& p) {
             p.WatchRequestId = 7;
             p.WatchState = COMMAND_STATE_RUNNING;
             p.LogRequestState = 1;
         },
         [&](CPanelStatus* p) { cancels.CancelWatchAndControl(p); },
         [](const CPanelStatus& p) { return p.WatchRequestId; }, 596, true},
        {"data request", [](CPanelStatus& p) { p.DataRequestId = 7; },
         [&](CPanelStatus* p) { cancels.CancelDataRequest(p); },
         [](const CPanelStatus& p) { return p.DataRequestId; }, 598, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> forced;
        CStatusApi api = CStatusApi::Store();
        api.ForceCancelReserveData = [&](int side, int32_t id) {
            forced.push_back("reserve " + std::to_string(side) + " " + std::to_string(id));
            return 1;
        };
        api.ForceCancelCommandData = [&](int side, int32_t id) {
            forced.push_back("command " + std::to_string(side) + " " + std::to_string(id));
            return 1;
        };
        api.ForceCancelInterruptData = [&](int side, int32_t id) {
            forced.push_back("interrupt " + std::to_string(side) + " " + std::to_string(id));
            return 1;
        };
        cancels.SetApi(api);
        std::vector<std::string> sent;
        CMessageQueue::DistApi dist = CMessageQueue::StoreApi();
        // Makes a recorder for one list. `list` is captured by value because the parameter is gone
        // once the outer call returns, while `sent` lives as long as the pass and is taken by
        // reference.
        auto record = [&](const char* list) {
            return [&, list](int, int32_t* ids, int count) {
                for (int i = 0; i < count; ++i)
                    sent.push_back(list + std::to_string(ids[i]));
                return 1;
            };
        };
        dist.CancelReserveArray = record("reserve ");
        dist.CancelCommandArray = record("command ");
        dist.CancelInterruptArray = record("interrupt ");
        model.RequestQueue.SetDistApi(dist);

        // The cases share this panel. Each one ends with its identifier at -1 and the tries at 0,
        // so the next counts its cancels from the start.
        CPanelStatus& p = *Panel("10.0.0.1");
        c.arm(p);
        // The prompt keeps its questions from one case to the next, so they are counted from here.
        const size_t asked = prompt.Asked().size();
        // Flushes all three lists, so a cancel queued in the wrong one shows up in `sent` under
        // the wrong name.
        auto flush = [&] {
            model.RequestQueue.FlushCancelReserve(CMessageQueue::kNoNotice);
            model.RequestQueue.FlushCancelInterrupt(CMessageQueue::kNoNotice);
            model.RequestQueue.FlushCancelCommand(CMessageQueue::kNoNotice);
        };
        c.cancel(&p);
        c.cancel(&p);
        flush();
        const std::string list = c.commandList                       ? "command "
                                 : std::string(c.name) == "schedule" ? "reserve "
                                                                     : "interrupt ";
        // The second cancel queues the identifier again and is not dropped as a duplicate, hence 7
        // twice.
        EXPECT_EQ(sent, (std::vector<std::string>{list + "7", list + "7"}));
        EXPECT_EQ(prompt.Asked().size(), asked);

        // The question is asked inside the cancel call, so its answer has to be waiting
        // beforehand.
        prompt.Push(prompt::Answer::Cancel);
        c.cancel(&p);
        ASSERT_EQ(prompt.Asked().size(), asked + 1);
        EXPECT_EQ(prompt.Asked().back().stringId, c.text);
        EXPECT_EQ(c.id(p), 7) << "Cancel keeps the request";
        EXPECT_TRUE(forced.empty());

        prompt.Push(prompt::Answer::Ok);
        c.cancel(&p);
        EXPECT_EQ(prompt.Asked().size(), asked + 2) << "the fourth asks again";
        const std::string forcedList = list == "reserve " ? "reserve " : list;
        // The 0 is the side of the push panel, the 7 its identifier.
        EXPECT_EQ(forced, (std::vector<std::string>{forcedList + "0 7"}));
        EXPECT_EQ(c.id(p), -1);
        flush();
        EXPECT_EQ(sent.size(), 2u) << "nothing queued by the forced cancel";
        // A sum of 0 means that no counter is left raised, so a new request gets its two plain
        // cancels before the question comes again.
        EXPECT_EQ(p.ScheduleCancelTries + p.TelopCancelTries + p.WatchCancelTries +
                      p.DataRequestCancelTries,
                  0);
        EXPECT_EQ(p.Schedule.State == SCHEDULE_STATE_REQUESTED, false);
        // The watch case set this to 1. Forcing the watch also gives up the log request that goes
        // with it.
        EXPECT_EQ(p.LogRequestState, 0);
    }
}

TEST_F(StatusUpdates, ARequestThatEndsOrAPanelThatGoesWhileTheQuestionIsOpenIsNotForced) {
    for (bool panelGoes : {false, true}) {
        SCOPED_TRACE(panelGoes ? "panel removed" : "request ended");
        Rebuild();
        CPanelStatus& p = *Panel("10.0.0.1");
        p.Schedule.RequestId = 7;
        p.Schedule.Flags = 3;
        // Two tries are already counted, so the single cancel below is the third and opens the
        // question.
        p.ScheduleCancelTries = 2;
        int forced = 0;
        CStatusApi api = CStatusApi::Store();
        api.ForceCancelReserveData = [&](int, int32_t) { return ++forced; };
        cancels.SetApi(api);
        // The success arrives, or the panel is deleted, while the box is
        // open; then OK.
        struct Meanwhile : prompt::Prompt {
            std::function<void()> happen;
            // Changes the model in the middle of `CancelSchedule`, between its question and the
            // answer.
            prompt::Answer Ask(const prompt::Request&) override {
                happen();
                return prompt::Answer::Ok;
            }
        } meanwhile;
        meanwhile.happen = [&] {
            if (panelGoes) {
                // After this rebuild `p` refers to a panel that is gone. The cancel has to look
                // the panel up again after the answer, and the check of `p` below is left out in
                // this pass.
                items.erase(items.begin());
                Rebuild();
            } else {
                p.Schedule.RequestId = -1;
                p.Schedule.Flags = 15;
            }
        };
        model.SetPrompt(&meanwhile);
        cancels.CancelSchedule(&p);
        // `meanwhile` ends with this pass, so the fixture's prompt goes back in right after the
        // call.
        model.SetPrompt(&prompt);
        EXPECT_EQ(forced, 0);
        if (!panelGoes) {
            EXPECT_EQ(p.Schedule.Flags, 15);
        }
    }
}

TEST_F(StatusUpdates, WholePanelAndAllPanelCancels) {
    CPanelStatus& p = *Panel("@viewer-p");
    p.AutoWatch = 1;
    p.Schedule.RequestId = 1;
    p.Schedule.State = SCHEDULE_STATE_REQUESTED;
    // A stop command, so this cancel goes to the command list, while the updater's goes to the
    // interrupts.
    p.Interrupt.File = "%PROGRAM_STOP%";
    p.Interrupt.RequestId = 2;
    p.Updater.RequestId = 3;
    p.WatchRequestId = 4;
    p.LogRequestState = 1;
    std::vector<std::string> forced;
    CStatusApi api = CStatusApi::Store();
    auto record = [&](const char* kind) {
        return [&, kind](int side, int32_t id) {
            forced.push_back(std::string(kind) + std::to_string(side) + ":" + std::to_string(id));
            return 1;
        };
    };
    api.ForceCancelReserveData = record("reserve ");
    api.ForceCancelInterruptData = record("interrupt ");
    api.ForceCancelCommandData = record("command ");
    cancels.SetApi(api);
    const size_t notices = Notices();
    // A key that no panel has forces nothing.
    cancels.CancelForceAll("nobody");
    EXPECT_TRUE(forced.empty());
    cancels.CancelForceAll("@viewer-p");
    // The order is schedule, interrupt, updater, watch. The 1 before the colon is the pull side.
    EXPECT_EQ(forced, (std::vector<std::string>{"reserve 1:1", "command 1:2", "interrupt 1:3",
                                                "command 1:4"}));
    EXPECT_EQ(p.AutoWatch, 0);
    EXPECT_EQ(p.Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(p.LogRequestState, 0);
    EXPECT_EQ(p.Interrupt.RequestId + p.Updater.RequestId + p.WatchRequestId, -3);
    // Four forced cancels, but a single notice for the whole panel.
    EXPECT_EQ(NoticesReaching(notices + 1), notices + 1);

    // Closing with no open push command sends nothing and succeeds.
    int cancelCalls = 0;
    CMessageQueue::DistApi dist = CMessageQueue::StoreApi();
    // `cancelCalls` adds up identifiers, not calls. The answer is written into the caller's array,
    // where -1 marks an identifier as cancelled.
    dist.CancelCommandArray = [&](int, int32_t* ids, int count) {
        cancelCalls += count;
        std::fill(ids, ids + count, -1);  // every one cancelled
        return 1;
    };
    model.RequestQueue.SetDistApi(dist);
    Panel("@viewer-p")->ControlRequestId = 5;  // pull panels keep theirs
    Panel("10.0.0.2")->WatchRequestId = 6;
    // A finished watch is not open, so the 6 is not sent. With the 5 of the pull panel left out as
    // well, there is nothing to send.
    Panel("10.0.0.2")->WatchState = COMMAND_STATE_FINISHED;
    EXPECT_NE(cancels.CancelAllPanelCommands(), 0);
    EXPECT_EQ(cancelCalls, 0);
    EXPECT_EQ(Notices(), notices + 1);
    Panel("10.0.0.1")->ControlRequestId = 8;
    EXPECT_NE(cancels.CancelAllPanelCommands(), 0);
    EXPECT_EQ(cancelCalls, 1);

    // Running watches: push queued and kept, pull queued and reset.
    Panel("10.0.0.1")->WatchRequestId = 9;
    Panel("10.0.0.1")->WatchState = COMMAND_STATE_RUNNING;
    Panel("@viewer-p")->WatchRequestId = 10;
    Panel("@viewer-p")->WatchState = COMMAND_STATE_RUNNING;
    Panel("@viewer-p")->LogRequestState = 1;
    cancels.CancelAllPanelWatches();
    model.RequestQueue.FlushCancelCommand(0);
    EXPECT_EQ(cancelCalls, 3);
    // The push panel keeps its identifier, so the end of its entry can still be matched; the pull
    // panel is reset at once.
    EXPECT_EQ(Panel("10.0.0.1")->WatchRequestId, 9);
    EXPECT_EQ(Panel("@viewer-p")->WatchRequestId, -1);
    EXPECT_EQ(Panel("@viewer-p")->LogRequestState, 0);
}

}  // namespace
