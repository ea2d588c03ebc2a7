// What the status monitor reads from outside: a viewer PC's PanelStatus.ini
// and OnAirProgram.ini (fetched into a panel's cache folder) and VGsetup.ini.
// Any bytes give a text or nothing, never a crash or a hang, and settings
// that were saved load back as they were saved.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchsettings.h"
#include "os/fileio.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "shared/prompt.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Folder;

namespace {

// Input files need no atomic replace; the fuzzer runs more inputs so.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("monitor");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string ini = Folder() + "/VGsetup.ini";
    Write(ini, "[Setup]\r\nGet Panel Status=1\r\n");
    CWatchSettings settings(VirtualScreen{1920, 1080}, ini);
    CPluginList plugins;
    prompt::DefaultPrompt prompt;
    CWatchPanelList list(settings, plugins, prompt);
    CWatchPanel panel;
    panel.CacheFolder = Folder();
    Write(Folder() + "/PanelStatus.ini", bytes);
    Write(Folder() + "/OnAirProgram.ini", bytes);
    list.ReadPanelStatus(panel);
    if (list.ReadProgramName(panel).size() > 519) {
        std::abort();
    }

    Write(ini, bytes);
    CWatchSettings loaded(VirtualScreen{1920, 1080}, ini);
    if (loaded.SaveSetup() && loaded.SaveWindow() && loaded.SaveOutOfControl()) {
        CWatchSettings back(VirtualScreen{1920, 1080}, ini);
        const WatchSetup a = loaded.Setup();
        const WatchSetup b = back.Setup();
        if (a.EchoTimeout != b.EchoTimeout || a.PollingTime != b.PollingTime ||
            a.GetPanelStatus != b.GetPanelStatus || back.OutOfControl != loaded.OutOfControl ||
            back.ThumbnailSize != loaded.ThumbnailSize) {
            std::abort();
        }
    }
    return 0;
}
