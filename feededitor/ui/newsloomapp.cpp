#include "feededitor/ui/newsloomapp.h"

#include <sys/stat.h>

#include <wx/window.h>

#include "feededitor/ui/editorframe.h"
#include "feededitor/ui/mainframe.h"
#include "os/fileio.h"
#include "os/messages.h"

namespace {

// How long a second start waits for the first editor to take its package
// (the first may be asking a question meanwhile).
constexpr int kHandOverTimeoutMs = 10000;

}  // namespace

bool IsPackageArgument(const std::string& argument) {
    struct stat st {};
    return !argument.empty() && !(::stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

CNewsloomStartup::CNewsloomStartup(feed::FeedFolders folders, CLog& log, prompt::Prompt& prompt)
    : m_folders(std::move(folders)), m_log(log), m_prompt(prompt) {}

CNewsloomStartup::Outcome CNewsloomStartup::Start(const std::string& argument) {
    const std::string themes = os::JoinPath(m_folders.dataFolder, "RSSThemes");
    if (!os::PathExists(themes)) {
        // What cannot be copied is said in the editor's log: no window is
        // there yet to say it.
        m_log.SetFilePath(os::JoinPath(m_folders.dataFolder, "Log/Newsloom.log"));
        feed::CopyFolderTree(os::JoinPath(m_folders.programFolder, "RSSThemes"), themes, m_log);
    }
    switch (m_instance.Take(newsloom::kNewsloomMutex)) {
        case os::SingleInstance::kFailed: {
            prompt::Request r{0, "Cannot Create Mutex Handle", {}};
            r.icon = prompt::Icon::Error;
            m_prompt.Ask(r);
            return kEnded;
        }
        case os::SingleInstance::kOtherRunning:
            // Said where it is true: the first editor gets this start's package.
            m_log.SetFilePath(os::JoinPath(m_folders.dataFolder, "Log/Newsloom.log"));
            m_log.Trace("Newsloom is already running.");
            if (os::SingleInstance::WaitForWindow(newsloom::kNewsloomClass, 2000)) {
                if (IsPackageArgument(argument)) {
                    os::LRESULT result = 0;
                    // The first editor runs in a folder of its own.
                    std::string data = os::AbsolutePath(argument);
                    data.push_back('\0');
                    os::SendCopyData(newsloom::kNewsloomClass, 0, data, kHandOverTimeoutMs,
                                     &result);
                }
                os::ActivateWindowByClass(newsloom::kNewsloomClass);
            }
            return kHandedOver;
        case os::SingleInstance::kFirst:
            break;
    }
    auto* frame = new CMainFrame(m_log, m_prompt, m_folders);
    if (!frame->AttachEndpoint()) {
        frame->Destroy();
        prompt::Request r{0, "Failed to register class", {}};
        r.icon = prompt::Icon::Error;
        m_prompt.Ask(r);
        return kEnded;
    }
    // Placed at 100, 100; its size comes from the frame's client area.
    frame->Move(100, 100);
    frame->Show();
    m_frame = frame;
    if (IsPackageArgument(argument)) {
        frame->OpenPackage(argument);
    }
    return kShown;
}
