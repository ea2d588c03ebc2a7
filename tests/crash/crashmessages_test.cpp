// What a crashing program tells Cadenza, received by a fake Cadenza window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/fake_program.h"
#include "os/wm_messages.h"
#include "tests/crash/crashprobe.h"

using crashtest::CrashFolders;
using crashtest::ProbeResult;
using crashtest::RunProbe;

namespace {

// One posted message, reduced to the three values the test compares between what was expected and
// what the fake window received.
struct Post {
    uint32_t message;
    os::WPARAM wParam;
    os::LPARAM lParam;
    bool operator==(const Post& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
    // Orders by message number alone, which is enough to line up the two lists: no case expects
    // two posts with the same number.
    bool operator<(const Post& o) const { return message < o.message; }
};

// Lets gtest print a Post when the lists differ. The stream goes back to decimal after the message
// number, since hex would otherwise stick for both parameters.
std::ostream& operator<<(std::ostream& out, const Post& p) {
    return out << "{0x" << std::hex << p.message << std::dec << ", " << p.wParam << ", " << p.lParam
               << "}";
}

}  // namespace

// A relay value n arrives as message 0x400 + n, so 5 gives 0x405, and 0 sends no relay. The
// program's number travels in lParam, such as 5 for Tapwell. Fieldhand has a number only in the
// input watcher build, so its plain build with relay 0 must send nothing.
TEST(CrashHandlerMessages, CadenzaHearsTheRelayAndTheCrashedProgramsNumber) {
    struct Case {
        const char* program;
        bool inputWatcherBuild;
        int relay;
        bool logFolder;
        std::vector<Post> expected;
    } cases[] = {
        {"Tapwell", true, 5, true, {{0x405, 0, 0}, {os::WM_PROGRAM_CRASHED, 0, 5}}},
        {"Newsglass", false, 0, true, {{os::WM_PROGRAM_CRASHED, 0, 9}}},
        // Not in the program table: only the relay.
        {"Peeker", false, 7, true, {{0x407, 0, 0}}},
        {"Fieldhand", true, 0, true, {{os::WM_PROGRAM_CRASHED, 0, 11}}},
        {"Fieldhand", false, 0, true, {}},
        // Without a Log folder nothing is written, but Cadenza is still told.
        {"Newsglass", false, 2, false, {{0x402, 0, 0}, {os::WM_PROGRAM_CRASHED, 0, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) +
                     (c.inputWatcherBuild ? " (input watcher build)" : "") + " relay " +
                     std::to_string(c.relay));
        CrashFolders folders;
        folders.WriteCrashIni("dumplevel=0\r\nrelay_to_cadenza=" + std::to_string(c.relay) +
                              "\r\n");
        if (!c.logFolder) {
            // rmdir removes only an empty folder, so this has to happen before the probe runs.
            rmdir(folders.Log().c_str());
        }
        // The fake has to be running before the probe crashes, or the messages would have no
        // receiver.
        fakes::FakeProgram cadenza;
        ASSERT_TRUE(cadenza.Start("Lumelle_Cadenza_ClassName", "Kolta Orvanta Cadenza"));

        std::vector<std::string> args{"segv"};
        if (c.inputWatcherBuild) {
            args.push_back("--input-watcher-build");
        }
        ProbeResult r = RunProbe(c.program, args);
        // The probe must still die of the signal itself and not exit normally. A probe that never
        // started or hung keeps status -1, which fails here too.
        EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGSEGV) << r.err;

        // Everything was sent before the probe ended; give the fake a moment
        // to read it, and to show anything unexpected.
        cadenza.WaitForCount(c.expected.size(), 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<Post> got;
        for (const fakes::ReceivedRecord& record : cadenza.Received()) {
            EXPECT_EQ(record.kind, fakes::ReceivedRecord::kPost);
            got.push_back({record.message, record.wParam, record.lParam});
        }
        std::vector<Post> expected = c.expected;
        // Sorting both lists makes the comparison independent of the order of arrival, while a
        // missing, extra or repeated post still shows.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        if (c.logFolder) {
            EXPECT_EQ(folders.LogFiles().size(), 2u);  // the dump and the history
        }
    }
}
