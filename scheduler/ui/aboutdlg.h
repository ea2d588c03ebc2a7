// CAboutDlg: the scheduler's version box (dialog 100, "Version"): the
// product line (string 205 of "QVXOem.ini" when present), the program's
// version and its copyright line.
#pragma once

#include "shared/gui/aboutbox.h"

class CAboutDlg : public CAboutBoxBase {
public:
    explicit CAboutDlg(wxWindow* parent);
};
