// The program Newsglass started from the build folder as a display PC
// starts it: an idle window on a bad command line, and the crash test that
// ends it through its crash handler.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

namespace {

constexpr const char* kViewerClass = "Lumelle_Newsglass_ClassName";

bool LogHas(const std::string& path, const std::string& text) {
    for (const std::string& line : fakes::ReadLines(path)) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class NewsglassProcess : public testing::Test {
protected:
    NewsglassProcess() {
        m_data = m_env.DefaultDataFolder();
        ::mkdir((m_env.DataHome() + "/Kolta").c_str(), 0700);
        ::mkdir(m_data.c_str(), 0700);
    }
    ~NewsglassProcess() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::HelperPath("Newsglass"));
        m_pid = fakes::SpawnChild(args);
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(os::SingleInstance::WaitForWindow(kViewerClass, 30000));
    }
    int Status() { return fakes::WaitChildStatus(std::exchange(m_pid, -1), 30000); }
    std::string Log() const { return m_data + "/Log/Newsglass.log"; }

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
    pid_t m_pid = -1;
};

TEST_F(NewsglassProcess, UnderFourArgumentsTheWindowIdlesUntilClosed) {
    testsupport::TempFolder feeds;
    viewertest::Package package;
    ASSERT_TRUE(viewertest::WritePackage(feeds / "Show.tkp", package));
    Start({feeds / "Show.tkp", "10", "10"});
    EXPECT_TRUE(fakes::WaitForText(Log(), "wrong command line paramters!"));
    EXPECT_FALSE(os::PathExists(feeds / "Show"));  // nothing unpacked
    os::PostMessageToClass(kViewerClass, os::WM_CLOSE, 0, 0);
    int status = Status();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(NewsglassProcess, CrashTestEndsTheViewerThroughItsCrashHandler) {
    testsupport::WriteFile(m_data + "/CrashDump.ini", "[General]\r\ndumplevel=0\r\n");
    ::chmod((m_data + "/CrashDump.ini").c_str(), 0644);
    testsupport::TempFolder served;
    testsupport::TempFolder feeds;
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    testsupport::WriteFile(served / "feed.xml", viewertest::RssFeed({{"One", "First"}}));
    viewertest::Package package;
    package.url = server.Url("/feed.xml");
    ASSERT_TRUE(viewertest::WritePackage(feeds / "Show.tkp", package));
    fakes::FakeProgram cadenza;
    ASSERT_TRUE(cadenza.Start("Lumelle_Cadenza_ClassName"));

    // The sanitizer leaves SIGABRT to the program's own handler, as in a
    // build without it.
    testsupport::ScopedCrashHandlerSanitizer crashSignalsToProgram;
    Start({feeds / "Show.tkp", "0", "0", "400", "200"});
    // Running: the feed is fetched once the page has loaded. The window is
    // reachable before its browser has started, which a loaded PC takes long
    // for.
    for (int i = 0; i < 1200 && server.CountRequests("/feed.xml") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(server.CountRequests("/feed.xml"), 1);
    EXPECT_TRUE(os::PathExists(feeds / "Show/config.txt"));

    os::PostMessageToClass(kViewerClass, os::WM_CRASH_TEST, 0, 0);
    int status = Status();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    ASSERT_TRUE(cadenza.WaitForCount(1, 10000));
    bool reported = false;
    for (const auto& r : cadenza.Received()) {
        reported = reported || (r.message == os::WM_PROGRAM_CRASHED && r.lParam == 9);
    }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(LogHas(m_data + "/Log/CrashDump.log", "Newsglass"));
}

// The cases that press keys or move the pointer: one at a time among such suites.
class NewsglassProcessWithInput : public NewsglassProcess {};

TEST_F(NewsglassProcessWithInput, ARightDoubleClickWithTheLeftButtonHeldEndsViewerAndPlayer) {
    // Its own X server: the test clicks.
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    testsupport::TempFolder served;
    testsupport::TempFolder feeds;
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    testsupport::WriteFile(served / "feed.xml", viewertest::RssFeed({{"One", "First"}}));
    viewertest::Package package;
    package.url = server.Url("/feed.xml");
    ASSERT_TRUE(viewertest::WritePackage(feeds / "Show.tkp", package));
    // A window of the player's class under another locale's caption holds the
    // class first; only the one under this locale's caption is the player.
    fakes::FakeProgram other;
    ASSERT_TRUE(other.Start("Lumelle_Showbox_ClassName", "Lumelle Showbox"));
    fakes::FakeProgram player;
    os::EndpointOptions beside;
    beside.shareClass = true;
    ASSERT_TRUE(player.Start("Lumelle_Showbox_ClassName", "Kolta Orvanta Showbox", beside));
    Start({feeds / "Show.tkp", "0", "0", "400", "200"});
    for (int i = 0; i < 1200 && server.CountRequests("/feed.xml") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(server.CountRequests("/feed.xml"), 1) << "the page runs";

    // A right double click alone does nothing.
    ASSERT_TRUE(testsupport::RunXdotool(
        {"mousemove", "200", "100", "click", "--repeat", "2", "--delay", "80", "3"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(::waitpid(m_pid, nullptr, WNOHANG), 0) << "still running";
    EXPECT_EQ(player.Count(), 0u);

    // With the left button held: the viewer ends, the player is closed, and
    // the unpack folder stays for the next start to remove.
    ASSERT_TRUE(testsupport::RunXdotool(
        {"mousedown", "1", "click", "--repeat", "2", "--delay", "80", "3", "mouseup", "1"}));
    const int status = Status();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(player.WaitForCount(1, 5000));
    EXPECT_EQ(player.Received()[0].message, os::WM_CLOSE);
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_TRUE(os::PathExists(feeds / "Show/config.txt"));
}

}  // namespace
