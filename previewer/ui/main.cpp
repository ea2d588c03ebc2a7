// Peeker <download-information file>: previews a program of the web
// application on this display PC.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>

#include "previewer/ui/peekerapp.h"
#include "previewer/ui/peekerdlg.h"
#include "shared/datafolder.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"

namespace {

// What main() found before wx starts, for the application object that wx
// makes itself.
struct StartArguments {
    std::string dataFolder;
    std::string path;
    bool initRan = false;
};

StartArguments& Arguments() {
    static StartArguments arguments;
    return arguments;
}

class CPeekerApp : public wxApp {
public:
    bool OnInit() override {
        Arguments().initRan = true;
        InitWindowProgram("Peeker");
        SetAppDisplayName(_("Preview Program"));
        m_prompt = std::make_unique<WxPrompt>([this] { return GetTopWindow(); });
        m_startup = std::make_unique<CPeekerStartup>(Arguments().dataFolder, *m_prompt);
        if (m_startup->Start(Arguments().path) != CPeekerStartup::kShown) {
            m_startup->ExitInstance();
            return false;
        }
        return true;
    }

    int OnExit() override {
        if (m_startup) {
            m_startup->ExitInstance();
        }
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<WxPrompt> m_prompt;
    std::unique_ptr<CPeekerStartup> m_startup;
};

}  // namespace

// wx makes the application object only once its own log goes to stderr: an
// object made before wxEntry would have a toolkit that cannot start (no
// display) report that in a message box, which itself needs the display.
wxIMPLEMENT_APP_NO_MAIN(CPeekerApp);

int main(int argc, char** argv) {
    GetDataFolder(Arguments().dataFolder, os::MAX_PATH_LONG, true);
    std::string why;
    if (!HasDownloadInfoArgument(argc, argv, Arguments().path, &why)) {
        // Nothing to preview: no window, only a line saying why.
        std::fprintf(stderr, "Peeker: %s; nothing to preview.\n", why.c_str());
        return 0;
    }
    const int result = wxEntry(argc, argv);
    // A start that ended early (a second start among them) ends normally;
    // one whose toolkit could not start does not.
    return Arguments().initRan ? 0 : result;
}
