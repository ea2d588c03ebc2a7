// The status monitor's settings in "VGsetup.ini" of the data folder: what an
// acquisition fetches and how often it runs ([Setup]), the main window's
// placement ([Window]) and the hosts left out of acquisition
// ([Out of Control]). Each section is written whole.
//
// The [Setup] values are read by the watch thread at each panel while the
// dialogs may change them, so they are handed over as one copy under a lock
// (Setup / SetSetup); the window values and the host list belong to the UI
// thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "os/profile.h"

struct WatchSetup {
    int CheckByEcho = 1;       // "Check By Echo": shown only; the echo always runs
    int EchoTimeout = 2;       // "Echo Timeout", seconds
    int EchoRetry = 3;         // "Echo Retry"
    int GetProgramInfo = 1;    // "Get Program Info"
    int GetCaptureImage = 0;   // "Get Capture Image"
    int GetPanelStatus = 0;    // "Get Panel Status"
    int AutoPolling = 0;       // "Auto Polling"
    int PollingTime = 5;       // "Polling Time", minutes (as stored; see ArmedPollingMinutes)
    int ViewOutOfControl = 0;  // "View OutOfControl"
};

// The rectangle of all screens together, in which a saved window must lie.
struct VirtualScreen {
    int Width = 0;
    int Height = 0;
};

struct WatchRect {
    int Left = 25;
    int Top = 25;
    int Right = 900;
    int Bottom = 625;
};

// The minutes the auto-polling timer is armed with: the stored value kept
// within 1..60, so that 0, a negative or a huge value never arms a timer
// storm or an overflow.
int ArmedPollingMinutes(int pollingTime);

class CWatchSettings {
public:
    // Reads the file (defaults where it is missing) for a desktop of the
    // given size. An empty path means VGsetup.ini in the data folder.
    explicit CWatchSettings(const VirtualScreen& screen, std::string iniPath = std::string());

    // Each reads its section of the file again.
    void LoadSetup() { LoadSetup(os::Profile(m_iniPath)); }
    void LoadWindow() { LoadWindow(os::Profile(m_iniPath)); }
    void LoadOutOfControl() { LoadOutOfControl(os::Profile(m_iniPath)); }
    bool SaveSetup() const;
    bool SaveWindow() const;
    bool SaveOutOfControl() const;

    WatchSetup Setup() const;
    void SetSetup(const WatchSetup& setup);
    const std::string& IniPath() const { return m_iniPath; }

    // [Window]; the UI thread's.
    WatchRect Window;
    int SplitterWidth = 210;
    int MainZoom = 0;
    int ThumbnailSize = 128;
    // [Out of Control]: hosts, in order; the UI thread's.
    std::vector<std::string> OutOfControl;

    static constexpr const char* kFileName = "VGsetup.ini";
    static constexpr int kMaxOutOfControl = 9999;

private:
    void LoadSetup(const os::Profile& profile);
    void LoadWindow(const os::Profile& profile);
    void LoadOutOfControl(const os::Profile& profile);

    VirtualScreen m_screen;
    std::string m_iniPath;
    mutable std::mutex m_mutex;
    WatchSetup m_setup;
};
