// The packed rows of an open table (packedrows.h).
#include "qvxdb/packedrows.h"

#include <cstring>
#include <utility>

namespace qvxdb {

void PackedRows::InsertRetagging(size_t position, std::string_view row) {
    // Closing the gaps first makes each tag equal its position, so the position can index m_starts
    // directly.
    Retag();
    // Only the start goes in the middle; the bytes go at the end, since m_starts alone carries
    // table order.
    m_starts.insert(m_starts.begin() + std::ptrdiff_t(position), m_bytes.size());
    m_bytes += row;
    m_positions.Reset(m_starts.size());
}

void PackedRows::Replace(uint32_t tag, std::string_view row) {
    const size_t old = RowSize(tag);
    if (row.size() <= old) {
        // In place: a loop that rewrites every row then leaves no copies behind.
        std::memcpy(m_bytes.data() + m_starts[tag], row.data(), row.size());
        // RowSize works from the fields, so the tail left by a shorter row is just waste.
        m_waste += old - row.size();
    } else {
        m_waste += old;
        m_starts[tag] = m_bytes.size();
        m_bytes += row;
    }
    CompactIfWasteful();
}

bool PackedRows::Erase(uint32_t tag) {
    m_waste += RowSize(tag);
    m_positions.Kill(tag);
    // From 5 rows without gaps, the third erase leaves 3 dead against 2 live and retags, which
    // also resets the waste.
    if (m_positions.Dead() > m_positions.Live()) {
        Retag();
        return true;
    }
    CompactIfWasteful();
    return false;
}

void PackedRows::Compact(bool retag) {
    std::string bytes = Spares<std::string>::Take();
    bytes.reserve(m_bytes.size() - m_waste);
    size_t kept = 0;
    for (uint32_t tag = 0; tag < m_starts.size(); ++tag) {
        if (!m_positions.IsLive(tag)) {
            continue;
        }
        // Read before m_starts is written below; kept never passes tag, so starts still to be
        // visited stay intact. Live tags 0, 2, 3 become 0, 1, 2.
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

}  // namespace qvxdb
