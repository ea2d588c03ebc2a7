#include "feedviewer/ui/newsglassapp.h"

#include <cstdio>
#include <string>
#include <vector>

#include <wx/log.h>

#include "archive/log.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "shared/gui/i18n.h"

wxIMPLEMENT_APP_NO_MAIN(CNewsglassApp);

namespace {

CLog* g_log = nullptr;
bool g_endedAtStart = false;

}  // namespace

void CNewsglassApp::SetLog(CLog* log) {
    g_log = log;
}

bool CNewsglassApp::EndedAtStart() {
    return g_endedAtStart;
}

bool CNewsglassApp::OnInit() {
    // A display runs unattended: wx's own messages go to stderr, never to a
    // box that nobody may be there to close.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "Newsglass: assertion %s failed in %s (%s:%d) %s\n",
                     cond.utf8_string().c_str(), func.utf8_string().c_str(),
                     file.utf8_string().c_str(), line, msg.utf8_string().c_str());
    });
    InitProgramTranslations("Newsglass");
    if (!g_log) {
        return false;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i].utf8_string());
    }
    auto* dlg = new CNewsglassDlg(*g_log, std::move(args));
    if (!dlg->OnInitDialog()) {
        g_endedAtStart = true;
        dlg->Destroy();
        return false;
    }
    dlg->Show();
    SetTopWindow(dlg);
    return true;
}
