// The feed editor's start-up: one editor at a time (a second start hands
// its package to the first and ends), the sample themes copied into the data
// folder on first start, the frame placed and shown, a package named on the
// command line opened.
#pragma once

#include <memory>
#include <string>

#include "archive/log.h"
#include "feedshared/feedpackage.h"
#include "os/single_instance.h"
#include "shared/prompt.h"

class CMainFrame;

class CNewsloomStartup {
public:
    enum Outcome { kShown, kHandedOver, kEnded };

    CNewsloomStartup(feed::FeedFolders folders, CLog& log, prompt::Prompt& prompt);
    // argument: the command line's file ("" when none).
    Outcome Start(const std::string& argument);
    CMainFrame* Frame() const { return m_frame; }

private:
    feed::FeedFolders m_folders;
    CLog& m_log;
    prompt::Prompt& m_prompt;
    os::SingleInstance m_instance;
    CMainFrame* m_frame = nullptr;
};

// A second start's argument that is handed over: not empty and not a folder.
bool IsPackageArgument(const std::string& argument);
