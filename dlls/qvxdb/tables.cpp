// The panel, group and reservation tables: each one CSV file of the suite,
// one record a line, fields in record order (FORMAT.md).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "os/fileio.h"
#include "os/keyhash.h"
#include "qvxdb/fields.h"
#include "qvxdb/indexed.h"
#include "qvxdb/internal.h"
#include "qvxdb/keyindex.h"
#include "qvxdb/packedrows.h"
#include "qvxdb/rowpositions.h"

namespace qvxdb {
namespace {

// Field positions the tables look at.
constexpr size_t kHostKeyField = 2;
constexpr size_t kMacField = 3;
constexpr size_t kIdField = 0;  // GroupId, reservation Id
constexpr size_t kParentField = 2;

const std::vector<FieldSpec>& SpecsOf(const QVXDB_HOST_DATA*) {
    return kHostFields;
}
const std::vector<FieldSpec>& SpecsOf(const QVXDB_GROUP_DATA*) {
    return kGroupFields;
}
const std::vector<FieldSpec>& SpecsOf(const QVXDB_RESERVE_DATA*) {
    return kReserveFields;
}

// Common part of the three tables: the records and their file.
template <class Record, Object::Kind K>
struct Table : Object {
    using RecordType = Record;
    static constexpr Kind kKind = K;
    static const std::vector<FieldSpec>& Specs() { return SpecsOf(static_cast<Record*>(nullptr)); }
    Table() : Object(K) {}
    std::mutex mutex;
    PackedRows rows{Specs()};
};

struct HostTable : Table<QVXDB_HOST_DATA, Object::Kind::kHostTable>, Indexed<HostTable> {
    // Lookups by host key and by MAC address.
    KeyIndex byKey{rows, kHostFields, kHostKeyField};
    KeyIndex byMac{rows, kHostFields, kMacField,
                   [](const char* row) { return !TextAt(row, kHostFields, kMacField).empty(); }};

    std::array<KeyIndex*, 2> Indexes() { return {&byKey, &byMac}; }
    void Built(const KeyIndex&) {}
    void Moved(const KeyIndex&, uint32_t) {}
};

// A group or reservation table: rows by ID, and the largest ID for the next
// insert to go past.
template <class Record, Object::Kind K, class Id>
struct IdTable : Table<Record, K> {
    KeyIndex byId{this->rows, this->Specs(), kIdField};
    // While byId is built: every ID stored since, largest first (a heap);
    // IDs no row holds any more leave it when they come to the top.
    std::vector<Id> ids;

    Id IdOf(uint32_t tag) const {
        return Id(NumberAt(this->rows.Row(tag), this->Specs(), kIdField));
    }
    // The largest ID stored, 0 when none is larger; byId must be built.
    Id Top() {
        while (!ids.empty() && byId.First(uint32_t(ids.front())) == kNoRow) {
            std::pop_heap(ids.begin(), ids.end());
            ids.pop_back();
        }
        return ids.empty() ? 0 : std::max(Id(0), ids.front());
    }
    void Built(const KeyIndex& index) {
        if (&index == &byId) {
            ids.clear();
            this->rows.ForEach([&](uint32_t tag) { ids.push_back(IdOf(tag)); });
            std::make_heap(ids.begin(), ids.end());
        }
    }
    void Moved(const KeyIndex& index, uint32_t tag) {
        if (&index != &byId) {
            return;
        }
        if (ids.size() > 2 * this->rows.size() + 16) {
            Built(byId);  // mostly IDs of rows replaced or deleted
            return;
        }
        ids.push_back(IdOf(tag));
        std::push_heap(ids.begin(), ids.end());
    }
};

struct GroupTable : IdTable<QVXDB_GROUP_DATA, Object::Kind::kGroupTable, uint32_t>,
                    Indexed<GroupTable> {
    // The tree: the groups of each parent ID, in table order. A group that
    // names itself as parent is among nobody's children: none but itself
    // could have it as a child, and the walk must not reach it from itself.
    KeyIndex byParent{rows, kGroupFields, kParentField, [](const char* row) {
                          return NumberAt(row, kGroupFields, kIdField) !=
                                 NumberAt(row, kGroupFields, kParentField);
                      }};

    std::array<KeyIndex*, 2> Indexes() { return {&byId, &byParent}; }
};

struct ReserveTable : IdTable<QVXDB_RESERVE_DATA, Object::Kind::kReserveTable, int32_t>,
                      Indexed<ReserveTable> {
    std::array<KeyIndex*, 1> Indexes() { return {&byId}; }
};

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

template <class T>
const std::vector<FieldSpec>& Specs() {
    return T::Specs();
}

template <class T>
bool CheckRows(const T&, std::string&) {
    return true;
}

// Group IDs name the tree's nodes: a zero or repeated ID could make a tree
// walk endless, so such a file is refused.
template <>
bool CheckRows<GroupTable>(const GroupTable& table, std::string& error) {
    // Keyed: a standard set hashes a number to itself, so IDs that are
    // multiples of its bucket count would all share one bucket.
    std::unordered_set<uint32_t, os::KeyHash> seen;
    seen.reserve(table.rows.size() * 2);
    for (size_t i = 0; i < table.rows.size(); ++i) {
        uint32_t id = NumberAt(table.rows[i], kGroupFields, kIdField);
        if (id == 0 || !seen.insert(id).second) {
            error = "record " + std::to_string(i + 1) + " has the group ID " + std::to_string(id) +
                    ", which is zero or used before";
            return false;
        }
    }
    return true;
}

template <class T>
QVXDB_HANDLE OpenTable(const char* path) {
    ClearError();
    auto table = std::make_shared<T>();
    if (path) {
        // Read line by line: a copy of the whole file would double what a
        // large table holds while it is parsed.
        const int64_t size = os::FileSize(path);
        if (size > 0) {
            // Numbers take four bytes packed, often more than their digits.
            table->rows.Reserve(size_t(size) / 64, size_t(size) + size_t(size) / 4);
        }
        std::vector<std::string> fields;
        std::string scratch;
        std::string row;
        std::string error;
        size_t number = 0;
        const bool read =
            os::IsRegularFile(path) && os::ForEachFileLine(path, [&](std::string_view line) {
                ++number;
                if (line.find('\0') != std::string_view::npos) {
                    error = "a zero byte; it is not a table";
                    return false;
                }
                if (line.empty()) {
                    return true;  // a blank line, e.g. after the last record
                }
                const size_t count = SplitCsvLine(line, fields, scratch, Specs<T>().size());
                if (!FieldsToRow(fields, count, Specs<T>(), row, error)) {
                    return false;
                }
                table->rows.Append(row);
                return true;
            });
        if (!read) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path + "\" cannot be read.");
            return 0;
        }
        if (!error.empty()) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path +
                 "\" is malformed at line " + std::to_string(number) + ": " + error + ".");
            return 0;
        }
        if (!CheckRows(*table, error)) {
            Fail(std::string("The ") + TableName<T>() + " table \"" + path +
                 "\" is malformed: " + error + ".");
            return 0;
        }
    }
    return RegisterObject(std::move(table));
}

template <class T>
std::shared_ptr<T> Get(QVXDB_HANDLE handle) {
    auto table = LookUpAs<T>(handle);
    if (!table) {
        Fail(std::string("Invalid ") + TableName<T>() + " table handle " + std::to_string(handle) +
             ".");
    }
    return table;
}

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
        std::string scratch;
        table->rows.ForEach(
            [&](uint32_t tag) { AppendLine(data, table->rows.Row(tag), Specs<T>(), scratch); });
    }
    // The panel table holds FTP passwords: new files are for the user only.
    if (!os::WriteFileAtomic(path, data, mode_t(0600))) {
        Fail(std::string("The ") + TableName<T>() + " table cannot be saved to \"" + path + "\".");
        return 0;
    }
    return 1;
}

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

template <class T, class Record>
int GetRow(QVXDB_HANDLE handle, int index, Record* out) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (!out || index < 0 || index >= int(table->rows.size())) {
        Fail(std::string("No ") + TableName<T>() + " record at index " + std::to_string(index) +
             ".");
        return 0;
    }
    Unpack(table->rows[size_t(index)], Specs<T>(), *out);
    return 1;
}

std::string HostKeyOf(const QVXDB_HOST_DATA& r) {
    return FieldText(r.HostKey, sizeof r.HostKey);
}

// Index of another record with the same (case-folded) host key, or -1.
int DuplicateHost(HostTable& table, const QVXDB_HOST_DATA& record, int except) {
    const std::string key = HostKeyOf(record);
    if (key.empty()) {
        return -1;
    }
    const KeyIndex& byKey = table.Use(table.byKey);
    uint32_t found = byKey.First(std::string_view(key));
    // A hand-edited file may hold a key twice: look past the record itself.
    if (except >= 0 && found == table.rows.TagAt(size_t(except))) {
        found = byKey.Next(found);
    }
    return table.rows.PositionOf(found);
}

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

bool Admit(GroupTable& table, QVXDB_GROUP_DATA& copy, int except) {
    table.Use(table.byId);
    if (except >= 0) {
        // A zero or repeated ID would make the saved table unreadable.
        const uint32_t own = NumberAt(table.rows[size_t(except)], kGroupFields, kIdField);
        if (copy.GroupId == 0 ||
            (copy.GroupId != own && table.byId.First(copy.GroupId) != kNoRow)) {
            Fail("The group ID " + std::to_string(copy.GroupId) +
                 " is zero or belongs to another group.");
            return false;
        }
        return true;
    }
    copy.GroupId = table.Top() + 1;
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
    table.Use(table.byId);
    if (copy.Id == 0) {
        const int32_t top = table.Top();
        if (top == INT32_MAX) {
            Fail("No reservation ID is left.");
            return false;
        }
        copy.Id = top + 1;
        return true;
    }
    if (table.byId.First(uint32_t(copy.Id)) != kNoRow) {
        Fail("A reservation with ID " + std::to_string(copy.Id) + " exists already.");
        return false;
    }
    return true;
}

// Hands the ID a table assigned on insert back to the caller's record.
void ReturnId(const QVXDB_HOST_DATA&, const QVXDB_HOST_DATA*) {}
void ReturnId(const QVXDB_GROUP_DATA& copy, QVXDB_GROUP_DATA* record) {
    record->GroupId = copy.GroupId;
}
void ReturnId(const QVXDB_RESERVE_DATA& copy, QVXDB_RESERVE_DATA* record) {
    record->Id = copy.Id;
}

template <class T, class Record>
int SetRow(QVXDB_HANDLE handle, int index, const Record* record) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (!record || index < 0 || index >= int(table->rows.size())) {
        Fail(std::string("No ") + TableName<T>() + " record at index " + std::to_string(index) +
             " to replace.");
        return 0;
    }
    Record copy = *record;
    NormalizeRecord(&copy, Specs<T>());
    if (!Admit(*table, copy, index)) {
        return 0;
    }
    std::string row;
    Pack(&copy, Specs<T>(), row);
    table->Replace(table->rows.TagAt(size_t(index)), row);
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
    std::remove_const_t<In> copy = *record;
    NormalizeRecord(&copy, Specs<T>());
    if (!Admit(*table, copy, -1)) {
        return 0;
    }
    std::string row;
    Pack(&copy, Specs<T>(), row);
    table->InsertAt(at, row);
    ReturnId(copy, record);
    return 1;
}

// Index of the first record with the ID, or -1; record (may be null)
// receives it.
template <class T, class Id>
int FindById(QVXDB_HANDLE handle, Id id, typename T::RecordType* record) {
    ClearError();
    auto table = Get<T>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    const uint32_t tag = table->Use(table->byId).First(uint32_t(id));
    if (tag != kNoRow && record) {
        Unpack(table->rows.Row(tag), Specs<T>(), *record);
    }
    return table->rows.PositionOf(tag);
}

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
    table->Erase(table->rows.TagAt(size_t(index)));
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
int QVXDB_InsertHost(QVXDB_HANDLE t, int i, const QVXDB_HOST_DATA* r) {
    return InsertRow<HostTable>(t, i, r);
}

namespace {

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
    const uint32_t tag =
        table->Use(byMac ? table->byMac : table->byKey).First(std::string_view(text));
    if (tag != kNoRow && record) {
        Unpack(table->rows.Row(tag), kHostFields, *record);
    }
    return table->rows.PositionOf(tag);
}

}  // namespace

int QVXDB_FindHost(QVXDB_HANDLE t, const char* key, QVXDB_HOST_DATA* r) {
    return FindHostIn(t, key, false, r);
}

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
int QVXDB_InsertGroup(QVXDB_HANDLE t, int i, QVXDB_GROUP_DATA* r) {
    return InsertRow<GroupTable>(t, i, r);
}
int QVXDB_FindGroup(QVXDB_HANDLE t, uint32_t groupId, QVXDB_GROUP_DATA* r) {
    return FindById<GroupTable>(t, groupId, r);
}

int QVXDB_GetFirstChildGroup(QVXDB_HANDLE handle, int index) {
    ClearError();
    auto table = Get<GroupTable>(handle);
    if (!table) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(table->mutex);
    if (index != -1 && (index < 0 || index >= int(table->rows.size()))) {
        return -1;
    }
    const KeyIndex& byParent = table->Use(table->byParent);
    if (index == -1) {
        return table->rows.PositionOf(byParent.First(0u));
    }
    const uint32_t tag = table->rows.TagAt(size_t(index));
    return table->rows.PositionOf(byParent.First(table->IdOf(tag)));
}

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
    const KeyIndex& byParent = table->Use(table->byParent);
    const uint32_t tag = table->rows.TagAt(size_t(index));
    const uint32_t parent = NumberAt(table->rows.Row(tag), kGroupFields, kParentField);
    if (table->IdOf(tag) != parent) {
        return table->rows.PositionOf(byParent.Next(tag));
    }
    // A group naming itself as parent is not in the tree: its siblings are
    // its own children that come after it. Each such group has children of
    // its own only, so asking this of every group still reads each row once.
    uint32_t next = byParent.First(parent);
    while (next != kNoRow && next < tag) {
        next = byParent.Next(next);
    }
    return table->rows.PositionOf(next);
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
int QVXDB_InsertReserve(QVXDB_HANDLE t, int i, QVXDB_RESERVE_DATA* r) {
    return InsertRow<ReserveTable>(t, i, r);
}
int QVXDB_FindReserve(QVXDB_HANDLE t, int id, QVXDB_RESERVE_DATA* r) {
    return FindById<ReserveTable>(t, int32_t(id), r);
}
