/*
 * Carries the steps that package builds of different kinds have in common. StartPackage looks for
 * an earlier result for the same file and owner, or else settles the ID and folders; RunBuild runs
 * the build with progress reports; FinishBuild judges the outcome and records a success in the
 * request's list, where a later StartPackage finds it. A package can also be remade without its
 * media files, which are then renamed in the package folder and listed in UrlMap.csv. Calls to the
 * database layer go through the table in m_api, and the ID counter lives in the document.
 */
#include "manager/core/packagebuilder.h"
#include "manager/core/prompttexts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cab/cab.h"
#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/schedulepackages.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace {

// A clock set back far enough finds every ID taken; past this many tries the
// last one is used and the build fails on its folder instead of looping.
constexpr int kMaxIdTries = 100000;

// The folder part, "." (the current folder) for a bare name.
std::string FolderPart(const std::string& path) {
    return path.find('/') == std::string::npos ? std::string(".") : FolderOfPath(path);
}

// Bridges the C callback to the progress object. The context must be the CBuildProgress pointer
// that RunBuild puts into the owner, since the cast cannot check it.
int BuildProgressThunk(void* context, const QVXDB_BUILD_PROGRESS* progress) {
    return static_cast<CBuildProgress*>(context)->BuildProgress(*progress) ? 1 : 0;
}

}  // namespace

// "a/b/c.cab" gives "a/b". A bare name gives an empty string, and so does a file directly under
// the root, such as "/c.cab".
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The same name is used below the work folder and below the distribution folder's "archive", so a
// change here moves both places.
const char* PackageKindFolder(PackageKind kind) {
    switch (kind) {
        case PackageKind::Schedule:
            return "schedule";
        case PackageKind::Interrupt:
            return "interrupt";
        case PackageKind::Telop:
            return "telop";
        case PackageKind::Updater:
            return "updater";
    }
    return "";
}

CPackageBuilder::CPackageBuilder(CMarvikDocModel& doc) : m_doc(doc), m_api(DatabaseApi()) {}

// Collects the outside calls in one table, so the build steps depend on its entries and not on the
// functions directly. The two lambdas fit helpers of a different shape to the form the table
// needs.
CPackageApi CPackageBuilder::DatabaseApi() {
    CPackageApi api;
    api.BuildSchedulePackage = QVXDB_BuildSchedulePackage;
    api.BuildSchedulePackageEx = QVXDB_BuildSchedulePackageEx;
    api.BuildInterruptPackage = QVXDB_BuildInterruptPackage;
    api.OpenInterruptList = QVXDB_OpenInterruptList;
    api.AddInterruptItem = QVXDB_AddInterruptItem;
    api.SaveInterruptList = QVXDB_SaveInterruptList;
    api.CloseInterruptList = QVXDB_CloseInterruptList;
    api.IsNewArchiveFormat = QVXDB_IsNewArchiveFormat;
    api.GetForceNewArchiveFormat = QVXDB_GetForceNewArchiveFormat;
    api.FolderTreeSize = [](const std::string& folder) {
        uint64_t total = 0;
        GetFolderTreeSize(folder, total);
        return total;
    };
    api.CreateCabinet = [](const std::string& cabinetPath, const std::string& folder) {
        return cab::CreateFromFolder(cabinetPath, folder);
    };
    return api;
}

std::string CPackageBuilder::WorkKindFolder(PackageKind kind) const {
    return os::JoinPath(m_doc.WorkFolder(), PackageKindFolder(kind));
}

// An empty result means no distribution folder is set. Callers must test for it before joining an
// ID, or the path would no longer lie below a distribution folder.
std::string CPackageBuilder::DistKindFolder(PackageKind kind) const {
    const std::string& dist = m_doc.HttpdSettings.DistributionFolder;
    if (dist.empty()) {
        return std::string();
    }
    return os::JoinPath(os::JoinPath(dist, "archive"), PackageKindFolder(kind));
}

// Creates the folder on every request; the result of the creation is not passed on, so a caller
// notices a failure only when it uses the path.
std::string CPackageBuilder::TempFolder() const {
    const std::string folder = os::JoinPath(m_doc.DataFolder(), "Temp");
    CreateFolderPath(folder);
    return folder;
}

// The time is read once and the counter moves on with each try, so candidates differ only in their
// last part: counter 7 at 14:07:09 on 5 March 2024 gives "20240305140709-007". Three digits are a
// minimum width, so counter 1000 simply makes the ID longer.
std::string CPackageBuilder::NewPackageId() {
    const os::DateTime now = os::DateTime::Now();
    // With an invalid clock each time field is printed as -1, and the counter alone keeps IDs
    // apart.
    const bool valid = now.IsValid();
    const PackageKind kinds[] = {PackageKind::Schedule, PackageKind::Interrupt, PackageKind::Telop,
                                 PackageKind::Updater};
    std::string id;
    for (int tries = 0; tries < kMaxIdTries; ++tries) {
        char text[96];
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%03d", valid ? now.Year() : -1,
                      valid ? now.Month() : -1, valid ? now.Day() : -1, valid ? now.Hour() : -1,
                      valid ? now.Minute() : -1, valid ? now.Second() : -1, m_doc.PackageCounter++);
        id = text;
        bool taken = false;
        // An ID counts as taken when any kind uses it, in the work or the distribution folder, so
        // one ID never names packages of two kinds found on disk.
        for (PackageKind kind : kinds) {
            const std::string dist = DistKindFolder(kind);
            taken = taken || os::PathExists(os::JoinPath(WorkKindFolder(kind), id)) ||
                    (!dist.empty() && os::PathExists(os::JoinPath(dist, id)));
        }
        if (!taken) {
            break;
        }
    }
    return id;
}

// An empty optional means go on, either with a finished package (Reuse set, ID and path filled in)
// or with a new one (folders and ID set). A value is a final result that the caller hands back
// without building.
std::optional<int> CPackageBuilder::StartPackage(const CPackageRequest& request,
                                                 const CPanelStatus& panel, CPackageStart& start) {
    start = CPackageStart();
    start.Owner = BuiltPackageOwnerOf(panel);
    if (const CBuiltPackage* entry = request.Built.Find(request.File, start.Owner)) {
        // A failure recorded for this file and owner is not tried again; the panel gets the
        // earlier-failure code at once.
        if (entry->IsFailure()) {
            request.ResetSection();
            return kBuildEarlierFailure;
        }
        start.Reuse = true;
        start.Id = entry->PackageId;
        start.Path = entry->PackagePath;
        return std::nullopt;
    }
    start.Work = WorkKindFolder(request.Kind);
    start.Dist = DistKindFolder(request.Kind);
    // Tested only for a new build, because a reused package already has its path.
    if (request.InDist && start.Dist.empty()) {
        return request.Fail("no distribution folder is set for pull panels");
    }
    start.Id = request.Id.empty() ? NewPackageId() : request.Id;
    return std::nullopt;
}

// The order matters: the size question comes first, then the build result, then the copy without
// contents, which replaces the cabinet, then the last step. The package is recorded only after all
// of them, so one that failed on the way is never recorded here as reusable.
std::optional<int> CPackageBuilder::FinishBuild(const CPackageRequest& request,
                                                const CPackageStart& start, const CBuildEnd& end) {
    if (end.AskLarge &&
        !ConfirmLargePackage(end.DifferencesOnly, end.CabinetPath, end.PackageFolder)) {
        request.ResetSection();
        return kBuildCancelled;
    }
    if (end.Result == QVXDB_BUILD_FAILED) {
        return request.Fail("the database layer could not build it");
    }
    if (end.Result == QVXDB_BUILD_CANCELLED) {
        // A cancelled build may leave parts in either folder, so both are removed before the
        // section is reset.
        RemovePackageFolders(request.Kind, start.Id);
        request.ResetSection();
        return kBuildCancelled;
    }
    if (end.ContentsCopy &&
        !MakeContentsCopy(request.Kind, start.Id, end.PackageFolder, end.CabinetPath)) {
        return request.Fail("the package without contents could not be made");
    }
    if (end.LastStep) {
        // The last step is optional and answers with a reason; an empty string means success.
        if (const std::string why = end.LastStep(); !why.empty()) {
            return request.Fail(why);
        }
    }
    request.Built.Add(request.File, start.Owner, start.Id, end.CabinetPath);
    return std::nullopt;
}

void CPackageBuilder::RemovePackageFolders(PackageKind kind, const std::string& id) const {
    // With an empty ID the joined path would be the folder of the whole kind, and the removal
    // would take every package in it.
    if (id.empty()) {
        return;
    }
    const std::string work = WorkKindFolder(kind);
    os::RemoveTree(os::JoinPath(work, id), work);
    const std::string dist = DistKindFolder(kind);
    if (!dist.empty()) {
        os::RemoveTree(os::JoinPath(dist, id), dist);
    }
}

// Without a progress object the build gets a null owner. Otherwise the owner is a local variable,
// so the build must be done with it when it returns.
int CPackageBuilder::RunBuild(const std::string& content,
                              const std::function<int(const QVXDB_BUILD_OWNER*)>& build) {
    if (!m_progress) {
        return build(nullptr);
    }
    const QVXDB_BUILD_OWNER owner{&BuildProgressThunk, m_progress};
    m_progress->BuildStarted(content);
    const int result = build(&owner);
    m_progress->BuildEnded();
    return result;
}

// True means carry on. A differences package is judged by the size of its folder, where exactly
// kLargePackageBytes is not yet large; a full one by the archive format of its cabinet. No
// question is asked when the new format is forced.
bool CPackageBuilder::ConfirmLargePackage(bool differencesOnly, const std::string& cabinetPath,
                                          const std::string& packageFolder) {
    const bool large = differencesOnly ? m_api.FolderTreeSize(packageFolder) > kLargePackageBytes
                                       : m_api.IsNewArchiveFormat(cabinetPath.c_str()) != 0;
    if (!large || m_api.GetForceNewArchiveFormat() == 1) {
        return true;
    }
    const char* question =
        differencesOnly ? marvik::kMaybeLargePackageText : marvik::kLargePackageText;
    if (m_doc.Prompt().Ask(marvik::PromptRequestOf(question)) == prompt::Answer::Yes) {
        return true;
    }
    // This is only a notice: its answer is ignored and the package counts as declined either way.
    m_doc.Prompt().Ask(marvik::PromptRequestOf(marvik::kDistributionCanceledText));
    return false;
}

// CopyFolderTree leaves out "contents", so the copy holds everything but the media. Its own
// contents folder then receives just Catalog.csv and UrlMap.csv, while the media files stay in the
// package folder under new names. The cabinet comes last because it must pack the finished copy.
bool CPackageBuilder::MakeContentsCopy(PackageKind kind, const std::string& id,
                                       const std::string& packageFolder,
                                       const std::string& cabinetPath) {
    const std::string copy = os::JoinPath(WorkKindFolder(kind), id);
    CreateFolderPath(copy);
    // The database layer's own archive of the package folder is replaced by
    // the one made below, and must not be copied into what it is made of.
    ::unlink(cabinetPath.c_str());
    CopyFolderTree(packageFolder, copy);

    const std::string contents = os::JoinPath(packageFolder, "contents");
    const std::string catalog = os::JoinPath(contents, "Catalog.csv");
    // A package without a catalog gets an empty one, so the steps below have a file to read and
    // copy; the map made from it is empty too.
    if (!os::PathExists(catalog)) {
        CreateFolderPath(contents);
        os::WriteFileAtomic(catalog, "");
    }
    if (!os::PathExists(catalog)) {
        theLog().Error("[Package] " + catalog + " cannot be created");
        return false;
    }
    const std::string copyContents = os::JoinPath(copy, "contents");
    CreateFolderPath(copyContents);
    if (!os::CopyFileOver(catalog, os::JoinPath(copyContents, "Catalog.csv"))) {
        theLog().Error("[Package] " + catalog + " cannot be copied to " + copyContents);
    }
    const std::string urlMap = os::JoinPath(contents, "UrlMap.csv");
    // Only a refused catalog, -1, ends the work here. This call must come before the next copy,
    // since it creates UrlMap.csv.
    if (CopyContentsToPackage(catalog, urlMap) < 0) {
        return false;
    }
    if (!os::CopyFileOver(urlMap, os::JoinPath(copyContents, "UrlMap.csv"))) {
        theLog().Error("[Package] " + urlMap + " cannot be copied to " + copyContents);
    }
    if (!m_api.CreateCabinet(cabinetPath, copy)) {
        theLog().Error("[Package] The cabinet " + cabinetPath + " cannot be made of " + copy);
        return false;
    }
    return true;
}

int CPackageBuilder::CopyContentsToPackage(const std::string& catalogPath,
                                           const std::string& urlMapPath) {
    if (!os::PathExists(catalogPath)) {
        return 1;
    }
    std::string catalog;
    if (!os::ReadWholeFile(catalogPath, catalog)) {
        theLog().Error("[Package] " + catalogPath + " cannot be read");
        return 0;
    }
    const std::string folder = FolderPart(catalogPath);

    // Every line is checked before anything moves: a refused catalog leaves
    // the folder as it was.
    std::vector<CCatalogEntry> entries;
    std::string refusal;
    // Names pass two tests: ReadCatalog judges their form, then each joined path is checked
    // against the folder. The first failure refuses the whole catalog.
    if (ReadCatalog(catalog, entries, refusal)) {
        for (const CCatalogEntry& entry : entries) {
            if (!os::IsPathInsideFolder(os::JoinPath(folder, entry.Relative), folder)) {
                refusal = "line " + std::to_string(entry.Line) + " names \"" + entry.Mapped +
                          "\" outside the contents folder";
                break;
            }
        }
    }
    if (!refusal.empty()) {
        theLog().Error("[Package] " + catalogPath + " is refused: " + refusal);
        return -1;
    }

    // The map is created before any file is renamed, so a failure here leaves all names as they
    // were. O_EXCL makes an existing map such a failure, which keeps a second run from renaming
    // the files again.
    const int fd =
        ::open(urlMapPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        theLog().Error("[Package] " + urlMapPath + " cannot be created");
        return 0;
    }
    std::string map;
    std::string escaped;
    for (const CCatalogEntry& entry : entries) {
        // The dot is searched in the file name and not in the path, so "v1.2/clip" has no
        // extension.
        const size_t dot = entry.Name.find_last_of('.');
        const std::string extension = dot == std::string::npos ? "" : entry.Name.substr(dot);
        char base[32];
        std::snprintf(base, sizeof base, "_%04d", entry.Line);
        std::string name = base + extension;
        // If _0003.jpg already exists, _0003_2.jpg is tried next, then _0003_3.jpg, so no existing
        // file is replaced.
        for (int attempt = 2; os::PathExists(os::JoinPath(folder, name)); ++attempt) {
            name = std::string(base) + "_" + std::to_string(attempt) + extension;
        }
        // Only files are renamed: a line naming a folder would carry off the
        // files other lines name, and map a folder to the viewer.
        if (!os::IsRegularFile(os::JoinPath(folder, entry.Relative)) ||
            !os::MoveFileNoReplace(os::JoinPath(folder, entry.Relative),
                                   os::JoinPath(folder, name))) {
            theLog().Error("[Package] " + os::JoinPath(folder, entry.Relative) +
                           " cannot be moved to " + name + "; it is left out of UrlMap.csv");
            // This also happens when two lines name the same file: the first has moved it away, so
            // the second finds nothing and gets no map line.
            continue;
        }
        EscapeCsvField(escaped, "contents/" + name);
        map += escaped;
        map += ',';
        EscapeCsvField(escaped, entry.Mapped);
        map += escaped;
        map += "\r\n";
    }
    const bool written = os::WriteAll(fd, map.data(), map.size());
    // close stands first in the condition so the descriptor is released even after a failed write;
    // its own result counts because a write error may surface only there.
    if (::close(fd) != 0 || !written) {
        theLog().Error("[Package] " + urlMapPath + " cannot be written");
        return 0;
    }
    return 1;
}

// The step answers 1 for queued, 0 for failed and 2 to stop the whole batch; other values count as
// skipped. `onFailed` may be empty, the other two functions may not.
CBatchResult RunBatchSteps(const std::vector<CPanelStatus*>& panels,
                           const std::function<bool(const CPanelStatus&)>& qualifies,
                           const std::function<int(CPanelStatus&)>& step,
                           const std::function<void(const CPanelStatus&)>& onFailed) {
    CBatchResult result;
    for (CPanelStatus* panel : panels) {
        if (!panel || !qualifies(*panel)) {
            ++result.Skipped;
            continue;
        }
        switch (step(*panel)) {
            case 1:
                ++result.Queued;
                break;
            case 0:
                ++result.Failed;
                if (onFailed) {
                    onFailed(*panel);
                }
                break;
            case 2:
                result.Cancelled = true;
                // Neither this panel nor those after it are counted: a cancel at the third of five
                // panels leaves counts that add up to 2.
                return result;
            default:
                ++result.Skipped;
                break;
        }
    }
    return result;
}

// On a refusal the entries of earlier lines stay in the list, so the result must be tested before
// they are used.
bool ReadCatalog(std::string_view text, std::vector<CCatalogEntry>& entries, std::string& refusal) {
    entries.clear();
    refusal.clear();
    int number = 0;
    os::ForEachLine(text, [&](std::string_view line) {
        ++number;
        // The callback cannot stop the walk over the lines, so after a refusal the remaining ones
        // are passed over and the first bad line is the one reported.
        if (!refusal.empty() || os::TrimBlanks(line).empty()) {
            return;  // a blank line keeps its number and names no file
        }
        CCsvLineReader reader{std::string(line)};
        std::string field = reader.Text();
        // The first field is read before the loop and fields two to five inside it, so `field`
        // ends up holding the fifth. Further fields are ignored.
        for (int i = 2; i <= 5; ++i) {
            if (reader.AtEnd()) {
                refusal = "line " + std::to_string(number) + " has fewer than five fields";
                return;
            }
            field = reader.Text();
        }
        if (!cab::IsSafeMemberName(field)) {
            refusal = "line " + std::to_string(number) + " names \"" + field +
                      "\" outside the contents folder";
            return;
        }
        CCatalogEntry entry;
        entry.Line = number;
        // Relative gets forward slashes for use on disk and Mapped gets backslashes for the map:
        // "img/a.jpg" is kept as img/a.jpg and img\a.jpg.
        entry.Relative = field;
        std::replace(entry.Relative.begin(), entry.Relative.end(), '\\', '/');
        entry.Mapped = field;
        std::replace(entry.Mapped.begin(), entry.Mapped.end(), '/', '\\');
        // Without a slash find_last_of returns npos, and adding 1 wraps it to 0, so the whole text
        // is taken as the name.
        entry.Name = entry.Relative.substr(entry.Relative.find_last_of('/') + 1);
        entries.push_back(std::move(entry));
    });
    return refusal.empty();
}

// Recurses through the subfolders and leaves out any folder called "contents", at every level and
// in any letter case. A source that cannot be opened ends that branch without a report, after its
// target folder has been requested.
void CopyFolderTree(const std::string& source, const std::string& target) {
    CreateFolderPath(target);
    CopyMissingFiles(source, target);
    DIR* dir = ::opendir(source.c_str());
    if (!dir) {
        return;
    }
    // Names are gathered first so that the directory is closed before the recursion; a deep tree
    // then never holds more than one open here.
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || os::EqualsNoCaseAscii(name, "contents")) {
            continue;
        }
        struct stat st {};
        // Links are not followed: the tree copied is the package's own.
        if (::lstat(os::JoinPath(source, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            folders.push_back(name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : folders) {
        CopyFolderTree(os::JoinPath(source, name), os::JoinPath(target, name));
    }
}
