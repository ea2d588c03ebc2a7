// CAboutDlg: the scheduler's version box (dialog 100, "Version"): the
// product line (string 205 of "QVXOem.ini" when present), the program's
// version and its copyright line.
#pragma once

#include <wx/dialog.h>

class wxStaticText;

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    wxStaticText* ProductLine() const { return m_product; }
    wxStaticText* VersionLine() const { return m_version; }

private:
    wxStaticText* m_product = nullptr;
    wxStaticText* m_version = nullptr;
};
