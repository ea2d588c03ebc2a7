/*
 * Fills and maintains the document model's caches of schedule and timetable records. A load opens
 * a file through the database layer, resolves the files it names, copies what is needed into a new
 * record and closes the handles. The reload methods sit in front of the loads: they keep a cached
 * record unless its ReloadPending flag is set, and read the file when there is none.
 * GetTimetableAt joins both caches, going from a schedule's dated entry to that day's timetable.
 * Records are owned by the cache vectors, so a pointer handed out lasts only until its record is
 * reloaded or deleted.
 */
#include "manager/core/scheduleinfo.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"

namespace {

// The size test guarantees that path[prefix.size()] exists, as the prefix is never longer than the
// folder. An empty folder contains nothing.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size()) {
        return false;
    }
    std::string_view prefix(folder);
    // Trailing slashes are dropped so that "/d/Schedules/" and "/d/Schedules" behave alike. The
    // slash required after the prefix keeps "/d/Schedules2/a" from counting as inside.
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.remove_suffix(1);
    }
    return strncasecmp(path.c_str(), prefix.data(), prefix.size()) == 0 &&
           path[prefix.size()] == '/';
}

// "/a/b/c" gives "/a/b", "/c" gives "/", and a name without a slash gives the current folder.
std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// T is deduced as the array type, so sizeof is the field's full size and a field without a
// terminating zero is not read past its end. Passing a pointer instead would break that bound.
template <typename T>
void CopyText(std::string& out, const T& field) {
    out.assign(field, strnlen(field, sizeof field));
}

// Orders dates as plain numbers: 9 March 2024 becomes 20240309, which is below 20240310.
long DayValue(int y, int m, int d) {
    return long(y) * 10000 + m * 100 + d;
}

// Replaces the range when it is unset or the new value is smaller. Callers negate both values to
// get the latest instead: for days 20240309 and 20240310, -20240310 is smaller, so the later day
// wins. An unset range is recognised by its first element, so current does not matter then.
void TakeEarlier(int (&range)[3], int a, int b, int c, long value, long current) {
    if (range[0] == -1 || value < current) {
        range[0] = a;
        range[1] = b;
        range[2] = c;
    }
}

}  // namespace

// With own folder "/d/Schedules" and referenced folder "/d/Timetables", a schedule
// "/d/Schedules/s" naming "t" leads to "/d/Timetables/t", while "/tmp/s" leads to "/tmp/t".
std::string ResolveReferencedFile(const std::string& namingFile, const std::string& ownFolder,
                                  const std::string& referencedFolder, const std::string& name) {
    const std::string folder =
        StartsWithFolder(namingFile, ownFolder) ? referencedFolder : ParentFolder(namingFile);
    return os::JoinPath(folder, name);
}

void CMarvikDocModel::SetStoreFolders(std::string schedules, std::string timetables,
                                      std::string programs) {
    m_schedulesFolder = std::move(schedules);
    m_timetablesFolder = std::move(timetables);
    m_programsFolder = std::move(programs);
}

// An explicitly set folder wins over the default under the data folder. If neither is known the
// result is empty, and StartsWithFolder then treats no file as lying inside it.
std::string CMarvikDocModel::StoreFolder(const std::string& set, const char* name) const {
    if (!set.empty()) {
        return set;
    }
    const std::string data = DataFolder();
    return data.empty() ? std::string() : os::JoinPath(os::JoinPath(data, "Data"), name);
}

std::string CMarvikDocModel::SchedulesFolder() const {
    return StoreFolder(m_schedulesFolder, "Schedules");
}

std::string CMarvikDocModel::TimetablesFolder() const {
    return StoreFolder(m_timetablesFolder, "Timetables");
}

std::string CMarvikDocModel::ProgramsFolder() const {
    return StoreFolder(m_programsFolder, "Programs");
}

// Returns 0 with nothing cached when the schedule itself cannot be read. A day that cannot be
// resolved also makes the result 0, but the record is still stored with its other days, so 0 does
// not prove that the cache is unchanged. It adds without looking for an existing record;
// ReloadScheduleInfo does that.
int CMarvikDocModel::LoadScheduleInfo(const std::string& path) {
    if (!os::PathExists(path)) {
        return 0;
    }
    const QVXDB_HANDLE schedule = QVXDB_OpenSchedule(path.c_str());
    if (schedule == 0) {
        return 0;
    }
    QVXDB_SCHEDULE_INFO record{};
    if (!QVXDB_GetScheduleInfo(schedule, &record)) {
        QVXDB_CloseSchedule(schedule);
        return 0;
    }
    auto info = std::make_unique<CScheduleInfo>();
    CopyText(info->Path, record.Path);
    CopyText(info->Name, record.Name);
    int result = 1;
    const std::string schedules = SchedulesFolder();
    const std::string timetables = TimetablesFolder();
    const int count = QVXDB_GetScheduleDayCount(schedule);
    for (int i = 0; i < count; ++i) {
        QVXDB_SCHEDULE_DAY day{};
        if (!QVXDB_GetScheduleDay(schedule, i, &day)) {
            result = 0;
            continue;
        }
        std::string file;
        CopyText(file, day.TimetableFile);
        // The name has to be a bare file name, because it is joined to a folder chosen here.
        if (!os::IsBareFileName(file)) {
            result = 0;
            continue;
        }
        const std::string timetablePath =
            ResolveReferencedFile(info->Path, schedules, timetables, file);
        if (!os::PathExists(timetablePath)) {
            result = 0;
            continue;
        }
        const QVXDB_HANDLE timetable = QVXDB_OpenTimetableRef(timetablePath.c_str());
        if (timetable == 0) {
            result = 0;
            continue;
        }
        QVXDB_TIMETABLE_INFO tt{};
        const int described = QVXDB_GetTimetableInfo(timetable, &tt);
        // Closed before the result is examined, so the skip below leaves no handle open.
        QVXDB_CloseTimetable(timetable);
        if (!described) {
            result = 0;
            continue;
        }
        CScheduleDayEntry entry;
        CopyText(entry.TimetablePath, tt.Path);
        CopyText(entry.TimetableName, tt.Name);
        entry.TimetableTag = tt.Tag;
        entry.Year = day.Year;
        entry.Month = day.Month;
        entry.Day = day.Day;
        entry.IsDefault = day.IsDefault ? 1 : 0;
        // The default entry is kept in Days but must not widen the date range.
        if (!entry.IsDefault) {
            const long value = DayValue(day.Year, day.Month, day.Day);
            TakeEarlier(info->FirstDate, day.Year, day.Month, day.Day, value,
                        DayValue(info->FirstDate[0], info->FirstDate[1], info->FirstDate[2]));
            // Both values are negated so that TakeEarlier picks the latest date.
            TakeEarlier(info->LastDate, day.Year, day.Month, day.Day, -value,
                        -DayValue(info->LastDate[0], info->LastDate[1], info->LastDate[2]));
        }
        info->Days.push_back(std::move(entry));
    }
    ScheduleInfos.push_back(std::move(info));
    QVXDB_CloseSchedule(schedule);
    return result;
}

// Unlike LoadScheduleInfo, it returns 1 once the timetable itself was read, even if items were
// skipped. Callers cannot tell from the result whether Items is complete.
int CMarvikDocModel::LoadTimetableInfo(const std::string& path) {
    const QVXDB_HANDLE timetable = QVXDB_OpenTimetable(path.c_str());
    if (timetable == 0) {
        return 0;
    }
    QVXDB_TIMETABLE_INFO record{};
    if (!QVXDB_GetTimetableInfo(timetable, &record)) {
        QVXDB_CloseTimetable(timetable);
        return 0;
    }
    auto info = std::make_unique<CTimetableInfo>();
    CopyText(info->Name, record.Name);
    CopyText(info->Path, record.Path);
    info->Tag = record.Tag;
    const std::string timetables = TimetablesFolder();
    const std::string programs = ProgramsFolder();
    const int count = QVXDB_GetTimetableItemCount(timetable);
    for (int i = 0; i < count; ++i) {
        QVXDB_TIMETABLE_ITEM item{};
        // Command items are passed over, so they neither appear in Items nor affect the earliest
        // start and latest end.
        if (!QVXDB_GetTimetableItem(timetable, i, &item) || item.Kind == QVXDB_ITEM_COMMAND) {
            continue;
        }
        std::string file;
        CopyText(file, item.ProgramFile);
        if (!os::IsBareFileName(file)) {
            continue;
        }
        const std::string programPath =
            ResolveReferencedFile(info->Path, timetables, programs, file);
        if (!os::PathExists(programPath)) {
            continue;
        }
        const QVXDB_HANDLE program = QVXDB_OpenProgramRef(programPath.c_str());
        if (program == 0) {
            continue;
        }
        QVXDB_PROGRAM_INFO pi{};
        const int described = QVXDB_GetProgramInfo(program, &pi);
        QVXDB_CloseProgram(program);
        if (!described) {
            continue;  // a stale or empty record would name no real program
        }
        CTimetableItem entry;
        CopyText(entry.ProgramName, pi.Name);
        CopyText(entry.ProgramPath, pi.Path);
        entry.ProgramTag = pi.Tag;
        entry.StartHour = item.StartHour;
        entry.StartMinute = item.StartMinute;
        entry.StartSecond = item.StartSecond;
        entry.EndHour = item.EndHour;
        entry.EndMinute = item.EndMinute;
        entry.EndSecond = item.EndSecond;
        // Seconds since midnight, used only for comparison. An end of 23:30:00 is 84600 and one of
        // 22:00:00 is 79200; negated, -84600 is the smaller, so 23:30:00 becomes the latest end.
        const long start = item.StartHour * 3600L + item.StartMinute * 60 + item.StartSecond;
        const long end = item.EndHour * 3600L + item.EndMinute * 60 + item.EndSecond;
        const int(&es)[3] = info->EarliestStart;
        const int(&le)[3] = info->LatestEnd;
        TakeEarlier(info->EarliestStart, item.StartHour, item.StartMinute, item.StartSecond, start,
                    es[0] * 3600L + es[1] * 60 + es[2]);
        TakeEarlier(info->LatestEnd, item.EndHour, item.EndMinute, item.EndSecond, -end,
                    -(le[0] * 3600L + le[1] * 60 + le[2]));
        info->Items.push_back(std::move(entry));
    }
    TimetableInfos.push_back(std::move(info));
    QVXDB_CloseTimetable(timetable);
    return 1;
}

// Erases at most one matching record and then reads the file anew. If that read fails early, the
// old record is already gone. The path must not refer to a string inside the cached record, since
// the erase destroys it before the load uses it.
int CMarvikDocModel::ReloadScheduleInfo(const std::string& path) {
    for (auto it = ScheduleInfos.begin(); it != ScheduleInfos.end(); ++it) {
        if (strcasecmp((*it)->Path.c_str(), path.c_str()) != 0) {
            continue;
        }
        if (!(*it)->ReloadPending) {
            return 1;
        }
        ScheduleInfos.erase(it);
        break;
    }
    return LoadScheduleInfo(path);
}

// Returns 1 without touching the disk while a cached record is not flagged. The path must outlive
// the erase here too, so callers pass a copy.
int CMarvikDocModel::ReloadTimetableInfo(const std::string& path) {
    for (auto it = TimetableInfos.begin(); it != TimetableInfos.end(); ++it) {
        if ((*it)->Path != path) {
            continue;
        }
        if (!(*it)->ReloadPending) {
            return 1;
        }
        TimetableInfos.erase(it);
        break;
    }
    return LoadTimetableInfo(path);
}

void CMarvikDocModel::ReloadAllScheduleInfos() {
    // Walks backwards because a reload removes a record and appends its replacement at the end,
    // which leaves the lower indexes in place. Records A, B, C end up in the order C, B, A.
    for (size_t i = ScheduleInfos.size(); i-- > 0;) {
        if (i >= ScheduleInfos.size()) {
            continue;
        }
        ScheduleInfos[i]->ReloadPending = 1;
        // A copy, because the reload destroys the record that holds the original.
        const std::string path = ScheduleInfos[i]->Path;
        ReloadScheduleInfo(path);
    }
}

void CMarvikDocModel::ReloadAllTimetableInfos() {
    for (size_t i = TimetableInfos.size(); i-- > 0;) {
        if (i >= TimetableInfos.size()) {
            continue;
        }
        TimetableInfos[i]->ReloadPending = 1;
        const std::string path = TimetableInfos[i]->Path;
        ReloadTimetableInfo(path);
    }
}

void CMarvikDocModel::DropMissingAssignments() {
    const auto gone = [](const std::string& file) {
        // An empty name means nothing is assigned, so it does not count as missing.
        return !file.empty() && !os::PathExists(file);
    };
    for (const auto& panel : m_panels) {
        CPanelStatus& p = *panel;
        if (p.Schedule.State == SCHEDULE_STATE_ASSIGNED && gone(p.Schedule.File)) {
            p.Schedule.File.clear();
            p.Schedule.Name.clear();
            p.Schedule.State = SCHEDULE_STATE_NONE;
        }
        for (CDistSection* s : {&p.Interrupt, &p.Telop}) {
            // A stop command is kept even though no such file exists on disk. A section with any
            // flag set is left alone.
            if (s->Flags == 0 && gone(s->File) && !IsStopCommandFile(s->File)) {
                s->File.clear();
                s->Name.clear();
            }
        }
        if (p.Updater.Flags == 0 && gone(p.Updater.File)) {
            p.Updater.File.clear();
            p.Updater.Name.clear();
            // The kind describes the file just cleared, so it is reset along with it.
            p.UpdaterKind = 0;
        }
    }
}

CScheduleInfo* CMarvikDocModel::FindScheduleInfo(const std::string& path) const {
    for (const auto& info : ScheduleInfos) {
        if (info->Path == path) {
            return info.get();
        }
    }
    return nullptr;
}

CTimetableInfo* CMarvikDocModel::FindTimetableInfo(const std::string& path) const {
    for (const auto& info : TimetableInfos) {
        if (info->Path == path) {
            return info.get();
        }
    }
    return nullptr;
}

// Finds only days with a dated entry of their own; the default entry is never used as a fallback.
// The result is null when the schedule is not cached, no entry matches or the timetable cannot be
// loaded.
CTimetableInfo* CMarvikDocModel::GetTimetableAt(const std::string& schedulePath,
                                                const os::DateTime& date) {
    const CScheduleInfo* info = FindScheduleInfo(schedulePath);
    if (!info || info->Days.empty()) {
        return nullptr;
    }
    // An invalid date becomes -1 in all three parts, which matches no real calendar day.
    const int year = date.IsValid() ? date.Year() : -1;
    const int month = date.IsValid() ? date.Month() : -1;
    const int day = date.IsValid() ? date.Day() : -1;
    for (const CScheduleDayEntry& entry : info->Days) {
        if (entry.IsDefault || entry.Year != year || entry.Month != month || entry.Day != day) {
            continue;
        }
        const std::string timetablePath = entry.TimetablePath;  // the reload may move records
        // Loads the timetable on first use, re-reads it when flagged, and otherwise leaves the
        // cached one. The lookup below then reports the outcome, so the return value is not
        // needed.
        ReloadTimetableInfo(timetablePath);
        return FindTimetableInfo(timetablePath);
    }
    return nullptr;
}

void CMarvikDocModel::DeleteAllScheduleInfos() {
    ScheduleInfos.clear();
}

void CMarvikDocModel::DeleteAllTimetableInfos() {
    TimetableInfos.clear();
}

// Empties the panels, both record caches and the built packages, so pointers obtained earlier from
// the Find methods are no longer valid.
void CMarvikDocModel::FreeAllData() {
    DeleteAllPanels();
    DeleteAllScheduleInfos();
    DeleteAllTimetableInfos();
    BuiltSchedulePackages.Clear();
    BuiltInterruptPackages.Clear();
    BuiltTelopPackages.Clear();
    BuiltUpdaterPackages.Clear();
}
