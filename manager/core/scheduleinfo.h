// What the database layer says about schedule and timetable files, cached
// by the document model: per schedule its dated day entries with each day's
// timetable, per timetable its program items. Records are read on first use
// and read again when flagged (ReloadPending), so a file changed on disk is
// picked up at the next refresh.
#pragma once

#include <string>
#include <vector>

struct CScheduleDayEntry {
    std::string TimetablePath;
    std::string TimetableName;
    int TimetableTag = 0;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    // The entry for days without their own: its date means nothing, so it is
    // left out of the schedule's range and never matches a day.
    int IsDefault = 0;
};

struct CScheduleInfo {
    std::string Path;  // the key
    std::string Name;
    std::vector<CScheduleDayEntry> Days;  // in the schedule's order
    int FirstDate[3] = {-1, -1, -1};      // year, month, day; -1 while none
    int LastDate[3] = {-1, -1, -1};
    int ReloadPending = 0;
};

struct CTimetableItem {
    std::string ProgramName;
    std::string ProgramPath;
    int ProgramTag = 0;
    int StartHour = 0;
    int StartMinute = 0;
    int StartSecond = 0;
    int EndHour = 0;
    int EndMinute = 0;
    int EndSecond = 0;
};

struct CTimetableInfo {
    int Tag = 0;
    std::string Path;  // the key
    std::string Name;
    std::vector<CTimetableItem> Items;    // in the timetable's order
    int EarliestStart[3] = {-1, -1, -1};  // hour, minute, second; -1 while none
    int LatestEnd[3] = {-1, -1, -1};
    int ReloadPending = 0;
};

// The folder a file named inside a schedule (timetable) is looked for in: the
// suite's timetables (programs) folder when the naming file lies inside the
// suite's schedules (timetables) folder, else the naming file's own folder.
// "Inside" means the folder's text (any letter case) followed by '/'.
std::string ResolveReferencedFile(const std::string& namingFile, const std::string& ownFolder,
                                  const std::string& referencedFolder, const std::string& name);
