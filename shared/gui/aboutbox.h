// What the programs' about boxes share: a dialog whose product and version
// lines can be read back, the product line a customisation file may replace,
// the version as they show it, and their layout (the lines in a column
// beside the default OK button).
//
//   auto* product = new wxStaticText(this, 1001, AboutProductLine(_("Kolta Orvanta")));
//   auto* version = new wxStaticText(this, 1000, _("Version ") + AboutVersionNumber());
//   LayOutAboutBox(this, {product, version}, 6);
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <initializer_list>

class wxStaticText;

// An about box whose product and version lines can be read back.
class CAboutBoxBase : public wxDialog {
public:
    wxStaticText* ProductLine() const { return m_product; }
    wxStaticText* VersionLine() const { return m_version; }

protected:
    CAboutBoxBase(wxWindow* parent, int id, const wxString& title) : wxDialog(parent, id, title) {}

    wxStaticText* m_product = nullptr;
    wxStaticText* m_version = nullptr;
};

// String 205 of "QVXOem.ini" beside the program; `fallback` without it.
wxString AboutProductLine(const wxString& fallback);

// The running program's file version with dots ("4.3.0.1"); "" when it
// carries none.
wxString AboutVersionNumber();

// Puts `lines` in a column, `gap` pixels apart, beside an OK button that is
// the dialog's default, and fits the dialog to them.
void LayOutAboutBox(wxDialog* dialog, std::initializer_list<wxStaticText*> lines, int gap);
