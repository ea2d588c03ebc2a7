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

class CPeekerApp : public wxApp {
public:
    CPeekerApp(std::string dataFolder, std::string path)
        : m_dataFolder(std::move(dataFolder)), m_path(std::move(path)) {}

    bool OnInit() override {
        InitWindowProgram("Peeker");
        SetAppDisplayName(_("Preview Program"));
        m_prompt = std::make_unique<WxPrompt>([this] { return GetTopWindow(); });
        m_startup = std::make_unique<CPeekerStartup>(m_dataFolder, *m_prompt);
        if (m_startup->Start(m_path) != CPeekerStartup::kShown) {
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
    std::string m_dataFolder;
    std::string m_path;
    std::unique_ptr<WxPrompt> m_prompt;
    std::unique_ptr<CPeekerStartup> m_startup;
};

}  // namespace

int main(int argc, char** argv) {
    std::string dataFolder;
    GetDataFolder(dataFolder, os::MAX_PATH_LONG, true);
    std::string path;
    std::string why;
    if (!HasDownloadInfoArgument(argc, argv, path, &why)) {
        // Nothing to preview: no window, only a line saying why.
        std::fprintf(stderr, "Peeker: %s; nothing to preview.\n", why.c_str());
        return 0;
    }
    wxApp::SetInstance(new CPeekerApp(dataFolder, path));
    wxEntry(argc, argv);
    return 0;
}
