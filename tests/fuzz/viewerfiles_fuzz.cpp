// Fuzzes the files a viewer PC sends back for a status watch: the input,
// cut at NUL bytes, becomes PanelStatus.ini, OnAirProgram.ini,
// SystemInformation.ini and FileVersion.ini of the watch's result folder,
// which the manager then reads into the panel's report. Besides crashes and
// leaks it stops when more monitors, more system information or a longer
// value than the caps are taken.
#include <cstdint>
#include <string>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/viewerfiles.h"
#include "shared/filefuncs.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("viewerfiles");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string work = fuzzsupport::PathOf("Marvik");
    const std::string folder = work + "/panelwatch/10.0.0.1-1/0";
    os::RemoveFolderContents(work, fuzzsupport::Folder());
    CreateFolderPath(folder);
    const char* names[] = {"PanelStatus.ini", "OnAirProgram.ini", "SystemInformation.ini",
                           kFileVersionFile};
    size_t start = 0;
    for (const char* name : names) {
        size_t end = start;
        while (end < size && data[end] != 0) {
            ++end;
        }
        fuzzsupport::WriteInput(std::string("Marvik/panelwatch/10.0.0.1-1/0/") + name, data + start,
                                end - start);
        start = end < size ? end + 1 : size;
    }

    CMarvikDocModel model;
    model.SetDataFolder(fuzzsupport::Folder());
    model.SetWorkFolder(work);
    CPanelStatus panel;
    panel.HostKey = "10.0.0.1";
    CViewerFiles files(model);
    QVXDIST_COMMAND_DATA record{};
    record.Status = QVXDIST_STATUS_SUCCESS;
    record.Kind =
        WATCH_ITEM_PANEL_STATUS | WATCH_ITEM_PROGRAM | WATCH_ITEM_PC_INFO | WATCH_ITEM_FILE_VERSION;
    qvxdist::SetText(record.ResultFolder, folder, "result folder");
    files.ReadWatchResultFiles(panel, record);
    if (panel.PanelCount < 0 || panel.PanelCount > kMaxViewerMonitors) {
        Die("more monitors than the cap");
    }
    if (panel.SystemInfoText.size() > kMaxSystemInfoBytes) {
        Die("more system information than the cap");
    }
    if (panel.FileVersion.size() > 519 || panel.OnAirProgram.size() > 519) {
        Die("a value longer than its buffer");
    }
    return 0;
}
