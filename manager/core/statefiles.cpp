// The eight state files: one line per panel record, first field the host
// key, in the order of the panel records. Written whole and replaced
// atomically, so a crash or a full disk never leaves half a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>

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

// Whether the file holds exactly `data`. Read in pieces: a state file of
// many panels is tens of megabytes, and a second copy of it in memory costs
// more than the comparison.
bool FileHolds(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                uint64_t(st.st_size) == uint64_t(data.size());
    char piece[65536];
    size_t at = 0;
    while (same && at < data.size()) {
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, data.size() - at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        same = n > 0 && std::memcmp(piece, data.data() + at, size_t(n)) == 0;
        at += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    return same;
}

// Each file's fields are listed once, in file order, and the list is run
// with a saver (writes each value) or a loader (reads each value back).
struct Saver {
    CCsvLineWriter& w;
    template <typename T>
    void Int(const T& value, bool last = false) {
        w.Int(int(value), last);
    }
    void Text(const std::string& value, bool last = false) { w.Text(value, last); }
    void Date(const os::DateTime& value, bool last = false) { w.Date(value, last); }
};

struct Loader {
    CCsvLineReader& r;
    template <typename T>
    void Int(T& value, bool = false) {
        value = T(r.Int());
    }
    void Text(std::string& value, bool = false) { value = r.Text(); }
    void Date(os::DateTime& value, bool = false) { value = r.Date(); }
};

// S is the section, const when saving.
template <typename Io, typename S>
void ScheduleFields(Io& io, S& s) {
    io.Int(s.State);
    io.Int(s.Flags);
    io.Int(s.RequestId);
    io.Text(s.PackageId);
    io.Text(s.Name);
    io.Text(s.File);
    io.Text(s.RequestedName);
    io.Text(s.RequestedFile);
    io.Date(s.RequestDate);
    io.Date(s.DistributeDate);
    io.Date(s.StartDate);
    io.Date(s.EndDate);
    io.Text(s.Message);
}

// The fields the interrupt, telop and updater sections share.
template <typename Io, typename S>
void DistFields(Io& io, S& s) {
    io.Int(s.Flags);
    io.Int(s.RequestId);
    io.Text(s.PackageId);
    io.Text(s.Name);
    io.Text(s.File);
    io.Text(s.RequestedName);
    io.Date(s.RequestDate);
    io.Date(s.StartDate);
    io.Date(s.EndDate);
    io.Text(s.Message);
}

template <typename Io, typename G>
void WatchHeadFields(Io& io, G& g) {
    io.Int(g.RetrieveFileVersion);
    io.Int(g.RetrieveProgram);
    io.Int(g.RetrievePanelStatus);
    io.Int(g.WatchInterval);
    io.Text(g.ThumbnailApp);
    io.Text(g.ThumbnailArgs);
    io.Int(g.RetrievePcInfo);
}

// Each file's fields after the host key, listed once and run with a Saver
// (const record) or a Loader.
constexpr auto kScheduleLine = [](auto& io, auto& p) {
    ScheduleFields(io, p.Schedule);
    io.Int(p.ScheduleWithoutContents);
};

constexpr auto kInterruptLine = [](auto& io, auto& p) {
    DistFields(io, p.Interrupt);
    io.Int(p.InterruptWithoutContents);
};

constexpr auto kTelopLine = [](auto& io, auto& p) { DistFields(io, p.Telop); };

constexpr auto kUpdaterLine = [](auto& io, auto& p) {
    DistFields(io, p.Updater);
    io.Int(p.UpdaterKind);
};

constexpr auto kWatchLine = [](auto& io, auto& p) {
    io.Int(p.AutoWatch);
    io.Int(p.CaptureScreen);
    io.Text(p.FilesFolder);
    io.Date(p.LogsDate, true);
};

constexpr auto kWatchPullLine = [](auto& io, auto& p) {
    io.Int(p.WatchState);
    io.Int(p.WatchRequestId);
    io.Text(p.WatchName);
    io.Int(p.LogRequestState);
    io.Int(p.LogRequestItems);
    io.Date(p.WatchRequestDate);
    io.Date(p.WatchStartDate);
    io.Date(p.WatchEndDate);
    io.Int(p.WatchFlags);
    io.Text(p.WatchTitle);
};

constexpr auto kControlPullLine = [](auto& io, auto& p) {
    io.Int(p.ControlState);
    io.Int(p.ControlRequestId);
    io.Text(p.ControlName);
};

constexpr auto kGetCabPullLine = [](auto& io, auto& p) {
    io.Int(p.DataRequestState);
    io.Int(p.DataRequestId);
};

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
        Saver io{w};
        fields(io, p);
        w.EndLine();
    }
}

template <typename Fields>
bool CMarvikDocModel::SavePanelLines(const char* name, bool pullOnly, Fields fields) {
    // Room for what the file held last time and a little more, so that the
    // lines of many panels are not copied again and again as they grow.
    const int64_t last = os::FileSize(WorkFilePath(name));
    std::string out;
    out.reserve(std::max(m_panels.size() * 128, size_t(std::max<int64_t>(last, 0)) / 8 * 9));
    AppendPanelLines(out, pullOnly, fields);
    return SaveLines(name, out);
}

template <typename Fields>
bool CMarvikDocModel::LoadPanelLines(const char* name, Fields fields) {
    size_t next = 0;
    return ForEachStateLine(WorkFilePath(name), [&](CCsvLineReader& r) {
        if (CPanelStatus* p = FindByKeyInOrder(r.Text(), next)) {
            Loader io{r};
            fields(io, *p);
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
    const mode_t secretMode = S_IRUSR | S_IWUSR;
    if (FileHolds(path, lines)) {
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
    return SavePanelLines("Schedule.csv", false, kScheduleLine);
}

bool CMarvikDocModel::LoadScheduleCsv() {
    // Room for the records the file will add (its lines are over 100 bytes
    // long), so the lookups are not rebuilt again and again as they grow.
    const std::string path = WorkFilePath("Schedule.csv");
    const size_t expected = size_t(std::max<int64_t>(os::FileSize(path), 0) / 100);
    m_panels.reserve(m_panels.size() + expected);
    m_byKey.reserve(m_panels.size() + expected);
    m_bySerial.reserve(m_panels.size() + expected);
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
        Loader io{r};
        kScheduleLine(io, *p);
    });
}

bool CMarvikDocModel::SaveInterruptCsv() {
    return SavePanelLines("Interrupt.csv", false, kInterruptLine);
}

bool CMarvikDocModel::LoadInterruptCsv() {
    return LoadPanelLines("Interrupt.csv", kInterruptLine);
}

bool CMarvikDocModel::SaveTelopCsv() {
    return SavePanelLines("Telop.csv", false, kTelopLine);
}

bool CMarvikDocModel::LoadTelopCsv() {
    return LoadPanelLines("Telop.csv", kTelopLine);
}

bool CMarvikDocModel::SaveUpdaterCsv() {
    return SavePanelLines("Updater.csv", false, kUpdaterLine);
}

bool CMarvikDocModel::LoadUpdaterCsv() {
    return LoadPanelLines("Updater.csv", [](Loader& io, CPanelStatus& p) {
        kUpdaterLine(io, p);
        if (p.UpdaterKind == 0) {
            p.UpdaterKind = UpdaterKindFromFile(p.Updater.File);
        }
    });
}

bool CMarvikDocModel::SaveWatchCsv() {
    std::string out;
    out.reserve(m_panels.size() * 64 + 64);
    CCsvLineWriter head(out);
    Saver headIo{head};
    WatchHeadFields(headIo, std::as_const(GeneralSettings));
    head.EndLine();
    AppendPanelLines(out, false, kWatchLine);
    return SaveLines("Watch.csv", out);
}

bool CMarvikDocModel::LoadWatchCsv() {
    bool first = true;
    size_t next = 0;
    return ForEachStateLine(WorkFilePath("Watch.csv"), [&](CCsvLineReader& r) {
        Loader io{r};
        if (first) {
            first = false;
            CGeneralSettings& g = GeneralSettings;
            WatchHeadFields(io, g);
            // A hand-edited 0 would make the watch timer fire continuously.
            g.WatchInterval = g.WatchIntervalMinutes();
            return;
        }
        if (CPanelStatus* p = FindByKeyInOrder(r.Text(), next)) {
            kWatchLine(io, *p);
        }
    });
}

bool CMarvikDocModel::SaveWatchPullCsv() {
    return SavePanelLines("WatchPull.csv", true, kWatchPullLine);
}

bool CMarvikDocModel::LoadWatchPullCsv() {
    return LoadPanelLines("WatchPull.csv", [](Loader& io, CPanelStatus& p) {
        // A command that had ended before the stop shows no state; a running
        // one keeps its state until the next status refresh.
        kWatchPullLine(io, p);
        p.WatchState = ClearEndedState(p.WatchState);
        p.WatchFlags = ClearEndedFlags(p.WatchFlags);
    });
}

bool CMarvikDocModel::SaveControlPullCsv() {
    return SavePanelLines("ControlPull.csv", true, kControlPullLine);
}

bool CMarvikDocModel::LoadControlPullCsv() {
    return LoadPanelLines("ControlPull.csv", [](Loader& io, CPanelStatus& p) {
        kControlPullLine(io, p);
        p.ControlState = ClearEndedState(p.ControlState);
    });
}

bool CMarvikDocModel::SaveGetCabPullCsv() {
    return SavePanelLines("GetCabPull.csv", true, kGetCabPullLine);
}

bool CMarvikDocModel::LoadGetCabPullCsv() {
    return LoadPanelLines("GetCabPull.csv", [](Loader& io, CPanelStatus& p) {
        kGetCabPullLine(io, p);
        p.DataRequestState = ClearEndedState(p.DataRequestState);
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
