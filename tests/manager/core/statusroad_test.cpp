// The road of requests across processes without a display: the test plays
// the manager's main window (its class registered, 0x537 handed to the
// document's status updates), confirms through the batch functions, and the
// stand-in distributor program ends the requests over the shared store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "manager/core/statusupdates.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "package_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class StatusRoad : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        os::MessageHandlers handlers;
        handlers.onMessage = [this](uint32_t message, os::WPARAM w, os::LPARAM) -> os::LRESULT {
            if (message != os::WM_DIST_STATUS_CHANGED) {
                return 0;
            }
            // What CMainFrame::OnServerStatusChanged does.
            switch (int(w & 0xFFFF)) {
                case QVXDIST_TYPE_RESERVE:
                    status.OnReserveStatusChanged();
                    break;
                case QVXDIST_TYPE_INTERRUPT:
                    status.OnInterruptStatusChanged();
                    break;
                case QVXDIST_TYPE_COMMAND:
                    status.OnCommandStatusChanged();
                    break;
                default:
                    break;
            }
            return 0;
        };
        ASSERT_TRUE(
            manager.Register("Lumelle Marvik MainWndClass", "Kolta Orvanta Marvik", handlers));
        log = data + "/ferrow.log";
        const std::string script = data + "/ferrow-script.txt";
        testsupport::WriteFile(script, "10.0.0.2 ERROR Disk full\n@viewer-p CANCELED\n* SUCCESS\n");
        const pid_t pid = os::SpawnProcess({testsupport::HelperPath("fake_ferrow"), "--script",
                                            script, "--log", log, "--lifetime-ms", "60000"});
        ASSERT_GT(pid, 0);
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && !os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            usleep(20000);
        }
        ASSERT_TRUE(os::FindWindowByClass(CMessageQueue::kFerrowClassName));
    }
    void TearDown() override {
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0);
        }
        PackageFixture::TearDown();
    }

    // Handles the distributor's messages until every listed section ended.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && !done()) {
            manager.Pump(50);
        }
        manager.Pump(300);  // nothing further may come
        return done();
    }

    // The 0x536 notices the distributor received.
    size_t Notices() const {
        const std::string text = testsupport::ReadFile(log);
        size_t n = 0;
        for (size_t at = text.find("received 1334"); at != std::string::npos;
             at = text.find("received 1334", at + 1)) {
            ++n;
        }
        return n;
    }

    CDistributionStatus status{model};
    os::MessageEndpoint manager;
    std::string log;
};

TEST_F(StatusRoad, SchedulesEndInSuccessErrorAndCancelOverTheSharedStore) {
    for (const char* key : {"10.0.0.1", "10.0.0.2", "@viewer-p"}) {
        CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
    }
    ASSERT_EQ(
        schedules
            .ConfirmScheduleBatch(Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}), CScheduleOptions())
            .Queued,
        3);
    ASSERT_TRUE(PumpUntil([&] {
        return Panel("10.0.0.1")->Schedule.RequestId == -1 &&
               Panel("10.0.0.2")->Schedule.RequestId == -1 &&
               Panel("@viewer-p")->Schedule.RequestId == -1;
    })) << testsupport::ReadFile(log);

    CMarvikDocModel reread;
    reread.SetWorkFolder(work);
    ASSERT_TRUE(reread.LoadScheduleCsv());
    EXPECT_EQ(reread.FindPanel("10.0.0.1")->Schedule.Flags, 15);
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Flags, 0x17);
    EXPECT_EQ(reread.FindPanel("10.0.0.2")->Schedule.Message, "Disk full");
    EXPECT_EQ(reread.FindPanel("@viewer-p")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(reread.FindPanel("@viewer-p")->Schedule.Flags, 0);
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
    // The confirm's flush, then one Delete flush per side.
    EXPECT_EQ(Notices(), 3u) << testsupport::ReadFile(log);
}

TEST_F(StatusRoad, BreakInScrollMessageUpdateAndStopCommandEndTheSameWay) {
    CAssignments::AssignInterrupt(Panel("10.0.0.1"), "Breakin", breakIn);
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
    EXPECT_EQ(Panel("10.0.0.1")->Interrupt.Flags & DIST_FLAGS_ENDED, DIST_FLAG_FINISHED);
    EXPECT_EQ(Panel("10.0.0.1")->Updater.Flags & DIST_FLAGS_ENDED, DIST_FLAG_FINISHED);
    EXPECT_EQ(Panel("10.0.0.2")->Telop.Message, "Disk full");
    EXPECT_EQ(Panel("@viewer-p")->Interrupt.Flags, 0) << "the cancelled stop is reset";
    EXPECT_EQ(Panel("@viewer-p")->Interrupt.File, "%PROGRAM_STOP%");
    EXPECT_TRUE(Interrupts(0).empty());
    EXPECT_TRUE(Commands(1).empty());
    EXPECT_NE(testsupport::ReadFile(work + "/Telop.csv").find("Disk full"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(work + "/Updater.csv").find("10.0.0.1,13,-1,"),
              std::string::npos);
}

}  // namespace
