// The scheduling pass and the workers on a fake clock with scripted calls.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "os/fileio.h"
#include "os/peer_windows.h"
#include "os/wm_messages.h"
#include "recorder/recorder.h"
#include "scheduler_fixture.h"

using namespace temporatest;

namespace {

// Renders the recorded calls in the order they were made, as fake time, call name and host, such
// as "09:57:00 PowerOn viewer1". The date is left out, so calls of different days can look alike
// and a test that spans midnight has to check Call::at itself.
std::vector<std::string> Timeline() {
    std::vector<std::string> out;
    for (const Call& c : g_script.calls) {
        out.push_back(Clock(c.at) + " " + c.name + " " + c.host);
    }
    return out;
}

}  // namespace

// The row asks for power on before and power off after, which spreads it over three runs: power on
// three minutes ahead of the 10:00 due time, the send at 10:00, power off at 10:03. The
// reservation spells the host in capitals, while the calls carry the key as the host table has it.
TEST(SchedulerPass, AReservationWithPowerOnFirstAndOffAfter) {
    SchedulerFixture fx;
    fx.WriteHosts({Host("viewer1")});
    const std::string package = fx.Package("show.pkg");
    fx.WriteReserves({Reserve(7, package, Local(2026, 5, 1, 10, 0), "VIEWER1", 1, 1)});
    fx.clock->now = Local(2026, 5, 1, 9, 50, 30);
    auto scheduler = fx.Make();
    scheduler->StartUp();
    fx.RunUntil(*scheduler, Local(2026, 5, 1, 10, 10));

    EXPECT_EQ(Timeline(),
              (std::vector<std::string>{"09:57:00 PowerOn viewer1", "10:00:00 SendPackage viewer1",
                                        "10:03:00 PowerOff viewer1"}));
    EXPECT_EQ(g_script.calls[1].path, package);
    // The terminal kind joins the plug-in ID and the first custom field with a colon; both are
    // empty for this host, which leaves the colon alone.
    EXPECT_EQ(g_script.calls[1].detail, ":");
    EXPECT_TRUE(scheduler->Reserves().empty());
    EXPECT_TRUE(fx.ReserveIds().empty());
    // The row has to stay in the table until its power off is done, so the power-on and send runs
    // announce nothing and just the last of the three runs reports a changed list.
    EXPECT_EQ(fx.listUpdates, 1);
    EXPECT_EQ(fx.CountLogged("Reserve process start..."), 3);
    EXPECT_TRUE(fx.Logged("Send 'POWER ON' to 'viewer1(0x00112233AABB)'..."));
    EXPECT_TRUE(fx.Logged("Send '" + package + "' to 'viewer1'..."));
    EXPECT_TRUE(fx.Logged("Sent '" + package + "' to 'viewer1'."));
    EXPECT_TRUE(fx.Logged("Send 'POWER OFF' to 'viewer1'..."));
}

// Result 0 completes the reservation, 5 is tried again until the third failure, and 1 cancels at
// once. The script answers with success when its results run out, so a fourth send in the first
// case would show up both in the call count and as a "Sent" line.
TEST(SchedulerPass, SendResultsDecideRetriesAndCancels) {
    struct Case {
        std::vector<int> results;
        int sends;
        const char* line;  // logged once, or null
        int sentLines;     // "Sent ..." lines
    };
    const Case cases[] = {
        {{5, 5, 5}, 3, "Retry over, the reservation is canceled.", 0},
        {{1}, 1, "Authority error, the reservation is canceled.", 0},
        {{5, 0}, 2, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.results));
        SchedulerFixture fx;
        fx.WriteHosts({Host("v")});
        fx.WriteReserves({Reserve(1, fx.Package("p.pkg"), fx.clock->now + 60, "v")});
        g_script.packageResults = c.results;
        auto scheduler = fx.Make();
        scheduler->StartUp();
        // The end is computed before the run moves the clock, so it stays ten minutes after the
        // start: one minute until the row is due, the rest for the retries.
        fx.RunUntil(*scheduler, fx.clock->now + 600);
        EXPECT_EQ(int(g_script.calls.size()), c.sends);
        // A case with a cancel line failed on each of its sends, the one without ended in a
        // success. So {5, 5, 5} gives 3 - 0 = 3 errors and {5, 0} gives 2 - 1 = 1.
        EXPECT_EQ(fx.CountLogged("ERROR: scripted failure"), c.sends - (c.line ? 0 : 1));
        if (c.line) {
            EXPECT_EQ(fx.CountLogged(c.line), 1) << c.line;
        }
        EXPECT_EQ(fx.CountLogged("Sent '"), c.sentLines);
        EXPECT_TRUE(fx.ReserveIds().empty()) << "removed once sent or cancelled";
    }
}

TEST(SchedulerPass, UnknownHostsAndForeignPackagesCancelWithoutASend) {
    SchedulerFixture fx;
    testsupport::TempFolder outside;
    testsupport::WriteFile(outside / "secret", "x");
    fx.WriteHosts({Host("v")});
    const time_t at = fx.clock->now;
    // Row 1 names a host that is not in the table, row 2 a file outside the Reserve folder, row 3
    // climbs out of that folder with "..", and row 4 names a missing file inside it. Row 4 alone
    // asks for power off, which shows that a cancel skips the send but not the power off.
    fx.WriteReserves({Reserve(1, fx.Package("p.pkg"), at, "nobody"),
                      Reserve(2, outside / "secret", at, "v"),
                      Reserve(3, fx.reserveFolder + "/../../../secret", at, "v"),
                      Reserve(4, fx.reserveFolder + "/missing.pkg", at, "v", 0, 1)});
    auto scheduler = fx.Make();
    scheduler->StartUp();
    // Ninety seconds cover two passes, at 00:00:00 for the cancels and at 00:01:00 for the power
    // off.
    fx.RunUntil(*scheduler, at + 90);
    EXPECT_EQ(Timeline(), (std::vector<std::string>{"00:01:00 PowerOff v"}))
        << "a cancelled reservation is still powered off, in the next run";
    EXPECT_TRUE(fx.Logged("ERROR: The target host is not found. - nobody"));
    // The / binds tighter than the +, so the expected text ends in the joined path.
    EXPECT_TRUE(fx.Logged("The reserved package is not found. - " + outside / "secret"));
    // Rows 2, 3 and 4 share this message; row 1 fails earlier, at its host, and logs the other
    // error.
    EXPECT_EQ(fx.CountLogged("The reserved package is not found."), 3);
    EXPECT_TRUE(fx.ReserveIds().empty());
}

// The scripted send leaves a file named after its index. Both "0" and "1" must remain while
// "stale" is gone: clearing the folder before each schedule would lose "0", and not clearing it
// would keep "stale".
TEST(SchedulerPass, SchedulesShareOneFreshDiffSendFolderPerRun) {
    SchedulerFixture fx;
    fx.WriteHosts({Host("v")});
    g_script.diffSendFolder = fx.tempFolder + "/DiffSend";
    ::mkdir(g_script.diffSendFolder.c_str(), 0775);
    testsupport::WriteFile(g_script.diffSendFolder + "/stale", "");
    const time_t at = fx.clock->now;
    // The last argument marks a row as a schedule, whose path is a folder. The third folder holds
    // no schedule file, so it yields a log line and no send.
    fx.WriteReserves({Reserve(1, fx.Schedule("A", 11), at, "v", 0, 0, 1),
                      Reserve(2, fx.Schedule("B", 22), at, "v", 0, 0, 1),
                      Reserve(3, fx.reserveFolder + "/Empty", at, "v", 0, 0, 1)});
    ::mkdir((fx.reserveFolder + "/Empty").c_str(), 0775);
    auto scheduler = fx.Make();
    scheduler->StartUp();
    fx.RunUntil(*scheduler, at + 30);
    // The checks below index both calls, so a wrong count has to end the test here.
    ASSERT_EQ(g_script.calls.size(), 2u);
    EXPECT_EQ(g_script.calls[0].detail, "0 11 " + fx.reserveFolder + "/A/A.lsch");
    EXPECT_EQ(g_script.calls[1].detail, "1 22 " + fx.reserveFolder + "/B/B.lsch");
    std::vector<std::string> left;
    os::ListFilesBelow(g_script.diffSendFolder, left);
    EXPECT_EQ(left, (std::vector<std::string>{"0", "1"})) << "deleted once, before the first";
    EXPECT_TRUE(fx.Logged("The schedule file is not found. - " + fx.reserveFolder + "/Empty"));
}

// At 12:00:30 the 07:00 power on of "daily" has passed but its 22:00 power off has not, so it is
// switched on. For "same" both times are 08:00, and the tie goes to power off with a single call.
// "atstart", in power mode 2, is switched on during StartUp and not again on the second day.
TEST(SchedulerPass, DailyPowerTimesOnceADayAndOnlyTheLaterWhenBothPassed) {
    SchedulerFixture fx;
    QVXDB_HOST_DATA same = Host("same", 1, 8, 8);
    fx.WriteHosts({Host("daily", 1, 7, 22), same, Host("atstart", 2, 0, 0)});
    fx.clock->now = Local(2026, 5, 1, 12, 0, 30);
    auto scheduler = fx.Make();
    scheduler->StartUp();
    EXPECT_EQ(Timeline(),
              (std::vector<std::string>{"12:00:30 PowerOn daily", "12:00:30 PowerOff same",
                                        "12:00:30 PowerOn atstart"}));
    g_script.calls.clear();
    // This reloads the hosts on the same day. The done marks have to survive it, or the power
    // calls already made at start would be repeated at the next pass.
    scheduler->OnHostDataChanged();  // the manager saved Hosts.csv again
    // The steady clock measures real time, while the passes run on the fake clock.
    const auto started = std::chrono::steady_clock::now();
    fx.RunUntil(*scheduler, Local(2026, 5, 3, 0, 0));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(Timeline(),
              (std::vector<std::string>{"22:00:00 PowerOff daily", "07:00:00 PowerOn daily",
                                        "08:00:00 PowerOff same", "22:00:00 PowerOff daily"}));
    // The timeline carries no date, so this confirms that the 07:00 call belongs to the second
    // day.
    EXPECT_EQ(g_script.calls[1].at, Local(2026, 5, 2, 7, 0));
    EXPECT_LT(took, std::chrono::seconds(5)) << "a simulated day and a half";
}

// An idle pass asks to be called again at the next full minute: 09:59:45 leaves 15 seconds,
// 23:59:59 leaves one. No tables are written, so no worker changes the delay.
TEST(SchedulerPass, TheNextDelayFollowsTheMinuteAndABusyWorker) {
    SchedulerFixture fx;
    fx.clock->now = Local(2026, 5, 1, 9, 59, 45);
    auto scheduler = fx.Make();
    scheduler->StartUp();
    EXPECT_EQ(scheduler->RunPass().delayMs, 15000);
    EXPECT_EQ(scheduler->RunPass(true).delayMs, CScheduler::kBusyDelayMs) << "about box open";
    fx.clock->now = Local(2026, 5, 1, 23, 59, 59);
    EXPECT_EQ(scheduler->RunPass().delayMs, 1000);
    scheduler->Close(0);
    EXPECT_EQ(scheduler->RunPass().delayMs, 0) << "closing: the timer stays stopped";
}

// Power on blocks for 300 ms of real time, which gives the test a window to close the scheduler
// inside the first host's call. It goes through RunPass and StartWorker rather than StartUp, so
// that the calls are made on the worker's own thread.
TEST(SchedulerPass, ACloseThatStopsWaitingLeavesTheWorkerItsState) {
    SchedulerFixture fx;
    fx.WriteHosts({Host("a", 1, 0, 23), Host("b", 1, 0, 23)});
    fx.clock->now = Local(2026, 5, 1, 12, 0);
    auto scheduler = fx.Make();
    g_script.callDelayMs = 300;
    const CScheduler::Decision d = scheduler->RunPass();  // the first pass loads the day
    ASSERT_EQ(d.worker, CScheduler::Worker::kPower);
    ASSERT_TRUE(scheduler->StartWorker(d.worker));
    EXPECT_FALSE(scheduler->StartWorker(d.worker)) << "one worker at a time";
    EXPECT_EQ(scheduler->RunPass().delayMs, CScheduler::kBusyDelayMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Close must come after the worker has entered its first call. If it came sooner, the closing
    // flag could stop the worker before host "a", and the single call expected below would be
    // missing.
    while (g_script.powerOnEntered == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_NE(g_script.powerOnEntered, 0) << "the power worker never called power on";
    const auto started = std::chrono::steady_clock::now();
    scheduler->Close(50);
    // The limit lies below the 300 ms of one call, so passing it shows that Close gave up after
    // its 50 ms instead of waiting for the worker.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    scheduler.reset();  // the worker still runs; it owns what it touches
    // Half a second outlasts the rest of the first call, so the worker has reached the point where
    // it would go on to host "b".
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(g_script.calls.size(), 1u) << "the closing flag stops it between hosts";
}

TEST(SchedulerPass, FinishedReservationsAreAnnouncedToTheDistributor) {
    testsupport::ScopedTestEnvironment env;
    // The distributor's window of the locale's caption is told; one of its
    // class showing the other language's caption is not.
    os::EndpointOptions shared;
    shared.shareClass = true;
    fakes::FakeProgram other, skedda;
    ASSERT_TRUE(other.Start(os::kSkeddaWindow.className, os::kSkeddaWindow.japanese, shared));
    ASSERT_TRUE(skedda.Start(os::kSkeddaWindow.className, os::kSkeddaWindow.english, shared));
    SchedulerFixture fx;
    fx.WriteHosts({Host("v")});
    fx.WriteReserves({Reserve(1, fx.Package("p.pkg"), fx.clock->now, "v")});
    SchedulerSettings settings = fx.Settings();
    // The fixture's settings count the updates in listUpdates instead of posting. Without that
    // hook the scheduler looks for the window itself, and the scheduler is built directly here
    // because Make takes no settings.
    settings.ReserveListUpdated = nullptr;  // the real post
    CScheduler scheduler(settings, fx.log);
    scheduler.StartUp();
    fx.RunUntil(scheduler, fx.clock->now + 30);
    ASSERT_TRUE(skedda.WaitForCount(1, 5000));
    EXPECT_EQ(skedda.Received()[0].message, os::WM_RESERVE_LIST_UPDATED);
    EXPECT_EQ(other.Count(), 0u);
}

// The window named tempora only receives the message; nothing links it to the scheduler object.
// The test therefore checks the notice first and then passes it on by hand through
// OnReserveDataChanged.
TEST(SchedulerPass, TheReservationStandInAddsARowAndTellsTheScheduler) {
    testsupport::ScopedTestEnvironment env;
    fakes::FakeProgram tempora;
    ASSERT_TRUE(tempora.Start(kTemporaClassName));
    SchedulerFixture fx;
    fx.WriteHosts({Host("v")});
    auto scheduler = fx.Make();
    scheduler->StartUp();
    const std::string package = fx.Package("p.pkg");
    // The time given is the fixture's starting time, so the new row is due at once and a run of 30
    // seconds is enough to send it.
    const pid_t child =
        fakes::SpawnChild({testsupport::HelperPath("fake_reserver"),
                           fx.reserveFolder + "/Reserve.csv", "v", package, "2026/05/01 00:00:00"});
    ASSERT_EQ(fakes::WaitChildExit(child), 0);
    ASSERT_TRUE(tempora.WaitForCount(1, 5000));
    EXPECT_EQ(tempora.Received()[0].message, os::WM_RESERVE_DATA_CHANGED);
    EXPECT_EQ(fx.ReserveIds(), std::vector<int>{1});

    // StartUp ran before the row existed, so the table has to be read again for the scheduler to
    // see it.
    scheduler->OnReserveDataChanged();
    fx.RunUntil(*scheduler, fx.clock->now + 30);
    ASSERT_EQ(g_script.calls.size(), 1u);
    EXPECT_EQ(g_script.calls[0].path, package);
    EXPECT_TRUE(fx.ReserveIds().empty());
}

// The data folder starts out empty, so the folder checks also show that MakeSchedulerFolders
// creates what it returns.
TEST(SchedulerFolders, TheTablesFolderIsTheOneEveryProgramUses) {
    testsupport::TempFolder data;
    const SchedulerFolders folders = MakeSchedulerFolders(data.Path());
    EXPECT_EQ(folders.Etc, data / "Data/ETC");
    EXPECT_EQ(folders.Reserve, data / "Data/Reserve");
    EXPECT_EQ(folders.Temp, data / "Temp");
    for (const auto& f : {folders.Etc, folders.Reserve, folders.Temp}) {
        EXPECT_TRUE(os::IsFolder(f)) << f;
    }
}

// An empty PATH asks for nothing; a PATH naming no program is a log line,
// once for each run that would have started it.
TEST(SchedulerExternalProgram, APathToNothingIsALogLineAndAnEmptyOneIsNot) {
    SchedulerFixture fx;
    const std::string missing = fx.root / "gone/notify";
    testsupport::WriteFile(fx.dataFolder + "/TPsetup.ini", "[EXTERNAL]\r\nPATH=\r\n");
    RunExternalProgram(fx.dataFolder, fx.log);
    EXPECT_EQ(fx.CountLogged("external program"), 0);

    testsupport::WriteFile(fx.dataFolder + "/TPsetup.ini",
                           "[EXTERNAL]\r\nPATH=" + missing + "\r\nOPTION=-m\r\n");
    fx.WriteHosts({Host("v")});
    fx.WriteReserves({Reserve(1, fx.Package("p.pkg"), fx.clock->now, "v")});
    auto scheduler = fx.Make();
    scheduler->StartUp();
    // The scheduler itself calls for the program here, after the run that removes the sent row. A
    // count of one also shows that the start-up run does not ask for it twice.
    fx.RunUntil(*scheduler, fx.clock->now + 30);  // a run that removed a row
    EXPECT_EQ(fx.CountLogged("The external program " + missing +
                             " of [EXTERNAL] PATH in TPsetup.ini does not exist; it is not "
                             "started."),
              1);
}

TEST(SchedulerExternalProgram, StartsTheProgramOfTheSettingsWithItsArguments) {
    SchedulerFixture fx;
    // The recorder writes its runs to the file named by this variable, which the started program
    // inherits from the test's environment.
    const std::string runs = fx.root / "runs.log";
    ::setenv(fakes::kRecorderLogVariable, runs.c_str(), 1);
    // A program folder with a blank: the path stays one argument.
    const std::string folder = fx.root / "my tools";
    ::mkdir(folder.c_str(), 0775);
    const std::string program = folder + "/notify";
    ASSERT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath("fake_recorder"), program));
    ::chmod(program.c_str(), 0755);

    RunExternalProgram(fx.dataFolder, fx.log);  // no TPsetup.ini
    testsupport::WriteFile(
        fx.dataFolder + "/TPsetup.ini",
        "[EXTERNAL]\r\nPATH=" + program + "\r\nOPTION=-m \"two words\" 'a;b' $HOME\r\n");
    fx.WriteHosts({Host("v")});
    fx.WriteReserves({Reserve(1, fx.Package("p.pkg"), fx.clock->now, "v")});
    auto scheduler = fx.Make();
    scheduler->StartUp();
    fx.RunUntil(*scheduler, fx.clock->now + 30);  // a run that removed a row

    std::vector<fakes::RecordedRun> recorded;
    // The program is started without waiting for it, so its record is polled for up to 200 times
    // 25 ms, five seconds.
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        recorded = fakes::RecordedRuns(runs);
    }
    ::unsetenv(fakes::kRecorderLogVariable);
    ASSERT_EQ(recorded.size(), 1u) << "started once, and not without its settings";
    // Quotes group words and are removed, but no shell takes part: the semicolon does not split
    // the command and $HOME is passed on as written.
    EXPECT_EQ(recorded[0].Argv,
              (std::vector<std::string>{program, "-m", "two words", "a;b", "$HOME"}));
    EXPECT_TRUE(recorded[0].InheritedFds.empty());
}
