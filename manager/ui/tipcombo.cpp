/*
 * A read-only combo box that owns its rows, and a virtual list that reads them through m_pCombo
 * whenever it has to draw. While the list is open, the pointer and the arrow keys move only the
 * highlight; a click or Enter goes through Choose, which records the row in m_nCurSel and closes
 * the list. OnDismiss then hands m_nCurSel to the box, so each way of closing ends in the same
 * SetSelection call.
 */
#include "manager/ui/tipcombo.h"

#include <algorithm>

#include <wx/settings.h>

#include "manager/core/paneldialogs.h"

void CTipComboListCtrl::Init() {
    m_nCurSel = -1;
}

bool CTipComboListCtrl::Create(wxWindow* parent) {
    if (!wxListView::Create(
            parent, wxID_ANY, wxPoint(0, 0), wxSize(10, 10),
            wxBORDER_SIMPLE | wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_VIRTUAL)) {
        return false;
    }
    // Report view shows rows only when it has a column; OnPopup gives this one its width.
    AppendColumn(wxEmptyString);
    Bind(wxEVT_MOTION, &CTipComboListCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CTipComboListCtrl::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &CTipComboListCtrl::OnKeyDown, this);
    return true;
}

wxString CTipComboListCtrl::GetStringValue() const {
    return m_pCombo ? m_pCombo->GetString(m_pCombo->GetSelection()) : wxString();
}

wxString CTipComboListCtrl::OnGetItemText(long item, long) const {
    return m_pCombo ? m_pCombo->GetString(static_cast<int>(item)) : wxString();
}

wxString CTipComboListCtrl::GetItemTip(int row) const {
    if (!m_pCombo || row < 0 || row >= m_pCombo->GetCount()) {
        return wxString();
    }
    return m_pCombo->m_items[static_cast<size_t>(row)].tip;
}

// Measures the first row when there is one; an empty list falls back to the character height plus
// 6.
int CTipComboListCtrl::RowHeight() {
    wxRect rect;
    if (GetItemCount() > 0 && GetItemRect(0, rect) && rect.height > 0) {
        return rect.height;
    }
    return GetCharHeight() + 6;
}

wxSize CTipComboListCtrl::GetAdjustedSize(int minWidth, int, int) {
    const int rows = m_pCombo ? m_pCombo->GetCount() : 0;
    // The count comes first, because RowHeight measures row 0 and needs it to exist.
    SetItemCount(rows);
    const marvik::TipListGeometry g =
        marvik::TipListLayout(RowHeight(), rows, m_pCombo ? m_pCombo->m_nListHeight : 200);
    m_scrollBar = g.scrollBar;
    const int width = std::max(minWidth, m_pCombo ? m_pCombo->m_nListWidth : 0);
    return wxSize(width, g.height + 4);
}

void CTipComboListCtrl::OnPopup() {
    // Starts from the box's current selection, so closing without a choice puts the same row back.
    m_nCurSel = m_pCombo ? m_pCombo->GetSelection() : -1;
    int width = GetClientSize().x;
    if (m_scrollBar) {
        // The column leaves room for the vertical scroll bar: a 200 pixel client area with a 16
        // pixel bar gives a column of 184.
        width -= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    }
    SetColumnWidth(0, std::max(width, 10));
    if (m_nCurSel >= 0 && m_nCurSel < GetItemCount()) {
        Select(m_nCurSel);
        Focus(m_nCurSel);
        // The current row comes to the top.
        ScrollList(0, RowHeight() * m_nCurSel);
    }
}

void CTipComboListCtrl::OnDismiss() {
    if (m_pCombo) {
        m_pCombo->SetSelection(m_nCurSel);
    }
}

// Moves the highlight and the tip but leaves m_nCurSel alone, so Escape after browsing keeps the
// old selection.
void CTipComboListCtrl::HotTrack(int row) {
    if (row < 0 || row >= GetItemCount()) {
        return;
    }
    if (GetFirstSelected() != row) {
        Select(row);
        Focus(row);
    }
    const wxString tip = GetItemTip(row);
    // Set only on a change, so that motion within one row does not keep resetting the tip.
    if (GetToolTipText() != tip) {
        SetToolTip(tip);
    }
}

void CTipComboListCtrl::Choose(int row) {
    // A negative row, as from Enter with nothing highlighted, closes the list and keeps the old
    // choice. m_nCurSel must be set before Dismiss, since OnDismiss reads it.
    if (row >= 0) {
        m_nCurSel = row;
    }
    Dismiss();
}

bool CTipComboListCtrl::HandleKey(int keyCode) {
    switch (keyCode) {
        case WXK_ESCAPE:
            Dismiss();
            return true;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            Choose(static_cast<int>(GetFirstSelected()));
            return true;
        case WXK_LEFT:
        case WXK_UP:
        case WXK_RIGHT:
        case WXK_DOWN: {
            const bool up = keyCode == WXK_LEFT || keyCode == WXK_UP;
            long row = GetFirstSelected();
            // No highlight starts at row 0; otherwise the ends stop the move. In a list of 3 rows,
            // Down on row 2 gives clamp(3, 0, 2) = 2.
            row = row < 0 ? 0 : std::clamp(row + (up ? -1 : 1), 0L, GetItemCount() - 1L);
            HotTrack(static_cast<int>(row));
            EnsureVisible(row);
            return true;
        }
        default:
            return false;
    }
}

void CTipComboListCtrl::OnMotion(wxMouseEvent& event) {
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row >= 0) {
        HotTrack(static_cast<int>(row));
    }
    event.Skip();
}

void CTipComboListCtrl::OnLeftUp(wxMouseEvent& event) {
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row >= 0) {
        Choose(static_cast<int>(row));
        return;
    }
    event.Skip();
}

void CTipComboListCtrl::OnKeyDown(wxKeyEvent& event) {
    if (!HandleKey(event.GetKeyCode())) {
        event.Skip();
    }
}

CTipComboBox::CTipComboBox(wxWindow* parent, wxWindowID id, bool sorted, const wxSize& size)
    : wxComboCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, wxCB_READONLY),
      m_sorted(sorted) {
    m_List = new CTipComboListCtrl;
    // Set before the list is handed over, so that calls the combo control makes into it find the
    // items.
    m_List->m_pCombo = this;
    SetPopupControl(m_List);
}

int CTipComboBox::Append(const wxString& text, long data) {
    size_t at = m_items.size();
    if (m_sorted) {
        // upper_bound puts a new row after those that compare equal without regard to case, so
        // equal texts keep their order of arrival.
        auto it = std::upper_bound(
            m_items.begin(), m_items.end(), text,
            [](const wxString& t, const Item& item) { return t.CmpNoCase(item.text) < 0; });
        at = static_cast<size_t>(it - m_items.begin());
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), Item{text, data, wxString()});
    // Keeps the same item selected: with "a" and "C" in a sorted box and "C" selected (row 1),
    // adding "B" inserts at 1 and the selection becomes 2. Row numbers a caller kept from earlier
    // calls shift in the same way.
    if (m_selection >= static_cast<int>(at)) {
        ++m_selection;
    }
    return static_cast<int>(at);
}

void CTipComboBox::Clear() {
    m_items.clear();
    SetSelection(-1);
}

wxString CTipComboBox::GetString(int row) const {
    return row >= 0 && row < GetCount() ? m_items[static_cast<size_t>(row)].text : wxString();
}

long CTipComboBox::GetItemData(int row) const {
    return row >= 0 && row < GetCount() ? m_items[static_cast<size_t>(row)].data : 0;
}

void CTipComboBox::SetSelection(int row) {
    // A row out of range counts as no selection, which also empties the text.
    m_selection = row >= 0 && row < GetCount() ? row : -1;
    const wxString text = GetString(m_selection);
    SetText(text);
    // The box's own tip is its selection's whole text; none without one.
    if (m_selection >= 0) {
        SetToolTip(text);
    } else {
        UnsetToolTip();
    }
}

int CTipComboBox::SetItemTip(int row, const wxString& text) {
    if (row < 0 || row >= GetCount()) {
        return -1;
    }
    m_items[static_cast<size_t>(row)].tip = text;
    return row;
}
