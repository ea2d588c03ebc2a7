/*
 * Works out which program file plays at a given time, from a schedule unpacked into a cache
 * sub-folder. FindPreviewProgram drives the work: it copies the schedule's days into records,
 * picks one, opens the timetable that day names, copies its items and picks one of those. Both
 * picks are made after the handle the records came from is closed, since the records own their
 * strings. A failing step asks the prompt once and returns false, and the output path is written
 * only at the end.
 */
#include "previewer/core/lookup.h"

#include <cstring>

#include "os/datetime.h"
#include "os/fileio.h"
#include "previewer/core/cache.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"

namespace {

void Report(prompt::Prompt& prompt, int id, const char* text, std::vector<std::string> args = {}) {
    prompt::Request request{id, text, std::move(args)};
    request.icon = prompt::Icon::Warning;
    prompt.Ask(request);
}

// A failed read still gives a record, marked unreadable, so that a record's position in the list
// stays equal to the entry's index.
ScheduleDayRecord ReadDay(QVXDB_HANDLE schedule, int index) {
    QVXDB_SCHEDULE_DAY day{};
    ScheduleDayRecord record;
    record.readable = QVXDB_GetScheduleDay(schedule, index, &day) != 0;
    record.year = day.Year;
    record.month = day.Month;
    record.day = day.Day;
    record.isDefault = day.IsDefault != 0;
    // The length is bounded by the array, so a name that fills the whole field without a
    // terminating null is read to its last byte and not beyond.
    record.timetableFile =
        std::string(day.TimetableFile, strnlen(day.TimetableFile, sizeof day.TimetableFile));
    return record;
}

TimetableItemRecord ReadItem(QVXDB_HANDLE timetable, int index) {
    QVXDB_TIMETABLE_ITEM item{};
    TimetableItemRecord record;
    record.readable = QVXDB_GetTimetableItem(timetable, index, &item) != 0;
    record.startHour = item.StartHour;
    record.startMinute = item.StartMinute;
    record.startSecond = item.StartSecond;
    record.endHour = item.EndHour;
    record.endMinute = item.EndMinute;
    record.endSecond = item.EndSecond;
    record.programFile =
        std::string(item.ProgramFile, strnlen(item.ProgramFile, sizeof item.ProgramFile));
    return record;
}

}  // namespace

// A dated match returns at once while a default is only remembered, so defaults may stand before
// or after the dated entries. With a default at 0, 3 May at 1 and another default at 2, asking for
// 3 May gives 1 and 4 May gives 2.
int ChooseScheduleDay(const std::vector<ScheduleDayRecord>& days, int year, int month, int day) {
    int fallback = -1;
    for (size_t i = 0; i < days.size(); ++i) {
        const ScheduleDayRecord& d = days[i];
        if (!d.readable) {
            continue;
        }
        if (d.isDefault) {
            fallback = int(i);
        } else if (d.year == year && d.month == month && d.day == day) {
            return int(i);
        }
    }
    return fallback;
}

// An item whose end is not later than its start covers nothing, because both times are put on the
// same date: 22:00:00 to 02:00:00 does not run past midnight.
int ChooseTimetableItem(const std::vector<TimetableItemRecord>& items, time_t previewTime) {
    os::DateTime date = os::DateTime::FromTimeT(previewTime);
    for (size_t i = 0; i < items.size(); ++i) {
        const TimetableItemRecord& item = items[i];
        if (!item.readable) {
            continue;
        }
        os::DateTime start(date.Year(), date.Month(), date.Day(), item.startHour, item.startMinute,
                           item.startSecond);
        bool endOfDay = item.endHour == 24 && item.endMinute == 0 && item.endSecond == 0;
        os::DateTime end = endOfDay
                               ? os::DateTime(date.Year(), date.Month(), date.Day(), 23, 59, 59)
                               : os::DateTime(date.Year(), date.Month(), date.Day(), item.endHour,
                                              item.endMinute, item.endSecond);
        if (!start.IsValid() || !end.IsValid()) {
            continue;  // a time that is no time of day covers nothing
        }
        if (start.ToTimeT() <= previewTime && previewTime < end.ToTimeT()) {
            return int(i);
        }
    }
    return -1;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

bool FindPreviewProgram(const std::string& cacheSubFolder, time_t previewTime,
                        prompt::Prompt& prompt, std::string& programPath) {
    QVXDB_SCHEDULE_INFO info{};
    if (QVXDB_EnumSchedules(cacheSubFolder.c_str(), &info, 1) != 1) {
        Report(prompt, IDS_SCHEDULE_NOT_FOUND, "Schedule file is not found. - %s",
               {cacheSubFolder});
        DeleteFolderTree(cacheSubFolder);
        return false;
    }
    const std::string schedulePath = std::string(info.Path, strnlen(info.Path, sizeof info.Path));
    QVXDB_HANDLE schedule = QVXDB_OpenSchedule(schedulePath.c_str());
    if (!schedule) {
        Report(prompt, IDS_SCHEDULE_OPEN_FAILED, "Failed to open the schedule. - %s",
               {schedulePath});
        return false;
    }
    std::vector<ScheduleDayRecord> days;
    int dayCount = QVXDB_GetScheduleDayCount(schedule);
    for (int i = 0; i < dayCount; ++i) {
        days.push_back(ReadDay(schedule, i));
    }
    // Nothing returns between opening the handle and this close, so the early returns further down
    // have no schedule handle to release.
    QVXDB_CloseSchedule(schedule);
    os::DateTime date = os::DateTime::FromTimeT(previewTime);
    int chosen = ChooseScheduleDay(days, date.Year(), date.Month(), date.Day());
    if (chosen < 0) {
        Report(prompt, IDS_NO_TIMETABLE, "There is no relevant timetable.");
        return false;
    }

    std::string folder = schedulePath.substr(0, schedulePath.rfind('/'));
    const std::string& timetableFile = days[size_t(chosen)].timetableFile;
    std::string timetablePath = os::JoinPath(folder, timetableFile);
    // The name comes from the schedule's data, so one that could lead out of the folder is not
    // opened. It shares the failure path of a timetable that does not open.
    QVXDB_HANDLE timetable =
        IsPlainFileName(timetableFile) ? QVXDB_OpenTimetable(timetablePath.c_str()) : 0;
    if (!timetable) {
        Report(prompt, IDS_TIMETABLE_OPEN_FAILED, "Failed to open the timetable. - %s",
               {timetablePath});
        return false;
    }
    QVXDB_TIMETABLE_INFO timetableInfo{};
    QVXDB_GetTimetableInfo(timetable, &timetableInfo);
    std::vector<TimetableItemRecord> items;
    int itemCount = QVXDB_GetTimetableItemCount(timetable);
    for (int i = 0; i < itemCount; ++i) {
        items.push_back(ReadItem(timetable, i));
    }
    QVXDB_CloseTimetable(timetable);

    int item = ChooseTimetableItem(items, previewTime);
    std::string path;
    if (item >= 0 && IsPlainFileName(items[size_t(item)].programFile)) {
        path = os::JoinPath(cacheSubFolder, items[size_t(item)].programFile);
    }
    // An empty path stands for no covering item or for a program name that is not plain; a path
    // longer than kCachePathLimit gets the same message.
    if (path.empty() || path.size() > kCachePathLimit) {
        Report(prompt, IDS_NO_PROGRAM, "There is no relevant program.");
        return false;
    }
    programPath = path;
    return true;
}
