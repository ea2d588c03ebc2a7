/*
 * Turns timer ticks, hook events and window messages into play, pause, rewind and preset messages
 * for Cadenza, and starts applications. Create and the settings calls lead to ApplyHooks, which
 * fills the hook's key slots and starts or stops the timer by mode. After that OnIdleTimer counts
 * quiet ticks and OnKeyAssignment runs the entry of the pressed slot. The handlers share
 * m_playing, m_presetShown and m_idleCount: what one of them sends or learns decides whether a
 * later tick counts, resets or acts. Create has to run before the events, because the constructor
 * neither loads the settings file nor arms a hook.
 */
#include "inputwatch/core/watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inputwatch/core/crashtest.h"
#include "inputwatch/core/returntime.h"
#include "inputwatch/core/tapwelltexts.h"
#include "os/fileio.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "pawl/pawl.h"
#include "shared/runprocess.h"

namespace tapwell {

// The leading :: in these wrappers reaches the library's free function; without it the method
// would call itself.
void CPawlHook::SetKeyHookMode(int keyMode, int mouseMode) {
    ::SetKeyHookMode(keyMode, mouseMode);
}

void CPawlHook::KeyHookSet(int slot, int ctrl, int shift, int alt, int virtualKey) {
    ::KeyHookSet(slot, ctrl, shift, alt, virtualKey);
}

int CPawlHook::GetAndClearEvent() {
    return ::GetAndClearEvent();
}

int CPawlHook::GetAndClearMouseEvent() {
    return ::GetAndClearMouseEvent();
}

bool COsPeerWindows::Post(const std::string& windowClass, const std::string& caption,
                          uint32_t message, os::WPARAM wParam, os::LPARAM lParam) {
    return os::PostMessageToWindow(windowClass, caption, message, wParam, lParam);
}

int COsPeerWindows::PostToEvery(const std::string& windowClass, const std::string& caption,
                                uint32_t message, os::WPARAM wParam, os::LPARAM lParam) {
    int posted = 0;
    for (const os::WindowInfo& window : os::ListWindows(windowClass)) {
        // Only successful posts are counted, so a window that closed after the listing does not
        // add to the result.
        if ((caption.empty() || window.caption == caption) &&
            os::PostMessageToWindow(window, message, wParam, lParam)) {
            ++posted;
        }
    }
    return posted;
}

bool COsPeerWindows::Exists(const std::string& windowClass, const std::string& caption) {
    return os::FindWindow(windowClass, caption);
}

CWatcher::CWatcher(Ports ports, std::string dataFolder, std::string iniPath, unsigned returnTime)
    : m_ports(ports), m_dataFolder(std::move(dataFolder)), m_settings(std::move(iniPath)) {
    m_settings.m_wakeupTime = returnTime;
}

void CWatcher::Create() {
    m_settings.Load();
    ApplyHooks();
    // m_playing starts at 0 and otherwise changes only with later commands and messages, so a
    // player opened before the watcher would count as stopped.
    if (m_ports.peers.Exists(kShowboxClass, os::LocaleCaption(os::kShowboxWindow))) {
        m_playing = 1;
    }
}

void CWatcher::RestartIdleTimer() {
    StopIdleTimer();
    // Input flagged before the restart is thrown away; otherwise the first tick would take it for
    // new input.
    m_ports.hook.GetAndClearEvent();
    m_ports.hook.GetAndClearMouseEvent();
    m_idleCount = 0;
    m_ports.window.StartIdleTimer();
    m_timerRunning = true;
}

void CWatcher::StopIdleTimer() {
    // The flag lets callers stop without knowing the state: the window's timer is stopped only
    // after it was started.
    if (m_timerRunning) {
        m_ports.window.StopIdleTimer();
        m_timerRunning = false;
    }
}

void CWatcher::ClearSlots(int from) {
    for (int slot = from; slot < kAssignmentCount; ++slot) {
        m_ports.hook.KeyHookSet(slot, 0, 0, 0, 0);
    }
}

void CWatcher::ApplyHooks() {
    m_ports.hook.SetKeyHookMode(1, 1);
    const CLaunchConf& s = m_settings;
    if (s.m_mode == kModeScreenSaver) {
        if (s.m_wakeupTime != 0) {
            RestartIdleTimer();
        }
        if (s.m_useWakeupKey) {
            m_ports.hook.KeyHookSet(0, s.m_wakeupCtrl, s.m_wakeupShift, s.m_wakeupAlt,
                                    s.m_wakeupKeyCode);
        } else {
            m_ports.hook.KeyHookSet(0, 0, 0, 0, 0);
        }
        // Only slot 0 has a meaning in this mode; slots 1 to 19 may still hold keys from the
        // change program mode.
        ClearSlots(1);
    } else if (s.m_mode == kModeChangeProgram) {
        StopIdleTimer();
        // Mouse input is noticed only by asking the hook on each tick, so the mouse assignment
        // needs the timer even without return by time. Key assignments arrive through
        // OnKeyAssignment and do not.
        if (s.m_mouse.m_enabled || s.m_returnByTime.m_enabled) {
            RestartIdleTimer();
        }
        for (int slot = 0; slot < kAssignmentCount; ++slot) {
            const CLaunchEntry& e = s.m_entries[slot];
            // An entry with a key but no operation is left unarmed.
            if (e.m_operation != kOpNone) {
                m_ports.hook.KeyHookSet(slot, e.m_ctrl, e.m_shift, e.m_alt, e.m_keyCode);
            } else {
                m_ports.hook.KeyHookSet(slot, 0, 0, 0, 0);
            }
        }
    } else {
        // Taken for the disabled mode and for an unknown mode number alike.
        StopIdleTimer();
        ClearSlots(0);
    }
}

void CWatcher::ApplySettings(const CLaunchConf& settings) {
    m_settings.CopyFrom(settings);
    // Arming again also sets the idle count back to 0 when the new settings use the timer.
    ApplyHooks();
}

void CWatcher::TakeSettings(const CLaunchConf& settings) {
    m_settings.CopyFrom(settings);
    m_settings.Save();
    ApplyHooks();
}

void CWatcher::PostToCadenza(uint32_t message, os::WPARAM wParam) {
    m_ports.peers.Post(kCadenzaClass, os::LocaleCaption(os::kCadenzaWindow), message, wParam, 0);
}

void CWatcher::SendPlayControl(os::WPARAM wParam, bool rewind) {
    // For WM_PLAY_CONTROL 0 means play and 1 means pause, so the flag is the opposite of the
    // parameter. The rewind request has an effect only together with 0.
    m_playing = wParam == 0 ? 1 : 0;
    if (wParam == 0 && rewind) {
        PostToCadenza(os::WM_PLAY_REWIND, 0);
    } else {
        PostToCadenza(os::WM_PLAY_CONTROL, wParam);
    }
}

void CWatcher::SendPreset(int number) {
    // Set at once, without waiting for the viewer's message, so the following ticks already count
    // towards the return by time.
    m_presetShown = 1;
    PostToCadenza(os::WM_PLAY_PRESET, os::WPARAM(number));
}

void CWatcher::OnIdleTimer() {
    // Both flags are fetched on each tick whatever the mode, so unused input does not pile up and
    // act later.
    bool keys = m_ports.hook.GetAndClearEvent() != 0;
    bool mouse = m_ports.hook.GetAndClearMouseEvent() != 0;
    if (m_settings.m_mode == kModeScreenSaver) {
        ScreenSaverTick(keys);
    } else if (m_settings.m_mode == kModeChangeProgram) {
        ChangeProgramTick(keys, mouse);
    }
}

void CWatcher::ScreenSaverTick(bool keys) {
    if (m_ignoreTicks > 0) {
        --m_ignoreTicks;  // the wake-up key's own presses do not pause
    } else if (keys) {
        m_idleCount = 0;
        m_playing = 0;
        PostToCadenza(os::WM_PLAY_CONTROL, 1);
        return;
    }
    if (!m_idleSuspended) {
        ++m_idleCount;
    }
    // With 60 seconds, the 60th counted tick sends play and the count starts over, so play is sent
    // again after 60 more. Without the test for 0, a time of 0 would fire on each tick that gets
    // here.
    if (m_settings.m_wakeupTime != 0 && m_idleCount >= m_settings.m_wakeupTime) {
        m_playing = 1;
        PostToCadenza(os::WM_PLAY_CONTROL, 0);
        m_idleCount = 0;
    }
}

void CWatcher::ChangeProgramTick(bool keys, bool mouse) {
    const CMouseAssignment& m = m_settings.m_mouse;
    if (m.m_enabled && mouse && m_playing == 1 && m_presetShown == 0 &&
        m_ports.peers.Exists(kShowboxClass, os::LocaleCaption(os::kShowboxWindow))) {
        // Packed as an entry so the mouse shares RunAssignment with the keys. The open path and
        // crash target stay empty, as the mouse assignment has neither.
        CLaunchEntry entry;
        entry.m_operation = m.m_operation;
        entry.m_presetNumber = m.m_presetNumber;
        entry.m_appPath = m.m_appPath;
        entry.m_appOptions = m.m_appOptions;
        RunAssignment(entry);
    }
    const CReturnByTime& r = m_settings.m_returnByTime;
    if (!r.m_enabled) {
        return;
    }
    if (keys) {
        m_idleCount = 0;
        // Allows one more rewind. With m_rewind set, a playing program is counted too until the
        // time is up and it is rewound; m_returned is then 1 and holds the count at 0 until the
        // next key. Without m_rewind only a paused program or a shown preset is counted.
        m_returned = 0;
    } else if (m_playing == 1 && m_presetShown == 0 && (!r.m_rewind || m_returned == 1)) {
        m_idleCount = 0;  // a normally playing program is not disturbed
    } else {
        if (!m_idleSuspended) {
            ++m_idleCount;
        }
        // The default of 300 acts on the 300th counted tick. A negative time turns into a huge
        // number in the cast, -1 into 4294967295 with a 32-bit unsigned, and is not reached in
        // practice.
        if (r.m_time != 0 && m_idleCount >= unsigned(r.m_time)) {
            m_idleCount = 0;
            SendPlayControl(0, r.m_rewind != 0);
            m_returned = 1;
            if (r.m_execute) {
                RunApplication(r.m_appPath, r.m_appOptions, true);
            }
        }
    }
}

os::LRESULT CWatcher::OnKeyAssignment(os::WPARAM slot) {
    if (m_settings.m_mode == kModeScreenSaver) {
        if (slot == 0) {
            m_playing = 1;
            PostToCadenza(os::WM_PLAY_CONTROL, 0);
            // The key's event may still be flagged at the next tick. Ticks come once a second, so
            // key events are passed over on the next three and pause again from the fourth.
            m_ignoreTicks = 3;
        }
    } else if (m_settings.m_mode == kModeChangeProgram) {
        // The slot number comes in with a message; 20 or more would read past the end of
        // m_entries.
        if (slot < os::WPARAM(kAssignmentCount)) {
            // A copy: the operation may run a modal box while the dialog
            // changes the settings.
            CLaunchEntry entry = m_settings.m_entries[slot];
            RunAssignment(entry);
        }
    }
    return 0;
}

os::LRESULT CWatcher::OnPresetMode(os::WPARAM value) {
    // Only remembered here and used by the next nonzero OnViewerState, so this message has to come
    // first. After 1 here, the next viewer start counts as a preset; the one after it, with
    // nothing pending, as the normal program.
    m_pendingPreset = int(value);
    return 0;
}

os::LRESULT CWatcher::OnViewerState(os::WPARAM value) {
    m_playing = int(value);
    if (value != 0) {
        m_presetShown = m_pendingPreset;
        m_pendingPreset = 0;
        // Drops mouse input from before the viewer started, which would otherwise run the mouse
        // assignment at the next tick.
        m_ports.hook.GetAndClearMouseEvent();
    }
    return 0;
}

os::LRESULT CWatcher::OnIdleSuspend(os::WPARAM value) {
    m_idleSuspended = int(value);
    if (value != 0) {
        // The count stays at 0 while suspended, since the ticks do not raise it, so the full
        // waiting time runs after the suspension ends.
        m_idleCount = 0;
    }
    return 0;
}

bool CWatcher::OnCopyData(uintptr_t seconds) {
    // Another program of this user may send anything: only a real return
    // time is taken.
    if (seconds < 1 || seconds > kMaxReturnTime || m_settings.m_mode != kModeScreenSaver) {
        return false;
    }
    m_settings.m_wakeupTime = unsigned(seconds);
    // The time is at least 1 and the mode is screen saver here, so this restarts the timer from 0:
    // a value of 600 means 600 seconds from now.
    ApplyHooks();
    m_settings.Save();
    return true;
}

void CWatcher::RunAssignment(const CLaunchEntry& entry) {
    switch (entry.m_operation) {
        case kOpPause:
            m_playing = 0;
            PostToCadenza(os::WM_PLAY_CONTROL, 1);
            break;
        case kOpPlay:
            m_playing = 1;
            PostToCadenza(os::WM_PLAY_CONTROL, 0);
            break;
        case kOpPreset:
            SendPreset(entry.m_presetNumber);
            break;
        case kOpRunApplication:
            m_playing = 0;
            PostToCadenza(os::WM_PLAY_CONTROL, 1);
            // The pause is only posted, so half a second passes before the application starts.
            m_ports.window.Sleep(500);
            RunApplication(entry.m_appPath, entry.m_appOptions, true);
            break;
        case kOpOpen:
            m_playing = 0;
            PostToCadenza(os::WM_PLAY_CONTROL, 1);
            Open(entry.m_openPath);
            break;
        case kOpCrashTest:
            RunCrashTest(entry.m_crashTarget);
            break;
        default:
            break;
    }
}

void CWatcher::Open(const std::string& path) {
    // The settings have no place for this path and the dialogs clear it, so
    // it is normally empty; opening "" would only fail.
    if (path.empty()) {
        std::fprintf(stderr, "Tapwell: the assignment names no file to open; nothing opened.\n");
        return;
    }
    os::SpawnProcess({"xdg-open", path});
}

bool CWatcher::RunApplication(const std::string& path, const std::string& options, bool report) {
    m_ports.window.BringToFront();
    // The path goes in as one argument, so blanks in it do not split it; only the options are
    // split.
    std::vector<std::string> argv{path};
    for (std::string& arg : os::SplitCommandLine(options)) {
        argv.push_back(std::move(arg));
    }
    bool started = !path.empty() && os::SpawnProcess(argv) > 0;
    // What cannot be run itself (a document) is opened by the desktop.
    if (!started && !path.empty() && os::PathExists(path)) {
        started = os::SpawnProcess({"xdg-open", path}) > 0;
    }
    if (!started && report) {
        prompt::Request r{kRunFailed.id, kRunFailed.english, {path}};
        r.icon = prompt::Icon::Warning;
        r.reason = WhyNotStarted(path);
        r.reasonArgs = {path};
        m_ports.prompt.Ask(r);
    }
    return started;
}

void CWatcher::RunCrashTest(const std::string& target) {
    prompt::Request notice{kCrashTestNotice.id, kCrashTestNotice.english, {target}};
    m_ports.prompt.Ask(notice);
    const CrashTarget* row = FindCrashTarget(target);
    if (!row) {
        return;
    }
    // The first filled column of the row decides: a marker file, then titled windows, then a
    // window class, then this process itself.
    if (row->marker) {
        std::string path = os::JoinPath(m_dataFolder, row->marker);
        // The file is created but not written or shortened, so a marker already there keeps its
        // contents. With O_NOFOLLOW the open fails when the marker's name is a symbolic link.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
        }
    } else if (row->titled) {
        m_ports.peers.PostToEvery(row->titled->className, os::LocaleCaption(*row->titled),
                                  os::WM_CRASH_TEST, 0, 0);
    } else if (row->windowClass) {
        // The empty caption accepts whichever window of the class is found first.
        m_ports.peers.Post(row->windowClass, std::string(), os::WM_CRASH_TEST, 0, 0);
    } else if (row->self) {
        // The crash handler takes the abort like any other failure.
        std::abort();
    }
}

}  // namespace tapwell
