// The Tapwell program itself, started from the build folder as a user
// would: the hand-over of a second start, and the crash test that ends the
// watcher through its crash handler.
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
#include "inputwatch/core/watcher.h"
#include "os/messages.h"
#include "os/profile.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

namespace {

std::string Tapwell() {
    return testsupport::HelperPath("Tapwell");
}

bool WaitForWatcher(int timeoutMs = 30000) {
    return os::SingleInstance::WaitForWindow(tapwell::kTapwellClass, timeoutMs);
}

using Child = fakes::ScopedChild;

class TapwellProcess : public testing::Test {
protected:
    TapwellProcess() {
        m_data = m_env.DefaultDataFolder();
        ::mkdir((m_env.DataHome() + "/Kolta").c_str(), 0700);
        ::mkdir(m_data.c_str(), 0700);
        ::mkdir((m_data + "/Log").c_str(), 0700);
    }
    std::string Ini() const { return m_data + "/Tapwell.ini"; }

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
};

TEST_F(TapwellProcess, ASecondStartHandsItsReturnTimeToTheRunningWatcherAndEnds) {
    testsupport::WriteFile(Ini(), "[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=300\r\n");
    Child first({Tapwell()});
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(WaitForWatcher());

    Child second({Tapwell(), "10M"});
    EXPECT_EQ(second.Exit(), 0);
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, Ini()), 600);

    // Out of range: the running watcher keeps its time.
    Child third({Tapwell(), "25H"});
    EXPECT_EQ(third.Exit(), 0);
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, Ini()), 600);

    // A start under a Japanese locale looks for the Japanese title: the
    // English watcher is not the one it hands over to.
    {
        testsupport::ScopedVariable language("LANG", "ja_JP.UTF-8");
        Child japanese({Tapwell(), "2H"});
        EXPECT_EQ(japanese.Exit(), 0);
    }
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, Ini()), 600);

    os::PostMessageToClass(tapwell::kTapwellClass, os::WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Exit(), 0);
}

// An "activate" record shows no window (a second start of the watcher
// never sends one, but anything may): nothing appears that a user could
// close. A posted close still ends the watcher, and it starts again.
TEST_F(TapwellProcess, AnActivateRecordShowsNoWindowAndAPostedCloseEndsIt) {
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const auto windowShown = [] {
        return testsupport::RunXdotool({"search", "--onlyvisible", "--name", "Key/Mouse Watcher"});
    };
    Child first({Tapwell()});
    ASSERT_TRUE(WaitForWatcher());
    ASSERT_TRUE(os::ActivateWindowByClass(tapwell::kTapwellClass));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(windowShown());
    ASSERT_TRUE(os::PostMessageToClass(tapwell::kTapwellClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(first.Exit(), 0);

    Child again({Tapwell()});
    ASSERT_TRUE(WaitForWatcher()) << "the second start found the first still there";
    ASSERT_TRUE(os::PostMessageToClass(tapwell::kTapwellClass, os::WM_CLOSE, 0, 0));
    EXPECT_EQ(again.Exit(), 0);
}

// The cases that press keys or move the pointer: one at a time among such suites.
class TapwellProcessWithInput : public TapwellProcess {};

TEST_F(TapwellProcessWithInput, TheWatchersOwnCrashTestEndsItThroughTheCrashHandler) {
    // Its own X server: the test presses keys.
    testsupport::PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    testsupport::WriteFile(m_data + "/CrashDump.ini", "[General]\r\ndumplevel=0\r\n");
    ::chmod((m_data + "/CrashDump.ini").c_str(), 0644);
    testsupport::WriteFile(Ini(),
                           "[Application]\r\nMode=2\r\nAppCrash=1\r\n"
                           "[LAUNCH_1]\r\nKEYCODE=112\r\nCTRL=1\r\nSHIFT=0\r\nALT=1\r\n"
                           "ASSIGN=6\r\nCRASH=Tapwell.exe\r\n");
    fakes::FakeProgram cadenza;
    ASSERT_TRUE(cadenza.Start(tapwell::kCadenzaClass, os::LocaleCaption(os::kCadenzaWindow)));

    // The sanitizer leaves SIGABRT to the program's own handler, as in a
    // build without it.
    testsupport::ScopedCrashHandlerSanitizer crashSignalsToProgram;
    Child watcher({Tapwell()});
    ASSERT_GT(watcher.Pid(), 0);
    ASSERT_TRUE(WaitForWatcher());

    // Ctrl+Alt+F1, then OK in the notice "AppCrash Test : Tapwell.exe".
    ASSERT_TRUE(testsupport::RunXdotool({"key", "ctrl+alt+F1"}));
    bool noticed = false;
    for (int i = 0; i < 100 && !noticed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        noticed = testsupport::RunXdotool(
            {"search", "--onlyvisible", "--name", "Key/Mouse Watcher", "windowfocus", "--sync"});
    }
    ASSERT_TRUE(noticed);
    ASSERT_TRUE(testsupport::RunXdotool({"key", "Return"}));

    int status = watcher.WaitStatus();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    ASSERT_TRUE(cadenza.WaitForCount(1, 10000));
    bool reported = false;
    for (const auto& r : cadenza.Received()) {
        reported = reported || (r.message == os::WM_PROGRAM_CRASHED && r.lParam == 5);
    }
    EXPECT_TRUE(reported);
    bool dump = false;
    for (const std::string& line : fakes::ReadLines(m_data + "/Log/CrashDump.log")) {
        dump = dump || line.find("Tapwell") != std::string::npos;
    }
    EXPECT_TRUE(dump);
}

}  // namespace
