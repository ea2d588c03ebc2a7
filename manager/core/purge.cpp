#include "manager/core/purge.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/panelstatus.h"
#include "manager/core/pluginpanelinfo.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/profile.h"
#include "os/text.h"
#include "pluginhost/pluginbase.h"
#include "qvxdb/qvxdb.h"
#include "qvxdist/qvxdist.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace marvik {

namespace {

struct Entry {
    std::string name;
    bool folder = false;  // a real folder, not a link to one
};

// The entries of an open folder except "." and "..", read straight from its
// descriptor: a clean-up lists thousands of folders, and the descriptor stays
// the one that the entries are moved by.
std::vector<Entry> ListFolderAt(int dirfd) {
    std::vector<Entry> entries;
    alignas(dirent64) char buffer[8192];
    ssize_t filled = 0;
    while ((filled = ::getdents64(dirfd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < filled;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (os::IsDots(e->d_name)) {
                continue;
            }
            // The entry's type from the folder listing itself; a file system
            // that does not give it is asked per entry (never following links).
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                isFolder = ::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(st.st_mode);
            }
            entries.push_back({e->d_name, isFolder});
        }
    }
    return entries;
}

// A folder's path without trailing "/" and "/." ("a/b/./" is "a/b").
std::string WithoutTrailingDots(std::string path) {
    for (;;) {
        if (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        } else if (path.size() > 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
            path.resize(path.size() - 2);
        } else {
            return path;
        }
    }
}

// An open folder, closed with its owner.
class FolderHandle {
public:
    explicit FolderHandle(int fd = -1) : m_fd(fd) {}
    ~FolderHandle() { Reset(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The folder, opened for work by names relative to it, when it resolves to
// root or a folder inside it (the rule removals under root follow); -1
// otherwise.
int OpenFolderInside(const std::string& folder, const std::string& root) {
    char resolvedFolder[PATH_MAX];
    char resolvedRoot[PATH_MAX];
    if (folder.size() < 5 || !::realpath(folder.c_str(), resolvedFolder) ||
        !::realpath(root.c_str(), resolvedRoot)) {
        return -1;
    }
    const std::string f = resolvedFolder;
    const std::string r = resolvedRoot;
    const bool inside =
        f == r || (f.size() > r.size() && f.compare(0, r.size(), r) == 0 && f[r.size()] == '/');
    if (r == "/" || !inside) {
        return -1;
    }
    return ::open(resolvedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The path of a panel's folder as the clean-up checks and then opens it:
// without trailing "/" and "/." (with them, opening would follow a link in
// its last part), its parent resolved, its last part as it is (opened with
// O_NOFOLLOW, a link there is refused). Empty when it names no folder of its
// own or does not lie inside root.
std::string CheckedPanelFolder(const std::string& folder, const std::string& root) {
    const std::string path = WithoutTrailingDots(folder);
    const size_t slash = path.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolvedParent[PATH_MAX];
    char resolvedRoot[PATH_MAX];
    if (leaf.empty() || os::IsDots(leaf.c_str()) || !::realpath(parent.c_str(), resolvedParent) ||
        !::realpath(root.c_str(), resolvedRoot)) {
        return std::string();
    }
    const std::string checked = os::JoinPath(resolvedParent, leaf);
    const std::string r = resolvedRoot;
    if (r == "/" || checked.size() <= r.size() + 1 || checked.compare(0, r.size(), r) != 0 ||
        checked[r.size()] != '/') {
        return std::string();
    }
    return checked;
}

}  // namespace

// What one clean-up deletes leaves its place at once: each entry is renamed,
// relative to its open folder, into one folder of the trash, which a worker
// thread then deletes. Removing a folder can take milliseconds (file systems
// that discard freed blocks at once), a rename does not; so the user-interface
// thread is not held up by thousands of removals. An entry that cannot be
// moved there (another file system) is removed at once.
class CPurge::DeletionBatch {
public:
    explicit DeletionBatch(CPurge& purge) : m_purge(purge) {}
    ~DeletionBatch() {
        m_batch.Reset();
        m_trash.Reset();
        if (m_moved > 0) {
            m_purge.DeleteInWorker(m_batchPath, m_trashPath);
        } else if (!m_batchPath.empty()) {
            ::rmdir(m_batchPath.c_str());
        }
    }
    DeletionBatch(const DeletionBatch&) = delete;
    DeletionBatch& operator=(const DeletionBatch&) = delete;

    // Deletes the entry `name` of the open folder `folder`, which lies
    // inside root.
    void Delete(int dirfd, const std::string& folder, const std::string& name,
                const std::string& root) {
        const int batch = Batch();
        if (batch >= 0 && ::renameat2(dirfd, name.c_str(), batch,
                                      std::to_string(m_moved + 1).c_str(), RENAME_NOREPLACE) == 0) {
            ++m_moved;
            return;
        }
        os::RemoveTree(os::JoinPath(folder, name), root);
    }

    // Moves the entry into the trash itself, where it stays until the
    // start-up purge deletes the trash.
    void MoveToTrash(int dirfd, const std::string& folder, const std::string& name) {
        const int trash = Trash();
        if (trash >= 0 && ::renameat2(dirfd, name.c_str(), trash, NextTrashName().c_str(),
                                      RENAME_NOREPLACE) == 0) {
            return;
        }
        MoveFileToTrash(os::JoinPath(folder, name), m_purge.TrashFolder());
    }

private:
    int Trash() {
        if (!m_trashOpened) {
            m_trashOpened = true;
            m_trashPath = m_purge.TrashFolder();
            m_trash.Reset(
                ::open(m_trashPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        return m_trash.get();
    }
    int Batch() {
        if (!m_batchOpened) {
            m_batchOpened = true;
            const int trash = Trash();
            const std::string name = NextTrashName();
            if (trash >= 0 && ::mkdirat(trash, name.c_str(), 0700) == 0) {
                m_batchPath = os::JoinPath(m_trashPath, name);
                m_batch.Reset(
                    ::openat(trash, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            }
        }
        return m_batch.get();
    }

    CPurge& m_purge;
    bool m_trashOpened = false;
    bool m_batchOpened = false;
    std::string m_trashPath;
    std::string m_batchPath;
    FolderHandle m_trash;
    FolderHandle m_batch;
    int m_moved = 0;
};

namespace {

// A folder that is no link.
bool IsRealFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string& PackageIdOf(const CPanelStatus& p, PackageKind kind) {
    switch (kind) {
        case PackageKind::Schedule:
            return p.Schedule.PackageId;
        case PackageKind::Interrupt:
            return p.Interrupt.PackageId;
        case PackageKind::Telop:
            return p.Telop.PackageId;
        case PackageKind::Updater:
            break;
    }
    return p.Updater.PackageId;
}

std::string LastComponent(const std::string& path) {
    const std::string trimmed = WithoutTrailingDots(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The store's entries of one type and side that no panel holds (and whose
// tag is empty), queued for deletion.
template <typename Record, typename Held, typename Queue>
void QueueUnheld(int (*enumerate)(int, int, Record*), int side, Held held, Queue queue) {
    Record record{};
    for (int index = 1; enumerate(side, index, &record); ++index) {
        if (record.Tag[0] == '\0' && !held(record.Id)) {
            queue(record.Id);
        }
    }
}

}  // namespace

CPurge::CPurge(CMarvikDocModel& doc) : m_doc(doc) {}

CPurge::~CPurge() {
    WaitForTrashDeletion();
}

void CPurge::WaitForTrashDeletion() {
    if (m_trashDeletion.joinable()) {
        m_trashDeletion.join();
    }
}

std::string CPurge::TrashFolder() const {
    const std::string trash = os::JoinPath(m_doc.WorkFolder(), "_TRASH");
    CreateFolderPath(trash);
    return trash;
}

const std::vector<LoadText>& CPurge::SplashTexts() {
    static const std::vector<LoadText> texts{
        {583, "Unwanted data is deleted (message from Ferrow)..."},
        {584, "Unwanted data is deleted(Last status monitoring result)..."},
        {585, "Unwanted data is deleted(Panel side schedule data retrieved last time)..."},
        {586, "Unwanted data is deleted(Reserved data)..."},
        {587, "Unwanted data is deleted(Interruption reserved data)..."},
        {588, "Unwanted data is deleted(Command reserved data)..."},
        {589, "IP address with old update date and time is cleared..."},
        {590, "Unwanted data is deleted(Schedule package file)..."},
        {591, "Unwanted data is deleted(Program package file)..."},
        {592, "Unwanted data is deleted(Scroll message file)..."},
        {593, "Unwanted data is deleted(System file)..."},
        {594, "Unwanted data is deleted(Log file)..."},
    };
    return texts;
}

void CPurge::Splash(int id) {
    if (!m_splash) {
        return;
    }
    for (const LoadText& text : SplashTexts()) {
        if (text.id == id) {
            m_splash->SetText(id, text.text);
            return;
        }
    }
}

bool CPurge::PanelTableUnreadable() const {
    if (m_hostsCsv.empty() || !os::IsRegularFile(m_hostsCsv)) {
        return false;  // no table: no panels, and nothing is theirs
    }
    QVXDB_Lock();
    QVXDB_HANDLE table = QVXDB_OpenHostTable(m_hostsCsv.c_str());
    if (table) {
        QVXDB_CloseHostTable(table);
    }
    QVXDB_Unlock();
    if (!table) {
        theLog().Error("[Purge] " + m_hostsCsv +
                       " cannot be read: no package folder, store entry or viewer row is deleted");
    }
    return !table;
}

bool CPurge::DatedFolderNumber(const std::string& name, uint64_t* number) {
    uint64_t value = 0;
    int digits = 0;
    for (size_t i = 0; i < name.size() && i < 15; ++i) {
        const char c = name[i];
        if (c == '-') {
            continue;
        }
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + uint64_t(c - '0');
        ++digits;
    }
    if (digits != 14) {
        return false;
    }
    if (number) {
        *number = value;
    }
    return value != 0;
}

// --- The start-up purge ---

void CPurge::PurgeInvalidData() {
    theLog().Trace("[Purge]PurgeInvalidData()");

    // Changes reported while the manager was not running are dropped unread;
    // the refresh after the purge asks for every held request instead.
    Splash(583);
    {
        std::vector<QVXDIST_RESERVE_DATA> reserves(
            size_t(std::max(0, QVXDIST_GetAllChangedReserveArray(nullptr, 0))));
        QVXDIST_GetAllChangedReserveArray(reserves.data(), int(reserves.size()));
        std::vector<QVXDIST_INTERRUPT_DATA> interrupts(
            size_t(std::max(0, QVXDIST_GetAllChangedInterruptArray(nullptr, 0))));
        QVXDIST_GetAllChangedInterruptArray(interrupts.data(), int(interrupts.size()));
        std::vector<QVXDIST_COMMAND_DATA> commands(
            size_t(std::max(0, QVXDIST_GetAllChangedCommandArray(nullptr, 0))));
        QVXDIST_GetAllChangedCommandArray(commands.data(), int(commands.size()));
    }

    const bool unreadable = PanelTableUnreadable();
    if (!unreadable) {
        DeleteUnusedFiles();
    }

    Splash(584);
    MoveToTrashAndRemake("panelwatch");
    Splash(585);
    MoveToTrashAndRemake("fromviewer");

    if (!unreadable) {
        PurgeStoreEntries();
        PurgeViewerInfo();
    }

    m_doc.RequestQueue.NotifyReserveChanged(0);

    // The trash goes on a thread of its own, which gets its own copy of the
    // path; only the work folder's "_TRASH" is ever deleted so.
    const std::string trash = os::JoinPath(m_doc.WorkFolder(), "_TRASH");
    if (trash.size() >= 20 && IsPlainlyBelow(trash, m_doc.WorkFolder()) && os::IsFolder(trash)) {
        DeleteInWorker(trash, m_doc.WorkFolder());
    }
}

void CPurge::MoveToTrashAndRemake(const char* name) {
    const std::string folder = m_doc.WorkFilePath(name);
    if (os::PathExists(folder)) {
        MoveFileToTrash(folder, TrashFolder());
    }
    CreateFolderPath(folder);
}

void CPurge::PurgeStoreEntries() {
    // A trace line per queued deletion: thousands of lines at one start.
    CDailyLog::Batch logBatch(theLog());
    CMessageQueue& queue = m_doc.RequestQueue;
    const auto& panels = m_doc.Panels();
    auto sideOf = [](const CPanelStatus& p) {
        return p.IsPull() ? QVXDIST_SIDE_PULL : QVXDIST_SIDE_PUSH;
    };
    auto owner = [](int side) { return side ? &thePullOwner : &thePushOwner; };

    // The identifiers each side's sections hold, per type.
    using Ids = std::unordered_set<int, os::KeyHash>;  // as the state files give them
    Ids reserveHeld[2], interruptHeld[2], commandHeld[2];
    Ids interruptAnySide, commandAnySide;
    for (const auto& p : panels) {
        if (!p) {
            continue;
        }
        const int side = sideOf(*p);
        reserveHeld[side].insert(p->Schedule.RequestId);
        // The side is tested for the interrupt section and the watch only.
        if (!IsStopCommandFile(p->Interrupt.File)) {
            interruptHeld[side].insert(p->Interrupt.RequestId);
        } else {
            commandAnySide.insert(p->Interrupt.RequestId);
        }
        if (!IsStopCommandFile(p->Telop.File)) {
            interruptAnySide.insert(p->Telop.RequestId);
        } else {
            commandAnySide.insert(p->Telop.RequestId);
        }
        interruptAnySide.insert(p->Updater.RequestId);
        commandHeld[side].insert(p->WatchRequestId);
        commandAnySide.insert(p->ControlRequestId);
    }

    Splash(586);
    for (const int side : {QVXDIST_SIDE_PULL, QVXDIST_SIDE_PUSH}) {
        QueueUnheld<QVXDIST_RESERVE_DATA>(
            QVXDIST_EnumReserveData, side, [&](int id) { return reserveHeld[side].count(id) > 0; },
            [&](int id) { queue.DeleteReserve(owner(side), id); });
    }
    queue.FlushDeleteReserve(CMessageQueue::kNoNotice);

    Splash(587);
    for (const int side : {QVXDIST_SIDE_PULL, QVXDIST_SIDE_PUSH}) {
        QueueUnheld<QVXDIST_INTERRUPT_DATA>(
            QVXDIST_EnumInterruptData, side,
            [&](int id) { return interruptHeld[side].count(id) || interruptAnySide.count(id); },
            [&](int id) { queue.DeleteInterrupt(owner(side), id); });
    }
    queue.FlushDeleteInterrupt(CMessageQueue::kNoNotice);

    // A data request's entry is not held: its result folder went to the
    // trash with "fromviewer".
    Splash(588);
    for (const int side : {QVXDIST_SIDE_PULL, QVXDIST_SIDE_PUSH}) {
        QueueUnheld<QVXDIST_COMMAND_DATA>(
            QVXDIST_EnumCommandData, side,
            [&](int id) { return commandHeld[side].count(id) || commandAnySide.count(id); },
            [&](int id) { queue.DeleteCommand(owner(side), id); });
    }
    queue.FlushDeleteCommand(CMessageQueue::kNoNotice);
}

void CPurge::PurgeViewerInfo() {
    const std::string db = m_doc.ViewerInfoDbPath();
    if (db.empty()) {
        return;
    }
    QVXSQLITE_MigrateDB(db.c_str());
    char** table = nullptr;
    int rows = 0, cols = 0;
    if (QVXSQLITE_GetViewerInfoTable(db.c_str(), &table, &rows, &cols, "viewerid,request",
                                     nullptr) &&
        table && cols >= 2) {
        os::TextSet keys;
        for (const auto& p : m_doc.Panels()) {
            if (p) {
                keys.insert(os::AsciiLower(p->HostKey));
            }
        }
        std::vector<const char*> gone;
        for (int r = 1; r <= rows; ++r) {
            const char* id = table[r * cols];
            const char* request = table[r * cols + 1];
            if (os::ParseLeadingInt(request ? request : "") == 1 ||
                keys.count(os::AsciiLower(id ? id : ""))) {
                continue;
            }
            gone.push_back(id);
        }
        // One commit for all: the viewer IDs are bound, never put into SQL.
        if (!gone.empty()) {
            QVXSQLITE_DeleteViewerInfoList(db.c_str(), gone.data(), int(gone.size()));
        }
    }
    if (table) {
        QVXSQLITE_FreeViewerInfoTable(table);
    }

    Splash(589);
    std::string ini = m_programIni;
    if (ini.empty()) {
        ini = os::JoinPath(m_doc.DataFolder(), "Marvik.ini");
    }
    const int days =
        os::GetProfileInt("ViewerInfoDB", "IpTableExpiration", kDefaultIpTableExpiration, ini);
    QVXSQLITE_DeleteOldViewerInfo(db.c_str(), days);
}

// --- Files ---

void CPurge::DeleteInvalidFiles() {
    if (!PanelTableUnreadable()) {
        DeleteUnusedFiles();
    }
}

void CPurge::DeleteUnusedFiles() {
    DeletionBatch batch(*this);
    DeletePackageFolders(batch);
    Splash(594);
    DeleteRetrievedFiles(batch);
}

void CPurge::DeletePackageFolders(DeletionBatch& batch) {
    const std::string work = m_doc.WorkFolder();
    const std::string dist = m_doc.HttpdSettings.DistributionFolder;
    struct Kind {
        PackageKind kind;
        int splash;
    };
    const Kind kinds[] = {
        {PackageKind::Schedule, 590},
        {PackageKind::Interrupt, 591},
        {PackageKind::Telop, 592},
        {PackageKind::Updater, 593},
    };
    for (const Kind& k : kinds) {
        Splash(k.splash);
        os::TextSet held;
        for (const auto& p : m_doc.Panels()) {
            if (p) {
                held.insert(PackageIdOf(*p, k.kind));
            }
        }
        // The distribution folder's archive may lie outside the data folder:
        // deletions there are rooted at the archive itself.
        std::vector<std::pair<std::string, std::string>> folders = {
            {os::JoinPath(work, PackageKindFolder(k.kind)), work}};
        if (!dist.empty()) {
            const std::string archive = os::JoinPath(dist, "archive");
            folders.emplace_back(os::JoinPath(archive, PackageKindFolder(k.kind)), archive);
        }
        for (const auto& [folder, root] : folders) {
            const FolderHandle dir(OpenFolderInside(folder, root));
            if (dir.get() < 0) {
                continue;
            }
            for (const Entry& e : ListFolderAt(dir.get())) {
                if (MatchesFileMask(e.name, "*-*") && !held.count(e.name)) {
                    batch.Delete(dir.get(), folder, e.name, root);
                }
            }
        }
    }
}

void CPurge::DeleteRetrievedFiles(DeletionBatch& batch) {
    const std::string work = m_doc.WorkFolder();
    const std::string files = os::JoinPath(work, "Files");
    os::TextSet names;
    for (const auto& p : m_doc.Panels()) {
        if (p && !p->FilesFolder.empty()) {
            names.insert(os::AsciiLower(LastComponent(p->FilesFolder)));
        }
    }
    {
        const FolderHandle dir(OpenFolderInside(files, work));
        if (dir.get() >= 0) {
            for (const Entry& e : ListFolderAt(dir.get())) {
                if (!names.count(os::AsciiLower(e.name))) {
                    batch.Delete(dir.get(), files, e.name, work);
                }
            }
        }
    }

    // A panel's folder must be a real folder, not a link (opening it follows
    // none): its loose files are deleted and its old folders moved. Directly
    // in a real "Files" folder of the work folder that is all to check; any
    // other folder's parents are resolved as well, and the folder is opened
    // by the path that was checked.
    const bool filesReal = IsRealFolder(files) && os::IsPathInsideFolder(files, work);
    auto checked = [&](const std::string& folder) {
        const size_t start = files.size() + 1;
        const bool inFiles =
            filesReal && folder.size() > start && folder.compare(0, start, files + "/") == 0 &&
            folder.find('/', start) == std::string::npos && !os::IsDots(folder.c_str() + start);
        return inFiles ? folder : CheckedPanelFolder(folder, work);
    };
    std::vector<uint64_t> numbers;
    std::vector<size_t> dated;
    std::vector<char> kept;
    for (const auto& p : m_doc.Panels()) {
        const std::string folder = p && !p->FilesFolder.empty() ? checked(p->FilesFolder) : "";
        if (folder.empty()) {
            continue;
        }
        const FolderHandle dir(
            ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.get() < 0) {
            continue;
        }
        const std::vector<Entry> entries = ListFolderAt(dir.get());
        numbers.assign(entries.size(), 0);
        dated.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].folder && DatedFolderNumber(entries[i].name, &numbers[i])) {
                dated.push_back(i);
            }
        }
        // Of folders of one time, the one listed first counts as newer.
        std::stable_sort(dated.begin(), dated.end(),
                         [&](size_t a, size_t b) { return numbers[a] > numbers[b]; });
        kept.assign(entries.size(), 0);
        for (size_t i = 0; i < dated.size() && i < size_t(kKeptLogFolders); ++i) {
            kept[dated[i]] = 1;
        }
        // Loose files of a panel whose log request is pending may be the
        // files `Ferrow` just delivered: they stay until its status arrives.
        const bool pending = p->LogRequestState == 1;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].folder) {
                if (!pending) {
                    batch.Delete(dir.get(), folder, entries[i].name, work);
                }
            } else if (numbers[i] != 0 && !kept[i]) {
                batch.MoveToTrash(dir.get(), folder, entries[i].name);
            }
        }
    }
}

void CPurge::DeleteInWorker(const std::string& folder, const std::string& root) {
    // A worker started before ends first: two never delete in one tree at
    // once, and nobody here waits for either.
    std::thread before = std::move(m_trashDeletion);
    m_trashDeletion = std::thread(
        [](std::thread previous, std::unique_ptr<std::string> path, std::string root) {
            if (previous.joinable()) {
                previous.join();
            }
            os::RemoveTree(*path, root);  // never follows a link
        },
        std::move(before), std::make_unique<std::string>(folder), root);
}

// --- Assignments ---

void CPurge::DropMissingAssignments() {
    m_doc.DropMissingAssignments();
}

void CPurge::ClearPluginSchedule(CPanelStatus* panel) {
    if (!panel) {
        return;
    }
    if (panel->FullPlugin) {
        CPluginPanelInfo info(*panel);
        panel->FullPlugin->CallOnScheduleClear(info.Get());
    }
    panel->ResetSchedule();
    if (panel->Schedule.State == SCHEDULE_STATE_REQUESTED) {
        panel->Schedule.State = SCHEDULE_STATE_ASSIGNED;
    }
    m_doc.SaveScheduleCsv();
}

}  // namespace marvik
