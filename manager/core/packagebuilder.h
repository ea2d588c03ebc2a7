// CPackageBuilder: what the package builders of schedules (CSchedulePackages)
// and of break-in programs, scroll messages and updates (CInterruptPackages)
// share: package IDs from the model's PackageCounter, the package
// folders, the database layer's builders behind a seam, the progress of a
// build, the 2 GB question, and the copy of a package without its content
// files that pull viewers fetch the differences with.
//
//   CPackageBuilder builder(model);            // one per batch
//   builder.SetProgress(&progressWindow);      // the window's progress dialog
//   CSchedulePackages schedules(builder);
//   schedules.ConfirmScheduleBatch(panels, options);
//
// Folders: push panels' packages lie in the work folder's schedule,
// interrupt, telop and updater folders, pull panels' in "archive/<kind>" of
// the HTTP server's distribution folder; each package in a folder named by
// its ID. Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/builtpackage.h"
#include "qvxdb/qvxdb.h"

class CMarvikDocModel;
class CPanelStatus;

// The mode and flags every call of the database layer's builders passes.
constexpr int kPackageBuildMode = 1;
constexpr int kPackageBuildFlags = 63;

// The folder part of a path: what precedes its last '/'; empty when it has
// none.
std::string FolderOfPath(const std::string& path);

// The database layer's calls the builders make; the real ones by default.
// Tests answer the 2 GB checks, fail a build or count the calls.
struct CPackageApi {
    std::function<int(const QVXDB_BUILD_OWNER*, int, int, int, int, const char*, const char*,
                      const char*, const char*, const char*, int, QVXDB_ARCHIVE_HOOK)>
        BuildSchedulePackage;
    std::function<int(const QVXDB_BUILD_OWNER*, int, int, int, int, const char*, const char*,
                      const char*, const char*, const char*, int)>
        BuildSchedulePackageEx;
    std::function<int(const QVXDB_BUILD_OWNER*, int, int, int, const char*, const char*,
                      const char*, const char*, int)>
        BuildInterruptPackage;
    std::function<QVXDB_HANDLE(const char*)> OpenInterruptList;
    std::function<int(QVXDB_HANDLE, int, const QVXDB_INTERRUPT_ITEM*)> AddInterruptItem;
    std::function<int(QVXDB_HANDLE, const char*)> SaveInterruptList;
    std::function<int(QVXDB_HANDLE)> CloseInterruptList;
    std::function<int(const char*)> IsNewArchiveFormat;
    std::function<int()> GetForceNewArchiveFormat;
    // Total size of the files below a folder (the 2 GB rule without contents).
    std::function<uint64_t(const std::string& folder)> FolderTreeSize;
    // The manager's own cabinets: every file below the folder, '\' names.
    std::function<bool(const std::string& cabinetPath, const std::string& folder)> CreateCabinet;
};

// What the operator sees of a long build: the manager's main window shows a
// progress dialog with Cancel. Null by default (builds run silently).
class CBuildProgress {
public:
    virtual ~CBuildProgress() = default;
    // A build of the named content (the schedule's or program's name) starts.
    virtual void BuildStarted(const std::string& content) = 0;
    // Files and bytes done of the phase's totals; false stops the build.
    virtual bool BuildProgress(const QVXDB_BUILD_PROGRESS& progress) = 0;
    virtual void BuildEnded() = 0;
};

// The package kinds, each with its folder name.
enum class PackageKind { Schedule, Interrupt, Telop, Updater };
const char* PackageKindFolder(PackageKind kind);

// What a kind's build brings to the start every build makes
// (CPackageBuilder::StartPackage): where the kinds differ.
struct CPackageRequest {
    PackageKind Kind;
    CBuiltPackageList& Built;            // the kind's list of this batch
    const std::string& File;             // the panel's assigned file
    bool InDist;                         // a new package lies in the distribution folder
    std::function<void()> ResetSection;  // after an earlier failure of the file
    std::function<int(const std::string& why)> Fail;  // logs, resets; the build's result
    std::string Id;  // an ID the build has taken already; empty for a new one
};

// Where a build goes on from after its start.
struct CPackageStart {
    bool Reuse = false;  // this batch built the file for the owner already
    CBuiltPackageOwner Owner;
    std::string Id;    // the package's ID
    std::string Path;  // when reused: its cabinet, Telop.tlp or System.dat
    std::string Work;  // Work/<kind>
    std::string Dist;  // Dist/archive/<kind>; empty when no distribution folder is set
};

// How a database build ended, and what its end still does (FinishBuild).
struct CBuildEnd {
    int Result = 0;                // what the database layer returned
    bool AskLarge = true;          // the 2 GB rule applies (not to a plug-in's package)
    bool DifferencesOnly = false;  // a package without contents
    bool ContentsCopy = false;     // a pull panel's package without contents
    std::string PackageFolder = {};
    std::string CabinetPath = {};
    // The kind's own step once the package is whole (the schedule's merge
    // marker): "" when done, else why the build fails.
    std::function<std::string()> LastStep = {};
};

class CPackageBuilder {
public:
    // Above this many bytes a package without contents may need the large
    // archive format.
    static constexpr uint64_t kLargePackageBytes = 2147483647ull;
    // The width of the records' path fields: a longer path fails the build.
    static constexpr size_t kRecordPathWidth = 520;

    explicit CPackageBuilder(CMarvikDocModel& doc);
    CPackageBuilder(const CPackageBuilder&) = delete;
    CPackageBuilder& operator=(const CPackageBuilder&) = delete;

    CMarvikDocModel& Doc() const { return m_doc; }
    static CPackageApi DatabaseApi();
    void SetApi(CPackageApi api) { m_api = std::move(api); }
    const CPackageApi& Api() const { return m_api; }
    void SetProgress(CBuildProgress* progress) { m_progress = progress; }

    // A new package ID, "%04d%02d%02d%02d%02d%02d-%03d" of the local time
    // and the document's PackageCounter (advanced by one). An ID whose
    // folder already exists (a clock set back since an earlier run)
    // advances the counter again.
    std::string NewPackageId();
    // Work/<kind>, and Dist/archive/<kind> (empty when no distribution folder
    // is set).
    std::string WorkKindFolder(PackageKind kind) const;
    std::string DistKindFolder(PackageKind kind) const;
    // The data folder's Temp, created when missing.
    std::string TempFolder() const;
    // The start every package build makes for a panel's file: the package
    // this batch built already for the same file and owner (Reuse), or the
    // kind's folders and the ID of a new one (request.Id, else a new ID).
    // Gives the build's result when it ends here: an earlier failure of the
    // same file resets the section (kBuildEarlierFailure); a package for the
    // distribution folder when none is set fails.
    std::optional<int> StartPackage(const CPackageRequest& request, const CPanelStatus& panel,
                                    CPackageStart& start);
    // The end of every database build: the 2 GB rule (a No resets the
    // section: kBuildCancelled), a failed build (request.Fail), a cancelled
    // one (its folders removed, the section reset: kBuildCancelled), the
    // copy without contents, the kind's last step, and the package listed
    // as this batch's for the file and owner. Nothing when the package
    // stands, else the build's result.
    std::optional<int> FinishBuild(const CPackageRequest& request, const CPackageStart& start,
                                   const CBuildEnd& end);
    // Removes the folders named by the ID of a build that was cancelled.
    void RemovePackageFolders(PackageKind kind, const std::string& id) const;

    // Runs one database build with the progress window as its owner.
    int RunBuild(const std::string& content,
                 const std::function<int(const QVXDB_BUILD_OWNER*)>& build);

    // The 2 GB rule after a build: true to go on. A package that needs the
    // large format (without contents: a package folder above
    // kLargePackageBytes) is sent only when the operator says Yes, unless
    // the large format is forced anyway; otherwise "Distribution has been
    // canceled." is shown.
    bool ConfirmLargePackage(bool differencesOnly, const std::string& cabinetPath,
                             const std::string& packageFolder);

    // What pull viewers fetch the differences with: Work/<kind>/ID holds the
    // package without its content files, with contents/Catalog.csv and
    // contents/UrlMap.csv, and the cabinet is made of exactly that; the
    // content files, renamed, stay in packageFolder/contents. False (logged)
    // when the package cannot be made.
    bool MakeContentsCopy(PackageKind kind, const std::string& id, const std::string& packageFolder,
                          const std::string& cabinetPath);

    // Renames the content files that Catalog.csv names (fifth field, '\'
    // between folders, relative to the catalog's folder) to "_<line>.<ext>"
    // and writes UrlMap.csv, one line per file moved. 1 done (also when there
    // is no catalog); 0 a file could not be opened, read or written; -1 the
    // catalog is refused (a short line, or a path leaving its folder), which
    // fails the build.
    int CopyContentsToPackage(const std::string& catalogPath, const std::string& urlMapPath);

private:
    CMarvikDocModel& m_doc;
    CPackageApi m_api;
    CBuildProgress* m_progress = nullptr;
};

// A line of Catalog.csv that names a content file.
struct CCatalogEntry {
    int Line = 0;          // from 1, blank lines counted
    std::string Relative;  // below the contents folder, '/' between folders
    std::string Mapped;    // the same with '\' between folders, as UrlMap.csv names it
    std::string Name;      // the file name alone
};

// Reads Catalog.csv's text: the fifth field of every line that is not
// blank. False, with the reason, when a line has fewer than five fields or
// names a path that is not plainly below the folder (absolute, "..", ".",
// empty parts, ':').
bool ReadCatalog(std::string_view text, std::vector<CCatalogEntry>& entries, std::string& refusal);

// Creates target when missing and copies the files of source that it lacks,
// then does the same for every sub-folder except those named "contents"
// (any case), at every depth. Existing files are never overwritten.
void CopyFolderTree(const std::string& source, const std::string& target);

// The part of a path after its last '/'.
inline std::string FileNameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a confirm or re-distribution batch did, for the window to show.
struct CBatchResult {
    int Queued = 0;   // steps that gave 1
    int Failed = 0;   // steps that gave 0
    int Skipped = 0;  // panels that did not qualify, and steps that gave 3
    bool Cancelled = false;
};

// The loop every batch shares: each panel that qualifies goes through step;
// 1 counts as queued, 0 as failed (onFailed then shows the kind's message,
// when given), 2 ends the loop, 3 is passed over.
CBatchResult RunBatchSteps(const std::vector<CPanelStatus*>& panels,
                           const std::function<bool(const CPanelStatus&)>& qualifies,
                           const std::function<int(CPanelStatus&)>& step,
                           const std::function<void(const CPanelStatus&)>& onFailed);

// Whether a text fits a record's path field with its terminator.
inline bool FitsRecordPath(const std::string& path) {
    return path.size() < CPackageBuilder::kRecordPathWidth;
}
