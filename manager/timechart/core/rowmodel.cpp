/*
 * Keeps the rows of the lists together with their selection, focus, anchor and scroll position,
 * and changes them for mouse clicks, keys and sorting. m_items and m_selected are parallel
 * vectors, so whatever adds, replaces or reorders rows must treat both alike. Focus and anchor are
 * row indexes with -1 for none, and have to be moved when rows shift. Keyboard moves go through
 * Click for the selection and then through EnsureVisible and SetTopRow for the scroll position.
 */
#include "manager/timechart/core/rowmodel.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace timechart {

int RowModel::RowOf(const CPanelItem* item) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == item) {
            return int(i);
        }
    }
    return -1;
}

void RowModel::InsertFront(CPanelItem* item) {
    m_items.insert(m_items.begin(), item);
    m_selected.insert(m_selected.begin(), 0);
    // Existing rows move down by one, so focus and anchor move with them: a focus on row 2 becomes
    // 3 and stays on the same item. The -1 for none must not be raised, or it would point at row
    // 0.
    if (m_focus >= 0) {
        ++m_focus;
    }
    if (m_anchor >= 0) {
        ++m_anchor;
    }
}

void RowModel::Append(CPanelItem* item) {
    m_items.push_back(item);
    m_selected.push_back(0);
}

void RowModel::Clear() {
    m_items.clear();
    m_selected.clear();
    m_focus = m_anchor = -1;
    m_top = 0;
}

void RowModel::Assign(std::vector<CPanelItem*> items) {
    Clear();
    m_items = std::move(items);
    m_selected.assign(m_items.size(), 0);
}

void RowModel::SetSelected(size_t row, bool on) {
    if (row < m_selected.size()) {
        m_selected[row] = on ? 1 : 0;
    }
}

size_t RowModel::SelectedCount() const {
    // Counting the value 1 works because the flags are kept at exactly 0 or 1; a writer that
    // stored another nonzero value would be missed here but still listed by SelectedItems.
    return size_t(std::count(m_selected.begin(), m_selected.end(), 1));
}

std::vector<CPanelItem*> RowModel::SelectedItems() const {
    std::vector<CPanelItem*> out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_selected[i]) {
            out.push_back(m_items[i]);
        }
    }
    return out;
}

std::vector<size_t> RowModel::SelectedRows() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_selected[i]) {
            out.push_back(i);
        }
    }
    return out;
}

void RowModel::SelectAll() {
    std::fill(m_selected.begin(), m_selected.end(), 1);
}

void RowModel::Click(int row, bool ctrl, bool shift) {
    const int count = int(m_items.size());
    // A click outside the rows clears the selection unless a modifier is held; focus and anchor
    // stay.
    if (row < 0 || row >= count) {
        if (!ctrl && !shift) {
            std::fill(m_selected.begin(), m_selected.end(), 0);
        }
        return;
    }
    // The anchor is not moved by a range selection, so a following Shift click starts from the
    // same row: with anchor 2, clicking 5 selects 2 to 5, then clicking 3 selects 2 to 3. Ctrl
    // with Shift adds the range to the selection. Without an anchor, Shift falls through to the
    // branches below, which set one.
    if (shift && m_anchor >= 0 && m_anchor < count) {
        if (!ctrl) {
            std::fill(m_selected.begin(), m_selected.end(), 0);
        }
        const int lo = std::min(m_anchor, row), hi = std::max(m_anchor, row);
        for (int i = lo; i <= hi; ++i) {
            m_selected[size_t(i)] = 1;
        }
    } else if (ctrl) {
        m_selected[size_t(row)] ^= 1;
        m_anchor = row;
    } else {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        m_selected[size_t(row)] = 1;
        m_anchor = row;
    }
    m_focus = row;
}

void RowModel::RightClick(int row) {
    if (row < 0 || row >= int(m_items.size())) {
        return;
    }
    if (!m_selected[size_t(row)]) {
        Click(row, false, false);
    }
    m_focus = row;
}

void RowModel::Navigate(NavKey key, bool ctrl, bool shift, int pageRows) {
    const int count = int(m_items.size());
    if (count == 0) {
        return;
    }
    const int page = std::max(1, pageRows);
    // With no focus yet, any key goes to row 0.
    int target = m_focus < 0 ? 0 : m_focus;
    if (m_focus >= 0) {
        switch (key) {
            case NavKey::Up:
                target = m_focus - 1;
                break;
            case NavKey::Down:
                target = m_focus + 1;
                break;
            case NavKey::PageUp:
                // First to the top of the page, then a page further.
                target = m_focus > m_top ? m_top : m_focus - (page - 1);
                break;
            case NavKey::PageDown: {
                // With top row 10 and a page of 5, a focus on 12 first goes to the bottom row 14.
                // From 14 the next press goes to 18, and EnsureVisible then makes 14 the top row.
                const int bottom = m_top + page - 1;
                target = m_focus < bottom ? bottom : m_focus + (page - 1);
                break;
            }
            case NavKey::Home:
                target = 0;
                break;
            case NavKey::End:
                target = count - 1;
                break;
        }
    }
    target = std::clamp(target, 0, count - 1);
    if (ctrl && !shift) {
        m_focus = target;  // focus moves, selection stays
    } else {
        // Ctrl is passed as false, so Ctrl+Shift selects a range like Shift alone instead of
        // adding to the selection.
        Click(target, false, shift);
    }
    EnsureVisible(target, page);
}

void RowModel::SetTopRow(int row, int pageRows) {
    // With 10 rows and a page of 4 the last top row is 6; with fewer rows than a page it is 0.
    const int maxTop = std::max(0, int(m_items.size()) - std::max(1, pageRows));
    m_top = std::clamp(row, 0, maxTop);
}

void RowModel::EnsureVisible(int row, int pageRows) {
    const int page = std::max(1, pageRows);
    if (row < m_top) {
        SetTopRow(row, page);
    } else if (row >= m_top + page) {
        SetTopRow(row - page + 1, page);
    }
}

void RowModel::Sort(const std::function<bool(CPanelItem*, CPanelItem*)>& less) {
    // Sorts indexes instead of the items, so the same order can be applied to the flags and used
    // to find where focus and anchor went. If order is {2, 0, 1}, a focus on old row 2 becomes 0.
    // The top row is left as it was.
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(m_items[a], m_items[b]); });
    std::vector<CPanelItem*> items(order.size());
    std::vector<char> selected(order.size());
    int focus = -1, anchor = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        items[i] = m_items[order[i]];
        selected[i] = m_selected[order[i]];
        if (int(order[i]) == m_focus) {
            focus = int(i);
        }
        if (int(order[i]) == m_anchor) {
            anchor = int(i);
        }
    }
    m_items.swap(items);
    m_selected.swap(selected);
    m_focus = focus;
    m_anchor = anchor;
}

}  // namespace timechart
