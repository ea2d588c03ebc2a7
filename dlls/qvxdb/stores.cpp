// The calls over the schedule, timetable and program stores.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "os/fileio.h"
#include "qvxdb/store.h"

namespace qvxdb {
namespace {

// What a schedule handle stands for: the file as parsed at open time, plus its write time taken
// then. The timetable and program objects below follow the same pattern. Getters answer from this
// copy without reading the disk again, so a file changed after opening shows its new content only
// through a new handle.
struct ScheduleObject : Object {
    static constexpr Kind kKind = Kind::kSchedule;
    ScheduleObject() : Object(kKind) {}
    ScheduleFile file;
    os::FileTime lastWrite;
};

struct TimetableObject : Object {
    static constexpr Kind kKind = Kind::kTimetable;
    TimetableObject() : Object(kKind) {}
    TimetableFile file;
    os::FileTime lastWrite;
};

struct ProgramObject : Object {
    static constexpr Kind kKind = Kind::kProgram;
    ProgramObject() : Object(kKind) {}
    ProgramFile file;
    os::FileTime lastWrite;
};

// Regular files directly in folder, in name order.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without files; callers that
    // must tell the two apart check the folder first, as Enumerate does.
    if (!dir) {
        return files;
    }
    while (dirent* e = readdir(dir)) {
        if (os::IsDots(e->d_name)) {
            continue;
        }
        std::string path = os::JoinPath(folder, e->d_name);
        if (os::IsRegularFile(path)) {
            files.push_back(path);
        }
    }
    closedir(dir);
    // readdir promises no order. Sorting keeps array positions in Enumerate and the choice in
    // ProgramFileInFolder the same from run to run. The order is by character, so "10.txt" comes
    // before "2.txt".
    std::sort(files.begin(), files.end());
    return files;
}

void FillScheduleInfo(const ScheduleFile& f, os::FileTime t, QVXDB_SCHEDULE_INFO& info) {
    // Clearing first leaves no stale caller data in members that are not set below.
    info = {};
    SetField(info.Path, sizeof info.Path, f.path);
    info.LastWriteTime = t;
    SetField(info.Name, sizeof info.Name, f.name);
}

void FillProgramInfo(const ProgramFile& f, os::FileTime t, QVXDB_PROGRAM_INFO& info) {
    info = {};
    SetField(info.Path, sizeof info.Path, f.path);
    info.LastWriteTime = t;
    SetField(info.Name, sizeof info.Name, f.name);
    info.Tag = f.tag;
    info.PlayTime = f.playTime;
}

// Counts the readable files of one kind in folder and fills array with as many as fit. The result
// is the full count, not the number written: with five readable files and max 3, entries 0 to 2
// are filled and 5 is returned. A caller can therefore pass a null array to learn the size, then
// call again with room for all, and must not read past max entries.
template <class Info, class File>
int Enumerate(const char* folder, Info* array, int max, const char* magic,
              bool (*read)(const std::string&, File&, std::string&),
              void (*fill)(const File&, os::FileTime, Info&)) {
    ClearError();
    if (!folder || !os::IsFolder(folder)) {
        Fail(std::string("The folder \"") + (folder ? folder : "") + "\" does not exist.");
        return 0;
    }
    int found = 0;
    for (const std::string& path : FilesIn(folder)) {
        if (!HasMagic(path, magic)) {
            continue;  // some other file
        }
        File file;
        std::string error;
        if (!read(path, file, error)) {
            // One bad file does not end the listing, so a nonzero count can come back together
            // with an error message. The file takes no array slot and is not counted.
            Fail("\"" + path + "\" is skipped: " + error + ".");
            continue;
        }
        // Files beyond max are still parsed, because only a successful read decides whether a file
        // counts.
        if (array && found < max) {
            fill(file, FileLastWriteTime(path), array[found]);
        }
        ++found;
    }
    return found;
}

// Shared open path of the three kinds; what is the word used in messages. The object is registered
// only after its file was read in full, so a failed open yields 0 and leaves no handle to close.
template <class Obj, class File>
QVXDB_HANDLE OpenStoreFile(const char* path, const char* what,
                           bool (*read)(const std::string&, File&, std::string&)) {
    ClearError();
    if (!path || !*path) {
        Fail(std::string("No ") + what + " file was named.");
        return 0;
    }
    auto obj = std::make_shared<Obj>();
    std::string error;
    if (!read(path, obj->file, error)) {
        Fail(std::string("The ") + what + " \"" + path + "\" cannot be opened: " + error + ".");
        return 0;
    }
    obj->lastWrite = FileLastWriteTime(path);
    return RegisterObject(std::move(obj));
}

// Turns a handle into its object, or reports it and returns null. The shared pointer keeps the
// object alive until the calling function is done with it, even if the handle is closed meanwhile.
// Callers run ClearError before this, since afterwards it would wipe the message set here.
template <class Obj>
std::shared_ptr<Obj> GetObj(QVXDB_HANDLE handle, const char* what) {
    auto obj = LookUpAs<Obj>(handle);
    if (!obj) {
        Fail(std::string("Invalid ") + what + " handle " + std::to_string(handle) + ".");
    }
    return obj;
}

template <class Obj>
int CloseObj(QVXDB_HANDLE handle, const char* what) {
    ClearError();
    if (!Unregister(handle, Obj::kKind)) {
        Fail(std::string("Invalid ") + what + " handle " + std::to_string(handle) + ".");
        return 0;
    }
    return 1;
}

}  // namespace

// The first program file of a folder, or "".
std::string ProgramFileInFolder(const std::string& folder) {
    for (const std::string& path : FilesIn(folder)) {
        // Only the first line is checked, so a malformed program early in name order is still the
        // one chosen; opening it then fails, and later files are not tried.
        if (HasMagic(path, kProgramMagic)) {
            return path;
        }
    }
    return std::string();
}

}  // namespace qvxdb

using namespace qvxdb;

int QVXDB_EnumSchedules(const char* folder, QVXDB_SCHEDULE_INFO* array, int max) {
    return Enumerate<QVXDB_SCHEDULE_INFO, ScheduleFile>(folder, array, max, kScheduleMagic,
                                                        &ReadSchedule, &FillScheduleInfo);
}

int QVXDB_EnumPrograms(const char* folder, QVXDB_PROGRAM_INFO* array, int max) {
    return Enumerate<QVXDB_PROGRAM_INFO, ProgramFile>(folder, array, max, kProgramMagic,
                                                      &ReadProgram, &FillProgramInfo);
}

// Schedules

QVXDB_HANDLE QVXDB_OpenSchedule(const char* path) {
    return OpenStoreFile<ScheduleObject>(path, "schedule", &ReadSchedule);
}

int QVXDB_GetScheduleInfo(QVXDB_HANDLE handle, QVXDB_SCHEDULE_INFO* info) {
    ClearError();
    auto s = GetObj<ScheduleObject>(handle, "schedule");
    // A null info also returns 0 but sets no message; only the bad handle is reported, by GetObj.
    if (!s || !info) {
        return 0;
    }
    FillScheduleInfo(s->file, s->lastWrite, *info);
    return 1;
}

int QVXDB_GetScheduleDayCount(QVXDB_HANDLE handle) {
    ClearError();
    auto s = GetObj<ScheduleObject>(handle, "schedule");
    // Failure is -1 because 0 is a valid count for a schedule without days.
    return s ? int(s->file.days.size()) : -1;
}

int QVXDB_GetScheduleDay(QVXDB_HANDLE handle, int index, QVXDB_SCHEDULE_DAY* day) {
    ClearError();
    auto s = GetObj<ScheduleObject>(handle, "schedule");
    if (!s) {
        return 0;
    }
    // Indexes start at 0: with 7 entries, 0 to 6 are accepted and 7 is refused. A null day is
    // reported with the same message as a bad index.
    if (!day || index < 0 || index >= int(s->file.days.size())) {
        Fail("The schedule has no day entry " + std::to_string(index) + ".");
        return 0;
    }
    *day = s->file.days[size_t(index)];
    return 1;
}

int QVXDB_GetScheduleValue(QVXDB_HANDLE handle, int* value) {
    ClearError();
    auto s = GetObj<ScheduleObject>(handle, "schedule");
    if (!s || !value) {
        return 0;
    }
    *value = s->file.value;
    return 1;
}

int QVXDB_CloseSchedule(QVXDB_HANDLE handle) {
    return CloseObj<ScheduleObject>(handle, "schedule");
}

// Timetables

QVXDB_HANDLE QVXDB_OpenTimetable(const char* path) {
    return OpenStoreFile<TimetableObject>(path, "timetable", &ReadTimetable);
}

// Same as QVXDB_OpenTimetable: each successful call parses the file again into an object of its
// own, and its handle goes to QVXDB_CloseTimetable.
QVXDB_HANDLE QVXDB_OpenTimetableRef(const char* path) {
    return QVXDB_OpenTimetable(path);
}

int QVXDB_GetTimetableInfo(QVXDB_HANDLE handle, QVXDB_TIMETABLE_INFO* info) {
    ClearError();
    auto t = GetObj<TimetableObject>(handle, "timetable");
    if (!t || !info) {
        return 0;
    }
    *info = {};
    SetField(info->Path, sizeof info->Path, t->file.path);
    info->LastWriteTime = t->lastWrite;
    SetField(info->Name, sizeof info->Name, t->file.name);
    info->Tag = t->file.tag;
    return 1;
}

int QVXDB_GetTimetableItemCount(QVXDB_HANDLE handle) {
    ClearError();
    auto t = GetObj<TimetableObject>(handle, "timetable");
    return t ? int(t->file.items.size()) : -1;
}

int QVXDB_GetTimetableItem(QVXDB_HANDLE handle, int index, QVXDB_TIMETABLE_ITEM* item) {
    ClearError();
    auto t = GetObj<TimetableObject>(handle, "timetable");
    if (!t) {
        return 0;
    }
    if (!item || index < 0 || index >= int(t->file.items.size())) {
        Fail("The timetable has no item " + std::to_string(index) + ".");
        return 0;
    }
    *item = t->file.items[size_t(index)];
    return 1;
}

int QVXDB_CloseTimetable(QVXDB_HANDLE handle) {
    return CloseObj<TimetableObject>(handle, "timetable");
}

// Programs

QVXDB_HANDLE QVXDB_OpenProgram(const char* path) {
    ClearError();
    // Accepts a program file or the folder holding it. A null path skips the folder test and is
    // reported by OpenStoreFile.
    if (path && os::IsFolder(path)) {
        std::string file = ProgramFileInFolder(path);
        if (file.empty()) {
            Fail(std::string("The folder \"") + path + "\" holds no program.");
            return 0;
        }
        return OpenStoreFile<ProgramObject>(file.c_str(), "program", &ReadProgram);
    }
    return OpenStoreFile<ProgramObject>(path, "program", &ReadProgram);
}

QVXDB_HANDLE QVXDB_OpenProgramRef(const char* path) {
    return QVXDB_OpenProgram(path);
}

int QVXDB_GetProgramInfo(QVXDB_HANDLE handle, QVXDB_PROGRAM_INFO* info) {
    ClearError();
    auto p = GetObj<ProgramObject>(handle, "program");
    if (!p || !info) {
        return 0;
    }
    FillProgramInfo(p->file, p->lastWrite, *info);
    return 1;
}

int QVXDB_CloseProgram(QVXDB_HANDLE handle) {
    return CloseObj<ProgramObject>(handle, "program");
}

// Works from an info record, not a handle, and reads the program file anew, so the thumbnail named
// in the file now is used, not the one at the time the record was filled.
int QVXDB_GetProgramThumbnail(const QVXDB_PROGRAM_INFO* record, std::string& imagePath) {
    ClearError();
    // Emptied up front and set only after the last check, so every failure leaves imagePath empty.
    imagePath.clear();
    if (!record) {
        Fail("No program record was given.");
        return 0;
    }
    std::string path = FieldText(record->Path, sizeof record->Path);
    ProgramFile program;
    std::string error;
    if (!ReadProgram(path, program, error)) {
        Fail("The program \"" + path + "\" cannot be opened: " + error + ".");
        return 0;
    }
    if (program.thumbnail.empty()) {
        Fail("The program \"" + path + "\" has no thumbnail.");
        return 0;
    }
    // The thumbnail is stored relative to the program's folder: "a.png" in a program under
    // "/media/p" becomes "/media/p/a.png".
    std::string image = os::JoinPath(FolderOf(program.path), program.thumbnail);
    if (!os::IsRegularFile(image)) {
        Fail("The thumbnail \"" + image + "\" does not exist.");
        return 0;
    }
    imagePath = image;
    return 1;
}
