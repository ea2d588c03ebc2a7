// Packages: a folder holding a schedule (or an interrupt list) with every
// timetable and program it needs, the content files under "contents" with
// Catalog.csv, and the archive made of it (a cabinet, or the large format).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "cab/cab.h"
#include "os/fileio.h"
#include "os/logsink.h"
#include "qvxdb/archive.h"
#include "qvxdb/store.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace qvxdb {

// Builds, unpacks and imports packages, and serves interrupt lists by handle. A build reads its
// schedule or list, then PackageWriter writes the timetables and programs into the package folder
// and notes the content files they name. FinishBuild copies those files, adds Catalog.csv and
// Package.csv and has MakeArchive pack the folder, while ProgressReporter carries progress out and
// a stop back in. The order matters: the catalogue is complete only once the programs are added,
// and the archive is made from the finished folder.
std::string ProgramFileInFolder(const std::string& folder);

namespace {

// Shared by all builds of the process and read when an archive is made. The value 1 forces the
// large format; with any other value the size decides.
std::atomic<int> g_forceLargeFormat{0};

constexpr const char* kPackageMagic = "LUMELLE PACKAGE";

// The list behind an interrupt list handle. The functions below hold the mutex while they touch
// the items, since several threads may use one handle.
struct InterruptListObject : Object {
    static constexpr Kind kKind = Kind::kInterruptList;
    InterruptListObject() : Object(kKind) {}
    std::mutex mutex;
    InterruptListFile list;
};

// The result comes from looking at the folder afterwards, not from the creating call, so a folder
// that someone else made in the meantime counts as success.
bool MakeFolders(const std::string& path) {
    if (os::IsFolder(path)) {
        return true;
    }
    CreateFolderPath(path);
    return os::IsFolder(path);
}

// Tells the build's owner how far the build got, at the start of each
// phase, after each file and every few megabytes; remembers a stop.
class ProgressReporter {
public:
    // An owner without a Report function is treated as no owner: nothing is reported and the build
    // cannot be stopped.
    explicit ProgressReporter(const QVXDB_BUILD_OWNER* owner)
        : m_owner(owner && owner->Report ? owner : nullptr) {}

    bool Active() const { return m_owner != nullptr; }
    bool Stopped() const { return m_stopped; }

    // Starts a phase with its totals and sets the counts done back to zero. Like the other calls
    // it returns false once the owner has asked to stop, and the caller must then end the build.
    bool Begin(int phase, uint64_t files, uint64_t bytes) {
        m_state = QVXDB_BUILD_PROGRESS{phase, 0, files, 0, bytes};
        return Report();
    }
    // Called for each piece of a file; the owner hears of it only after 4 MiB have gathered. In
    // between, the result still tells of an earlier stop.
    bool AddBytes(uint64_t bytes) {
        m_state.BytesDone += bytes;
        m_unreported += bytes;
        return m_unreported >= kReportEvery ? Report() : !m_stopped;
    }
    // lastBytes are bytes not yet passed to AddBytes: zero after a content copy, whose bytes were
    // all counted on the way, but the whole size for a cabinet member.
    bool FileDone(uint64_t lastBytes = 0) {
        m_state.BytesDone += lastBytes;
        ++m_state.FilesDone;
        return Report();
    }

private:
    static constexpr uint64_t kReportEvery = 4u << 20;

    bool Report() {
        m_unreported = 0;
        // A zero from the owner is remembered, and the owner is not called again after it. Without
        // an owner the result stays true.
        if (m_owner && !m_stopped && !m_owner->Report(m_owner->Context, &m_state)) {
            m_stopped = true;
        }
        return !m_stopped;
    }

    const QVXDB_BUILD_OWNER* m_owner;
    QVXDB_BUILD_PROGRESS m_state{};
    uint64_t m_unreported = 0;
    bool m_stopped = false;
};

// A stop is kept apart from a failure because it leads to another result code and to the removal
// of the package folder.
enum class Outcome { kDone, kFailed, kStopped };

// Whether the file, all links resolved, lies inside the folder; a file that
// does not exist counts as inside (the copy reports it).
bool StaysInside(const std::string& file, const std::string& folder) {
    // Resolving first matters: a relative name with \"..\" in it, or a link inside the folder, can
    // lead to a file outside it.
    char real[PATH_MAX];
    if (!realpath(file.c_str(), real)) {
        return true;
    }
    return os::IsPathInsideFolder(real, folder);
}

// Programs that come from somewhere else are taken in only when they name
// their content relative to their own folder.
bool NamesAbsoluteContent(const ProgramFile& program) {
    for (const Pane& pane : program.panes) {
        for (const PlayItem& item : pane.items) {
            // Only items of type kPlayFile name a file here. An empty path is not absolute, since
            // its first character reads as zero.
            if (item.type == kPlayFile && item.dataPath[0] == '/') {
                return true;
            }
        }
    }
    return false;
}

// Reads the program an import brings (from `exportedFile`); false, with the
// reason reported, when it cannot be read or names content outside its own
// folder.
bool ReadImportedProgram(const std::string& path, const char* exportedFile, ProgramFile& program) {
    // The message names exportedFile, the file the caller knows, even when the program was read
    // from the folder an archive was unpacked into.
    std::string error;
    if (!ReadProgram(path, program, error)) {
        Fail(std::string("\"") + exportedFile + "\" is not a program: " + error + ".");
        return false;
    }
    if (NamesAbsoluteContent(program)) {
        Fail(std::string("\"") + exportedFile +
             "\" is refused: its program names content outside its own folder.");
        return false;
    }
    return true;
}

// One line of Catalog.csv: the program, the type of the item, and the name and size of its content
// file. Finish turns the '/' of the name into a backslash.
struct CatalogLine {
    std::string program, type, relative;  // relative with '/'
    int64_t size = 0;
};

// What goes into one package folder.
class PackageWriter {
public:
    PackageWriter(std::string folder, std::string programsFolder)
        : m_folder(std::move(folder)), m_programsFolder(std::move(programsFolder)) {}

    const std::string& Error() const { return m_error; }

    bool Begin() {
        // The contents folder is made even when no program names a file, because Finish writes
        // Catalog.csv into it.
        if (!MakeFolders(m_folder) || !MakeFolders(os::JoinPath(m_folder, "contents"))) {
            m_error = "the package folder \"" + m_folder + "\" cannot be created";
            return false;
        }
        return true;
    }

    // Every file of the package root has its own name: the schedule, its
    // timetables and programs lie side by side there.
    bool AddText(const std::string& name, const std::string& text) {
        // \"contents\" is the name of the subfolder, so no file may take it. The name is claimed
        // before the write, so a second file under it is refused instead of replacing the first.
        if (name == "contents" || !m_names.insert(name).second) {
            m_error = "two files of the package would share the name \"" + name + "\"";
            return false;
        }
        if (!os::WriteFileAtomic(os::JoinPath(m_folder, name), text)) {
            m_error = "\"" + name + "\" cannot be written into the package";
            return false;
        }
        return true;
    }

    // Adds the program a timetable or interrupt list names, once per name.
    bool AddProgram(const std::string& name, const std::string& besideFolder) {
        // Many items can name the same program; the later ones are done already. Without this
        // check AddText would refuse the second as a duplicate name.
        if (!m_programs.insert(name).second) {
            return true;
        }
        std::string path = Locate(m_programsFolder, besideFolder, name);
        // A program may be named by its folder; the program file inside is then looked up. If
        // there is none, the path is empty and the test below reports it.
        if (os::IsFolder(path)) {
            path = ProgramFileInFolder(path);
        }
        ProgramFile program;
        std::string error;
        if (path.empty() || !ReadProgram(path, program, error)) {
            m_error = "the program \"" + name + "\" cannot be read" +
                      (error.empty() ? std::string() : ": " + error);
            return false;
        }
        // Relative content names count from the folder of the program file that was read, which
        // can differ from besideFolder.
        std::string programFolder = FolderOf(program.path);
        // Only the operator's own program store may name content anywhere on
        // this server. A program found elsewhere (beside a schedule, maybe
        // unpacked from a package someone sent) names content inside its
        // own folder only, or it could pull any file of the server, a
        // private key say, into a package that goes out to the panels.
        const bool ownStore =
            !m_programsFolder.empty() && os::IsPathInsideFolder(program.path, m_programsFolder);
        for (Pane& pane : program.panes) {
            for (PlayItem& item : pane.items) {
                if (item.type != kPlayFile)
                    continue;
                const bool absolute = item.dataPath[0] == '/';
                std::string source =
                    absolute ? item.dataPath : os::JoinPath(programFolder, item.dataPath);
                // Outside the store an absolute name is refused even if it points into the
                // program's own folder; a relative one is refused if it resolves to a place
                // outside.
                if (!ownStore && (absolute || !StaysInside(source, programFolder))) {
                    m_error = "the program \"" + name + "\" lies outside the programs folder " +
                              "and names content outside its own folder (\"" + item.dataPath +
                              "\")";
                    return false;
                }
                std::string rel;
                if (!AddContent(source, item.dataPath, rel)) {
                    return false;
                }
                // Each item gets its own catalogue line, even if several share one content file
                // that is copied once. The size is that of the source, as the copy has not been
                // made yet.
                m_catalog.push_back(
                    CatalogLine{name, std::to_string(item.type), rel, os::FileSize(source)});
                // The package's program must name the copy, not the place on this server; rel can
                // differ from the old name after a clash.
                item.dataPath = "contents/" + rel;
            }
        }
        program.thumbnail.clear();  // only the manager shows thumbnails
        // Stored under the name the timetable or list uses, so that their references still hold,
        // even if the program was found in a folder of that name.
        return AddText(name, FormatProgram(program));
    }

    // Copies the content files that AddProgram named, telling the reporter
    // as it goes.
    Outcome CopyContents(ProgressReporter& progress) {
        // The total is needed before the first copy, so the sizes are added up in a pass of their
        // own. A size below zero, from a file that cannot be read, adds nothing.
        uint64_t bytes = 0;
        for (const PendingCopy& copy : m_copies) {
            const int64_t size = os::FileSize(copy.source);
            bytes += size > 0 ? uint64_t(size) : 0;
        }
        if (!progress.Begin(QVXDB_PHASE_COPY, m_copies.size(), bytes)) {
            return Outcome::kStopped;
        }
        // Without an owner the copy gets an empty callback and so has no one to ask. With one, a
        // false from AddBytes is how a stop reaches a copy that is under way.
        const os::CopyProgress onBytes =
            progress.Active() ? os::CopyProgress([&](uint64_t n) { return progress.AddBytes(n); })
                              : os::CopyProgress();
        for (const PendingCopy& copy : m_copies) {
            // Content names may hold subfolders, such as \"clips/a.mp4\", so the target's folder
            // is made first.
            if (!MakeFolders(FolderOf(copy.target)) ||
                !os::CopyFileOver(copy.source, copy.target, onBytes)) {
                // A copy broken off by the owner also comes back as false; only the reporter tells
                // it from a real failure.
                if (progress.Stopped()) {
                    return Outcome::kStopped;
                }
                m_error =
                    "the content file \"" + copy.source + "\" cannot be copied into the package";
                return Outcome::kFailed;
            }
            if (!progress.FileDone()) {
                return Outcome::kStopped;
            }
        }
        return Outcome::kDone;
    }

    // Must follow the last AddProgram, since the catalogue is written from the lines gathered
    // until then. The info lines come without their line ends, which are added here.
    bool Finish(const std::vector<std::string>& infoLines) {
        std::string catalog;
        for (const CatalogLine& c : m_catalog) {
            std::string rel = c.relative;
            std::replace(rel.begin(), rel.end(), '/', '\\');
            catalog += JoinCsvLine({"CONTENT", c.program, c.type, std::to_string(c.size), rel});
            catalog += "\r\n";
        }
        if (!AddText("contents/Catalog.csv", catalog)) {
            return false;
        }
        std::string info = JoinCsvLine({kPackageMagic, "1"}) + "\r\n";
        for (const std::string& l : infoLines)
            info += l + "\r\n";
        info += JoinCsvLine({"END"}) + "\r\n";
        // Written through AddText like the others, so a timetable or program that already took the
        // name \"Package.csv\" makes the build fail rather than be overwritten.
        return AddText("Package.csv", info);
    }

private:
    bool AddContent(const std::string& source, const std::string& dataPath, std::string& rel) {
        // Files are told apart by their resolved path, so one file reached by two names or through
        // a link is copied once, and both items get the first name. A path that cannot be resolved
        // stands for itself.
        std::string real = source;
        char buf[PATH_MAX];
        if (realpath(source.c_str(), buf))
            real = buf;
        auto known = m_contentBySource.find(real);
        if (known != m_contentBySource.end()) {
            rel = known->second;
            return true;
        }
        if (!os::IsRegularFile(source)) {
            m_error = "the content file \"" + source + "\" does not exist";
            return false;
        }
        // An absolute path keeps only its file name; a relative one keeps its subfolders.
        std::string wanted = dataPath[0] == '/' ? FileNameOf(dataPath) : dataPath;
        rel = wanted;
        // Different files may want the same name: a second \"logo.png\" becomes \"logo_2.png\" and
        // a third \"logo_3.png\".
        for (int n = 2; m_usedNames.count(rel); ++n) {
            size_t dot = wanted.find_last_of('.');
            size_t slash = wanted.find_last_of('/');
            // A dot in a folder name starts no extension: \"v1.0/intro\" becomes \"v1.0/intro_2\",
            // not a changed folder name.
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
                rel = wanted + "_" + std::to_string(n);
            } else {
                rel = wanted.substr(0, dot) + "_" + std::to_string(n) + wanted.substr(dot);
            }
        }
        m_usedNames.insert(rel);
        m_contentBySource[real] = rel;
        // Only noted here; CopyContents does the copying, once all sizes are known for the
        // progress totals.
        m_copies.push_back(
            PendingCopy{source, os::JoinPath(os::JoinPath(m_folder, "contents"), rel)});
        return true;
    }

    std::string m_folder;
    std::string m_programsFolder;
    std::string m_error;
    std::set<std::string> m_programs;
    std::set<std::string> m_names;
    std::set<std::string> m_usedNames;
    std::map<std::string, std::string> m_contentBySource;
    std::vector<CatalogLine> m_catalog;
    struct PendingCopy {
        std::string source, target;
    };
    std::vector<PendingCopy> m_copies;
};

// Number and total size of the regular files below folder that include
// accepts.
void CountIncluded(const std::string& root, const cab::MemberFilter& include, uint64_t& files,
                   uint64_t& bytes) {
    std::vector<std::string> names;
    os::ListFilesBelow(root, names);
    files = bytes = 0;
    for (const std::string& rel : names) {
        std::string member = rel;
        // The filter is given member names as the archive has them, with backslashes, so the count
        // has to ask it in the same form.
        std::replace(member.begin(), member.end(), '/', '\\');
        struct stat st {};
        // An empty filter lets everything in. lstat does not follow a link, so a link would count
        // with its own size and not with that of its target.
        if ((!include || include(member)) && lstat((root + "/" + rel).c_str(), &st) == 0) {
            ++files;
            bytes += uint64_t(st.st_size);
        }
    }
}

Outcome MakeArchive(const std::string& folder, const std::string& archivePath, bool withContents,
                    QVXDB_ARCHIVE_HOOK hook, ProgressReporter& progress, std::string& error) {
    // A bare archive name has no folder part; making the path absolute first gives it the current
    // folder.
    if (!MakeFolders(FolderOf(AbsolutePath(archivePath)))) {
        error = "the folder of \"" + archivePath + "\" cannot be created";
        return Outcome::kFailed;
    }
    cab::MemberFilter include;
    if (!withContents) {
        // Without contents, \"contents\\a.mp4\" stays out while \"contents\\Catalog.csv\" and the
        // files of the package root go in, so the receiver can still tell which content the
        // programs need.
        include = [](const std::string& m) {
            return m.rfind("contents\\", 0) != 0 || m == "contents\\Catalog.csv";
        };
    }
    uint64_t files = 0, bytes = 0;
    CountIncluded(folder, include, files, bytes);
    // A plug-in's packer reports nothing while it runs, so its whole work counts as one file.
    if (!progress.Begin(QVXDB_PHASE_PACK, hook ? 1 : files, bytes)) {
        return Outcome::kStopped;
    }
    if (hook) {
        // Only the result 1 means success. FileDone below then adds all bytes in one step, and the
        // owner may still stop the build there.
        if (hook(folder.c_str(), archivePath.c_str()) != 1) {
            error = "the plug-in's packer failed";
            return Outcome::kFailed;
        }
        return progress.FileDone(bytes) ? Outcome::kDone : Outcome::kStopped;
    }
    // The size is that of the files before packing. A total of exactly kCabinetLimit still makes a
    // cabinet.
    const bool large = g_forceLargeFormat.load() == 1 || bytes > kCabinetLimit;
    bool stopped = false;
    bool ok = false;
    if (large) {
        ArchiveProgress onBytes;
        if (progress.Active()) {
            // For the large format n is a piece of a member; the last piece also counts the file
            // as done. The cabinet branch below hears once per member, with its size.
            onBytes = [&](uint64_t n, bool memberDone) {
                return memberDone ? progress.FileDone(n) : progress.AddBytes(n);
            };
        }
        ok = WriteLargeArchive(archivePath, folder, include, onBytes, &stopped);
    } else {
        cab::PackProgress onMember;
        if (progress.Active()) {
            onMember = [&](uint64_t size) { return progress.FileDone(size); };
        }
        ok = cab::CreateFromFolder(archivePath, folder, include, onMember, &stopped);
    }
    // Looked at before ok, so that an archive broken off by the owner is not reported as a
    // failure.
    if (stopped) {
        return Outcome::kStopped;
    }
    if (!ok) {
        error = "the archive \"" + archivePath + "\" cannot be made";
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

// A build its owner stopped: the partial package folder goes (only inside
// the data folder; a build never removes a folder elsewhere) and the
// builder reports the cancel.
int Stop(const std::string& where, const std::string& packageFolder) {
    std::string data;
    if (GetDataFolder(data, os::MAX_PATH_LONG, false)) {
        os::RemoveTree(packageFolder, data);
    }
    Fail(where + "the build was stopped.");
    return QVXDB_BUILD_CANCELLED;
}

// The end every build shares: the content copies, Catalog.csv and
// Package.csv, then the archive.
int FinishBuild(PackageWriter& writer, const std::vector<std::string>& info,
                const std::string& packageFolder, const std::string& cabinetPath, int withContents,
                QVXDB_ARCHIVE_HOOK hook, ProgressReporter& progress, const std::string& where) {
    // The content files are copied into the package folder whatever withContents says; that choice
    // takes effect only when the archive is made.
    const Outcome copied = writer.CopyContents(progress);
    if (copied == Outcome::kStopped) {
        return Stop(where, packageFolder);
    }
    // After a failed copy Finish is not run, so writer.Error() still holds the reason from the
    // copy. The package folder is left in place here; only a stop removes it.
    if (copied == Outcome::kFailed || !writer.Finish(info)) {
        Fail(where + writer.Error() + ".");
        return QVXDB_BUILD_FAILED;
    }
    std::string error;
    const Outcome packed =
        MakeArchive(packageFolder, cabinetPath, withContents != 0, hook, progress, error);
    if (packed == Outcome::kStopped) {
        return Stop(where, packageFolder);
    }
    if (packed == Outcome::kFailed) {
        Fail(where + error + ".");
        return QVXDB_BUILD_FAILED;
    }
    return QVXDB_BUILD_OK;
}

// Schedule, timetables and programs are all read and written before the first progress report, so
// an owner can stop the build from the copy phase on. extraInfo holds finished CSV lines that
// follow the standard ones in Package.csv.
int BuildFromSchedule(const QVXDB_BUILD_OWNER* owner, int withContents, int merge,
                      const char* scheduleFile, const char* timetablesFolder,
                      const char* programsFolder, const char* packageFolder,
                      const char* cabinetPath, const std::vector<std::string>& extraInfo,
                      QVXDB_ARCHIVE_HOOK hook) {
    ClearError();
    if (!scheduleFile || !packageFolder || !cabinetPath || !*packageFolder || !*cabinetPath) {
        Fail("A package needs a schedule, a package folder and an archive path.");
        return QVXDB_BUILD_FAILED;
    }
    std::string where = std::string("The package of \"") + scheduleFile + "\" cannot be built: ";
    ScheduleFile schedule;
    std::string error;
    if (!ReadSchedule(scheduleFile, schedule, error)) {
        Fail(where + error + ".");
        return QVXDB_BUILD_FAILED;
    }
    // A null programs folder becomes an empty one, which makes no program count as coming from the
    // own store.
    PackageWriter writer(packageFolder, programsFolder ? programsFolder : "");
    if (!writer.Begin()) {
        Fail(where + writer.Error() + ".");
        return QVXDB_BUILD_FAILED;
    }
    // The package names the schedule by its bare file name, and the SCHEDULE line of Package.csv
    // repeats it.
    std::string scheduleName = FileNameOf(schedule.path);
    if (!writer.AddText(scheduleName, FormatSchedule(schedule))) {
        Fail(where + writer.Error() + ".");
        return QVXDB_BUILD_FAILED;
    }
    std::set<std::string> timetables;
    for (const QVXDB_SCHEDULE_DAY& day : schedule.days) {
        std::string name = FieldText(day.TimetableFile, sizeof day.TimetableFile);
        // Several days often share a timetable. It is taken in once; a second AddText under its
        // name would fail the build.
        if (!timetables.insert(name).second)
            continue;
        std::string path =
            Locate(timetablesFolder ? timetablesFolder : "", FolderOf(schedule.path), name);
        TimetableFile timetable;
        if (!ReadTimetable(path, timetable, error)) {
            Fail(where + "the timetable \"" + name + "\" cannot be read: " + error + ".");
            return QVXDB_BUILD_FAILED;
        }
        if (!writer.AddText(name, FormatTimetable(timetable))) {
            Fail(where + writer.Error() + ".");
            return QVXDB_BUILD_FAILED;
        }
        for (const QVXDB_TIMETABLE_ITEM& item : timetable.items) {
            // A command item names no program to take in.
            if (item.Kind == QVXDB_ITEM_COMMAND)
                continue;
            // A program that is not in the programs folder is looked for beside the timetable that
            // names it, not beside the schedule.
            if (!writer.AddProgram(FieldText(item.ProgramFile, sizeof item.ProgramFile),
                                   FolderOf(timetable.path))) {
                Fail(where + writer.Error() + ".");
                return QVXDB_BUILD_FAILED;
            }
        }
    }
    std::vector<std::string> info = {JoinCsvLine({"KIND", "SCHEDULE"}),
                                     JoinCsvLine({"SCHEDULE", scheduleName}),
                                     JoinCsvLine({"MERGE", merge ? "1" : "0"}),
                                     JoinCsvLine({"CONTENTS", withContents ? "1" : "0"})};
    info.insert(info.end(), extraInfo.begin(), extraInfo.end());
    ProgressReporter progress(owner);
    const int result =
        FinishBuild(writer, info, packageFolder, cabinetPath, withContents, hook, progress, where);
    if (result != QVXDB_BUILD_OK) {
        return result;
    }
    os::LogTrace(std::string("QVXDB: package of \"") + scheduleFile + "\" built in \"" +
                 packageFolder + "\".");
    return QVXDB_BUILD_OK;
}

}  // namespace
}  // namespace qvxdb

using namespace qvxdb;

int QVXDB_BuildSchedulePackage(const QVXDB_BUILD_OWNER* owner, int /*mode*/, int withContents,
                               int /*reserved*/, int merge, const char* scheduleFile,
                               const char* timetablesFolder, const char* programsFolder,
                               const char* packageFolder, const char* cabinetPath, int /*flags*/,
                               QVXDB_ARCHIVE_HOOK onPackage) {
    // The plain form adds no info lines of its own and passes the plug-in's packer on; a null
    // packer means the built-in formats.
    return BuildFromSchedule(owner, withContents, merge, scheduleFile, timetablesFolder,
                             programsFolder, packageFolder, cabinetPath, {}, onPackage);
}

int QVXDB_BuildSchedulePackageEx(const QVXDB_BUILD_OWNER* owner, int /*mode*/, int pluginValue,
                                 int /*reserved*/, int merge, const char* scheduleFile,
                                 const char* timetablesFolder, const char* programsFolder,
                                 const char* packageFolder, const char* cabinetPath,
                                 int /*flags*/) {
    // This form always includes the contents, adds a PLUGIN line with the caller's value to
    // Package.csv and uses no packer hook.
    return BuildFromSchedule(owner, 1, merge, scheduleFile, timetablesFolder, programsFolder,
                             packageFolder, cabinetPath,
                             {JoinCsvLine({"PLUGIN", std::to_string(pluginValue)})}, nullptr);
}

// Works like the schedule build, but the list names its programs directly, with no timetables
// between. Package.csv gets KIND and CONTENTS only, and no packer hook can be given.
int QVXDB_BuildInterruptPackage(const QVXDB_BUILD_OWNER* owner, int /*mode*/, int withContents,
                                int /*reserved*/, const char* interruptListPath,
                                const char* programsFolder, const char* packageFolder,
                                const char* cabinetPath, int /*flags*/) {
    ClearError();
    if (!interruptListPath || !packageFolder || !cabinetPath || !*packageFolder || !*cabinetPath) {
        Fail("A package needs an interrupt list, a package folder and an archive path.");
        return QVXDB_BUILD_FAILED;
    }
    std::string where =
        std::string("The package of \"") + interruptListPath + "\" cannot be built: ";
    InterruptListFile list;
    std::string error;
    if (!ReadInterruptList(interruptListPath, list, error)) {
        Fail(where + error + ".");
        return QVXDB_BUILD_FAILED;
    }
    // One fixed folder may serve every build: nothing of an earlier build
    // may end up in this one. Only a folder inside the data folder is
    // emptied; a build never wipes a folder elsewhere.
    if (os::PathExists(packageFolder)) {
        // This runs before Begin, which would put new folders into the old content. A folder that
        // does not exist yet skips the check and may lie anywhere.
        std::string data;
        if (!GetDataFolder(data, os::MAX_PATH_LONG, false) ||
            !os::RemoveFolderContents(packageFolder, data)) {
            Fail(where + "the package folder \"" + packageFolder +
                 "\" is not inside the data folder and is not emptied.");
            return QVXDB_BUILD_FAILED;
        }
    }
    PackageWriter writer(packageFolder, programsFolder ? programsFolder : "");
    // The list gets a fixed name in the package, whatever its file is called, so a program of the
    // name \"Interrupt.csv\" is refused.
    if (!writer.Begin() || !writer.AddText("Interrupt.csv", FormatInterruptList(list))) {
        Fail(where + writer.Error() + ".");
        return QVXDB_BUILD_FAILED;
    }
    for (const QVXDB_INTERRUPT_ITEM& item : list.items) {
        // The list's path is made absolute first because a bare file name would give no folder to
        // look beside.
        if (!writer.AddProgram(FieldText(item.ProgramFile, sizeof item.ProgramFile),
                               FolderOf(AbsolutePath(interruptListPath)))) {
            Fail(where + writer.Error() + ".");
            return QVXDB_BUILD_FAILED;
        }
    }
    std::vector<std::string> info = {JoinCsvLine({"KIND", "INTERRUPT"}),
                                     JoinCsvLine({"CONTENTS", withContents ? "1" : "0"})};
    ProgressReporter progress(owner);
    return FinishBuild(writer, info, packageFolder, cabinetPath, withContents, nullptr, progress,
                       where);
}

// ---------------------------------------------------------------------------
// Interrupt lists

QVXDB_HANDLE QVXDB_OpenInterruptList(const char* path) {
    ClearError();
    auto obj = std::make_shared<InterruptListObject>();
    // A null path opens a new, empty list. With a path, the object is registered only after the
    // file was read, so a failed open leaves no handle behind.
    if (path) {
        std::string error;
        if (!ReadInterruptList(path, obj->list, error)) {
            Fail(std::string("The interrupt list \"") + path + "\" cannot be opened: " + error +
                 ".");
            return 0;
        }
    }
    return RegisterObject(std::move(obj));
}

int QVXDB_AddInterruptItem(QVXDB_HANDLE handle, int index, const QVXDB_INTERRUPT_ITEM* item) {
    ClearError();
    // The shared pointer keeps the list alive until this call ends, even if another thread closes
    // the handle meanwhile.
    auto list = LookUpAs<InterruptListObject>(handle);
    if (!list || !item) {
        Fail("Invalid interrupt list handle or item.");
        return 0;
    }
    // The caller's item stays untouched. Normalizing the copy first makes sure the name ends
    // inside its field before it is checked and stored.
    QVXDB_INTERRUPT_ITEM copy = *item;
    NormalizeField(copy.ProgramFile, sizeof copy.ProgramFile);
    if (!os::IsBareFileName(FieldText(copy.ProgramFile, sizeof copy.ProgramFile))) {
        Fail("The break-in program must be named by a file name, not \"" +
             FieldText(copy.ProgramFile, sizeof copy.ProgramFile) + "\".");
        return 0;
    }
    std::lock_guard<std::mutex> guard(list->mutex);
    auto& items = list->list.items;
    // -1 appends, and so does an index equal to the count: with three items 0 to 3 are accepted
    // and 4 is refused.
    if (index == -1) {
        items.push_back(copy);
    } else if (index >= 0 && size_t(index) <= items.size()) {
        items.insert(items.begin() + index, copy);
    } else {
        Fail("An interrupt item cannot be inserted at index " + std::to_string(index) + ".");
        return 0;
    }
    return 1;
}

int QVXDB_GetInterruptItemCount(QVXDB_HANDLE handle) {
    ClearError();
    auto list = LookUpAs<InterruptListObject>(handle);
    if (!list) {
        Fail("Invalid interrupt list handle.");
        // -1 tells a bad handle from an empty list, whose count is 0.
        return -1;
    }
    std::lock_guard<std::mutex> guard(list->mutex);
    return int(list->list.items.size());
}

int QVXDB_GetInterruptItem(QVXDB_HANDLE handle, int index, QVXDB_INTERRUPT_ITEM* item) {
    ClearError();
    auto list = LookUpAs<InterruptListObject>(handle);
    if (!list || !item) {
        Fail("Invalid interrupt list handle or item.");
        return 0;
    }
    std::lock_guard<std::mutex> guard(list->mutex);
    // Indexes start at zero. The sign is tested first, because a negative index turned into size_t
    // would become a huge number.
    if (index < 0 || size_t(index) >= list->list.items.size()) {
        Fail("The interrupt list has no item " + std::to_string(index) + ".");
        return 0;
    }
    *item = list->list.items[size_t(index)];
    return 1;
}

int QVXDB_SaveInterruptList(QVXDB_HANDLE handle, const char* path) {
    ClearError();
    auto list = LookUpAs<InterruptListObject>(handle);
    if (!list || !path || !*path) {
        Fail("Invalid interrupt list handle or path.");
        return 0;
    }
    std::string text;
    {
        // The text is made under the lock and written after it is released, so a slow disk does
        // not hold up other users of the list.
        std::lock_guard<std::mutex> guard(list->mutex);
        text = FormatInterruptList(list->list);
    }
    if (!os::WriteFileAtomic(path, text)) {
        Fail(std::string("The interrupt list cannot be saved to \"") + path + "\".");
        return 0;
    }
    return 1;
}

int QVXDB_CloseInterruptList(QVXDB_HANDLE handle) {
    ClearError();
    // Closing saves nothing: changes made since the last QVXDB_SaveInterruptList are lost. The
    // kind is passed along so that a handle of another kind is not closed here.
    if (!Unregister(handle, Object::Kind::kInterruptList)) {
        Fail("Invalid interrupt list handle " + std::to_string(handle) + ".");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Archives

int QVXDB_IsNewArchiveFormat(const char* archivePath) {
    ClearError();
    // A null path gives 0, the same answer as an archive of another format, and sets no error.
    return archivePath && IsLargeArchive(archivePath) ? 1 : 0;
}

void QVXDB_SetForceNewArchiveFormat(int force) {
    // Applies to archives made from now on by any build of the process; a build that has not yet
    // reached its packing step is affected too.
    g_forceLargeFormat = force;
}

int QVXDB_GetForceNewArchiveFormat() {
    return g_forceLargeFormat.load();
}

int QVXDB_ExtractArchive(const char* archivePath, const char* folder, int /*reserved*/,
                         QVXDB_ARCHIVE_HOOK onUnPackage) {
    ClearError();
    if (!archivePath || !folder || !*folder) {
        Fail("Unpacking needs an archive and a folder.");
        return 0;
    }
    if (onUnPackage) {
        // A plug-in's unpacker replaces the built-in ones entirely: the archive's format is not
        // looked at, and only the result 1 counts as success.
        if (onUnPackage(archivePath, folder) != 1) {
            Fail(std::string("The plug-in's unpacker failed on \"") + archivePath + "\".");
            return 0;
        }
        return 1;
    }
    // The format is told from the file itself and not from its name: the large format is tried
    // first, then the cabinet signature, and anything else is refused.
    if (IsLargeArchive(archivePath)) {
        return ExtractLargeArchive(archivePath, folder) ? 1 : 0;
    }
    if (!cab::HasCabinetSignature(archivePath)) {
        Fail(std::string("\"") + archivePath + "\" is not an archive.");
        return 0;
    }
    if (!cab::Extract(archivePath, folder)) {
        Fail(std::string("The archive \"") + archivePath + "\" cannot be unpacked into \"" +
             folder + "\".");
        return 0;
    }
    return 1;
}

int QVXDB_ExtractPackage(const char* packagePath, const char* folder, int reserved) {
    return QVXDB_ExtractArchive(packagePath, folder, reserved, nullptr);
}

// ---------------------------------------------------------------------------
// Program import

int QVXDB_ImportProgram(const char* exportedFile, const char* folder, int /*reserved*/) {
    ClearError();
    if (!exportedFile || !folder || !*folder) {
        Fail("Importing a program needs a file and a folder.");
        return 0;
    }
    if (!MakeFolders(folder)) {
        Fail(std::string("The folder \"") + folder + "\" cannot be created.");
        return 0;
    }
    // An archive has to be unpacked before its program can be found and checked, so here the
    // program is read from the target folder.
    if (IsLargeArchive(exportedFile) || cab::HasCabinetSignature(exportedFile)) {
        if (!QVXDB_ExtractArchive(exportedFile, folder, 0, nullptr)) {
            return 0;
        }
        const std::string unpacked = ProgramFileInFolder(folder);
        if (unpacked.empty()) {
            Fail(std::string("\"") + exportedFile + "\" holds no program.");
            return 0;
        }
        ProgramFile program;
        return ReadImportedProgram(unpacked, exportedFile, program) ? 1 : 0;
    }
    ProgramFile program;
    if (!ReadImportedProgram(exportedFile, exportedFile, program)) {
        return 0;
    }
    // A plain program file brings the files it names beside it.
    std::string from = FolderOf(program.path);
    std::vector<std::string> files;
    if (!program.thumbnail.empty())
        files.push_back(program.thumbnail);
    for (const Pane& pane : program.panes) {
        for (const PlayItem& item : pane.items) {
            // Absolute names were already refused when the program was read, so each file listed
            // here is relative.
            if (item.type == kPlayFile && item.dataPath[0] != '/')
                files.push_back(item.dataPath);
        }
    }
    for (const std::string& rel : files) {
        std::string target = os::JoinPath(folder, rel);
        if (!MakeFolders(FolderOf(target)) || !os::CopyFileOver(os::JoinPath(from, rel), target)) {
            Fail("The file \"" + rel + "\" of the program cannot be copied.");
            return 0;
        }
    }
    // The program file goes last: if one of its files cannot be copied, the import ends before the
    // program itself reaches the folder.
    if (!os::CopyFileOver(program.path, os::JoinPath(folder, FileNameOf(program.path)))) {
        Fail(std::string("The program cannot be copied into \"") + folder + "\".");
        return 0;
    }
    return 1;
}
