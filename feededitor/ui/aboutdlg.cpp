#include "feededitor/ui/aboutdlg.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "shared/datafolder.h"
#include "shared/runprocess.h"

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, 100, _("About Newsloom")) {
    std::string version;
    GetModuleFileVersion(nullptr, version);
    std::replace(version.begin(), version.end(), ',', '.');
    m_version =
        new wxStaticText(this, wxID_ANY, "Newsloom, Version " + wxString::FromUTF8(version));
    const std::string oem = GetOemString(205);
    m_product = new wxStaticText(this, IDC_PRODUCT,
                                 oem.empty() ? _("Kolta Orvanta") : wxString::FromUTF8(oem));

    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(m_version, 0, wxBOTTOM, 8);
    lines->Add(m_product, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(lines, 1, wxALL, 14);
    auto* ok = new wxButton(this, wxID_OK, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 14);
    SetSizerAndFit(row);
    CentreOnParent();
}
