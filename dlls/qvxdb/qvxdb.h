// The suite's database layer: the panel, group and reservation tables, the
// schedule, timetable and program stores, package building and unpacking,
// and the XML descriptions for plug-ins.
//
// Calling protocol shared by every program of the suite:
// - records are caller-owned fixed-size buffers; text fields are UTF-8,
//   zero-terminated and cut at width - 1 bytes on a character boundary;
// - a handle is an opaque 32-bit value, 0 on failure;
// - results are nonzero for success, indexes negative when not found;
// - after a failure QVXDB_GetLastErrorMessage gives the reason (per thread),
//   and the reason also goes to the program's log (os::LogError);
// - every call works without QVXDB_Initialize;
// - a table lives in the file at the path it is opened from and saved to,
//   replaced atomically, so readers that take no lock never see half a file.
// - on an open table, finds, the group tree walk and appends take about
//   constant time, and deletions time logarithmic in the table's size; a
//   replacement takes about constant time when it keeps the row's indexed
//   values (host key, MAC, group, parent or reservation ID), or moves the
//   row to a value few rows share. A row moved into the middle of a value
//   that many rows share (empty host keys, one MAC, one reservation ID) is
//   placed in table order by walking that value's rows from both ends, up to
//   half of them: changing each of 64,000 such rows and back costs about
//   1.6 s. A loop that reads or replaces every row without such moves is
//   linear or close to it; the first find of a kind, and an insert before
//   the last row, cost a pass over the table.
//
// File formats: dlls/qvxdb/FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/datetime.h"

using QVXDB_HANDLE = uint32_t;

// ---------------------------------------------------------------------------
// Records

// A registered panel (viewer PC or plug-in terminal).
struct QVXDB_HOST_DATA {
    uint32_t GroupId;  // 0 = top level
    char Name[256];
    char HostKey[32];     // unique without regard to ASCII case
    char MacAddress[16];  // 12 characters or empty
    char FtpUser[32];
    char FtpPassword[32];
    uint32_t FtpPort;
    uint32_t Reserved;      // written 0 by the manager; passed on as "next"
    uint32_t PowerControl;  // 1 daily on/off, 2 on at scheduler start
    uint32_t PowerOnHour;
    uint32_t PowerOnMinute;
    uint32_t PowerOnSecond;
    uint32_t PowerOffHour;
    uint32_t PowerOffMinute;
    uint32_t PowerOffSecond;
    char Comment1[256];
    char Comment2[256];
    char Comment3[256];
    char PluginId[32];  // "", "PC-HTTP-PULL" or a plug-in ID
    char Custom1[256];
    char Custom2[256];
    uint32_t ClockSync;
    uint32_t ClockSyncHour;
    uint32_t ClockSyncMinute;
    uint32_t ClockSyncSecond;
};
static_assert(sizeof(QVXDB_HOST_DATA) == 1736);
static_assert(offsetof(QVXDB_HOST_DATA, Name) == 4);
static_assert(offsetof(QVXDB_HOST_DATA, HostKey) == 260);
static_assert(offsetof(QVXDB_HOST_DATA, MacAddress) == 292);
static_assert(offsetof(QVXDB_HOST_DATA, FtpUser) == 308);
static_assert(offsetof(QVXDB_HOST_DATA, FtpPassword) == 340);
static_assert(offsetof(QVXDB_HOST_DATA, FtpPort) == 372);
static_assert(offsetof(QVXDB_HOST_DATA, Reserved) == 376);
static_assert(offsetof(QVXDB_HOST_DATA, PowerControl) == 380);
static_assert(offsetof(QVXDB_HOST_DATA, PowerOnHour) == 384);
static_assert(offsetof(QVXDB_HOST_DATA, PowerOffHour) == 396);
static_assert(offsetof(QVXDB_HOST_DATA, PowerOffSecond) == 404);
static_assert(offsetof(QVXDB_HOST_DATA, Comment1) == 408);
static_assert(offsetof(QVXDB_HOST_DATA, Comment2) == 664);
static_assert(offsetof(QVXDB_HOST_DATA, Comment3) == 920);
static_assert(offsetof(QVXDB_HOST_DATA, PluginId) == 1176);
static_assert(offsetof(QVXDB_HOST_DATA, Custom1) == 1208);
static_assert(offsetof(QVXDB_HOST_DATA, Custom2) == 1464);
static_assert(offsetof(QVXDB_HOST_DATA, ClockSync) == 1720);
static_assert(offsetof(QVXDB_HOST_DATA, ClockSyncHour) == 1724);
static_assert(offsetof(QVXDB_HOST_DATA, ClockSyncMinute) == 1728);
static_assert(offsetof(QVXDB_HOST_DATA, ClockSyncSecond) == 1732);

// A group of panels; groups form a tree through ParentId.
struct QVXDB_GROUP_DATA {
    uint32_t GroupId;  // assigned by QVXDB_InsertGroup, never 0 when stored
    char Name[256];
    uint32_t ParentId;  // 0 = top level
};
static_assert(sizeof(QVXDB_GROUP_DATA) == 264);
static_assert(offsetof(QVXDB_GROUP_DATA, Name) == 4);
static_assert(offsetof(QVXDB_GROUP_DATA, ParentId) == 260);

// One reservation of the reservation scheduler (Reserve.csv).
struct QVXDB_RESERVE_DATA {
    int32_t Id;  // assigned by QVXDB_InsertReserve when 0
    char Title[256];
    char Path[520];  // a package file, or a folder holding one schedule
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t PowerOnFirst;
    int32_t PowerOffAfter;
    char Host[32];         // target host key
    int32_t ScheduleFlag;  // nonzero: Path is a schedule folder
};
static_assert(sizeof(QVXDB_RESERVE_DATA) == 848);
static_assert(offsetof(QVXDB_RESERVE_DATA, Title) == 4);
static_assert(offsetof(QVXDB_RESERVE_DATA, Path) == 260);
static_assert(offsetof(QVXDB_RESERVE_DATA, Year) == 780);
static_assert(offsetof(QVXDB_RESERVE_DATA, Second) == 800);
static_assert(offsetof(QVXDB_RESERVE_DATA, PowerOnFirst) == 804);
static_assert(offsetof(QVXDB_RESERVE_DATA, PowerOffAfter) == 808);
static_assert(offsetof(QVXDB_RESERVE_DATA, Host) == 812);
static_assert(offsetof(QVXDB_RESERVE_DATA, ScheduleFlag) == 844);

struct QVXDB_SCHEDULE_INFO {
    char Path[520];
    os::FileTime LastWriteTime;  // UTC
    char Name[256];
};
static_assert(sizeof(QVXDB_SCHEDULE_INFO) == 784);
static_assert(offsetof(QVXDB_SCHEDULE_INFO, LastWriteTime) == 520);
static_assert(offsetof(QVXDB_SCHEDULE_INFO, Name) == 528);

struct QVXDB_TIMETABLE_INFO {
    char Path[520];
    os::FileTime LastWriteTime;  // not read by the suite; filled anyway
    char Name[256];
    int32_t Tag;
};
static_assert(sizeof(QVXDB_TIMETABLE_INFO) == 788);
static_assert(offsetof(QVXDB_TIMETABLE_INFO, Name) == 528);
static_assert(offsetof(QVXDB_TIMETABLE_INFO, Tag) == 784);

struct QVXDB_PROGRAM_INFO {
    char Path[520];
    os::FileTime LastWriteTime;  // UTC
    char Name[256];
    int32_t Tag;
    uint8_t Reserved1[16];
    uint32_t PlayTime;  // seconds
    uint8_t Reserved2[4];
};
static_assert(sizeof(QVXDB_PROGRAM_INFO) == 812);
static_assert(offsetof(QVXDB_PROGRAM_INFO, LastWriteTime) == 520);
static_assert(offsetof(QVXDB_PROGRAM_INFO, Name) == 528);
static_assert(offsetof(QVXDB_PROGRAM_INFO, Tag) == 784);
static_assert(offsetof(QVXDB_PROGRAM_INFO, PlayTime) == 804);

struct QVXDB_SCHEDULE_DAY {
    int32_t Year;
    int32_t Month;
    int32_t Day;
    char TimetableFile[520];  // a file name, never a path
    int32_t IsDefault;        // nonzero: the entry for days without their own
};
static_assert(sizeof(QVXDB_SCHEDULE_DAY) == 536);
static_assert(offsetof(QVXDB_SCHEDULE_DAY, TimetableFile) == 12);
static_assert(offsetof(QVXDB_SCHEDULE_DAY, IsDefault) == 532);

// Item kinds of a timetable.
constexpr int32_t QVXDB_ITEM_PROGRAM = 0;
constexpr int32_t QVXDB_ITEM_COMMAND = 1;  // ProgramFile holds the control code ("2" on, "3" off)

struct QVXDB_TIMETABLE_ITEM {
    int32_t StartHour;
    int32_t StartMinute;
    int32_t StartSecond;
    int32_t EndHour;  // 24:00:00 is the end of the day
    int32_t EndMinute;
    int32_t EndSecond;
    int32_t Kind;
    char ProgramFile[520];  // a file name, never a path
    uint8_t Reserved[260];
};
static_assert(sizeof(QVXDB_TIMETABLE_ITEM) == 808);
static_assert(offsetof(QVXDB_TIMETABLE_ITEM, Kind) == 24);
static_assert(offsetof(QVXDB_TIMETABLE_ITEM, ProgramFile) == 28);

// One break-in program of an interrupt list.
struct QVXDB_INTERRUPT_ITEM {
    char ProgramFile[520];
    int32_t StartImmediately;  // 1: right after the distribution
    int32_t StartHour;
    int32_t StartMinute;
    int32_t StartSecond;
    int32_t Duration;  // seconds
    int32_t PowerOnBefore;
    int32_t InputBefore;  // 0 none, 1-15 monitor inputs, 1001 TV
    int32_t PowerOffAfter;
    int32_t InputAfter;
};
static_assert(sizeof(QVXDB_INTERRUPT_ITEM) == 556);
static_assert(offsetof(QVXDB_INTERRUPT_ITEM, StartImmediately) == 520);
static_assert(offsetof(QVXDB_INTERRUPT_ITEM, Duration) == 536);
static_assert(offsetof(QVXDB_INTERRUPT_ITEM, InputAfter) == 552);

// ---------------------------------------------------------------------------
// Life and lock

int QVXDB_Initialize();
int QVXDB_SetRunMode(int mode);  // manager 1, scheduler 0
void QVXDB_Uninitialize();
// Text of the calling thread's last failure; valid until its next call.
const char* QVXDB_GetLastErrorMessage();

// One lock across processes and threads ("Global\QVX DB Lock"); the holding
// thread may take it again and must release it as often. Waits as long as it
// takes; a holder that dies releases it.
int QVXDB_Lock();
int QVXDB_Unlock();

// ---------------------------------------------------------------------------
// Panel table (Hosts.csv)

// path null: an empty table. A missing or malformed file gives 0.
QVXDB_HANDLE QVXDB_OpenHostTable(const char* path);
int QVXDB_SaveHostTable(QVXDB_HANDLE table, const char* path);
int QVXDB_CloseHostTable(QVXDB_HANDLE table);
int QVXDB_GetHostCount(QVXDB_HANDLE table);  // -1 for a bad handle
int QVXDB_GetHost(QVXDB_HANDLE table, int index, QVXDB_HOST_DATA* record);
int QVXDB_SetHost(QVXDB_HANDLE table, int index, const QVXDB_HOST_DATA* record);
// index -1 appends. The record is stored as given; a host key equal to
// another record's (ASCII case ignored) is refused.
int QVXDB_InsertHost(QVXDB_HANDLE table, int index, const QVXDB_HOST_DATA* record);
int QVXDB_DeleteHost(QVXDB_HANDLE table, int index);
// Index of the first record whose HostKey equals key without regard to ASCII
// case, or -1; record (may be null) receives it.
int QVXDB_FindHost(QVXDB_HANDLE table, const char* hostKey, QVXDB_HOST_DATA* record);
int QVXDB_FindHostByMac(QVXDB_HANDLE table, const char* macAddress, QVXDB_HOST_DATA* record);

// ---------------------------------------------------------------------------
// Group table (Groups.csv)

QVXDB_HANDLE QVXDB_OpenGroupTable(const char* path);
int QVXDB_SaveGroupTable(QVXDB_HANDLE table, const char* path);
int QVXDB_CloseGroupTable(QVXDB_HANDLE table);
int QVXDB_GetGroupCount(QVXDB_HANDLE table);
int QVXDB_GetGroup(QVXDB_HANDLE table, int index, QVXDB_GROUP_DATA* record);
int QVXDB_SetGroup(QVXDB_HANDLE table, int index, const QVXDB_GROUP_DATA* record);
// Assigns a new nonzero GroupId and writes it back into record.
int QVXDB_InsertGroup(QVXDB_HANDLE table, int index, QVXDB_GROUP_DATA* record);
int QVXDB_DeleteGroup(QVXDB_HANDLE table, int index);
int QVXDB_FindGroup(QVXDB_HANDLE table, uint32_t groupId, QVXDB_GROUP_DATA* record);
// Tree walk in table order: the first group whose parent is the group at
// index (-1: the top level), and the next group after index with the same
// parent; negative when there is none.
int QVXDB_GetFirstChildGroup(QVXDB_HANDLE table, int index);
int QVXDB_GetNextSiblingGroup(QVXDB_HANDLE table, int index);

// ---------------------------------------------------------------------------
// Reservation table (Reserve.csv)

QVXDB_HANDLE QVXDB_OpenReserveTable(const char* path);
int QVXDB_SaveReserveTable(QVXDB_HANDLE table, const char* path);
int QVXDB_CloseReserveTable(QVXDB_HANDLE table);
int QVXDB_GetReserveCount(QVXDB_HANDLE table);
int QVXDB_GetReserve(QVXDB_HANDLE table, int index, QVXDB_RESERVE_DATA* record);
int QVXDB_SetReserve(QVXDB_HANDLE table, int index, const QVXDB_RESERVE_DATA* record);
// An Id of 0 gets a new one, written back into record; an Id already in the
// table is refused.
int QVXDB_InsertReserve(QVXDB_HANDLE table, int index, QVXDB_RESERVE_DATA* record);
int QVXDB_DeleteReserve(QVXDB_HANDLE table, int index);
int QVXDB_FindReserve(QVXDB_HANDLE table, int id, QVXDB_RESERVE_DATA* record);

// ---------------------------------------------------------------------------
// Stores. Reads take no lock. A file named inside a schedule or timetable is
// a bare file name; the caller decides the folder it is looked for in.

// Schedules (programs) directly in folder, in name order: fills at most max
// records and returns the number found (with array null or max 0: the count).
int QVXDB_EnumSchedules(const char* folder, QVXDB_SCHEDULE_INFO* array, int max);
int QVXDB_EnumPrograms(const char* folder, QVXDB_PROGRAM_INFO* array, int max);

QVXDB_HANDLE QVXDB_OpenSchedule(const char* path);
int QVXDB_GetScheduleInfo(QVXDB_HANDLE schedule, QVXDB_SCHEDULE_INFO* info);
int QVXDB_GetScheduleDayCount(QVXDB_HANDLE schedule);  // -1 for a bad handle
int QVXDB_GetScheduleDay(QVXDB_HANDLE schedule, int index, QVXDB_SCHEDULE_DAY* day);
// The schedule's opaque value, passed on to the communication layer's send.
int QVXDB_GetScheduleValue(QVXDB_HANDLE schedule, int* value);
int QVXDB_CloseSchedule(QVXDB_HANDLE schedule);

QVXDB_HANDLE QVXDB_OpenTimetable(const char* path);
// Opens the timetable a schedule names, at the path the caller formed.
QVXDB_HANDLE QVXDB_OpenTimetableRef(const char* path);
int QVXDB_GetTimetableInfo(QVXDB_HANDLE timetable, QVXDB_TIMETABLE_INFO* info);
int QVXDB_GetTimetableItemCount(QVXDB_HANDLE timetable);
int QVXDB_GetTimetableItem(QVXDB_HANDLE timetable, int index, QVXDB_TIMETABLE_ITEM* item);
int QVXDB_CloseTimetable(QVXDB_HANDLE timetable);

// path: a program file, or a folder holding one (the first in name order).
QVXDB_HANDLE QVXDB_OpenProgram(const char* path);
// Opens the program a timetable names, at the path the caller formed.
QVXDB_HANDLE QVXDB_OpenProgramRef(const char* path);
int QVXDB_GetProgramInfo(QVXDB_HANDLE program, QVXDB_PROGRAM_INFO* info);
int QVXDB_CloseProgram(QVXDB_HANDLE program);
// The thumbnail image file of the program that record describes.
int QVXDB_GetProgramThumbnail(const QVXDB_PROGRAM_INFO* record, std::string& imagePath);
// Copies an exported program (a program file, or an archive holding one) into
// folder, which is created when missing. The last argument is unused.
int QVXDB_ImportProgram(const char* exportedFile, const char* folder, int reserved);

// ---------------------------------------------------------------------------
// Packages

// Packs or unpacks in place of the built-in archiver: (source, destination)
// -> 1 success, 0 failure.
using QVXDB_ARCHIVE_HOOK = int (*)(const char* source, const char* destination);

// Results of the builders.
constexpr int QVXDB_BUILD_OK = 0;
constexpr int QVXDB_BUILD_FAILED = -1;
constexpr int QVXDB_BUILD_CANCELLED = 1;

// How far a package build got. A build first copies the content files into
// the package, then packs the archive; each phase has its own totals.
constexpr int QVXDB_PHASE_COPY = 1;
constexpr int QVXDB_PHASE_PACK = 2;
struct QVXDB_BUILD_PROGRESS {
    int Phase;
    uint64_t FilesDone;
    uint64_t FilesTotal;
    uint64_t BytesDone;
    uint64_t BytesTotal;
};
// Called at the start of each phase, after each file and every few
// megabytes; returning 0 stops the build.
using QVXDB_PROGRESS_PROC = int (*)(void* context, const QVXDB_BUILD_PROGRESS* progress);
// The builders' owner: whoever shows the build's progress (the manager's
// window with its Cancel button). Null, or a null Report, builds silently.
struct QVXDB_BUILD_OWNER {
    QVXDB_PROGRESS_PROC Report;
    void* Context;
};

// Writes the package of a schedule into packageFolder (created when missing)
// and its archive at cabinetPath. withContents 0 leaves the content files out
// of the archive; they and Catalog.csv stay in packageFolder/contents.
// Stopped by its owner, a build removes its package folder (when the folder
// lies inside the data folder), writes no archive and returns
// QVXDB_BUILD_CANCELLED.
int QVXDB_BuildSchedulePackage(const QVXDB_BUILD_OWNER* owner, int mode, int withContents,
                               int reserved, int merge, const char* scheduleFile,
                               const char* timetablesFolder, const char* programsFolder,
                               const char* packageFolder, const char* cabinetPath, int flags,
                               QVXDB_ARCHIVE_HOOK onPackage);
// The same for a full-kind plug-in; pluginValue is recorded in the package.
int QVXDB_BuildSchedulePackageEx(const QVXDB_BUILD_OWNER* owner, int mode, int pluginValue,
                                 int reserved, int merge, const char* scheduleFile,
                                 const char* timetablesFolder, const char* programsFolder,
                                 const char* packageFolder, const char* cabinetPath, int flags);
// Package of the break-in programs of a saved interrupt list. The package
// folder is emptied first: one fixed folder serves every build.
int QVXDB_BuildInterruptPackage(const QVXDB_BUILD_OWNER* owner, int mode, int withContents,
                                int reserved, const char* interruptListPath,
                                const char* programsFolder, const char* packageFolder,
                                const char* cabinetPath, int flags);

// path null: an empty list.
QVXDB_HANDLE QVXDB_OpenInterruptList(const char* path);
int QVXDB_AddInterruptItem(QVXDB_HANDLE list, int index, const QVXDB_INTERRUPT_ITEM* item);
int QVXDB_GetInterruptItemCount(QVXDB_HANDLE list);
int QVXDB_GetInterruptItem(QVXDB_HANDLE list, int index, QVXDB_INTERRUPT_ITEM* item);
int QVXDB_SaveInterruptList(QVXDB_HANDLE list, const char* path);
int QVXDB_CloseInterruptList(QVXDB_HANDLE list);

// Nonzero when the archive at path is in the large format (past the cabinet
// format's 2 GB limit, or forced).
int QVXDB_IsNewArchiveFormat(const char* archivePath);
// 1: every package is built in the large format.
void QVXDB_SetForceNewArchiveFormat(int force);
int QVXDB_GetForceNewArchiveFormat();

// Unpacks an archive (cabinet or large format) into folder, created when
// missing. Members that would land outside folder are refused, and then
// nothing is written. With a hook, the hook unpacks instead.
int QVXDB_ExtractArchive(const char* archivePath, const char* folder, int reserved,
                         QVXDB_ARCHIVE_HOOK onUnPackage);
int QVXDB_ExtractPackage(const char* packagePath, const char* folder, int reserved);

// ---------------------------------------------------------------------------
// XML descriptions for plug-ins, written atomically to outputPath.

int QVXDB_ExportScheduleXml(const char* schedulePath, const char* timetablesFolder,
                            const char* programsFolder, int value1, int value2,
                            const char* outputPath);
int QVXDB_ExportTimetableXml(const char* timetablePath, const char* programsFolder, int value1,
                             int value2, const char* outputPath);
int QVXDB_ExportProgramXml(const char* programPath, const char* outputPath);
