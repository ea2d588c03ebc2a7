// A label drawn into a small box of fixed size (a function tab, a button
// face): wrapped at spaces, in a smaller font where it does not fit.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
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

enum FaceState { FACE_NORMAL, FACE_SELECTED, FACE_DISABLED };

// Pixels kept free between a button face's outline and its label, so that
// no line of a wrapped label runs into the outline.
inline constexpr int kFaceLabelMarginX = 3;
inline constexpr int kFaceLabelMarginY = 2;

// A button's picture: the label fitted on a rounded face over the
// background; the selected face darker and lit, the disabled one greyed.
wxBitmap ButtonFace(const wxString& label, const wxSize& size, FaceState state,
                    const wxColour& background);

}  // namespace marvik
