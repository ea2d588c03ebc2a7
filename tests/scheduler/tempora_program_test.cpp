// Tempora as a program, started from bin/ on a data folder of its own with
// fake viewer PCs: what is due goes out, the tables' owners are heard, a
// second start ends, and another program's close ends it.
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"
#include "scheduler/core/scheduler.h"
#include "shared/datafolder.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"
#include "viewer/fake_viewer.h"

namespace {

// One loopback address ties the set-up together: it names the fake viewer, is the HostKey in
// Hosts.csv and the target of each reservation, and it starts every journal line the cases wait
// for.
constexpr const char* kViewer = "127.0.0.2";

// Copies at most N - 1 characters and cuts longer text silently. It writes no terminator of its
// own in that case, so the struct must be zeroed first, as h is with {}.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

// Counts lines that hold the text, not occurrences: a line with the text twice adds one.
int CountText(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

// Reads the whole log again every 10 ms. The count covers the log from its first line and may be
// exceeded. The look comes before the deadline check, so a timeout of 0 still gives one look.
bool WaitForCount(const std::string& log, const std::string& text, int count, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (CountText(fakes::ReadLines(log), text) >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Opens the table anew on each call, between lock and unlock, so that a caller polling it sees
// rows another process has removed meanwhile.
std::vector<int> ReserveIds(const std::string& table) {
    std::vector<int> ids;
    QVXDB_Lock();
    const QVXDB_HANDLE t = QVXDB_OpenReserveTable(table.c_str());
    for (int i = 0; i < QVXDB_GetReserveCount(t); ++i) {
        QVXDB_RESERVE_DATA r{};
        QVXDB_GetReserve(t, i, &r);
        ids.push_back(r.Id);
    }
    QVXDB_CloseReserveTable(t);
    QVXDB_Unlock();
    return ids;
}

std::string TimeText(time_t t) {
    return os::DateTime::FromTimeT(t).Format("%Y/%m/%d %H:%M:%S");
}

class TemporaProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        folders = MakeSchedulerFolders(data);
        log = data + "/Log/Tempora.log";
        // Each case reads only its own start's lines.
        ::unlink(log.c_str());
        // The running viewer comes first, because its user, password and port go into the host row
        // below.
        viewer.Add(kViewer);
        ASSERT_TRUE(viewer.Start());
        viewer.WriteQvxComIni(data);

        // Nothing is inserted between the open and the save, so Groups.csv exists without a group
        // from here.
        const QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        QVXDB_SaveGroupTable(g, (folders.Etc + "/Groups.csv").c_str());
        QVXDB_CloseGroupTable(g);
        // The braces zero the whole record, which Put needs for its terminators.
        QVXDB_HOST_DATA h{};
        Put(h.Name, "Lobby");
        Put(h.HostKey, kViewer);
        Put(h.FtpUser, viewer.Viewer(kViewer).user);
        Put(h.FtpPassword, viewer.Viewer(kViewer).password);
        h.FtpPort = uint32_t(viewer.Port());
        const QVXDB_HANDLE t = QVXDB_OpenHostTable(nullptr);
        // Both calls must return nonzero. Without this row on disk no reservation for kViewer
        // could reach the fake, so a failure ends the case here instead of in a 20 s wait.
        ASSERT_NE(QVXDB_InsertHost(t, -1, &h), 0);
        ASSERT_NE(QVXDB_SaveHostTable(t, (folders.Etc + "/Hosts.csv").c_str()), 0);
        QVXDB_CloseHostTable(t);
    }

    // A package in the Reserve folder and its reservation, added as the
    // outside program adds it (which also tells a running scheduler).
    int Reserve(const std::string& name, time_t when) {
        // The package is written before its row, since a running scheduler may act on the row as
        // soon as it is told.
        const std::string package = folders.Reserve + "/" + name;
        testsupport::WriteFile(package, std::string(2000, 'p'));
        const pid_t child =
            fakes::SpawnChild({testsupport::HelperPath("fake_reserver"),
                               folders.Reserve + "/Reserve.csv", kViewer, package, TimeText(when)});
        // The helper's exit code is the result: the cases expect 2 when the row was saved with no
        // scheduler to tell, and 0 when one was told.
        return fakes::WaitChildExit(child);
    }

    std::string ReserveTable() const { return folders.Reserve + "/Reserve.csv"; }

    // A program folder of its own holding a copy of Tempora; its path.
    std::string CopiedProgram() const {
        // A case can put plug-ins and programs beside this copy without changing the build's own
        // folder. The copy does not replace, so call it once for each tmp.
        const std::string folder = tmp / "program";
        CreateFolderPath(folder + "/plugins/Common");
        const std::string program = folder + "/Tempora";
        EXPECT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath("Tempora"), program));
        ::chmod(program.c_str(), 0755);
        return program;
    }
    // Fails when the target exists; a file to be copied a second time has to be unlinked first.
    void CopyInto(const std::string& from, const std::string& to) const {
        EXPECT_TRUE(os::CopyFileNoReplace(from, to)) << from;
        ::chmod(to.c_str(), 0755);
    }

    std::string data;
    SchedulerFolders folders;
    std::string log;
    testsupport::TempFolder tmp;
    // Must stay declared after tmp: members are built in this order, and the viewer's folder lies
    // inside tmp. They are destroyed in reverse, so the viewer goes before its folder.
    fakes::FakeViewer viewer{tmp / "viewers"};
};

TEST_F(TemporaProgram, SendsWhatIsDueHearsNewReservationsAndEndsOnClose) {
    // Due a minute ago: the first pass after the start sends it.
    EXPECT_EQ(Reserve("Morning.pkg", std::time(nullptr) - 60), 2) << "saved, nobody told yet";
    fakes::ScopedChild tempora({testsupport::HelperPath("Tempora")});
    ASSERT_GT(tempora.Pid(), 0);
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kTemporaClassName, 20000));
    // The rename from the .part name to the final one is the last step of an upload, so this line
    // shows the package arrived whole.
    EXPECT_TRUE(viewer.WaitForJournal(
        std::string(kViewer) + " RENAMED Packages/.Morning.pkg.part -> Packages/Morning.pkg",
        20000));
    // The row goes some time after the rename, so it is polled: 200 rounds of 50 ms give it about
    // 10 s.
    for (int i = 0; i < 200 && !ReserveIds(ReserveTable()).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ReserveIds(ReserveTable()).empty()) << "the finished row leaves Reserve.csv";

    // A new reservation, already due, is told with WM_RESERVE_DATA_CHANGED:
    // its pass comes at once, not at the next minute.
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Keeps the short waits below clear of the minute's turn. At second 50 it sleeps 61 - 50 = 11
    // s and goes on at second 1; at second 45 or earlier at least 14 s are left.
    if (local.tm_sec > 45) {
        std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
    }
    // Timeout 0: the first package has gone out, so its pass must be in the log already.
    ASSERT_TRUE(WaitForCount(log, "Reserve process start...", 1, 0));
    EXPECT_EQ(Reserve("Noon.pkg", std::time(nullptr) - 1), 0);
    EXPECT_TRUE(WaitForCount(log, "Reserve data is changed.", 1, 2000));
    EXPECT_TRUE(WaitForCount(log, "Reserve process start...", 2, 2000));
    EXPECT_TRUE(viewer.WaitForJournal(
        std::string(kViewer) + " RENAMED Packages/.Noon.pkg.part -> Packages/Noon.pkg", 20000));

    // A second start leaves the first running and ends.
    fakes::ScopedChild second({testsupport::HelperPath("Tempora")});
    // The log is read only after this exit, so the second start's lines are complete when they are
    // counted.
    EXPECT_EQ(second.Exit(20000), 0);
    const std::vector<std::string> lines = fakes::ReadLines(log);
    EXPECT_EQ(CountText(lines, "Terminate this program for prevention of multi-execution."), 1);
    // Still one: the second start gave up before it logged a start of its own.
    EXPECT_EQ(CountText(lines, "Tempora Start..."), 1);
    EXPECT_TRUE(os::FindWindowByClass(kTemporaClassName));

    // Another program's close ends the hidden scheduler.
    ASSERT_TRUE(os::PostMessageToClass(kTemporaClassName, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(tempora.Exit(10000), 0);
}

// A second start looks for the first one's window by class and this
// locale's caption: a window of the class under another caption is left alone.
TEST_F(TemporaProgram, ASecondStartActivatesOnlyTheWindowWithItsCaption) {
    const struct {
        const char* caption;
        int activations;
    } cases[] = {{"Kolta Orvanta Tempora", 1}, {"Kolta Orvanta Status Monitoring Tool", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The test itself plays the first instance by taking the name. The object ends with each
        // round, which lets the next round be kFirst again.
        os::SingleInstance first;
        ASSERT_EQ(first.Take("Global\\QVX Tempora App"), os::SingleInstance::kFirst);
        // Atomic because the handler runs on the pump thread while the test thread reads the
        // count.
        std::atomic<int> activations{0};
        os::MessageHandlers handlers;
        handlers.onActivate = [&] { ++activations; };
        os::MessageEndpoint window;
        ASSERT_TRUE(window.Register(kTemporaClassName, c.caption, std::move(handlers)));
        std::atomic<bool> stop{false};
        // The endpoint needs a thread of its own, as the test thread blocks in second.Exit.
        std::thread pump([&] {
            while (!stop) {
                window.Pump(50);
            }
        });
        fakes::ScopedChild second({testsupport::HelperPath("Tempora")});
        EXPECT_EQ(second.Exit(20000), 0);
        // The record was sent before the child ended; give the pump a round.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
        // Joined before the count is read and before the locals the thread refers to go out of
        // scope.
        pump.join();
        EXPECT_EQ(activations, c.activations);
        // Logged in both rounds, whether or not a window was activated. The log is then removed so
        // that the next round counts from nothing.
        EXPECT_TRUE(
            WaitForCount(log, "Terminate this program for prevention of multi-execution.", 1, 0));
        ::unlink(log.c_str());
    }
}

// The cases that press keys or move the pointer: one at a time among such suites.
class TemporaProgramWithInput : public TemporaProgram {};

TEST_F(TemporaProgramWithInput, ARunningFerrowIsReportedOnceAndTheStartGoesOn) {
    // Made before either program starts, since a program picks its display when it starts.
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    fakes::FakeProgram ferrow;
    // A window with this class and caption is enough for Tempora to take Ferrow as running.
    ASSERT_TRUE(ferrow.Start("Lumelle Ferrow MainWndClass", "Kolta Orvanta Ferrow"));
    fakes::ScopedChild tempora({testsupport::HelperPath("Tempora")});
    // The start stands still at this box, so it has to be answered before the main window can be
    // waited for.
    ASSERT_TRUE(testsupport::AnswerBox("Kolta Orvanta Tempora")) << "the message about Ferrow";
    ASSERT_TRUE(os::SingleInstance::WaitForWindow(kTemporaClassName, 20000));
    const std::vector<std::string> lines = fakes::ReadLines(log);
    ASSERT_EQ(CountText(lines, "Ferrow is working, also."), 1);
    EXPECT_EQ(CountText(lines, "Tempora Start..."), 1);
    ASSERT_TRUE(os::PostMessageToClass(kTemporaClassName, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(tempora.Exit(10000), 0);
}

// Starts one copied program three times: with a plug-in lacking a program it needs, with that
// plug-in complete, and with two more plug-ins that share an id.
TEST_F(TemporaProgramWithInput, PlugInsLoadFromItsFolderAndTwoWithOneIdStopTheStart) {
    const std::string program = CopiedProgram();
    const std::string folder = tmp / "program";
    {
        // The FTP push plug-in with the programs it starts.
        const std::string hoister = folder + "/plugins/Common/Hoister";
        CreateFolderPath(hoister);
        const std::string built = testsupport::BinaryDir() + "/plugins/Common/Hoister";
        CopyInto(built + "/Hoister.so", hoister + "/Hoister.so");
        CopyInto(built + "/PluginInfo.xml", hoister + "/PluginInfo.xml");
        // A recorder stands in under each name the plug-in looks for in the program folder.
        CopyInto(testsupport::HelperPath("fake_recorder"), folder + "/zunaArchive");
        CopyInto(testsupport::HelperPath("fake_recorder"), folder + "/zunaSkedda");
        // Without the distributor it refuses to start, and the log names it.
        ::unlink((folder + "/zunaSkedda").c_str());
        {
            // The inner scope ends this run before the next begins; otherwise the next would stop
            // as a second start.
            fakes::ScopedChild tempora({program});
            ASSERT_TRUE(os::SingleInstance::WaitForWindow(kTemporaClassName, 20000));
            // One look is enough, as plug-ins are loaded before the window appears.
            EXPECT_TRUE(fakes::WaitForText(
                log,
                hoister + "/Hoister.so cannot be loaded: The program zunaSkedda is missing from "
                          "the program folder.",
                0));
            // The log is not cleared between the runs, so this zero also proves that the line
            // awaited below comes from the second run.
            EXPECT_EQ(CountText(fakes::ReadLines(log), "Plugin [ZUNA-FTP-PUSH] loaded."), 0);
            ASSERT_TRUE(os::PostMessageToClass(kTemporaClassName, os::WM_CLOSE, 0, 0));
            EXPECT_EQ(tempora.Exit(10000), 0);
        }
        CopyInto(testsupport::HelperPath("fake_recorder"), folder + "/zunaSkedda");
        fakes::ScopedChild tempora({program});
        EXPECT_TRUE(fakes::WaitForText(log, "Plugin [ZUNA-FTP-PUSH] loaded.", 20000));
        ASSERT_TRUE(os::SingleInstance::WaitForWindow(kTemporaClassName, 20000));
        ASSERT_TRUE(os::PostMessageToClass(kTemporaClassName, os::WM_CLOSE, 0, 0));
        EXPECT_EQ(tempora.Exit(10000), 0);
    }

    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    // Folders A and B differ in name but both declare the id TWIN, so only the id can clash.
    for (const char* name : {"A", "B"}) {
        const std::string plugin = folder + "/plugins/Common/" + name;
        CreateFolderPath(plugin);
        CopyInto(testsupport::HelperPath("fake_xml_plugin.so"), plugin + "/Hoister.so");
        testsupport::WriteFile(plugin + "/PluginInfo.xml", PluginProgramFolder::BasicInfo("TWIN"));
    }
    fakes::ScopedChild tempora({program});
    ASSERT_TRUE(testsupport::AnswerBox("Kolta Orvanta Tempora")) << "the message about the twins";
    // The start fails with an exit code above 0, unlike the second start of a running program,
    // which ends with 0.
    EXPECT_GT(tempora.Exit(20000), 0) << "the start ends";
    // The first twin loads before the second is found to clash.
    EXPECT_EQ(CountText(fakes::ReadLines(log), "Plugin [TWIN] loaded."), 1);
    EXPECT_FALSE(os::FindWindowByClass(kTemporaClassName));
}

}  // namespace
