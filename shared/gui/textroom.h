// Room for the texts the toolkit and the window manager draw on a window's
// behalf, which no sizer measures: a list's column headers and a window's
// caption in the window manager's title bar.
//
//   FitColumnHeaders(list);   // after the columns are added
//   FitCaption(dialog);       // after SetSizerAndFit
#pragma once

#include <vector>

#include <wx/string.h>

class wxListCtrl;
class wxTopLevelWindow;

// Widens each column whose header text, or the widest text its cells take
// (`widest`, by column), does not fit the width it was given, and the list
// so that all its columns show beside a vertical scroll bar: no text is cut
// at a column's or the list's right edge. A column wider than it needs
// keeps its width.
void FitColumnHeaders(wxListCtrl* list, const std::vector<wxString>& widest = {});

// The width of the window at which a window manager's title bar shows the
// caption whole beside the window's icon and its buttons.
int CaptionWidth(wxTopLevelWindow* window);

// Widens the window, and its smallest size, to CaptionWidth.
void FitCaption(wxTopLevelWindow* window);
