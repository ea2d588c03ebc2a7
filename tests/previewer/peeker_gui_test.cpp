// The previewer's windows under a display: dialog 102 collapsed and
// expanded, the setting dialogs 131 and 170, a second Peeker process handing
// its file to the first, and the preview buttons with a stand-in player.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "endpoint/child_process.h"
#include "httpd/fake_httpd.h"
#include "os/fileio.h"
#include "os/process.h"
#include "os/program_path.h"
#include "previewer/core/cache.h"
#include "previewer/ui/conditiondlg.h"
#include "previewer/ui/monitordlg.h"
#include "previewer/ui/peekerapp.h"
#include "previewer/ui/peekerdlg.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "tests/previewer/peeker_fixture.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

using peekertest::kPreviewInfoPage;
using peekertest::kSchedulePage;

wxString Text(wxWindow* dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    return edit ? edit->GetValue() : wxString("<none>");
}

// Hands the button event straight to the handler, which has run when this returns. The mouse is
// not involved, so a disabled or hidden button would get the event as well. A failed ASSERT leaves
// only this helper; the calling test goes on.
void Click(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Checks the condition between slices of 50 ms of event handling, 400 rounds with the default
// limit. The last check after the loop catches a condition that came true during the final slice.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) {
            return true;
        }
        guitest::Pump(50);
    }
    return done();
}

// Gives each test its own data folder, program folder and download file. Members are built in the
// order declared: the environment comes before whatever depends on it, and the program folder
// before infoPath, which is made from it.
class PeekerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder is cached for the whole process, so the cache is dropped before the
        // folder is asked for under this test's environment.
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(data, os::MAX_PATH_LONG, true));
        cache = data + "/PreviewCache";
        ASSERT_EQ(CreateFolderPath(cache), os::S_OK);
        os::SetModulePathForTest(program / "Peeker");
        // Three models, of which the last has no bezel width; the monitor dialog's test counts on
        // that line being left out of its list.
        WriteFile(program / "QVM.dat",
                  "Wall 55, MODEL-A, 2, 12\nWall 46, MODEL-B, 1, 8\nNo bezel, MODEL-C\n");
        WriteFile(infoPath, peekertest::DownloadInfoText());
    }
    void TearDown() override {
        os::SetModulePathForTest("");
        ResetDataFolderCacheForTest();
    }

    testsupport::ScopedTestEnvironment env;
    TempFolder program;
    std::string data;
    std::string cache;
    std::string infoPath = program / "download.ini";
    os::NamedMutex lock{kPreviewCacheMutex};
    testsupport::ScriptedPrompt prompt;
};

TEST_F(PeekerWindows, MainDialogStartsCollapsedAndExpands) {
    auto* dialog = new CPeekerDlg(infoPath, data, cache, &lock, prompt);
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->Show();
    guitest::Pump(300);
    EXPECT_EQ(Text(dialog, IDC_TENANT_NAME), "Tenant One");
    EXPECT_EQ(Text(dialog, IDC_PANEL_NAME), "Lobby");
    EXPECT_EQ(Text(dialog, IDC_PLAY_DATE), "2026/05/01");
    EXPECT_EQ(Text(dialog, IDC_PLAY_START), "13:30:00");
    EXPECT_EQ(Text(dialog, IDC_PLAY_END), "14:00:00");
    EXPECT_EQ(Text(dialog, IDC_PROGRAM_NAME), "Evening news");
    EXPECT_FALSE(dialog->FindWindow(IDC_AFTER_SWITCH)->IsShownOnScreen());
    EXPECT_EQ(dialog->FindWindow(IDC_PREVIEW_SETTING)->GetLabel(), "Preview setting >>");
    // Taken before the click, since the expanded height is only judged against it.
    const int collapsedHeight = dialog->GetSize().y;
    guitest::SaveScreenshot(dialog, "peeker-102-collapsed");

    Click(dialog, IDC_PREVIEW_SETTING);
    // The wait's own result is not used; the checks after it report a dialog that failed to
    // expand.
    guitest::PumpUntil([&] { return dialog->IsExpanded(); });
    EXPECT_TRUE(dialog->IsExpanded());
    EXPECT_TRUE(dialog->FindWindow(IDC_AFTER_SWITCH)->IsShownOnScreen());
    EXPECT_EQ(dialog->FindWindow(IDC_PREVIEW_SETTING)->GetLabel(), "Preview setting <<");
    EXPECT_GT(dialog->GetSize().y, collapsedHeight);
    // Each switch enables the controls it governs.
    EXPECT_FALSE(dialog->FindWindow(IDC_MONITOR_SETTING)->IsEnabled());
    auto* bezel = dynamic_cast<wxCheckBox*>(dialog->FindWindow(IDC_BEZEL_SWITCH));
    bezel->SetValue(true);
    // SetValue changes the box without sending an event, so the event a user's click would cause
    // is sent by hand; without it the dialog would not learn of the change.
    wxCommandEvent checked(wxEVT_CHECKBOX, IDC_BEZEL_SWITCH);
    checked.SetEventObject(bezel);
    bezel->GetEventHandler()->ProcessEvent(checked);
    EXPECT_TRUE(dialog->FindWindow(IDC_MONITOR_SETTING)->IsEnabled());
    // The bezel switch must free its own button only: the condition switch is still off.
    EXPECT_FALSE(dialog->FindWindow(IDC_CONDITION_SETTING)->IsEnabled());
    guitest::Pump(300);
    guitest::SaveScreenshot(dialog, "peeker-102-expanded");
    // The bezel values come from the stored settings (none: 1 x 1, width 0).
    EXPECT_EQ(dialog->Core().Options().horizontal, 1);
    EXPECT_EQ(dialog->Core().Options().bezelWidth, 0);
    // A top-level window is deleted later, from the event loop, so the short pump after Destroy
    // lets that happen before the fixture's lock and prompt go away.
    dialog->Destroy();
    guitest::Pump(50);
    EXPECT_TRUE(prompt.Asked().empty());
}

// A suite (and so a process) of its own: it switches the translations.
class PeekerJapanese : public PeekerWindows {};

// The Japanese texts are longer and the button row sets the dialog's width:
// the setting button still stands apart from the preview buttons.
TEST_F(PeekerJapanese, ButtonRowKeepsItsGaps) {
    // The locale must be set before the translations are loaded, because the language is chosen
    // then.
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    os::SetModulePathForTest("");  // the catalog lies beside the test program
    ASSERT_TRUE(InitProgramTranslations("Peeker"));
    // Back to the fixture's folder, so that the dialogs look for the program's files there and not
    // beside the test program.
    os::SetModulePathForTest(program / "Peeker");
    auto* dialog = new CPeekerDlg(infoPath, data, cache, &lock, prompt);
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->Show();
    guitest::Pump(300);
    wxWindow* setting = dialog->FindWindow(IDC_PREVIEW_SETTING);
    EXPECT_EQ(setting->GetLabel(), wxString::FromUTF8("再生条件設定 >>"));
    // GetRight is the last pixel inside the button. With the setting button at x 10 and 100 wide
    // it is 109, so the next button may start at 115 at the earliest, which leaves five free
    // pixels.
    EXPECT_GE(dialog->FindWindow(IDC_PREVIEW_ORIGINAL)->GetPosition().x,
              setting->GetRect().GetRight() + 6);
    guitest::SaveScreenshot(dialog, "peeker-102-japanese");
    // The setting dialogs' Cancel: the program's own text, not the toolkit's.
    CDynamicConditionDlg condition(nullptr);
    CMultiMonitorConfigDlg monitors(nullptr, true);
    for (wxDialog* setting :
         {static_cast<wxDialog*>(&condition), static_cast<wxDialog*>(&monitors)}) {
        EXPECT_EQ(setting->FindWindow(wxID_CANCEL)->GetLabel(), wxString::FromUTF8("キャンセル"));
    }
    dialog->Destroy();
    guitest::Pump(50);
    // Translations and locale belong to the process, so they are undone here; the fixture's
    // TearDown does not touch them.
    wxTranslations::Set(nullptr);
    unsetenv("LC_ALL");
}

TEST_F(PeekerWindows, IncompleteFileIsRefusedWithMessage102) {
    // The server has a colon but no port after it. The file replaces the one SetUp wrote and must
    // be in place before the dialog is created.
    WriteFile(infoPath, peekertest::DownloadInfoText({{"Server", "web.example:"}}));
    auto* dialog = new CPeekerDlg(infoPath, data, cache, &lock, prompt);
    EXPECT_FALSE(dialog->OnInitDialog());
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{IDS_INVALID_DOWNLOAD_INFO});
    // The dialog was refused and never shown, but it was still created on the heap and has to be
    // destroyed.
    dialog->Destroy();
    guitest::Pump(50);
}

TEST_F(PeekerWindows, PlayConditionDialogKeepsAHundredCharactersPerText) {
    // This dialog lives on the stack, so its destructor ends it and the test only hides it;
    // Destroy is for the ones made with new.
    CDynamicConditionDlg dialog(nullptr);
    dialog.m_date = os::DateTime(2026, 5, 1, 13, 30, 0);
    // Date and time are two members filled from one value. After the round trip through the
    // controls, Combine has to give that same value again.
    dialog.m_time = dialog.m_date;
    dialog.m_panelName = "Lobby";
    dialog.TransferDataToWindow();
    dialog.Show();
    guitest::Pump(300);
    guitest::SaveScreenshot(&dialog, "peeker-131");
    auto* comment = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_CONDITION_COMMENT1));
    // Fills the field exactly to its limit without sending a text event, so the one character
    // appended next is the first that must be dropped.
    comment->ChangeValue(wxString(100, 'x'));
    comment->AppendText("y");  // as a 101st typed character
    dialog.TransferDataFromWindow();
    EXPECT_EQ(dialog.m_comment1, std::string(100, 'x'));
    EXPECT_EQ(dialog.m_panelName, "Lobby");
    EXPECT_EQ(CDynamicConditionDlg::Combine(dialog.m_date, dialog.m_time),
              os::DateTime(2026, 5, 1, 13, 30, 0));
    dialog.Hide();
}

TEST_F(PeekerWindows, MonitorDialogReadsSevenAcrossAsOneAndWritesItBack) {
    // Written before the dialog is built, so that these are the stored settings it starts from.
    // Horizontal=7 is the value to be turned into 1, while Vertical=3 has to survive unchanged.
    WriteFile(data + "/Peeker.ini",
              "[MultiMonitor]\r\nModel=MODEL-B\r\nLandscape=0\r\nHorizontal=7\r\nVertical=3\r\n");
    CMultiMonitorConfigDlg dialog(nullptr, true);
    dialog.TransferDataToWindow();
    dialog.Show();
    guitest::Pump(300);
    guitest::SaveScreenshot(&dialog, "peeker-170");
    auto* models = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_MODEL_LIST));
    EXPECT_EQ(models->GetCount(), 2u);  // the model without a bezel width is not offered
    // The settings store the model as MODEL-B, while the list shows the first field of its line in
    // QVM.dat. The width of 8 checked below is the last field of that same line.
    EXPECT_EQ(models->GetStringSelection(), "Wall 46");
    EXPECT_EQ(
        dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_COMPOSITION_ACROSS))->GetStringSelection(),
        "1");
    EXPECT_EQ(dialog.Settings().bezelWidth, 8);
    dialog.TransferDataFromWindow();  // what OK does
    std::string ini = ReadFile(data + "/Peeker.ini");
    // The corrected value is written back: the 7 is replaced by 1, and the two settings that were
    // valid keep their values.
    EXPECT_NE(ini.find("Horizontal=1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Landscape=0\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Vertical=3\r\n"), std::string::npos);
    dialog.Hide();
}

TEST_F(PeekerWindows, SecondPeekerHandsItsFileToTheFirst) {
    // The first Peeker runs inside this test process and the second is a real child process, so
    // the hand-over crosses a process boundary.
    CPeekerStartup first(data, prompt);
    ASSERT_EQ(first.Start(infoPath), CPeekerStartup::kShown);
    CPeekerDlg* dialog = first.Dialog();
    ASSERT_NE(dialog, nullptr);
    guitest::Pump(300);

    std::string second = program / "second.ini";
    WriteFile(second, peekertest::DownloadInfoText(
                          {{"TenantName", "Second tenant"}, {"ProgramName", "Night show"}}));
    pid_t pid = fakes::SpawnChild({testsupport::HelperPath("Peeker"), second});
    ASSERT_GT(pid, 0);
    int status = -1;
    // A blocking waitpid would stop the first Peeker's events while the second may be waiting for
    // it. With WNOHANG the call gives 0 while the child runs and its pid once it has ended, and
    // PumpUntil stops at that first success, so the child is not waited for twice.
    ASSERT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's exit does not prove that the window has already shown the new data, so the text
    // is waited for too. The check is then repeated to print the actual text on failure.
    guitest::PumpUntil([&] { return Text(dialog, IDC_TENANT_NAME) == "Second tenant"; });
    EXPECT_EQ(Text(dialog, IDC_TENANT_NAME), "Second tenant");
    EXPECT_EQ(Text(dialog, IDC_PROGRAM_NAME), "Night show");
    EXPECT_FALSE(dialog->IsExpanded());
    EXPECT_FALSE(dialog->FindWindow(IDC_AFTER_SWITCH)->IsShownOnScreen());
    guitest::SaveScreenshot(dialog, "peeker-handed-over");
    dialog->Destroy();
    guitest::Pump(50);
    first.ExitInstance();
    EXPECT_TRUE(prompt.Asked().empty());
}

TEST_F(PeekerWindows, NoFileEndsWithoutAWindowAndSaysWhyOnStderr) {
    const std::string missing = program / "missing.ini";
    const std::string errors = program / "stderr.txt";
    const struct {
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{}, "Peeker: no download-information file was given; nothing to preview."},
        {{missing},
         "Peeker: the download-information file " + missing +
             " does not exist; nothing to preview."},
    };
    for (const auto& c : cases) {
        // Without a display: the start must end before any window exists.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec env -u DISPLAY \"$@\" 2>\"$0\"",
                                         errors, testsupport::HelperPath("Peeker")};
        // The shell takes the first word after its script as $0, here the error file, and the rest
        // as "$@": the program and its arguments. Because of exec the program replaces the shell,
        // so the pid and the exit code are the program's own.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        pid_t pid = fakes::SpawnChild(argv);
        ASSERT_GT(pid, 0);
        // Having nothing to preview is not an error to the caller: the exit code is 0, and the
        // reason is the single line on stderr.
        EXPECT_EQ(fakes::WaitChildExit(pid), 0);
        EXPECT_EQ(fakes::ReadLines(errors), std::vector<std::string>{c.why});
    }
}

TEST_F(PeekerWindows, PreviewButtonHidesTheDialogWhileThePlayerRuns) {
    TempFolder served, store;
    ASSERT_EQ(CreateFolderPath(served.Path() + "/webapp/Lumelle/Uploader"), os::S_OK);
    peekertest::ScheduleStore schedule(store.Path());
    // The cabinet is stored under the schedule page's own path, so a request for that page is
    // answered with the package itself.
    ASSERT_TRUE(schedule.Pack(served.Path() + kSchedulePage));
    WriteFile(served.Path() + kPreviewInfoPage, "<CacheID>prog-1</CacheID>\n");
    // Declared after the folder it serves, so it is destroyed first. Its port is known only once
    // it has started, which is why the download file is rewritten after that.
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    WriteFile(infoPath, peekertest::DownloadInfoText(
                            {{"Server", "127.0.0.1:" + std::to_string(server.Port())}}));
    peekertest::WriteStubPlayer(program.Path());
    // Only Left is stored. Top takes over its value, so the player must be given 100 for both
    // /xpos and /ypos.
    WriteFile(data + "/Peeker.ini", "[PreviewPos]\r\nLeft=100\r\n");
    WriteFile(program / "hold", "");

    auto* dialog = new CPeekerDlg(infoPath, data, cache, &lock, prompt);
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->Show();
    guitest::Pump(200);
    Click(dialog, IDC_PREVIEW_FIT);
    ASSERT_TRUE(PumpUntil([&] { return os::PathExists(program / "argv.txt"); }));
    EXPECT_FALSE(dialog->IsEnabled());
    EXPECT_TRUE(os::PathExists(data + "/PreviewConfig.ini"));
    std::string argv = ReadFile(program / "argv.txt");
    EXPECT_NE(argv.find("/xpos\n100\n/ypos\n100\n/width\n"), std::string::npos);

    // The script looks for this file every 0.05 seconds, so removing it ends the player and with
    // it the preview.
    unlink((program / "hold").c_str());
    EXPECT_TRUE(PumpUntil([&] { return dialog->IsEnabled(); }));
    // The configuration file exists only for the length of the run and must be gone by the time
    // the dialog is enabled again.
    EXPECT_FALSE(os::PathExists(data + "/PreviewConfig.ini"));
    EXPECT_TRUE(prompt.Asked().empty());
    dialog->Destroy();
    guitest::Pump(50);
}

}  // namespace
