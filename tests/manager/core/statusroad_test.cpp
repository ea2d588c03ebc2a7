// The road of requests across processes without a display: the test plays
// the manager's main window (its class registered, 0x537 handed to the
// document's status updates), confirms through the batch functions or the
// panel commands, and the stand-in distributor program ends the requests
// over the shared store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cab/cab.h"
#include "manager/core/panelcommands.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewerfiles.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "package_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the distributor program for each test and closes it afterwards. Derived fixtures change
// its behaviour through Script and MoreOptions, which SetUp calls once, before the program is
// started.
class StatusRoad : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        // The manager's window is registered before the distributor starts, so a message the
        // distributor sends finds a receiver from the beginning.
        ASSERT_TRUE(RegisterAsManagerWindow(manager, status));
        log = data + "/ferrow.log";
        const std::string script = data + "/ferrow-script.txt";
        testsupport::WriteFile(script, Script());
        std::vector<std::string> args = {testsupport::HelperPath("fake_ferrow"),
                                         "--script",
                                         script,
                                         "--log",
                                         log,
                                         "--lifetime-ms",
                                         "60000"};
        // This call reaches the override of a derived fixture, so whatever that override reads
        // must be set before StatusRoad::SetUp runs.
        for (std::string& option : MoreOptions()) {
            args.push_back(std::move(option));
        }
        const pid_t pid = os::SpawnProcess(args);
        ASSERT_GT(pid, 0);
        // A started process has no window yet. The loop looks for it every 20 ms for up to 10
        // seconds, and the check after the loop tells success from a timeout.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && !os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            usleep(20000);
        }
        ASSERT_TRUE(os::FindWindowByClass(CMessageQueue::kFerrowClassName));
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that failed halfway, when there may be no distributor
        // window to close.
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0);
        }
        PackageFixture::TearDown();
    }

    virtual std::string Script() const {
        return "10.0.0.2 ERROR Disk full\n@viewer-p CANCELED\n* SUCCESS\n";
    }
    virtual std::vector<std::string> MoreOptions() const { return {}; }

    // Handles the distributor's messages until every listed section ended.
    bool PumpUntil(const std::function<bool()>& done) {
        // The messages are handled in slices of 50 ms, so the condition is tested often and a lost
        // message costs at most about 20 seconds instead of hanging the test.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && !done()) {
            manager.Pump(50);
        }
        manager.Pump(300);  // nothing further may come
        // The condition is evaluated again after the last pump, so a late message that undoes the
        // expected state makes the test fail.
        return done();
    }

    // The 0x536 notices the distributor received.
    size_t Notices() const {
        const std::string text = testsupport::ReadFile(log);
        size_t n = 0;
        // The log holds message numbers in decimal: 0x536 is 5 * 256 + 54 = 1334.
        for (size_t at = text.find("received 1334"); at != std::string::npos;
             at = text.find("received 1334", at + 1)) {
            ++n;
        }
        return n;
    }

    // Declared before the endpoint, so it is destroyed after it. The endpoint hands messages to
    // this object and must not outlive it.
    CDistributionStatus status{model};
    os::MessageEndpoint manager;
    std::string log;
};

// One confirm covers three panels with three different outcomes, so a result that lands on the
// wrong panel is noticed.
TEST_F(StatusRoad, SchedulesEndInSuccessErrorAndCancelOverTheSharedStore) {
    for (const char* key : {"10.0.0.1", "10.0.0.2", "@viewer-p"}) {
        CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
    }
    ASSERT_EQ(
        schedules
            .ConfirmScheduleBatch(Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}), CScheduleOptions())
            .Queued,
        3);
    // A request id of -1 marks a request as ended, whatever its outcome. The flags and the state
    // checked below tell the outcomes apart.
    ASSERT_TRUE(PumpUntil([&] {
        return Panel("10.0.0.1")->Schedule.RequestId == -1 &&
               Panel("10.0.0.2")->Schedule.RequestId == -1 &&
               Panel("@viewer-p")->Schedule.RequestId == -1;
    })) << testsupport::ReadFile(log);

    // A second model reads the file from disk, which shows that the results were saved and not
    // just changed in memory.
    CMarvikDocModel reread;
    reread.SetWorkFolder(work);
    ASSERT_TRUE(reread.LoadScheduleCsv());
    // Success and error share the value 7 and differ in the bit added to it: 15 is 7 + 8, and 0x17
    // is 7 + 16.
    EXPECT_EQ(reread.FindPanel("10.0.0.1")->Schedule.Flags, 15);
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Flags, 0x17);
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Message, "Disk full");
    // A cancelled request puts the panel back to assigned with no flags, so the schedule is still
    // there to be confirmed again.
    EXPECT_EQ(reread.FindPanel("@viewer-p")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(reread.FindPanel("@viewer-p")->Schedule.Flags, 0);
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
    // The confirm's flush, then one Delete flush per side.
    EXPECT_EQ(Notices(), 3u) << testsupport::ReadFile(log);
}

TEST_F(StatusRoad, BreakInScrollMessageUpdateAndStopCommandEndTheSameWay) {
    CAssignments::AssignInterrupt(Panel("10.0.0.1"), "Breakin", breakIn);
    // This names a command in percent signs instead of a package. It travels as an interrupt, and
    // its file text must survive the cancel below.
    CAssignments::AssignInterrupt(Panel("@viewer-p"), "Program stop command", "%PROGRAM_STOP%");
    CAssignments::AssignTelop(Panel("10.0.0.2"), "Alert", telop);
    CAssignments::AssignUpdater(Panel("10.0.0.1"), "v2", updater, UPDATER_KIND_VIEWER_UPDATE);
    interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1", "@viewer-p"}), CInterruptOptions());
    interrupts.ConfirmTelopBatch(Panels({"10.0.0.2"}));
    interrupts.ConfirmUpdaterBatch(Panels({"10.0.0.1"}));
    ASSERT_TRUE(PumpUntil([&] {
        return Panel("10.0.0.1")->Interrupt.RequestId == -1 &&
               Panel("@viewer-p")->Interrupt.RequestId == -1 &&
               Panel("10.0.0.2")->Telop.RequestId == -1 &&
               Panel("10.0.0.1")->Updater.RequestId == -1;
    })) << testsupport::ReadFile(log);
    // The mask removes the bits of earlier steps. Comparing the rest with the finished bit also
    // rules out the other ways a request can end.
    EXPECT_EQ(Panel("10.0.0.1")->Interrupt.Flags & DIST_FLAGS_ENDED, DIST_FLAG_FINISHED);
    EXPECT_EQ(Panel("10.0.0.1")->Updater.Flags & DIST_FLAGS_ENDED, DIST_FLAG_FINISHED);
    EXPECT_EQ(Panel("10.0.0.2")->Telop.Message, "Disk full");
    EXPECT_EQ(Panel("@viewer-p")->Interrupt.Flags, 0) << "the cancelled stop is reset";
    EXPECT_EQ(Panel("@viewer-p")->Interrupt.File, "%PROGRAM_STOP%");
    EXPECT_TRUE(Interrupts(0).empty());
    EXPECT_TRUE(Commands(1).empty());
    EXPECT_NE(testsupport::ReadFile(work + "/Telop.csv").find("Disk full"), std::string::npos);
    // The line begins with the key, the flags and the request id, so 13 = 8 + 4 + 1 and the ended
    // id -1 must both have reached the file.
    EXPECT_NE(testsupport::ReadFile(work + "/Updater.csv").find("10.0.0.1,13,-1,"),
              std::string::npos);
}

// A status watch and a log request of a push and a pull panel: the
// distributor leaves the viewer's files where it would, the command's result
// folder (push) or the viewer's folder of the viewer status folder (pull).
class ViewerFilesRoad : public StatusRoad {
protected:
    // The folders and files are prepared before StatusRoad::SetUp, because that call starts the
    // distributor with these two paths as options. The program object is therefore used before the
    // base fixture's SetUp has run.
    void SetUp() override {
        viewerStatus = program.DataFolder() + "/www/status";
        fixtures = program.DataFolder() + "/fixtures";
        CreateFolderPath(fixtures + "/watch");
        testsupport::WriteFile(fixtures + "/watch/OnAirProgram.ini",
                               "[On Air]\r\nProgram=Morning loop\r\n");
        testsupport::WriteFile(fixtures + "/watch/PanelStatus.ini",
                               "[Panel Control]\r\nmodel=LX\r\npower=1\r\ninput=3\r\n"
                               "signal=1080p\r\nresw=1920\r\nresh=1080\r\n");
        testsupport::WriteFile(fixtures + "/watch/SystemInformation.ini",
                               "[PhysicalMemory]\r\nTotal=8192\r\n[CPU]\r\nUsage=12\r\n");
        CreateFolderPath(fixtures + "/log");
        CreateFolderPath(fixtures + "/packed");
        testsupport::WriteFile(fixtures + "/packed/Lumelle.log", "log line");
        // The archive is built from a separate folder, so the loose Lumelle.log is not among the
        // results. A log found later must have come out of the archive.
        ASSERT_TRUE(cab::CreateFromFolder(fixtures + "/log/LumelleLog.cab", fixtures + "/packed"));
        testsupport::WriteFile(fixtures + "/log/ipconfig.txt", "IPv4 10.0.0.1");
        StatusRoad::SetUp();
        // The manager must look in the same folder that the distributor was given for the pull
        // viewers' files.
        model.HttpdSettings.ViewerStatusFolder = viewerStatus;
        model.GeneralSettings.RetrievePanelStatus = 1;
        model.GeneralSettings.RetrievePcInfo = 1;
        files.Attach(status);
    }
    std::string Script() const override { return "* SUCCESS\n"; }
    std::vector<std::string> MoreOptions() const override {
        return {"--results", fixtures, "--viewer-status", viewerStatus};
    }

    std::string viewerStatus, fixtures;
    CViewerFiles files{model};
    CPanelCommands commands{model, status};
};

TEST_F(ViewerFilesRoad, WatchAndLogResultsEndInTheReportAndTheDatedFolders) {
    CPanelStatus* push = Panel("10.0.0.1");
    CPanelStatus* pull = Panel("@viewer-p");
    for (CPanelStatus* p : {push, pull}) {
        ASSERT_EQ(commands.RequestPanelWatch(p), 1) << p->HostKey;
    }
    // Both requests are queued first and one flush follows for the two of them.
    model.RequestQueue.FlushAddCommand(0);
    ASSERT_TRUE(PumpUntil([&] {
        return (push->WatchFlags & DIST_FLAG_FINISHED) && (pull->WatchFlags & DIST_FLAG_FINISHED);
    })) << testsupport::ReadFile(log);
    for (CPanelStatus* p : {push, pull}) {
        // The wait looks at the finished bit alone, so the error bit needs a check of its own.
        EXPECT_EQ(p->WatchFlags & DIST_FLAG_ERROR, 0) << p->HostKey;
        EXPECT_EQ(p->OnAirProgram, "Morning loop") << p->HostKey;
        EXPECT_EQ(p->PanelModel, "LX") << p->HostKey;
        // The resolution is put together from two entries of PanelStatus.ini, resw 1920 and resh
        // 1080.
        EXPECT_EQ(p->PanelResolution, "1920x1080") << p->HostKey;
        EXPECT_EQ(p->MemoryTotal, "8192") << p->HostKey;
        EXPECT_EQ(p->WatchSlot, 0) << p->HostKey;
    }
    // The pull viewer's files were moved into its result folder.
    const std::string pullFolder = viewerStatus + "/@viewer-p";
    EXPECT_FALSE(os::PathExists(pullFolder + "/OnAirProgram.ini"));
    // The folder name 0 is the WatchSlot checked above: the first result of a panel goes into slot
    // 0.
    EXPECT_TRUE(os::IsRegularFile(pull->WatchFolder + "/0/OnAirProgram.ini"));

    for (CPanelStatus* p : {push, pull}) {
        ASSERT_EQ(commands.RequestLogFiles(p, LOG_ITEM_LUMELLE_LOG | LOG_ITEM_NETWORK, "Logs"), 1)
            << p->HostKey;
    }
    model.RequestQueue.FlushAddCommand(0);
    // State 1 means the request is still running. Waiting for a different state ends the loop
    // after a failure too, and the check for 0 below then reports it.
    ASSERT_TRUE(PumpUntil([&] { return push->LogRequestState != 1 && pull->LogRequestState != 1; }))
        << testsupport::ReadFile(log);
    for (CPanelStatus* p : {push, pull}) {
        EXPECT_EQ(p->LogRequestState, 0) << p->HostKey;
        // The folder name is a fixed time, 2 March 2026 at 09:05:00, so the test depends on the
        // fixture's clock and not on the real one.
        const std::string dated = p->FilesFolder + "/20260302-090500";
        EXPECT_EQ(testsupport::ReadFile(dated + "/LumelleLogs/Lumelle.log"), "log line")
            << p->HostKey;
        EXPECT_EQ(testsupport::ReadFile(dated + "/ipconfig.txt"), "IPv4 10.0.0.1") << p->HostKey;
    }
    EXPECT_FALSE(os::PathExists(pullFolder + "/ipconfig.txt"));
    // Once unpacked into LumelleLogs, the archive must not stay behind in the panel's folder.
    EXPECT_FALSE(os::PathExists(push->FilesFolder + "/LumelleLog.cab"));
}

}  // namespace
