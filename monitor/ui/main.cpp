// Vigilo, the status monitor: thumbnails of every panel of the hosts file,
// the viewer PCs asked now and then whether they answer and what they show,
// and their power switched.
#include <wx/app.h>

#include "monitor/ui/vigiloapp.h"
#include "shared/datafolder.h"

int main(int argc, char** argv) {
    std::string data;
    GetDataFolder(data, os::MAX_PATH_LONG, true);
    const int result = wxEntry(argc, argv);
    // A second start that brought the first one forward ends normally.
    return CVigiloApp::EndedAsSecondStart() ? 0 : result;
}
