// The panel, group and reservation tables: each one CSV file of the suite,
// one record a line, fields in record order (FORMAT.md).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "os/fileio.h"
#include "os/text.h"
#include "qvxdb/internal.h"

namespace qvxdb {
namespace {

// Ties one CSV column to its place in a record. The same list drives loading, saving and
// normalizing, so the position in the list is the column in the file: moving, adding or removing
// an entry changes the file format.
struct FieldSpec {
    enum Type { kU32, kI32, kText } type;
    size_t offset;
    size_t width;  // bytes of a text field
};

// The width of 4 must match the member's real size, since the number is copied as 4 raw bytes in
// both directions.
#define QVX_U32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kU32, offsetof(rec, f), 4 \
    }
#define QVX_I32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kI32, offsetof(rec, f), 4 \
    }
// sizeof takes the whole array, so the width includes the byte for the terminator.
#define QVX_TEXT(rec, f)                                   \
    FieldSpec {                                            \
        FieldSpec::kText, offsetof(rec, f), sizeof(rec::f) \
    }

// 25 columns. A line with 24 is refused with "expected 25 fields, found 24"; there are no optional
// columns.
const std::vector<FieldSpec> kHostFields = {
    QVX_U32(QVXDB_HOST_DATA, GroupId),         QVX_TEXT(QVXDB_HOST_DATA, Name),
    QVX_TEXT(QVXDB_HOST_DATA, HostKey),        QVX_TEXT(QVXDB_HOST_DATA, MacAddress),
    QVX_TEXT(QVXDB_HOST_DATA, FtpUser),        QVX_TEXT(QVXDB_HOST_DATA, FtpPassword),
    QVX_U32(QVXDB_HOST_DATA, FtpPort),         QVX_U32(QVXDB_HOST_DATA, Reserved),
    QVX_U32(QVXDB_HOST_DATA, PowerControl),    QVX_U32(QVXDB_HOST_DATA, PowerOnHour),
    QVX_U32(QVXDB_HOST_DATA, PowerOnMinute),   QVX_U32(QVXDB_HOST_DATA, PowerOnSecond),
    QVX_U32(QVXDB_HOST_DATA, PowerOffHour),    QVX_U32(QVXDB_HOST_DATA, PowerOffMinute),
    QVX_U32(QVXDB_HOST_DATA, PowerOffSecond),  QVX_TEXT(QVXDB_HOST_DATA, Comment1),
    QVX_TEXT(QVXDB_HOST_DATA, Comment2),       QVX_TEXT(QVXDB_HOST_DATA, Comment3),
    QVX_TEXT(QVXDB_HOST_DATA, PluginId),       QVX_TEXT(QVXDB_HOST_DATA, Custom1),
    QVX_TEXT(QVXDB_HOST_DATA, Custom2),        QVX_U32(QVXDB_HOST_DATA, ClockSync),
    QVX_U32(QVXDB_HOST_DATA, ClockSyncHour),   QVX_U32(QVXDB_HOST_DATA, ClockSyncMinute),
    QVX_U32(QVXDB_HOST_DATA, ClockSyncSecond),
};

const std::vector<FieldSpec> kGroupFields = {
    QVX_U32(QVXDB_GROUP_DATA, GroupId),
    QVX_TEXT(QVXDB_GROUP_DATA, Name),
    QVX_U32(QVXDB_GROUP_DATA, ParentId),
};

// 13 columns, with the numbers signed, unlike those of the other two tables.
const std::vector<FieldSpec> kReserveFields = {
    QVX_I32(QVXDB_RESERVE_DATA, Id),
    QVX_TEXT(QVXDB_RESERVE_DATA, Title),
    QVX_TEXT(QVXDB_RESERVE_DATA, Path),
    QVX_I32(QVXDB_RESERVE_DATA, Year),
    QVX_I32(QVXDB_RESERVE_DATA, Month),
    QVX_I32(QVXDB_RESERVE_DATA, Day),
    QVX_I32(QVXDB_RESERVE_DATA, Hour),
    QVX_I32(QVXDB_RESERVE_DATA, Minute),
    QVX_I32(QVXDB_RESERVE_DATA, Second),
    QVX_I32(QVXDB_RESERVE_DATA, PowerOnFirst),
    QVX_I32(QVXDB_RESERVE_DATA, PowerOffAfter),
    QVX_TEXT(QVXDB_RESERVE_DATA, Host),
    QVX_I32(QVXDB_RESERVE_DATA, ScheduleFlag),
};

// Field texts of one record.
std::vector<std::string> RecordToFields(const void* record, const std::vector<FieldSpec>& specs) {
    const auto* bytes = static_cast<const char*>(record);
    std::vector<std::string> fields;
    fields.reserve(specs.size());
    for (const FieldSpec& s : specs) {
        switch (s.type) {
            case FieldSpec::kU32: {
                uint32_t v;
                // memcpy reads the number out of the raw bytes without a cast to a pointer of
                // another type, which would break the aliasing rules.
                std::memcpy(&v, bytes + s.offset, 4);
                fields.push_back(std::to_string(v));
                break;
            }
            case FieldSpec::kI32: {
                int32_t v;
                std::memcpy(&v, bytes + s.offset, 4);
                fields.push_back(std::to_string(v));
                break;
            }
            case FieldSpec::kText:
                fields.push_back(FieldText(bytes + s.offset, s.width));
                break;
        }
    }
    return fields;
}

// Fills a zeroed record from the fields of one line; error tells why not.
bool FieldsToRecord(const std::vector<std::string>& fields, const std::vector<FieldSpec>& specs,
                    void* record, std::string& error) {
    // Checked before the loop, which indexes fields by the position in specs.
    if (fields.size() != specs.size()) {
        error = "expected " + std::to_string(specs.size()) + " fields, found " +
                std::to_string(fields.size());
        return false;
    }
    auto* bytes = static_cast<char*>(record);
    for (size_t i = 0; i < specs.size(); ++i) {
        const FieldSpec& s = specs[i];
        const std::string& f = fields[i];
        switch (s.type) {
            case FieldSpec::kU32: {
                uint32_t v;
                // The message counts fields from 1, so a bad value at i = 6 is reported as field
                // 7. OpenTable adds the table, the path and the line.
                if (!ParseU32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                std::memcpy(bytes + s.offset, &v, 4);
                break;
            }
            case FieldSpec::kI32: {
                int32_t v;
                if (!ParseI32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                std::memcpy(bytes + s.offset, &v, 4);
                break;
            }
            case FieldSpec::kText:
                // A text that is too long is refused, not cut. In a field 64 bytes wide, 63 bytes
                // fit and 64 do not, as the last byte is kept for the terminator.
                if (f.size() > s.width - 1) {
                    error = "field " + std::to_string(i + 1) + " is longer than " +
                            std::to_string(s.width - 1) + " bytes";
                    return false;
                }
                // No terminator is written here: the record has to come in zeroed, so that the
                // byte after the text is already 0.
                std::memcpy(bytes + s.offset, f.data(), f.size());
                break;
        }
    }
    return true;
}

// Numbers stay as they are; only text fields are rewritten, in place. SetRow and InsertRow run
// this on their own copy before Admit, so the duplicate check and the stored row see the same
// normalized text.
void NormalizeRecord(void* record, const std::vector<FieldSpec>& specs) {
    auto* bytes = static_cast<char*>(record);
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            NormalizeField(bytes + s.offset, s.width);
        }
    }
}

// Common part of the three tables: the records and their file.
template <class Record, Object::Kind K>
struct Table : Object {
    static constexpr Kind kKind = K;
    Table() : Object(K) {}
    // Guards rows and, in the panel table, the lookups too. It is not recursive: code that holds
    // it must not call an exported function on the same table.
    std::mutex mutex;
    std::vector<Record> rows;
};

// The panel table adds two lookups from text to row index. They may be used only while indexValid
// is true, and each operation that shifts or replaces rows has to clear that flag.
struct HostTable : Table<QVXDB_HOST_DATA, Object::Kind::kHostTable> {
    // Lazily built lookups: lower-case key / upper-case MAC -> first index.
    bool indexValid = false;
    // Both maps are keyed by text folded with AsciiLower, and FindHostIn folds its search text the
    // same way. Changing the folding in one place alone would make lookups miss.
    std::unordered_map<std::string, int> byKey;
    std::unordered_map<std::string, int> byMac;

    // The caller holds the mutex. emplace keeps an entry that is already there, so the lowest
    // index wins: if rows 2 and 5 share a MAC address, byMac gives 2. Loading does not refuse
    // repeated keys, so this matters for byKey as well.
    void BuildIndex() {
        if (indexValid) {
            return;
        }
        byKey.clear();
        byMac.clear();
        byKey.reserve(rows.size() * 2);
        for (int i = 0; i < int(rows.size()); ++i) {
            byKey.emplace(os::AsciiLower(FieldText(rows[i].HostKey, sizeof rows[i].HostKey)), i);
            std::string mac = FieldText(rows[i].MacAddress, sizeof rows[i].MacAddress);
            // Panels without a MAC address are left out of byMac. An empty host key does go into
            // byKey, pointing to the first panel without one.
            if (!mac.empty()) {
                byMac.emplace(os::AsciiLower(mac), i);
            }
        }
        indexValid = true;
    }

    // Appending keeps every earlier index: the lookups grow in place.
    void Inserted(size_t at) {
        // Called after the row is in place. With 5 rows after the insert, at = 4 was an append and
        // the maps can grow; at = 2 moved the rows behind it, so their stored indexes are off by
        // one and the maps must be rebuilt.
        if (at + 1 != rows.size() || !indexValid) {
            indexValid = false;
            return;
        }
        const QVXDB_HOST_DATA& r = rows[at];
        byKey.emplace(os::AsciiLower(FieldText(r.HostKey, sizeof r.HostKey)), int(at));
        std::string mac = FieldText(r.MacAddress, sizeof r.MacAddress);
        if (!mac.empty()) {
            byMac.emplace(os::AsciiLower(mac), int(at));
        }
    }
};
using GroupTable = Table<QVXDB_GROUP_DATA, Object::Kind::kGroupTable>;
using ReserveTable = Table<QVXDB_RESERVE_DATA, Object::Kind::kReserveTable>;

// The word used for the table in error messages. The general template has no body, so a new table
// type needs its own specialization here and in Specs.
template <class T>
const char* TableName();
template <>
const char* TableName<HostTable>() {
    return "panel";
}
template <>
const char* TableName<GroupTable>() {
    return "group";
}
template <>
const char* TableName<ReserveTable>() {
    return "reservation";
}

// Gives the column list that belongs to a table type, so that the shared templates below need no
// list passed in.
template <class T>
const std::vector<FieldSpec>& Specs();
template <>
const std::vector<FieldSpec>& Specs<HostTable>() {
    return kHostFields;
}
template <>
const std::vector<FieldSpec>& Specs<GroupTable>() {
    return kGroupFields;
}
template <>
const std::vector<FieldSpec>& Specs<ReserveTable>() {
    return kReserveFields;
}

// Default for tables with no rule across rows: panels and reservations load with whatever keys or
// IDs the file holds.
template <class T>
bool CheckRows(const T&, std::string&) {
    return true;
}

// Group IDs name the tree's nodes: a zero or repeated ID could make a tree
// walk endless, so such a file is refused.
template <>
bool CheckRows<GroupTable>(const GroupTable& table, std::string& error) {
    // The IDs 1, 2, 1 fail at record 3, where emplace finds 1 already present. Records are counted
    // here without blank lines, so this number can differ from the line in the file.
    std::unordered_map<uint32_t, size_t> seen;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        uint32_t id = table.rows[i].GroupId;
        if (id == 0 || !seen.emplace(id, i).second) {
            error = "record " + std::to_string(i + 1) + " has the group ID " + std::to_string(id) +
                    ", which is zero or used before";
            return false;
        }
    }
    return true;
}

// A null path creates a new, empty table; an empty string is still treated as a file to read. One
// bad line refuses the whole file, so a caller never gets a partly loaded table. Returns 0 on
// failure with the reason set.
template <class T>
QVXDB_HANDLE OpenTable(const char* path) {
    ClearError();
    auto table = std::make_shared<T>();
    if (path) {
        std::string text;
        if (!os::IsRegularFile(path) || !os::ReadWholeFile(path, text)) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path + "\" cannot be read.");
            return 0;
        }
        // The lines are views, not copies, so text must stay alive and unchanged until the loop is
        // done.
        std::vector<std::string_view> lines;
        if (!SplitLines(text, lines)) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path +
                 "\" holds a zero byte; it is not a table.");
            return 0;
        }
        table->rows.reserve(lines.size());
        // n also counts blank lines, which makes n + 1 the line number an editor shows.
        for (size_t n = 0; n < lines.size(); ++n) {
            if (lines[n].empty()) {
                continue;  // a blank line, e.g. after the last record
            }
            // The braces zero the record, on which FieldsToRecord relies for the end of each text.
            typename decltype(table->rows)::value_type record{};
            std::string error;
            if (!FieldsToRecord(SplitCsvLine(lines[n]), Specs<T>(), &record, error)) {
                Fail(std::string("The ") + TableName<T>() + " table \"" + path +
                     "\" is malformed at line " + std::to_string(n + 1) + ": " + error + ".");
                return 0;
            }
            table->rows.push_back(record);
        }
        std::string error;
        if (!CheckRows(*table, error)) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path +
                 "\" is malformed: " + error + ".");
            return 0;
        }
    }
    // No lock was needed while loading, because no other thread can reach the table before it has
    // a handle. Registering last also means that a failed load leaves no handle behind.
    return RegisterObject(std::move(table));
}

// Sets the error itself, so callers just return their failure value. The shared pointer keeps the
// table alive for a running call even if another thread closes the handle meanwhile.
template <class T>
std::shared_ptr<T> Get(QVXDB_HANDLE handle) {
    auto table = LookUpAs<T>(handle);
    if (!table) {
        Fail(std::string("Invalid ") + TableName<T>() + " table handle " + std::to_string(handle) +
             ".");
    }
    return table;
}

// Turns the rows into text under the lock, then writes the file after releasing it, so other
// threads need not wait for the disk. Rows changed in between are not in the file. Every line, the
// last one included, ends in CR LF.
template <class T>
int SaveTable(QVXDB_HANDLE handle, const char* path) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    if (!path || !*path) {
        Fail(std::string("No path to save the ") + TableName<T>() + " table to.");
        return 0;
    }
    std::string data;
    {
        std::lock_guard<std::mutex> guard(table->mutex);
        // 128 bytes a row is only an estimate that saves reallocations; longer rows still fit.
        data.reserve(table->rows.size() * 128);
        for (const auto& row : table->rows) {
            data += JoinCsvLine(RecordToFields(&row, Specs<T>()));
            data += "\r\n";
        }
    }
    // The panel table holds FTP passwords: new files are for the user only.
    if (!os::WriteFileAtomic(path, data, mode_t(0600))) {
        Fail(std::string("The ") + TableName<T>() + " table cannot be saved to \"" + path + "\".");
        return 0;
    }
    return 1;
}

// Passes the kind along with the handle, so that a handle is closed as the table type it was
// opened as. A call already running on the table keeps its own shared pointer.
template <class T>
int CloseTable(QVXDB_HANDLE handle) {
    ClearError();
    if (!Unregister(handle, T::kKind)) {
        Fail(std::string("Invalid ") + TableName<T>() + " table handle " + std::to_string(handle) +
             ".");
        return 0;
    }
    return 1;
}

// Fails with -1 rather than 0, since 0 is the valid count of an empty table.
template <class T>
int Count(QVXDB_HANDLE handle) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    return int(table->rows.size());
}

// Copies the row out under the lock, so the caller's record is unaffected by later changes. On
// failure out is left untouched.
template <class T, class Record>
int GetRow(QVXDB_HANDLE handle, int index, Record* out) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    // The test for a negative index has to come before the cast to size_t, which would turn -1
    // into a huge position.
    if (!out || index < 0 || index >= int(table->rows.size())) {
        Fail(std::string("No ") + TableName<T>() + " record at index " + std::to_string(index) +
             ".");
        return 0;
    }
    *out = table->rows[size_t(index)];
    return 1;
}

std::string HostKeyOf(const QVXDB_HOST_DATA& r) {
    return FieldText(r.HostKey, sizeof r.HostKey);
}

// Index of another record with the same (case-folded) host key, or -1.
int DuplicateHost(HostTable& table, const QVXDB_HOST_DATA& record, int except) {
    std::string key = HostKeyOf(record);
    // Panels without a host key do not count as duplicates of each other, so there can be several.
    if (key.empty()) {
        return -1;
    }
    std::string folded = os::AsciiLower(key);
    // Scans the rows instead of using byKey, which keeps only the first row of each key. If rows 1
    // and 4 share a key and row 1 is being replaced, the map would give just row 1, the excepted
    // one, and hide row 4.
    for (int i = 0; i < int(table.rows.size()); ++i) {
        if (i != except && os::AsciiLower(HostKeyOf(table.rows[size_t(i)])) == folded) {
            return i;
        }
    }
    return -1;
}

// One above the highest ID, with gaps left open: 1, 2, 7 gives 8, and an empty table gives 1. If
// the highest is 4294967295, the unsigned sum wraps to 0, which Admit takes as the sign that no ID
// is left.
uint32_t NextGroupId(const GroupTable& table) {
    uint32_t top = 0;
    for (const auto& g : table.rows) {
        top = std::max(top, g.GroupId);
    }
    return top + 1;
}

// Starts from 0, so negative IDs have no influence: a table holding only -5 gives 1.
int32_t NextReserveId(const ReserveTable& table) {
    int32_t top = 0;
    for (const auto& r : table.rows) {
        top = std::max(top, r.Id);
    }
    return top + 1;
}

// Turns the caller's index into an insert position. With 3 rows, -1 and 3 both append, 0 to 2
// insert before that row, and 4 or -2 is refused.
bool InsertPosition(size_t size, int index, size_t& at) {
    if (index == -1) {
        at = size;
        return true;
    }
    if (index < 0 || size_t(index) > size) {
        return false;
    }
    at = size_t(index);
    return true;
}

// What a table checks, or assigns, before a normalized record is stored;
// except is the index being replaced, -1 for an insert.
bool Admit(HostTable& table, const QVXDB_HOST_DATA& copy, int except) {
    if (DuplicateHost(table, copy, except) >= 0) {
        Fail("Another panel already has the host key \"" + HostKeyOf(copy) + "\".");
        return false;
    }
    return true;
}

// On insert the table picks the ID and overwrites whatever the caller had in GroupId; that is why
// copy is not const here, unlike for panels.
bool Admit(GroupTable& table, QVXDB_GROUP_DATA& copy, int except) {
    if (except >= 0) {
        return true;
    }
    copy.GroupId = NextGroupId(table);
    if (copy.GroupId == 0) {
        Fail("No group ID is left.");
        return false;
    }
    return true;
}

bool Admit(ReserveTable& table, QVXDB_RESERVE_DATA& copy, int except) {
    if (except >= 0) {
        return true;
    }
    // An ID of 0 asks for the next free one; any other is kept if unused. With 3 and 8 in the
    // table, 0 becomes 9, 5 stays 5 and 8 is refused.
    if (copy.Id == 0) {
        copy.Id = NextReserveId(table);
        return true;
    }
    for (const auto& r : table.rows) {
        if (r.Id == copy.Id) {
            Fail("A reservation with ID " + std::to_string(copy.Id) + " exists already.");
            return false;
        }
    }
    return true;
}

// Hands the ID a table assigned on insert back to the caller's record.
void ReturnId(const QVXDB_HOST_DATA&, const QVXDB_HOST_DATA*) {}
// Only the ID goes back. The caller's texts stay as passed in, even where the stored copy was
// normalized.
void ReturnId(const QVXDB_GROUP_DATA& copy, QVXDB_GROUP_DATA* record) {
    record->GroupId = copy.GroupId;
}
void ReturnId(const QVXDB_RESERVE_DATA& copy, QVXDB_RESERVE_DATA* record) {
    record->Id = copy.Id;
}

// Replaces a row in place, so other rows keep their index. Checks run on a copy, and a refused
// record leaves both the table and the caller's record unchanged.
template <class T, class Record>
int SetRow(QVXDB_HANDLE handle, int index, const Record* record) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    // Held from the index check to the assignment: without it another thread could delete the row,
    // or add the same host key, between check and store.
    std::lock_guard<std::mutex> guard(table->mutex);
    if (!record || index < 0 || index >= int(table->rows.size())) {
        Fail(std::string("No ") + TableName<T>() + " record at index " + std::to_string(index) +
             " to replace.");
        return 0;
    }
    Record copy = *record;
    NormalizeRecord(&copy, Specs<T>());
    // Passing index as the exception lets a panel be saved again under its own host key.
    if (!Admit(*table, copy, index)) {
        return 0;
    }
    table->rows[size_t(index)] = copy;
    // The new record may have another host key or MAC address. The lookups are dropped here and
    // rebuilt by the next FindHostIn.
    if constexpr (std::is_same_v<T, HostTable>) {
        table->indexValid = false;
    }
    return 1;
}

// record is const for panels, which get nothing assigned.
template <class T, class In>
int InsertRow(QVXDB_HANDLE handle, int index, In* record) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    size_t at = 0;
    if (!record || !InsertPosition(table->rows.size(), index, at)) {
        Fail(std::string("A ") + TableName<T>() + " record cannot be inserted at index " +
             std::to_string(index) + ".");
        return 0;
    }
    // In is a const type for panels, so const is stripped to get a copy that can be normalized and
    // given an ID.
    std::remove_const_t<In> copy = *record;
    NormalizeRecord(&copy, Specs<T>());
    if (!Admit(*table, copy, -1)) {
        return 0;
    }
    table->rows.insert(table->rows.begin() + std::ptrdiff_t(at), copy);
    // Done only after the insert succeeded, so a refused record does not come back with an ID that
    // no row has.
    ReturnId(copy, record);
    if constexpr (std::is_same_v<T, HostTable>) {
        // Must follow the insert, because Inserted compares the position with the new row count.
        table->Inserted(at);
    }
    return 1;
}

// Index of the first record that matches, or -1; record (may be null)
// receives it.
template <class T, class Record, class Match>
int FindRow(QVXDB_HANDLE handle, Record* record, Match matches) {
    // A result of -1 can mean a bad handle or no match; only the bad handle sets an error text.
    // The match function runs under the table's lock, so it has to stay a plain comparison.
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    for (size_t i = 0; i < table->rows.size(); ++i) {
        if (matches(table->rows[i])) {
            if (record) {
                *record = table->rows[i];
            }
            return int(i);
        }
    }
    return -1;
}

// Later rows move down by one: after deleting row 2 of 5, the former row 3 is row 2. A caller that
// deletes several by index should go from the highest to the lowest.
template <class T>
int DeleteRow(QVXDB_HANDLE handle, int index) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (index < 0 || index >= int(table->rows.size())) {
        Fail(std::string("No ") + TableName<T>() + " record at index " + std::to_string(index) +
             " to delete.");
        return 0;
    }
    table->rows.erase(table->rows.begin() + index);
    // Both the removed row and the shifted ones would be wrong in the lookups, so they are rebuilt
    // on the next search.
    if constexpr (std::is_same_v<T, HostTable>) {
        table->indexValid = false;
    }
    return 1;
}

}  // namespace
}  // namespace qvxdb

using namespace qvxdb;

// ---------------------------------------------------------------------------
// Panels

QVXDB_HANDLE QVXDB_OpenHostTable(const char* path) {
    return OpenTable<HostTable>(path);
}
int QVXDB_SaveHostTable(QVXDB_HANDLE t, const char* path) {
    return SaveTable<HostTable>(t, path);
}
int QVXDB_CloseHostTable(QVXDB_HANDLE t) {
    return CloseTable<HostTable>(t);
}
int QVXDB_GetHostCount(QVXDB_HANDLE t) {
    return Count<HostTable>(t);
}
int QVXDB_GetHost(QVXDB_HANDLE t, int i, QVXDB_HOST_DATA* r) {
    return GetRow<HostTable>(t, i, r);
}
int QVXDB_DeleteHost(QVXDB_HANDLE t, int i) {
    return DeleteRow<HostTable>(t, i);
}
int QVXDB_SetHost(QVXDB_HANDLE t, int i, const QVXDB_HOST_DATA* r) {
    return SetRow<HostTable>(t, i, r);
}
// The record is const because a panel gets no ID; SetHost and InsertHost alike refuse a host key
// that another panel has, ignoring case.
int QVXDB_InsertHost(QVXDB_HANDLE t, int i, const QVXDB_HOST_DATA* r) {
    return InsertRow<HostTable>(t, i, r);
}

namespace {

// Shared by both panel searches, which are fast lookups after the first one has built the maps.
// Returns the row index, or -1; a miss or a null text sets no error, a bad handle does.
int FindHostIn(QVXDB_HANDLE handle, const char* text, bool byMac, QVXDB_HOST_DATA* record) {
    ClearError();
    auto table = Get<HostTable>(handle);
    if (!table) {
        return -1;
    }
    if (!text) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    // Must run under the lock, as it may refill both maps. The index found stays correct until the
    // lock is released, so the row can be read without another check.
    table->BuildIndex();
    const auto& index = byMac ? table->byMac : table->byKey;
    auto it = index.find(os::AsciiLower(text));
    if (it == index.end()) {
        return -1;
    }
    if (record) {
        *record = table->rows[size_t(it->second)];
    }
    return it->second;
}

}  // namespace

// The index returned is a snapshot: an insert or delete before the next call can make it name
// another panel.
int QVXDB_FindHost(QVXDB_HANDLE t, const char* key, QVXDB_HOST_DATA* r) {
    return FindHostIn(t, key, false, r);
}

// A null text is passed on, and FindHostIn answers it with -1 after checking the handle.
int QVXDB_FindHostByMac(QVXDB_HANDLE t, const char* mac, QVXDB_HOST_DATA* r) {
    if (mac && !*mac) {
        return -1;  // an empty MAC address names no panel
    }
    return FindHostIn(t, mac, true, r);
}

// ---------------------------------------------------------------------------
// Groups

QVXDB_HANDLE QVXDB_OpenGroupTable(const char* path) {
    return OpenTable<GroupTable>(path);
}
int QVXDB_SaveGroupTable(QVXDB_HANDLE t, const char* p) {
    return SaveTable<GroupTable>(t, p);
}
int QVXDB_CloseGroupTable(QVXDB_HANDLE t) {
    return CloseTable<GroupTable>(t);
}
int QVXDB_GetGroupCount(QVXDB_HANDLE t) {
    return Count<GroupTable>(t);
}
int QVXDB_GetGroup(QVXDB_HANDLE t, int i, QVXDB_GROUP_DATA* r) {
    return GetRow<GroupTable>(t, i, r);
}
int QVXDB_DeleteGroup(QVXDB_HANDLE t, int i) {
    return DeleteRow<GroupTable>(t, i);
}
int QVXDB_SetGroup(QVXDB_HANDLE t, int i, const QVXDB_GROUP_DATA* r) {
    return SetRow<GroupTable>(t, i, r);
}
// On success r receives the assigned ID, which the caller needs as ParentId when it adds child
// groups.
int QVXDB_InsertGroup(QVXDB_HANDLE t, int i, QVXDB_GROUP_DATA* r) {
    return InsertRow<GroupTable>(t, i, r);
}
int QVXDB_FindGroup(QVXDB_HANDLE t, uint32_t groupId, QVXDB_GROUP_DATA* r) {
    return FindRow<GroupTable>(t, r, [&](const QVXDB_GROUP_DATA& g) { return g.GroupId == groupId; });
}

namespace {

// First index from `from` on whose parent is parentId, or -1.
int NextWithParent(const GroupTable& table, size_t from, uint32_t parentId) {
    // Scans in row order, so children come out in the order of the table. Passing a position past
    // the last row is fine and gives -1.
    for (size_t i = from; i < table.rows.size(); ++i) {
        if (table.rows[i].ParentId == parentId) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

// Starts a tree walk that QVXDB_GetNextSiblingGroup continues; index -1 asks for the first
// top-level group, one with parent 0. Take the rows (ID, parent) (1, 0), (2, 1), (3, 0), (4, 1):
// -1 gives row 0, and row 0 gives row 1, the first with parent 1. A group without children gives
// -1, with no error set.
int QVXDB_GetFirstChildGroup(QVXDB_HANDLE handle, int index) {
    ClearError();
    auto table = Get<GroupTable>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (index == -1) {
        return NextWithParent(*table, 0, 0);
    }
    if (index < 0 || index >= int(table->rows.size())) {
        return -1;
    }
    uint32_t id = table->rows[size_t(index)].GroupId;
    // A group that names itself as parent would make the walk endless.
    int child = NextWithParent(*table, 0, id);
    // The search resumes behind the group itself, so the group is skipped and a real child further
    // down is still found.
    while (child >= 0 && child == index) {
        child = NextWithParent(*table, size_t(child) + 1, id);
    }
    return child;
}

// In the example above, row 1 leads to row 3, the next with parent 1, and row 3 to -1. Row 0 leads
// to row 2 on the top level.
int QVXDB_GetNextSiblingGroup(QVXDB_HANDLE handle, int index) {
    ClearError();
    auto table = Get<GroupTable>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (index < 0 || index >= int(table->rows.size())) {
        return -1;
    }
    const auto& self = table->rows[size_t(index)];
    // Searching only behind index makes each step go forward, so following siblings always comes
    // to an end.
    int next = NextWithParent(*table, size_t(index) + 1, self.ParentId);
    // Skips a group that is its own parent, matching the first-child search. With (6, 5), (5, 5),
    // (7, 5) in rows 1 to 3, row 1 leads to row 3: row 2 is the parent itself, not a sibling.
    while (next >= 0 && table->rows[size_t(next)].GroupId == self.ParentId) {
        next = NextWithParent(*table, size_t(next) + 1, self.ParentId);
    }
    return next;
}

// ---------------------------------------------------------------------------
// Reservations

QVXDB_HANDLE QVXDB_OpenReserveTable(const char* path) {
    return OpenTable<ReserveTable>(path);
}
int QVXDB_SaveReserveTable(QVXDB_HANDLE t, const char* p) {
    return SaveTable<ReserveTable>(t, p);
}
int QVXDB_CloseReserveTable(QVXDB_HANDLE t) {
    return CloseTable<ReserveTable>(t);
}
int QVXDB_GetReserveCount(QVXDB_HANDLE t) {
    return Count<ReserveTable>(t);
}
int QVXDB_GetReserve(QVXDB_HANDLE t, int i, QVXDB_RESERVE_DATA* r) {
    return GetRow<ReserveTable>(t, i, r);
}
int QVXDB_DeleteReserve(QVXDB_HANDLE t, int i) {
    return DeleteRow<ReserveTable>(t, i);
}
int QVXDB_SetReserve(QVXDB_HANDLE t, int i, const QVXDB_RESERVE_DATA* r) {
    return SetRow<ReserveTable>(t, i, r);
}
// With r->Id at 0 the table assigns an ID and writes it back to r; a chosen ID comes back
// unchanged.
int QVXDB_InsertReserve(QVXDB_HANDLE t, int i, QVXDB_RESERVE_DATA* r) {
    return InsertRow<ReserveTable>(t, i, r);
}
// Looks for the ID, not the row index, and returns the index that the get, set and delete calls
// take.
int QVXDB_FindReserve(QVXDB_HANDLE t, int id, QVXDB_RESERVE_DATA* r) {
    return FindRow<ReserveTable>(t, r, [&](const QVXDB_RESERVE_DATA& v) { return v.Id == id; });
}

