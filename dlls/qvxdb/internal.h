// Internals shared by the parts of the database layer: handles, the
// per-thread last error, text fields and CSV lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qvxdb/qvxdb.h"

namespace qvxdb {

// Everything a handle can stand for.
struct Object {
    enum class Kind {
        kHostTable,
        kGroupTable,
        kReserveTable,
        kSchedule,
        kTimetable,
        kProgram,
        kInterruptList
    };
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
};

QVXDB_HANDLE RegisterObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> LookUp(QVXDB_HANDLE handle, Object::Kind kind);
bool Unregister(QVXDB_HANDLE handle, Object::Kind kind);

template <class T>
std::shared_ptr<T> LookUpAs(QVXDB_HANDLE handle) {
    return std::static_pointer_cast<T>(LookUp(handle, T::kKind));
}

// Records a failure: the thread's last error and an error line in the log.
void Fail(const std::string& message);
// Clears the thread's last error at the start of a call.
void ClearError();

// Length of a zero-terminated text inside a fixed field (at most width).
size_t FieldLength(const char* field, size_t width);
std::string FieldText(const char* field, size_t width);
// Copies text into a fixed field, cut at width - 1 bytes on a UTF-8
// character boundary; the rest of the field is zeroed.
void SetField(char* field, size_t width, std::string_view text);
// Zeroes everything after the terminating zero (a missing terminator is
// added by cutting), so stored records compare byte for byte.
void NormalizeField(char* field, size_t width);

// Finds a named file in the store folder first, else beside the file that
// names it.
std::string Locate(const std::string& storeFolder, const std::string& besideFolder,
                   const std::string& name);

// One CSV line of the suite: fields escaped with EscapeCsvField, joined with
// ',', ended with ','. SplitCsvLine is the exact inverse (a final ',' ends
// the line rather than starting an empty field).
std::string JoinCsvLine(const std::vector<std::string>& fields);
// The first `most` fields of the line into `fields`, whose strings keep
// their memory from one line to the next; text is scratch space. Fields past
// those are only counted, so a line of a million commas costs no million
// strings. Returns how many fields the line has.
size_t SplitCsvLine(std::string_view line, std::vector<std::string>& fields, std::string& text,
                    size_t most);

bool ParseU32(std::string_view text, uint32_t& value);
bool ParseI32(std::string_view text, int32_t& value);

// path made absolute against the current folder (no link resolving).
std::string AbsolutePath(const std::string& path);
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
// Modification time of a file as FILETIME; zero when it cannot be read.
os::FileTime FileLastWriteTime(const std::string& path);

}  // namespace qvxdb
