// The input watcher's settings and their file "Tapwell.ini" in the data
// folder: the mode, the screen saver mode's wake-up time and key, 20 key
// assignments, the mouse assignment and the return by time.
//
//   CLaunchConf conf(TapwellIniPath());
//   conf.m_wakeupTime = returnTimeOfTheCommandLine;  // before Load
//   conf.Load();
//   ... a dialog edits a copy: copy.CopyFrom(conf) ... conf.CopyFrom(copy) ...
//   conf.Save();
//
// Reading follows the profile rules of os/profile.h: a missing file, key or
// a value that is not a number gives the default; an unknown mode or
// operation is kept and does nothing; texts longer than their field are cut
// at a character boundary (259 bytes in a LAUNCH section, 519 elsewhere).
#pragma once

#include <string>

namespace tapwell {

inline constexpr int kModeDisabled = 0;
inline constexpr int kModeScreenSaver = 1;
inline constexpr int kModeChangeProgram = 2;

// Operations of an assignment.
inline constexpr int kOpNone = 0;
inline constexpr int kOpPause = 1;
inline constexpr int kOpPlay = 2;
inline constexpr int kOpPreset = 3;
inline constexpr int kOpRunApplication = 4;
inline constexpr int kOpOpen = 5;
inline constexpr int kOpCrashTest = 6;

inline constexpr int kAssignmentCount = 20;

// One key assignment: the key (virtual-key code with Ctrl, Shift and Alt),
// the operation and its values.
struct CLaunchEntry {
    int m_keyCode = 0;
    int m_ctrl = 0;
    int m_shift = 0;
    int m_alt = 0;
    int m_operation = kOpNone;
    int m_presetNumber = 1;
    std::string m_appPath;
    std::string m_appOptions;
    std::string m_openPath;  // no key in the file: always empty there
    std::string m_crashTarget;

    void Reset() { *this = CLaunchEntry(); }
    void CopyFrom(const CLaunchEntry& other) { *this = other; }
    bool operator==(const CLaunchEntry&) const = default;
};

struct CMouseAssignment {
    int m_enabled = 0;
    int m_operation = kOpNone;
    int m_presetNumber = 1;
    std::string m_appPath;
    std::string m_appOptions;
    bool operator==(const CMouseAssignment&) const = default;
};

struct CReturnByTime {
    int m_enabled = 0;
    int m_time = 300;  // seconds
    int m_execute = 0;
    int m_rewind = 0;
    std::string m_appPath;
    std::string m_appOptions;
    bool operator==(const CReturnByTime&) const = default;
};

class CLaunchConf {
public:
    explicit CLaunchConf(std::string iniPath = std::string()) : m_iniPath(std::move(iniPath)) {}

    void Load();
    // False when a value could not be written.
    bool Save();
    // Everything a dialog edits: mode, wake-up time and key use, the
    // assignments, mouse assignment and return by time. The crash-test switch
    // and the wake-up key itself stay.
    void CopyFrom(const CLaunchConf& other);

    const std::string& IniPath() const { return m_iniPath; }

    int m_mode = kModeDisabled;
    int m_crashTest = 0;        // "AppCrash": 1 offers operation 6
    unsigned m_wakeupTime = 0;  // seconds of screen saver mode
    int m_useWakeupKey = 0;     // "UsePlayPrg"
    int m_wakeupCtrl = 0;
    int m_wakeupShift = 0;
    int m_wakeupAlt = 0;
    int m_wakeupKeyCode = 0;
    CLaunchEntry m_entries[kAssignmentCount];
    CMouseAssignment m_mouse;
    CReturnByTime m_returnByTime;

private:
    std::string m_iniPath;
};

// "Tapwell.ini" in the data folder (made when missing); "" without one.
std::string TapwellIniPath();

}  // namespace tapwell
