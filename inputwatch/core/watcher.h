// CWatcher: what the input watcher's hidden frame does, without the window.
// It owns the settings, counts idle seconds on the frame's one-second timer,
// arms the hook for the current mode, carries out key assignments and the
// mouse assignment, and tells the display scheduler Cadenza to pause, play
// again, rewind or show a preset program.
//
//   CWatcher watcher(ports, dataFolder, TapwellIniPath(), returnTime);
//   watcher.Create();                     // settings loaded, hooks armed
//   every second:      watcher.OnIdleTimer();
//   WM_HOOK_EVENT:     watcher.OnKeyAssignment(slot);
//   0x590..0x592:      watcher.OnPresetMode(w) / OnViewerState(w) / OnIdleSuspend(w);
//   WM_COPYDATA:       watcher.OnCopyData(number);
//
// Everything outside goes through the ports: the hook library (Pawl), the
// other programs' windows, the frame (timer, sleep, raise) and the prompt
// for the message boxes. All calls belong to the frame's UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "inputwatch/core/launchconf.h"
#include "os/messages.h"
#include "os/peer_windows.h"
#include "shared/prompt.h"

namespace tapwell {

inline constexpr const char* kTapwellClass = "Lumelle_Tapwell_ClassName";
inline constexpr const char* kCadenzaClass = os::kCadenzaWindow.className;
inline constexpr const char* kShowboxClass = os::kShowboxWindow.className;

// The calls of the hook library the watcher makes.
class IInputHook {
public:
    virtual ~IInputHook() = default;
    virtual void SetKeyHookMode(int keyMode, int mouseMode) = 0;
    virtual void KeyHookSet(int slot, int ctrl, int shift, int alt, int virtualKey) = 0;
    virtual int GetAndClearEvent() = 0;
    virtual int GetAndClearMouseEvent() = 0;
};

// The real one: dlls/pawl.
class CPawlHook : public IInputHook {
public:
    void SetKeyHookMode(int keyMode, int mouseMode) override;
    void KeyHookSet(int slot, int ctrl, int shift, int alt, int virtualKey) override;
    int GetAndClearEvent() override;
    int GetAndClearMouseEvent() override;
};

// Windows of other programs, found by class and caption (an empty caption
// takes any window of the class).
class IPeerWindows {
public:
    virtual ~IPeerWindows() = default;
    // To the first such window; false when there is none.
    virtual bool Post(const std::string& windowClass, const std::string& caption, uint32_t message,
                      os::WPARAM wParam, os::LPARAM lParam) = 0;
    // To every such window; the number posted to.
    virtual int PostToEvery(const std::string& windowClass, const std::string& caption,
                            uint32_t message, os::WPARAM wParam, os::LPARAM lParam) = 0;
    virtual bool Exists(const std::string& windowClass, const std::string& caption) = 0;
};

// The real one: the message endpoints of os/messages.h.
class COsPeerWindows : public IPeerWindows {
public:
    bool Post(const std::string& windowClass, const std::string& caption, uint32_t message,
              os::WPARAM wParam, os::LPARAM lParam) override;
    int PostToEvery(const std::string& windowClass, const std::string& caption, uint32_t message,
                    os::WPARAM wParam, os::LPARAM lParam) override;
    bool Exists(const std::string& windowClass, const std::string& caption) override;
};

// What the frame does for the watcher.
class IWatcherWindow {
public:
    virtual ~IWatcherWindow() = default;
    virtual void StartIdleTimer() = 0;  // every 1000 ms
    virtual void StopIdleTimer() = 0;
    virtual void Sleep(int ms) = 0;
    // Before an application starts, so that it may take the foreground.
    virtual void BringToFront() = 0;
};

class CWatcher {
public:
    struct Ports {
        IInputHook& hook;
        IPeerWindows& peers;
        IWatcherWindow& window;
        prompt::Prompt& prompt;
    };

    // returnTime: the command line's, 1..86399 or 0; it becomes the wake-up
    // time before the settings are loaded.
    CWatcher(Ports ports, std::string dataFolder, std::string iniPath, unsigned returnTime);

    // Loads the settings, arms the hooks and learns whether the program
    // player already runs.
    void Create();

    CLaunchConf& Settings() { return m_settings; }
    const CLaunchConf& Settings() const { return m_settings; }

    void OnIdleTimer();
    os::LRESULT OnKeyAssignment(os::WPARAM slot);
    os::LRESULT OnPresetMode(os::WPARAM value);
    os::LRESULT OnViewerState(os::WPARAM value);
    os::LRESULT OnIdleSuspend(os::WPARAM value);
    // A second start's return time: taken in screen saver mode when it is
    // 1..86399, then armed and saved. True when taken.
    bool OnCopyData(uintptr_t seconds);

    void ApplyHooks();
    // The mode dialog's copy takes effect at once (not saved).
    void ApplySettings(const CLaunchConf& settings);
    // The mode dialog closed with its "Close": the copy is taken and saved.
    void TakeSettings(const CLaunchConf& settings);

    void RunAssignment(const CLaunchEntry& entry);
    void SendPlayControl(os::WPARAM wParam, bool rewind);
    void SendPreset(int number);
    // Starts path with the options split into arguments (no shell); a path
    // that cannot be run is opened with xdg-open. With report set a failure
    // is shown. True when something was started.
    bool RunApplication(const std::string& path, const std::string& options, bool report);
    void RunCrashTest(const std::string& target);

    // State, for the frame and for tests.
    bool TimerRunning() const { return m_timerRunning; }
    unsigned IdleCount() const { return m_idleCount; }
    bool Playing() const { return m_playing != 0; }
    bool PresetShown() const { return m_presetShown != 0; }
    bool Returned() const { return m_returned != 0; }
    int IgnoreTicks() const { return m_ignoreTicks; }

private:
    void RestartIdleTimer();
    void StopIdleTimer();
    void ClearSlots(int from);
    void PostToCadenza(uint32_t message, os::WPARAM wParam);
    void ScreenSaverTick(bool keys);
    void ChangeProgramTick(bool keys, bool mouse);
    void Open(const std::string& path);

    Ports m_ports;
    std::string m_dataFolder;
    CLaunchConf m_settings;
    bool m_timerRunning = false;
    unsigned m_idleCount = 0;
    int m_returned = 0;
    int m_idleSuspended = 0;
    int m_ignoreTicks = 0;
    int m_playing = 0;
    int m_pendingPreset = 0;
    int m_presetShown = 0;
};

}  // namespace tapwell
