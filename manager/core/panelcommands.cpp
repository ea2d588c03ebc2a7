/*
 * Turns a request for one panel into a command record on the model's RequestQueue. The four
 * builders share one order: build the record, let ReleaseHeld clear the section's previous
 * command, set the section's state, then move the record into the queue and call
 * GetNextAccessTime. A text that does not fit therefore refuses the request before anything held
 * is deleted. The watch and the log request share WatchRequestId, while the schedule retrieval and
 * the controls have identifiers of their own, so only commands of the same section block each
 * other.
 */
#include "manager/core/panelcommands.h"

#include <sys/stat.h>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace {

// Past this many numbered names the last one is used; the folder then
// exists already and the retrieval goes into it.
constexpr int kMaxFolderNumber = 100000;

// Uses lstat, not stat, so a symbolic link whose target is gone still counts as a taken name. An
// lstat failure of another kind also reads as free.
bool NamesNothing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0;
}

// base/name-n for the smallest n from `first` that names nothing.
std::string NumberedFolder(const std::string& base, const std::string& name, int first) {
    // Only picks the name; creating the folder is left to the caller. With first = 1 and "pc-1"
    // and "pc-2" present, the loop stops at "pc-3".
    std::string path;
    for (int n = first; n <= kMaxFolderNumber; ++n) {
        path = os::JoinPath(base, name + "-" + std::to_string(n));
        if (NamesNothing(path)) {
            break;
        }
    }
    return path;
}

std::string StatusCheckLabel() {
    return LoadLocalizedString(582, "ステータス確認", "Status Check");
}

}  // namespace

// True means the section must not be reused yet. The last range takes in the unnamed codes up to
// 12 too, so that a status without a constant still blocks instead of having its entry deleted.
bool IsCommandRunning(uint32_t status) {
    return status == QVXDIST_STATUS_WAITING || status == QVXDIST_STATUS_COMMUNICATING ||
           (status >= QVXDIST_STATUS_CANCELING && status <= 12);
}

std::string MonitorInputCommand(int input) {
    return input == MONITOR_INPUT_TV ? std::string("input TV1") : "input " + std::to_string(input);
}

CPanelCommands::CPanelCommands(CMarvikDocModel& doc, CDistributionStatus& status)
    : m_doc(doc), m_status(status) {}

// CaptureScreen is the panel's own setting; the other four come from the general settings and hold
// for the whole model. A panel without an xml plug-in skips the capability tests, so caps is
// filled only when there is one. Example: no plug-in, with capture and RetrievePanelStatus on,
// gives 0x08 | 0x20 = 0x28.
uint32_t CPanelCommands::WatchItems(const CPanelStatus& p) const {
    const CGeneralSettings& g = m_doc.GeneralSettings;
    XmlPluginCapabilities caps;
    const bool xml = p.XmlPlugin != nullptr;
    if (xml) {
        caps = m_doc.CapabilitiesOf(p.XmlPlugin);
    }
    uint32_t kind = 0;
    if (p.CaptureScreen && (!xml || caps.ScreenCapture)) {
        kind |= WATCH_ITEM_CAPTURE;
    }
    if (g.RetrievePanelStatus && (!xml || caps.PanelStatus)) {
        kind |= WATCH_ITEM_PANEL_STATUS;
    }
    if (g.RetrieveProgram && (!xml || caps.PlayingInfo)) {
        kind |= WATCH_ITEM_PROGRAM;
    }
    if (g.RetrievePcInfo && (!xml || caps.PcStatus)) {
        kind |= WATCH_ITEM_PC_INFO;
    }
    if (g.RetrieveFileVersion && (!xml || caps.PanelSchedule)) {
        kind |= WATCH_ITEM_FILE_VERSION;
    }
    return kind;
}

// The id is a reference to the panel's own field, so setting it to -1 frees the section itself. -1
// means nothing is held, and the store is then not asked at all.
bool CPanelCommands::ReleaseHeld(CPanelStatus& panel, int& id, bool testFound) {
    if (id == -1) {
        return true;
    }
    // A held entry the store no longer has reads as WAITING and refuses the
    // command until the refresh closes the section (the schedule retrieval
    // alone lets it go).
    QVXDIST_COMMAND_DATA held{};
    // The side must match the panel's kind, because the lookup is made per side. Without a
    // FindCommandData function the entry counts as not found, and held keeps its zeros.
    const CStatusApi& api = m_status.Api();
    const int side = panel.IsPull() ? QVXDIST_SIDE_PULL : QVXDIST_SIDE_PUSH;
    const int found = api.FindCommandData ? api.FindCommandData(side, id, &held) : 0;
    if (testFound && found != 1) {
        id = -1;
        return true;
    }
    if (IsCommandRunning(held.Status)) {
        return false;
    }
    // Deletes with the old identifier before it is overwritten; the other way round, the ended
    // entry could no longer be addressed.
    m_status.DeleteCommandData(id, &panel);
    id = -1;
    return true;
}

// The caller owns the record until it moves it into the queue; null means a text did not fit and
// the request must return 0.
std::unique_ptr<QVXDIST_COMMAND_DATA> CPanelCommands::NewRecord(
    const CPanelStatus& panel, uint32_t commandClass, uint32_t kind,
    const std::string& resultFolder) const {
    auto record = std::make_unique<QVXDIST_COMMAND_DATA>();
    // Cut keys or folders would address another viewer or another folder:
    // refused (logged) instead.
    if (!qvxdist::SetText(record->HostKey, panel.HostKey, "host key") ||
        !qvxdist::SetText(record->ResultFolder, resultFolder, "result folder")) {
        return nullptr;
    }
    record->CommandClass = commandClass;
    record->Kind = kind;
    return record;
}

// Results alternate between the sub-folders "0" and "1" of the panel's watch folder, so the files
// of the current slot stay readable while the next watch is under way.
int CPanelCommands::RequestPanelWatch(CPanelStatus* panel) {
    if (!panel) {
        return 0;
    }
    CPanelStatus& p = *panel;
    // The record first: a key or folder it cannot hold refuses the watch
    // before the last one's command or results are touched.
    const std::string watchFolder =
        p.WatchFolder.empty()
            ? NumberedFolder(m_doc.WorkFilePath("panelwatch"), SafeFolderName(p.HostKey), 1)
            : p.WatchFolder;
    // Gives the slot after the current one: WatchSlot 0 gives 1, 1 gives 0, and -1 gives 0.
    // WatchSlot itself is not changed here, so a request alone does not switch the slot being
    // shown.
    const int slot = p.WatchSlot + 1 < 2 ? p.WatchSlot + 1 : 0;
    const std::string slotFolder = os::JoinPath(watchFolder, std::to_string(slot));
    auto record = NewRecord(p, COMMAND_CLASS_FETCH, WatchItems(p), slotFolder);
    if (!record) {
        return 0;
    }
    // The new folder name is stored only now that the record holds it; a refusal above leaves
    // WatchFolder empty, and the next request chooses again.
    if (p.WatchFolder.empty()) {
        p.WatchFolder = watchFolder;
        CreateFolderPath(p.WatchFolder);
    }
    if (p.WatchRequestId != -1) {
        // Here the held command is deleted without asking whether it still runs. In the other
        // cases, a pull panel's log request among them, ReleaseHeld decides and a running command
        // refuses the watch.
        if (!p.IsPull() && p.LogRequestState == 1) {
            // A pending log request of a push panel gives way to the watch.
            p.LogRequestState = COMMAND_STATE_FAILED;
            p.LogRequestItems = 0;
            m_status.DeleteCommandData(p.WatchRequestId, &p);
            p.WatchRequestId = -1;
        } else if (!ReleaseHeld(p, p.WatchRequestId, false)) {
            return 0;
        }
    }
    // Emptied only once the previous command is out of the way, so that files of an older watch in
    // this slot are not taken for results of the new one.
    CreateFolderPath(slotFolder);
    DeleteFilesInFolder(slotFolder, "*.*");
    p.WatchState = COMMAND_STATE_RUNNING;
    p.WatchFlags = DIST_FLAG_REQUESTED;
    p.WatchName = p.WatchTitle = StatusCheckLabel();
    // A push panel's pending log request was marked failed above; a pull panel's state is simply
    // cleared, since the section now belongs to the watch.
    if (p.IsPull()) {
        p.LogRequestState = 0;
    }
    p.LogRequestItems = 0;
    p.WatchRequestDate = os::DateTime::Now();
    m_doc.RequestQueue.AddCommand(&p, std::move(record));
    m_doc.GetNextAccessTime(&p);
    return 1;
}

// A running watch refuses this request, as both use WatchRequestId; the reverse does not hold for
// push panels, where a new watch displaces a pending log request.
int CPanelCommands::RequestLogFiles(CPanelStatus* panel, uint32_t items, const std::string& label) {
    if (!panel) {
        return 0;
    }
    CPanelStatus& p = *panel;
    // The plain name is tried first and numbering starts at 2: if "pc" is taken, the folder
    // becomes "pc-2". The choice is kept in the panel, so later requests reuse the same folder.
    if (p.FilesFolder.empty()) {
        const std::string base = m_doc.WorkFilePath("Files");
        const std::string name = SafeFolderName(p.HostKey);
        p.FilesFolder = os::JoinPath(base, name);
        if (!NamesNothing(p.FilesFolder)) {
            p.FilesFolder = NumberedFolder(base, name, 2);
        }
    }
    CreateFolderPath(p.FilesFolder);
    auto record = NewRecord(p, COMMAND_CLASS_FETCH, items, p.FilesFolder);
    if (!record || !ReleaseHeld(p, p.WatchRequestId, false)) {
        return 0;
    }
    p.WatchState = COMMAND_STATE_RUNNING;
    // This 1 is the value RequestPanelWatch tests to recognise a pending log request.
    p.LogRequestState = 1;
    p.LogRequestItems = int(items);
    p.WatchName = label;
    m_doc.RequestQueue.AddCommand(&p, std::move(record));
    m_doc.GetNextAccessTime(&p);
    return 1;
}

// The only builder that passes testFound as true, so an entry the store has lost does not block a
// new retrieval.
int CPanelCommands::RequestViewerFiles(CPanelStatus* panel) {
    if (!panel) {
        return 0;
    }
    CPanelStatus& p = *panel;
    if (p.DataRequestFolder.empty()) {
        p.DataRequestFolder =
            NumberedFolder(m_doc.WorkFilePath("fromviewer"), SafeFolderName(p.HostKey), 1);
        CreateFolderPath(p.DataRequestFolder);
    }
    auto record = NewRecord(p, COMMAND_CLASS_FETCH, FETCH_KIND_SCHEDULE, p.DataRequestFolder);
    if (!record || !ReleaseHeld(p, p.DataRequestId, true)) {
        return 0;
    }
    // The schedule the last retrieval brought is read again once replaced.
    if (CScheduleInfo* info = m_doc.FindScheduleInfo(p.DataRequestResult)) {
        // Has to happen before DataRequestResult is cleared below, because that path finds the old
        // schedule. The timetables its days name are marked too.
        info->ReloadPending = 1;
        for (const CScheduleDayEntry& day : info->Days) {
            if (CTimetableInfo* timetable = m_doc.FindTimetableInfo(day.TimetablePath)) {
                timetable->ReloadPending = 1;
            }
        }
    }
    p.DataRequestState = COMMAND_STATE_RUNNING;
    p.DataRequestResult.clear();
    m_doc.RequestQueue.AddCommand(&p, std::move(record));
    m_doc.GetNextAccessTime(&p);
    return 1;
}

// The shared path of PC and monitor control. The control code travels as the record's Kind and the
// result folder stays empty. The conditions run left to right, so a monitor text that is too long
// refuses the command before ReleaseHeld can delete anything.
int CPanelCommands::AddControl(CPanelStatus& p, int code, const std::string& label, int value,
                               const std::string& text) {
    auto record = NewRecord(p, COMMAND_CLASS_CONTROL, uint32_t(code), std::string());
    if (!record ||
        (code == PC_CONTROL_MONITOR &&
         !qvxdist::SetText(record->CommandText, text, "monitor command")) ||
        !ReleaseHeld(p, p.ControlRequestId, false)) {
        return 0;
    }
    // Other codes send 0 whatever the caller passed.
    record->Value = code == PC_CONTROL_PAUSE ? uint32_t(value) : 0;
    p.ControlState = COMMAND_STATE_RUNNING;
    p.ControlName = label;
    m_doc.RequestQueue.AddCommand(&p, std::move(record));
    m_doc.GetNextAccessTime(&p);
    return 1;
}

int CPanelCommands::AddPcControlCommand(CPanelStatus* panel, int code, const std::string& label,
                                        int value) {
    return panel ? AddControl(*panel, code, label, value, std::string()) : 0;
}

int CPanelCommands::AddPanelControlCommand(CPanelStatus* panel, const std::string& command,
                                           const std::string& label) {
    return panel ? AddControl(*panel, PC_CONTROL_MONITOR, label, 0, command) : 0;
}
