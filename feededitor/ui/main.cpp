// Newsloom, the feed editor: "Newsloom [<package.tkp>]".
#include <wx/app.h>
#include <wx/init.h>

#include <memory>

#include "archive/log.h"
#include "feededitor/ui/newsloomapp.h"
#include "shared/gui/programstart.h"
#include "shared/gui/wxprompt.h"

namespace {

class CNewsloomApp : public wxApp {
public:
    CNewsloomApp(feed::FeedFolders folders, std::string argument)
        : m_folders(std::move(folders)), m_argument(std::move(argument)) {}

    bool OnInit() override {
        InitWindowProgram("Newsloom");
        SetAppDisplayName("Newsloom");
        m_prompt = std::make_unique<WxPrompt>([this] { return GetTopWindow(); }, "Newsloom");
        m_startup = std::make_unique<CNewsloomStartup>(m_folders, m_log, *m_prompt);
        return m_startup->Start(m_argument) == CNewsloomStartup::kShown;
    }

private:
    feed::FeedFolders m_folders;
    std::string m_argument;
    CLog m_log{CLog::Base::kProgramFolder};
    std::unique_ptr<WxPrompt> m_prompt;
    std::unique_ptr<CNewsloomStartup> m_startup;
};

}  // namespace

int main(int argc, char** argv) {
    feed::FeedFolders folders = feed::FeedFolders::FromSystem();
    wxApp::SetInstance(new CNewsloomApp(folders, argc > 1 && argv[1] ? argv[1] : ""));
    wxEntry(argc, argv);
    return 0;
}
