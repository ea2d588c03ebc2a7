#include "scheduler/ui/aboutdlg.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "shared/datafolder.h"
#include "shared/runprocess.h"

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, 100, _("Version")) {
    const std::string oem = GetOemString(205);
    m_product =
        new wxStaticText(this, 1001, oem.empty() ? _("Kolta Orvanta") : wxString::FromUTF8(oem));
    std::string version;
    GetModuleFileVersion(nullptr, version);
    std::replace(version.begin(), version.end(), ',', '.');
    m_version = new wxStaticText(this, 1000, _("Tempora   Version ") + wxString::FromUTF8(version));
    std::string legal;
    GetModuleLegalCopyright(nullptr, legal);
    auto* copyright = new wxStaticText(this, 1002, wxString::FromUTF8(legal));

    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(m_product, 0, wxBOTTOM, 6);
    lines->Add(m_version, 0, wxBOTTOM, 6);
    lines->Add(copyright, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(lines, 1, wxALL, 14);
    auto* ok = new wxButton(this, wxID_OK, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 14);
    SetSizerAndFit(row);
    CentreOnScreen();
}
