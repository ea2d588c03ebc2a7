// The panel, group and reservation tables: each one CSV file of the suite,
// one record a line, fields in record order (FORMAT.md).
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_set>

#include "os/fileio.h"
#include "os/text.h"
#include "qvxdb/internal.h"
#include "shared/filefuncs.h"

namespace qvxdb {
namespace {

struct FieldSpec {
    enum Type { kU32, kI32, kText } type;
    size_t offset;
    size_t width;  // bytes of a text field
};

#define QVX_U32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kU32, offsetof(rec, f), 4 \
    }
#define QVX_I32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kI32, offsetof(rec, f), 4 \
    }
#define QVX_TEXT(rec, f)                                   \
    FieldSpec {                                            \
        FieldSpec::kText, offsetof(rec, f), sizeof(rec::f) \
    }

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

// While a table is open its records are kept packed: numbers as their four
// bytes, texts without the unused rest of their field, each ended by a zero.
// A panel record is 1,736 bytes and mostly empty; kept whole, 100,000 panels
// would need a fresh 174 MB on every open.
void Pack(const void* record, const std::vector<FieldSpec>& specs, std::string& row) {
    const auto* bytes = static_cast<const char*>(record);
    row.clear();
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            row.append(bytes + s.offset, FieldLength(bytes + s.offset, s.width));
            row += '\0';
        } else {
            row.append(bytes + s.offset, 4);
        }
    }
}

// Fills the whole record: every byte a field does not use is zero.
template <class Record>
void Unpack(const char* row, const std::vector<FieldSpec>& specs, Record& record) {
    std::memset(&record, 0, sizeof record);
    auto* bytes = reinterpret_cast<char*>(&record);
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            const size_t n = std::strlen(row);
            std::memcpy(bytes + s.offset, row, n);
            row += n + 1;
        } else {
            std::memcpy(bytes + s.offset, row, 4);
            row += 4;
        }
    }
}

// Start of one field inside a packed row (field == specs.size(): its end).
const char* FieldAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    for (size_t i = 0; i < field; ++i) {
        row += specs[i].type == FieldSpec::kText ? std::strlen(row) + 1 : 4;
    }
    return row;
}

uint32_t NumberAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    uint32_t v;
    std::memcpy(&v, FieldAt(row, specs, field), 4);
    return v;
}

std::string_view TextAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    return FieldAt(row, specs, field);
}

// Buffers of closed tables, kept for the next table. Programs open, change,
// save and close the panel table on every change, and fresh pages cost more
// than parsing the records; so the largest few buffers of each kind are
// emptied and handed on rather than returned to the system.
template <class Buffer>
class Spares {
public:
    // An empty buffer, with the capacity of the largest one kept if any.
    static Buffer Take() {
        Pool& pool = Instance();
        std::lock_guard<std::mutex> guard(pool.mutex);
        if (pool.buffers.empty()) {
            return Buffer();
        }
        Buffer buffer = std::move(pool.buffers.back());
        pool.buffers.pop_back();
        return buffer;
    }
    static void Give(Buffer&& buffer) {
        buffer.clear();
        if (buffer.capacity() == 0) {
            return;
        }
        Pool& pool = Instance();
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.buffers.push_back(std::move(buffer));
        std::sort(pool.buffers.begin(), pool.buffers.end(),
                  [](const Buffer& a, const Buffer& b) { return a.capacity() < b.capacity(); });
        if (pool.buffers.size() > kKept) {
            pool.buffers.erase(pool.buffers.begin());
        }
    }

private:
    static constexpr size_t kKept = 4;
    struct Pool {
        std::mutex mutex;
        std::vector<Buffer> buffers;  // smallest first
    };
    static Pool& Instance() {
        static Pool* pool = new Pool();  // tables may close during exit
        return *pool;
    }
};

// The packed rows of a table one after another in one buffer, so that an
// open makes a handful of allocations rather than one per record and a close
// frees them at once. A replaced row is written at the end; the buffer is
// compacted when the rows left behind outweigh the live ones.
class PackedRows {
public:
    explicit PackedRows(const std::vector<FieldSpec>& specs)
        : m_specs(specs),
          m_bytes(Spares<std::string>::Take()),
          m_starts(Spares<std::vector<size_t>>::Take()) {}
    ~PackedRows() {
        Spares<std::string>::Give(std::move(m_bytes));
        Spares<std::vector<size_t>>::Give(std::move(m_starts));
    }
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;
    size_t size() const { return m_starts.size(); }
    const char* operator[](size_t i) const { return m_bytes.data() + m_starts[i]; }
    void Reserve(size_t rows, size_t bytes) {
        m_starts.reserve(rows);
        m_bytes.reserve(bytes);
    }
    void Insert(size_t at, std::string_view row) {
        m_starts.insert(m_starts.begin() + std::ptrdiff_t(at), m_bytes.size());
        m_bytes += row;
    }
    void Replace(size_t i, std::string_view row) {
        m_dead += RowSize(i);
        m_starts[i] = m_bytes.size();
        m_bytes += row;
        CompactIfWasteful();
    }
    void Erase(size_t i) {
        m_dead += RowSize(i);
        m_starts.erase(m_starts.begin() + std::ptrdiff_t(i));
        CompactIfWasteful();
    }

private:
    size_t RowSize(size_t i) const {
        return size_t(FieldAt((*this)[i], m_specs, m_specs.size()) - (*this)[i]);
    }
    void CompactIfWasteful() {
        if (m_dead < 4096 || m_dead < m_bytes.size() / 2) {
            return;
        }
        std::string bytes = Spares<std::string>::Take();
        bytes.reserve(m_bytes.size() - m_dead);
        for (size_t& start : m_starts) {
            const char* row = m_bytes.data() + start;
            const size_t n = size_t(FieldAt(row, m_specs, m_specs.size()) - row);
            start = bytes.size();
            bytes.append(row, n);
        }
        std::swap(m_bytes, bytes);
        Spares<std::string>::Give(std::move(bytes));
        m_dead = 0;
    }

    const std::vector<FieldSpec>& m_specs;
    std::string m_bytes;
    std::vector<size_t> m_starts;
    size_t m_dead = 0;  // bytes of rows replaced or erased
};

// Appends the file line of one row, CR LF included.
void AppendLine(std::string& out, const char* row, const std::vector<FieldSpec>& specs,
                std::string& scratch) {
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            const std::string_view text = row;
            EscapeCsvField(scratch, text);
            out += scratch;
            row += text.size() + 1;
        } else {
            char digits[16];
            uint32_t u;
            std::memcpy(&u, row, 4);
            auto result = s.type == FieldSpec::kU32
                              ? std::to_chars(digits, digits + sizeof digits, u)
                              : std::to_chars(digits, digits + sizeof digits, int32_t(u));
            out.append(digits, result.ptr);
            row += 4;
        }
        out += ',';
    }
    out += "\r\n";
}

// The packed row of one line's fields; error tells why there is none.
bool FieldsToRow(const std::vector<std::string>& fields, const std::vector<FieldSpec>& specs,
                 std::string& row, std::string& error) {
    if (fields.size() != specs.size()) {
        error = "expected " + std::to_string(specs.size()) + " fields, found " +
                std::to_string(fields.size());
        return false;
    }
    row.clear();
    for (size_t i = 0; i < specs.size(); ++i) {
        const FieldSpec& s = specs[i];
        const std::string& f = fields[i];
        switch (s.type) {
            case FieldSpec::kU32: {
                uint32_t v;
                if (!ParseU32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                row.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case FieldSpec::kI32: {
                int32_t v;
                if (!ParseI32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                row.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case FieldSpec::kText:
                if (f.size() > s.width - 1) {
                    error = "field " + std::to_string(i + 1) + " is longer than " +
                            std::to_string(s.width - 1) + " bytes";
                    return false;
                }
                row += f;  // the file holds no zero byte
                row += '\0';
                break;
        }
    }
    return true;
}

void NormalizeRecord(void* record, const std::vector<FieldSpec>& specs) {
    auto* bytes = static_cast<char*>(record);
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            NormalizeField(bytes + s.offset, s.width);
        }
    }
}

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

// The first row of each text field value, compared without regard to ASCII
// case: open addressing over row numbers in one flat array, so that indexing
// 100,000 panels allocates no node per panel and a close frees one array.
class FoldedIndex {
public:
    FoldedIndex(const PackedRows& rows, size_t field)
        : m_rows(rows), m_field(field), m_slots(Spares<std::vector<Slot>>::Take()) {
        m_slots.resize(16);
    }
    ~FoldedIndex() { Spares<std::vector<Slot>>::Give(std::move(m_slots)); }
    FoldedIndex(const FoldedIndex&) = delete;
    FoldedIndex& operator=(const FoldedIndex&) = delete;
    void Reset(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        m_slots.assign(capacity, Slot{});
        m_count = 0;
    }
    // The row holding the text, or -1.
    int Find(std::string_view text) const {
        const uint32_t hash = Hash(text);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.row < 0) {
                return -1;
            }
            if (slot.hash == hash && os::EqualsNoCaseAscii(TextOf(slot.row), text)) {
                return slot.row;
            }
        }
    }
    // Adds the row under its text; false (nothing added) when an earlier row
    // holds the text already. hash is HashOf(row).
    bool Add(int row, uint32_t hash) {
        if ((m_count + 1) * 2 > m_slots.size()) {
            Grow();
        }
        const std::string_view text = TextOf(row);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.row < 0) {
                slot = Slot{hash, row};
                ++m_count;
                return true;
            }
            if (slot.hash == hash && os::EqualsNoCaseAscii(TextOf(slot.row), text)) {
                return false;
            }
        }
    }
    bool Add(int row) { return Add(row, HashOf(row)); }
    uint32_t HashOf(int row) const { return Hash(TextOf(row)); }
    // Asks for the slot a hash starts at to be in the cache by the time Add
    // looks at it: an index of 100,000 panels is larger than the cache.
    void Prefetch(uint32_t hash) const {
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)], 1);
    }

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t row = -1;  // -1: empty
    };
    std::string_view TextOf(int row) const {
        return TextAt(m_rows[size_t(row)], kHostFields, m_field);
    }
    static uint32_t Hash(std::string_view text) {
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the lower-case bytes
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            hash = (hash ^ (u >= 'A' && u <= 'Z' ? u + 32 : u)) * 1099511628211ull;
        }
        return uint32_t(hash ^ (hash >> 32));
    }
    void Place(const Slot& slot) {
        const size_t mask = m_slots.size() - 1;
        size_t i = slot.hash & mask;
        while (m_slots[i].row >= 0) {
            i = (i + 1) & mask;
        }
        m_slots[i] = slot;
    }
    void Grow() {
        std::vector<Slot> old = Spares<std::vector<Slot>>::Take();
        old.assign(m_slots.begin(), m_slots.end());
        m_slots.assign(old.size() * 2, Slot{});
        for (const Slot& slot : old) {
            if (slot.row >= 0) {
                Place(slot);
            }
        }
        Spares<std::vector<Slot>>::Give(std::move(old));
    }

    const PackedRows& m_rows;
    const size_t m_field;
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

struct HostTable : Table<QVXDB_HOST_DATA, Object::Kind::kHostTable> {
    // Lazily built lookups by host key and by MAC address.
    bool indexValid = false;
    bool keysRepeat = false;  // a nonempty key is held twice (hand-edited file)
    FoldedIndex byKey{rows, kHostKeyField};
    FoldedIndex byMac{rows, kMacField};

    void Index(size_t i, uint32_t keyHash, uint32_t macHash) {
        if (!byKey.Add(int(i), keyHash) && !TextAt(rows[i], kHostFields, kHostKeyField).empty()) {
            keysRepeat = true;
        }
        if (!TextAt(rows[i], kHostFields, kMacField).empty()) {
            byMac.Add(int(i), macHash);
        }
    }

    void BuildIndex() {
        if (indexValid) {
            return;
        }
        byKey.Reset(rows.size());
        byMac.Reset(rows.size());
        keysRepeat = false;
        // In batches: the slots of a batch are fetched while the next hashes
        // are computed.
        constexpr size_t kBatch = 16;
        uint32_t keyHashes[kBatch];
        uint32_t macHashes[kBatch];
        for (size_t first = 0; first < rows.size(); first += kBatch) {
            const size_t count = std::min(kBatch, rows.size() - first);
            for (size_t j = 0; j < count; ++j) {
                keyHashes[j] = byKey.HashOf(int(first + j));
                macHashes[j] = byMac.HashOf(int(first + j));
                byKey.Prefetch(keyHashes[j]);
                byMac.Prefetch(macHashes[j]);
            }
            for (size_t j = 0; j < count; ++j) {
                Index(first + j, keyHashes[j], macHashes[j]);
            }
        }
        indexValid = true;
    }

    // Appending keeps every earlier index: the lookups grow in place.
    void Inserted(size_t at) {
        if (at + 1 != rows.size() || !indexValid) {
            indexValid = false;
            return;
        }
        Index(at, byKey.HashOf(int(at)), byMac.HashOf(int(at)));
    }
    void Changed() { indexValid = false; }
};

// The IDs of a group or reservation table and the largest of them, built
// lazily, so that an insert scans no record for a free or a taken ID.
template <class Record, Object::Kind K, class Id>
struct IdTable : Table<Record, K> {
    bool idsValid = false;
    std::unordered_set<Id> ids;
    Id top = 0;

    void BuildIds() {
        if (idsValid) {
            return;
        }
        ids.clear();
        top = 0;
        ids.reserve(this->rows.size() * 2);
        for (size_t i = 0; i < this->rows.size(); ++i) {
            const Id id = Id(NumberAt(this->rows[i], this->Specs(), kIdField));
            ids.insert(id);
            top = std::max(top, id);
        }
        idsValid = true;
    }
    void Inserted(size_t at) {
        if (idsValid) {
            const Id id = Id(NumberAt(this->rows[at], this->Specs(), kIdField));
            ids.insert(id);
            top = std::max(top, id);
        }
    }
    void Changed() { idsValid = false; }
};
using GroupTable = IdTable<QVXDB_GROUP_DATA, Object::Kind::kGroupTable, uint32_t>;
using ReserveTable = IdTable<QVXDB_RESERVE_DATA, Object::Kind::kReserveTable, int32_t>;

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
    std::unordered_set<uint32_t> seen;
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
                SplitCsvLine(line, fields, scratch);
                if (!FieldsToRow(fields, Specs<T>(), row, error)) {
                    return false;
                }
                table->rows.Insert(table->rows.size(), row);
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
        for (size_t i = 0; i < table->rows.size(); ++i) {
            AppendLine(data, table->rows[i], Specs<T>(), scratch);
        }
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
    std::string key = HostKeyOf(record);
    if (key.empty()) {
        return -1;
    }
    table.BuildIndex();
    const int first = table.byKey.Find(key);
    if (first != except || first < 0 || !table.keysRepeat) {
        return first != except ? first : -1;
    }
    // A hand-edited file may hold a key twice: look past the record itself.
    for (int i = first + 1; i < int(table.rows.size()); ++i) {
        if (os::EqualsNoCaseAscii(TextAt(table.rows[size_t(i)], kHostFields, kHostKeyField), key)) {
            return i;
        }
    }
    return -1;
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
    table.BuildIds();
    if (except >= 0) {
        // A zero or repeated ID would make the saved table unreadable.
        const uint32_t own = NumberAt(table.rows[size_t(except)], kGroupFields, kIdField);
        if (copy.GroupId == 0 || (copy.GroupId != own && table.ids.count(copy.GroupId))) {
            Fail("The group ID " + std::to_string(copy.GroupId) +
                 " is zero or belongs to another group.");
            return false;
        }
        return true;
    }
    copy.GroupId = table.top + 1;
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
    table.BuildIds();
    if (copy.Id == 0) {
        if (table.top == INT32_MAX) {
            Fail("No reservation ID is left.");
            return false;
        }
        copy.Id = table.top + 1;
        return true;
    }
    if (table.ids.count(copy.Id)) {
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
    table->rows.Replace(size_t(index), row);
    table->Changed();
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
    table->rows.Insert(at, row);
    ReturnId(copy, record);
    table->Inserted(at);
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
    for (size_t i = 0; i < table->rows.size(); ++i) {
        if (Id(NumberAt(table->rows[i], Specs<T>(), kIdField)) == id) {
            if (record) {
                Unpack(table->rows[i], Specs<T>(), *record);
            }
            return int(i);
        }
    }
    return -1;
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
    table->rows.Erase(size_t(index));
    table->Changed();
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
    table->BuildIndex();
    const int found = (byMac ? table->byMac : table->byKey).Find(text);
    if (found >= 0 && record) {
        Unpack(table->rows[size_t(found)], kHostFields, *record);
    }
    return found;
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

namespace {

// First index from `from` on whose parent is parentId, or -1.
int NextWithParent(const GroupTable& table, size_t from, uint32_t parentId) {
    for (size_t i = from; i < table.rows.size(); ++i) {
        if (NumberAt(table.rows[i], kGroupFields, kParentField) == parentId) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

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
    uint32_t id = NumberAt(table->rows[size_t(index)], kGroupFields, kIdField);
    // A group that names itself as parent would make the walk endless.
    int child = NextWithParent(*table, 0, id);
    while (child >= 0 && child == index) {
        child = NextWithParent(*table, size_t(child) + 1, id);
    }
    return child;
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
    const uint32_t parent = NumberAt(table->rows[size_t(index)], kGroupFields, kParentField);
    int next = NextWithParent(*table, size_t(index) + 1, parent);
    while (next >= 0 && NumberAt(table->rows[size_t(next)], kGroupFields, kIdField) == parent) {
        next = NextWithParent(*table, size_t(next) + 1, parent);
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
int QVXDB_InsertReserve(QVXDB_HANDLE t, int i, QVXDB_RESERVE_DATA* r) {
    return InsertRow<ReserveTable>(t, i, r);
}
int QVXDB_FindReserve(QVXDB_HANDLE t, int id, QVXDB_RESERVE_DATA* r) {
    return FindById<ReserveTable>(t, int32_t(id), r);
}
