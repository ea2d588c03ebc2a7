// The eight state files: one line per panel record, first field the host
// key, in the order of the panel records. Written whole and replaced
// atomically, so a crash or a full disk never leaves half a file.
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"

namespace {

constexpr int kEndedStateBits = 0x08 | 0x10 | 0x20;

int ClearEndedState(int state) {
    return (state & kEndedStateBits) ? 0 : state;
}

int ClearEndedFlags(int flags) {
    return (flags & DIST_FLAGS_ENDED) ? 0 : flags;
}

// The updater type of a file whose kind was not stored, from its ending.
int UpdaterKindFromFile(const std::string& file) {
    if (file.size() <= 4) {
        return 0;
    }
    std::string ending = os::AsciiLower(file.substr(file.size() - 4));
    if (ending == ".upd") {
        return 1;
    }
    if (ending == ".ini") {
        return 2;
    }
    if (ending == ".prg") {
        return 4;
    }
    if (ending == ".cab" || ending == ".lst") {
        return 3;
    }
    return 5;
}

// Calls `onLine` with a reader on each line of the state file; false when
// the file cannot be read (logged unless it does not exist).
// The file is read line by line (one reader for all lines), so loading the
// state of many panels holds no second copy of a file.
template <typename F>
bool ForEachStateLine(const std::string& path, F&& onLine) {
    CCsvLineReader r{std::string()};
    const bool read = os::ForEachFileLine(path, [&](std::string_view line) {
        if (!line.empty()) {
            r.Reset(line);
            onLine(r);
        }
        return true;
    });
    if (!read && os::PathExists(path)) {
        theLog().Error("[Load Status] Cannot read " + path);
    }
    return read;
}

// The fields the interrupt, telop and updater sections share, in file order.
void WriteDistFields(CCsvLineWriter& w, const CDistSection& s) {
    w.Int(s.Flags);
    w.Int(s.RequestId);
    w.Text(s.PackageId);
    w.Text(s.Name);
    w.Text(s.File);
    w.Text(s.RequestedName);
    w.Date(s.RequestDate);
    w.Date(s.StartDate);
    w.Date(s.EndDate);
    w.Text(s.Message);
}

void ReadDistFields(CCsvLineReader& r, CDistSection& s) {
    s.Flags = r.Int();
    s.RequestId = r.Int();
    s.PackageId = r.Text();
    s.Name = r.Text();
    s.File = r.Text();
    s.RequestedName = r.Text();
    s.RequestDate = r.Date();
    s.StartDate = r.Date();
    s.EndDate = r.Date();
    s.Message = r.Text();
}

}  // namespace

template <typename Fields>
void CMarvikDocModel::AppendPanelLines(std::string& out, bool pullOnly, Fields fields) const {
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1 || (pullOnly && !p.PullPlugin)) {
            continue;
        }
        w.Text(p.HostKey);
        fields(w, p);
        w.EndLine();
    }
}

template <typename Fields>
bool CMarvikDocModel::LoadPanelLines(const char* name, Fields fields) {
    size_t next = 0;
    return ForEachStateLine(WorkFilePath(name), [&](CCsvLineReader& r) {
        if (CPanelStatus* p = FindByKeyInOrder(r.Text(), next)) {
            fields(r, *p);
        }
    });
}

bool CMarvikDocModel::SaveLines(const char* name, const std::string& lines, bool secret) {
    theLog().Trace(std::string("[Save Status]") + name);
    const std::string path = WorkFilePath(name);
    if (WorkFolder().empty()) {
        theLog().Error(std::string("[Save Status] No work folder for ") + name);
        return false;
    }
    std::string old;
    const mode_t secretMode = S_IRUSR | S_IWUSR;
    if (os::ReadWholeFile(path, old) && old == lines) {
        if (secret) {
            chmod(path.c_str(), secretMode);
        }
        return true;  // unchanged: nothing to rewrite
    }
    // A password file gets its mode before a byte is written (and keeps no
    // wider mode an older file had).
    if (!os::WriteFileAtomic(path, lines,
                             secret ? std::optional<mode_t>(secretMode) : std::nullopt)) {
        theLog().Error(std::string("[Save Status] Cannot write ") + path);
        return false;
    }
    return true;
}

bool CMarvikDocModel::SaveScheduleCsv() {
    std::string out;
    out.reserve(m_panels.size() * 160);
    AppendPanelLines(out, false, [](CCsvLineWriter& w, const CPanelStatus& p) {
        const CScheduleSection& s = p.Schedule;
        w.Int(s.State);
        w.Int(s.Flags);
        w.Int(s.RequestId);
        w.Text(s.PackageId);
        w.Text(s.Name);
        w.Text(s.File);
        w.Text(s.RequestedName);
        w.Text(s.RequestedFile);
        w.Date(s.RequestDate);
        w.Date(s.DistributeDate);
        w.Date(s.StartDate);
        w.Date(s.EndDate);
        w.Text(s.Message);
        w.Int(p.ScheduleWithoutContents);
    });
    return SaveLines("Schedule.csv", out);
}

bool CMarvikDocModel::LoadScheduleCsv() {
    // Room for the records the file will add (its lines are over 100 bytes
    // long), so the lookups are not rebuilt again and again as they grow.
    const std::string path = WorkFilePath("Schedule.csv");
    const size_t expected = size_t(std::max<int64_t>(os::FileSize(path), 0) / 100);
    m_panels.reserve(m_panels.size() + expected);
    m_byKey.reserve(m_panels.size() + expected);
    m_live.reserve(m_panels.size() + expected);
    // Of two lines with one key the first counts. One record per key: a
    // record filled is a key seen. Records are numbered as they are made, so
    // one this load made has a serial from the first it made on.
    uint64_t firstMade = 0;
    std::unordered_set<const CPanelStatus*> existingSeen;
    size_t next = 0;
    return ForEachStateLine(path, [&](CCsvLineReader& r) {
        std::string key = r.Text();
        // A record that already exists (the tree was synced first) takes the
        // line's state rather than being shadowed by a second record.
        CPanelStatus* p = FindByKeyInOrder(key, next);
        if (!p) {
            p = AppendPanel(key);
            next = m_panels.size();
            firstMade = firstMade ? firstMade : p->Serial();
        } else if (firstMade && p->Serial() >= firstMade) {
            return;  // a record made for an earlier line
        } else if (!existingSeen.insert(p).second) {
            return;
        }
        CScheduleSection& s = p->Schedule;
        s.State = r.Int();
        s.Flags = r.Int();
        s.RequestId = r.Int();
        s.PackageId = r.Text();
        s.Name = r.Text();
        s.File = r.Text();
        s.RequestedName = r.Text();
        s.RequestedFile = r.Text();
        s.RequestDate = r.Date();
        s.DistributeDate = r.Date();
        s.StartDate = r.Date();
        s.EndDate = r.Date();
        s.Message = r.Text();
        p->ScheduleWithoutContents = r.Int();
    });
}

bool CMarvikDocModel::SaveInterruptCsv() {
    std::string out;
    out.reserve(m_panels.size() * 140);
    AppendPanelLines(out, false, [](CCsvLineWriter& w, const CPanelStatus& p) {
        WriteDistFields(w, p.Interrupt);
        w.Int(p.InterruptWithoutContents);
    });
    return SaveLines("Interrupt.csv", out);
}

bool CMarvikDocModel::SaveTelopCsv() {
    std::string out;
    out.reserve(m_panels.size() * 140);
    AppendPanelLines(out, false,
                     [](CCsvLineWriter& w, const CPanelStatus& p) { WriteDistFields(w, p.Telop); });
    return SaveLines("Telop.csv", out);
}

bool CMarvikDocModel::SaveUpdaterCsv() {
    std::string out;
    out.reserve(m_panels.size() * 140);
    AppendPanelLines(out, false, [](CCsvLineWriter& w, const CPanelStatus& p) {
        WriteDistFields(w, p.Updater);
        w.Int(p.UpdaterKind);
    });
    return SaveLines("Updater.csv", out);
}

bool CMarvikDocModel::LoadInterruptCsv() {
    return LoadPanelLines("Interrupt.csv", [](CCsvLineReader& r, CPanelStatus& p) {
        ReadDistFields(r, p.Interrupt);
        p.InterruptWithoutContents = r.Int();
    });
}

bool CMarvikDocModel::LoadTelopCsv() {
    return LoadPanelLines("Telop.csv",
                          [](CCsvLineReader& r, CPanelStatus& p) { ReadDistFields(r, p.Telop); });
}

bool CMarvikDocModel::LoadUpdaterCsv() {
    return LoadPanelLines("Updater.csv", [](CCsvLineReader& r, CPanelStatus& p) {
        ReadDistFields(r, p.Updater);
        p.UpdaterKind = r.Int();
        if (p.UpdaterKind == 0) {
            p.UpdaterKind = UpdaterKindFromFile(p.Updater.File);
        }
    });
}

bool CMarvikDocModel::SaveWatchCsv() {
    std::string out;
    out.reserve(m_panels.size() * 64 + 64);
    CCsvLineWriter head(out);
    const CGeneralSettings& g = GeneralSettings;
    head.Int(g.RetrieveFileVersion);
    head.Int(g.RetrieveProgram);
    head.Int(g.RetrievePanelStatus);
    head.Int(g.WatchInterval);
    head.Text(g.ThumbnailApp);
    head.Text(g.ThumbnailArgs);
    head.Int(g.RetrievePcInfo);
    head.EndLine();
    AppendPanelLines(out, false, [](CCsvLineWriter& w, const CPanelStatus& p) {
        w.Int(p.AutoWatch);
        w.Int(p.CaptureScreen);
        w.Text(p.FilesFolder);
        w.Date(p.LogsDate, true);
    });
    return SaveLines("Watch.csv", out);
}

bool CMarvikDocModel::LoadWatchCsv() {
    bool first = true;
    size_t next = 0;
    return ForEachStateLine(WorkFilePath("Watch.csv"), [&](CCsvLineReader& r) {
        if (first) {
            first = false;
            CGeneralSettings& g = GeneralSettings;
            g.RetrieveFileVersion = r.Int();
            g.RetrieveProgram = r.Int();
            g.RetrievePanelStatus = r.Int();
            g.WatchInterval = r.Int();
            g.ThumbnailApp = r.Text();
            g.ThumbnailArgs = r.Text();
            g.RetrievePcInfo = r.Int();
            // A hand-edited 0 would make the watch timer fire continuously.
            g.WatchInterval = g.WatchIntervalMinutes();
            return;
        }
        if (CPanelStatus* p = FindByKeyInOrder(r.Text(), next)) {
            p->AutoWatch = r.Int();
            p->CaptureScreen = r.Int();
            p->FilesFolder = r.Text();
            p->LogsDate = r.Date();
        }
    });
}

bool CMarvikDocModel::SaveWatchPullCsv() {
    std::string out;
    AppendPanelLines(out, true, [](CCsvLineWriter& w, const CPanelStatus& p) {
        w.Int(p.WatchState);
        w.Int(p.WatchRequestId);
        w.Text(p.WatchName);
        w.Int(p.LogRequestState);
        w.Int(p.LogRequestItems);
        w.Date(p.WatchRequestDate);
        w.Date(p.WatchStartDate);
        w.Date(p.WatchEndDate);
        w.Int(p.WatchFlags);
        w.Text(p.WatchTitle);
    });
    return SaveLines("WatchPull.csv", out);
}

bool CMarvikDocModel::LoadWatchPullCsv() {
    return LoadPanelLines("WatchPull.csv", [](CCsvLineReader& r, CPanelStatus& p) {
        // A command that had ended before the stop shows no state; a running
        // one keeps its state until the next status refresh.
        p.WatchState = ClearEndedState(r.Int());
        p.WatchRequestId = r.Int();
        p.WatchName = r.Text();
        p.LogRequestState = r.Int();
        p.LogRequestItems = r.Int();
        p.WatchRequestDate = r.Date();
        p.WatchStartDate = r.Date();
        p.WatchEndDate = r.Date();
        p.WatchFlags = ClearEndedFlags(r.Int());
        p.WatchTitle = r.Text();
    });
}

bool CMarvikDocModel::SaveControlPullCsv() {
    std::string out;
    AppendPanelLines(out, true, [](CCsvLineWriter& w, const CPanelStatus& p) {
        w.Int(p.ControlState);
        w.Int(p.ControlRequestId);
        w.Text(p.ControlName);
    });
    return SaveLines("ControlPull.csv", out);
}

bool CMarvikDocModel::LoadControlPullCsv() {
    return LoadPanelLines("ControlPull.csv", [](CCsvLineReader& r, CPanelStatus& p) {
        p.ControlState = ClearEndedState(r.Int());
        p.ControlRequestId = r.Int();
        p.ControlName = r.Text();
    });
}

bool CMarvikDocModel::SaveGetCabPullCsv() {
    std::string out;
    AppendPanelLines(out, true, [](CCsvLineWriter& w, const CPanelStatus& p) {
        w.Int(p.DataRequestState);
        w.Int(p.DataRequestId);
    });
    return SaveLines("GetCabPull.csv", out);
}

bool CMarvikDocModel::LoadGetCabPullCsv() {
    return LoadPanelLines("GetCabPull.csv", [](CCsvLineReader& r, CPanelStatus& p) {
        p.DataRequestState = ClearEndedState(r.Int());
        p.DataRequestId = r.Int();
    });
}

void CMarvikDocModel::SaveAllStateFiles() {
    SaveScheduleCsv();
    SaveInterruptCsv();
    SaveTelopCsv();
    SaveUpdaterCsv();
    SaveWatchCsv();
    SaveWatchPullCsv();
    SaveControlPullCsv();
    SaveGetCabPullCsv();
}
