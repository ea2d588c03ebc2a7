// The editor's frame as the program starts it, on a feed test's folders,
// for the window tests: started by the test's SetUp, destroyed after each
// test. Base is feedtest::FeedTest or a suite over it.
//
//   class MyWindowTest : public StartedFrame<feedtest::FeedTest> {
//       void SetUp() override { StartFrame(); guitest::Pump(200); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "archive/log.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "shared/datafolder.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"

template <typename Base>
class StartedFrame : public Base {
protected:
    // Shows the frame; the test then waits for it to paint or be framed.
    void StartFrame() {
        startup = std::make_unique<CNewsloomStartup>(this->m_folders, log, prompt);
        ASSERT_EQ(startup->Start(""), CNewsloomStartup::kShown);
        frame = startup->Frame();
    }
    // As a new user meets it under a window manager (Base is a window
    // manager suite): the sample themes installed, the frame shown and
    // framed. Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartFramedWithThemes() {
        ASSERT_TRUE(this->WindowManagerOk());
        ResetDataFolderCacheForTest();
        this->InstallSampleThemes();
        StartFrame();
        ASSERT_TRUE(guitest::WaitFramed(frame));
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            guitest::Pump(50);
        }
        startup.reset();
        ResetDataFolderCacheForTest();
    }

    CLog log{CLog::Base::kProgramFolder};
    testsupport::ScriptedPrompt prompt;
    std::unique_ptr<CNewsloomStartup> startup;
    CMainFrame* frame = nullptr;
};
