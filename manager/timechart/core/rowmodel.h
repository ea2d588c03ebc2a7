// The rows both lists show: one panel (its CPanelItem, not owned) per row,
// the selection, the focused row and one vertical position in rows. The
// panel-name list and the chart list read this one model, so they always
// show the same panels with the same selection at the same height.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class CPanelItem;

namespace timechart {

enum class NavKey { Up, Down, PageUp, PageDown, Home, End };

class RowModel {
public:
    size_t Count() const { return m_items.size(); }
    CPanelItem* ItemAt(size_t row) const { return row < m_items.size() ? m_items[row] : nullptr; }
    // The first row of the item, or -1.
    int RowOf(const CPanelItem* item) const;
    const std::vector<CPanelItem*>& Items() const { return m_items; }

    // A new row at the top.
    void InsertFront(CPanelItem* item);
    void Append(CPanelItem* item);
    void Clear();
    // The rows anew, in this order: as Clear and Append of each.
    void Assign(std::vector<CPanelItem*> items);

    bool IsSelected(size_t row) const { return row < m_selected.size() && m_selected[row]; }
    void SetSelected(size_t row, bool on);
    size_t SelectedCount() const;
    std::vector<CPanelItem*> SelectedItems() const;
    std::vector<size_t> SelectedRows() const;
    void SelectAll();
    int Focus() const { return m_focus; }

    // A left click on a row (-1: below the rows) with the modifier keys, as a
    // report list selects: plain selects only that row, Ctrl toggles it,
    // Shift selects from the anchor to it.
    void Click(int row, bool ctrl, bool shift);
    // A right click selects an unselected row alone and keeps a selection
    // that holds the row.
    void RightClick(int row);
    // Moves the focus and the selection; `pageRows` is the rows a page holds.
    void Navigate(NavKey key, bool ctrl, bool shift, int pageRows);

    // Vertical position: the top row, kept within the rows so that the
    // last page is full when there are more rows than a page.
    int TopRow() const { return m_top; }
    void SetTopRow(int row, int pageRows);
    void ScrollBy(int rows, int pageRows) { SetTopRow(m_top + rows, pageRows); }
    // Scrolls as little as needed to show the row.
    void EnsureVisible(int row, int pageRows);

    // Reorders the rows by `less` over the items (stable: equal rows keep
    // their order); the selection and the focus follow their panels.
    void Sort(const std::function<bool(CPanelItem*, CPanelItem*)>& less);

private:
    std::vector<CPanelItem*> m_items;
    std::vector<char> m_selected;
    int m_focus = -1;
    int m_anchor = -1;
    int m_top = 0;
};

}  // namespace timechart
