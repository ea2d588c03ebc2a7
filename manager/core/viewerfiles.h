// CViewerFiles: the files a status watch or a log request brings back from
// a viewer PC. `Ferrow` puts them into the command's result folder (push
// panels) or into <viewer status folder>/<host key> (pull panels, moved from
// there first, never over an existing file). When the command's status
// arrives, the watch rule of CDistributionStatus calls the two readers:
//   - ReadWatchResultFiles takes a status watch's files into the panel's
//     report (capture, program on air, monitor status, PC information,
//     the viewer's file version);
//   - CollectViewerLogs sorts retrieved log, setting and system files into a
//     dated folder below the panel's FilesFolder, unpacking cabinets.
// The program object CMarvikProgram owns the one instance and attaches it to
// its CDistributionStatus when made; Attach hands both readers to the status
// road.
//
//   CViewerFiles files(model);
//   files.Attach(status);
//
// Used on the user-interface thread only.
#pragma once

#include <string>

#include "os/profile.h"
#include "pluginhost/panelstatustexts.h"
#include "qvxdist/qvxdist.h"

class CMarvikDocModel;
class CPanelStatus;
class CDistributionStatus;

// At most this many monitors of a MULTI PanelStatus.ini are read, and this
// much of SystemInformation.ini (of the other files os::kOutsideProfileBytes);
// more is cut and logged, a file as far as its whole lines go.
constexpr int kMaxViewerMonitors = 64;
constexpr size_t kMaxSystemInfoBytes = 65536;

// The viewer's answer to the file version item of a status watch: a small
// INI file of the display side in the result folder.
constexpr const char* kFileVersionFile = "FileVersion.ini";
constexpr const char* kFileVersionSection = "Lumelle";
constexpr const char* kFileVersionKey = "FileVersion";

// The manager's layout of a monitor's status text: "\tModel : x  Power： y"
// CR LF "\tInput： z(signal)" CR LF, a hardware error as "\t<text>" CR LF.
const PanelStatusTextTable& ManagerPanelStatusTexts();

// The manager's form of the monitor-status text of one section of
// PanelStatus.ini (see panelstatustexts.h): 0 when the section named a
// hardware error, else 1.
int ReadPanelStatusTexts(const std::string& section, const os::Profile& ini, std::string& text,
                         int* powerState, int* inputNumber, std::string* signalText,
                         std::string* firstHardError);

// Sets the panel's power, input, resolution ("resw" x "resh") and signal
// from a monitor section, each empty when missing.
void ReadViewerStatusIni(const std::string& section, const os::Profile& ini, CPanelStatus& panel);

class CViewerFiles {
public:
    explicit CViewerFiles(CMarvikDocModel& doc);

    // Hands both readers to the watch rule.
    void Attach(CDistributionStatus& status);

    // Each sets *save (when given) to 1 when the state file must be saved:
    // ReadWatchResultFiles for a pull panel on statuses 2, 3 and 4,
    // CollectViewerLogs on statuses 2, 3 and 4.
    void ReadWatchResultFiles(CPanelStatus& panel, const QVXDIST_COMMAND_DATA& record,
                              int* save = nullptr);
    void CollectViewerLogs(CPanelStatus& panel, const QVXDIST_COMMAND_DATA& record,
                           int* save = nullptr);

    // The monitor part of a report from a PanelStatus.ini (step of a
    // successful watch with the monitor item).
    void ReadMonitorStatus(CPanelStatus& panel, const std::string& iniPath);

private:
    std::string SourceFolder(const CPanelStatus& panel) const;

    CMarvikDocModel& m_doc;
};
