// The eight state files: one line per panel record, first field the host
// key, in the order of the panel records. Written whole and replaced
// atomically, so a crash or a full disk never leaves half a file.
#include <sys/stat.h>

#include <cctype>
#include <unordered_set>

#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"

namespace {

enum DistKind { kInterrupt, kTelop, kUpdater };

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

bool ReadStateFile(const std::string& path, std::string& data) {
    if (os::ReadWholeFile(path, data)) {
        return true;
    }
    if (os::PathExists(path)) {
        theLog().Error("[Load Status] Cannot read " + path);
    }
    return false;
}

}  // namespace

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
    if (!os::WriteFileAtomic(path, lines,
                             secret ? std::optional<mode_t>(secretMode) : std::nullopt)) {
        theLog().Error(std::string("[Save Status] Cannot write ") + path);
        return false;
    }
    if (secret) {
        // An older file's wider mode was carried over by the replace.
        chmod(path.c_str(), secretMode);
    }
    return true;
}

bool CMarvikDocModel::SaveScheduleCsv() {
    std::string out;
    out.reserve(m_panels.size() * 160);
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1) {
            continue;
        }
        const CScheduleSection& s = p.Schedule;
        w.Text(p.HostKey);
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
        w.EndLine();
    }
    return SaveLines("Schedule.csv", out);
}

bool CMarvikDocModel::LoadScheduleCsv() {
    std::string data;
    if (!ReadStateFile(WorkFilePath("Schedule.csv"), data)) {
        return false;
    }
    std::unordered_set<std::string> seen;
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
        std::string key = r.Text();
        if (!seen.insert(key).second) {
            return;  // of two lines with one key the first counts
        }
        // A record that already exists (the tree was synced first) takes the
        // line's state rather than being shadowed by a second record.
        CPanelStatus* p = FindByKey(key);
        if (!p) {
            p = AppendPanel(key);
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
    return true;
}

bool CMarvikDocModel::SaveDistCsv(const char* name, CDistSection CPanelStatus::*section, int kind) {
    std::string out;
    out.reserve(m_panels.size() * 140);
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1) {
            continue;
        }
        const CDistSection& s = p.*section;
        w.Text(p.HostKey);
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
        if (kind == kInterrupt) {
            w.Int(p.InterruptWithoutContents);
        } else if (kind == kUpdater) {
            w.Int(p.UpdaterKind);
        }
        w.EndLine();
    }
    return SaveLines(name, out);
}

bool CMarvikDocModel::LoadDistCsv(const char* name, CDistSection CPanelStatus::*section, int kind) {
    std::string data;
    if (!ReadStateFile(WorkFilePath(name), data)) {
        return false;
    }
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
        CPanelStatus* p = FindByKey(r.Text());
        if (!p) {
            return;
        }
        CDistSection& s = p->*section;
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
        if (kind == kInterrupt) {
            p->InterruptWithoutContents = r.Int();
        } else if (kind == kUpdater) {
            p->UpdaterKind = r.Int();
            if (p->UpdaterKind == 0) {
                p->UpdaterKind = UpdaterKindFromFile(s.File);
            }
        }
    });
    return true;
}

bool CMarvikDocModel::SaveInterruptCsv() {
    return SaveDistCsv("Interrupt.csv", &CPanelStatus::Interrupt, kInterrupt);
}

bool CMarvikDocModel::SaveTelopCsv() {
    return SaveDistCsv("Telop.csv", &CPanelStatus::Telop, kTelop);
}

bool CMarvikDocModel::SaveUpdaterCsv() {
    return SaveDistCsv("Updater.csv", &CPanelStatus::Updater, kUpdater);
}

bool CMarvikDocModel::LoadInterruptCsv() {
    return LoadDistCsv("Interrupt.csv", &CPanelStatus::Interrupt, kInterrupt);
}

bool CMarvikDocModel::LoadTelopCsv() {
    return LoadDistCsv("Telop.csv", &CPanelStatus::Telop, kTelop);
}

bool CMarvikDocModel::LoadUpdaterCsv() {
    return LoadDistCsv("Updater.csv", &CPanelStatus::Updater, kUpdater);
}

bool CMarvikDocModel::SaveWatchCsv() {
    std::string out;
    out.reserve(m_panels.size() * 64 + 64);
    CCsvLineWriter w(out);
    const CGeneralSettings& g = GeneralSettings;
    w.Int(g.RetrieveFileVersion);
    w.Int(g.RetrieveProgram);
    w.Int(g.RetrievePanelStatus);
    w.Int(g.WatchInterval);
    w.Text(g.ThumbnailApp);
    w.Text(g.ThumbnailArgs);
    w.Int(g.RetrievePcInfo);
    w.EndLine();
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1) {
            continue;
        }
        w.Text(p.HostKey);
        w.Int(p.AutoWatch);
        w.Int(p.CaptureScreen);
        w.Text(p.FilesFolder);
        w.Date(p.LogsDate, true);
        w.EndLine();
    }
    return SaveLines("Watch.csv", out);
}

bool CMarvikDocModel::LoadWatchCsv() {
    std::string data;
    if (!ReadStateFile(WorkFilePath("Watch.csv"), data)) {
        return false;
    }
    bool first = true;
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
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
        CPanelStatus* p = FindByKey(r.Text());
        if (!p) {
            return;
        }
        p->AutoWatch = r.Int();
        p->CaptureScreen = r.Int();
        p->FilesFolder = r.Text();
        p->LogsDate = r.Date();
    });
    return true;
}

bool CMarvikDocModel::SaveWatchPullCsv() {
    std::string out;
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1 || !p.PullPlugin) {
            continue;
        }
        w.Text(p.HostKey);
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
        w.EndLine();
    }
    return SaveLines("WatchPull.csv", out);
}

bool CMarvikDocModel::LoadWatchPullCsv() {
    std::string data;
    if (!ReadStateFile(WorkFilePath("WatchPull.csv"), data)) {
        return false;
    }
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
        CPanelStatus* p = FindByKey(r.Text());
        if (!p) {
            return;
        }
        // A command that had ended before the stop shows no state; a running
        // one keeps its state until the next status refresh.
        p->WatchState = ClearEndedState(r.Int());
        p->WatchRequestId = r.Int();
        p->WatchName = r.Text();
        p->LogRequestState = r.Int();
        p->LogRequestItems = r.Int();
        p->WatchRequestDate = r.Date();
        p->WatchStartDate = r.Date();
        p->WatchEndDate = r.Date();
        p->WatchFlags = ClearEndedFlags(r.Int());
        p->WatchTitle = r.Text();
    });
    return true;
}

bool CMarvikDocModel::SaveControlPullCsv() {
    std::string out;
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1 || !p.PullPlugin) {
            continue;
        }
        w.Text(p.HostKey);
        w.Int(p.ControlState);
        w.Int(p.ControlRequestId);
        w.Text(p.ControlName);
        w.EndLine();
    }
    return SaveLines("ControlPull.csv", out);
}

bool CMarvikDocModel::LoadControlPullCsv() {
    std::string data;
    if (!ReadStateFile(WorkFilePath("ControlPull.csv"), data)) {
        return false;
    }
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
        CPanelStatus* p = FindByKey(r.Text());
        if (!p) {
            return;
        }
        p->ControlState = ClearEndedState(r.Int());
        p->ControlRequestId = r.Int();
        p->ControlName = r.Text();
    });
    return true;
}

bool CMarvikDocModel::SaveGetCabPullCsv() {
    std::string out;
    CCsvLineWriter w(out);
    for (const auto& holder : m_panels) {
        const CPanelStatus& p = *holder;
        if (p.Stale == 1 || !p.PullPlugin) {
            continue;
        }
        w.Text(p.HostKey);
        w.Int(p.DataRequestState);
        w.Int(p.DataRequestId);
        w.EndLine();
    }
    return SaveLines("GetCabPull.csv", out);
}

bool CMarvikDocModel::LoadGetCabPullCsv() {
    std::string data;
    if (!ReadStateFile(WorkFilePath("GetCabPull.csv"), data)) {
        return false;
    }
    ForEachCsvLine(data, [&](std::string_view line) {
        CCsvLineReader r{std::string(line)};
        CPanelStatus* p = FindByKey(r.Text());
        if (!p) {
            return;
        }
        p->DataRequestState = ClearEndedState(r.Int());
        p->DataRequestId = r.Int();
    });
    return true;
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
