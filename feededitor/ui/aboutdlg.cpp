/*
 * Creates the two text lines of the about box, lays them out in order and then centres the dialog
 * on its parent.
 */
#include "feededitor/ui/aboutdlg.h"

#include <wx/intl.h>
#include <wx/stattext.h>

CAboutDlg::CAboutDlg(wxWindow* parent) : CAboutBoxBase(parent, 100, _("About Newsloom")) {
    m_version = new wxStaticText(this, wxID_ANY, "Newsloom, Version " + AboutVersionNumber());
    m_product = new wxStaticText(this, IDC_PRODUCT, AboutProductLine(_("Kolta Orvanta")));
    LayOutAboutBox(this, {m_version, m_product}, 8);
    CentreOnParent();
}
