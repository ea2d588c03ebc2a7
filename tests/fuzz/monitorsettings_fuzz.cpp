// The status monitor's VGsetup.ini values as the program uses them, and
// PanelInfo.ini written over whatever file lies in a panel's cache folder.
// An input is VGsetup.ini, a zero byte, the PanelInfo.ini found in the cache
// folder, a zero byte, the panel's name and, after a third, its host (parts
// that are missing are empty). Besides crashes, hangs and leaks (the
// sanitizers), it stops when a loaded window rectangle is empty or off the
// screen, a polling interval or thumbnail size falls outside what the
// timers and views take, or when PanelInfo.ini, written successfully, reads
// back with other values than were written (as far as the INI form carries
// them: blanks around a value and enclosing quotes are not read).
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/core/viewmodel.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "os/profile.h"
#include "os/text.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "shared/prompt.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

constexpr VirtualScreen kScreen{3840, 2160};

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::string_view> Parts(std::string_view input, size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const size_t zero = input.find('\0');
        if (zero == std::string_view::npos) {
            break;
        }
        parts.push_back(input.substr(0, zero));
        input.remove_prefix(zero + 1);
    }
    parts.push_back(input);
    parts.resize(count);
    return parts;
}

// A value as an INI reader takes it: blanks around it and one pair of
// enclosing quotes dropped, as the Windows reader does.
std::string ReadsAs(std::string_view value) {
    value = os::TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

void CheckSettings(const CWatchSettings& settings) {
    const WatchRect& r = settings.Window;
    if (settings.MainZoom == 0 &&
        !(r.Left < r.Right && r.Top < r.Bottom && r.Left <= kScreen.Width && r.Right >= 0 &&
          r.Top <= kScreen.Height && r.Bottom >= 0)) {
        Die("a loaded window rectangle is empty or off the screen");
    }
    const WatchSetup setup = settings.Setup();
    const int minutes = ArmedPollingMinutes(setup.PollingTime);
    if (minutes < 1 || minutes > 60) {
        Die("the polling timer would be armed outside 1 to 60 minutes");
    }
    const monitor::TimerChange change = monitor::SetupTimerChange(WatchSetup{}, setup);
    if (change.action == monitor::TimerChange::Action::kRearm &&
        (change.intervalMs < 60000 || change.intervalMs > 3600000)) {
        Die("the polling timer would be armed outside 1 to 60 minutes");
    }
    const int side = monitor::ThumbnailSide(settings.ThumbnailSize);
    if (side != 128 && side != 192 && side != 256) {
        Die("a thumbnail size the list does not draw");
    }
    if (settings.OutOfControl.size() > size_t(CWatchSettings::kMaxOutOfControl)) {
        Die("more hosts out of control than the list holds");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("monitorsettings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
    const std::string ini = fuzzsupport::PathOf("VGsetup.ini");
    Write(ini, parts[0]);
    CWatchSettings settings(kScreen, ini);
    CheckSettings(settings);
    // What was loaded is saved and loads back the same.
    if (settings.SaveSetup() && settings.SaveWindow() && settings.SaveOutOfControl()) {
        CWatchSettings back(kScreen, ini);
        CheckSettings(back);
        if (back.OutOfControl != settings.OutOfControl ||
            back.ThumbnailSize != settings.ThumbnailSize ||
            back.SplitterWidth != settings.SplitterWidth) {
            Die("saved settings load back otherwise");
        }
    }

    CPluginList plugins;
    prompt::DefaultPrompt prompt;
    CWatchPanelList list(settings, plugins, prompt);
    CWatchPanel panel;
    panel.CacheFolder = fuzzsupport::Folder();
    panel.Name = std::string(parts[2]);
    panel.Host = std::string(parts[3]);
    panel.Responding = size % 2;
    const std::string info = fuzzsupport::PathOf(CWatchPanelList::kPanelInfoFile);
    Write(info, parts[1]);
    if (list.WritePanelInfo(panel)) {
        const os::Profile written(info);
        if (written.GetString("Panel", "Name", "\x01") != ReadsAs(panel.Name) ||
            written.GetString("Panel", "HostName", "\x01") != ReadsAs(panel.Host) ||
            written.GetString("Status", "Active", "") != (panel.Responding ? "1" : "0")) {
            Die("PanelInfo.ini reads back with other values than were written");
        }
    }
    return 0;
}
