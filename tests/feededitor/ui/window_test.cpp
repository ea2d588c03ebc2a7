// The editor's frame under a display: save and reopen through the frame,
// a second Newsloom handing its package over (a folder only raises the
// editor), the feed viewer's raise request, and Preview with a stand-in
// viewer that keeps the frame disabled until it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>

#include "endpoint/child_process.h"
#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"

namespace {

using guitest::PumpUntil;

using testsupport::WriteFile;

class NewsloomWindow : public feedtest::FeedTest {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        startup = std::make_unique<CNewsloomStartup>(m_folders, log, prompt);
        ASSERT_EQ(startup->Start(""), CNewsloomStartup::kShown);
        frame = startup->Frame();
        guitest::Pump(200);
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            guitest::Pump(50);
        }
        startup.reset();
        ResetDataFolderCacheForTest();
    }

    testsupport::ScopedTestEnvironment env;
    CLog log{CLog::Base::kProgramFolder};
    testsupport::ScriptedPrompt prompt;
    std::unique_ptr<CNewsloomStartup> startup;
    CMainFrame* frame = nullptr;
};

TEST_F(NewsloomWindow, SavedPackageOpensAgainThroughTheFrame) {
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    EXPECT_EQ(frame->GetPosition(), wxPoint(100, 100));
    guitest::SaveScreenshot(frame, "newsloom-frame");
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/news.rss";
    s.m_strSwitchInterval = "7";
    s.m_bModified = 1;
    const std::string path = Path("Show.tkp");
    frame->chooseFile = [&](bool save) { return save ? path : path; };
    ASSERT_EQ(frame->SavePackage(true), 1);
    EXPECT_EQ(s.m_bModified, 0);
    EXPECT_EQ(frame->GetTitle(), "Show - Newsloom");

    feed::FeedSettings read = feedtest::Defaults();
    ASSERT_EQ(feed::LoadPackage(read, path, m_folders, log), feed::LoadResult::kBasic);
    EXPECT_EQ(read.m_strBasicUrl, "http://feeds.example.com/news.rss");
    EXPECT_EQ(read.m_strSwitchInterval, "7");

    wxCommandEvent newItem(wxEVT_MENU, wxID_NEW);
    frame->ProcessWindowEvent(newItem);
    EXPECT_EQ(s.m_strBasicUrl, "");
    EXPECT_EQ(frame->GetTitle(), "Untitled - Newsloom");
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(s.m_strBasicUrl, "http://feeds.example.com/news.rss");
    EXPECT_EQ(s.m_strPackagePath, path);
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(NewsloomWindow, ASecondEditorHandsItsPackageOverAndAFolderOnlyRaises) {
    const std::string path = Path("Handed.tkp");
    feed::FeedSettings item = feedtest::Defaults(m_folders.programFolder);
    item.m_strBasicUrl = item.m_strFeedUrl = "http://feeds.example.com/handed.rss";
    ASSERT_TRUE(feed::WritePackage(item, feed::ConfigWriter::kFrame, path, m_folders, log));

    pid_t folderStart = fakes::SpawnChild({testsupport::HelperPath("Newsloom"), Path("")});
    int status = -1;
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(folderStart, &status, WNOHANG) == folderStart; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    guitest::Pump(200);
    EXPECT_EQ(frame->Settings().m_strPackagePath, "");

    pid_t second = fakes::SpawnChild({testsupport::HelperPath("Newsloom"), path});
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(second, &status, WNOHANG) == second; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(PumpUntil([&] { return frame->Settings().m_strPackagePath == path; }, 5000));
    EXPECT_EQ(frame->Settings().m_strBasicUrl, "http://feeds.example.com/handed.rss");
    EXPECT_EQ(frame->GetTitle(), "Handed - Newsloom");

    // The feed viewer's request after Esc: the frame comes back.
    frame->Iconize(true);
    guitest::Pump(100);
    ASSERT_TRUE(os::PostMessageToClass("Lumelle_Newsloom_ClassName", os::WM_MYMESSAGE, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return frame->IsShown() && !frame->IsIconized(); }, 5000));
}

TEST_F(NewsloomWindow, PreviewRunsTheViewerWithItsArgvWhileTheFrameWaits) {
    // A stand-in viewer in the program folder: records its arguments and
    // runs until told to end.
    const std::string stub = m_folders.programFolder + "/Newsglass";
    WriteFile(stub,
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
              "while [ ! -e \"$0.end\" ]; do sleep 0.05; done\n");
    ::chmod(stub.c_str(), 0755);
    feed::FeedSettings& s = frame->Settings();
    s.m_strBasicUrl = "http://feeds.example.com/news.rss";
    s.m_strFeedUrl = s.m_strBasicUrl;
    frame->askPosition = [] { return true; };
    wxCommandEvent preview(wxEVT_MENU, CMainFrame::ID_VIEW_PREVIEW);
    frame->ProcessWindowEvent(preview);
    ASSERT_TRUE(PumpUntil([&] { return os::PathExists(stub + ".args"); }, 10000));
    EXPECT_EQ(testsupport::ReadFile(stub + ".args"),
              m_folders.dataFolder + "/Preview.tkp\n100\n100\n500\n600\n");
    EXPECT_TRUE(os::PathExists(m_folders.dataFolder + "/Preview.tkp"));
    guitest::Pump(200);
    EXPECT_FALSE(frame->IsEnabled());
    frame->ProcessWindowEvent(preview);  // a second preview meanwhile does nothing
    WriteFile(stub + ".end", "");
    ASSERT_TRUE(PumpUntil([&] { return frame->IsEnabled(); }, 10000));
    EXPECT_FALSE(frame->PreviewRunning());
}

}  // namespace
