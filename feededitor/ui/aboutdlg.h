// CAboutDlg: the editor's about box (dialog 100, "About Newsloom"): the
// version line with the version built into the program, and the product
// line 1083, which string 205 of "QVXOem.ini" beside the program replaces.
//
//   CAboutDlg about(frame);
//   about.ShowModal();
#pragma once

#include "shared/gui/aboutbox.h"

class CAboutDlg : public CAboutBoxBase {
public:
    static constexpr int IDC_PRODUCT = 1083;

    explicit CAboutDlg(wxWindow* parent);
};
