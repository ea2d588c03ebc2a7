// Row tags and positions (rowpositions.h).
#include "qvxdb/rowpositions.h"

namespace qvxdb {

uint32_t RowPositions::Append() {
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

void RowPositions::Kill(uint32_t tag) {
    if (m_dead == 0) {
        BuildTree();
    }
    m_live[tag] = 0;
    ++m_dead;
    for (size_t node = size_t(tag) + 1; node < m_tree.size(); node += LowBit(node)) {
        --m_tree[node];
    }
}

size_t RowPositions::Before(uint32_t tag) const {
    if (m_dead == 0) {
        return tag;
    }
    size_t count = 0;
    for (size_t node = tag; node > 0; node -= LowBit(node)) {
        count += m_tree[node];
    }
    return count;
}

uint32_t RowPositions::TagAt(size_t position) const {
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

void RowPositions::BuildTree() {
    m_tree.assign(m_live.size() + 1, 0);
    for (size_t node = 1; node < m_tree.size(); ++node) {
        m_tree[node] += m_live[node - 1];
        const size_t up = node + LowBit(node);
        if (up < m_tree.size()) {
            m_tree[up] += m_tree[node];
        }
    }
}

}  // namespace qvxdb
