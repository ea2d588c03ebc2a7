// Marvik, the manager: takes the data folder (made when missing) and starts
// the application; a second start only brings the first one's window up
// and ends with 0, a start that failed ends with a non-zero status.
#include <wx/app.h>

#include "manager/ui/marvikapp.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

int main(int argc, char** argv) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    theLog();
    return CMarvikApp::ExitStatus(wxEntry(argc, argv));
}
