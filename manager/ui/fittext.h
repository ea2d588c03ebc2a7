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
// The smallest size a button's label keeps before the button is widened.
inline constexpr int kReadableLabelPoints = 7;

// Selects into dc the largest size of `font`, down to kMinLabelPoints, at
// which the words of text wrap into lines that fit the box, and returns the
// lines joined by '\n' (for wxDC::DrawLabel). Japanese text breaks between
// its characters (not before closing marks). At the smallest size a word
// wider than the box is cut; lines that still do not fit end in an
// ellipsis.
wxString FitText(wxDC& dc, const wxString& text, const wxSize& box, wxFont font);
// The text in lines no wider than width in dc's font, broken at blanks and
// between Japanese characters (a word wider than a line stays whole); its
// own line feeds stay.
wxString WrapText(wxDC& dc, const wxString& text, int width);
// Whether the words of text wrap whole (no word cut, no ellipsis) into the
// box at some size of `font` down to minPoints.
bool FitsWhole(wxDC& dc, const wxString& text, const wxSize& box, const wxFont& font,
               int minPoints);
// The narrowest width, from box.x up, at which text fits whole into a box of
// that height at minPoints or larger.
int WidthToFit(const wxString& text, const wxSize& box, const wxFont& font, int minPoints);

enum FaceState { FACE_NORMAL, FACE_SELECTED, FACE_DISABLED };

// Pixels kept free between a button face's outline and its label, so that
// no line of a wrapped label runs into the outline.
inline constexpr int kFaceLabelMarginX = 3;
inline constexpr int kFaceLabelMarginY = 2;

// The font a button face starts its label with.
wxFont ButtonFaceFont();
// The width a button of `size` needs to show its label whole at a readable
// size: size.x when the label fits, more when it does not.
int ButtonWidthFor(const wxString& label, const wxSize& size);

// A button's picture: the label fitted on a rounded face over the
// background; the selected face darker and lit, the disabled one greyed.
wxBitmap ButtonFace(const wxString& label, const wxSize& size, FaceState state,
                    const wxColour& background);

}  // namespace marvik
