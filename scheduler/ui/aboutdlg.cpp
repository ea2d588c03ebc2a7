#include "scheduler/ui/aboutdlg.h"

#include <wx/stattext.h>

#include <string>

#include "shared/runprocess.h"

CAboutDlg::CAboutDlg(wxWindow* parent) : CAboutBoxBase(parent, 100, _("Version")) {
    m_product = new wxStaticText(this, 1001, AboutProductLine(_("Kolta Orvanta")));
    m_version = new wxStaticText(this, 1000, _("Tempora   Version ") + AboutVersionNumber());
    std::string legal;
    GetModuleLegalCopyright(nullptr, legal);
    auto* copyright = new wxStaticText(this, 1002, wxString::FromUTF8(legal));
    LayOutAboutBox(this, {m_product, m_version, copyright}, 6);
    CentreOnScreen();
}
