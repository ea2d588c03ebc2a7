// The input watcher's figures, on a private X server:
//   1. latency from an injected key combination (XTEST) through the hook
//      library, WM_HOOK_EVENT and the watcher's assignment to the message a
//      stub Cadenza receives, over 1,000 presses (goal: p99 under 50 ms);
//   2. what the idle watcher program costs: its wake-ups per second and CPU
//      time over 10 s in screen saver mode (goal: about one wake-up a second,
//      CPU near zero).
//
//   build/default/bin/inputwatch_bench [presses] [idle seconds]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "inputwatch/core/watcher.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/program_path.h"
#include "os/single_instance.h"
#include "os/wm_messages.h"
#include "pawl/pawl.h"
#include "shared/datafolder.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// The watcher needs a window to drive; these empty overrides leave the measured path from hook to
// stub without any window work.
class NoWindow : public tapwell::IWatcherWindow {
public:
    void StartIdleTimer() override {}
    void StopIdleTimer() override {}
    void Sleep(int) override {}
    void BringToFront() override {}
};

// Nearest-rank percentile, with p from 0 to 1. The vector comes by value, so sorting leaves the
// caller's samples in press order. It needs at least one value, because size() - 1 wraps on an
// empty vector. With 1,000 samples and p = 0.99 the index is int(0.99 * 999 + 0.5) = 989, the
// 990th smallest.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t i = size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// The watcher runs on a thread of its own while this thread injects keys and waits for the stub.
// The result is true only when every press arrived as the expected preset message and the p99
// meets the goal.
bool KeyPressToCadenza(int presses) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    // The assignment has to match what is injected below: 86 is the character code of V, taken
    // with Ctrl and Alt. PRESET=7 is the wParam checked in the received messages.
    testsupport::WriteFile(
        os::JoinPath(data, "Tapwell.ini"),
        "[Application]\r\nMode=2\r\n"
        "[LAUNCH_1]\r\nKEYCODE=86\r\nCTRL=1\r\nALT=1\r\nASSIGN=3\r\nPRESET=7\r\n");
    fakes::FakeProgram cadenza;
    if (!cadenza.Start(tapwell::kCadenzaClass, os::LocaleCaption(os::kCadenzaWindow))) {
        std::fprintf(stderr, "cannot register the stub Cadenza\n");
        return false;
    }

    // The watcher's UI thread: its endpoint and its logic, as in the program.
    tapwell::CPawlHook hook;
    tapwell::COsPeerWindows peers;
    NoWindow window;
    prompt::DefaultPrompt answers;
    tapwell::CWatcher watcher({hook, peers, window, answers}, data, tapwell::TapwellIniPath(), 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread ui([&] {
        watcher.Create();
        os::MessageEndpoint endpoint;
        os::MessageHandlers handlers;
        handlers.onMessage = [&](uint32_t message, os::WPARAM w, os::LPARAM) -> os::LRESULT {
            return message == os::WM_HOOK_EVENT ? watcher.OnKeyAssignment(w) : 0;
        };
        endpoint.Register(tapwell::kTapwellClass, "bench", std::move(handlers));
        // Set only after Register, so the hook is not started before the window class it is given
        // has an endpoint.
        ready = true;
        while (!stop) {
            endpoint.Pump(50);
        }
    });
    while (!ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!PawlStart(tapwell::kTapwellClass, 1)) {
        stop = true;
        ui.join();
        return false;
    }

    Display* x = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!x || !XTestQueryExtension(x, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "no XTEST on the display\n");
        return false;
    }
    // XTEST takes keycodes, which depend on the server's keyboard map, so they are looked up from
    // the keysyms.
    KeyCode ctrl = XKeysymToKeycode(x, XK_Control_L);
    KeyCode alt = XKeysymToKeycode(x, XK_Alt_L);
    KeyCode v = XKeysymToKeycode(x, XK_v);
    std::vector<double> ms;
    ms.reserve(size_t(presses));
    for (int i = 1; i <= presses; ++i) {
        // The clock starts before the first modifier goes down, so a sample also holds the
        // injection of all six events. The modifiers are released within the press, so none is
        // still held when the next one begins.
        Clock::time_point start = Clock::now();
        XTestFakeKeyEvent(x, ctrl, True, 0);
        XTestFakeKeyEvent(x, alt, True, 0);
        XTestFakeKeyEvent(x, v, True, 0);
        XTestFakeKeyEvent(x, v, False, 0);
        XTestFakeKeyEvent(x, alt, False, 0);
        XTestFakeKeyEvent(x, ctrl, False, 0);
        // Xlib buffers requests; without the flush the events could stay in this process while the
        // loop waits for their effect.
        XFlush(x);
        // The count is cumulative: press i waits for the i-th message, so presses do not overlap.
        // A timeout leaves the loop through the normal teardown, and the short sample list then
        // fails the run.
        if (!cadenza.WaitForCount(size_t(i), 5000)) {
            std::fprintf(stderr, "press %d never reached Cadenza\n", i);
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    XCloseDisplay(x);
    PawlEnd();
    stop = true;
    // The thread uses this function's locals by reference, so it must have ended before they go
    // out of scope.
    ui.join();
    bool allPreset = true;
    for (const auto& r : cadenza.Received()) {
        allPreset = allPreset && r.message == os::WM_PLAY_PRESET && r.wParam == 7;
    }
    if (ms.size() != size_t(presses) || !allPreset) {
        return false;
    }
    std::printf("key press -> WM_HOOK_EVENT -> WM_PLAY_PRESET at Cadenza, %d presses:\n", presses);
    std::printf("  p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  (goal: p99 < 50 ms)\n",
                Percentile(ms, 0.50), Percentile(ms, 0.95), Percentile(ms, 0.99),
                Percentile(ms, 1.0));
    return Percentile(ms, 0.99) < 50.0;
}

// Context switches of every thread of the process, and its CPU ticks.
struct Usage {
    long long switches = 0;
    // User and system time together, in clock ticks, for the process as a whole.
    long long ticks = 0;
};

// Both figures are running totals, so a caller takes two readings and subtracts them. Switches are
// summed thread by thread from /proc, while the ticks come from the process's own stat line.
Usage ReadUsage(pid_t pid) {
    Usage u;
    std::string task = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = ::opendir(task.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream status(task + "/" + e->d_name + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                    u.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
                }
            }
        }
        ::closedir(dir);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or brackets, so splitting
    // starts after the last ')'. From "412 (a b) S 1" this leaves "S 1", whose first word is field
    // 3.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            u.ticks += std::atoll(field.c_str());  // utime, stime
        }
    }
    return u;
}

// Fails only when the watcher does not start; the measured figures are printed but not judged. A
// program that is not built counts as a pass.
bool IdleWatcher(int seconds) {
    std::string program = os::GetModulePath();
    // The watcher is looked for in the folder of the benchmark's own executable.
    program = program.substr(0, program.find_last_of('/')) + "/Tapwell";
    if (!os::IsRegularFile(program)) {
        std::printf("idle watcher: %s is not built; skipped\n", program.c_str());
        return true;
    }
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    // Same path as the key test's settings, so this has to be written before the program is
    // started.
    testsupport::WriteFile(os::JoinPath(data, "Tapwell.ini"),
                           "[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=300\r\nUsePlayPrg=1\r\n");
    pid_t pid = fakes::SpawnChild({program});
    if (pid <= 0 || !os::SingleInstance::WaitForWindow(tapwell::kTapwellClass, 30000)) {
        std::fprintf(stderr, "the watcher did not start\n");
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
    Usage before = ReadUsage(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Usage after = ReadUsage(pid);
    os::PostMessageToClass(tapwell::kTapwellClass, os::WM_CLOSE, 0, 0);
    fakes::WaitChildExit(pid, 20000);
    double wakeups = double(after.switches - before.switches) / seconds;
    // Ticks over ticks per second give CPU seconds, and dividing by the interval gives the share
    // of one CPU. At 100 ticks a second, 2 ticks in 10 s are 0.002, printed as 0.200%.
    double cpu = double(after.ticks - before.ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle watcher (screen saver mode), %d s:\n", seconds);
    std::printf("  %.1f context switches/s over all threads, CPU %.3f%%\n", wakeups, cpu * 100);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 1000;
    int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    testsupport::PrivateDisplay display;
    if (!display.Ok()) {
        std::fprintf(stderr, "%s\n", display.Error().c_str());
        return 1;
    }
    testsupport::ScopedTestEnvironment env;
    ResetDataFolderCacheForTest();
    bool ok = KeyPressToCadenza(presses);
    // The call stands before && so that the idle measurement runs even when the key test has
    // failed.
    ok = IdleWatcher(idleSeconds) && ok;
    return ok ? 0 : 1;
}
