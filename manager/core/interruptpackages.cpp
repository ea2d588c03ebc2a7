/*
 * Sends break-in programs, scroll messages and updaters to panels, and stops the first two by
 * command. A Confirm batch clears the list of built packages; RunBatch then picks the panels, runs
 * a Distribute step on each and has FlushAndSave flush the queue and save the section's file.
 * Where a package is needed, StartPackage supplies a new id or a reusable package. The panel's
 * section is filled in before QueueInterrupt turns it into a request. Redistribute batches use
 * Requeue instead, which derives the paths again from the stored package id.
 */
#include "manager/core/interruptpackages.h"
#include "manager/core/prompttexts.h"

#include <memory>
#include <optional>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace {

constexpr const char* kInterruptCabinet = "Interrupt.cab";
constexpr const char* kInterruptCabinetWithoutContents = "Interrupt_without_Contents.cab";
constexpr const char* kInterruptPackageDir = "InterruptPackageDir";
constexpr const char* kTelopFile = "Telop.tlp";
constexpr const char* kSystemFile = "System.dat";
constexpr const char* kPanelAttributesFile = "PanelAttributes.ini";
constexpr const char* kInterruptListFile = "Interrupt.csv";

// Content kinds of an interrupt request.
constexpr int kContentBreakIn = 0;
constexpr int kContentPresetProgram = 1;
constexpr int kContentTelop = 2;
constexpr int kContentViewerUpdate = 3;
constexpr int kContentSettingFile = 4;
constexpr int kContentOtherFile = 5;

// Command kinds of the stop commands (command class 0).
constexpr uint32_t kProgramStop = 1;
constexpr uint32_t kTelopStop = 2;

// Removes the outcome of the previous distribution, so that a new request is not shown with an old
// message or old dates.
void ClearLastResult(CDistSection& section) {
    section.Message.clear();
    section.StartDate = os::DateTime::NoDate();
    section.EndDate = os::DateTime::NoDate();
}

// A value of PanelAttributes.ini on one line: a line break in a name or
// comment would add keys or sections to the viewer's settings.
std::string OneLine(std::string text) {
    // Each character is replaced on its own, so a CR LF pair becomes two spaces and the length
    // stays the same.
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

// The test for empty comes first because front and back may not be called on an empty string.
bool IsStopCommand(const std::string& file) {
    return !file.empty() && file.front() == '%' && file.back() == '%';
}

// A known updater kind decides alone; only for other kinds does the file's ending count. The last
// four characters are compared in lower case, so "Setup.UPD" gives ".upd" and a viewer update.
// Names shorter than four characters, and unknown endings, count as other files.
int GetUpdaterFileKind(const std::string& file, int updaterKind) {
    switch (updaterKind) {
        case UPDATER_KIND_VIEWER_UPDATE:
            return kContentViewerUpdate;
        case UPDATER_KIND_SETTING_FILE:
        case UPDATER_KIND_PANEL_ATTRIBUTES:
            return kContentSettingFile;
        case UPDATER_KIND_CONTENT_FILE:
            return kContentOtherFile;
        case UPDATER_KIND_PRESET_PROGRAM:
            return kContentPresetProgram;
        default:
            break;
    }
    const std::string ending = file.size() >= 4 ? os::AsciiLower(file.substr(file.size() - 4)) : "";
    if (ending == ".upd") {
        return kContentViewerUpdate;
    }
    if (ending == ".ini") {
        return kContentSettingFile;
    }
    if (ending == ".prg") {
        return kContentPresetProgram;
    }
    return kContentOtherFile;
}

// Returns the panel's own section, not a copy: what callers write through the reference changes
// the panel.
CDistSection& CInterruptPackages::SectionOf(CPanelStatus& panel, Section section) {
    return section == Section::Interrupt ? panel.Interrupt
           : section == Section::Telop   ? panel.Telop
                                         : panel.Updater;
}

int CInterruptPackages::FlagsOf(const CPanelStatus& panel, Section section) {
    return section == Section::Interrupt ? panel.Interrupt.Flags
           : section == Section::Telop   ? panel.Telop.Flags
                                         : panel.Updater.Flags;
}

// A panel with a full plug-in takes none of the three sections and one without an XML plug-in
// takes them all. With an XML plug-in, its capabilities decide for each section.
bool CInterruptPackages::Supports(const CPanelStatus& panel, Section section) const {
    if (panel.FullPlugin) {
        return false;
    }
    if (!panel.XmlPlugin) {
        return true;
    }
    const XmlPluginCapabilities caps = m_builder.Doc().CapabilitiesOf(panel.XmlPlugin);
    return section == Section::Interrupt ? caps.Program
           : section == Section::Telop   ? caps.Telop
                                         : caps.Updater;
}

// Common end of a failed break-in distribution: log, optional entry in the built list, reset. The
// log line and the entry both read Interrupt.File, so they come before the reset. `listFailure`
// records the file as failed for this panel's owner; callers pass false for failures they do not
// want held against the file for other panels.
int CInterruptPackages::FailInterrupt(CPanelStatus& panel, const std::string& why,
                                      bool listFailure) {
    theLog().Error("[Package] The break-in package of " + panel.HostKey + " (" +
                   panel.Interrupt.File + ") was not made: " + why);
    if (listFailure) {
        m_builder.Doc().BuiltInterruptPackages.AddFailure(panel.Interrupt.File,
                                                          BuiltPackageOwnerOf(panel));
    }
    panel.ResetInterrupt();
    return kBuildFailed;
}

// Makes the queue record from the panel's section and the given paths. Host key, package and
// contents folder must fit their fields whole, since a shortened path would name another file; if
// one does not fit, the answer is false and nothing is queued. The requested name is for display
// and may be cut.
bool CInterruptPackages::QueueInterrupt(CPanelStatus& panel, Section section, int contentKind,
                                        const std::string& package,
                                        const std::string& contentsFolder) {
    CDistSection& s = SectionOf(panel, section);
    auto record = std::make_unique<QVXDIST_INTERRUPT_DATA>();
    if (!qvxdist::SetText(record->HostKey, panel.HostKey, "host key") ||
        !qvxdist::SetText(record->Package, package, "package path") ||
        !qvxdist::SetText(record->ContentsFolder, contentsFolder, "contents folder")) {
        return false;
    }
    record->Kind = uint32_t(contentKind);
    qvxdist::SetTextCut(record->RequestedName, s.RequestedName);
    // Only break-in programs can go out without contents; the other two sections write 0, whatever
    // the panel's flag says.
    record->WithoutContents =
        section == Section::Interrupt ? uint32_t(panel.InterruptWithoutContents) : 0;
    CMarvikDocModel& doc = m_builder.Doc();
    // Ownership of the record passes to the queue here, so it must be complete before this call.
    doc.RequestQueue.AddInterrupt(&panel, std::move(record));
    doc.GetNextAccessTime(&panel);
    return true;
}

// A stop needs no package, only a command record, so the section's package id is emptied. The
// section is marked as requested first; if the host key does not fit the record, the section is
// reset and the call fails.
int CInterruptPackages::AddStopCommand(CPanelStatus& panel, Section section) {
    CDistSection& s = SectionOf(panel, section);
    s.PackageId.clear();
    s.RequestDate = os::DateTime::Now();
    s.Flags = DIST_FLAG_REQUESTED;
    s.RequestedName = s.Name;
    ClearLastResult(s);
    auto record = std::make_unique<QVXDIST_COMMAND_DATA>();
    if (!qvxdist::SetText(record->HostKey, panel.HostKey, "host key")) {
        // Choosing between two sections is enough: the callers here pass Interrupt or Telop, and
        // Requeue keeps updaters away from this method.
        section == Section::Interrupt ? panel.ResetInterrupt() : panel.ResetTelop();
        return kBuildFailed;
    }
    record->CommandClass = 0;
    record->Kind = section == Section::Interrupt ? kProgramStop : kTelopStop;
    CMarvikDocModel& doc = m_builder.Doc();
    doc.RequestQueue.AddCommand(&panel, std::move(record));
    doc.GetNextAccessTime(&panel);
    return kBuildQueued;
}

// ---- Break-in programs

int CInterruptPackages::DistributeInterrupt(CPanelStatus* panel, const CInterruptOptions& options) {
    // Nothing to send is not an error: a null panel or an empty file gives kBuildQueued, so a
    // batch does not report it as a failure.
    if (!panel || panel->Interrupt.File.empty()) {
        return kBuildQueued;
    }
    // Must be decided before building, because a stop command such as "%...%" stands in the file
    // field but names no file to package.
    if (IsStopCommand(panel->Interrupt.File)) {
        return AddProgramStopCommand(panel);
    }
    return BuildInterruptPackage(panel, options);
}

int CInterruptPackages::AddProgramStopCommand(CPanelStatus* panel) {
    return panel ? AddStopCommand(*panel, Section::Interrupt) : kBuildQueued;
}

// Makes or reuses the package of a break-in program and queues its request. Unless StartPackage
// ends the work or finds a package to reuse, a one-item interrupt list is written and the build
// makes the cabinet from it. Both ways then meet at the section update below, so reused and new
// packages are queued alike.
int CInterruptPackages::BuildInterruptPackage(CPanelStatus* panel,
                                              const CInterruptOptions& options) {
    if (!panel) {
        return kBuildFailed;
    }
    CPanelStatus& p = *panel;
    CMarvikDocModel& doc = m_builder.Doc();
    const bool pull = p.IsPull();
    const bool withoutContents = options.DifferenceOnly != 0;
    // The reset and failure steps are handed over as callbacks that refer to this call's panel;
    // failures reported through them are listed against the file.
    const CPackageRequest request{
        PackageKind::Interrupt,
        doc.BuiltInterruptPackages,
        p.Interrupt.File,
        pull,
        [&] { p.ResetInterrupt(); },
        [&](const std::string& why) { return FailInterrupt(p, why, true); },
        {}};
    CPackageStart start;
    // A value means the work has already ended and is the result to pass on; without one, `start`
    // holds the id and paths to go on with.
    if (const std::optional<int> ended = m_builder.StartPackage(request, p, start)) {
        return *ended;
    }
    const std::string& id = start.Id;
    std::string cabinetPath = start.Path;
    if (!start.Reuse) {
        // Pull viewers fetch their package, so it is built in the distribution folder; for other
        // panels the work folder is used.
        const std::string idFolder = os::JoinPath(pull ? start.Dist : start.Work, id);
        // Whole-contents builds share one fixed folder, which the database
        // layer empties before each build.
        const std::string packageFolder =
            withoutContents ? idFolder : os::JoinPath(start.Work, kInterruptPackageDir);
        // Only a pull package without contents gets the longer file name. A non-pull build without
        // contents still writes Interrupt.cab, and Requeue relies on the same rule to find the
        // file.
        cabinetPath =
            os::JoinPath(idFolder, pull && withoutContents ? kInterruptCabinetWithoutContents
                                                           : kInterruptCabinet);
        // Tested with the longer of the two cabinet names, so one check covers both forms of the
        // record's package text. It comes before the folder is created, so a path that is too long
        // leaves no empty folder behind.
        if (!FitsRecordPath(cabinetPath + "|" + kInterruptCabinetWithoutContents)) {
            return FailInterrupt(p, "the package path " + cabinetPath + " is too long", true);
        }
        CreateFolderPath(idFolder);

        QVXDB_INTERRUPT_ITEM item{};
        // The item holds the bare file name; the folder goes to the build separately as the
        // programs folder.
        if (!qvxdist::SetText(item.ProgramFile, FileNameOfPath(p.Interrupt.File),
                              "break-in program file")) {
            return FailInterrupt(p, "the program's file name is too long", false);
        }
        // Timing 0 starts the program at once. With other values the hour and minute count, so 9
        // and 30 mean 09:30:00.
        item.StartImmediately = options.Timing == 0 ? 1 : 0;
        item.StartHour = options.Hour;
        item.StartMinute = options.Minute;
        item.StartSecond = 0;
        item.Duration = options.Duration;
        item.PowerOnBefore = options.PowerOnBefore;
        item.InputBefore = options.InputBefore;
        item.PowerOffAfter = options.PowerOffAfter;
        item.InputAfter = options.InputAfter;
        const CPackageApi& api = m_builder.Api();
        const std::string listPath = os::JoinPath(m_builder.TempFolder(), kInterruptListFile);
        const QVXDB_HANDLE list = api.OpenInterruptList(nullptr);
        if (!list) {
            return FailInterrupt(p, "no interrupt list could be opened", false);
        }
        // The list is saved only if the item was added. The result is kept in a variable so that
        // the list is closed on success and failure alike before it is tested.
        const bool listed =
            api.AddInterruptItem(list, -1, &item) && api.SaveInterruptList(list, listPath.c_str());
        api.CloseInterruptList(list);
        if (!listed) {
            return FailInterrupt(p, "the interrupt list could not be written", false);
        }

        const std::string programs = doc.ProgramsFolder();
        const int result = m_builder.RunBuild(p.Interrupt.Name, [&](const QVXDB_BUILD_OWNER* o) {
            // The third argument is 1 for a build with whole contents and 0 for one without.
            return api.BuildInterruptPackage(
                o, kPackageBuildMode, withoutContents ? 0 : 1, 0, listPath.c_str(),
                programs.c_str(), packageFolder.c_str(), cabinetPath.c_str(), kPackageBuildFlags);
        });
        // ContentsCopy is set only for a pull package without contents; DifferencesOnly is set for
        // both kinds of panel.
        const CBuildEnd end{.Result = result,
                            .DifferencesOnly = withoutContents,
                            .ContentsCopy = pull && withoutContents,
                            .PackageFolder = packageFolder,
                            .CabinetPath = cabinetPath};
        // FinishBuild judges the build's result; a value from it ends the distribution here,
        // before the section is marked as requested.
        if (const std::optional<int> ended = m_builder.FinishBuild(request, start, end)) {
            return *ended;
        }
    }

    // Filled in before queueing, because QueueInterrupt copies RequestedName and
    // InterruptWithoutContents from the panel into the record.
    CDistSection& s = p.Interrupt;
    s.PackageId = id;
    s.RequestedName = s.Name;
    s.RequestDate = os::DateTime::Now();
    s.Flags = DIST_FLAG_REQUESTED;
    ClearLastResult(s);
    p.InterruptWithoutContents = withoutContents ? 1 : 0;
    // Pull panels get the path and the file name joined by "|", for instance
    // "<folder>/Interrupt.cab|Interrupt.cab". Other panels get the bare path, or an empty text
    // when contents are left out, in which case the contents folder below leads to the files.
    const std::string package =
        pull ? cabinetPath + "|" +
                   (withoutContents ? kInterruptCabinetWithoutContents : kInterruptCabinet)
             : (withoutContents ? std::string() : cabinetPath);
    const std::string contents = withoutContents ? FolderOfPath(cabinetPath) : std::string();
    // The package exists by now, so a failure here is not listed against the file; another panel
    // may still use it.
    if (!QueueInterrupt(p, Section::Interrupt, kContentBreakIn, package, contents)) {
        return FailInterrupt(p, "its request could not be made", false);
    }
    return kBuildQueued;
}

// Requeue's result is dropped: a failure shows in the section's error flag and message and in the
// log.
void CInterruptPackages::AddInterruptRequest(CPanelStatus* panel) {
    Requeue(panel, Section::Interrupt);
}

// ---- Scroll messages

int CInterruptPackages::DistributeTelop(CPanelStatus* panel) {
    if (!panel || panel->Telop.File.empty()) {
        return kBuildQueued;
    }
    // As for break-in programs, a stop command is sorted out before anything tries to copy the
    // file it seems to name.
    if (IsStopCommand(panel->Telop.File)) {
        return AddTelopStopCommand(panel);
    }
    return BuildTelopPackage(panel);
}

int CInterruptPackages::AddTelopStopCommand(CPanelStatus* panel) {
    return panel ? AddStopCommand(*panel, Section::Telop) : kBuildQueued;
}

// A scroll message needs no build: its file is copied under a fixed name into a folder of its own
// id, or an earlier copy is reused. Failures are logged and reset the section.
int CInterruptPackages::BuildTelopPackage(CPanelStatus* panel) {
    if (!panel) {
        return kBuildFailed;
    }
    CPanelStatus& p = *panel;
    CBuiltPackageList& built = m_builder.Doc().BuiltTelopPackages;
    const bool pull = p.IsPull();
    // Also handed to StartPackage, so a failure there and one below end in the same way. The log
    // line reads the file before the reset.
    auto fail = [&](const std::string& why) {
        theLog().Error("[Package] The scroll message of " + p.HostKey + " (" + p.Telop.File +
                       ") was not sent: " + why);
        p.ResetTelop();
        return kBuildFailed;
    };
    CPackageStart start;
    if (const std::optional<int> ended = m_builder.StartPackage(
            {PackageKind::Telop, built, p.Telop.File, pull, [&] { p.ResetTelop(); }, fail, {}}, p,
            start)) {
        return *ended;
    }
    const std::string& id = start.Id;
    std::string path = start.Path;
    if (!start.Reuse) {
        const std::string folder = os::JoinPath(pull ? start.Dist : start.Work, id);
        path = os::JoinPath(folder, kTelopFile);
        // The longest form, with "|" and the file name, is tested for all panels, although only
        // pull panels use it.
        if (!FitsRecordPath(path + "|" + kTelopFile)) {
            return fail("the package path " + path + " is too long");
        }
        CreateFolderPath(folder);
        // A failed copy takes its new folder with it, so no half-made package stays under an id
        // that nothing refers to.
        if (!os::CopyFileOver(p.Telop.File, path)) {
            m_builder.RemovePackageFolders(PackageKind::Telop, id);
            return fail("the file could not be copied to " + path);
        }
        // Listed only after the copy has succeeded, so later panels of the batch reuse a complete
        // file.
        built.Add(p.Telop.File, start.Owner, id, path);
    }

    CDistSection& s = p.Telop;
    s.PackageId = id;
    s.RequestDate = os::DateTime::Now();
    s.Flags = DIST_FLAG_REQUESTED;
    s.RequestedName = s.Name;
    ClearLastResult(s);
    // For a pull panel the text after "|" repeats the file's name; other panels need the path
    // alone.
    const std::string package = pull ? path + "|" + kTelopFile : path;
    if (!QueueInterrupt(p, Section::Telop, kContentTelop, package, std::string())) {
        return fail("its request could not be made");
    }
    return kBuildQueued;
}

void CInterruptPackages::AddTelopRequest(CPanelStatus* panel) {
    Requeue(panel, Section::Telop);
}

// ---- Updaters

std::string CInterruptPackages::WritePanelAttributes(const CPanelStatus& panel, std::string& id) {
    // Writes the panel's names and comments as a settings file and returns its path, or an empty
    // string on failure. The id is an output and is already set when writing fails, so callers
    // must test the path. The file goes into the work folder for pull panels too; their copy in
    // the distribution folder is made later.
    id = m_builder.NewPackageId();
    const std::string folder = os::JoinPath(m_builder.WorkKindFolder(PackageKind::Updater), id);
    CreateFolderPath(folder);
    const std::string path = os::JoinPath(folder, kPanelAttributesFile);
    // A panel without a tree item still gets the whole file, with empty values.
    const CPanelItem* item = panel.Item();
    std::string text = "[ATTRIBUTES]\r\n";
    text += "GROUP=" + OneLine(item ? item->GroupPath : std::string()) + "\r\n";
    text += "NAME=" + OneLine(item ? item->Name : std::string()) + "\r\n";
    text += "COMMENT1=\"" + OneLine(item ? item->Comment1 : std::string()) + "\"\r\n";
    text += "COMMENT2=\"" + OneLine(item ? item->Comment2 : std::string()) + "\"\r\n";
    text += "COMMENT3=\"" + OneLine(item ? item->Comment3 : std::string()) + "\"\r\n";
    if (!os::WriteFileAtomic(path, text)) {
        theLog().Error("[Package] " + path + " cannot be written");
        return std::string();
    }
    return path;
}

int CInterruptPackages::DistributeUpdater(CPanelStatus* panel) {
    // An empty file name is allowed for panel attributes because their file is only written during
    // the build.
    if (!panel ||
        (panel->Updater.File.empty() && panel->UpdaterKind != UPDATER_KIND_PANEL_ATTRIBUTES)) {
        return kBuildQueued;
    }
    return BuildUpdaterPackage(panel);
}

// Pull panels get a copy of the file in the distribution folder; for others the request names the
// original file, with no copy made. Panel attributes are written to a file first and then follow
// the same two ways.
int CInterruptPackages::BuildUpdaterPackage(CPanelStatus* panel) {
    if (!panel) {
        return kBuildFailed;
    }
    CPanelStatus& p = *panel;
    CDistSection& s = p.Updater;
    const bool pull = p.IsPull();
    auto fail = [&](const std::string& why) {
        theLog().Error("[Package] The updater of " + p.HostKey + " (" + s.File +
                       ") was not sent: " + why);
        p.ResetUpdater();
        return kBuildFailed;
    };

    // Stays empty unless panel attributes are written. For pull panels it goes into the package
    // request and is then replaced by the id that StartPackage settles on, which may belong to a
    // reused package.
    std::string id;
    if (p.UpdaterKind == UPDATER_KIND_PANEL_ATTRIBUTES) {
        const std::string written = WritePanelAttributes(p, id);
        if (written.empty()) {
            return kBuildFailed;  // the section stays as it was
        }
        // Must be set before the steps below, which all take the source file from the section.
        s.File = written;
    }
    std::string package;
    if (pull) {
        CBuiltPackageList& built = m_builder.Doc().BuiltUpdaterPackages;
        CPackageStart start;
        if (const std::optional<int> ended = m_builder.StartPackage(
                {PackageKind::Updater, built, s.File, true, [&] { p.ResetUpdater(); }, fail, id}, p,
                start)) {
            return *ended;
        }
        id = start.Id;
        std::string systemFile = start.Path;
        if (!start.Reuse) {
            const std::string folder = os::JoinPath(start.Dist, id);
            systemFile = os::JoinPath(folder, kSystemFile);
            // The copy is stored as System.dat, so the original name travels after the "|": an
            // updater a.ini gives "<folder>/System.dat|a.ini".
            if (!FitsRecordPath(systemFile + "|" + FileNameOfPath(s.File))) {
                return fail("the package path " + systemFile + " is too long");
            }
            CreateFolderPath(folder);
            if (!os::CopyFileOver(s.File, systemFile)) {
                return fail("the file could not be copied to " + systemFile);
            }
            built.Add(s.File, start.Owner, id, systemFile);
        }
        package = systemFile + "|" + FileNameOfPath(s.File);
    } else {
        // Nothing is copied for this panel, so the file itself has to exist when the request is
        // made.
        if (!os::IsRegularFile(s.File)) {
            return fail("the file does not exist");
        }
        package = s.File;
    }

    // A plain file sent from its own place has no package folder, so its id is left empty.
    s.PackageId = pull || p.UpdaterKind == UPDATER_KIND_PANEL_ATTRIBUTES ? id : std::string();
    s.RequestDate = os::DateTime::Now();
    s.Flags = DIST_FLAG_REQUESTED;
    s.RequestedName = s.Name;
    ClearLastResult(s);
    // The content kind comes from the section's file name, not from the package path, whose ending
    // is ".dat" for pull panels.
    if (!QueueInterrupt(p, Section::Updater, GetUpdaterFileKind(s.File, p.UpdaterKind), package,
                        std::string())) {
        return fail("its request could not be made");
    }
    return kBuildQueued;
}

void CInterruptPackages::AddUpdaterRequest(CPanelStatus* panel) {
    Requeue(panel, Section::Updater);
}

// ---- Re-distribution

bool CInterruptPackages::Requeue(CPanelStatus* panel, Section section) {
    // Sends a section's last distribution again without building: the paths are worked out from
    // the stored package id, and the file must still exist. Unlike a failed build, a failure keeps
    // the section and marks it with an error, so the operator can see it and try again.
    if (!panel) {
        return false;
    }
    CPanelStatus& p = *panel;
    CDistSection& s = SectionOf(p, section);
    // Updaters are left out because their file field is treated as a file name, whatever
    // characters it holds.
    if (section != Section::Updater && IsStopCommand(s.File)) {
        return AddStopCommand(p, section) == kBuildQueued;
    }
    const bool pull = p.IsPull();
    // For a non-pull panel the attributes are written again under a new id. A pull panel is sent
    // the package already in the distribution folder.
    if (section == Section::Updater && !pull && p.UpdaterKind == UPDATER_KIND_PANEL_ATTRIBUTES) {
        // The panel's group, name and comments as they are now.
        std::string id;
        const std::string written = WritePanelAttributes(p, id);
        if (written.empty()) {
            return false;
        }
        s.File = written;
        s.PackageId = id;
    }
    // The section is put in its requested state before the checks; a failure further down adds the
    // error flag to it instead of taking the request back.
    ClearLastResult(s);
    s.RequestDate = os::DateTime::Now();
    s.Flags = DIST_FLAG_REQUESTED;

    const PackageKind kind = section == Section::Interrupt ? PackageKind::Interrupt
                             : section == Section::Telop   ? PackageKind::Telop
                                                           : PackageKind::Updater;
    const std::string kindFolder =
        pull ? m_builder.DistKindFolder(kind) : m_builder.WorkKindFolder(kind);
    // Without an id or a kind folder this stays empty. Then `file` stays empty as well for every
    // case but a non-pull updater, and the request is refused as having no package.
    const std::string idFolder = s.PackageId.empty() || kindFolder.empty()
                                     ? std::string()
                                     : os::JoinPath(kindFolder, s.PackageId);
    std::string file;  // what must exist for the request to make sense
    std::string package;
    std::string contents;
    int contentKind = kContentBreakIn;
    // These names must match those the build methods used, otherwise a package that exists is
    // reported as gone.
    if (section == Section::Interrupt) {
        const bool without = p.InterruptWithoutContents != 0;
        if (!idFolder.empty()) {
            // A non-pull distribution without contents sends an empty package text, yet its
            // Interrupt.cab is still the file whose existence is tested.
            file = os::JoinPath(
                idFolder, pull && without ? kInterruptCabinetWithoutContents : kInterruptCabinet);
            package =
                pull ? file + "|" + (without ? kInterruptCabinetWithoutContents : kInterruptCabinet)
                     : (without ? std::string() : file);
            contents = without ? idFolder : std::string();
        }
    } else if (section == Section::Telop) {
        contentKind = kContentTelop;
        if (!idFolder.empty()) {
            file = os::JoinPath(idFolder, kTelopFile);
            package = pull ? file + "|" + kTelopFile : file;
        }
    } else {
        // The kind is worked out anew from the file name and the updater kind, as in the build.
        contentKind = GetUpdaterFileKind(s.File, p.UpdaterKind);
        if (!pull) {
            file = s.File;
            package = s.File;
        } else if (!idFolder.empty()) {
            file = os::JoinPath(idFolder, kSystemFile);
            package = file + "|" + FileNameOfPath(s.File);
        }
    }
    // The second test runs only if the file is present, so a missing package queues nothing;
    // `present` then also picks the message.
    const bool present = !file.empty() && os::IsRegularFile(file);
    if (!present || !QueueInterrupt(p, section, contentKind, package, contents)) {
        // The error flag joins the requested flag, and that is what lets a later redistribute
        // batch pick this panel again.
        s.Flags |= DIST_FLAG_ERROR;
        s.EndDate = os::DateTime::Now();
        s.Message = present ? "The request could not be made."
                            : "The package of this distribution no longer exists.";
        theLog().Error("[Package] " + s.Name + " of " + p.HostKey + " was not sent again: " +
                       (present ? "its request could not be made"
                                : "its package " + s.PackageId + " no longer exists"));
        return false;
    }
    return true;
}

// ---- Batches

void CInterruptPackages::FlushAndSave(Section section) {
    // The queued requests and commands go out first and the section's file is saved after them.
    // The flushes pass kNoNotice, so the one call at the end announces the whole batch.
    CMarvikDocModel& doc = m_builder.Doc();
    doc.RequestQueue.FlushAddInterrupt(CMessageQueue::kNoNotice);
    doc.RequestQueue.FlushAddCommand(CMessageQueue::kNoNotice);
    if (section == Section::Interrupt) {
        doc.SaveInterruptCsv();
    } else if (section == Section::Telop) {
        doc.SaveTelopCsv();
    } else {
        doc.SaveUpdaterCsv();
    }
    doc.RequestQueue.NotifyReserveChanged(0);
}

// Common frame of all six batches: `step` handles one panel, the filter decides which panels it
// sees, and flushing and saving follow once for the whole batch, even if no panel qualified.
CBatchResult CInterruptPackages::RunBatch(const std::vector<CPanelStatus*>& panels, Section section,
                                          bool redistribute,
                                          const std::function<int(CPanelStatus&)>& step) {
    CMarvikDocModel& doc = m_builder.Doc();
    std::function<void(const CPanelStatus&)> onFailed;
    // Only a first distribution of break-in programs asks the prompt about a failure; in the other
    // batches `onFailed` stays empty and the failure is left to the log and the section.
    if (section == Section::Interrupt && !redistribute) {
        onFailed = [&](const CPanelStatus& p) {
            doc.Prompt().Ask(marvik::PromptRequest(kPackageFailedMessage, {p.Interrupt.Name}));
        };
    }
    const CBatchResult result = RunBatchSteps(
        panels,
        [&](const CPanelStatus& p) {
            // A first distribution takes panels not yet requested; a redistribution takes those
            // with an error or a cancelled request. A section flagged as requested and failed is
            // therefore skipped by the first and taken by the second.
            const int flags = FlagsOf(p, section);
            const bool qualifies = redistribute
                                       ? (flags & (DIST_FLAG_ERROR | DIST_FLAG_CANCELED)) != 0
                                       : (flags & DIST_FLAG_REQUESTED) == 0;
            return qualifies && Supports(p, section);
        },
        step, onFailed);
    FlushAndSave(section);
    return result;
}

CBatchResult CInterruptPackages::ConfirmInterruptBatch(const std::vector<CPanelStatus*>& panels,
                                                       const CInterruptOptions& options) {
    // Emptied before each batch, so packages are shared between the panels of this batch but not
    // taken over from an earlier one, whose source file may have changed since.
    m_builder.Doc().BuiltInterruptPackages.Clear();
    return RunBatch(panels, Section::Interrupt, false,
                    [&](CPanelStatus& p) { return DistributeInterrupt(&p, options); });
}

CBatchResult CInterruptPackages::ConfirmTelopBatch(const std::vector<CPanelStatus*>& panels) {
    // As for break-in programs, reuse is limited to one batch: ten panels with the same message
    // can share a copy, the next batch starts afresh.
    m_builder.Doc().BuiltTelopPackages.Clear();
    return RunBatch(panels, Section::Telop, false,
                    [&](CPanelStatus& p) { return DistributeTelop(&p); });
}

CBatchResult CInterruptPackages::ConfirmUpdaterBatch(const std::vector<CPanelStatus*>& panels) {
    // Matters for pull panels only, since the others are sent their file without an entry in this
    // list.
    m_builder.Doc().BuiltUpdaterPackages.Clear();
    return RunBatch(panels, Section::Updater, false,
                    [&](CPanelStatus& p) { return DistributeUpdater(&p); });
}

// The list of built packages is not cleared, because Requeue does not use it: each panel's stored
// id leads to its package. The step turns Requeue's true or false into the result codes RunBatch
// expects.
CBatchResult CInterruptPackages::RedistributeInterruptBatch(
    const std::vector<CPanelStatus*>& panels) {
    return RunBatch(panels, Section::Interrupt, true, [&](CPanelStatus& p) {
        return Requeue(&p, Section::Interrupt) ? kBuildQueued : kBuildFailed;
    });
}

CBatchResult CInterruptPackages::RedistributeTelopBatch(const std::vector<CPanelStatus*>& panels) {
    // Stop commands pass through here as well; Requeue sends them again as commands, without
    // looking for a package.
    return RunBatch(panels, Section::Telop, true, [&](CPanelStatus& p) {
        return Requeue(&p, Section::Telop) ? kBuildQueued : kBuildFailed;
    });
}

CBatchResult CInterruptPackages::RedistributeUpdaterBatch(
    const std::vector<CPanelStatus*>& panels) {
    return RunBatch(panels, Section::Updater, true, [&](CPanelStatus& p) {
        // Requeue refuses a non-pull updater whose original file has been removed, and the batch
        // counts that panel as failed.
        return Requeue(&p, Section::Updater) ? kBuildQueued : kBuildFailed;
    });
}
