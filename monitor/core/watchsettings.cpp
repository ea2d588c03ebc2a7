/*
 * Keeps the status monitor's settings in memory and in an ini file with three sections: setup,
 * window and the hosts out of control. The constructor finds the file and loads all sections from
 * one reading; each section is saved on its own. The setup values are copied in and out under a
 * mutex, because a watch run reads them from its thread, while the window values and the host list
 * are used here without it. Numbers missing from the file keep the values the object already had.
 */
#include "monitor/core/watchsettings.h"

#include <algorithm>
#include <unordered_map>

#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/profile.h"
#include "os/text.h"
#include "shared/datafolder.h"

namespace {

constexpr const char* kSetup = "Setup";
constexpr const char* kWindow = "Window";
constexpr const char* kOutOfControl = "Out of Control";
// What one host may hold, as the fixed buffers of the file's readers did.
constexpr size_t kMaxHostText = 519;

// Any nonzero number in the file counts as on: 5 and -1 both become 1.
int Flag(int value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

int ArmedPollingMinutes(int pollingTime) {
    // Limits the value only where it is used: 0 gives 1 and 90 gives 60, while the stored setting
    // keeps the number read from the file.
    return std::clamp(pollingTime, 1, 60);
}

CWatchSettings::CWatchSettings(const VirtualScreen& screen, std::string iniPath)
    : m_screen(screen), m_iniPath(std::move(iniPath)) {
    // A path given by the caller wins; otherwise the file is looked for in the data folder. If
    // that folder cannot be had, the path stays empty.
    if (m_iniPath.empty()) {
        std::string folder;
        if (GetDataFolder(folder, os::MAX_PATH_LONG, true)) {
            m_iniPath = os::JoinPath(folder, kFileName);
        }
    }
    // One read of the file for every key.
    const os::Profile profile(m_iniPath);
    LoadSetup(profile);
    LoadWindow(profile);
    LoadOutOfControl(profile);
}

void CWatchSettings::LoadSetup(const os::Profile& profile) {
    // Works on a copy and stores it in one go at the end, so another thread sees either the old
    // set or the complete new one.
    WatchSetup s = Setup();
    // The current value doubles as the default, so each field must hold its default before it is
    // read.
    auto read = [&](const char* key, int& value) { value = profile.GetInt(kSetup, key, value); };
    read("Check By Echo", s.CheckByEcho);
    read("Echo Timeout", s.EchoTimeout);
    read("Echo Retry", s.EchoRetry);
    read("Get Program Info", s.GetProgramInfo);
    read("Get Capture Image", s.GetCaptureImage);
    read("Get Panel Status", s.GetPanelStatus);
    read("Auto Polling", s.AutoPolling);
    read("Polling Time", s.PollingTime);
    read("View OutOfControl", s.ViewOutOfControl);
    // Only the switches are normalized; timeout, retry and polling time stay as read.
    s.CheckByEcho = Flag(s.CheckByEcho);
    s.GetProgramInfo = Flag(s.GetProgramInfo);
    s.GetCaptureImage = Flag(s.GetCaptureImage);
    s.GetPanelStatus = Flag(s.GetPanelStatus);
    s.AutoPolling = Flag(s.AutoPolling);
    s.ViewOutOfControl = Flag(s.ViewOutOfControl);
    SetSetup(s);
}

void CWatchSettings::LoadWindow(const os::Profile& profile) {
    MainZoom = Flag(profile.GetInt(kWindow, "Main Zoom", MainZoom));
    // For a zoomed window the stored rectangle is not read, and Window keeps its present values.
    if (MainZoom == 0) {
        WatchRect r;
        r.Left = profile.GetInt(kWindow, "Main Left", Window.Left);
        r.Right = profile.GetInt(kWindow, "Main Right", Window.Right);
        r.Top = profile.GetInt(kWindow, "Main Top", Window.Top);
        r.Bottom = profile.GetInt(kWindow, "Main Bottom", Window.Bottom);
        // Takes the rectangle whole or not at all: it must have a positive size and touch the
        // screen. With a width of 1920, Left 1800 and Right 2400 pass, being partly visible, but
        // Left 2000 fails and all four old values stay.
        if (r.Left < r.Right && r.Top < r.Bottom && r.Left <= m_screen.Width && r.Right >= 0 &&
            r.Top <= m_screen.Height && r.Bottom >= 0) {
            Window = r;
        }
    }
    SplitterWidth = profile.GetInt(kWindow, "Splitter Width", SplitterWidth);
    ThumbnailSize = profile.GetInt(kWindow, "Thumbnail Size", ThumbnailSize);
}

void CWatchSettings::LoadOutOfControl(const os::Profile& profile) {
    OutOfControl.clear();
    // Up to 9,999 keys: looked up by name in one pass over the section.
    os::TextMap<std::string> keys;
    // Keys are lowered to match the "panel0" form looked up below, so their case in the file does
    // not matter.
    for (auto& [key, value] : profile.Section(kOutOfControl)) {
        keys.emplace(os::AsciiLower(key), std::move(value));  // the first one counts
    }
    // Numbers must run from 0 without a gap: with Panel0, Panel1 and Panel3 the list ends after
    // two hosts. An empty value ends it as well.
    for (int i = 0; i < kMaxOutOfControl; ++i) {
        const auto found = keys.find("panel" + std::to_string(i));
        if (found == keys.end() || found->second.empty()) {
            break;
        }
        std::string host = std::move(found->second);
        // The minimum keeps resize from padding: a host of 10 characters stays as it is, one of
        // 600 is cut to 519.
        host.resize(std::min(host.size(), kMaxHostText));
        OutOfControl.push_back(std::move(host));
    }
}

bool CWatchSettings::SaveSetup() const {
    // One copy under the mutex, so the values written belong together even if another thread calls
    // SetSetup meanwhile.
    const WatchSetup s = Setup();
    os::ProfileSection section{kSetup,
                               {{"Check By Echo", std::to_string(s.CheckByEcho)},
                                {"Echo Timeout", std::to_string(s.EchoTimeout)},
                                {"Echo Retry", std::to_string(s.EchoRetry)},
                                {"Get Program Info", std::to_string(s.GetProgramInfo)},
                                {"Get Capture Image", std::to_string(s.GetCaptureImage)},
                                {"Get Panel Status", std::to_string(s.GetPanelStatus)},
                                {"Auto Polling", std::to_string(s.AutoPolling)},
                                {"Polling Time", std::to_string(s.PollingTime)},
                                {"View OutOfControl", std::to_string(s.ViewOutOfControl)}}};
    return os::WriteProfileSections(m_iniPath, {section});
}

bool CWatchSettings::SaveWindow() const {
    // The rectangle is written whatever the zoom flag says, though LoadWindow reads it back only
    // when the flag is 0.
    os::ProfileSection section{kWindow,
                               {{"Main Left", std::to_string(Window.Left)},
                                {"Main Right", std::to_string(Window.Right)},
                                {"Main Top", std::to_string(Window.Top)},
                                {"Main Bottom", std::to_string(Window.Bottom)},
                                {"Splitter Width", std::to_string(SplitterWidth)},
                                {"Main Zoom", std::to_string(MainZoom)},
                                {"Thumbnail Size", std::to_string(ThumbnailSize)}}};
    return os::WriteProfileSections(m_iniPath, {section});
}

bool CWatchSettings::SaveOutOfControl() const {
    os::ProfileSection section{kOutOfControl, {}};
    for (size_t i = 0; i < OutOfControl.size(); ++i) {
        // Numbered from 0 in list order, as LoadOutOfControl expects. An empty host would end the
        // list at the next load, so the entries should not be empty.
        section.keys.emplace_back("Panel" + std::to_string(i), OutOfControl[i]);
    }
    return os::WriteProfileSections(m_iniPath, {section});
}

WatchSetup CWatchSettings::Setup() const {
    // Returned by value: the caller's copy stays unchanged after the mutex is released.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setup;
}

void CWatchSettings::SetSetup(const WatchSetup& setup) {
    // Replaces the whole set, so to change one field, take a copy from Setup, alter it and pass it
    // back. This changes memory only; SaveSetup writes the file.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_setup = setup;
}
