/*
 * Colours a static label from two COLORREF fields: the constructor starts the back colour at the
 * system button face, and ApplyColors pushes both fields into the window and repaints it.
 */
#include "feededitor/controls/statictextcolor.h"

#include <wx/settings.h>

#include "feededitor/controls/colorstatic.h"

CStaticTextColor::CStaticTextColor(wxWindow* parent, wxWindowID id, const wxString& label,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxStaticText(parent, id, label, pos, size, style),
      m_crBack(CColorStatic::FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE))) {
    ApplyColors();
}

void CStaticTextColor::ApplyColors() {
    const wxColour back = CColorStatic::ToWxColour(m_crBack);
    m_brush = wxBrush(back);
    SetBackgroundColour(back);
    SetForegroundColour(CColorStatic::ToWxColour(m_crText));
    Refresh();
}
