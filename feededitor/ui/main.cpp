// Newsloom, the feed editor: "Newsloom [<package.tkp>]".
#include <wx/app.h>
#include <wx/init.h>

#include <memory>

#include "archive/log.h"
#include "feededitor/ui/newsloomapp.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"

namespace {

// What main() found before wx starts, for the application object that wx
// makes itself.
struct StartArguments {
    feed::FeedFolders folders;
    std::string argument;
    bool initRan = false;
};

StartArguments& Arguments() {
    static StartArguments arguments;
    return arguments;
}

class CNewsloomApp : public wxApp {
public:
    bool OnInit() override {
        Arguments().initRan = true;
        InitWindowProgram("Newsloom");
        SetAppDisplayName("Newsloom");
        m_prompt = std::make_unique<WxPrompt>([this] { return GetTopWindow(); }, "Newsloom");
        m_startup = std::make_unique<CNewsloomStartup>(Arguments().folders, m_log, *m_prompt);
        return m_startup->Start(Arguments().argument) == CNewsloomStartup::kShown;
    }

private:
    CLog m_log{CLog::Base::kProgramFolder};
    std::unique_ptr<WxPrompt> m_prompt;
    std::unique_ptr<CNewsloomStartup> m_startup;
};

}  // namespace

// wx makes the application object only once its own log goes to stderr: an
// object made before wxEntry would have a toolkit that cannot start (no
// display) report that in a message box, which itself needs the display.
wxIMPLEMENT_APP_NO_MAIN(CNewsloomApp);

int main(int argc, char** argv) {
    ChooseWebViewRenderer();
    Arguments().folders = feed::FeedFolders::FromSystem();
    Arguments().argument = argc > 1 && argv[1] ? argv[1] : "";
    const int result = wxEntry(argc, argv);
    // A start that ended early (a second start among them) ends normally;
    // one whose toolkit could not start does not.
    return Arguments().initRan ? 0 : result;
}
