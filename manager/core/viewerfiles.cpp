/*
 * Turns the files a viewer PC sends back into fields of the panel's report and into sorted log
 * folders. Attach registers two callbacks, and each gets a panel with a command record whose
 * status decides the path: a running command changes little or nothing, a canceled or failed one
 * clears state, and a successful one goes on to the files. Both paths first prove that their
 * folder lies in the work folder, and an unusable folder skips the file work while the panel's
 * flags and state are still updated. Monitor status takes a further step that folds several
 * monitors into one set of panel fields.
 */
#include "manager/core/viewerfiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/panelstatus.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/imagekit.h"

namespace {

constexpr const char* kCaptureFile = "PrintScreen.jpg";
constexpr const char* kOnAirFile = "OnAirProgram.ini";
constexpr const char* kPanelStatusFile = "PanelStatus.ini";
constexpr const char* kSystemInfoFile = "SystemInformation.ini";
// Profile values are read into buffers of 520 characters.
constexpr size_t kValueLimit = 519;

// The retrieved files in the order they are sorted; the first three are the
// logs, which count as one part.
struct LogFile {
    uint32_t bit;
    const char* file;
    // Also selects the treatment in CollectViewerLogs: an entry with a subfolder is a cabinet to
    // unpack there, one without is moved as it is.
    const char* subFolder;  // null: into the dated folder itself
    // Added to the dated folder's name only when the request came down to a single part.
    const char* suffix;
};
// CollectViewerLogs walks this table both to sort the files of a successful request and to delete
// those of a failed or canceled one, so a new entry takes part in both.
const LogFile kLogFiles[] = {
    {LOG_ITEM_LUMELLE_LOG, "LumelleLog.cab", "LumelleLogs", " (Logs)"},
    {LOG_ITEM_DISPLAY_CONTROL_LOG, "DisplayControlLog.cab", "DisplayControlLogs", " (Logs)"},
    {LOG_ITEM_EVENT_LOG, "EventLog.cab", "WindowsEventLogs", " (Logs)"},
    {LOG_ITEM_SETTINGS, "LumelleSetting.cab", "Settings", " (Settings)"},
    {LOG_ITEM_CONTENT_LIST, "MyContents.lst", nullptr, " (MyContents)"},
    {LOG_ITEM_NETWORK, "ipconfig.txt", nullptr, " (Network)"},
    {LOG_ITEM_DIRECTX, "dxdiag.txt", nullptr, " (DirectX)"},
};
// Tested as one mask so that several logs count once: a request for the Lumelle log and the event
// log is one part, and its folder keeps the " (Logs)" suffix.
constexpr uint32_t kLogBits =
    LOG_ITEM_LUMELLE_LOG | LOG_ITEM_DISPLAY_CONTROL_LOG | LOG_ITEM_EVENT_LOG;

std::string Text(int id, const char* japanese, const char* english) {
    return LoadLocalizedString(id, japanese, english);
}

std::string StatusFailedText() {
    return Text(581, "パネル状態の取得に失敗しました。", "Retrieving panel status is failed.");
}

std::string DisagreeText() {
    return Text(634, " *** ", " *** ");
}

// A result file is read only when it is a plain file: a link planted in a
// result folder must not pull another file into the report.
bool IsPlainFile(const std::string& path) {
    // lstat describes a link itself instead of following it, so a link fails the S_ISREG test. A
    // path that does not exist also gives false.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Value(const os::Profile& ini, const std::string& section, const std::string& key) {
    std::string value = ini.GetString(section, key, "");
    // The limit counts bytes, and a Japanese character takes several in UTF-8, so the cut length
    // comes from the UTF-8 helper instead of being a fixed 519 that could split one.
    value.resize(os::Utf8CutLength(value, kValueLimit));
    return value;
}

// The viewer's files are read no further than a bound no real one comes
// near: one that is cut is read as far as its whole lines go, which gives
// what the whole file would for every key found there (the first of a name
// counts); what lies past reads as missing, as in a file the viewer wrote
// short.
os::Profile ViewerIni(const std::string& path) {
    return os::Profile(path, os::kOutsideProfileBytes);
}

// The capture image and CaptureFile are not among these fields; the success branch of
// ReadWatchResultFiles resets them itself.
void ClearReport(CPanelStatus& p) {
    for (std::string* text :
         {&p.OnAirProgram, &p.PanelPower, &p.PanelModel, &p.PanelResolution, &p.PanelInput,
          &p.PanelSignal, &p.PanelStatusText, &p.PanelStatusError, &p.MemoryTotal, &p.CpuUsage,
          &p.DataFolderTotal, &p.DataFolderFree, &p.SystemInfoText, &p.FileVersion}) {
        text->clear();
    }
    p.PanelCount = 0;
}

// The monitor part of ClearReport's fields, for a file that names its model as UNKNOWN. The other
// report fields stay as they are.
void ClearMonitor(CPanelStatus& p) {
    for (std::string* text : {&p.PanelModel, &p.PanelPower, &p.PanelInput, &p.PanelResolution,
                              &p.PanelSignal, &p.PanelStatusText, &p.PanelStatusError}) {
        text->clear();
    }
    p.PanelCount = 0;
}

// Only ever writes 1 and accepts null. A caller that passes a flag must set it to 0 beforehand to
// be able to read the answer.
void Set(int* flag) {
    if (flag) {
        *flag = 1;
    }
}

// The statuses that close a log request. With any other status CollectViewerLogs leaves the panel
// and its files untouched.
bool Ended(uint32_t status) {
    return status == QVXDIST_STATUS_SUCCESS || status == QVXDIST_STATUS_CANCELED ||
           status == QVXDIST_STATUS_ERROR;
}

}  // namespace

const PanelStatusTextTable& ManagerPanelStatusTexts() {
    // Built on the first call and kept until the program ends, so the localized texts are looked
    // up once, in the language in force at that moment.
    static const PanelStatusTextTable table = [] {
        PanelStatusTextTable t;
        t.modelLine = "\t" + Text(173, "モデル : %s", "Model : %s") + "  ";
        t.powerLine = Text(183, "電源： %s", "Power： %s") + "\r\n";
        t.noSignalLine = Text(184, "電源OFF(信号なし)", "POWER OFF(No Signal)") + "\r\n";
        t.inputLine = "\t" + Text(182, "入力： %s", "Input： %s") + "\r\n";
        t.signalSuffix = Text(186, "(%s)", "(%s)");
        t.hardErrorLine = "\t%s\r\n";
        t.powerSupplyError = Text(185, "電源エラー", "POWER ERROR");
        t.backlightError = Text(181, "LCDバックライトエラー", "LCD backlight error");
        t.temperatureError = Text(188, "温度エラー", "Temperature Error");
        t.temperatureSensorError = Text(187, "温度センサーエラー", "Temperature Sensor Error");
        t.fanError = Text(189, "ファンエラー", "Fan Error");
        t.signalNeedsNumericInput = true;
        t.rawSignalOut = true;
        return t;
    }();
    return table;
}

int ReadPanelStatusTexts(const std::string& section, const os::Profile& ini, std::string& text,
                         int* powerState, int* inputNumber, std::string* signalText,
                         std::string* firstHardError) {
    // The leading table argument selects the shared overload, so this is a forwarding call and not
    // a recursion.
    return ReadPanelStatusTexts(ManagerPanelStatusTexts(), section, ini, text, powerState,
                                inputNumber, signalText, firstHardError);
}

void ReadViewerStatusIni(const std::string& section, const os::Profile& ini, CPanelStatus& panel) {
    panel.PanelPower = Value(ini, section, "power");
    panel.PanelInput = Value(ini, section, "input");
    // Joined from two keys: resw=1920 and resh=1080 give "1920x1080".
    panel.PanelResolution = Value(ini, section, "resw") + "x" + Value(ini, section, "resh");
    panel.PanelSignal = Value(ini, section, "signal");
}

CViewerFiles::CViewerFiles(CMarvikDocModel& doc) : m_doc(doc) {}

// The callbacks capture this object, so it must outlive their use by the status object. They pass
// no save flag, so the readers' default of null applies on this road.
void CViewerFiles::Attach(CDistributionStatus& status) {
    status.SetWatchResultReader(
        [this](CPanelStatus& p, const QVXDIST_COMMAND_DATA& r) { ReadWatchResultFiles(p, r); });
    status.SetViewerLogCollector(
        [this](CPanelStatus& p, const QVXDIST_COMMAND_DATA& r) { CollectViewerLogs(p, r); });
}

// A pull panel's files wait in its pull folder, while a push panel's are already in FilesFolder.
std::string CViewerFiles::SourceFolder(const CPanelStatus& p) const {
    return p.IsPull() ? PullFolderOf(m_doc, p) : p.FilesFolder;
}

// The model key picks one of three forms: UNKNOWN keeps nothing but the model, MULTI merges the
// sections Panel1, Panel2 and so on, and every other value, an empty one included, is read as a
// single monitor from "Panel Control".
void CViewerFiles::ReadMonitorStatus(CPanelStatus& p, const std::string& path) {
    // One read of the file for all its sections and keys.
    const os::Profile ini = ViewerIni(path);
    p.PanelModel = Value(ini, "Panel Control", "model");
    if (p.PanelModel == "UNKNOWN") {
        // Copied first because ClearMonitor empties PanelModel together with the other fields.
        const std::string model = p.PanelModel;
        ClearMonitor(p);
        p.PanelModel = model;
        return;
    }
    if (p.PanelModel != "MULTI") {
        ReadViewerStatusIni("Panel Control", ini, p);
        std::string text, error;
        int power = kPanelPowerUnknown;
        ReadPanelStatusTexts("Panel Control", ini, text, &power, nullptr, nullptr, &error);
        // The manager's text table indents its lines with tabs; a single monitor's text is stored
        // without them.
        std::erase(text, '\t');
        p.PanelStatusText = text;
        // A power state of error takes precedence over a hardware error named in the section.
        p.PanelStatusError = power == kPanelPowerError ? StatusFailedText() : error;
        return;
    }

    int count = ini.GetInt("Panel Control", "Count", 0);
    // Bounds both the reader's work and the loop below: Count=200 is logged and then only Panel1
    // to Panel64 are read.
    if (count > kMaxViewerMonitors) {
        theLog().Error("[Status] " + path + " names " + std::to_string(count) +
                       " monitors; the first " + std::to_string(kMaxViewerMonitors) + " are read");
        count = kMaxViewerMonitors;
    }
    std::string summary, refModel, refSignal, firstError;
    int power1 = 0, input1 = 0;
    bool sameModel = true, samePower = true, sameInput = true, sameSignal = true, failed = false;
    // Entry i - 1 belongs to section Panel<i>, so the loop relies on one entry for each counted
    // monitor.
    const std::vector<PanelStatusMonitor> monitors =
        ReadPanelStatusMonitors(ManagerPanelStatusTexts(), ini, count, &firstError);
    for (int i = 1; i <= count; ++i) {
        const std::string model = Value(ini, "Panel" + std::to_string(i), "Model");
        const PanelStatusMonitor& m = monitors[size_t(i - 1)];
        if (i == 1) {
            summary = "#1." + m.text;
            power1 = m.power;
            input1 = m.input;
            refModel = model;
        } else {
            summary +=
                "-----------------------------------------\r\n#" + std::to_string(i) + "." + m.text;
            // The first model that is not empty becomes the reference. Models "", "A", "A"
            // therefore agree on "A", while "A", "" disagree, because an empty model after the
            // reference counts as different.
            if (refModel.empty()) {
                refModel = model;
            } else if (model != refModel) {
                sameModel = false;
            }
            // Power and input are compared with monitor 1 whatever its values are, unlike model
            // and signal, whose reference is the first value found.
            samePower = samePower && m.power == power1;
            sameInput = sameInput && m.input == input1;
        }
        // Empty signals are passed over on either side of the comparison, so "A", "", "A" still
        // agree.
        if (refSignal.empty()) {
            refSignal = m.signal;
        } else if (!m.signal.empty() && m.signal != refSignal) {
            sameSignal = false;
        }
        failed = failed || m.power == kPanelPowerError;
    }
    p.PanelCount = count < 1 ? 0 : count;
    p.PanelStatusText = summary;
    // Monitor 1 supplies the values shown for the whole group. This must come before the checks
    // below, which overwrite the fields on which the monitors differ.
    ReadViewerStatusIni("Panel1", ini, p);
    // One monitor with a power error is enough for the general failure text; otherwise the first
    // hardware error found is shown.
    p.PanelStatusError = failed ? StatusFailedText() : firstError;
    p.PanelModel = sameModel ? refModel : DisagreeText();
    if (!samePower) {
        p.PanelPower = DisagreeText();
    }
    if (!sameInput) {
        p.PanelInput = DisagreeText();
    }
    // The resolution is not compared by itself; it is marked as differing together with the
    // signal.
    if (!sameSignal) {
        p.PanelResolution = DisagreeText();
        p.PanelSignal = DisagreeText();
    }
}

// Handles a status watch by its status, and on success reads just the items whose bits are set in
// the record's Kind. Running statuses return early and so never reach the save flag at the end.
void CViewerFiles::ReadWatchResultFiles(CPanelStatus& p, const QVXDIST_COMMAND_DATA& r, int* save) {
    const os::DateTime start(int(r.StartDate.Year), int(r.StartDate.Month), int(r.StartDate.Day),
                             int(r.StartDate.Hour), int(r.StartDate.Minute),
                             int(r.StartDate.Second));
    const os::DateTime end(int(r.EndDate.Year), int(r.EndDate.Month), int(r.EndDate.Day),
                           int(r.EndDate.Hour), int(r.EndDate.Minute), int(r.EndDate.Second));
    switch (r.Status) {
        case QVXDIST_STATUS_COMMUNICATING:
        case QVXDIST_STATUS_BOOTING:
            p.WatchFlags |= DIST_FLAG_STARTED;
            p.WatchStartDate = start;
            return;
        case QVXDIST_STATUS_CANCELED:
            // Canceling drops all flags, the started one included, while an error below adds its
            // flags to those already set.
            p.WatchFlags = 0;
            ClearReport(p);
            break;
        case QVXDIST_STATUS_ERROR:
            p.WatchFlags |= DIST_FLAG_FINISHED | DIST_FLAG_ERROR;
            p.WatchStartDate = start;
            p.WatchEndDate = end;
            ClearReport(p);
            break;
        case QVXDIST_STATUS_SUCCESS:
            break;
        default:
            return;
    }
    if (r.Status == QVXDIST_STATUS_SUCCESS) {
        p.WatchFlags |= DIST_FLAG_FINISHED;
        p.WatchStartDate = start;
        p.WatchEndDate = end;
        // Set on success alone, so after an error the date still tells when the last successful
        // report ended.
        p.ReportDate = end;
        // Cleared before any file is read, so an item that was not asked for or did not arrive
        // ends up empty instead of showing the previous watch's value.
        ClearReport(p);
        const std::string folder = qvxdist::GetText(r.ResultFolder);
        // The result folder is the one the watch named, in the work folder;
        // anything else (an empty one would be the current folder) is
        // neither made nor read.
        bool usable = IsPlainlyBelow(folder, m_doc.WorkFolder());
        if (!usable) {
            theLog().Error("[Status] The watch result folder \"" + folder + "\" of " + p.HostKey +
                           " is not in the work folder; nothing is read");
        }
        if (usable && p.IsPull()) {
            CreateFolderPath(folder);
        }
        // Tested again now that a pull panel's folder may just have been made, and before anything
        // is moved into it or read from it.
        usable = usable && os::IsPathInsideFolder(folder, m_doc.WorkFolder());
        const uint32_t kind = r.Kind;
        // All five names are moved, whatever Kind says. Afterwards the items below find their
        // files in the result folder for pull and push panels alike.
        if (usable && p.IsPull()) {
            const std::string source = PullFolderOf(m_doc, p);
            for (const char* name :
                 {kCaptureFile, kOnAirFile, kPanelStatusFile, kSystemInfoFile, kFileVersionFile}) {
                const std::string from = os::JoinPath(source, name);
                if (!source.empty() && IsPlainFile(from)) {
                    os::MoveFileNoReplace(from, os::JoinPath(folder, name));
                }
            }
        }
        // Gives "" for an unusable folder as well as for a missing file, so each item below needs
        // only the one test for empty.
        auto file = [&](const char* name) {
            const std::string path = os::JoinPath(folder, name);
            return usable && IsPlainFile(path) ? path : std::string();
        };
        p.SetCaptureImage(0);
        p.CaptureFile.clear();
        if (kind & WATCH_ITEM_CAPTURE) {
            // The expected path is recorded even when no capture arrived; the image itself is
            // loaded only from a file that is there.
            p.CaptureFile = os::JoinPath(folder, kCaptureFile);
            const std::string capture = file(kCaptureFile);
            if (!capture.empty()) {
                p.SetCaptureImage(ImageKitFileLoad(capture.c_str(), 0, 0, 0, 0, 0, 0, 0));
            }
        }
        if (kind & WATCH_ITEM_PROGRAM) {
            const std::string onAir = file(kOnAirFile);
            if (!onAir.empty()) {
                p.OnAirProgram = Value(ViewerIni(onAir), "On Air", "Program");
            }
        }
        if (kind & WATCH_ITEM_PANEL_STATUS) {
            const std::string status = file(kPanelStatusFile);
            if (!status.empty()) {
                ReadMonitorStatus(p, status);
            }
        }
        if (kind & WATCH_ITEM_PC_INFO) {
            const std::string info = file(kSystemInfoFile);
            if (!info.empty()) {
                // Read once, and no further than the report keeps.
                std::string text;
                os::ReadFileBounded(info, kMaxSystemInfoBytes, text);
                const os::Profile ini = os::Profile::FromText(text);
                p.MemoryTotal = Value(ini, "PhysicalMemory", "Total");
                p.CpuUsage = Value(ini, "CPU", "Usage");
                p.DataFolderTotal = Value(ini, "DATA_FOLDER", "Total");
                p.DataFolderFree = Value(ini, "DATA_FOLDER", "FreeSpace");
                // Moved last, because the profile above is parsed from the same text and a
                // moved-from string no longer has a known value.
                p.SystemInfoText = std::move(text);
            }
        }
        if (kind & WATCH_ITEM_FILE_VERSION) {
            const std::string version = file(kFileVersionFile);
            if (!version.empty()) {
                p.FileVersion = Value(ViewerIni(version), kFileVersionSection, kFileVersionKey);
            }
        }
        // Alternates between 0 and 1 with each successful watch: 0 becomes 1, and 1 would become 2
        // and so returns to 0.
        p.WatchSlot = p.WatchSlot + 1 > 1 ? 0 : p.WatchSlot + 1;
    }
    if (p.IsPull()) {
        Set(save);
    }
}

// Closes a log request. The request state is settled on every path past the first test, even when
// the files cannot be touched.
void CViewerFiles::CollectViewerLogs(CPanelStatus& p, const QVXDIST_COMMAND_DATA& r, int* save) {
    if (!Ended(r.Status)) {
        return;
    }
    Set(save);
    // Files are made and deleted only in a FilesFolder inside the work
    // folder (an empty one would be the current folder).
    const std::string work = m_doc.WorkFolder();
    // The order matters: the path is tested before anything is created, and tested again once the
    // folder exists.
    const bool filesUsable = IsPlainlyBelow(p.FilesFolder, work) &&
                             CreateFolderPath(p.FilesFolder) == os::S_OK &&
                             os::IsPathInsideFolder(p.FilesFolder, work);
    // An empty source means that no file is deleted, unpacked or moved below.
    const std::string source = filesUsable ? SourceFolder(p) : std::string();
    if (source.empty()) {
        theLog().Error("[Status] The files folder \"" + p.FilesFolder + "\" of " + p.HostKey +
                       " is not usable; the retrieved files are not sorted");
    }
    if (r.Status != QVXDIST_STATUS_SUCCESS) {
        if (!source.empty()) {
            // A file left here would be picked up by the next successful request for the same item
            // and sorted as if it were new.
            for (const LogFile& f : kLogFiles) {
                DeleteFilesInFolder(source, f.file);
            }
        }
        if (r.Status == QVXDIST_STATUS_CANCELED) {
            p.LogRequestState = 0;
            p.LogRequestItems = 0;
        } else {
            // LogRequestItems is kept after an error, whereas canceling clears it too.
            p.LogRequestState = COMMAND_STATE_FAILED;
        }
        return;
    }

    if (!source.empty()) {
        const uint32_t items = uint32_t(p.LogRequestItems);
        // Counts the parts to decide on the folder suffix: network and DirectX together make two,
        // so their common folder carries the time stamp alone.
        int parts = (items & kLogBits) ? 1 : 0;
        parts += (r.Kind & LOG_ITEM_SETTINGS) ? 1 : 0;
        for (const uint32_t bit : {LOG_ITEM_CONTENT_LIST, LOG_ITEM_NETWORK, LOG_ITEM_DIRECTX}) {
            parts += (items & bit) ? 1 : 0;
        }
        // Taken once before the loop, so all files of a request share one folder, for example
        // "20240305-140709", even if unpacking runs past a second.
        const os::DateTime now = os::DateTime::Now();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(),
                      now.Day(), now.Hour(), now.Minute(), now.Second());
        QVXDB_ARCHIVE_HOOK hook = p.XmlPlugin ? p.XmlPlugin->GetOnUnPackage() : nullptr;
        for (const LogFile& f : kLogFiles) {
            const std::string from = os::JoinPath(source, f.file);
            if (!(items & f.bit) || !IsPlainFile(from)) {
                continue;
            }
            // The folder is made only once a requested file is known to be there, so a request
            // that brought nothing leaves no empty dated folder.
            std::string dated = os::JoinPath(p.FilesFolder, stamp);
            if (parts == 1) {
                dated += f.suffix;
            }
            CreateFolderPath(dated);
            if (f.subFolder) {
                const std::string target = os::JoinPath(dated, f.subFolder);
                CreateFolderPath(target);
                if (!QVXDB_ExtractArchive(from.c_str(), target.c_str(), 0, hook)) {
                    theLog().Error("[Status] " + from + " of " + p.HostKey +
                                   " could not be unpacked");
                }
                // The cabinet goes whether or not it could be unpacked, so a later request does
                // not meet it again.
                std::remove(from.c_str());
            } else if (!os::MoveFileNoReplace(from, os::JoinPath(dated, f.file))) {
                theLog().Error("[Status] " + from + " of " + p.HostKey + " could not be moved");
            }
            // The same moment as in the folder name, set as soon as one requested file was found.
            p.LogsDate = now;
        }
    }
    // A success whose record names no item at all counts as a failed request.
    p.LogRequestState = r.Kind == 0 ? COMMAND_STATE_FAILED : 0;
}
