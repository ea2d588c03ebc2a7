// The preview as a whole: downloads from a loopback web application, the
// cache, the program lookup and the stand-in player, with every failure of
// the flow followed by a second process that must get the cache lock at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "cab/cab.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/process.h"
#include "os/program_path.h"
#include "previewer/core/cache.h"
#include "previewer/core/lookup.h"
#include "previewer/core/peeker.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

using peekertest::kPreviewInfoPage;
using peekertest::kSchedulePage;

// A search with rfind that may start only at position 0 is a prefix test, so other entries of the
// cache folder are left out of the list.
std::vector<std::string> CacheFolders(const std::string& cache) {
    std::vector<std::string> names;
    for (const std::string& name : testsupport::ListFolder(cache)) {
        if (name.rfind("000", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Runs a real CPeekerCore against a loopback server and a stub player. SetUp lays out the data
// folder, the cache and the served pages, then reads a download file that points at the server.
// Preview goes on in the background after it returns, so tests wait for the previewEnded hook
// before they look at what the player left behind.
class PreviewFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        cache = data + "/PreviewCache";
        ASSERT_EQ(CreateFolderPath(cache), os::S_OK);
        ASSERT_EQ(CreateFolderPath(served.Path() + "/webapp/Lumelle/Uploader"), os::S_OK);
        peekertest::WriteStubPlayer(program.Path());
        os::SetModulePathForTest(program / "Peeker");

        peekertest::ScheduleStore store(storeFolder.Path());
        ASSERT_TRUE(store.Pack(storeFolder / "good.cab"));
        ServeInfo("<Preview><CacheID>prog-1</CacheID></Preview>\n");
        ServeSchedule(ReadFile(storeFolder / "good.cab"));
        ASSERT_TRUE(server.Start());

        // The server must be running by now, since the download file carries the port it listens
        // on.
        WriteFile(infoPath, peekertest::DownloadInfoText(
                                {{"Server", "127.0.0.1:" + std::to_string(server.Port())}}));
        core = MakeCore(&lock);
        ASSERT_TRUE(core->ReadDownloadInfo(infoPath));
    }
    void TearDown() override {
        // The stub player stays up while this file exists. It has to go before the core is reset,
        // or a test that stopped early would leave the reset waiting for a player that does not
        // end.
        unlink((program / "hold").c_str());
        core.reset();  // waits for a running preview
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }

    // The hook captures the fixture and uses its mutex and condition variable. Those are declared
    // after core and so are destroyed before it, which is why TearDown resets core explicitly. A
    // null cacheLock is allowed and stands for a lock that could not be had.
    std::unique_ptr<CPeekerCore> MakeCore(os::NamedMutex* cacheLock) {
        auto c = std::make_unique<CPeekerCore>(data, cache, cacheLock, prompt);
        c->SetScreenSize(1920, 1080);
        CPeekerCore::Hooks hooks;
        hooks.previewEnded = [this] {
            std::lock_guard<std::mutex> l(m_mutex);
            ++m_ended;
            m_cv.notify_all();
        };
        c->SetHooks(hooks);
        return c;
    }

    void ServeInfo(const std::string& xml) { WriteFile(served.Path() + kPreviewInfoPage, xml); }
    void ServeSchedule(const std::string& bytes) {
        WriteFile(served.Path() + kSchedulePage, bytes);
    }

    // The count is the total since the test began, not the number of further ends: a test's second
    // preview waits for 2. The predicate also covers an end that came before the wait, and after
    // 20 seconds the result is false.
    bool WaitForPreviewEnd(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_ended >= count; });
    }

    // A second process takes the cache lock without waiting.
    bool OtherProcessTakesTheLock() {
        // The probe exits with 0 only when it gets the lock without waiting. If the status is left
        // at -1, WIFEXITED is false, so a probe that did not run counts as a lock not taken.
        int status = -1;
        os::SpawnOptions options;
        options.wait = true;
        os::SpawnProcess({testsupport::HelperPath("peeker_lock_probe"), kPreviewCacheMutex},
                         options, &status);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The stub player leaves its arguments in this file, which stays until a test deletes it.
    std::vector<std::string> PlayerArgs() {
        return testsupport::TextLines(ReadFile(program / "argv.txt"));
    }

    testsupport::ScopedTestEnvironment env;
    TempFolder program;
    TempFolder served;
    TempFolder storeFolder;
    std::string data;
    std::string cache;
    // Members are initialized in the order they are declared: program must come before this path,
    // and served before the server that is built on its folder.
    std::string infoPath = program / "download.ini";
    fakes::FakeHttpd server{served.Path()};
    os::NamedMutex lock{kPreviewCacheMutex};
    testsupport::ScriptedPrompt prompt;
    std::unique_ptr<CPeekerCore> core;

    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_ended = 0;
};

TEST_F(PreviewFlow, FirstPreviewDownloadsBothFilesAndASecondOnlyThePreviewInformation) {
    CPeekerCore& flow = *core;
    flow.Options().bezelEnabled = true;
    flow.Options().horizontal = 2;

    ASSERT_TRUE(flow.Preview(false));  // button 4
    ASSERT_TRUE(WaitForPreviewEnd(1));
    EXPECT_EQ(server.CountRequests(kPreviewInfoPage), 1);
    EXPECT_EQ(server.CountRequests(kSchedulePage), 1);
    EXPECT_EQ(server.RequestLines()[0], std::string("GET ") + kPreviewInfoPage +
                                            "?tenant_id=T1&panel_id=P7&auth_session_id=S123 "
                                            "HTTP/1.1");
    const std::string programFile = cache + "/00000000/Evening.lprg";
    const std::string config = data + "/PreviewConfig.ini";
    EXPECT_EQ(PlayerArgs(), (std::vector<std::string>{"/preview", "/config", config,
                                                      "/timetablename", "_webprev", programFile}));
    // The player's copy is read because the configuration file itself is gone once the preview has
    // ended. Horizontal comes from the options set above, the date and time from the fixture's
    // play term.
    std::string copy = ReadFile(program / "config-copy.ini");
    EXPECT_NE(copy.find("[Bezel]\r\nEnable=1\r\nHorizontal=2\r\n"), std::string::npos);
    EXPECT_NE(copy.find("Date=20260501\r\nTime=133000\r\n"), std::string::npos);
    EXPECT_FALSE(os::PathExists(config));

    // Button 5, with only Left stored.
    WriteFile(data + "/Peeker.ini", "[PreviewPos]\r\nLeft=100\r\n");
    // Without this the next check could pass on the arguments left by the first run.
    unlink((program / "argv.txt").c_str());
    ASSERT_TRUE(flow.Preview(true));
    ASSERT_TRUE(WaitForPreviewEnd(2));
    // The preview information is asked for each time, since it names the cache ID. The ID is still
    // prog-1, so the folder already unpacked is used and the schedule count stays at 1.
    EXPECT_EQ(server.CountRequests(kPreviewInfoPage), 2);
    EXPECT_EQ(server.CountRequests(kSchedulePage), 1);
    // Preview(true) adds the window's place. Left comes from the stored 100; Top is not stored and
    // comes out as 100 too, and the size is the 1920 x 1080 given to SetScreenSize.
    EXPECT_EQ(PlayerArgs(),
              (std::vector<std::string>{"/preview", "/config", config, "/xpos", "100", "/ypos",
                                        "100", "/width", "1920", "/height", "1080",
                                        "/timetablename", "_webprev", programFile}));
    EXPECT_FALSE(os::PathExists(config));
    EXPECT_EQ(CacheFolders(cache), std::vector<std::string>{"00000000"});
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_TRUE(OtherProcessTakesTheLock());
}

// Each row of the flow's failures: its message (or none), no sub-folder
// left, the player not started and the cache lock free for other processes.
TEST_F(PreviewFlow, EveryFailureReportsReleasesTheLockAndLeavesNoFolder) {
    TempFolder bad;
    std::string good = ReadFile(storeFolder / "good.cab");
    // A cabinet states its own size in the four bytes at offset 8, lowest byte first. The loop
    // overwrites them with a size 1000 bytes beyond the real one; 5000, for example, would be
    // stored as 88 13 00 00.
    std::string statedLarger = good;
    uint32_t stated = uint32_t(good.size() + 1000);
    for (int i = 0; i < 4; ++i) {
        statedLarger[8 + i] = char((stated >> (8 * i)) & 0xFF);
    }
    peekertest::WriteCabinetWithParentMember(bad.Path(), bad / "parent.cab");
    TempFolder two;
    peekertest::ScheduleStore twoStore(two.Path());
    // The copied schedule gives the package two .lsch files, so it no longer says which one to
    // play.
    WriteFile(two / "Second.lsch", ReadFile(twoStore.schedule));
    ASSERT_TRUE(cab::CreateFromFolder(bad / "two.cab", two.Path()));

    const std::string info = "<CacheID>prog-1</CacheID>";
    struct Case {
        const char* name;
        std::string infoXml;
        std::string package;
        std::string infoRule;      // rule words for the preview-information page
        std::string scheduleRule;  // and for the schedule page
        bool cancelSchedule;
        std::string dateTime;  // another play term, or "" for the fixture's
        std::vector<int> messages;
        std::string why = "";  // the start of the message's second line, naming the server
    };
    // The message number follows the stage that failed: 104 for the preview information, 105 for
    // fetching the schedule, 106 for a package that is refused, 109 for a schedule with no program
    // at that time. A cancelled download has no message.
    const std::vector<Case> cases = {
        {"information not found",
         info,
         good,
         "status=404",
         "",
         false,
         "",
         {104},
         "The server answered with HTTP status 404: http://"},
        {"information cut short",
         info,
         good,
         "cut=3",
         "",
         false,
         "",
         {104},
         "The connection to the server broke off: http://"},
        {"information without a cache ID",
         "<Preview/>",
         good,
         "",
         "",
         false,
         "",
         {104},
         "The server's answer holds no cache ID: http://"},
        {"schedule refused by the server",
         info,
         good,
         "",
         "status=500",
         false,
         "",
         {105},
         "The server answered with HTTP status 500: http://"},
        {"schedule redirected to a local file",
         info,
         good,
         "",
         "redirect=file:///etc/hostname",
         false,
         "",
         {105},
         "The server redirected to an address that is refused: http://"},
        {"schedule cancelled", info, good, "", "", true, "", {}},
        {"cabinet header states more than the file", info, statedLarger, "", "", false, "", {106}},
        {"member with a parent part", info, ReadFile(bad / "parent.cab"), "", "", false, "", {106}},
        {"two schedules", info, ReadFile(bad / "two.cab"), "", "", false, "", {106}},
        {"no program at the preview time",
         info,
         good,
         "",
         "",
         false,
         "2026/05/01 12:30:00 13:00:00",
         {109}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeInfo(c.infoXml);
        ServeSchedule(c.package);
        fakes::HttpRule infoRule, scheduleRule;
        ASSERT_TRUE(fakes::ParseHttpRule(c.infoRule, infoRule));
        ASSERT_TRUE(fakes::ParseHttpRule(c.scheduleRule, scheduleRule));
        // Both rules are set for each row, also when the row gives no words, so that a failure
        // from the row before does not carry over.
        server.SetRule(kPreviewInfoPage, infoRule);
        server.SetRule(kSchedulePage, scheduleRule);
        std::map<std::string, std::string> changes = {
            {"Server", "127.0.0.1:" + std::to_string(server.Port())}};
        // 12:30 lies between two items of the fixture's timetable, so this row gets through
        // download and unpacking and fails only at the lookup.
        if (!c.dateTime.empty()) {
            changes["DateTime"] = c.dateTime;
        }
        WriteFile(infoPath, peekertest::DownloadInfoText(changes));
        // A new prompt and core for each row keep the list of messages to that row. The lock is
        // the fixture's, so one left held would show in the rows that follow as well.
        testsupport::ScriptedPrompt asked;
        CPeekerCore flow(data, cache, &lock, asked);
        ASSERT_TRUE(flow.ReadDownloadInfo(infoPath));
        if (c.cancelSchedule) {
            CPeekerCore::Hooks hooks;
            // Returning false cancels the download. The information here is 25 bytes long and
            // passes; the cabinet is larger and is stopped.
            hooks.downloadProgress = [](uint64_t, uint64_t total) {
                return total < 100;  // lets the short XML through
            };
            flow.SetHooks(hooks);
        }
        EXPECT_FALSE(flow.Preview(true));
        EXPECT_EQ(asked.AskedIds(), c.messages);
        // The size is tested again because the EXPECT above does not end the row, and taking the
        // first message of an empty list would be out of range.
        if (!c.why.empty() && asked.Asked().size() == 1) {
            // Which server and what failed, without the session it was asked with.
            const prompt::Request& r = asked.Asked()[0];
            const std::string why = prompt::FormatText(r.reason, r.reasonArgs);
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
            EXPECT_NE(why.find("127.0.0.1:" + std::to_string(server.Port())), std::string::npos)
                << why;
            // The requested address carries auth_session_id in its query, so a message that quoted
            // the whole address would show the session on screen.
            EXPECT_EQ(why.find("session"), std::string::npos) << why;
        }
        EXPECT_TRUE(OtherProcessTakesTheLock());
        // Only the run with no program at the preview time unpacked a folder.
        if (c.messages == std::vector<int>{109}) {
            EXPECT_EQ(CacheFolders(cache), std::vector<std::string>{"00000000"});
            // The folder must go before the check below. Left in place, it would also let a row
            // added after this one find prog-1 in the cache and skip the schedule download.
            os::RemoveTree(cache + "/00000000", cache);
        }
        EXPECT_TRUE(CacheFolders(cache).empty());
        EXPECT_FALSE(os::PathExists(program / "argv.txt"));
        EXPECT_FALSE(os::PathExists(data + "/PreviewConfig.ini"));
    }
}

TEST_F(PreviewFlow, InformationDownloadCancelledShowsNothing) {
    CPeekerCore::Hooks hooks;
    // The hook refuses on its first call, so the flow ends in the information download and does
    // not get as far as the schedule page.
    hooks.downloadProgress = [](uint64_t, uint64_t) { return false; };
    core->SetHooks(hooks);
    EXPECT_FALSE(core->Preview(false));
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_EQ(server.CountRequests(kSchedulePage), 0);
    EXPECT_TRUE(OtherProcessTakesTheLock());
}

TEST_F(PreviewFlow, WithoutTheCacheLockNothingHappens) {
    // With no lock the flow gives up before its first request, which is why the server has seen
    // nothing and no message appears.
    auto unlocked = MakeCore(nullptr);
    ASSERT_TRUE(unlocked->ReadDownloadInfo(infoPath));
    EXPECT_FALSE(unlocked->Preview(false));
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_TRUE(server.RequestLines().empty());
}

TEST_F(PreviewFlow, RunningPreviewBlocksANewOne) {
    // Keeps the stub player running, so the second Preview meets a first one that is still under
    // way.
    WriteFile(program / "hold", "");
    ASSERT_TRUE(core->Preview(false));
    EXPECT_FALSE(core->Preview(false));
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{IDS_CREATE_THREAD_FAILED});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "Failed to create thread.");
    EXPECT_TRUE(OtherProcessTakesTheLock());  // the player runs without the lock
    // The wait below can succeed only after the player has been let go.
    unlink((program / "hold").c_str());
    ASSERT_TRUE(WaitForPreviewEnd(1));
    EXPECT_FALSE(os::PathExists(data + "/PreviewConfig.ini"));
}

TEST_F(PreviewFlow, MissingPlayerBringsTheWindowBackAndSaysWhy) {
    unlink((program / "Showbox").c_str());
    // The result is true although the player is missing: the start is tried later, on the preview
    // thread, and Preview has returned by then. The end is still signalled, so the caller can
    // bring its window back.
    EXPECT_TRUE(core->Preview(false));
    ASSERT_TRUE(WaitForPreviewEnd(1));
    EXPECT_TRUE(prompt.Asked().empty()) << "nothing asked from the preview thread";
    EXPECT_FALSE(os::PathExists(data + "/PreviewConfig.ini"));
    // The failure is kept until this call, so the message is shown from the caller's thread.
    // Reporting it also clears it, and the second call below adds nothing.
    core->ReportPlayerNotStarted();
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Showbox cannot be started.\n\nNot installed: " + (program / "Showbox"));
    core->ReportPlayerNotStarted();
    EXPECT_EQ(prompt.Asked().size(), 1u) << "told once";
}

}  // namespace
