// CFloatingEdit: an edit that takes only digits. Typed digits and backspace
// go in; any other character is swallowed with a beep. Keys that type
// nothing (arrows, Delete, Tab, Enter, Esc) and shortcuts with Ctrl or Alt
// work as in any edit, and pasted text is not filtered.
#pragma once

#include <wx/textctrl.h>

class CFloatingEdit : public wxTextCtrl {
public:
    CFloatingEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = 0);

    // What a refused character sounds like (wxBell); tests count it.
    static void SetBellForTest(void (*bell)());

private:
    void OnChar(wxKeyEvent& event);
};
