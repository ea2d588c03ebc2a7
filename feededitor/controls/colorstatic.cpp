/*
 * Paints a clickable colour swatch and carries out the choice a click starts. The click loads the
 * swatch's colour into the process-wide colour data, passes that to the installed chooser or else
 * to the wx dialog, and compares the answer with m_crColor. Only a changed colour leads to a
 * repaint and an event to the parent.
 */
#include "feededitor/controls/colorstatic.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_COLOR_PICKED, wxCommandEvent);

namespace {

// An empty function is the initial state and makes OnClicked fall back to ShowColourDialog.
CColorStatic::ColorChooser& Chooser() {
    static CColorStatic::ColorChooser chooser;
    return chooser;
}

bool ShowColourDialog(wxWindow* owner, wxColourData& data) {
    wxColourDialog dialog(owner, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    data = dialog.GetColourData();  // with the custom colours the user defined
    return true;
}

}  // namespace

CColorStatic::CColorStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_SIMPLE) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; DrawItem therefore has to fill the
    // whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CColorStatic::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CColorStatic::OnClicked, this);
}

void CColorStatic::SetColor(feed::ColorRef color) {
    m_crColor = color;
    Refresh(false);
}

void CColorStatic::SetColorChooser(ColorChooser chooser) {
    Chooser() = std::move(chooser);
}

wxColourData& CColorStatic::SharedColorData() {
    static wxColourData data;
    return data;
}

// The lowest byte is red: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
wxColour CColorStatic::ToWxColour(feed::ColorRef color) {
    return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

feed::ColorRef CColorStatic::FromWxColour(const wxColour& colour) {
    return feed::ColorRef(colour.Red()) | feed::ColorRef(colour.Green()) << 8 |
           feed::ColorRef(colour.Blue()) << 16;
}

void CColorStatic::DrawItem(wxDC& dc) {
    const wxRect rect(GetClientSize());
    // Without a pen the rectangles get no outline in another colour.
    dc.SetPen(*wxTRANSPARENT_PEN);
    switch (feed::SwatchLookFor(IsEnabled(), m_crColor)) {
        case feed::SwatchLook::kButtonFace:
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
            dc.DrawRectangle(rect);
            break;
        case feed::SwatchLook::kQuestionMark:
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(rect);
            dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
            dc.SetTextForeground(*wxBLACK);
            dc.DrawLabel("?", rect, wxALIGN_CENTER);
            break;
        case feed::SwatchLook::kColor:
            dc.SetBrush(wxBrush(ToWxColour(m_crColor)));
            dc.DrawRectangle(rect);
            break;
    }
}

void CColorStatic::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
}

void CColorStatic::OnClicked(wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled()) {
        return;
    }
    wxColourData& data = SharedColorData();
    // kNoColor is no colour to start from, so the chooser opens on white instead.
    data.SetColour(ToWxColour(m_crColor == feed::kNoColor ? 0xFFFFFF : m_crColor));
    data.SetChooseFull(true);
    const bool chosen = Chooser() ? Chooser()(this, data) : ShowColourDialog(this, data);
    if (!chosen || !feed::TakePickedColor(m_crColor, FromWxColour(data.GetColour()))) {
        return;
    }
    Refresh(false);
    // m_crColor already holds the new colour here, and ProcessEvent runs the parent's handler
    // before it returns, so the handler can read the choice from the swatch.
    wxCommandEvent picked(EVT_COLOR_PICKED, GetId());
    picked.SetEventObject(this);
    if (wxWindow* parent = GetParent()) {
        parent->GetEventHandler()->ProcessEvent(picked);
    }
}
