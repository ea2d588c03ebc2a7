#include "monitor/core/watchsettings.h"

#include <algorithm>

#include "os/fileio.h"
#include "os/profile.h"
#include "shared/datafolder.h"

namespace {

constexpr const char* kSetup = "Setup";
constexpr const char* kWindow = "Window";
constexpr const char* kOutOfControl = "Out of Control";
// What one host may hold, as the fixed buffers of the file's readers did.
constexpr size_t kMaxHostText = 519;

int Flag(int value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

int ArmedPollingMinutes(int pollingTime) {
    return std::clamp(pollingTime, 1, 60);
}

CWatchSettings::CWatchSettings(const VirtualScreen& screen, std::string iniPath)
    : m_screen(screen), m_iniPath(std::move(iniPath)) {
    if (m_iniPath.empty()) {
        std::string folder;
        if (GetDataFolder(folder, os::MAX_PATH_LONG, true)) {
            m_iniPath = os::JoinPath(folder, kFileName);
        }
    }
    LoadSetup();
    LoadWindow();
    LoadOutOfControl();
}

void CWatchSettings::LoadSetup() {
    const std::string& ini = m_iniPath;
    WatchSetup s = Setup();
    auto read = [&](const char* key, int& value) {
        value = os::GetProfileInt(kSetup, key, value, ini);
    };
    read("Check By Echo", s.CheckByEcho);
    read("Echo Timeout", s.EchoTimeout);
    read("Echo Retry", s.EchoRetry);
    read("Get Program Info", s.GetProgramInfo);
    read("Get Capture Image", s.GetCaptureImage);
    read("Get Panel Status", s.GetPanelStatus);
    read("Auto Polling", s.AutoPolling);
    read("Polling Time", s.PollingTime);
    read("View OutOfControl", s.ViewOutOfControl);
    s.CheckByEcho = Flag(s.CheckByEcho);
    s.GetProgramInfo = Flag(s.GetProgramInfo);
    s.GetCaptureImage = Flag(s.GetCaptureImage);
    s.GetPanelStatus = Flag(s.GetPanelStatus);
    s.AutoPolling = Flag(s.AutoPolling);
    s.ViewOutOfControl = Flag(s.ViewOutOfControl);
    SetSetup(s);
}

void CWatchSettings::LoadWindow() {
    const std::string& ini = m_iniPath;
    MainZoom = Flag(os::GetProfileInt(kWindow, "Main Zoom", MainZoom, ini));
    if (MainZoom == 0) {
        WatchRect r;
        r.Left = os::GetProfileInt(kWindow, "Main Left", Window.Left, ini);
        r.Right = os::GetProfileInt(kWindow, "Main Right", Window.Right, ini);
        r.Top = os::GetProfileInt(kWindow, "Main Top", Window.Top, ini);
        r.Bottom = os::GetProfileInt(kWindow, "Main Bottom", Window.Bottom, ini);
        if (r.Left < r.Right && r.Top < r.Bottom && r.Left <= m_screen.Width && r.Right >= 0 &&
            r.Top <= m_screen.Height && r.Bottom >= 0) {
            Window = r;
        }
    }
    SplitterWidth = os::GetProfileInt(kWindow, "Splitter Width", SplitterWidth, ini);
    ThumbnailSize = os::GetProfileInt(kWindow, "Thumbnail Size", ThumbnailSize, ini);
}

void CWatchSettings::LoadOutOfControl() {
    OutOfControl.clear();
    for (int i = 0; i < kMaxOutOfControl; ++i) {
        std::string host =
            os::GetProfileString(kOutOfControl, "Panel" + std::to_string(i), "", m_iniPath);
        if (host.empty()) {
            break;
        }
        host.resize(std::min(host.size(), kMaxHostText));
        OutOfControl.push_back(std::move(host));
    }
}

bool CWatchSettings::SaveSetup() const {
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
        section.keys.emplace_back("Panel" + std::to_string(i), OutOfControl[i]);
    }
    return os::WriteProfileSections(m_iniPath, {section});
}

WatchSetup CWatchSettings::Setup() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setup;
}

void CWatchSettings::SetSetup(const WatchSetup& setup) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_setup = setup;
}
