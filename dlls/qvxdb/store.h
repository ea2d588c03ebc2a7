// The schedule, timetable, program and interrupt-list files in memory, and
// their readers and writers (formats in FORMAT.md).
#pragma once

#include <string>
#include <vector>

#include "qvxdb/internal.h"

namespace qvxdb {

constexpr const char* kScheduleMagic = "LUMELLE SCHEDULE";
constexpr const char* kTimetableMagic = "LUMELLE TIMETABLE";
constexpr const char* kProgramMagic = "LUMELLE PROGRAM";
constexpr const char* kInterruptMagic = "LUMELLE INTERRUPT LIST";
constexpr int kFormatVersion = 1;

struct ScheduleFile {
    std::string path;  // absolute
    std::string name;
    int32_t value = 0;
    std::vector<QVXDB_SCHEDULE_DAY> days;
};

struct TimetableFile {
    std::string path;
    std::string name;
    int32_t tag = 0;
    std::vector<QVXDB_TIMETABLE_ITEM> items;
};

// Play item types: a content file (copied into packages); any other type
// carries its data text as it is.
constexpr int32_t kPlayFile = 1;

struct PlayItem {
    int32_t type = kPlayFile;
    std::string dataPath;  // a file: relative to the program's folder, or absolute
};

struct Pane {
    int32_t enable = 1, x = 0, y = 0, w = 0, h = 0, mute = 0;
    std::vector<PlayItem> items;
};

struct ProgramFile {
    std::string path;
    std::string name;
    int32_t tag = 0;
    uint32_t playTime = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::string thumbnail;  // relative to the program's folder; may be empty
    std::vector<Pane> panes;
};

struct InterruptListFile {
    std::vector<QVXDB_INTERRUPT_ITEM> items;
};

// Readers: false with a reason in error (the caller reports it).
bool ReadSchedule(const std::string& path, ScheduleFile& out, std::string& error);
bool ReadTimetable(const std::string& path, TimetableFile& out, std::string& error);
bool ReadProgram(const std::string& path, ProgramFile& out, std::string& error);
bool ReadInterruptList(const std::string& path, InterruptListFile& out, std::string& error);

// Writers give the file's text.
std::string FormatSchedule(const ScheduleFile& s);
std::string FormatTimetable(const TimetableFile& t);
std::string FormatProgram(const ProgramFile& p);
std::string FormatInterruptList(const InterruptListFile& l);

// An item's start and end, each hours, minutes, seconds.
void SetItemSpan(QVXDB_TIMETABLE_ITEM& item, const int32_t* start, const int32_t* end);

// True when the file's first line is the given magic (cheap sniff).
bool HasMagic(const std::string& path, const char* magic);

// A content path of a program is safe when absolute, or relative without
// "..", "." or empty components.
bool IsSafeRelativePath(const std::string& path);

}  // namespace qvxdb
