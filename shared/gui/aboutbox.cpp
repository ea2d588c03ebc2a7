/*
 * Supplies the texts of an about box and arranges its lines beside an OK button, using sizers that
 * the dialog then owns.
 */
#include "shared/gui/aboutbox.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

#include "shared/datafolder.h"
#include "shared/runprocess.h"

wxString AboutProductLine(const wxString& fallback) {
    const std::string oem = GetOemString(205);
    return oem.empty() ? fallback : wxString::FromUTF8(oem);
}

wxString AboutVersionNumber() {
    std::string version;
    GetModuleFileVersion(nullptr, version);
    std::replace(version.begin(), version.end(), ',', '.');
    return wxString::FromUTF8(version);
}

void LayOutAboutBox(wxDialog* dialog, std::initializer_list<wxStaticText*> lines, int gap) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Needs at least one line. The last gets no border, so three lines with a gap of 6 take 12
    // pixels of spacing.
    const auto last = lines.end() - 1;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        column->Add(*it, 0, it == last ? 0 : wxBOTTOM, gap);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(column, 1, wxALL, 14);
    auto* ok = new wxButton(dialog, wxID_OK, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 14);
    dialog->SetSizerAndFit(row);
}
