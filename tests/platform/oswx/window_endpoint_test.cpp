// A wx program in its own process, with the window endpoint, driven from
// here: records reach its UI thread in order, copy-data answers, a second
// start activates it, and its endpoint goes away with its window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "endpoint/child_process.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "tests/support/testsupport.h"

namespace {

const char* const kClass = "Lumelle Probe MainWndClass";
const char* const kMutex = "Global\\QVX Probe App";

// Owns one child process and names its log. The destructor kills a child not yet waited for, so an
// assertion that leaves the test early leaves no process behind. Declare it after the environment,
// whose root holds the log: locals are destroyed in reverse order, so the child goes first.
struct Probe {
    pid_t pid = -1;
    std::string log;

    Probe(const testsupport::ScopedTestEnvironment& env, const std::string& name,
          std::vector<std::string> extra = {}) {
        log = env.Root() / (name + ".log");
        // The probe steps through its arguments in pairs of option and value, so extra has to keep
        // to pairs as well.
        std::vector<std::string> argv = {testsupport::HelperPath("wx_endpoint_probe"),
                                         "--window-class",
                                         kClass,
                                         "--log",
                                         log,
                                         "--single-instance",
                                         kMutex};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid = fakes::SpawnChild(argv);
    }
    ~Probe() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int Exit() {
        int status = fakes::WaitChildExit(pid);
        // Keeps the destructor from signalling a process number that the system may have given to
        // another process by then.
        pid = -1;
        return status;
    }
};

TEST(WindowEndpoint, WxProgramServesItsWindowOnTheUiThread) {
    testsupport::ScopedTestEnvironment env;
    Probe first(env, "first");
    ASSERT_TRUE(fakes::WaitForLine(first.log, "ready", 20000));
    EXPECT_TRUE(os::FindWindowByClass(kClass));
    std::string caption;
    EXPECT_TRUE(os::FindWindowCaption(kClass, &caption));
    EXPECT_EQ(caption, "Lumelle Probe");

    // Garbage first: the program must not notice.
    {
        os::PreparedEndpoint endpoint;
        ASSERT_TRUE(os::PrepareEndpoint(kClass, endpoint));
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, endpoint.Address(), endpoint.length), 0);
        // These bytes go straight into the socket, not through the os calls; the exact comparison
        // of the log at the end shows that they produced no record.
        std::string junk(100, '\x7f');
        ASSERT_EQ(send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), ssize_t(junk.size()));
        close(fd);
    }

    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_DIST_RESERVE_CHANGED, 0, 0));
    os::LRESULT result = 0;
    ASSERT_EQ(os::SendCopyData(kClass, 41, "VIEWER IPADDR UPDATED: 10.0.0.5", 10000, &result),
              os::SendResult::kOk);
    EXPECT_EQ(result, 42);
    // The index goes out as both parameters, so a lost, doubled or swapped record shows up in the
    // log comparison.
    const int kCount = 10000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_DIST_STATUS_CHANGED, os::WPARAM(i), i))
            << i;
    }

    // Uses the same mutex name but its own log, so its line does not mix with those of the first
    // program. The first one then logs the activation with shown=1, although its frame was created
    // hidden.
    Probe second(env, "second");
    EXPECT_NE(second.Exit(), -1) << "a second start ends by itself";
    // A wait of 0 is enough: the program has ended, and it flushes each line as it writes it.
    EXPECT_TRUE(fakes::WaitForLine(second.log, "second start", 0));
    EXPECT_TRUE(fakes::WaitForLine(first.log, "activate shown=1", 20000));

    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    // Ends by itself; the status is left out, as leak checking of the GUI
    // toolkit may set it.
    EXPECT_NE(first.Exit(), -1);
    EXPECT_FALSE(os::FindWindowByClass(kClass)) << "the endpoint goes with the window";

    // Read only after the first program has ended, so that "closed", written by the frame's
    // destructor, is there too.
    std::vector<std::string> lines = fakes::ReadLines(first.log);
    std::vector<std::string> expected = {"ready", "post 1334 0 0 ui=1",
                                         "copydata 41 VIEWER IPADDR UPDATED: 10.0.0.5 ui=1"};
    for (int i = 0; i < kCount; ++i) {
        expected.push_back("post 1335 " + std::to_string(i) + " " + std::to_string(i) + " ui=1");
    }
    expected.push_back("activate shown=1");
    expected.push_back("close ui=1");
    expected.push_back("closed");
    // Has to come before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    }
}

TEST(WindowEndpoint, AnOwnedWindowTellsItsOwnerAndFollowsItsMoves) {
    testsupport::ScopedTestEnvironment env;
    Probe probe(env, "owner", {"--owned-at", "120:80"});
    ASSERT_TRUE(fakes::WaitForLine(probe.log, "ready", 20000));
    os::WindowInfo frame;
    ASSERT_TRUE(os::FindWindow(kClass, "Lumelle Probe", &frame));
    EXPECT_EQ(frame.ownerId, "");
    // Lists the windows anew at each call. With no owned window yet it returns a default
    // WindowInfo instead of indexing an empty list, so the loops below can keep polling.
    auto owned = [] {
        std::vector<os::WindowInfo> windows = os::ListWindows(std::string(kClass) + " Owned");
        return windows.empty() ? os::WindowInfo() : windows[0];
    };
    // The owned window tells its place once the toolkit has placed it, which
    // a loaded machine may do a little after "ready".
    for (int i = 0; i < 100 && !(owned().position == os::WindowPosition{120, 80}); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(owned().ownerId, frame.id);
    EXPECT_EQ(owned().position, (os::WindowPosition{120, 80}));

    // The probe moves its dialog to (300, 200) on this message. The new place is then polled for
    // up to 200 rounds of 20 ms, about 4 seconds.
    ASSERT_TRUE(os::PostMessageToClass(kClass, 0x7FF0, 300, 200));
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i) {
        moved = owned().position == os::WindowPosition{300, 200};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(moved) << "the dialog's new place is told";
    ASSERT_TRUE(os::PostMessageToClass(kClass, os::WM_CLOSE, 0, 0));
    EXPECT_NE(probe.Exit(), -1);
    // Only the frame was asked to close, yet the endpoint of its dialog must be gone as well.
    EXPECT_TRUE(os::ListWindows(std::string(kClass) + " Owned").empty());
}

}  // namespace
