// CStaticTextColor: a label with its own text and background colours. It
// starts as black text on the button face; the owner sets m_crBack and
// m_crText (COLORREF values) and calls ApplyColors.
#pragma once

#include <wx/brush.h>
#include <wx/stattext.h>

#include "feedshared/feedsettings.h"

class CStaticTextColor : public wxStaticText {
public:
    CStaticTextColor(wxWindow* parent, wxWindowID id, const wxString& label,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = 0);

    wxBrush m_brush;  // of the background colour
    feed::ColorRef m_crBack;
    feed::ColorRef m_crText = 0;

    // Paints the label in m_crText on m_crBack from now on.
    void ApplyColors();
};
