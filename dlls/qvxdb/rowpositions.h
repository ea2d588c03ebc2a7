// The tags that name a table's rows while it is open, and the positions
// they stand at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvxdb {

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

    uint32_t Append();
    void Kill(uint32_t tag);
    // The number of live rows before the tag: a live row's position.
    size_t Before(uint32_t tag) const;
    // The tag of the live row at a position (below Live()).
    uint32_t TagAt(size_t position) const;

private:
    static size_t LowBit(size_t node) { return node & (~node + 1); }
    void BuildTree();

    std::vector<uint8_t> m_live;   // per tag
    std::vector<uint32_t> m_tree;  // Fenwick tree over m_live, node i at [i]; kept while gaps exist
    size_t m_dead = 0;
};

}  // namespace qvxdb
