// Newsglass, the feed viewer: shows one feed package at a rectangle of the
// screen, "Newsglass <package> <x> <y> <width> [<height>]".
#include <wx/app.h>

#include "archive/log.h"
#include "crash/crashdump.h"
#include "feedviewer/ui/newsglassapp.h"
#include "shared/datafolder.h"
#include "shared/gui/programstart.h"

int main(int argc, char** argv) {
    ChooseWebViewRenderer();
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    // Both live as long as the process; the crash handler is never deleted.
    static CLog log(CLog::Base::kProgramFolder);
    static CCrashDump crashDump(CCrashDump::Build::kFeedViewer);
    CNewsglassApp::SetLog(&log);
    int result = wxEntry(argc, argv);
    return CNewsglassApp::EndedAtStart() ? 0 : result;
}
