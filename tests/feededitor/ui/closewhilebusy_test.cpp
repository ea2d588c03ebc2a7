// The editor's frame while a dialog, a question or the preview's worker
// runs, when another program posts WM_CLOSE or a second Newsloom hands over
// a package: both wait until they have ended (the preview's worker reads
// the settings a package replaces), then run once; a second start started
// in another folder hands over the package it names there.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "feededitor/ui/mainframe.h"
#include "feededitor/ui/newsloomapp.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "shared/datafolder.h"
#include "shared/gui/wxprompt.h"
#include "tests/feededitor/core/feedtest.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"

namespace {

using testsupport::WriteFile;

// The frame is found by this window class, both to post the close message and to check that it has
// gone, so it has to match the class the frame registers.
constexpr const char* kNewsloomClass = "Lumelle_Newsloom_ClassName";

enum class Busy { kAbout, kPosition, kSaveQuestion, kPreview };
enum class Event { kClose, kHandOver };

struct Case {
    const char* name;
    Busy busy;
    Event event;
};

// Builds a running editor for each case, plus a package for the second start to hand over. Begin,
// Started and End act on what keeps the frame busy and Send makes the event, so the one test body
// serves every pairing.
class NewsloomCloseWhileBusy : public feedtest::FeedTest,
                               public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        std::filesystem::create_directories(m_folders.programFolder + "/RSSImg");
        // SaveFile below needs the PNG handler. The check avoids adding the handlers again for
        // each case, as they stay for the whole process.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
            wxInitAllImageHandlers();
        }
        wxImage thumbnail(200, 150);
        ASSERT_TRUE(thumbnail.SaveFile(
            wxString::FromUTF8(m_folders.programFolder + "/RSSImg/Plain.png"), wxBITMAP_TYPE_PNG));
        // The package a second start names, relative to the folder it runs in.
        std::filesystem::create_directories(Path("elsewhere"));
        feed::FeedSettings item = feedtest::Defaults(m_folders.programFolder);
        // This URL differs from the one the open frame gets below, so the test can tell whose
        // settings are shown at the end.
        item.m_strBasicUrl = item.m_strFeedUrl = "http://feeds.example.com/handed.rss";
        ASSERT_TRUE(feed::WritePackage(item, feed::ConfigWriter::kFrame, m_handed, m_folders, log));
        startup = std::make_unique<CNewsloomStartup>(m_folders, log, boxes);
        ASSERT_EQ(startup->Start(""), CNewsloomStartup::kShown);
        frame = startup->Frame();
        // The weak reference turns null when the frame is destroyed, while the plain pointer would
        // dangle. Ask alive before using frame.
        alive = frame;
        feed::FeedSettings& s = frame->Settings();
        s.m_strBasicUrl = s.m_strFeedUrl = "http://feeds.example.com/news.rss";
        guitest::Pump(200);
    }
    void TearDown() override {
        release = true;
        if (alive) {
            frame->Destroy();
            // Destroy only schedules the deletion of a top-level window; the events pumped here
            // carry it out before startup is reset.
            guitest::Pump(50);
        }
        startup.reset();
        ResetDataFolderCacheForTest();
    }

    // Starts what keeps the frame busy, as the user's command would.
    void Begin(Busy busy) {
        // The commands are queued with CallAfter because a dialog's own event loop would otherwise
        // keep Begin from returning, and the script could not go on to its next step.
        CMainFrame* f = frame;
        switch (busy) {
            case Busy::kAbout:
                f->CallAfter([f] {
                    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
                    f->ProcessWindowEvent(about);
                });
                break;
            case Busy::kPosition:
            case Busy::kPreview:
                // Both cases send the preview command. kPosition lets the real position dialog
                // open, while kPreview answers it at once and puts a waiting loop in place of the
                // viewer.
                if (busy == Busy::kPreview) {
                    f->askPosition = [] { return true; };
                    f->runViewer = [this](const std::vector<std::string>&) {
                        // Set from the preview's worker and read by the script, hence the atomic
                        // flags.
                        viewerRuns = true;
                        while (!release) {
                            wxMilliSleep(20);
                        }
                        return true;
                    };
                }
                f->CallAfter([f] {
                    wxCommandEvent preview(wxEVT_MENU, CMainFrame::ID_VIEW_PREVIEW);
                    f->ProcessWindowEvent(preview);
                });
                break;
            case Busy::kSaveQuestion:
                // New asks whether to save the changed item first.
                f->Settings().m_bModified = 1;
                f->CallAfter([f] {
                    wxCommandEvent newItem(wxEVT_MENU, wxID_NEW);
                    f->ProcessWindowEvent(newItem);
                });
                break;
        }
    }
    bool Started(Busy busy) const {
        // The preview shows no dialog that could be looked for, so the flag set by the viewer
        // tells that it is running.
        return busy == Busy::kPreview ? bool(viewerRuns) : closetest::ModalShown();
    }
    // Ends it as the user would: Cancel, No, or the viewer's end.
    bool End(Busy busy) {
        if (busy == Busy::kPreview) {
            release = true;
            return true;
        }
        return closetest::EndInnermostModal(busy == Busy::kSaveQuestion ? wxID_NO : wxID_CANCEL);
    }

    std::function<bool()> Send(Event event) {
        // The step returns false while the second program still runs and is then tried again, so
        // it must not block: the frame needs its event loop to take the hand-over.
        return [this, event] {
            if (event == Event::kClose) {
                return closetest::PostFromAnotherProcess(kNewsloomClass, os::WM_CLOSE);
            }
            // The step may be called many times, but the program must be started only once.
            if (!second) {
                // The shell receives the folder as $0 and the program as $1. It changes folder
                // first, so the bare name Handed.tkp resolves there, and exec makes the exit
                // status that of Newsloom itself.
                second = std::make_unique<closetest::Program>(std::vector<std::string>{
                    "/bin/sh", "-c", "cd \"$0\" && exec \"$1\" Handed.tkp", Path("elsewhere"),
                    testsupport::HelperPath("Newsloom")});
            }
            int status = -1;
            if (!second->Ended(&status)) {
                return false;
            }
            EXPECT_EQ(status, 0);
            return true;
        };
    }

    CLog log{CLog::Base::kProgramFolder};
    testsupport::ScopedTestEnvironment env;
    // The parent window is looked up at each prompt, because frame is still null when this member
    // is built.
    WxPrompt boxes{[this] { return static_cast<wxWindow*>(frame); }, "Newsloom"};
    std::unique_ptr<CNewsloomStartup> startup;
    CMainFrame* frame = nullptr;
    wxWeakRef<CMainFrame> alive;
    std::string m_handed = Path("elsewhere/Handed.tkp");
    std::atomic<bool> release{false};
    std::atomic<bool> viewerRuns{false};
    std::unique_ptr<closetest::Program> second;
};

TEST_P(NewsloomCloseWhileBusy, WhatComesMeanwhileWaitsAndRunsOnce) {
    const Case& c = GetParam();
    closetest::Script script;
    script
        .Then([&] {
            Begin(c.busy);
            return true;
        })
        .Then([&] { return Started(c.busy); })
        .Then(Send(c.event))
        .Pause(400)
        .Then([&] {
            // After the pause the event has had time to arrive, so a frame still alive and an
            // empty package path show that it is being held back.
            EXPECT_TRUE(alive) << "closed under what runs";
            EXPECT_EQ(frame->Settings().m_strPackagePath, "") << "opened under what runs";
            return End(c.busy);
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    if (c.event == Event::kClose) {
        // The frame is deleted in this branch, so only alive is read, and the return keeps the
        // checks below from touching it.
        ASSERT_TRUE(guitest::PumpUntil([&] { return !alive; }, 10000));
        EXPECT_FALSE(os::FindWindowByClass(kNewsloomClass));
        return;
    }
    ASSERT_TRUE(
        guitest::PumpUntil([&] { return frame->Settings().m_strPackagePath == m_handed; }, 10000))
        << "the package named in the second start's folder";
    EXPECT_EQ(frame->Settings().m_strBasicUrl, "http://feeds.example.com/handed.rss");
    // A modal dialog disables its parent, so the frame must be usable again once the package is
    // open.
    EXPECT_TRUE(frame->IsEnabled());
}

// The position dialog and the save question are paired with closing only. The names become part of
// the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsloomCloseWhileBusy,
    ::testing::Values(Case{"AboutClose", Busy::kAbout, Event::kClose},
                      Case{"PositionDialogClose", Busy::kPosition, Event::kClose},
                      Case{"SaveQuestionClose", Busy::kSaveQuestion, Event::kClose},
                      Case{"PreviewClose", Busy::kPreview, Event::kClose},
                      Case{"AboutHandOver", Busy::kAbout, Event::kHandOver},
                      Case{"PreviewHandOver", Busy::kPreview, Event::kHandOver}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
