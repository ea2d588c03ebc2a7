// Room for the texts the toolkit draws on a window's behalf, which no sizer
// measures: a list's column headers.
//
//   FitColumnHeaders(list);   // after the columns are added
#pragma once

#include <vector>

#include <wx/string.h>

class wxListCtrl;

// Widens each column whose header text, or the widest text its cells take
// (`widest`, by column), does not fit the width it was given, and the list
// so that all its columns show beside a vertical scroll bar: no text is cut
// at a column's or the list's right edge. A column wider than it needs
// keeps its width.
void FitColumnHeaders(wxListCtrl* list, const std::vector<wxString>& widest = {});
