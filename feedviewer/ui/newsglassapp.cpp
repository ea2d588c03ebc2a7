/*
 * Hands the process's log to the viewer's frame and records whether the frame's start-up asked to
 * end, so main can return 0 instead of wxEntry's failure code.
 */
#include "feedviewer/ui/newsglassapp.h"

#include <string>
#include <vector>

#include "archive/log.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "shared/gui/programstart.h"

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
    InitWindowProgram("Newsglass");
    // Leaves g_endedAtStart false, so main passes wxEntry's failure code on.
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
        // The frame was not shown yet; wx deletes it later, so it must not be deleted here.
        dlg->Destroy();
        return false;
    }
    dlg->Show();
    SetTopWindow(dlg);
    return true;
}
