// Reading the viewer's page through its scripts, for the tests that look at
// what the page shows.
#pragma once

#include <wx/log.h>
#include <wx/webview.h>

#include <string>

#include "feedviewer/ui/newsglassdlg.h"

namespace viewertest {

// What a script gives back, "<failed>" when it did not run.
inline std::string Eval(CNewsglassDlg* dlg, const std::string& script) {
    wxLogNull quiet;
    wxString result;
    if (!dlg->WebView()->RunScript(wxString::FromUTF8(script), &result)) {
        return "<failed>";
    }
    return result.utf8_string();
}

// The title a slot shows, "<none>" when the slot is not there.
inline std::string SlotTitle(CNewsglassDlg* dlg, int slot) {
    return Eval(dlg, "(function(){var e=document.getElementById('title_content_" +
                         std::to_string(slot) + "');return e?e.textContent:'<none>';})()");
}

}  // namespace viewertest
