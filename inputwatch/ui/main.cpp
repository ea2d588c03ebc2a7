// Tapwell, the input watcher of the display PC: started with an optional
// return time ("Tapwell 10M"), it runs hidden with an icon in the
// notification area.
#include <wx/app.h>

#include "crash/crashdump.h"
#include "inputwatch/ui/tapwellapp.h"
#include "shared/datafolder.h"

int main(int argc, char** argv) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    // Never deleted: it must outlive everything that may crash.
    static CCrashDump crashDump(CCrashDump::Build::kInputWatcher);
    int result = wxEntry(argc, argv);
    // A second start that handed over (or had nothing to hand over) ends
    // normally.
    return CTapwellApp::EndedAsSecondStart() ? 0 : result;
}
