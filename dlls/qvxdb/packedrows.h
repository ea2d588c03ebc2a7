// The rows of one open table, packed (fields.h) into one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvxdb/fields.h"
#include "qvxdb/rowpositions.h"
#include "qvxdb/spares.h"

namespace qvxdb {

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
    void InsertRetagging(size_t position, std::string_view row);
    void Replace(uint32_t tag, std::string_view row);
    // True when the rows were tagged anew, which they are once the gaps
    // outnumber the rows.
    bool Erase(uint32_t tag);

private:
    size_t RowSize(uint32_t tag) const {
        return size_t(FieldAt(Row(tag), m_specs, m_specs.size()) - Row(tag));
    }
    // Copies the live rows into a fresh buffer; with `retag`, also closes
    // the gaps in the tags.
    void Compact(bool retag);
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

}  // namespace qvxdb
