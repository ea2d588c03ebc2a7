/*
 * Draws a row of function tabs and turns clicks or programmatic selection into a mode change. The
 * strip model holds the items and the selection. This code passes it the client size for hit
 * tests, repaints the old and the new cell, and then calls the virtual OnTabChanged, which
 * CFunctionTabCtrl forwards to its listener. Painting reads everything from the model, so a change
 * to the model needs a Refresh to show.
 */
#include "manager/ui/functiontabs.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "manager/ui/fittext.h"

namespace {

constexpr int kWidth = marvik::TabStrip::kTabWidth;
constexpr int kHeight = marvik::TabStrip::kTabHeight;
constexpr int kMarkerLeft = 7;
constexpr int kMarkerWidth = 6;
// The text of a tab: two lines of the cell's height, beside the marker
// (normal) or further in (selected), as wide as the cell allows.
const wxRect kSelectedText(30, 4, 112, 28);
// Starts at 7 + 6 + 5 = 18, five pixels right of the marker, and ends at 148.
const wxRect kNormalText(kMarkerLeft + kMarkerWidth + 5, 4, 148 - (kMarkerLeft + kMarkerWidth + 5),
                         28);

// The six tab images, drawn here: selected and normal for the three
// families of modes (schedules, status, assignments).
void DrawTabImage(wxDC& dc, int image, int x, int y) {
    static const wxColour kFamily[3] = {wxColour(86, 156, 214), wxColour(96, 180, 120),
                                        wxColour(214, 150, 70)};
    // Images 0 to 2 are selected and 3 to 5 normal, with the family as the remainder by 3: image 4
    // is the normal tab of family 1.
    const bool selected = image < 3;
    const wxColour face = selected ? kFamily[image % 3] : wxColour(70, 70, 70);
    dc.SetPen(wxPen(selected ? *wxWHITE : wxColour(120, 120, 120)));
    dc.SetBrush(wxBrush(face));
    dc.DrawRoundedRectangle(x + 2, y + 2, kWidth - 4, kHeight - 2, 5);
    // The family's marker, clear of the text beside it.
    dc.SetBrush(wxBrush(kFamily[image % 3]));
    // Without an outline the marker vanishes on a selected tab, whose face has the same colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x + kMarkerLeft, y + 11, kMarkerWidth, 14);
}

}  // namespace

CMVTabCtrl::CMVTabCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC requires this style; OnPaint then has to fill the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The default GUI font, a little smaller: the cells are narrow.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A 9-point default gives 8; 7 points or less gives 7.
    font.SetPointSize(std::max(7, font.GetPointSize() - 1));
    SetFont(font);
    Bind(wxEVT_PAINT, &CMVTabCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CMVTabCtrl::OnLeftDown, this);
}

wxRect CMVTabCtrl::TextBox(bool selected) {
    return selected ? kSelectedText : kNormalText;
}

// The text is UTF-8 and stays untranslated in the model; OnPaint looks up its translation at each
// paint.
int CMVTabCtrl::InsertItem(int index, const char* text, int mode) {
    const int at = m_strip.InsertItem(index, text, mode);
    Refresh(false);
    return at;
}

void CMVTabCtrl::DeleteAllItems() {
    m_strip.DeleteAllItems();
    Refresh(false);
}

void CMVTabCtrl::SelectItem(int index, bool force) {
    // Read before the model changes, since the cell losing the selection must be repainted too.
    const int old = m_strip.Selected();
    if (!force && index == old) {
        return;
    }
    const std::optional<int> mode = m_strip.SelectItem(index, force);
    RefreshCell(index);
    RefreshCell(old);
    if (mode) {
        OnTabChanged(*mode);
    }
}

int CMVTabCtrl::HitTest(int x, int y) const {
    const wxSize size = GetClientSize();
    return m_strip.HitTest(x, y, size.x, size.y);
}

void CMVTabCtrl::RefreshCell(int index) {
    // A negative index, as when nothing was selected before, has no cell to repaint.
    if (index >= 0) {
        const wxRect cell(marvik::TabStrip::CellLeft(index), 0, kWidth, GetClientSize().y);
        Refresh(false, &cell);
    }
}

void CMVTabCtrl::OnLeftDown(wxMouseEvent& event) {
    const int old = m_strip.Selected();
    const wxSize size = GetClientSize();
    const std::optional<int> mode = m_strip.Click(event.GetX(), event.GetY(), size.x, size.y);
    if (mode) {
        RefreshCell(m_strip.Selected());
        RefreshCell(old);
        OnTabChanged(*mode);
    }
    // Lets wxWidgets go on with its default handling of the click, such as setting the focus.
    event.Skip();
}

void CMVTabCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(83, 83, 83)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(191, 191, 191)));
    dc.DrawLine(size.x - 1, 0, 0, 0);
    dc.DrawLine(0, 0, 0, size.y - 1);
    dc.SetPen(wxPen(wxColour(54, 55, 54)));
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y - 1);
    dc.DrawLine(size.x - 1, size.y - 1, 0, size.y - 1);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const auto& items = m_strip.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const int x = marvik::TabStrip::CellLeft(int(i));
        const bool selected = int(i) == m_strip.Selected();
        DrawTabImage(dc, marvik::TabStrip::ImageIndex(items[i].mode, selected), x, 1);
        dc.SetTextForeground(selected ? *wxBLACK : *wxWHITE);
        // Two lines fit the cell: a long name wraps before it shrinks.
        wxRect text = TextBox(selected);
        text.Offset(x, 0);
        // FitText leaves the size it chose selected in dc, so DrawLabel must follow it directly;
        // the next tab starts again from GetFont().
        const wxString label = marvik::FitText(
            dc, wxGetTranslation(wxString::FromUTF8(items[i].text)), text.GetSize(), GetFont());
        dc.DrawLabel(label, text, wxALIGN_CENTER);
    }
}

void CFunctionTabCtrl::OnTabChanged(int mode) {
    // The listener is not owned: it must outlive the control or be reset to null, which drops the
    // notification.
    if (m_pListener) {
        m_pListener->OnTabSelected(m_nCtrlId, mode);
    }
}
