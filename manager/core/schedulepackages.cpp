/*
 * Turns the schedule assigned to a panel into a cabinet package, and then into a queued reserve
 * request or a call to the panel's plug-in. Both build paths run alike: StartPackage ends the step
 * early or supplies an id and paths, a build runs unless start.Reuse is set, FinishBuild may still
 * end the step, and then the panel's Schedule section is filled in. The panels of a confirm batch
 * share BuiltSchedulePackages, so the batch empties it before its first panel. Re-distribution
 * builds nothing and queues the cabinet found under the section's package id. Queued requests are
 * flushed once, after the batch loop.
 */
#include "manager/core/schedulepackages.h"
#include "manager/core/prompttexts.h"

#include <cstdio>
#include <memory>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/pluginpanelinfo.h"
#include "os/fileio.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"

namespace {

// BuildSchedulePackage writes under these names and Requeue rebuilds the path from them, so after
// a rename Requeue would report packages already on disk as gone.
constexpr const char* kCabinet = "Schedule.cab";
constexpr const char* kCabinetWithoutContents = "Schedule_without_Contents.cab";

// What the reserve record names: the cabinet (push), or the cabinet, '|'
// and the cabinet's file name (pull); a push package without contents
// names its folder as the contents folder instead.
std::string RecordPackage(bool pull, bool withoutContents, const std::string& cabinetPath) {
    // For pull, a cabinet at /d/7/Schedule.cab is recorded as "/d/7/Schedule.cab|Schedule.cab".
    if (pull) {
        return cabinetPath + "|" + (withoutContents ? kCabinetWithoutContents : kCabinet);
    }
    return withoutContents ? std::string() : cabinetPath;
}

std::string RecordContentsFolder(bool pull, bool withoutContents, const std::string& cabinetPath) {
    if (!withoutContents) {
        return std::string();
    }
    // For pull this field holds the cabinet's full path, not a folder, and repeats what stands
    // before the '|' in the package field. For push the package field is empty in this case, so
    // the folder is the only location the record gives.
    return pull ? cabinetPath : FolderOfPath(cabinetPath);
}

// Validity is decided once for the whole time, so the record holds either six real parts or
// 0xFFFFFFFF in all six. The second form is what an Invalid result of DistributionTime turns into.
void SetSendTime(QVXDIST_DATETIME& field, const os::DateTime& time) {
    const bool valid = time.IsValid();
    field.Year = valid ? uint32_t(time.Year()) : 0xFFFFFFFFu;
    field.Month = valid ? uint32_t(time.Month()) : 0xFFFFFFFFu;
    field.Day = valid ? uint32_t(time.Day()) : 0xFFFFFFFFu;
    field.Hour = valid ? uint32_t(time.Hour()) : 0xFFFFFFFFu;
    field.Minute = valid ? uint32_t(time.Minute()) : 0xFFFFFFFFu;
    field.Second = valid ? uint32_t(time.Second()) : 0xFFFFFFFFu;
}

// A new request starts without the result of an earlier one.
void ClearLastResult(CScheduleSection& section) {
    section.Message.clear();
    section.StartDate = os::DateTime::NoDate();
    section.EndDate = os::DateTime::NoDate();
}

}  // namespace

// The result goes into the section's DistributeDate, and QueueReserve copies it from there into
// the record.
os::DateTime DistributionTime(const CScheduleOptions& options) {
    if (options.Timing == 0) {
        // The clock is read once, so that all parts belong to the same moment: 10:15:42 becomes
        // 10:15:00, even if the minute changes during the call.
        const os::DateTime now = os::DateTime::Now();
        return os::DateTime(now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(), 0);
    }
    if (!options.Date.IsValid()) {
        return os::DateTime::Invalid();
    }
    return os::DateTime(options.Date.Year(), options.Date.Month(), options.Date.Day(), options.Hour,
                        options.Minute, 0);
}

// The power options are not part of this text. Merge travels as ADDMODE and DifferenceOnly as
// DIFFCOPY. Numbers are not padded, so five past nine gives <HOUR>9</HOUR><MINUTE>5</MINUTE>.
std::string PluginScheduleSettingsText(const CScheduleOptions& options) {
    int year = options.Date.Year(), month = options.Date.Month(), day = options.Date.Day();
    int hour = options.Hour, minute = options.Minute;
    if (options.Timing == 0) {
        const os::DateTime now = os::DateTime::Now();
        year = now.Year();
        month = now.Month();
        day = now.Day();
        hour = now.Hour();
        minute = now.Minute();
    }
    // The tags take 109 characters and seven ints at most 11 each, 186 in all, so the text fits
    // with its terminator.
    char text[256];
    std::snprintf(text, sizeof text,
                  "<YEAR>%d</YEAR><MONTH>%d</MONTH><DAY>%d</DAY><HOUR>%d</HOUR><MINUTE>%d</"
                  "MINUTE><ADDMODE>%d</ADDMODE><DIFFCOPY>%d</DIFFCOPY>",
                  year, month, day, hour, minute, options.Merge, options.DifferenceOnly);
    return text;
}

// Common end of a failed step. With listFailure the file is entered as failed, so that later
// panels of the batch with the same schedule can be ended without another build. Without it only
// this panel is affected.
int CSchedulePackages::Fail(CPanelStatus& panel, const std::string& why, bool listFailure) {
    theLog().Error("[Package] The schedule package of " + panel.HostKey + " (" +
                   panel.Schedule.File + ") was not made: " + why);
    if (listFailure) {
        m_builder.Doc().BuiltSchedulePackages.AddFailure(panel.Schedule.File,
                                                         BuiltPackageOwnerOf(panel));
    }
    // The reset comes last because the log line and the list entry above still need Schedule.File.
    panel.ResetSchedule();
    return kBuildFailed;
}

// Both callbacks hold the panel by reference and the second also holds this object, so the request
// must not outlive either. The callers keep it as a local of one build step. The first callback
// resets the section silently, while the second goes through Fail and lists the failure.
CPackageRequest CSchedulePackages::ScheduleRequest(CPanelStatus& panel, bool inDist) {
    return {PackageKind::Schedule,
            m_builder.Doc().BuiltSchedulePackages,
            panel.Schedule.File,
            inDist,
            [&panel] { panel.ResetSchedule(); },
            [this, &panel](const std::string& why) { return Fail(panel, why, true); },
            {}};
}

// Needs RequestedName, DistributeDate and ScheduleWithoutContents already set in the panel, since
// the record is filled from them. differenceOnly only selects the form of the two path fields and
// must agree with ScheduleWithoutContents. On false nothing has been queued.
bool CSchedulePackages::QueueReserve(CPanelStatus& panel, const std::string& cabinetPath,
                                     const CScheduleOptions& options, int differenceOnly) {
    const bool pull = panel.IsPull();
    auto record = std::make_unique<QVXDIST_RESERVE_DATA>();
    if (!qvxdist::SetText(record->HostKey, panel.HostKey, "host key") ||
        !qvxdist::SetText(record->Package, RecordPackage(pull, differenceOnly, cabinetPath),
                          "package path") ||
        !qvxdist::SetText(record->ContentsFolder,
                          RecordContentsFolder(pull, differenceOnly, cabinetPath),
                          "contents folder")) {
        return false;
    }
    record->Kind = 0;
    // The name may be cut, unlike the three texts above, because it does not locate anything: a
    // shortened path would point elsewhere.
    qvxdist::SetTextCut(record->RequestedName, panel.Schedule.RequestedName);
    SetSendTime(record->SendTime, panel.Schedule.DistributeDate);
    record->PowerOn = uint32_t(options.PowerOnBefore);
    record->PowerOff = uint32_t(options.PowerOffAfter);
    record->WithoutContents = uint32_t(panel.ScheduleWithoutContents);
    CMarvikDocModel& doc = m_builder.Doc();
    // The queue takes ownership of the record, so it must be complete before this call.
    doc.RequestQueue.AddReserve(&panel, std::move(record));
    doc.GetNextAccessTime(&panel);
    return true;
}

void CSchedulePackages::ShowPackageFailed(const CPanelStatus& panel) {
    ShowPackageFailed(panel.Schedule.Name);
}

void CSchedulePackages::ShowPackageFailed(const std::string& scheduleName) {
    m_builder.Doc().Prompt().Ask(marvik::PromptRequest(kPackageFailedMessage, {scheduleName}));
}

int CSchedulePackages::DistributeSchedule(CPanelStatus* panel, const CScheduleOptions& options) {
    if (!panel || panel->Schedule.File.empty()) {
        // Nothing to distribute counts as success, so that a batch shows no message for this
        // panel. State is left as it was.
        return kBuildQueued;
    }
    const int result = BuildSchedulePackage(panel, options);
    // State changes on success alone. After a cancelled build the panel is therefore still picked
    // up by the next confirm batch, whose filter skips requested panels.
    if (result == kBuildQueued) {
        panel->Schedule.State = SCHEDULE_STATE_REQUESTED;
    }
    return result;
}

// Builds or reuses the cabinet, fills in the section and queues the request. State is left to
// DistributeSchedule.
int CSchedulePackages::BuildSchedulePackage(CPanelStatus* panel, const CScheduleOptions& options) {
    if (!panel) {
        return kBuildFailed;
    }
    CPanelStatus& p = *panel;
    CMarvikDocModel& doc = m_builder.Doc();
    const bool pull = p.IsPull();
    const bool withoutContents = options.DifferenceOnly != 0;
    const CPackageRequest request = ScheduleRequest(p, pull);
    CPackageStart start;
    // A value means the step is already decided and is the result to return. Without one, start
    // has been filled in and the step goes on.
    if (const std::optional<int> ended = m_builder.StartPackage(request, p, start)) {
        return *ended;
    }
    const std::string& id = start.Id;
    std::string cabinetPath = start.Path;
    // With Reuse set, start.Path is the cabinet that gets queued and the whole block is skipped,
    // the plug-in's check included. Otherwise each branch below replaces cabinetPath.
    if (!start.Reuse) {
        std::string packageFolder;
        // With id 7, push builds in Work/7 and puts the cabinet there too. Pull with contents
        // builds in Work/7 but puts the cabinet in Dist/7. Pull without contents uses Dist/7 for
        // both, under the other cabinet name.
        if (!pull) {
            packageFolder = os::JoinPath(start.Work, id);
            cabinetPath = os::JoinPath(packageFolder, kCabinet);
        } else if (!withoutContents) {
            packageFolder = os::JoinPath(start.Work, id);
            cabinetPath = os::JoinPath(os::JoinPath(start.Dist, id), kCabinet);
        } else {
            packageFolder = os::JoinPath(start.Dist, id);
            cabinetPath = os::JoinPath(packageFolder, kCabinetWithoutContents);
        }
        // A path cut to fit would name another file: refuse it instead.
        if (!FitsRecordPath(RecordPackage(pull, withoutContents, cabinetPath)) ||
            !FitsRecordPath(RecordContentsFolder(pull, withoutContents, cabinetPath))) {
            return Fail(p, "the package path " + cabinetPath + " is too long for the request",
                        true);
        }
        if (pull) {
            CreateFolderPath(FolderOfPath(cabinetPath));
        } else {
            CreateFolderPath(packageFolder);
        }

        const std::string fileName = FileNameOfPath(p.Schedule.File);
        // The array only borrows its pointers, so the three strings must stay alive and unchanged
        // during the plug-in call.
        const char* args[3] = {fileName.c_str(), p.Schedule.Name.c_str(), packageFolder.c_str()};
        if (p.XmlPlugin && !p.XmlPlugin->CallOnCheckScheduleValidation(nullptr, args)) {
            return Fail(p, "the plug-in refused the schedule", true);
        }
        const CPackageApi& api = m_builder.Api();
        // Kept in named locals because the build receives raw pointers into them. A temporary's
        // c_str() would not be valid for the lambda below.
        const std::string timetables = doc.TimetablesFolder();
        const std::string programs = doc.ProgramsFolder();
        // Panels without an xml plug-in pass a null hook to the build.
        QVXDB_ARCHIVE_HOOK onPackage = p.XmlPlugin ? p.XmlPlugin->GetOnPackage() : nullptr;
        // RunBuild supplies the owner that the build function takes as its first argument. The
        // lambda captures by reference, which holds because the result is needed before this block
        // goes on.
        const int result = m_builder.RunBuild(p.Schedule.Name, [&](const QVXDB_BUILD_OWNER* o) {
            return api.BuildSchedulePackage(
                o, kPackageBuildMode, withoutContents ? 0 : 1, 0, options.Merge,
                p.Schedule.File.c_str(), timetables.c_str(), programs.c_str(),
                packageFolder.c_str(), cabinetPath.c_str(), kPackageBuildFlags, onPackage);
        });
        // ContentsCopy is set for pull without contents, the one layout whose package folder lies
        // in the distribution folder.
        CBuildEnd end{.Result = result,
                      .DifferencesOnly = withoutContents,
                      .ContentsCopy = pull && withoutContents,
                      .PackageFolder = packageFolder,
                      .CabinetPath = cabinetPath};
        if (withoutContents && options.Merge) {
            // An empty string reports success and any other text is the reason of the failure. The
            // marker is an empty file, so its presence alone carries the meaning. The lambda
            // refers to packageFolder, so end must not leave this block.
            end.LastStep = [&]() -> std::string {
                return os::WriteFileAtomic(os::JoinPath(packageFolder, "PS"), "")
                           ? ""
                           : "the marker file PS could not be created";
            };
        }
        if (const std::optional<int> ended = m_builder.FinishBuild(request, start, end)) {
            return *ended;
        }
    }

    CScheduleSection& section = p.Schedule;
    // Requeue finds the package again through this id, so it has to be the name of the folder used
    // above.
    section.PackageId = id;
    section.RequestDate = os::DateTime::Now();
    section.DistributeDate = DistributionTime(options);
    section.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
    section.RequestedName = section.Name;
    // This path lies in the work folder for pull panels as well: id 7 and a file S1.x give
    // Work/7/S1.x.
    section.RequestedFile =
        os::JoinPath(os::JoinPath(m_builder.WorkKindFolder(PackageKind::Schedule), id),
                     FileNameOfPath(section.File));
    ClearLastResult(section);
    // Set before QueueReserve, which copies it into the record. It is also kept for Requeue, which
    // must choose the cabinet name by how the package was built and not by the options of the
    // later batch.
    p.ScheduleWithoutContents = withoutContents ? 1 : 0;
    if (!QueueReserve(p, cabinetPath, options, p.ScheduleWithoutContents)) {
        // The cabinet itself is good at this point, so the failure is not listed and other panels
        // with the same schedule can still use it.
        return Fail(p, "its request could not be made", false);
    }
    return kBuildQueued;
}

// The outcome is dropped here. A caller can read a failure from the section's Flags and Message.
void CSchedulePackages::AddScheduleReserve(CPanelStatus* panel, const CScheduleOptions& options) {
    Requeue(panel, options);
}

// Unlike a failed build, a failure here does not reset the section. It keeps its PackageId and
// gets the error flag, so a later re-distribution can try the panel again.
CSchedulePackages::RequeueResult CSchedulePackages::Requeue(CPanelStatus* panel,
                                                            const CScheduleOptions& options) {
    if (!panel) {
        return RequeueResult::NotQueued;
    }
    CPanelStatus& p = *panel;
    CScheduleSection& section = p.Schedule;
    ClearLastResult(section);
    section.DistributeDate = DistributionTime(options);
    // Assigned rather than added, which drops the error and canceled bits of the previous attempt.
    // The failure branch below sets the error bit anew.
    section.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;

    std::string cabinetPath;
    // For id 7 a push panel looks for Work/7/Schedule.cab, with or without contents. A pull panel
    // looks in Dist/7, for the other cabinet name if the package was built without contents. With
    // no id or no folder the path stays empty and the package counts as gone.
    if (!section.PackageId.empty()) {
        const std::string folder = p.IsPull() ? m_builder.DistKindFolder(PackageKind::Schedule)
                                              : m_builder.WorkKindFolder(PackageKind::Schedule);
        if (!folder.empty()) {
            cabinetPath = os::JoinPath(
                os::JoinPath(folder, section.PackageId),
                p.IsPull() && p.ScheduleWithoutContents ? kCabinetWithoutContents : kCabinet);
        }
    }
    // A request for a package that is gone would only fail at the viewer.
    const bool present = !cabinetPath.empty() && os::IsRegularFile(cabinetPath);
    // QueueReserve runs only if the cabinet is there, so in the branch below present tells the two
    // failures apart.
    if (!present || !QueueReserve(p, cabinetPath, options, p.ScheduleWithoutContents)) {
        section.Flags |= DIST_FLAG_ERROR;
        section.EndDate = os::DateTime::Now();
        section.Message = present ? "The request could not be made."
                                  : "The package of this distribution no longer exists.";
        theLog().Error("[Package] The schedule of " + p.HostKey + " was not sent again: " +
                       (present ? "its request could not be made"
                                : "the package " + section.PackageId + " no longer exists"));
        return present ? RequeueResult::NotQueued : RequeueResult::PackageGone;
    }
    return RequeueResult::Queued;
}

// The last parameter has no part in the build. The plug-in learns that option from DIFFCOPY in the
// settings text.
int CSchedulePackages::DistributePluginSchedule(CPanelStatus* panel, const std::string& settings,
                                                int merge, int /*differenceOnly*/) {
    if (!panel || panel->Schedule.File.empty()) {
        return kBuildQueued;
    }
    const int result = BuildPluginSchedulePackage(panel, settings, merge);
    if (result == kBuildQueued) {
        panel->Schedule.State = SCHEDULE_STATE_REQUESTED;
    }
    return result;
}

int CSchedulePackages::BuildPluginSchedulePackage(CPanelStatus* panel, const std::string& settings,
                                                  int merge) {
    if (!panel) {
        return kBuildFailed;
    }
    CPanelStatus& p = *panel;
    CMarvikDocModel& doc = m_builder.Doc();
    // The plug-in is looked up by number in the document's list, and a panel without one or a
    // number that yields nothing ends in the branch below.
    CFullPlugin* plugin =
        p.FullPlugin ? doc.FullPlugins.GetAtOneBased(p.FullPlugin->Number()) : nullptr;
    if (!plugin) {
        // Nothing would take the schedule: the panel stays assigned.
        theLog().Error("[Package] The schedule of " + p.HostKey +
                       " was not distributed: its plug-in is not loaded");
        return kBuildFailed;
    }
    const std::string work = m_builder.WorkKindFolder(PackageKind::Schedule);
    const std::string fileName = FileNameOfPath(p.Schedule.File);
    // The plug-in takes its package from the work folder on either side.
    const CPackageRequest request = ScheduleRequest(p, false);
    CPackageStart start;
    if (const std::optional<int> ended = m_builder.StartPackage(request, p, start)) {
        return *ended;
    }
    const std::string& id = start.Id;
    if (!start.Reuse) {
        const std::string packageFolder = os::JoinPath(work, id);
        // There is one cabinet name here, whatever the options say about contents.
        const std::string cabinetPath = os::JoinPath(packageFolder, kCabinet);
        CreateFolderPath(packageFolder);
        const char* args[3] = {fileName.c_str(), p.Schedule.Name.c_str(), packageFolder.c_str()};
        if (!plugin->CallOnCheckScheduleValidation(settings.c_str(), args)) {
            return Fail(p, "the plug-in refused the schedule", true);
        }
        const CPackageApi& api = m_builder.Api();
        const std::string timetables = doc.TimetablesFolder();
        const std::string programs = doc.ProgramsFolder();
        const int result = m_builder.RunBuild(p.Schedule.Name, [&](const QVXDB_BUILD_OWNER* o) {
            // Differs from the ordinary build in that the plug-in's PackageValue stands where the
            // contents switch would be, and no package hook is passed.
            return api.BuildSchedulePackageEx(o, kPackageBuildMode, plugin->PackageValue, 0, merge,
                                              p.Schedule.File.c_str(), timetables.c_str(),
                                              programs.c_str(), packageFolder.c_str(),
                                              cabinetPath.c_str(), kPackageBuildFlags);
        });
        // The plug-in's package is its own business: no 2 GB rule.
        const CBuildEnd end{.Result = result,
                            .AskLarge = false,
                            .PackageFolder = packageFolder,
                            .CabinetPath = cabinetPath};
        if (const std::optional<int> ended = m_builder.FinishBuild(request, start, end)) {
            return *ended;
        }
    }

    CScheduleSection& section = p.Schedule;
    section.RequestDate = os::DateTime::Now();
    // No DIST_FLAG_SCHEDULED here, in contrast to the ordinary path, where a reserve request is
    // queued.
    section.Flags = DIST_FLAG_REQUESTED;
    ClearLastResult(section);
    // Worked out again because the variable of the same name exists only in the build block, which
    // a reused package skips.
    const std::string packageFolder = os::JoinPath(work, id);
    const char* args[3] = {fileName.c_str(), section.Name.c_str(), packageFolder.c_str()};
    // A named object, because the pointer from Get() has to stay valid throughout the plug-in
    // call.
    const CPluginPanelInfo info(p);
    // A refusal at this point resets the section and returns kBuildCancelled, which ends the
    // batch. PackageId and the requested names are written only once the plug-in has accepted.
    if (!plugin->CallOnScheduleAssigned(settings.c_str(), info.Get(), args)) {
        p.ResetSchedule();
        return kBuildCancelled;
    }
    section.PackageId = id;
    section.RequestedName = section.Name;
    section.RequestedFile = os::JoinPath(packageFolder, fileName);
    return kBuildQueued;
}

CBatchResult CSchedulePackages::ConfirmScheduleBatch(const std::vector<CPanelStatus*>& panels,
                                                     const CScheduleOptions& options) {
    CMarvikDocModel& doc = m_builder.Doc();
    // Without this, packages and failures of an earlier batch would count for this one, and a
    // schedule edited since then could go out as its old cabinet.
    doc.BuiltSchedulePackages.Clear();
    const CBatchResult result = RunBatchSteps(
        panels,
        [&](const CPanelStatus& p) {
            // Panels of a full-kind plug-in belong to ConfirmPluginScheduleBatch. An xml plug-in's
            // panel takes part only if the plug-in has the Schedule capability.
            return p.Schedule.State != SCHEDULE_STATE_REQUESTED && !p.FullPlugin &&
                   (!p.XmlPlugin || doc.CapabilitiesOf(p.XmlPlugin).Schedule);
        },
        [&](CPanelStatus& p) { return DistributeSchedule(&p, options); },
        [&](const CPanelStatus& p) { ShowPackageFailed(p); });
    doc.RequestQueue.FlushAddReserve(CMessageQueue::kNoNotice);
    // Follows the flush, so that the new requests are already in the store when the notice
    // arrives.
    doc.RequestQueue.NotifyReserveChanged(0);
    doc.SaveScheduleCsv();
    return result;
}

CBatchResult CSchedulePackages::ConfirmPluginScheduleBatch(CFullPlugin* plugin,
                                                           const std::vector<CPanelStatus*>& panels,
                                                           const CScheduleOptions& options) {
    if (!plugin) {
        return CBatchResult();
    }
    CMarvikDocModel& doc = m_builder.Doc();
    // Made once, so that with Timing 0 the start call, the panels and the end call all get the
    // same minute, however long the builds take.
    const std::string settings = PluginScheduleSettingsText(options);
    plugin->CallOnScheduleAssignStart(settings.c_str());
    doc.BuiltSchedulePackages.Clear();
    const CBatchResult result = RunBatchSteps(
        panels,
        [&](const CPanelStatus& p) {
            return p.Schedule.State != SCHEDULE_STATE_REQUESTED && p.FullPlugin == plugin;
        },
        [&](CPanelStatus& p) {
            return DistributePluginSchedule(&p, settings, options.Merge, options.DifferenceOnly);
        },
        [&](const CPanelStatus& p) { ShowPackageFailed(p); });
    // Also reached when the loop ended early on a cancel, so the plug-in gets an end for its
    // start.
    plugin->CallOnScheduleAssignEnd(settings.c_str());
    doc.SaveScheduleCsv();
    return result;
}

CBatchResult CSchedulePackages::RedistributeScheduleBatch(const std::vector<CPanelStatus*>& panels,
                                                          const CScheduleOptions& options) {
    CMarvikDocModel& doc = m_builder.Doc();
    const CBatchResult result = RunBatchSteps(
        panels,
        [](const CPanelStatus& p) {
            // Either flag is enough. BuiltSchedulePackages is not emptied in this batch because
            // nothing is built.
            return !p.FullPlugin && (p.Schedule.Flags & (DIST_FLAG_ERROR | DIST_FLAG_CANCELED));
        },
        [&](CPanelStatus& p) {
            const RequeueResult result = Requeue(&p, options);
            if (result == RequeueResult::Queued) {
                return kBuildQueued;
            }
            // The operator learns of it now, not only from the row.
            if (result == RequeueResult::PackageGone) {
                // The section's Name may belong to a schedule assigned since, so the name stored
                // at the request is preferred, with Name used if that is empty.
                ShowPackageFailed(p.Schedule.RequestedName.empty() ? p.Schedule.Name
                                                                   : p.Schedule.RequestedName);
            }
            // No failure callback is passed to RunBatchSteps because the message was shown above.
            // A callback would show it twice for a missing package, and also for NotQueued, which
            // is left to the row and the log.
            return kBuildFailed;
        },
        nullptr);
    doc.RequestQueue.FlushAddReserve(CMessageQueue::kNoNotice);
    doc.SaveScheduleCsv();
    doc.RequestQueue.NotifyReserveChanged(0);
    return result;
}
