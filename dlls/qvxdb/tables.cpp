// The panel, group and reservation tables: each one CSV file of the suite,
// one record a line, fields in record order (FORMAT.md).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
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

constexpr uint32_t kNoRow = UINT32_MAX;

// Rows are known by a tag while a table is open: tags rise with the rows'
// order, and a deleted row leaves a gap in them, so that a deletion changes
// no other row's tag and the lookups that name rows by tag stay valid. The
// position of a row is the number of live tags before it, counted by a
// Fenwick tree while there are gaps; without gaps a tag is its position.
class RowPositions {
public:
    void Reset(size_t tags) {
        m_live.assign(tags, 1);
        m_tree.clear();
        m_dead = 0;
    }
    void Reserve(size_t tags) { m_live.reserve(tags); }
    size_t Live() const { return m_live.size() - m_dead; }
    size_t Dead() const { return m_dead; }
    bool IsLive(uint32_t tag) const { return m_live[tag] != 0; }

    uint32_t Append() {
        const auto tag = uint32_t(m_live.size());
        m_live.push_back(1);
        if (m_dead > 0) {
            // The new node counts the live tags from tag - LowBit(node) + 1
            // up to the new one.
            const size_t node = size_t(tag) + 1;
            m_tree.push_back(uint32_t(1 + Before(tag) - Before(uint32_t(node - LowBit(node)))));
        }
        return tag;
    }
    void Kill(uint32_t tag) {
        if (m_dead == 0) {
            BuildTree();
        }
        m_live[tag] = 0;
        ++m_dead;
        for (size_t node = size_t(tag) + 1; node < m_tree.size(); node += LowBit(node)) {
            --m_tree[node];
        }
    }
    // The number of live rows before the tag: a live row's position.
    size_t Before(uint32_t tag) const {
        if (m_dead == 0) {
            return tag;
        }
        size_t count = 0;
        for (size_t node = tag; node > 0; node -= LowBit(node)) {
            count += m_tree[node];
        }
        return count;
    }
    // The tag of the live row at a position (below Live()).
    uint32_t TagAt(size_t position) const {
        if (m_dead == 0) {
            return uint32_t(position);
        }
        // The longest run of tags holding at most `position` live rows ends
        // just before the row.
        size_t node = 0;
        size_t step = 1;
        while (step * 2 < m_tree.size()) {
            step *= 2;
        }
        for (; step > 0; step /= 2) {
            if (node + step < m_tree.size() && m_tree[node + step] <= position) {
                node += step;
                position -= m_tree[node];
            }
        }
        return uint32_t(node);
    }

private:
    static size_t LowBit(size_t node) { return node & (~node + 1); }
    void BuildTree() {
        m_tree.assign(m_live.size() + 1, 0);
        for (size_t node = 1; node < m_tree.size(); ++node) {
            m_tree[node] += m_live[node - 1];
            const size_t up = node + LowBit(node);
            if (up < m_tree.size()) {
                m_tree[up] += m_tree[node];
            }
        }
    }

    std::vector<uint8_t> m_live;   // per tag
    std::vector<uint32_t> m_tree;  // Fenwick tree over m_live, node i at [i]; kept while gaps exist
    size_t m_dead = 0;
};

// The packed rows of a table one after another in one buffer, so that an
// open makes a handful of allocations rather than one per record and a close
// frees them at once. A replaced row is written at the end; the buffer is
// compacted when the rows left behind outweigh the live ones. Rows are read
// by position or by tag (see RowPositions).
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
    size_t size() const { return m_positions.Live(); }
    // One past the largest tag.
    size_t Tags() const { return m_starts.size(); }
    const char* operator[](size_t position) const { return Row(TagAt(position)); }
    const char* Row(uint32_t tag) const { return m_bytes.data() + m_starts[tag]; }
    uint32_t TagAt(size_t position) const { return m_positions.TagAt(position); }
    int PositionOf(uint32_t tag) const { return tag == kNoRow ? -1 : int(m_positions.Before(tag)); }
    // Calls f(tag) for every row in table order.
    template <class F>
    void ForEach(F f) const {
        for (uint32_t tag = 0; tag < m_starts.size(); ++tag) {
            if (m_positions.IsLive(tag)) {
                f(tag);
            }
        }
    }
    void Reserve(size_t rows, size_t bytes) {
        m_starts.reserve(rows);
        m_positions.Reserve(rows);
        m_bytes.reserve(bytes);
    }
    uint32_t Append(std::string_view row) {
        m_starts.push_back(m_bytes.size());
        m_bytes += row;
        return m_positions.Append();
    }
    // Inserts before the row at the position: every row after it moves, so
    // all rows are tagged anew, each with its position.
    void InsertRetagging(size_t position, std::string_view row) {
        Retag();
        m_starts.insert(m_starts.begin() + std::ptrdiff_t(position), m_bytes.size());
        m_bytes += row;
        m_positions.Reset(m_starts.size());
    }
    void Replace(uint32_t tag, std::string_view row) {
        const size_t old = RowSize(tag);
        if (row.size() <= old) {
            // In place: a loop that rewrites every row then leaves no copies behind.
            std::memcpy(m_bytes.data() + m_starts[tag], row.data(), row.size());
            m_waste += old - row.size();
        } else {
            m_waste += old;
            m_starts[tag] = m_bytes.size();
            m_bytes += row;
        }
        CompactIfWasteful();
    }
    // True when the rows were tagged anew, which they are once the gaps
    // outnumber the rows.
    bool Erase(uint32_t tag) {
        m_waste += RowSize(tag);
        m_positions.Kill(tag);
        if (m_positions.Dead() > m_positions.Live()) {
            Retag();
            return true;
        }
        CompactIfWasteful();
        return false;
    }

private:
    size_t RowSize(uint32_t tag) const {
        return size_t(FieldAt(Row(tag), m_specs, m_specs.size()) - Row(tag));
    }
    // Copies the live rows into a fresh buffer; with `retag`, also closes
    // the gaps in the tags.
    void Compact(bool retag) {
        std::string bytes = Spares<std::string>::Take();
        bytes.reserve(m_bytes.size() - m_waste);
        size_t kept = 0;
        for (uint32_t tag = 0; tag < m_starts.size(); ++tag) {
            if (!m_positions.IsLive(tag)) {
                continue;
            }
            const char* row = Row(tag);
            const size_t n = RowSize(tag);
            m_starts[retag ? kept++ : tag] = bytes.size();
            bytes.append(row, n);
        }
        std::swap(m_bytes, bytes);
        Spares<std::string>::Give(std::move(bytes));
        m_waste = 0;
        if (retag) {
            m_starts.resize(kept);
            m_positions.Reset(kept);
        }
    }
    void Retag() {
        if (m_positions.Dead() > 0) {
            Compact(true);
        }
    }
    void CompactIfWasteful() {
        if (m_waste >= 4096 && m_waste >= m_bytes.size() / 2) {
            Compact(false);
        }
    }

    const std::vector<FieldSpec>& m_specs;
    std::string m_bytes;
    std::vector<size_t> m_starts;  // per tag; a dead tag's start is not read
    RowPositions m_positions;
    size_t m_waste = 0;  // bytes of rows replaced or erased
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

// The rows of each value of one field, in table order: texts compared
// without regard to ASCII case, numbers as they are. Each value has a slot
// of open addressing with its first and last row, and each row the links to
// the previous and next row of its value, all in flat arrays, so that
// indexing 100,000 panels allocates no node per panel and a close frees a
// few arrays. Rows are named by tag; a row added in the middle of its
// value's rows is placed by walking in from both ends, so rows changed in
// order or in reverse cost no walk.
class KeyIndex {
public:
    // Which rows the index holds: all, or those `admits` lets in.
    using Admits = bool (*)(const char* row);

    KeyIndex(const PackedRows& rows, const std::vector<FieldSpec>& specs, size_t field,
             Admits admits = nullptr)
        : m_rows(rows),
          m_specs(specs),
          m_field(field),
          m_text(specs[field].type == FieldSpec::kText),
          m_admits(admits),
          m_slots(Spares<std::vector<Slot>>::Take()),
          m_links(Spares<std::vector<Link>>::Take()) {}
    ~KeyIndex() {
        Spares<std::vector<Slot>>::Give(std::move(m_slots));
        Spares<std::vector<Link>>::Give(std::move(m_links));
    }
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    bool built = false;  // set by its table once every row is in

    // Empties the index, sized for `expected` values.
    void Reset(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        m_slots.assign(capacity, Slot{});
        m_links.assign(m_rows.Tags(), Link{});
        m_count = 0;
    }
    // The first row of the value, or kNoRow.
    uint32_t First(std::string_view text) const {
        const uint32_t key = HashText(text);
        for (size_t i = Home(key);; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (slot.first == kNoRow) {
                return kNoRow;
            }
            if (slot.key == key && os::EqualsNoCaseAscii(TextOf(m_rows.Row(slot.first)), text)) {
                return slot.first;
            }
        }
    }
    uint32_t First(uint32_t number) const {
        for (size_t i = Home(number);; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (slot.first == kNoRow || slot.key == number) {
                return slot.first;
            }
        }
    }
    // The next row of the same value, or kNoRow.
    uint32_t Next(uint32_t tag) const { return m_links[tag].next; }
    // What a slot holds of the row's value: a number itself, a text's hash.
    uint32_t KeyOf(uint32_t tag) const { return KeyOfRow(m_rows.Row(tag)); }
    // Whether a new content of the row keeps it under the same value.
    bool Keeps(uint32_t tag, const char* newRow) const {
        const char* row = m_rows.Row(tag);
        if (m_admits && m_admits(row) != m_admits(newRow)) {
            return false;
        }
        return m_text ? os::EqualsNoCaseAscii(TextOf(row), TextOf(newRow))
                      : NumberOf(row) == NumberOf(newRow);
    }
    // Asks for the slot of a key to be in the cache by the time Add looks at
    // it: an index of 100,000 panels is larger than the cache.
    void Prefetch(uint32_t key) const { __builtin_prefetch(&m_slots[Home(key)], 1); }

    void Add(uint32_t tag) { Add(tag, KeyOf(tag)); }
    // key is KeyOf(tag).
    void Add(uint32_t tag, uint32_t key) {
        if (m_admits && !m_admits(m_rows.Row(tag))) {
            return;
        }
        if (tag >= m_links.size()) {
            m_links.resize(size_t(tag) + 1);
        }
        if ((m_count + 1) * 2 > m_slots.size()) {
            Grow();
        }
        Slot& slot = m_slots[SlotOf(tag, key)];
        Link& link = m_links[tag];
        if (slot.first == kNoRow) {
            slot = Slot{key, tag, tag};
            link = Link{kNoRow, kNoRow};
            ++m_count;
            return;
        }
        uint32_t before = kNoRow;  // the neighbours the row goes between
        uint32_t after = kNoRow;
        if (tag > slot.last) {
            before = slot.last;
        } else if (tag < slot.first) {
            after = slot.first;
        } else {
            for (uint32_t low = slot.first, high = slot.last;;) {
                const uint32_t up = m_links[low].next;
                if (up > tag) {
                    before = low;
                    after = up;
                    break;
                }
                low = up;
                const uint32_t down = m_links[high].prev;
                if (down < tag) {
                    before = down;
                    after = high;
                    break;
                }
                high = down;
            }
        }
        link = Link{before, after};
        (before == kNoRow ? slot.first : m_links[before].next) = tag;
        (after == kNoRow ? slot.last : m_links[after].prev) = tag;
    }
    // Takes the row out; it must still hold the value it was added under.
    void Remove(uint32_t tag) {
        if (tag >= m_links.size() || m_links[tag].prev == kOut) {
            return;
        }
        const size_t at = SlotOf(tag, KeyOf(tag));
        Slot& slot = m_slots[at];
        Link& link = m_links[tag];
        (link.prev == kNoRow ? slot.first : m_links[link.prev].next) = link.next;
        (link.next == kNoRow ? slot.last : m_links[link.next].prev) = link.prev;
        link = Link{};
        if (slot.first == kNoRow) {
            Vacate(at);
        }
    }

private:
    static constexpr uint32_t kOut = kNoRow - 1;  // a link's prev: the row is not held
    struct Slot {
        uint32_t key = 0;
        uint32_t first = kNoRow;  // kNoRow: empty
        uint32_t last = kNoRow;
    };
    struct Link {
        uint32_t prev = kOut;
        uint32_t next = kNoRow;
    };

    static uint32_t HashText(std::string_view text) {
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the lower-case bytes
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            hash = (hash ^ (u >= 'A' && u <= 'Z' ? u + 32 : u)) * 1099511628211ull;
        }
        return uint32_t(hash ^ (hash >> 32));
    }
    size_t Mask() const { return m_slots.size() - 1; }
    // Where a key's slot is looked for first; numbers are spread first.
    size_t Home(uint32_t key) const {
        return (m_text ? key : uint32_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32)) & Mask();
    }
    std::string_view TextOf(const char* row) const { return TextAt(row, m_specs, m_field); }
    uint32_t NumberOf(const char* row) const { return NumberAt(row, m_specs, m_field); }
    uint32_t KeyOfRow(const char* row) const {
        return m_text ? HashText(TextOf(row)) : NumberOf(row);
    }
    // The slot of the row's value, or the empty one where it would go.
    size_t SlotOf(uint32_t tag, uint32_t key) const {
        const char* row = m_rows.Row(tag);
        for (size_t i = Home(key);; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (slot.first == kNoRow) {
                return i;
            }
            if (slot.key == key &&
                (!m_text || os::EqualsNoCaseAscii(TextOf(m_rows.Row(slot.first)), TextOf(row)))) {
                return i;
            }
        }
    }
    // Empties a slot, moving back the slots after it that would no longer
    // be found past the gap.
    void Vacate(size_t at) {
        --m_count;
        for (size_t next = (at + 1) & Mask();; next = (next + 1) & Mask()) {
            const Slot& slot = m_slots[next];
            if (slot.first == kNoRow) {
                break;
            }
            const size_t home = Home(slot.key);
            // The slot may move to the gap unless its home lies after the
            // gap, up to the slot itself (cyclically).
            const bool stays =
                at <= next ? (home > at && home <= next) : (home > at || home <= next);
            if (!stays) {
                m_slots[at] = slot;
                at = next;
            }
        }
        m_slots[at] = Slot{};
    }
    void Grow() {
        std::vector<Slot> old = Spares<std::vector<Slot>>::Take();
        old.assign(m_slots.begin(), m_slots.end());
        m_slots.assign(old.size() * 2, Slot{});
        for (const Slot& slot : old) {
            if (slot.first != kNoRow) {
                size_t i = Home(slot.key);
                while (m_slots[i].first != kNoRow) {
                    i = (i + 1) & Mask();
                }
                m_slots[i] = slot;
            }
        }
        Spares<std::vector<Slot>>::Give(std::move(old));
    }

    const PackedRows& m_rows;
    const std::vector<FieldSpec>& m_specs;
    const size_t m_field;
    const bool m_text;
    const Admits m_admits;
    std::vector<Slot> m_slots;
    std::vector<Link> m_links;  // per tag
    size_t m_count = 0;         // slots in use
};

// Keeps a table's lookups up to date as rows change. Each lookup is built
// when it is first asked for (Use) and then follows every change, so that
// opening a table to read it builds none, and a change that checks a host
// key builds no MAC lookup. The derived table names its lookups (Indexes())
// and hears when one was built or took a row anew (Built, Moved).
template <class Derived>
struct Indexed {
    KeyIndex& Use(KeyIndex& index) {
        if (index.built) {
            return index;
        }
        Derived& self = Self();
        index.Reset(self.rows.size());
        // In batches: the slots of a batch are fetched while the next keys
        // are computed.
        constexpr size_t kBatch = 16;
        uint32_t tags[kBatch];
        uint32_t keys[kBatch];
        size_t count = 0;
        auto flush = [&] {
            for (size_t j = 0; j < count; ++j) {
                index.Add(tags[j], keys[j]);
            }
            count = 0;
        };
        self.rows.ForEach([&](uint32_t tag) {
            keys[count] = index.KeyOf(tag);
            index.Prefetch(keys[count]);
            tags[count++] = tag;
            if (count == kBatch) {
                flush();
            }
        });
        flush();
        index.built = true;
        self.Built(index);
        return index;
    }

    // The changes of rows, by tag.
    void Appended(uint32_t tag) {
        for (KeyIndex* index : Self().Indexes()) {
            if (index->built) {
                index->Add(tag);
                Self().Moved(*index, tag);
            }
        }
    }
    void Replace(uint32_t tag, std::string_view row) {
        Derived& self = Self();
        bool moves[kMost] = {};
        size_t k = 0;
        for (KeyIndex* index : self.Indexes()) {
            moves[k] = index->built && !index->Keeps(tag, row.data());
            if (moves[k++]) {
                index->Remove(tag);
            }
        }
        self.rows.Replace(tag, row);
        k = 0;
        for (KeyIndex* index : self.Indexes()) {
            if (moves[k++]) {
                index->Add(tag);
                self.Moved(*index, tag);
            }
        }
    }
    void Erase(uint32_t tag) {
        Derived& self = Self();
        for (KeyIndex* index : self.Indexes()) {
            if (index->built) {
                index->Remove(tag);
            }
        }
        if (self.rows.Erase(tag)) {
            Retagged();
        }
    }
    void InsertAt(size_t position, std::string_view row) {
        Derived& self = Self();
        if (position == self.rows.size()) {
            Appended(self.rows.Append(row));
            return;
        }
        self.rows.InsertRetagging(position, row);
        Retagged();
    }

private:
    static constexpr size_t kMost = 2;  // lookups of one table
    Derived& Self() { return static_cast<Derived&>(*this); }
    // The lookups name rows by their old tags: each is built again when
    // next asked for.
    void Retagged() {
        for (KeyIndex* index : Self().Indexes()) {
            index->built = false;
        }
    }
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
