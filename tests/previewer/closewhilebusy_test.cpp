// The previewer's dialog while a setting dialog or a preview's downloads
// run, when a second Peeker hands over its file or another program posts
// WM_CLOSE: what comes waits until they have ended; an incomplete file then
// shows message 102 and closes the dialog, a complete one re-targets it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/program_path.h"
#include "os/wm_messages.h"
#include "previewer/core/cache.h"
#include "previewer/ui/peekerapp.h"
#include "previewer/ui/peekerdlg.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// The placeholder for an absent control, or one that is not a text box, makes a comparison fail
// with a readable value instead of crashing. The dialog itself must still exist.
wxString Text(wxWindow* dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return edit ? edit->GetValue() : wxString("<none>");
}

// The two file events arrive through a second Peeker process, kClose as a message posted from
// another process.
enum class Event { kIncompleteFile, kCompleteFile, kClose };

struct Case {
    const char* name;
    void (CPeekerDlg::*open)();  // the setting dialog's command
    Event event;
};

// Runs the first Peeker's startup inside the test process, with its own program and data folders,
// while the events come from real other processes. A test may call TearDown and SetUp itself to
// begin again with a new dialog.
class PeekerCloseWhileBusy : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(m_data, os::MAX_PATH_LONG, true));
        os::SetModulePathForTest(m_program / "Peeker");
        WriteFile(m_program / "QVM.dat", "Wall 46, MODEL-B, 1, 8\n");
        WriteFile(m_info, peekertest::DownloadInfoText());
        // The different tenant name is what shows later that the dialog took this file over.
        WriteFile(m_complete, peekertest::DownloadInfoText({{"TenantName", "Second tenant"}}));
        // The server has a colon but no port after it, which makes this file the incomplete one.
        WriteFile(m_incomplete, peekertest::DownloadInfoText({{"Server", "web.example:"}}));
    }
    void TearDown() override {
        // Nothing has been started when a test fails early or calls TearDown before its first
        // round.
        if (m_startup) {
            if (CPeekerDlg* dialog = m_startup->Dialog()) {
                // Destroy may only queue a top-level window for deletion, so events are pumped to
                // let it go before ExitInstance.
                dialog->Destroy();
            }
            guitest::Pump(50);
            m_startup->ExitInstance();
        }
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }

    // The first Peeker, as the program starts it.
    CPeekerDlg* StartFirst() {
        // The new startup object is built before the assignment destroys the previous one, so
        // TearDown must have ended the previous round by now.
        m_startup = std::make_unique<CPeekerStartup>(m_data, m_prompt);
        EXPECT_EQ(m_startup->Start(m_info), CPeekerStartup::kShown);
        return m_startup->Dialog();
    }

    // What the other program does: a second Peeker with a file, or a post.
    std::function<bool()> Send(Event event) {
        // Made to be called again until it returns true: the first call starts the second Peeker,
        // and later calls only look whether it has ended.
        return [this, event] {
            if (event == Event::kClose) {
                return closetest::PostFromAnotherProcess(kPeekerWindowClass, os::WM_CLOSE);
            }
            if (!m_second) {
                // Named relative to its own folder, as typed in a shell there.
                const std::string file = event == Event::kCompleteFile ? "second.ini" : "bad.ini";
                // The shell receives the folder as $0, the program as $1 and the file as $2. With
                // exec the program takes the shell's place, so the status read below is its own.
                m_second = std::make_unique<closetest::Program>(std::vector<std::string>{
                    "/bin/sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", m_program.Path(),
                    testsupport::HelperPath("Peeker"), file});
            }
            int status = -1;
            if (!m_second->Ended(&status)) {
                return false;
            }
            EXPECT_EQ(status, 0) << "the second start ends once it has handed over";
            // Cleared so that a later call starts a new process instead of asking the ended one.
            m_second.reset();
            return true;
        };
    }

    testsupport::ScopedTestEnvironment m_env;
    // Must stay above the three file paths, whose initializers use it; members are initialized in
    // order of declaration.
    TempFolder m_program;
    std::string m_data;
    std::string m_info = m_program / "download.ini";
    std::string m_complete = m_program / "second.ini";
    std::string m_incomplete = m_program / "bad.ini";
    // Declared before m_startup and therefore destroyed after it, since the startup uses this
    // prompt.
    testsupport::ScriptedPrompt m_prompt;
    std::unique_ptr<CPeekerStartup> m_startup;
    std::unique_ptr<closetest::Program> m_second;
};

TEST_F(PeekerCloseWhileBusy, WhatComesWhileASettingDialogRunsWaitsForIt) {
    const Case cases[] = {
        {"play condition, incomplete file", &CPeekerDlg::OnPlayConditionSetting,
         Event::kIncompleteFile},
        {"monitor, incomplete file", &CPeekerDlg::OnMonitorSetting, Event::kIncompleteFile},
        {"play condition, complete file", &CPeekerDlg::OnPlayConditionSetting,
         Event::kCompleteFile},
        {"monitor, WM_CLOSE", &CPeekerDlg::OnMonitorSetting, Event::kClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once; every case still needs a fresh dialog,
        // because the one before was closed or re-targeted.
        TearDown();
        SetUp();
        // Clears the record of earlier messages, and must come before StartFirst hands the prompt
        // over.
        m_prompt = testsupport::ScriptedPrompt();
        CPeekerDlg* dialog = StartFirst();
        ASSERT_NE(dialog, nullptr);
        // Becomes null when the dialog is destroyed, which the plain pointer cannot tell.
        wxWeakRef<CPeekerDlg> alive(dialog);
        closetest::Script script;
        script
            .Then([&] {
                // The command does not return while its setting dialog is open. Queued this way,
                // the step ends at once and the script can go on to the next.
                dialog->CallAfter([dialog, open = c.open] { (dialog->*open)(); });
                return true;
            })
            .Then(closetest::ModalShown)
            .Then(Send(c.event))
            .Pause(300)
            .Then([&] {
                // The pause before this step gives an event that was not held back time to do its
                // damage, so these checks can catch it.
                EXPECT_TRUE(alive) << "ended under its setting dialog";
                EXPECT_TRUE(m_prompt.Asked().empty()) << "nothing shown over the setting dialog";
                if (alive) {
                    EXPECT_EQ(Text(dialog, IDC_TENANT_NAME), "Tenant One");
                }
                return closetest::EndInnermostModal(wxID_CANCEL);
            });
        ASSERT_TRUE(script.Run()) << "step " << script.Step();
        if (c.event == Event::kCompleteFile) {
            // Ending the setting dialog releases the waiting file, but it is handled by later
            // events, hence the pumping with a limit of five seconds.
            ASSERT_TRUE(guitest::PumpUntil(
                [&] { return Text(dialog, IDC_TENANT_NAME) == "Second tenant"; }, 5000));
            EXPECT_TRUE(m_prompt.Asked().empty());
            guitest::SaveScreenshot(dialog, "peeker-closewhilebusy-retargeted");
            continue;
        }
        ASSERT_TRUE(guitest::PumpUntil([&] { return !alive; }, 5000));
        // A posted WM_CLOSE ends the dialog without a message; only the incomplete file has one to
        // show.
        EXPECT_EQ(m_prompt.AskedIds(), c.event == Event::kIncompleteFile
                                           ? std::vector<int>{IDS_INVALID_DOWNLOAD_INFO}
                                           : std::vector<int>{});
    }
}

// The preview's downloads let events in through their progress window (the
// script's timer is not among them): a file that a second Peeker hands over
// meanwhile is taken once the preview has started.
TEST_F(PeekerCloseWhileBusy, AFileHandedOverDuringThePreviewsDownloadsIsTakenAfterThem) {
    TempFolder served, store;
    ASSERT_EQ(CreateFolderPath(served.Path() + "/webapp/Lumelle/Uploader"), os::S_OK);
    peekertest::ScheduleStore schedule(store.Path());
    ASSERT_TRUE(schedule.Pack(served.Path() + peekertest::kSchedulePage));
    WriteFile(served.Path() + peekertest::kPreviewInfoPage, "<CacheID>prog-1</CacheID>\n");
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    // Holds the answer back long enough for the second Peeker, which sleeps 1.5 seconds first, to
    // arrive during the download.
    server.SetRule(peekertest::kSchedulePage, fakes::MakeHttpRule("delay=3000"));
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // Both files are written again because the port is known only once the server runs, and before
    // StartFirst reads the first of them.
    WriteFile(m_info, peekertest::DownloadInfoText({{"Server", host}}));
    WriteFile(m_complete,
              peekertest::DownloadInfoText({{"Server", host}, {"TenantName", "Second tenant"}}));
    peekertest::WriteStubPlayer(m_program.Path());

    CPeekerDlg* dialog = StartFirst();
    ASSERT_NE(dialog, nullptr);
    // Starts a second into the schedule's download.
    closetest::Program second({"/bin/sh", "-c", "sleep 1.5 && exec \"$0\" \"$1\"",
                               testsupport::HelperPath("Peeker"), m_complete});
    // The second process has to be under way before the next call, which returns only after the
    // downloads.
    ASSERT_TRUE(second.Started());
    dialog->OnPreviewFitScreen();
    // The schedule was fetched once, so the file handed over meanwhile did not start the download
    // again.
    EXPECT_EQ(server.CountRequests(peekertest::kSchedulePage), 1);
    int status = -1;
    ASSERT_TRUE(guitest::PumpUntil([&] { return second.Ended(&status); }));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(
        guitest::PumpUntil([&] { return Text(dialog, IDC_TENANT_NAME) == "Second tenant"; }, 5000));
    EXPECT_TRUE(os::PathExists(m_program / "argv.txt")) << "the preview started";
    // The dialog must become usable again after the preview, so its enabled state is awaited
    // rather than read once.
    EXPECT_TRUE(guitest::PumpUntil([&] { return dialog->IsEnabled(); }));
    EXPECT_TRUE(m_prompt.Asked().empty());
}

}  // namespace
