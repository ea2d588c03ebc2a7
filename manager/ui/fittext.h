// A label drawn into a small box of fixed size (a function tab, a button
// face): wrapped at spaces, in a smaller font where it does not fit.
#pragma once

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

namespace marvik {

// The smallest point size a label shrinks to.
inline constexpr int kMinLabelPoints = 6;

// Selects into dc the largest size of `font`, down to kMinLabelPoints, at
// which the words of text wrap into lines that fit the box, and returns the
// lines joined by '\n' (for wxDC::DrawLabel). At the smallest size, lines
// that still do not fit end in an ellipsis.
wxString FitText(wxDC& dc, const wxString& text, const wxSize& box, wxFont font);

}  // namespace marvik
