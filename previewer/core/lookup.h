// Which program a downloaded schedule plays at the preview time. The
// schedule gives a timetable per day (a dated entry, else the default
// entry); the timetable gives programs per time range. The choice is made by
// two plain functions over plain records, so it is tested without files;
// FindPreviewProgram reads the records through the database layer and
// reports each failure to the operator.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "shared/prompt.h"

struct ScheduleDayRecord {
    bool readable = true;  // an entry that could not be read is passed over
    int year = 0;
    int month = 0;
    int day = 0;
    bool isDefault = false;
    std::string timetableFile;
};

struct TimetableItemRecord {
    bool readable = true;
    int startHour = 0, startMinute = 0, startSecond = 0;
    int endHour = 0, endMinute = 0, endSecond = 0;  // 24:00:00 ends the day
    std::string programFile;
};

// The entry dated on the preview date (the first one), else the last default
// entry; -1 when there is neither.
int ChooseScheduleDay(const std::vector<ScheduleDayRecord>& days, int year, int month, int day);

// The first item with start <= previewTime < end, both taken on the preview
// time's local date; an end of 24:00:00 counts as 23:59:59, so the day's last
// second is never covered. -1 when none covers it.
int ChooseTimetableItem(const std::vector<TimetableItemRecord>& items, time_t previewTime);

// A name that stays in the folder it is joined to: not empty, not "." or
// "..", no '/' or '\'.
bool IsPlainFileName(const std::string& name);

// Message numbers of the lookup (their texts are in lookup.cpp).
constexpr int IDS_SCHEDULE_NOT_FOUND = 107;
constexpr int IDS_SCHEDULE_OPEN_FAILED = 108;
constexpr int IDS_NO_PROGRAM = 109;
constexpr int IDS_NO_TIMETABLE = 110;
constexpr int IDS_TIMETABLE_OPEN_FAILED = 111;

// The program file the schedule in the cache sub-folder plays at
// previewTime: "<folder>/<program name>". Each failure is reported through
// the prompt; a folder without exactly one schedule is removed, so the next
// preview downloads the package again.
bool FindPreviewProgram(const std::string& cacheSubFolder, time_t previewTime,
                        prompt::Prompt& prompt, std::string& programPath);
