/*
 * Carries the results the distribution store reports into the panel records, the view and the
 * state files. On the update road a change notice makes the store's changed records flow through
 * FetchChanged to the panels holding their identifiers, and an Apply method turns each status into
 * flags, dates and messages. On the refresh road the panels are walked instead, and each open
 * request is looked up in the store; one the store no longer knows is closed as failed. Both roads
 * share the Apply methods, collect the files to write in a SaveFlags and write them once at the
 * end. A request identifier of -1 means that nothing is pending, so a delete must be queued before
 * the identifier is cleared.
 */
#include "manager/core/statusupdates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/viewmodes.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

// The fields that reserve, interrupt and command records have in common, so that one set of rules
// can serve several record types. It stands outside the unnamed namespace because ApplyDistStatus,
// a member of CDistributionStatus, takes it as a parameter. The default id of -1 is the value the
// sections use for no request.
struct CStatusRecordHead {
    int id = -1;
    uint32_t status = 0;
    os::DateTime start;
    os::DateTime end;
    std::string message;
};

namespace {

using Head = CStatusRecordHead;

// Watch and log-request item bits that retrieve files.
constexpr uint32_t kFileItems = 0x1F800;
// The control codes that switch the viewer PC off or restart it.
constexpr uint32_t kCommandClassControl = 3;
constexpr uint32_t kControlPcOff = 1;
constexpr uint32_t kControlReboot = 2;

// The files a watch or log request leaves in the panel's FilesFolder.
const char* const kRetrievedFiles[] = {
    "LumelleLog.cab", "DisplayControlLog.cab", "EventLog.cab", "LumelleSetting.cab",
    "MyContents.lst", "ipconfig.txt",          "dxdiag.txt"};

os::DateTime ToDate(const QVXDIST_DATETIME& d) {
    return os::DateTime(int(d.Year), int(d.Month), int(d.Day), int(d.Hour), int(d.Minute),
                        int(d.Second));
}

// Works on all three store record types because each has Id, Status, StartDate, EndDate and
// Message under the same names. What a single type has besides, such as Kind or ViewerAnswered of
// a command, is not carried over and must be read from the record itself.
template <typename Record>
Head HeadOf(const Record& r) {
    Head h;
    h.id = r.Id;
    h.status = r.Status;
    h.start = ToDate(r.StartDate);
    h.end = ToDate(r.EndDate);
    h.message = qvxdist::GetText(r.Message);
    return h;
}

const char* SideWord(int side) {
    return side ? "PULL" : "PUSH";
}

// Decides which side of the store a panel's identifiers belong to. Lookups, deletes and the index
// of PanelsById all go by this value, so an identifier has a meaning only together with its side.
int SideOf(const CPanelStatus& panel) {
    return panel.IsPull() ? QVXDIST_SIDE_PULL : QVXDIST_SIDE_PUSH;
}

// The three statuses after which a request gets no further result. Other values, known or not,
// count as still open, so ApplyWatchResult asks for no save on them.
bool Ended(uint32_t status) {
    return status == QVXDIST_STATUS_SUCCESS || status == QVXDIST_STATUS_CANCELED ||
           status == QVXDIST_STATUS_ERROR;
}

// Lets a caller that does not care about saving pass null. The flag is only ever raised here, so
// one panel's result cannot withdraw the save another panel asked for in the same pass.
void Set(int* flag) {
    if (flag) {
        *flag = 1;
    }
}

std::string Message599() {
    return LoadLocalizedString(
        CDistributionStatus::kResultNotRetrievedMessage,
        "配信結果を取得できません。データ配信中にPCの電源がOFFだった可能性があります。",
        "Distribution result cannot be retrieved. PC power may have been OFF during data "
        "distribution.");
}

std::string Message600() {
    return LoadLocalizedString(CDistributionStatus::kNoCommunicationResultMessage,
                               "通信結果を受信できません。",
                               "Communication result cannot be received.");
}

// Returns a reference into the panel, so what the caller changes is the panel's own section. The
// updater case leaves the switch and shares the final return, which also gives a value outside the
// enumeration a defined result.
CDistSection& SectionOf(CPanelStatus& p, DistKind kind) {
    switch (kind) {
        case DistKind::Interrupt:
            return p.Interrupt;
        case DistKind::Telop:
            return p.Telop;
        case DistKind::Updater:
            break;
    }
    return p.Updater;
}

void ResetSection(CPanelStatus& p, DistKind kind) {
    switch (kind) {
        case DistKind::Interrupt:
            p.ResetInterrupt();
            return;
        case DistKind::Telop:
            p.ResetTelop();
            return;
        case DistKind::Updater:
            p.ResetUpdater();
            return;
    }
}

// A request the store no longer knows, closed as failed.
void CloseAsFailed(CDistSection& s, int& flags) {
    // The bits are added to those already set, so what was known of the request stays visible
    // beside the error. The flags come in as a separate reference because RefreshReserveStatus
    // closes a schedule through a temporary section while its flags lie elsewhere.
    flags |= DIST_FLAG_STARTED | DIST_FLAG_ERROR;
    // A start date that was really recorded is kept; an invalid one, or one before the year 2000,
    // counts as never set. A start in 2015 stays as it is, while one in 1999 becomes the present
    // time, so the closed entry does not show a meaningless start.
    if (!s.StartDate.IsValid() || s.StartDate.Year() < 2000) {
        s.StartDate = os::DateTime::Now();
    }
    s.EndDate = os::DateTime::Now();
    s.Message = Message599();
    // Without this the next refresh would look the lost request up again and close it once more
    // with a new end date.
    s.RequestId = -1;
}

// The first file of the folder itself (in name order) that matches the mask.
std::string FirstMatch(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    os::ListFilesBelow(folder, names);
    for (const std::string& name : names) {
        // The listing goes into subfolders too and gives their files as relative paths, so a slash
        // in the name marks a file that is not directly in the folder. An empty result tells the
        // caller that no file matched.
        if (name.find('/') == std::string::npos && MatchesFileMask(name, mask)) {
            return os::JoinPath(folder, name);
        }
    }
    return std::string();
}

}  // namespace

// The state files a round of rules asked for.
struct CDistributionStatus::SaveFlags {
    // These are plain integers because the rules raise them through the int pointer that Set
    // takes. However many panels change in one pass, each state file is written at most once, by
    // SaveFlagged at the end.
    int schedule = 0;
    int interrupt = 0;
    int telop = 0;
    int updater = 0;
    int watch = 0;
    int watchPull = 0;
    int controlPull = 0;
    int getCabPull = 0;
};

CStatusApi CStatusApi::Store() {
    // Fills the table with the store's own functions. The code calls them through this table and
    // tests an entry before using it: an empty GetChanged entry counts as no changes, an empty
    // Find entry as not found and an empty DeleteCommandData as a failed delete.
    CStatusApi api;
    api.GetChangedReserveArray = QVXDIST_GetChangedReserveArray;
    api.GetChangedInterruptArray = QVXDIST_GetChangedInterruptArray;
    api.GetChangedCommandArray = QVXDIST_GetChangedCommandArray;
    api.FindReserveData = QVXDIST_FindReserveData;
    api.FindInterruptData = QVXDIST_FindInterruptData;
    api.FindCommandData = QVXDIST_FindCommandData;
    api.DeleteCommandData = QVXDIST_DeleteCommandData;
    api.ForceCancelReserveData = QVXDIST_ForceCancelReserveData;
    api.ForceCancelInterruptData = QVXDIST_ForceCancelInterruptData;
    api.ForceCancelCommandData = QVXDIST_ForceCancelCommandData;
    return api;
}

bool IsViewerIdKey(const std::string& hostKey) {
    // The length is counted in bytes and includes the leading @, so "@A" is the shortest key
    // accepted and "@" alone is refused. The required @ also rules out "." and "..", which would
    // name a folder other than the viewer's own.
    if (hostKey.size() < 2 || hostKey.size() > 30 || hostKey[0] != '@') {
        return false;
    }
    // The byte is taken as unsigned so that the bytes of non-ASCII characters, 0x80 and above, do
    // not turn negative where char is signed and fail the test for control characters. "@a/b" is
    // refused for its slash, which would split the key into two folder levels.
    for (const unsigned char c : hostKey) {
        if (c < 0x20 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// An empty result means that the panel has no usable folder, and the caller must stop there
// instead of joining a file name to it. The reason has already been logged by then. The
// distribution folder serves as the base when no viewer status folder is set.
std::string PullFolderOf(const CMarvikDocModel& doc, const CPanelStatus& panel) {
    const CHttpdSettings& h = doc.HttpdSettings;
    const std::string& base =
        h.ViewerStatusFolder.empty() ? h.DistributionFolder : h.ViewerStatusFolder;
    if (!IsViewerIdKey(panel.HostKey)) {
        theLog().Error("[Status] The host key " + panel.HostKey +
                       " is no viewer ID and names no folder of the viewer status folder");
        return std::string();
    }
    if (base.empty()) {
        theLog().Error("[Status] No viewer status folder is set for " + panel.HostKey);
        return std::string();
    }
    return os::JoinPath(base, panel.HostKey);
}

// A test on the text alone, without touching the disk, so it can run before the folder exists. It
// does not follow links; ApplyScheduleFetchResult therefore asks os::IsPathInsideFolder as well
// once the folder has been created.
bool IsPlainlyBelow(const std::string& path, const std::string& root) {
    // The character after the root must be a slash, otherwise "/work2/a" would pass as lying below
    // "/work". The length test refuses the root itself and the root with just a slash after it.
    if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/') {
        return false;
    }
    size_t start = root.size() + 1;
    // Checks the path part by part. With root "/w", the path "/w/a/b" gives "a" and "b" and
    // passes, and "/w/../x" fails at "..". The loop also runs when start equals the length, so
    // "/w/a/" yields an empty last part and is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The document is kept by reference and must outlive this object.
CDistributionStatus::CDistributionStatus(CMarvikDocModel& doc)
    : m_doc(doc), m_api(CStatusApi::Store()) {}

// --- The update road ---

// Every record and store call writes its line: one open of the day file per
// pass (CDailyLog::Batch) rather than one per line.
void CDistributionStatus::OnReserveStatusChanged() {
    CDailyLog::Batch logBatch(theLog());
    UpdateReserveStatus(QVXDIST_SIDE_PULL);
    UpdateReserveStatus(QVXDIST_SIDE_PUSH);
}

void CDistributionStatus::OnInterruptStatusChanged() {
    CDailyLog::Batch logBatch(theLog());
    UpdateInterruptStatus(QVXDIST_SIDE_PULL);
    UpdateInterruptStatus(QVXDIST_SIDE_PUSH);
}

void CDistributionStatus::OnCommandStatusChanged() {
    {
        // The inner block closes the log batch before the watch timer method is called, so the
        // batch covers just the two update passes.
        CDailyLog::Batch logBatch(theLog());
        UpdateCommandStatus(QVXDIST_SIDE_PULL);
        UpdateCommandStatus(QVXDIST_SIDE_PUSH);
    }
    // Runs after both sides have been updated, so the timer method meets the panel states these
    // results have left behind.
    if (m_doc.GeneralSettings.AutoWatch) {
        m_doc.Chart().OnTimerPanelWatchPull();
    }
}

namespace {

// Fetches the side's changed records while the store reports any (entries
// that change between the count and the fetch are taken in the next round)
// and hands each to apply; false when there were none at all.
template <typename Record>
bool FetchChanged(int side, const char* typeWord,
                  const std::function<int(int, Record*, int)>& getChanged,
                  const std::function<void(const Record&)>& apply) {
    bool any = false;
    // The limit keeps a store that goes on reporting changes from holding the caller here for
    // good. What is left after the last round waits for the next notice.
    for (int round = 0; round < CDistributionStatus::kMaxFetchRounds; ++round) {
        const int n = getChanged ? getChanged(side, nullptr, 0) : 0;
        if (n <= 0) {
            break;
        }
        std::vector<Record> records(size_t(n), Record{});
        // The store may hand over fewer records than it counted, and the clamp also keeps a
        // negative or too large answer from indexing outside the vector. With a count of 5 and 3
        // fetched, three records are applied, the trace shows x3(5), and the next round asks for
        // the count again.
        const int k = std::clamp(getChanged(side, records.data(), n), 0, n);
        theLog().Trace("[Message from Ferrow] WM_DIST_STATUS_CHANGEDx" + std::to_string(k) + "(" +
                       std::to_string(n) + ") (" + typeWord + " " + SideWord(side) + ")");
        // Set as soon as the store has counted something, even if the fetch then brings nothing,
        // so in that case the caller still goes through its save and flush.
        any = true;
        for (int i = 0; i < k; ++i) {
            const Record& r = records[size_t(i)];
            theLog().Trace("[<" + std::to_string(r.Id) +
                           ">Message from Ferrow] WM_DIST_STATUS_CHANGED (" + typeWord + " " +
                           SideWord(side) + ") STATUS=" + std::to_string(r.Status) + "(" +
                           qvxdist::StatusName(r.Status) + ") ID=" + std::to_string(r.Id));
            apply(r);
        }
        // The store counts entries but gives none out. Asking again at once would most likely only
        // repeat this until the round limit.
        if (k == 0) {
            break;
        }
    }
    return any;
}

void LogUnknown(const char* word, int id, int side) {
    theLog().Trace("[<" + std::to_string(id) + ">Delete " + word + " " + SideWord(side) +
                   "] Unknown ID");
}

// A record that no panel claims must still be deleted on the right side of the store, and the
// request queue takes a panel as the owner of a delete. These two fixed owners fill that place,
// one per side.
CPanelStatus* OwnerOfSide(int side) {
    return side ? &thePullOwner : &thePushOwner;
}

// The side's panels by the identifiers their sections hold, in array order,
// so that a message of thousands of records does not walk every panel for
// each. Built at the first record; rules only ever clear identifiers, so
// the index stays a superset and each section is still tested.
class PanelsById {
public:
    using Ids = std::function<std::array<int, 5>(const CPanelStatus&)>;
    // The ids function names the identifiers a panel is to be found by; it returns five slots, and
    // unused ones hold -1. The map keeps plain pointers to the document's panels, so an index is
    // made for one update pass and must not be kept beyond it.
    PanelsById(const CMarvikDocModel& doc, int side, Ids ids)
        : m_doc(doc), m_side(side), m_ids(std::move(ids)) {}

    const std::vector<CPanelStatus*>& Find(int id) {
        if (!m_built) {
            Build();
        }
        // The shared empty list lets an unknown identifier be answered by reference too, so
        // callers can loop over the result without a separate test.
        static const std::vector<CPanelStatus*> none;
        const auto it = m_map.find(id);
        return it == m_map.end() ? none : it->second;
    }

private:
    void Build() {
        m_built = true;
        for (const auto& p : m_doc.Panels()) {
            // Panels of the other side are left out because the two sides are asked separately:
            // pull record 7 must not reach a push panel that happens to hold a 7 as well.
            if (!p || SideOf(*p) != m_side) {
                continue;
            }
            for (const int id : m_ids(*p)) {
                if (id == -1) {
                    continue;
                }
                std::vector<CPanelStatus*>& list = m_map[id];
                // A panel holding the same identifier in two sections is listed once, since the
                // caller tests every section itself and would otherwise apply the record twice.
                // Looking at the last entry is enough because all identifiers of one panel are
                // added before the next panel's. With Interrupt and Telop both at 7, the second 7
                // finds the panel already at the end.
                if (list.empty() || list.back() != p.get()) {
                    list.push_back(p.get());
                }
            }
        }
    }

    const CMarvikDocModel& m_doc;
    int m_side;
    Ids m_ids;
    bool m_built = false;
    std::unordered_map<int, std::vector<CPanelStatus*>, os::KeyHash> m_map;
};

}  // namespace

void CDistributionStatus::UpdateReserveStatus(int side) {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    PanelsById panels(m_doc, side, [](const CPanelStatus& p) {
        return std::array<int, 5>{p.Schedule.RequestId, -1, -1, -1, -1};
    });
    const bool any = FetchChanged<QVXDIST_RESERVE_DATA>(
        side, "QVXDIST_TYPE_RESERVE", m_api.GetChangedReserveArray,
        [&](const QVXDIST_RESERVE_DATA& r) {
            bool matched = false;
            for (CPanelStatus* p : panels.Find(r.Id)) {
                // The index is not updated when a rule clears an identifier, so it can still list
                // this panel after its request has ended. If the store reports request 12 as a
                // success and then reports 12 again in the same pass, the panel now holds -1,
                // nothing matches and the second record is deleted as unknown.
                if (p->Schedule.RequestId != r.Id) {
                    continue;
                }
                matched = true;
                ApplyReserveStatus(p, r, &flags.schedule);
                Repaint(*p, VIEWMODE_SCHEDULE, VIEWMODE_DELIVERY_STATUS);
            }
            if (!matched) {
                LogUnknown("Reserve", r.Id, side);
                m_doc.RequestQueue.DeleteReserve(OwnerOfSide(side), r.Id);
            }
        });
    // With no changes reported there is nothing to write, and the delete queue is left for a later
    // flush.
    if (!any) {
        return;
    }
    // Saved before the Deletes go out: a crash in between leaves an orphan
    // entry (deleted later as unknown), never a finished result forgotten.
    SaveFlagged(flags);
    m_doc.RequestQueue.FlushDeleteReserve(0);
}

void CDistributionStatus::UpdateInterruptStatus(int side) {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    PanelsById panels(m_doc, side, [](const CPanelStatus& p) {
        return std::array<int, 5>{p.Interrupt.RequestId, p.Telop.RequestId, p.Updater.RequestId, -1,
                                  -1};
    });
    const bool any = FetchChanged<QVXDIST_INTERRUPT_DATA>(
        side, "QVXDIST_TYPE_INTERRUPT", m_api.GetChangedInterruptArray,
        [&](const QVXDIST_INTERRUPT_DATA& r) {
            bool matched = false;
            for (CPanelStatus* p : panels.Find(r.Id)) {
                // A section whose File is a stop command holds the identifier of a command, not of
                // an interrupt, and is served by UpdateCommandStatus. Without this test an
                // interrupt record with the same number would be applied to it. The three tests
                // are independent, so one record can update several sections of a panel.
                if (p->Interrupt.RequestId == r.Id && !IsStopCommandFile(p->Interrupt.File)) {
                    matched = true;
                    ApplyInterruptStatus(*p, HeadOf(r), &flags.interrupt);
                    Repaint(*p, VIEWMODE_INTERRUPT);
                }
                if (p->Telop.RequestId == r.Id && !IsStopCommandFile(p->Telop.File)) {
                    matched = true;
                    ApplyTelopStatus(*p, HeadOf(r), &flags.telop);
                    Repaint(*p, VIEWMODE_TELOP);
                }
                if (p->Updater.RequestId == r.Id) {
                    matched = true;
                    ApplyUpdaterStatus(*p, HeadOf(r), &flags.updater);
                    Repaint(*p, VIEWMODE_UPDATER);
                }
            }
            if (!matched) {
                LogUnknown("Interrupt", r.Id, side);
                m_doc.RequestQueue.DeleteInterrupt(OwnerOfSide(side), r.Id);
            }
        });
    if (!any) {
        return;
    }
    SaveFlagged(flags);
    m_doc.RequestQueue.FlushDeleteInterrupt(0);
}

void CDistributionStatus::UpdateCommandStatus(int side) {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    // The interrupt and telop identifiers are indexed here too because stopping a program or a
    // telop is sent as a command. The tests on the stop command file further down sort these out
    // from ordinary distributions.
    PanelsById panels(m_doc, side, [](const CPanelStatus& p) {
        return std::array<int, 5>{p.WatchRequestId, p.ControlRequestId, p.DataRequestId,
                                  p.Interrupt.RequestId, p.Telop.RequestId};
    });
    const bool any = FetchChanged<QVXDIST_COMMAND_DATA>(
        side, "QVXDIST_TYPE_COMMAND", m_api.GetChangedCommandArray,
        [&](const QVXDIST_COMMAND_DATA& r) {
            bool matched = false;
            for (CPanelStatus* p : panels.Find(r.Id)) {
                if (p->WatchRequestId == r.Id) {
                    matched = true;
                    ApplyWatchResult(p, r, &flags.watch, &flags.watchPull);
                    Repaint(*p, VIEWMODE_STATUS_LIST, VIEWMODE_STATUS_THUMBNAIL);
                }
                if (p->ControlRequestId == r.Id) {
                    matched = true;
                    ApplyControlResult(p, r, &flags.controlPull);
                    Repaint(*p, VIEWMODE_STATUS_LIST, VIEWMODE_STATUS_THUMBNAIL);
                }
                // Each section is tested against its present identifier, after the rules above
                // have run. One that an earlier rule has just set to -1 no longer matches.
                if (p->DataRequestId == r.Id) {
                    matched = true;
                    ApplyScheduleFetchResult(p, r, &flags.getCabPull);
                    Repaint(*p, VIEWMODE_PANEL_SCHEDULE);
                }
                if (p->Interrupt.RequestId == r.Id && IsStopCommandFile(p->Interrupt.File)) {
                    matched = true;
                    ApplyProgramStopStatus(*p, HeadOf(r), &flags.interrupt);
                    Repaint(*p, VIEWMODE_INTERRUPT);
                }
                if (p->Telop.RequestId == r.Id && IsStopCommandFile(p->Telop.File)) {
                    matched = true;
                    ApplyTelopStopStatus(*p, HeadOf(r), &flags.telop);
                    Repaint(*p, VIEWMODE_TELOP);
                }
            }
            if (!matched) {
                LogUnknown("Command", r.Id, side);
                m_doc.RequestQueue.DeleteCommand(OwnerOfSide(side), r.Id);
            }
        });
    if (!any) {
        return;
    }
    // Written before the flush, as in UpdateReserveStatus, so that a delete never reaches the
    // store ahead of the saved result.
    SaveFlagged(flags);
    m_doc.RequestQueue.FlushDeleteCommand(0);
}

// Redraws the row only when the current view is one that shows the changed data. In other views
// nothing is lost, as the panel record itself has already been changed.
void CDistributionStatus::Repaint(CPanelStatus& panel, int modeA, int modeB) {
    const int mode = m_doc.Chart().GetViewMode();
    if (mode == modeA || mode == modeB) {
        m_doc.Chart().RedrawPanelRow(&panel);
    }
}

void CDistributionStatus::SaveFlagged(const SaveFlags& f) {
    if (f.schedule)
        m_doc.SaveScheduleCsv();
    if (f.interrupt)
        m_doc.SaveInterruptCsv();
    if (f.telop)
        m_doc.SaveTelopCsv();
    if (f.updater)
        m_doc.SaveUpdaterCsv();
    if (f.watch)
        m_doc.SaveWatchCsv();
    if (f.watchPull)
        m_doc.SaveWatchPullCsv();
    if (f.controlPull)
        m_doc.SaveControlPullCsv();
    if (f.getCabPull)
        m_doc.SaveGetCabPullCsv();
}

// --- The rules ---

void CDistributionStatus::ApplyReserveStatus(CPanelStatus* panel,
                                             const QVXDIST_RESERVE_DATA& record, int* save) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    CScheduleSection& s = p.Schedule;
    const Head h = HeadOf(record);
    switch (h.status) {
        case QVXDIST_STATUS_COMMUNICATING:
        case QVXDIST_STATUS_BOOTING:
            // Running statuses do not ask for a save; the start date reaches the file with the end
            // result or with another panel's save. The same holds in ApplyDistStatus.
            s.Flags |= DIST_FLAG_STARTED;
            s.StartDate = h.start;
            break;
        case QVXDIST_STATUS_SUCCESS:
            s.Flags |= DIST_FLAG_STARTED | DIST_FLAG_FINISHED;
            s.StartDate = h.start;
            s.EndDate = h.end;
            // The delete takes the identifier from the section, so it has to be queued before the
            // next line clears it. Afterwards the store entry could no longer be named.
            m_doc.RequestQueue.DeleteReserve(&p, s.RequestId);
            s.RequestId = -1;
            Set(save);
            break;
        case QVXDIST_STATUS_CANCELED:
            // Queued before ResetSchedule for the same reason: the reset may clear the identifier
            // the delete needs.
            m_doc.RequestQueue.DeleteReserve(&p, s.RequestId);
            p.ResetSchedule();
            // After a cancel the schedule is still assigned to the panel but no longer requested,
            // so a state of requested steps back to assigned. Other states are left as the reset
            // leaves them.
            if (s.State == SCHEDULE_STATE_REQUESTED) {
                s.State = SCHEDULE_STATE_ASSIGNED;
            }
            Set(save);
            break;
        case QVXDIST_STATUS_ERROR:
            s.Flags |= DIST_FLAG_STARTED | DIST_FLAG_ERROR;
            s.StartDate = h.start;
            s.EndDate = h.end;
            s.Message = h.message;
            m_doc.RequestQueue.DeleteReserve(&p, s.RequestId);
            s.RequestId = -1;
            Set(save);
            break;
        default:
            break;
    }
}

void CDistributionStatus::ApplyDistStatus(CPanelStatus& p, DistKind kind, const Head& h,
                                          bool commandDeletes, int* save) {
    CDistSection& s = SectionOf(p, kind);
    // Stop commands live among the store's commands and ordinary distributions among its
    // interrupts, so the delete must go to the matching kind. The lambda reads s.RequestId when it
    // is called, which is why each case calls it before clearing or resetting the section.
    auto queueDelete = [&] {
        if (commandDeletes) {
            m_doc.RequestQueue.DeleteCommand(&p, s.RequestId);
        } else {
            m_doc.RequestQueue.DeleteInterrupt(&p, s.RequestId);
        }
    };
    switch (h.status) {
        case QVXDIST_STATUS_COMMUNICATING:
        case QVXDIST_STATUS_BOOTING:
            s.Flags |= DIST_FLAG_STARTED;
            s.StartDate = h.start;
            break;
        case QVXDIST_STATUS_SUCCESS:
            s.Flags |= DIST_FLAG_STARTED | DIST_FLAG_FINISHED;
            s.StartDate = h.start;
            s.EndDate = h.end;
            queueDelete();
            s.RequestId = -1;
            Set(save);
            break;
        case QVXDIST_STATUS_CANCELED:
            queueDelete();
            // A canceled request leaves no error and no dates from the record; the whole section
            // of this kind is reset, whereas an error keeps the section and adds its message.
            ResetSection(p, kind);
            Set(save);
            break;
        case QVXDIST_STATUS_ERROR:
            s.Flags |= DIST_FLAG_STARTED | DIST_FLAG_ERROR;
            s.StartDate = h.start;
            s.EndDate = h.end;
            s.Message = h.message;
            queueDelete();
            s.RequestId = -1;
            Set(save);
            break;
        default:
            break;
    }
}

void CDistributionStatus::ApplyWatchResult(CPanelStatus* panel, const QVXDIST_COMMAND_DATA& r,
                                           int* saveWatch, int* saveWatchPull) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    // Chooses the reader for the result. A command whose Kind has a bit of 0x1F800 set, such as
    // 0x800, brings files for a watch; otherwise the panel's own LogRequestItems tell whether it
    // was a log request; what remains is a plain status report. All this comes before the switch
    // below, which resets the watch fields and deletes the retrieved files the readers need.
    const bool ended = Ended(r.Status);
    // The retrieved files first; each reader acts on the statuses it knows.
    if (r.Kind & kFileItems) {
        if (m_collectLogs)
            m_collectLogs(p, r);
        if (ended)
            Set(saveWatch);
    } else if (uint32_t(p.LogRequestItems) & kFileItems) {
        if (m_collectLogs)
            m_collectLogs(p, r);
        if (ended)
            Set(saveWatchPull);
    } else {
        if (m_readWatchResult)
            m_readWatchResult(p, r);
        // A plain report changes just the fields kept in WatchPull.csv, a file that holds pull
        // panels alone, so a push panel needs no save here.
        if (ended && p.IsPull())
            Set(saveWatchPull);
    }

    const Head h = HeadOf(r);
    switch (r.Status) {
        case QVXDIST_STATUS_SUCCESS: {
            p.WatchResultValid = 1;
            p.LastWatchDate = h.end;
            m_doc.RequestQueue.DeleteCommand(&p, p.WatchRequestId);
            // ResetWatch clears the request, but the title, flags and dates of the finished watch
            // are to stay with the panel. They are copied out first and put back after the reset;
            // a field added to the reset that should survive needs the same treatment.
            const std::string title = p.WatchTitle;
            const int watchFlags = p.WatchFlags;
            const os::DateTime requested = p.WatchRequestDate;
            const os::DateTime started = p.WatchStartDate;
            const os::DateTime finished = p.WatchEndDate;
            p.ResetWatch();
            p.WatchTitle = title;
            p.WatchFlags = watchFlags;
            p.WatchRequestDate = requested;
            p.WatchStartDate = started;
            p.WatchEndDate = finished;
            break;
        }
        case QVXDIST_STATUS_CANCELED:
            p.WatchResultValid = 0;
            p.LastWatchDate = os::DateTime::NoDate();
            m_doc.RequestQueue.DeleteCommand(&p, p.WatchRequestId);
            p.ResetWatch();
            break;
        case QVXDIST_STATUS_ERROR:
            p.WatchResultValid = 0;
            p.LastWatchDate = h.end;
            p.WatchState = COMMAND_STATE_FAILED;
            p.WatchMessage = h.message;
            m_doc.RequestQueue.DeleteCommand(&p, p.WatchRequestId);
            p.WatchRequestId = -1;
            // A command can end in error although the viewer did answer. Its report then still
            // counts as valid, so the 0 set above is taken back.
            if (r.ViewerAnswered != 0) {
                p.WatchResultValid = 1;
            }
            break;
        default:
            // A request still running must not reach the deletion below, which would take files
            // away while they are being delivered.
            return;
    }
    // An empty FilesFolder would name the current folder: nothing is deleted.
    if (!p.FilesFolder.empty()) {
        // Names match in any case, as the viewer PC's file system does.
        for (const char* name : kRetrievedFiles) {
            DeleteFilesInFolder(p.FilesFolder, name);
        }
    }
}

void CDistributionStatus::ApplyControlResult(CPanelStatus* panel, const QVXDIST_COMMAND_DATA& r,
                                             int* save) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    const Head h = HeadOf(r);
    switch (r.Status) {
        case QVXDIST_STATUS_SUCCESS:
            p.ControlDate = h.end;
            m_doc.RequestQueue.DeleteCommand(&p, p.ControlRequestId);
            p.ResetControl();
            // Kind 1 or 2 means off or restart only together with command class 3, so both are
            // tested. Other successful commands leave the last report standing.
            if (r.CommandClass == kCommandClassControl &&
                (r.Kind == kControlPcOff || r.Kind == kControlReboot)) {
                // The viewer went down: its last report no longer holds.
                p.WatchResultValid = 0;
                p.SetCaptureImage(0);
                for (std::string* text :
                     {&p.OnAirProgram, &p.CaptureFile, &p.PanelPower, &p.PanelModel,
                      &p.PanelResolution, &p.PanelInput, &p.PanelSignal, &p.PanelStatusText,
                      &p.PanelStatusError, &p.MemoryTotal, &p.CpuUsage, &p.DataFolderTotal,
                      &p.DataFolderFree, &p.SystemInfoText, &p.FileVersion}) {
                    text->clear();
                }
                p.PanelCount = 0;
                p.LastWatchDate = os::DateTime::NoDate();
            }
            break;
        case QVXDIST_STATUS_CANCELED:
            p.ControlDate = os::DateTime::NoDate();
            m_doc.RequestQueue.DeleteCommand(&p, p.ControlRequestId);
            p.ResetControl();
            break;
        case QVXDIST_STATUS_ERROR:
            p.ControlDate = h.end;
            p.ControlState = COMMAND_STATE_FAILED;
            p.ControlMessage = h.message;
            m_doc.RequestQueue.DeleteCommand(&p, p.ControlRequestId);
            p.ControlRequestId = -1;
            break;
        default:
            // Returning here skips the save for a status that has changed nothing.
            return;
    }
    // ControlPull.csv is written for pull panels only, so a change on a push panel gives nothing
    // to save.
    if (p.IsPull()) {
        Set(save);
    }
}

void CDistributionStatus::ApplyScheduleFetchResult(CPanelStatus* panel,
                                                   const QVXDIST_COMMAND_DATA& r, int* save) {
    if (!panel) {
        return;
    }
    CPanelStatus& p = *panel;
    const Head h = HeadOf(r);
    // Ends the request locally even though the store reported success. The exact reason goes to
    // the log while the panel shows the general message; the store entry is deleted and the
    // identifier cleared, so the same result is not tried again.
    auto fail = [&](const std::string& why) {
        theLog().Error("[Status] The schedule fetched from " + p.HostKey + " is not taken: " + why);
        p.DataRequestState = COMMAND_STATE_FAILED;
        p.DataRequestResult.clear();
        m_doc.RequestQueue.DeleteCommand(&p, p.DataRequestId);
        p.DataRequestId = -1;
        p.DataRequestMessage = Message600();
    };
    switch (r.Status) {
        case QVXDIST_STATUS_SUCCESS: {
            // This is a reference to the panel's own field, not a copy, so it must not be used
            // after ResetDataRequest further down.
            const std::string& folder = p.DataRequestFolder;
            // The result folder lies in the work folder; anything else (an empty
            // one names the root) is neither created nor deleted.
            if (!IsPlainlyBelow(folder, m_doc.WorkFolder()) ||
                CreateFolderPath(folder) != os::S_OK ||
                !os::IsPathInsideFolder(folder, m_doc.WorkFolder())) {
                fail("its result folder \"" + folder + "\" is not inside the work folder");
                break;
            }
            // For a push panel the cabinet is already in the result folder. For a pull panel it
            // lies in the viewer's own folder below the status folder, and only the unpacked files
            // go to the result folder.
            std::string source = folder;
            if (p.IsPull()) {
                source = PullFolderOf(m_doc, p);
                if (source.empty()) {
                    fail("its viewer has no folder to fetch from");
                    break;
                }
            }
            const std::string target = os::JoinPath(folder, "schedule");
            // Clears what an earlier fetch unpacked. Otherwise FirstMatch could pick an old
            // Schedule_*.csv whose name sorts before the new one. The work folder is passed along
            // as the root the removal belongs to.
            os::RemoveTree(target, m_doc.WorkFolder());
            CreateFolderPath(target);
            const std::string cabinet = os::JoinPath(source, "Schedule.cab");
            if (os::PathExists(cabinet)) {
                QVXDB_ARCHIVE_HOOK hook = p.XmlPlugin ? p.XmlPlugin->GetOnUnPackage() : nullptr;
                if (QVXDB_ExtractArchive(cabinet.c_str(), target.c_str(), 0, hook)) {
                    p.DataRequestResult = FirstMatch(target, "Schedule_*.csv");
                    p.DataRequestDate = h.end;
                } else {
                    theLog().Error("[Status] " + cabinet + " of " + p.HostKey +
                                   " could not be unpacked");
                }
                // The cabinet is used up whether or not it could be unpacked. Left in place, it
                // could be taken for the answer to the next request.
                std::remove(cabinet.c_str());
            } else {
                // Success without a cabinet means that the panel has no schedule to give: the
                // fetch date is noted and the result left empty, which is not treated as an error.
                p.DataRequestDate = h.end;
                p.DataRequestResult.clear();
            }
            m_doc.RequestQueue.DeleteCommand(&p, p.DataRequestId);
            p.ResetDataRequest();
            break;
        }
        case QVXDIST_STATUS_CANCELED:
            p.DataRequestDate = os::DateTime::NoDate();
            m_doc.RequestQueue.DeleteCommand(&p, p.DataRequestId);
            p.ResetDataRequest();
            break;
        case QVXDIST_STATUS_ERROR:
            p.DataRequestState = COMMAND_STATE_FAILED;
            m_doc.RequestQueue.DeleteCommand(&p, p.DataRequestId);
            p.DataRequestId = -1;
            p.DataRequestMessage = h.message;
            break;
        default:
            return;
    }
    if (p.IsPull()) {
        Set(save);
    }
}

// --- The refresh road ---

void CDistributionStatus::RefreshReserveStatus() {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    for (const auto& p : m_doc.Panels()) {
        if (!p) {
            continue;
        }
        CScheduleSection& s = p->Schedule;
        // Requests that are closed or were never sent are skipped. A success or error applied by
        // ApplyReserveStatus has set the identifier to -1, so the first test already catches it;
        // the flag tests catch sections that hold nothing but the end flag.
        if (s.RequestId == -1 || s.Flags == 0 || s.Flags == DIST_FLAG_FINISHED ||
            s.Flags == DIST_FLAG_ERROR) {
            continue;
        }
        QVXDIST_RESERVE_DATA r{};
        if (FindReserveData(s.RequestId, &r, p.get())) {
            // A record the store knows but whose status lies outside this range leaves the panel
            // as it is; the request is neither applied nor closed as failed.
            if (r.Status >= QVXDIST_STATUS_COMMUNICATING && r.Status <= QVXDIST_STATUS_BOOTING) {
                ApplyReserveStatus(p.get(), r, &flags.schedule);
            }
        } else {
            // CloseAsFailed works on a CDistSection, which the schedule section is not used as
            // here. A temporary one takes the start date in and gives the dates and message back,
            // while the flags are changed directly in the schedule.
            CDistSection closed;
            closed.StartDate = s.StartDate;
            CloseAsFailed(closed, s.Flags);
            s.StartDate = closed.StartDate;
            s.EndDate = closed.EndDate;
            s.Message = closed.Message;
            s.RequestId = -1;
            flags.schedule = 1;
        }
    }
    SaveFlagged(flags);
}

void CDistributionStatus::RefreshInterruptStatus() {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    struct Entry {
        DistKind kind;
        int* save;
    };
    for (const auto& p : m_doc.Panels()) {
        if (!p) {
            continue;
        }
        for (const Entry e :
             {Entry{DistKind::Interrupt, &flags.interrupt}, Entry{DistKind::Telop, &flags.telop},
              Entry{DistKind::Updater, &flags.updater}}) {
            CDistSection& s = SectionOf(*p, e.kind);
            // For interrupt and telop a stop command is left to RefreshCommandStatus, as its
            // identifier would not be found among the interrupts and the section would be closed
            // as failed by mistake. An updater has no stop command, so its file is not tested.
            if (s.RequestId == -1 || s.Flags == 0 || s.Flags == DIST_FLAG_FINISHED ||
                s.Flags == DIST_FLAG_ERROR ||
                (e.kind != DistKind::Updater && IsStopCommandFile(s.File))) {
                continue;
            }
            QVXDIST_INTERRUPT_DATA r{};
            if (FindInterruptData(s.RequestId, &r, p.get())) {
                ApplyDistStatus(*p, e.kind, HeadOf(r), false, e.save);
            } else {
                CloseAsFailed(s, s.Flags);
                *e.save = 1;
            }
        }
    }
    SaveFlagged(flags);
}

void CDistributionStatus::RefreshCommandStatus() {
    CDailyLog::Batch logBatch(theLog());
    SaveFlags flags;
    for (const auto& p : m_doc.Panels()) {
        if (!p) {
            continue;
        }
        CPanelStatus& panel = *p;
        // A request is worth looking up if it has an identifier and its state is neither none nor
        // failed. Only the watch passes true for skipFinished and so also leaves out a finished
        // state; control and schedule fetches are still looked up in that state as long as they
        // hold an identifier.
        auto asked = [](int id, int state, bool skipFinished) {
            return id != -1 && state != COMMAND_STATE_NONE && state != COMMAND_STATE_FAILED &&
                   !(skipFinished && state == COMMAND_STATE_FINISHED);
        };
        if (asked(panel.WatchRequestId, panel.WatchState, true)) {
            QVXDIST_COMMAND_DATA r{};
            if (FindCommandData(panel.WatchRequestId, &r, &panel)) {
                ApplyWatchResult(&panel, r, &flags.watch, &flags.watchPull);
            } else {
                // One moment is taken for both dates, so the failed watch and its report carry the
                // same time.
                const os::DateTime now = os::DateTime::Now();
                panel.WatchResultValid = 0;
                panel.LastWatchDate = now;
                panel.ReportDate = now;
                panel.WatchState = COMMAND_STATE_FAILED;
                // Assigned, not added, so flags left from the running request do not survive. The
                // log request fields are cleared with it, so a later result is not taken for the
                // files of this lost request.
                panel.WatchFlags = DIST_FLAG_REQUESTED | DIST_FLAG_FINISHED | DIST_FLAG_ERROR;
                panel.LogRequestState = 0;
                panel.LogRequestItems = 0;
                panel.WatchMessage = Message600();
                panel.WatchRequestId = -1;
                (panel.IsPull() ? flags.watchPull : flags.watch) = 1;
            }
        }
        if (asked(panel.ControlRequestId, panel.ControlState, false)) {
            QVXDIST_COMMAND_DATA r{};
            if (FindCommandData(panel.ControlRequestId, &r, &panel)) {
                ApplyControlResult(&panel, r, &flags.controlPull);
            } else {
                panel.ControlDate = os::DateTime::Now();
                panel.ControlState = COMMAND_STATE_FAILED;
                panel.ControlMessage = Message600();
                panel.ControlRequestId = -1;
                if (panel.IsPull())
                    flags.controlPull = 1;
            }
        }
        if (asked(panel.DataRequestId, panel.DataRequestState, false)) {
            QVXDIST_COMMAND_DATA r{};
            if (FindCommandData(panel.DataRequestId, &r, &panel)) {
                ApplyScheduleFetchResult(&panel, r, &flags.getCabPull);
            } else {
                panel.DataRequestState = COMMAND_STATE_FAILED;
                panel.DataRequestId = -1;
                panel.DataRequestMessage = Message600();
                if (panel.IsPull())
                    flags.getCabPull = 1;
            }
        }
        struct Stop {
            DistKind kind;
            int* save;
        };
        for (const Stop e :
             {Stop{DistKind::Interrupt, &flags.interrupt}, Stop{DistKind::Telop, &flags.telop}}) {
            CDistSection& s = SectionOf(panel, e.kind);
            // The reverse of the test in RefreshInterruptStatus: here only sections holding a stop
            // command go on, so that the two refreshes together cover each section once.
            if (s.RequestId == -1 || s.Flags == 0 || s.Flags == DIST_FLAG_ERROR ||
                !IsStopCommandFile(s.File)) {
                continue;
            }
            QVXDIST_COMMAND_DATA r{};
            if (FindCommandData(s.RequestId, &r, &panel)) {
                // The true makes an ended stop command queue its delete among the commands, where
                // its identifier belongs, and not among the interrupts.
                ApplyDistStatus(panel, e.kind, HeadOf(r), true, e.save);
            } else {
                CloseAsFailed(s, s.Flags);
                *e.save = 1;
            }
        }
    }
    SaveFlagged(flags);
}

// --- Logged store calls ---

std::string CDistributionStatus::WrapperLine(const char* function, int id,
                                             const CPanelStatus& panel) const {
    // The tree item's name and key are preferred; a panel without an item shows its own host key
    // and an empty name. For request 12 of a pull panel Lobby with key @A1 the line reads
    // "[<12>Call QVXDIST_FindReserveData PULL]Lobby(@A1) ReserveID:12", and the callers add the
    // result.
    const CPanelItem* item = panel.Item();
    const std::string name = item ? item->Name : std::string();
    const std::string key = item ? item->HostKey : panel.HostKey;
    return "[<" + std::to_string(id) + ">Call " + function + " " + SideWord(SideOf(panel)) + "]" +
           name + "(" + key + ") ReserveID:" + std::to_string(id);
}

namespace {

template <typename Record>
int LoggedFind(const std::string& line, const std::function<int(int, int32_t, Record*)>& find,
               int side, int id, Record* record) {
    // A caller that only wants to know whether the entry exists may pass null. The store then
    // writes into this scratch record, from which the status is still logged.
    Record scratch{};
    Record* out = record ? record : &scratch;
    const int found = find ? find(side, id, out) : 0;
    std::string text = line + (found ? " Result:TRUE" : " Result:FALSE");
    if (found) {
        text += std::string(" Status:") + qvxdist::StatusName(out->Status);
    }
    theLog().Trace(text);
    return found;
}

}  // namespace

int CDistributionStatus::FindReserveData(int id, QVXDIST_RESERVE_DATA* record,
                                         CPanelStatus* panel) {
    // Without a panel the side is unknown, so the store is not asked and nothing is logged. The 0
    // looks the same as not found, which the refresh methods take as a lost request; they
    // therefore pass a real panel each time.
    if (!panel) {
        return 0;
    }
    return LoggedFind(WrapperLine("QVXDIST_FindReserveData", id, *panel), m_api.FindReserveData,
                      SideOf(*panel), id, record);
}

int CDistributionStatus::FindInterruptData(int id, QVXDIST_INTERRUPT_DATA* record,
                                           CPanelStatus* panel) {
    if (!panel) {
        return 0;
    }
    return LoggedFind(WrapperLine("QVXDIST_FindInterruptData", id, *panel), m_api.FindInterruptData,
                      SideOf(*panel), id, record);
}

int CDistributionStatus::FindCommandData(int id, QVXDIST_COMMAND_DATA* record,
                                         CPanelStatus* panel) {
    if (!panel) {
        return 0;
    }
    return LoggedFind(WrapperLine("QVXDIST_FindCommandData", id, *panel), m_api.FindCommandData,
                      SideOf(*panel), id, record);
}

int CDistributionStatus::DeleteCommandData(int id, CPanelStatus* panel) {
    if (!panel) {
        return 0;
    }
    // Calls the store at once, unlike the rules above, which put their deletes into the request
    // queue to be sent after the state files are saved. A caller that needs that order must save
    // first.
    const int result = m_api.DeleteCommandData ? m_api.DeleteCommandData(SideOf(*panel), id) : 0;
    theLog().Trace(WrapperLine("QVXDIST_DeleteCommandData", id, *panel) +
                   (result ? " Result:TRUE" : " Result:FALSE"));
    return result;
}
