// Tempora, the reservation scheduler of the server: runs hidden beside the
// manager and, at their times, powers panels on and off and sends reserved
// packages and schedules to them.
#include <wx/app.h>

#include "archive/log.h"
#include "scheduler/ui/temporaapp.h"
#include "shared/datafolder.h"

int main(int argc, char** argv) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    // Never deleted: a worker still running after the close waited 10 s may
    // write to it until the process ends.
    static CLog* const log = new CLog(CLog::Base::kDataFolder);
    log->SetFilePath("Log/Tempora.log");
    // Beside a failed call's reason, the libraries' own detail (libcurl's
    // text for a failed transfer, say).
    log->TakePlatformLines();
    CTemporaApp::SetLog(log);
    const int result = wxEntry(argc, argv);
    // A second start that brought the first one forward ends normally.
    return CTemporaApp::EndedAsSecondStart() ? 0 : result;
}
