// save_serverinfo, save_tenantinfo and save_all: copies of the server's and
// the tenants' files in a folder the operator names. Nothing changes at the
// source.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "console/internal.h"
#include "crash/crashsafe.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/runprocess.h"

namespace console {

namespace {

// String resource 104, the console's own version in serverinfo.txt.
constexpr const char* kUtilVersion = "4.1.2.1";
// The web-server edition's manager, whose version serverinfo.txt names.
constexpr const char* kManagerProgram = "MarvikWeb";
// strata.ini: the local HTTP server's settings, with the viewer-status folder.
constexpr const char* kStrataIni = "strata.ini";
constexpr size_t kMaxViewerStatusFolder = 519;

bool Matches(const char* name, const std::string& mask) {
    return ::fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0;
}

// The names of the entries of a folder that pass `keep` (given the entry's
// lstat), sorted. False when the folder exists but cannot be read; a missing
// folder has no entries.
template <class Keep>
bool Entries(const std::string& folder, Keep keep, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    const int fd = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && keep(e->d_name, st)) {
            names.emplace_back(e->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

// A copy that failed, told apart after the fact: a source that does not
// open for reading, or else `otherwise`.
LeftOutReason WhyNotCopied(const std::string& source, LeftOutReason otherwise) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return LeftOutReason::kCannotRead;
    }
    ::close(fd);
    return otherwise;
}

using CopyResult = std::optional<LeftOutReason>;

// A plain copy: written beside the target at mode 0600, then renamed over it.
CopyResult CopyPlain(const std::string& source, const std::string& target) {
    const std::string temp = os::TempPathBeside(target);
    if (!os::CopyFileNoReplace(source, temp)) {
        return WhyNotCopied(source, LeftOutReason::kCannotWrite);
    }
    if (::chmod(temp.c_str(), 0600) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return LeftOutReason::kCannotWrite;
    }
    return std::nullopt;
}

// A panel table with its FTP passwords emptied; the format stays. A table the
// database layer cannot read is not copied, so no password leaves with it;
// nor is one with a panel it will not store again, such as one whose host
// key another panel of a hand-edited file has too.
CopyResult CopyPanelTable(const std::string& source, const std::string& target) {
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(source.c_str());
    if (table == 0) {
        return WhyNotCopied(source, LeftOutReason::kPasswordsNotEmptied);
    }
    const int count = QVXDB_GetHostCount(table);
    bool emptied = true;
    for (int i = 0; emptied && i < count; ++i) {
        QVXDB_HOST_DATA host{};
        emptied = QVXDB_GetHost(table, i, &host) != 0;
        if (emptied) {
            std::memset(host.FtpPassword, 0, sizeof host.FtpPassword);
            emptied = QVXDB_SetHost(table, i, &host) != 0;
        }
    }
    const bool saved = emptied && QVXDB_SaveHostTable(table, target.c_str()) != 0;
    QVXDB_CloseHostTable(table);
    if (!emptied) {
        return LeftOutReason::kPasswordsNotEmptied;
    }
    if (!saved || ::chmod(target.c_str(), 0600) != 0) {
        return LeftOutReason::kCannotWrite;
    }
    return std::nullopt;
}

CopyResult CopyOne(const std::string& from, const std::string& to, const std::string& name) {
    if (Matches(name.c_str(), "*.ini")) {
        // Keys naming a password keep an empty value, as in crash snapshots.
        if (!crash::CopySnapshot(from.c_str(), to.c_str(), true)) {
            return WhyNotCopied(from, LeftOutReason::kCannotWrite);
        }
        ::chmod(to.c_str(), 0600);
        return std::nullopt;
    }
    if (Matches(name.c_str(), "Hosts*.csv")) {
        return CopyPanelTable(from, to);
    }
    return CopyPlain(from, to);
}

// The files one save leaves out, each named in the transcript with its
// reason as it is found, and the closing line that says whether every file
// was exported.
class ExportReport {
public:
    explicit ExportReport(Console& c) : m_console(c) {}

    void LeftOut(const std::vector<LeftOutFile>& files) {
        for (const LeftOutFile& file : files) {
            LeftOut(file);
        }
    }
    void LeftOut(const LeftOutFile& file) {
        Say(m_console, texts::kFileLeftOut, file.path.c_str(), Pick(ReasonText(file.reason)));
        ++m_leftOut;
    }
    void Close() { Say(m_console, m_leftOut == 0 ? texts::kAllExported : texts::kNotAllExported); }

private:
    static const Text& ReasonText(LeftOutReason reason) {
        switch (reason) {
            case LeftOutReason::kCannotRead:
                return texts::kLeftOutCannotRead;
            case LeftOutReason::kPasswordsNotEmptied:
                return texts::kLeftOutPasswords;
            case LeftOutReason::kCannotWrite:
                break;
        }
        return texts::kLeftOutCannotWrite;
    }

    Console& m_console;
    size_t m_leftOut = 0;
};

// Asks to open the folder and opens it on yes; false when the input ended.
bool OfferToOpen(Console& c, const std::string& folder) {
    bool inputEnded = false;
    if (Confirm(c, Format(texts::kAskOpenFolder), inputEnded)) {
        const OpenFailure failure = c.openFolder(folder);
        if (!failure.reason.empty()) {
            Say(c, texts::kCannotOpenFolder);
            Say(c, texts::OpenFailureText(failure.reason), failure.subject.c_str());
        }
    }
    return !inputEnded;
}

std::string OsVersion() {
    utsname name{};
    int major = 0, minor = 0;
    if (::uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2) {
        return "- ";
    }
    return std::to_string(major) + "." + std::to_string(minor);
}

// The tenant's viewer-status folder named by strata.ini, when it exists.
std::string ViewerStatusFolder(const std::string& dataFolder, const std::string& tenantId) {
    const std::string ini = os::JoinPath(dataFolder, kStrataIni);
    if (dataFolder.empty() || !os::IsRegularFile(ini)) {
        return std::string();
    }
    const std::string root = os::GetProfileString("Lumelle", "ViewerStatusTenantFolder", "", ini);
    // A longer value did not fit the Windows buffer; a cut path would name
    // another folder.
    if (root.empty() || root.size() > kMaxViewerStatusFolder || !os::IsFolder(root)) {
        return std::string();
    }
    const std::string folder = os::JoinPath(root, tenantId);
    return os::IsFolder(folder) ? folder : std::string();
}

void SaveTenant(const QVXMV_TENANT_DATA& tenant, const std::string& target,
                const std::string& dataFolder, ExportReport& report) {
    const std::string source = tenant.DataFolder;
    report.LeftOut(CopyFilesByMasks(source, target, {"*.db", "*.ini"}));
    const std::string tables = os::JoinPath(target, kPanelTableFolder);
    CreateFolderPath(tables);
    report.LeftOut(CopyFilesByMasks(os::JoinPath(source, kPanelTableFolder), tables, {"*.csv"}));
    const std::string status = ViewerStatusFolder(dataFolder, tenant.TenantId);
    if (!status.empty()) {
        const std::string publish = os::JoinPath(target, "publish");
        CreateFolderPath(publish);
        report.LeftOut(CopyViewerStatusXml(status, publish));
        const std::string list = os::JoinPath(target, "filelist");
        if (!WriteFileList(source, list)) {
            report.LeftOut({list, LeftOutReason::kCannotWrite});
        }
    }
}

// The checks before a save into one folder: the command's description when
// no folder is named, the busy check, a folder that does not exist. True when
// the save is refused (its message printed).
bool RefuseTarget(Console& c, const std::string& target,
                  std::initializer_list<const Text*> description) {
    if (target.empty()) {
        for (const Text* text : description) {
            Say(c, *text);
        }
        return true;
    }
    if (ReportBusy(c, false)) {
        return true;
    }
    if (!os::IsFolder(target)) {
        Say(c, texts::kFolderNotFound);
        return true;
    }
    return false;
}

}  // namespace

std::vector<LeftOutFile> CopyFilesByMasks(const std::string& source, const std::string& target,
                                          const std::vector<std::string>& masks) {
    std::vector<LeftOutFile> leftOut;
    std::vector<std::string> names;
    const bool listed = Entries(
        source,
        [&](const char* name, const struct stat& st) {
            return S_ISREG(st.st_mode) && std::any_of(masks.begin(), masks.end(), [&](auto& mask) {
                       return Matches(name, mask);
                   });
        },
        names);
    if (!listed) {
        leftOut.push_back({source, LeftOutReason::kCannotRead});
    }
    for (const std::string& name : names) {
        const std::string from = os::JoinPath(source, name);
        if (const CopyResult failed = CopyOne(from, os::JoinPath(target, name), name)) {
            leftOut.push_back({from, *failed});
        }
    }
    return leftOut;
}

std::vector<LeftOutFile> CopyViewerStatusXml(const std::string& source, const std::string& target) {
    std::vector<LeftOutFile> leftOut = CopyFilesByMasks(source, target, {"*.access"});
    std::vector<std::string> folders;
    // The folder's own failure to list was named by the copy above.
    Entries(
        source,
        [](const char* name, const struct stat& st) {
            return name[0] == '@' && S_ISDIR(st.st_mode);
        },
        folders);
    for (const std::string& name : folders) {
        // A folder that cannot be made fails each copy into it, which names
        // the file.
        const std::string folder = os::JoinPath(target, name);
        CreateFolderPath(folder);
        for (LeftOutFile& file : CopyFilesByMasks(os::JoinPath(source, name), folder, {"*.xml"})) {
            leftOut.push_back(std::move(file));
        }
    }
    return leftOut;
}

bool WriteServerInfo(const std::string& path) {
    std::string programFolder, appVersion;
    if (!GetModuleFolder(programFolder, os::MAX_PATH_LONG) ||
        !GetModuleFileVersion(os::JoinPath(programFolder, kManagerProgram).c_str(), appVersion)) {
        appVersion = "- ";
    }
    const std::string text = "OSVer : " + OsVersion() + "\r\nAppVer : " + appVersion +
                             "\r\nUtilVer : " + kUtilVersion + "\r\n";
    return os::WriteFileAtomic(path, text, mode_t(0600));
}

void ExportEventLogs(const std::string&) {
    // Linux keeps no Application, Security or System event log to back up;
    // the system journal is read with journalctl.
}

bool CmdSaveServerInfo(Console& c, const std::string& args, bool offerToOpen) {
    const std::string target(os::TrimLine(args));
    if (RefuseTarget(
            c, target,
            {&texts::kSaveServerText, &texts::kSpecifyFolder, &texts::kSaveServerExample})) {
        return true;
    }
    Say(c, texts::kFilesWillBeExported, target.c_str());
    bool inputEnded = false;
    if (!Confirm(c, Format(texts::kAskExport), inputEnded)) {
        return !inputEnded;
    }
    std::fputs("\n", c.out);
    Say(c, texts::kNowExporting);
    std::fflush(c.out);
    const std::string data = DataFolderOrEmpty();
    const std::string logs = os::JoinPath(target, "Log");
    const std::string dist = os::JoinPath(target, "DistDB");
    CreateFolderPath(logs);
    CreateFolderPath(dist);
    ExportReport report(c);
    if (!data.empty()) {
        report.LeftOut(CopyFilesByMasks(data, target, {"*.db", "*.ini"}));
        report.LeftOut(CopyFilesByMasks(os::JoinPath(data, "Log"), logs, {"*"}));
        report.LeftOut(CopyFilesByMasks(os::JoinPath(data, "DistDB"), dist, {"*"}));
    }
    const std::string serverInfo = os::JoinPath(target, "serverinfo.txt");
    if (!WriteServerInfo(serverInfo)) {
        report.LeftOut({serverInfo, LeftOutReason::kCannotWrite});
    }
    ExportEventLogs(target);
    report.Close();
    std::fputs("\n", c.out);
    return !offerToOpen || OfferToOpen(c, target);
}

bool CmdSaveTenantInfo(Console& c, const std::string& args, bool offerToOpen) {
    if (os::TrimLine(args).empty()) {
        Say(c, texts::kSaveTenantText);
        Say(c, texts::kSpecifyTenantAndFolder);
        Say(c, texts::kSaveTenantExample);
        Say(c, texts::kSaveTenantNote);
        Say(c, texts::kSaveTenantAllExample);
        return true;
    }
    if (ReportBusy(c, false)) {
        return true;
    }
    std::string id, target;
    SplitTenantArgs(args, id, target);
    const bool all = id == "*";
    QVXMV_TENANT_DATA tenant{};
    if (all) {
        QVXMV_TENANT_DATA* list = nullptr;
        const int count = QVXMV_TenantDB_EnumTenants(&list);
        QVXMV_TenantDB_FreeTenantData(list);
        if (count < 1) {
            Say(c, texts::kNoTenants);
            return true;
        }
    } else if (!QVXMV_TenantDB_GetTenant(&tenant, id.c_str())) {
        Say(c, texts::kTenantNotFound);
        return true;
    }
    if (!os::IsFolder(target)) {
        Say(c, texts::kFolderNotFound);
        return true;
    }
    if (all) {
        Say(c, texts::kGroupDataWillBeCreated, target.c_str());
    } else {
        Say(c, texts::kTenantFolderWillBeCreated, target.c_str(), id.c_str());
    }
    bool inputEnded = false;
    if (!Confirm(c, Format(texts::kAskExport), inputEnded)) {
        return !inputEnded;
    }
    const std::string groupData = os::JoinPath(target, "GroupData");
    CreateFolderPath(groupData);
    QVXMV_TENANT_DATA* list = nullptr;
    std::vector<std::string> ids;
    if (all) {
        const int count = QVXMV_TenantDB_EnumTenants(&list);
        for (int i = 0; i < count; ++i) {
            ids.emplace_back(list[i].TenantId);
        }
    } else {
        ids.push_back(id);
    }
    std::fputs("\n", c.out);
    const std::string data = DataFolderOrEmpty();
    ExportReport report(c);
    for (const std::string& tenantId : ids) {
        // An ID that is not one folder name gets no folder: it could point
        // anywhere.
        const bool usable = qvxmarvik::IsValidTenantId(tenantId.c_str());
        const std::string out = os::JoinPath(groupData, tenantId);
        if (usable) {
            CreateFolderPath(out);
        }
        if (!usable || !QVXMV_TenantDB_GetTenant(&tenant, tenantId.c_str())) {
            Say(c, texts::kTenantNotLoaded, tenantId.c_str());
            continue;
        }
        Say(c, texts::kExportingTenant, tenantId.c_str(), tenant.TenantName);
        std::fflush(c.out);
        SaveTenant(tenant, out, data, report);
    }
    QVXMV_TenantDB_FreeTenantData(list);
    std::fputs("\n", c.out);
    report.Close();
    std::fputs("\n", c.out);
    return !offerToOpen || OfferToOpen(c, all ? groupData : os::JoinPath(groupData, id));
}

bool CmdSaveAll(Console& c, const std::string& args) {
    const std::string target(os::TrimLine(args));
    if (RefuseTarget(c, target,
                     {&texts::kSaveAllText, &texts::kSpecifyFolder, &texts::kSaveAllExample})) {
        return true;
    }
    std::fputs("\n", c.out);
    Say(c, texts::kSaveAllServerHeading);
    std::fputs("\n", c.out);
    if (!CmdSaveServerInfo(c, target, false)) {
        return false;
    }
    std::fputs("\n", c.out);
    Say(c, texts::kSaveAllTenantHeading);
    std::fputs("\n", c.out);
    if (!CmdSaveTenantInfo(c, "* " + target, false)) {
        return false;
    }
    return OfferToOpen(c, target);
}

}  // namespace console
