/*
 * Filters typed characters in wxEVT_CHAR: an event passed on with Skip reaches the native edit,
 * while one that is not skipped ends here, so a refused character never appears and only the bell
 * answers it.
 */
#include "feededitor/controls/floatingedit.h"

#include <wx/utils.h>

#include "feededitor/core/controlrules.h"

namespace {

// Null means wxBell; the pointer is shared by every CFloatingEdit of the process.
void (*g_bell)() = nullptr;

}  // namespace

CFloatingEdit::CFloatingEdit(wxWindow* parent, wxWindowID id, const wxString& value,
                             const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style) {
    Bind(wxEVT_CHAR, &CFloatingEdit::OnChar, this);
}

void CFloatingEdit::SetBellForTest(void (*bell)()) {
    g_bell = bell;
}

void CFloatingEdit::OnChar(wxKeyEvent& event) {
    const int key = event.GetUnicodeKey();
    const bool typesNothing = key == WXK_NONE || key == WXK_TAB || key == WXK_RETURN ||
                              key == WXK_ESCAPE || key == WXK_DELETE;
    if (typesNothing || event.HasAnyModifiers() || feed::IsDigitEditChar(key)) {
        event.Skip();
        return;
    }
    if (g_bell) {
        g_bell();
    } else {
        wxBell();
    }
}
