// What the programs' about boxes share: the product line a customisation
// file may replace, the version as they show it, and their layout (the
// lines in a column beside the default OK button).
//
//   auto* product = new wxStaticText(this, 1001, AboutProductLine(_("Kolta Orvanta")));
//   auto* version = new wxStaticText(this, 1000, _("Version ") + AboutVersionNumber());
//   LayOutAboutBox(this, {product, version}, 6);
#pragma once

#include <wx/string.h>

#include <initializer_list>

class wxDialog;
class wxStaticText;

// String 205 of "QVXOem.ini" beside the program; `fallback` without it.
wxString AboutProductLine(const wxString& fallback);

// The running program's file version with dots ("4.3.0.1"); "" when it
// carries none.
wxString AboutVersionNumber();

// Puts `lines` in a column, `gap` pixels apart, beside an OK button that is
// the dialog's default, and fits the dialog to them.
void LayOutAboutBox(wxDialog* dialog, std::initializer_list<wxStaticText*> lines, int gap);
