// The Options sheet and the plug-in windows on the screen: the Options
// command of the main window, page checks and field limits that keep the
// page, Cancel and strata.ini, the HTTP server's stop and start from both
// buttons while the program keeps answering, the sheet still modal after
// them, a new distribution folder taking effect on OK only, the About
// sheet's plug-in page with its keys, the plug-in panel dialog as the tree
// shows it, the terminal type choice and the plug-in distribution dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <memory>
#include <thread>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "mainframe_fixture.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/messagequeue.h"
#include "manager/core/panelstatus.h"
#include "manager/ui/marvikapp.h"
#include "manager/ui/optionsheet.h"
#include "manager/ui/panelmng.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/uitexts.h"
#include "os/messages.h"
#include "os/profile.h"
#include "os/wm_messages.h"
#include "oswx/window_endpoint.h"
#include "pluginhost/pluginbase.h"
#include "shared/dailylog.h"
#include "shared/gui/wxprompt.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using prompt::Answer;
using Control = marvik::CHttpServerControl;

// A non-null pointer that leads to no object. The tests store it in PullPlugin just to make a
// panel count as a pull panel, so code that runs on such a panel may compare it but must not
// dereference it.
CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});

// The day log in the test environment's data folder for the scope, and the
// folder forgotten after it, so no later test of the process logs into a
// removed folder.
class ScopedDayLogFolder {
public:
    // The cached data folder is dropped before the new one is made, so that a path remembered from
    // an earlier test is not used for the log. `env` is read here alone, but it has to be
    // constructed before this object.
    explicit ScopedDayLogFolder(const testsupport::ScopedTestEnvironment& env) {
        ResetDataFolderCacheForTest();
        CreateFolderPath(env.DefaultDataFolder());
    }
    ~ScopedDayLogFolder() { ResetDataFolderCacheForTest(); }
    ScopedDayLogFolder(const ScopedDayLogFolder&) = delete;
    ScopedDayLogFolder& operator=(const ScopedDayLogFolder&) = delete;
};

// A document on a private data folder, a scripted operator and the one
// server control, driven by a real timer as in the main frame.
class OptionsFixture : public ::testing::Test {
protected:
    // Builds the document on temporary folders and a server control whose contact with the outside
    // goes through the four callbacks of `site`: look for the server's window, post it a close,
    // start it, and wait. The settings are put into the model before SaveHttpdCsv so that the
    // saved file and the model agree when a test begins.
    void SetUp() override {
        work = dir / "Marvik";
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        model.SetDataFolder(dir.Path());
        model.SetWorkFolder(work);
        model.SetPrompt(&prompt);
        model.HttpdSettings.UserName = "operator";
        model.HttpdSettings.Password = "pw";
        model.HttpdSettings.DistributionFolder = dir / "publish";
        ASSERT_TRUE(WriteStrataIni(dir.Path()));
        ASSERT_TRUE(model.SaveHttpdCsv());
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        timer.SetOwner(owner);
        // The handler uses `server`, which is created further down. That works because the timer
        // is first started by `site.wait`, which the control can call only once it exists.
        owner->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { server->Tick(); });
        Control::Site site;
        // The server counts as running when a window of its class exists, not when its process
        // does. A child just spawned is therefore not yet running, which is why the tests pump
        // until the window is found before they go on.
        site.serverRunning = [] { return os::FindWindowByClass(marvik::kStrataClass); };
        site.postClose = [] { os::PostMessageToClass(marvik::kStrataClass, os::WM_CLOSE, 0, 0); };
        // `program` is an output: it is set on both paths, because the message and the log line of
        // a failed start name the program. With `startFails` it gets the path of a helper that is
        // not installed, and false is returned without spawning anything.
        site.startServer = [this](std::string& program) {
            program = testsupport::HelperPath("fake_endpoint_program");
            if (startFails) {
                program = testsupport::HelperPath("StrataManager");  // not installed
                return false;
            }
            const pid_t pid = fakes::SpawnChild({testsupport::HelperPath("fake_endpoint_program"),
                                                 "--class", marvik::kStrataClass});
            // Children that really started are remembered, so that TearDown can close and reap
            // them and a test can count how many starts took place.
            if (pid > 0) {
                started.push_back(pid);
            }
            return pid > 0;
        };
        // The wait is a one-shot timer and not a sleep: the control returns to the event loop and
        // is continued by Tick, so windows and messages are served in between. `quickWaits` is
        // read at each call, so it must be set before the run it is meant to shorten.
        site.wait = [this](int ms) { timer.StartOnce(quickWaits ? 20 : ms); };
        server = std::make_unique<Control>(site, prompt);
    }
    // The timer stops first, so that no Tick acts on the server while the children are being
    // closed. The close goes to the window class and not to a pid, and is posted once per
    // remembered child. Destroy on a top-level window is deferred by wxWidgets, so the final pump
    // lets the frame be deleted while the members its handler captured still exist.
    void TearDown() override {
        timer.Stop();
        for (pid_t pid : started) {
            os::PostMessageToClass(marvik::kStrataClass, os::WM_CLOSE, 0, 0);
            fakes::WaitChildExit(pid, 5000);
        }
        owner->Destroy();
        guitest::Pump(50);
    }
    // The sheet is a window child of `owner`, yet the returned pointer owns it. It has to go out
    // of scope in the test body, before TearDown destroys `owner`, or it would be deleted twice.
    // Fill is called here so that the pages show the model's values before a test edits them.
    std::unique_ptr<COptionsSheet> Sheet() {
        auto sheet = std::make_unique<COptionsSheet>(
            owner, model, *server, [] { return os::FindWindowByClass(marvik::kStrataClass); });
        sheet->Fill();
        return sheet;
    }
    // The effects ApplyOptions may have outside the model, in a form a test can observe: repaints
    // are counted, and a restart goes through the same server control as the page's buttons.
    marvik::OptionsEffects Effects() {
        marvik::OptionsEffects fx;
        fx.repaintChart = [this] { ++repaints; };
        fx.serverRunning = [] { return os::FindWindowByClass(marvik::kStrataClass); };
        // The account is read from the model when the restart is called, not when the effects are
        // built, so a restart uses whatever the model holds at that moment.
        fx.restartServer = [this] {
            server->Start(Control::Mode::Restart, model.HttpdSettings.UserName,
                          model.HttpdSettings.Password);
        };
        return fx;
    }

    // The order of the members matters, since they are destroyed in reverse. `dayLog` needs `env`
    // to be constructed, the model keeps a pointer to `prompt`, and the control's callbacks use
    // `timer`, so `server` is declared after both and goes before them.
    testsupport::ScopedTestEnvironment env;
    ScopedDayLogFolder dayLog{env};
    testsupport::TempFolder dir;
    std::string work;
    testsupport::ScriptedPrompt prompt;
    CMarvikDocModel model;
    wxFrame* owner = nullptr;
    wxTimer timer;
    std::unique_ptr<Control> server;
    std::vector<pid_t> started;
    bool startFails = false;
    bool quickWaits = false;  // for servers that never close
    int repaints = 0;
};

// A click on a button of a dialog, as the user's.
void Click(wxWindow* dialog, int id) {
    // The event is handed straight to the button's handler and runs to its end before Click
    // returns, so answers to questions must be queued in the prompt beforehand. If the id is not
    // found, the assertion leaves Click alone; the calling test goes on with the failure recorded.
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Runs `step` once the next modal dialog of type T is up, then lets
// ShowModal go on (closing the dialog if the step left it open).
template <class T>
void WhenShown(std::function<void(T&)> step) {
    // The call is queued and runs when an event loop next turns, so WhenShown has to come before
    // the ShowModal or the command that blocks. The windows are searched once, with no retry.
    // `step` is captured by value because this function has returned long before it runs.
    wxTheApp->CallAfter([step] {
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<T*>(w); dialog && dialog->IsModal()) {
                guitest::Pump(150);
                step(*dialog);
                // A step may leave early through a failed ASSERT, which returns from the lambda
                // only. Without ending the dialog here, ShowModal would never return and the test
                // would hang instead of failing.
                if (dialog->IsModal()) {
                    ADD_FAILURE() << "the dialog is still open";
                    dialog->EndModal(wxID_CANCEL);
                }
                return;
            }
        }
        ADD_FAILURE() << "no modal dialog up";
    });
}

// A fake HTTP server program that never closes.
std::vector<std::string> StuckServer() {
    // The tests hold this child in a fakes::ScopedChild and not in `started`, because TearDown
    // ends those with a close message, which this one does not obey.
    return {testsupport::HelperPath("fake_endpoint_program"), "--class", marvik::kStrataClass,
            "--hold"};
}

// The port fields' refusals carry a text and no message number. AskedIds shows them as 0, so the
// tests compare the text itself, character for character.
const char* const kFtpRange = "Please enter an integer between 1 and 32000.";
const char* const kHttpRange = "Please enter an integer between 1 and 65535.";

}  // namespace

// Shows the four pages for screenshots, then leaves the General page with two different bad inputs
// in turn, and finally applies a good one. The prompt is never reset, so the later checks look at
// the last question asked and not at the whole list.
TEST_F(OptionsFixture, ThePagesShowAndLeavingGeneralWithNoTabStaysThere) {
    auto sheet = Sheet();
    sheet->Show();
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    const char* shots[] = {"options-general", "options-watch", "options-ftp", "options-http"};
    for (size_t i = 0; i < 4; ++i) {
        book->SetSelection(i);
        guitest::Pump(150);
        EXPECT_FALSE(guitest::SaveScreenshot(sheet.get(), shots[i]).empty());
    }
    book->SetSelection(0);
    guitest::Pump(50);
    EXPECT_EQ(sheet->m_http->m_passwordCtrl->GetWindowStyle() & wxTE_PASSWORD, wxTE_PASSWORD);

    for (wxCheckBox* box : sheet->m_general->m_tabBoxes) {
        box->SetValue(false);
    }
    // SetSelection sends the page-changing events, as a user's click does, and these run the
    // checks of the page being left; ChangeSelection would skip them. The test pumps afterwards
    // because the return to the first page may come with a later event.
    book->SetSelection(1);  // the user clicks the next tab
    // The refusal asks, then turns back to the first page.
    EXPECT_TRUE(guitest::PumpUntil(
        [&] { return !prompt.AskedIds().empty() && book->GetSelection() == 0; }));
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{1169});
    EXPECT_FALSE(sheet->Confirm()) << "OK keeps the sheet too";

    // One tab turned on again removes the first reason for a refusal, so that 338 can come only
    // from the text that is not a number.
    sheet->m_general->m_tabBoxes[2]->SetValue(true);
    sheet->m_general->m_pullWarning->SetValue("abc");
    book->SetSelection(1);
    EXPECT_TRUE(guitest::PumpUntil([&] {
        return prompt.AskedIds().size() > 1 && prompt.AskedIds().back() == 338 &&
               book->GetSelection() == 0;
    }));
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(prompt.AskedIds().back(), 338);
    sheet->m_general->m_pullWarning->SetValue("45");
    ASSERT_TRUE(sheet->Confirm());
    // The order is that of the OK button: Confirm checks the pages and takes over their fields,
    // then ApplyOptions with true stores them in the model. The text "45" arrives as the number
    // 45, and of the tabs looked at, 2 is on and 0 is off.
    marvik::ApplyOptions(*sheet, true, model, Effects());
    EXPECT_EQ(model.PullWarningValue, 45);
    EXPECT_EQ(model.TabVisible[2], 1);
    EXPECT_EQ(model.TabVisible[0], 0);
}

// Each case leaves its page for the next one with one bad or good field: a
// bad one keeps the page, says why and puts the focus where the fault is; a
// good one lets the user go. OK checks the same.
TEST_F(OptionsFixture, LeavingAPageRunsItsChecksAndTheFieldLimits) {
    const std::string text = dir / "viewer.txt";
    const std::string program = dir / "viewer";
    testsupport::WriteFile(text, "x");
    testsupport::WriteFile(program, "#!/bin/sh\n");
    // The execute permission is what makes the script count as a program. The text file exists too
    // but lacks it, so the second case shows that an existing file is not enough.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);

    struct Case {
        // One row of the table. `edit` changes the page after it is shown, `asked` is the exact
        // list of questions that leaving it raises, `range` is null where no port message is due,
        // and `stays` tells whether the page refuses to be left.
        const char* name;
        size_t page;
        std::function<void(COptionsSheet&)> edit;
        std::vector<int> asked;  // 0: the port field's range message
        const char* range;
        bool stays;
    };
    const auto application = [](const std::string& path) {
        // The path is copied into the inner lambda, because the string passed to the outer one may
        // be a temporary that is gone long before the case runs.
        return [path](COptionsSheet& s) {
            s.m_watch->m_application->SetValue(true);
            s.m_watch->m_appPath->SetValue(wxString::FromUTF8(path));
        };
    };
    const auto ftpPort = [](const char* port) {
        return [port](COptionsSheet& s) { s.m_ftp->m_portCtrl->SetValue(port); };
    };
    const auto httpPort = [](const char* port) {
        return [port](COptionsSheet& s) { s.m_http->m_portCtrl->SetValue(port); };
    };
    // The port cases sit on both sides of the limits: 32000 passes and 32001 does not for FTP,
    // 65535 passes and 65536 does not for HTTP, while 0 and an empty field are tried on the FTP
    // page.
    const Case cases[] = {
        {"application without a path", 1, application(""), {339}, nullptr, true},
        {"application that is no program", 1, application(text), {339}, nullptr, true},
        {"application that is a program", 1, application(program), {}, nullptr, false},
        {"FTP port 32001", 2, ftpPort("32001"), {0}, kFtpRange, true},
        {"FTP port 0", 2, ftpPort("0"), {0}, kFtpRange, true},
        {"FTP port empty", 2, ftpPort(""), {0}, kFtpRange, true},
        {"FTP port 32000", 2, ftpPort("32000"), {}, nullptr, false},
        {"HTTP user without password",
         3,
         [](COptionsSheet& s) { s.m_http->m_passwordCtrl->SetValue(""); },
         {619},
         nullptr,
         true},
        {"HTTP password without user",
         3,
         [](COptionsSheet& s) { s.m_http->m_userCtrl->SetValue(""); },
         {620},
         nullptr,
         true},
        {"HTTP port 65536", 3, httpPort("65536"), {0}, kHttpRange, true},
        {"HTTP port 65535", 3, httpPort("65535"), {}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object is replaced in place, so its address stays the same and the pointer given to
        // the model remains valid. Each case thus starts with an empty list of questions and no
        // answers left over.
        prompt = testsupport::ScriptedPrompt();
        auto sheet = Sheet();
        wxBookCtrlBase* book = sheet->GetBookCtrl();
        book->SetSelection(c.page);
        sheet->Show();
        guitest::Pump(100);
        c.edit(*sheet);
        // Page 3 is the last one, so it is left for page 0; the others are left for the page after
        // them.
        const size_t next = c.page == 3 ? 0 : c.page + 1;
        book->SetSelection(next);
        guitest::Pump(100);
        EXPECT_EQ(size_t(book->GetSelection()), c.stays ? c.page : next);
        EXPECT_EQ(prompt.AskedIds(), c.asked);
        if (c.range) {
            EXPECT_EQ(prompt::TextOf(prompt.Asked().at(0)), c.range);
            wxWindow* port = c.page == 2 ? sheet->m_ftp->m_portCtrl : sheet->m_http->m_portCtrl;
            // The sheet has to be shown and pumped before this can hold, since a window that is
            // not on the screen cannot take the focus.
            EXPECT_EQ(wxWindow::FindFocus(), port);
        }
        // The port messages, listed as 0, had their focus checked above. What remains on this page
        // is the account: 619 means a user without a password and expects the password field, 620
        // the reverse and expects the user field.
        if (c.page == 3 && !c.asked.empty() && c.asked[0] != 0) {
            wxWindow* expected = c.asked[0] == 619
                                     ? static_cast<wxWindow*>(sheet->m_http->m_passwordCtrl)
                                     : sheet->m_http->m_userCtrl;
            EXPECT_EQ(wxWindow::FindFocus(), expected) << "the missing field gets the focus";
        }
        // This comes after the list of questions was compared, because Confirm runs the checks
        // anew and may ask the same question once more.
        EXPECT_EQ(sheet->Confirm(), !c.stays) << "OK checks the same";
        if (!c.stays && c.page == 2) {
            EXPECT_EQ(sheet->m_ftp->m_port, 32000);
        }
        sheet->Hide();
    }
    // The account fields take no more than 30 characters.
    auto sheet = Sheet();
    for (wxTextCtrl* edit : {sheet->m_ftp->m_userCtrl, sheet->m_ftp->m_passwordCtrl,
                             sheet->m_http->m_userCtrl, sheet->m_http->m_passwordCtrl}) {
        edit->SetValue(wxString('u', 31));
        EXPECT_LE(edit->GetValue().length(), 30u);
    }
    guitest::Pump(50);
}

// Cancel after two unrelated changes: one made in the file behind the program's back and one typed
// on the page. The whole file is compared with its earlier content, so a restore that dropped or
// reordered another key would fail too, and the typed user must not have reached the model.
TEST_F(OptionsFixture, CancelRestoresAHandEditedStrataIniKey) {
    const std::string ini = model.StrataIniPath();
    const std::string before = testsupport::ReadFile(ini);
    ASSERT_TRUE(os::WriteProfileString("Dir1", "UserName", "intruder", ini));
    auto sheet = Sheet();
    sheet->m_http->m_userCtrl->SetValue("someone");
    marvik::ApplyOptions(*sheet, false, model, Effects());
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    EXPECT_EQ(model.HttpdSettings.UserName, "operator");
    EXPECT_TRUE(prompt.AskedIds().empty()) << "no server runs: no restart offered";
}

TEST_F(OptionsFixture, StartNowClosesTheRunningServerAndStartsANewOneWhileRequestsAreAnswered) {
    // This child is kept out of `started`, so the size of that list later counts only servers
    // started by the control. It has to have its window up before the button is used, or the
    // control would see no server to stop.
    const pid_t old = fakes::SpawnChild(
        {testsupport::HelperPath("fake_endpoint_program"), "--class", marvik::kStrataClass});
    ASSERT_GT(old, 0);
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));

    // The program's own endpoint: copy-data is answered during the wait.
    wxFrame* marvikWindow = new wxFrame(nullptr, wxID_ANY, "Marvik");
    os::WindowEndpoint endpoint;
    os::MessageHandlers handlers;
    // The number 7 is a mark for this test: the sender accepts nothing else, so it can tell this
    // handler's reply from any default result.
    handlers.onCopyData = [](uintptr_t, const std::string&) -> os::LRESULT { return 7; };
    ASSERT_TRUE(endpoint.Attach(marvikWindow, "Lumelle Marvik MainWndClass", "Marvik", handlers));

    auto sheet = Sheet();
    sheet->Show();
    sheet->GetBookCtrl()->SetSelection(3);
    sheet->m_http->m_portCtrl->SetValue("8081");
    prompt.Push(Answer::Yes);  // 621
    wxCommandEvent click;
    // The handler returns while the stop is still under way, which is why Running is true right
    // after it. The rest of the run is driven by the timer while the test pumps.
    sheet->m_http->OnStartServerNow(click);
    EXPECT_TRUE(server->Running());
    std::atomic<int> answered{0};
    // The send blocks until it is answered, and the answer is given by the event loop of the main
    // thread. Sending from the main thread would therefore wait on itself, so a second thread
    // sends and reports through an atomic.
    std::thread sender([&] {
        os::LRESULT result = 0;
        if (os::SendCopyData("Lumelle Marvik MainWndClass", 1, "REFRESH", 5000, &result) ==
                os::SendResult::kOk &&
            result == 7) {
            answered = 1;
        }
    });
    EXPECT_TRUE(guitest::PumpUntil([&] { return answered.load() == 1; }, 8000));
    // Together with the answer already received, this proves the order: the reply came during the
    // wait and not after the server had gone.
    EXPECT_TRUE(server->Running()) << "answered while the server was still being stopped";
    sender.join();
    // The run ends when the old server has closed and a new one was started. Only then are the
    // questions, the number of starts and the port in strata.ini compared. The new port is written
    // although OK was never pressed, because the new server reads that file.
    EXPECT_TRUE(guitest::PumpUntil([&] { return !server->Running(); }, 30000));
    fakes::WaitChildStatus(old, 5000);

    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{621});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    EXPECT_GE(server->ClosesPosted(), 1);
    EXPECT_EQ(os::GetProfileString("General", "Port", "", model.StrataIniPath()), "8081");
    EXPECT_EQ(sheet->m_http->m_appliedPort, 8081);
    sheet->Hide();
    // The endpoint is detached while its window still exists, since Destroy may delete the window
    // as soon as the event loop turns.
    endpoint.Detach();
    marvikWindow->Destroy();
}

// "Start HTTP server now..." with no server running: a bad port is refused
// by its field check and an empty account by 625 before any question; a
// start that fails says 626; then one with an account asks 622 and starts.
TEST_F(OptionsFixture, StartNowChecksTheFieldsAndTheAccountThenStarts) {
    // One sheet goes through four presses of the same button, each getting one step further than
    // the one before. The list of questions is cleared after the port message only, so from then
    // on it grows: 625, then 622 and 626, then 622 again.
    auto sheet = Sheet();
    sheet->GetBookCtrl()->SetSelection(3);
    sheet->Show();
    guitest::Pump(100);
    CSetupHttpPropertyPage& page = *sheet->m_http;
    page.m_portCtrl->SetValue("0");
    Click(&page, 1071);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), kHttpRange);
    prompt = testsupport::ScriptedPrompt();

    page.m_portCtrl->SetValue("8080");
    page.m_userCtrl->SetValue("");
    page.m_passwordCtrl->SetValue("");
    Click(&page, 1071);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{625});

    page.m_userCtrl->SetValue("operator");
    page.m_passwordCtrl->SetValue("secret");
    // The callback now refuses the start, so after the Yes to 622 the control has to report 626.
    // The button gets the focus first, so that the test can see it come back after the page was
    // disabled and enabled.
    startFails = true;
    prompt.Push(Answer::Yes);  // 622
    wxWindow* start = page.FindWindow(1071);
    start->SetFocus();
    guitest::Pump(50);
    Click(&page, 1071);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{625, 622, 626}));
    EXPECT_TRUE(sheet->m_http->IsEnabled());
    // The keys reach the sheet again (Escape closes it): the button that
    // was disabled meanwhile has the focus back.
    guitest::Pump(50);
    EXPECT_EQ(wxWindow::FindFocus(), start);
    // The message keeps its line and says why below it, as the log does.
    const std::string strata = testsupport::HelperPath("StrataManager");
    // The expected text has the message's own line, an empty line, and then the reason with the
    // path that the start callback put into `program`. The same path is looked for in the day log.
    EXPECT_EQ(PromptDisplayText(prompt.Asked().back()).utf8_string(),
              "HTTP Server cannot be started.\n\nNot installed: " + strata);
    const std::string log = testsupport::ReadFile(theLog().CurrentFilePath());
    EXPECT_NE(log.find("[HttpServer] cannot start StrataManager: Not installed: " + strata),
              std::string::npos)
        << theLog().CurrentFilePath() << "\n"
        << log;

    startFails = false;
    prompt.Push(Answer::Yes);  // 622
    Click(&page, 1071);
    // The failed start left the control ready for another run: the same button asks 622 again and
    // this time one child is spawned. The applied password is then the one typed, although the
    // sheet was not confirmed.
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{625, 622, 626, 622}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    EXPECT_EQ(os::GetProfileString("General", "Port", "", model.StrataIniPath()), "8080");
    EXPECT_EQ(page.m_appliedPassword, "secret");
    EXPECT_TRUE(sheet->m_http->IsEnabled());
    sheet->Hide();
}

// The main frame may still be stopping the server (its restart after the
// last Options) when the user presses the page's buttons: nothing more is
// started and the windows stay usable.
TEST_F(OptionsFixture, TheButtonsWhileTheServerIsBeingStoppedLeaveTheSheetUsable) {
    fakes::ScopedChild stuck(StuckServer());
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    // Set before Start, so that the waits of this run are short from the first one on and the
    // server that does not close is given up within the limit of the pump below.
    quickWaits = true;
    ASSERT_TRUE(server->Start(Control::Mode::Restart, "operator", "pw"));
    auto sheet = Sheet();
    sheet->GetBookCtrl()->SetSelection(3);
    sheet->Show();
    guitest::Pump(50);
    prompt.Push(Answer::Yes);  // 621
    // The user agrees to 621, but the control is already busy with the frame's run and takes no
    // second one. The page must notice that and enable itself and the owner again instead of
    // waiting for an end that will not be reported to it.
    Click(sheet->m_http, 1071);
    EXPECT_TRUE(sheet->m_http->IsEnabled());
    EXPECT_TRUE(owner->IsEnabled());
    prompt.Push(Answer::Yes);  // 627
    prompt.Push(Answer::Yes);  // 630
    Click(sheet->m_http, 1070);
    // The list stops at 630: neither button gets as far as a folder browser, a start or an error
    // of its own. The 613 checked later belongs to the run begun before the sheet was opened.
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{621, 627, 630}));
    EXPECT_TRUE(sheet->m_http->IsEnabled());
    EXPECT_TRUE(owner->IsEnabled());
    EXPECT_TRUE(guitest::PumpUntil([&] { return !server->Running(); }, 5000));
    EXPECT_EQ(prompt.AskedIds().back(), 613) << "the frame's own run ends as before";
    EXPECT_TRUE(started.empty());
    sheet->Hide();
}

// Follows a new distribution folder from the page to its consequences. One pull panel and one push
// panel show the difference: the pull panel's request goes from 5 to -1 and its state from
// requested to assigned, while the push panel keeps request 6.
TEST_F(OptionsFixture, AFolderChosenThenOkResetsPullPanelsAndTellsFerrow) {
    CPanelStatus* pull = model.AppendPanel("@pull");
    pull->Stale = 0;
    pull->PullPlugin = kPull;
    pull->Schedule.RequestId = 5;
    pull->Schedule.State = SCHEDULE_STATE_REQUESTED;
    CPanelStatus* push = model.AppendPanel("push");
    push->Stale = 0;
    push->Schedule.RequestId = 6;
    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));

    const std::string chosen = dir / "newpublish";
    ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
    auto sheet = Sheet();
    // The page calls this function in place of a folder dialog. The result tells whether a folder
    // was chosen, and the folder is passed back through the reference.
    sheet->m_http->m_chooseFolder = [&](wxString& folder) {
        folder = wxString::FromUTF8(chosen);
        return true;
    };
    // One answer is enough here, because no server runs and the question about stopping it, 630,
    // is not asked.
    prompt.Push(Answer::Yes);  // 627
    wxCommandEvent click;
    sheet->m_http->OnBrowseFolder(click);
    ASSERT_TRUE(guitest::PumpUntil([&] { return sheet->m_http->m_folderChosen; }, 5000));
    // Choosing a folder only sets a mark on the page. The panels and the other program are left
    // alone until ApplyOptions runs with true, and these two checks would catch an early change.
    EXPECT_EQ(pull->Schedule.RequestId, 5) << "nothing changes before OK";
    EXPECT_EQ(ferrow.Received().size(), 0u);

    ASSERT_TRUE(sheet->Confirm());
    marvik::ApplyOptions(*sheet, true, model, Effects());
    EXPECT_EQ(model.HttpdSettings.DistributionFolder, chosen);
    EXPECT_EQ(pull->Schedule.RequestId, -1);
    EXPECT_EQ(pull->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(push->Schedule.RequestId, 6);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{627, 617}));
    EXPECT_EQ(repaints, 1);
    ASSERT_TRUE(ferrow.WaitForCount(1, 5000));
    EXPECT_EQ(ferrow.Received()[0].message, os::WM_DIST_FOLDER_CHANGED);
    EXPECT_EQ(os::GetProfileString("Dir1", "Path", "", model.StrataIniPath()), chosen);
}

// Browse while the server runs: 627 and 630, the server stopped, the folder
// chosen, 618 starts it on the new folder at once. Cancel then puts the old
// folder back into strata.ini, offers the restart (611) and leaves the pull
// panels and Ferrow alone.
TEST_F(OptionsFixture, BrowseStopsTheRunningServerAndCancelThenChangesNoPanel) {
    const pid_t old = fakes::SpawnChild(
        {testsupport::HelperPath("fake_endpoint_program"), "--class", marvik::kStrataClass});
    ASSERT_GT(old, 0);
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    CPanelStatus* pull = model.AppendPanel("@pull");
    pull->Stale = 0;
    pull->PullPlugin = kPull;
    pull->Schedule.RequestId = 5;
    pull->Schedule.State = SCHEDULE_STATE_REQUESTED;
    fakes::FakeProgram ferrow;
    ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName));
    const std::string ini = model.StrataIniPath();
    const std::string before = testsupport::ReadFile(ini);
    const std::string chosen = dir / "newpublish";
    ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);

    auto sheet = Sheet();
    sheet->GetBookCtrl()->SetSelection(3);
    sheet->Show();
    guitest::Pump(50);
    bool browserShown = false;
    sheet->m_http->m_chooseFolder = [&](wxString& folder) {
        browserShown = true;
        // Checked inside the browser callback because only here can the order be seen: by the time
        // the test goes on, a new server may already be up under the same window class.
        EXPECT_FALSE(os::FindWindowByClass(marvik::kStrataClass)) << "stopped first";
        folder = wxString::FromUTF8(chosen);
        return true;
    };
    // The answers are queued in the order of the questions and before the click, since the first
    // two are asked inside the click and the third once the folder is known.
    for (int i = 0; i < 3; ++i) {
        prompt.Push(Answer::Yes);  // 627, 630, 618
    }
    Click(sheet->m_http, 1070);
    EXPECT_FALSE(sheet->m_http->IsEnabled()) << "the sheet waits for the stop";
    EXPECT_FALSE(sheet->FindWindow(wxID_OK)->IsEnabled());
    // Close returns false when the window vetoes it. The sheet must outlive the stop, because the
    // end of the stop continues in its page with the folder browser.
    EXPECT_FALSE(sheet->Close()) << "and stays open for the stop's end";
    EXPECT_TRUE(sheet->IsShown());
    ASSERT_TRUE(guitest::PumpUntil([&] { return sheet->m_http->m_folderChosen; }, 10000));
    EXPECT_EQ(fakes::WaitChildExit(old, 5000), 0) << "asked to close, it closed";
    EXPECT_TRUE(browserShown);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{627, 630, 618}));
    ASSERT_EQ(started.size(), 1u) << "618: started on the new folder";
    EXPECT_EQ(os::GetProfileString("Dir1", "Path", "", ini), chosen);
    EXPECT_EQ(sheet->m_http->m_folderCtrl->GetValue(), wxString::FromUTF8(chosen));
    EXPECT_TRUE(sheet->m_http->IsEnabled());
    EXPECT_TRUE(sheet->FindWindow(wxID_OK)->IsEnabled());
    guitest::Pump(100);
    guitest::SaveScreenshot(sheet.get(), "options-http-folder-chosen");
    // The new server's window must be up before Cancel is applied, since the restart question 611
    // depends on finding a running server.
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));

    prompt.Push(Answer::No);  // 611
    sheet->Hide();
    // Cancel has to undo what the page already did to strata.ini, so the file is compared as a
    // whole with its content from before the click. The model still has the first folder because
    // the page never wrote the new one into it.
    marvik::ApplyOptions(*sheet, false, model, Effects());
    EXPECT_EQ(prompt.AskedIds().back(), 611);
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    EXPECT_EQ(model.HttpdSettings.DistributionFolder, dir / "publish");
    EXPECT_EQ(pull->Schedule.RequestId, 5);
    EXPECT_EQ(pull->Schedule.State, SCHEDULE_STATE_REQUESTED);
    EXPECT_EQ(repaints, 0);
    // A message to the other program would arrive through its own process, so some time is given
    // before an empty list is taken as proof that none was sent.
    guitest::Pump(300);
    EXPECT_TRUE(ferrow.Received().empty());
}

// Browse that ends without a folder offers the start with what is set (616);
// a server that never closes ends it with 628 before the folder browser.
TEST_F(OptionsFixture, BrowseWithoutAChoiceOffersTheStartAndAStuckServerEndsIt) {
    auto sheet = Sheet();
    int browsers = 0;
    sheet->m_http->m_chooseFolder = [&](wxString&) {
        ++browsers;
        return false;
    };
    prompt.Push(Answer::Yes);  // 627
    prompt.Push(Answer::Yes);  // 616
    Click(sheet->m_http, 1070);
    ASSERT_TRUE(guitest::PumpUntil([&] { return started.size() == 1u; }, 5000));
    EXPECT_EQ(browsers, 1);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{627, 616}));
    EXPECT_FALSE(sheet->m_http->m_folderChosen);
    // The first server is closed and reaped before the next one starts, because both use the same
    // window class and the control could not tell them apart. Clearing the list keeps TearDown
    // from waiting for it again and lets an empty list mean that nothing was started later.
    for (pid_t pid : started) {
        os::PostMessageToClass(marvik::kStrataClass, os::WM_CLOSE, 0, 0);
        fakes::WaitChildExit(pid, 5000);
    }
    started.clear();

    fakes::ScopedChild stuck(StuckServer());
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    quickWaits = true;
    prompt.Push(Answer::Yes);  // 627
    prompt.Push(Answer::Yes);  // 630
    Click(sheet->m_http, 1070);
    // Five questions in all: 627 and 616 from the first press, then 627, 630 and 628 from the
    // second. The control posts the close 15 times before it gives up, which `quickWaits` brings
    // within this time limit.
    ASSERT_TRUE(guitest::PumpUntil([&] { return prompt.AskedIds().size() == 5u; }, 5000));
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{627, 616, 627, 630, 628}));
    EXPECT_EQ(server->ClosesPosted(), 15);
    guitest::Pump(100);
    EXPECT_EQ(browsers, 1) << "no folder browser after 628";
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(sheet->m_http->IsEnabled());
}

// The Options command of the main window: the sheet opens with the
// document's settings, and OK stores the user's changes, saves them and
// shows the function tab turned on; Cancel keeps the document as it was.
class MainFrameOptions : public MainFrameTest {
protected:
    void PrepareModel(CMarvikDocModel& model) override {
        model.PullWarningValue = 120;
        model.GeneralSettings.WatchInterval = 10;
        model.FtpAccount = {"viewer", "ftp-pw", 2121};
    }
    void FrameOpened() override {
        // The initial load made the server's settings of a first start.
        doc->Model().HttpdSettings.UserName = "operator";
        doc->Model().HttpdSettings.Password = "pw";
    }
    // The command runs the modal sheet and returns after it has closed, so a test can check the
    // model on the line after Options. The step is queued first because nothing after the command
    // runs while the sheet is up.
    void Options(const std::function<void(COptionsSheet&)>& step) {
        WhenShown<COptionsSheet>(step);
        wxCommandEvent command(wxEVT_MENU, marvik::CommandId(marvik::ID_OPTIONS));
        frame->ProcessWindowEvent(command);
    }
};

TEST_F(MainFrameOptions, TheOptionsCommandShowsTheSettingsAndOkStoresThem) {
    CMarvikDocModel& model = doc->Model();
    // The count is taken before the sheet opens, so that turning on tab 5, which starts switched
    // off, can be seen as exactly one more tab in the main view.
    const size_t tabsBefore = frame->MainView()->Tabs()->Strip().Items().size();
    bool shown = false;
    Options([&](COptionsSheet& sheet) {
        shown = true;
        EXPECT_EQ(sheet.GetTitle(), "Marvik Options");
        EXPECT_EQ(sheet.m_general->m_pullWarning->GetValue(), "120");
        EXPECT_TRUE(sheet.m_general->m_tabBoxes[0]->GetValue());
        EXPECT_FALSE(sheet.m_general->m_tabBoxes[5]->GetValue());
        EXPECT_EQ(sheet.m_watch->m_interval->GetStringSelection(), "10");
        EXPECT_TRUE(sheet.m_watch->m_associated->GetValue());
        EXPECT_FALSE(sheet.m_watch->m_appPath->IsEnabled());
        EXPECT_EQ(sheet.m_ftp->m_userCtrl->GetValue(), "viewer");
        EXPECT_EQ(sheet.m_ftp->m_portCtrl->GetValue(), "2121");
        EXPECT_EQ(sheet.m_http->m_userCtrl->GetValue(), "operator");
        EXPECT_EQ(sheet.m_http->m_folderCtrl->GetValue(),
                  wxString::FromUTF8(model.HttpdSettings.DistributionFolder));
        EXPECT_FALSE(sheet.m_http->m_folderCtrl->GetValue().empty());
        guitest::SaveScreenshot(&sheet, "options-from-main-frame");
        sheet.m_general->m_tabBoxes[5]->SetValue(true);
        sheet.m_general->m_pullWarning->SetValue("30");
        // Leaving the General page here runs its checks on the new value of 30 minutes' field
        // before OK does, so the test covers the path of a user who edits two pages and then
        // confirms.
        sheet.GetBookCtrl()->SetSelection(2);
        guitest::Pump(50);
        sheet.m_ftp->m_portCtrl->SetValue("2222");
        Click(&sheet, wxID_OK);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(model.PullWarningValue, 30);
    EXPECT_EQ(model.TabVisible[5], 1);
    EXPECT_EQ(model.FtpAccount.Port, 2222);
    EXPECT_EQ(frame->MainView()->Tabs()->Strip().Items().size(), tabsBefore + 1);
    EXPECT_TRUE(prompt.AskedIds().empty());

    // What was saved is what a fresh start reads.
    CMarvikDocModel reread;
    // A second document on the same two folders shares nothing with the first but the files, so
    // the values it reads prove that OK saved them and did not just change memory.
    reread.SetDataFolder(data);
    reread.SetWorkFolder(work);
    ASSERT_TRUE(reread.LoadFtpCsv());
    ASSERT_TRUE(reread.LoadTabCsv());
    EXPECT_EQ(reread.FtpAccount.Port, 2222);
    EXPECT_EQ(reread.TabVisible, model.TabVisible);
    EXPECT_EQ(reread.PullWarningValue, 30);

    // The second opening first shows the stored 30, then Cancel has to drop both 720 and 2323.
    Options([&](COptionsSheet& sheet) {
        EXPECT_EQ(sheet.m_general->m_pullWarning->GetValue(), "30");
        sheet.m_general->m_pullWarning->SetValue("720");
        sheet.m_ftp->m_portCtrl->SetValue("2323");
        Click(&sheet, wxID_CANCEL);
    });
    EXPECT_EQ(model.PullWarningValue, 30);
    EXPECT_EQ(model.FtpAccount.Port, 2222);
}

// The left button presses that reach a top-level window or its controls.
class ClicksReaching : public wxEventFilter {
public:
    // An event filter sees the events of the whole application, so it is registered for the
    // lifetime of the object and must be removed again. Copies are forbidden because each one
    // would remove a registration it never made.
    explicit ClicksReaching(wxWindow* top) : m_top(top) { wxEvtHandler::AddFilter(this); }
    ~ClicksReaching() override { wxEvtHandler::RemoveFilter(this); }
    ClicksReaching(const ClicksReaching&) = delete;
    ClicksReaching& operator=(const ClicksReaching&) = delete;
    // Counts without interfering: Event_Skip lets normal handling go on, so a press still has its
    // usual effect. Presses on a child control count for its top-level window, and events whose
    // source is not a window are passed over.
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_LEFT_DOWN) {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (window && wxGetTopLevelParent(window) == m_top) {
                ++count;
            }
        }
        return Event_Skip;
    }
    int count = 0;

private:
    wxWindow* m_top;
};

// Under a window manager: the sheet run from the main window stays modal
// after the server was stopped for Browse (a folder chosen, or none and no
// start), so the main window under it takes no click, while the sheet's own
// controls take the user's input again.
class MainFrameOptionsModal : public guitest::WindowManagerSuite<MainFrameOptions> {
protected:
    // Real clicks and modality depend on a window manager, so the base set-up is not begun without
    // one.
    void SetUp() override {
        ASSERT_TRUE(WindowManagerOk());
        MainFrameOptions::SetUp();
    }
    // A press of the left button at `at` on the screen.
    static void PressAt(const wxPoint& at) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        // The pointer's move is handled before the button goes down; otherwise the press could
        // still be delivered to the window under the old position.
        guitest::Pump(100);
        mouse.MouseClick();
        guitest::Pump(300);
    }
};

TEST_F(MainFrameOptionsModal, TheMainWindowTakesNoClickAfterBrowseStoppedTheServer) {
    frame->Show();
    ASSERT_TRUE(guitest::WaitFramed(frame));
    guitest::Pump(300);
    // The main window's lower left corner, which the centred sheet leaves
    // uncovered.
    const wxRect main = frame->GetScreenRect();
    // The point is 60 pixels to the right of the corner and 60 above it, which keeps it off the
    // frame's border.
    const wxPoint onMain = main.GetBottomLeft() + wxPoint(60, -60);
    {
        // The control measurement: the same press, with no sheet open, does reach the main window.
        // Without it, a count of 0 later could simply mean that the point was missed. The braces
        // remove the filter again before the cases start.
        ClicksReaching clicks(frame);
        PressAt(onMain);
        ASSERT_EQ(clicks.count, 1) << "the point lies on the main window";
    }
    const struct {
        const char* name;
        bool chosen;
        std::vector<Answer> answers;  // 627, then 616 without a folder
        std::vector<int> asked;
    } cases[] = {
        {"folder chosen", true, {Answer::Yes}, {627}},
        {"no folder, no start", false, {Answer::Yes, Answer::No}, {627, 616}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt is shared by both cases and keeps its history. The first case leaves one
        // question behind, so the second skips one entry and compares only its own two.
        const size_t askedBefore = prompt.AskedIds().size();
        const auto asked = [&] {
            const std::vector<int> all = prompt.AskedIds();
            return std::vector<int>(all.begin() + long(askedBefore), all.end());
        };
        for (Answer answer : c.answers) {
            prompt.Push(answer);
        }
        bool ran = false;
        Options([&](COptionsSheet& sheet) {
            ran = true;
            ASSERT_FALSE(sheet.GetScreenRect().Contains(onMain));
            sheet.GetBookCtrl()->SetSelection(3);
            guitest::Pump(100);
            bool browsed = false;
            sheet.m_http->m_chooseFolder = [&](wxString& folder) {
                browsed = true;
                // A folder is filled in for both cases, so the one without a choice also shows
                // that the return value decides and not the text.
                folder = wxString::FromUTF8(data);
                return c.chosen;
            };
            Click(sheet.m_http, 1070);
            // Waiting for the browser alone would be too early, as 616 is asked after it. The
            // number of questions has to be complete before the windows' state is looked at.
            ASSERT_TRUE(guitest::PumpUntil(
                [&] { return browsed && asked().size() == c.asked.size(); }, 10000));
            guitest::Pump(300);
            EXPECT_EQ(asked(), c.asked);
            EXPECT_FALSE(sheet.m_http->WindowsHeld());

            ClicksReaching clicks(frame);
            PressAt(onMain);
            // The stop disables the sheet for a while and enables it again. Doing that for the
            // main window as well would break the modality, and this press would then be counted.
            EXPECT_EQ(clicks.count, 0) << "the sheet is still modal";

            guitest::SaveScreenshot(
                frame, std::string("options-modal-after-browse-") + (c.chosen ? "chosen" : "none"));
            // The sheet answers: its Cancel button, clicked, closes it.
            wxWindow* cancel = sheet.FindWindow(wxID_CANCEL);
            ASSERT_TRUE(cancel->IsEnabled());
            // Aims at the middle of the button: its upper left corner on the screen plus half of
            // its size. This is a real press and not a sent event, so it also shows that the sheet
            // takes input again.
            PressAt(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
            EXPECT_TRUE(guitest::PumpUntil([&] { return !sheet.IsModal(); }, 5000));
        });
        EXPECT_TRUE(ran);
    }
    EXPECT_EQ(prompt.Unexpected(), 0);
}

// The About sheet gets the plug-in page under a Japanese locale only; there
// Ctrl+A and Ctrl+D typed in the list open the selected plug-in's folder and
// work folder through the program's folder launcher. A folder removed since
// the start is logged instead.
TEST(PluginWindowsWithInput, TheAboutSheetShowsThePluginPageUnderJapaneseOnly) {
    testsupport::ScopedTestEnvironment env;
    ScopedDayLogFolder dayLog(env);
    testsupport::TempFolder dir;
    const std::string folder = dir / "Zuna";
    const std::string workFolder = dir / "ZunaWork";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(workFolder.c_str(), 0755), 0);
    CMarvikDocModel model;
    auto plugin = std::make_unique<CFullPlugin>();
    plugin->SetFolder(folder);
    plugin->WorkFolder = workFolder;
    plugin->Type.PanelTypeName = "ZUNA";
    plugin->Type.PluginVersionMajor = 2;
    plugin->Type.PluginVersionMinor = 1;
    model.FullPlugins.Add(std::move(plugin));
    auto gone = std::make_unique<CFullPlugin>();
    gone->SetFolder(dir / "Removed");
    gone->WorkFolder = dir / "RemovedWork";
    gone->Type.PanelTypeName = "GONE";
    model.FullPlugins.Add(std::move(gone));
    std::vector<std::string> opened;
    // The launcher belongs to the program and outlives this test, while the function set here
    // refers to the local list. It is therefore replaced by an empty one before the test ends.
    CMarvikApp::SetFolderLauncher([&](const std::string& f) { opened.push_back(f); });

    for (const char* lang : {"C", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        // The variable is set before the page is added, because that call decides from the locale
        // whether the page appears. The plain locale leaves one page, the Japanese one gives two.
        setenv("LANG", lang, 1);
        auto* sheet = new wxPropertySheetDialog(nullptr, wxID_ANY, "About");
        sheet->GetBookCtrl()->AddPage(new wxPanel(sheet->GetBookCtrl()), "Version");
        const bool added = AddPluginInfoPage(*sheet, model, &CMarvikApp::OpenFolder);
        EXPECT_EQ(added, std::string(lang) != "C");
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), added ? 2u : 1u);
        if (!added) {
            sheet->Destroy();
            continue;
        }
        auto* page = dynamic_cast<CPluginInfoPropertyPage*>(sheet->GetBookCtrl()->GetPage(1));
        ASSERT_NE(page, nullptr);
        wxListCtrl* list = page->List();
        ASSERT_EQ(list->GetItemCount(), 2);
        // The version column joins the major and minor number with a point, so 2 and 1 read "2.1".
        EXPECT_EQ(list->GetItemText(0, 1), "2.1");
        EXPECT_EQ(list->GetItemText(0, 2), "ZUNA");
        EXPECT_EQ(list->GetItemText(0, 4), wxString::FromUTF8(folder));
        sheet->LayoutDialog();
        sheet->GetBookCtrl()->SetSelection(1);
        sheet->Show();
        sheet->Raise();
        guitest::Pump(200);
        wxUIActionSimulator keys;
        // Without a window manager the keys go to the window under the pointer.
        keys.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(40, 100));
        list->SetFocus();
        guitest::Pump(100);
        const auto type = [&](int key, int modifiers) {
            keys.Char(key, modifiers);
            guitest::Pump(150);
        };
        // Four key presses in two states: Ctrl+A without a selected row, then with row 0 selected
        // Ctrl+A, Ctrl+D and a plain A. Only the middle two may open something, which leaves the
        // folder and the work folder in that order.
        type('a', wxMOD_CONTROL);
        EXPECT_TRUE(opened.empty()) << "no row selected: nothing opens";
        list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        guitest::Pump(100);
        guitest::SaveScreenshot(sheet, "about-plugins-ja");
        type('a', wxMOD_CONTROL);
        type('d', wxMOD_CONTROL);
        type('a', wxMOD_NONE);
        EXPECT_EQ(opened, (std::vector<std::string>{folder, workFolder}));

        // Row 1 is the plug-in whose folder was never created here. The list of opened folders
        // stays at two entries, and the reason is expected in the day log.
        list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        guitest::Pump(100);
        type('a', wxMOD_CONTROL);
        EXPECT_EQ(opened.size(), 2u) << "a folder that is gone is not handed on";
        const std::string log = testsupport::ReadFile(theLog().CurrentFilePath());
        EXPECT_NE(log.find("cannot open " + dir / "Removed"), std::string::npos) << log;
        sheet->Destroy();
    }
    unsetenv("LANG");
    CMarvikApp::SetFolderLauncher([](const std::string&) {});
    // The sheets were given to Destroy, which deletes top-level windows later, from the event
    // loop. Pumping lets that happen before the model they show goes out of scope.
    guitest::Pump(50);
}

// On the About box's version page, Ctrl with A, D, L, M, P, S or T opens
// one of the manager's folders; other keys, and keys without Ctrl, open
// nothing.
TEST(AboutBox, CtrlKeysOnTheVersionPageOpenTheManagersFolders) {
    testsupport::ScopedTestEnvironment env;
    AboutFolders folders;
    folders.program = "/opt/lumelle";
    folders.data = "/srv/orvanta";
    folders.work = "/srv/orvanta/Marvik";
    folders.programs = "/srv/orvanta/Data/Programs";
    folders.schedules = "/srv/orvanta/Data/Schedules";
    folders.timetables = "/srv/orvanta/Data/Timetables";
    std::vector<std::string> opened;
    // As the launcher is shared by the program and this one writes to a local list, it is reset on
    // the last line of the test.
    CMarvikApp::SetFolderLauncher([&](const std::string& f) { opened.push_back(f); });
    const std::unique_ptr<wxPropertySheetDialog> about = CreateAboutBox(nullptr, nullptr, folders);
    about->Show();
    about->Raise();
    guitest::Pump(200);
    wxUIActionSimulator keys;
    // Without a window manager the keys go to the window under the pointer.
    keys.MouseMove(about->GetScreenRect().GetPosition() + wxPoint(40, 60));
    about->SetFocus();
    guitest::Pump(100);
    // Eight keys with Ctrl and one without give seven folders: X and the plain D must add nothing.
    // The order of the keys is the order of the expected list.
    for (const char key : {'a', 'd', 'l', 'm', 'p', 's', 't', 'x'}) {
        keys.Char(key, wxMOD_CONTROL);
        guitest::Pump(100);
    }
    keys.Char('d', wxMOD_NONE);
    guitest::Pump(100);
    // The log folder is not among the fields set above; it is derived from the data folder. The
    // work folder is handed over with a slash added at its end.
    EXPECT_EQ(opened, (std::vector<std::string>{folders.program, folders.data, "/srv/orvanta/Log",
                                                "/srv/orvanta/Marvik/", folders.programs,
                                                folders.schedules, folders.timetables}));
    EXPECT_NE(guitest::SaveScreenshot(about.get(), "marvik-about"), "");
    about->Hide();
    CMarvikApp::SetFolderLauncher([](const std::string&) {});
}

TEST(PluginWindows, ThePanelDialogFillsCustomFieldsAndChecksOnOk) {
    testsupport::ScopedTestEnvironment env;
    testsupport::ScriptedPrompt prompt;
    CFullPlugin plugin;
    plugin.Type.PanelTypeName = "ZUNA";
    // The choices are separated by semicolons, trimmed, and dropped when empty, so " A ;;B" gives
    // the two entries A and B. The stored value is a position counted from 0, which makes "1"
    // select B.
    plugin.Custom1 = {PLUGIN_CUSTOM_COMBO, "Model", " A ;;B"};
    plugin.Custom2 = {PLUGIN_CUSTOM_EDIT, "Note", ""};
    CPluginPanelInfoDlg dialog(nullptr, prompt);
    dialog.m_strCaption = "Edit Panel(ZUNA)";
    dialog.m_strOkText = "Change";
    dialog.m_pPlugin = &plugin;
    dialog.m_nGroupId = 7;
    // Ids and names are parallel lists, so they must have the same length and order. Group 7
    // stands at position 1, which is the selection expected below.
    dialog.m_aGroupIds = {0, 7};
    dialog.m_aGroupNames = {"(Root)", "Shop"};
    dialog.m_strPanelName = "Hall";
    dialog.m_strCustom1 = "1";
    dialog.m_strCustom2 = "free text";
    // Init moves the members into the controls, so they have to be set before it. Confirm does the
    // reverse.
    dialog.Init();
    dialog.Show();
    guitest::Pump(150);
    guitest::SaveScreenshot(&dialog, "plugin-panel-dialog");
    EXPECT_EQ(dialog.GetTitle(), "Edit Panel(ZUNA)");
    EXPECT_EQ(dialog.FindWindow(1043)->GetLabel(),
              wxString::FromUTF8("Terminal ID(&H)\xEF\xBC\x9A"));
    EXPECT_EQ(dialog.m_group->GetSelection(), 1);
    EXPECT_TRUE(dialog.m_customList[0]->IsShown());
    EXPECT_FALSE(dialog.m_customEdit[0]->IsShown());
    EXPECT_EQ(dialog.m_customList[0]->GetCount(), 2u);
    EXPECT_EQ(dialog.m_customList[0]->GetStringSelection(), "B");
    EXPECT_TRUE(dialog.m_customEdit[1]->IsShown());
    EXPECT_EQ(dialog.m_customLabel[0]->GetLabel(), "Model");

    // Blanks count as empty. With just the terminal ID blank, 288 is asked; with the name blank as
    // well, 5005 is asked and 288 is not, so the name is checked first and one refusal ends the
    // check.
    dialog.m_terminalId->SetValue("   ");
    EXPECT_FALSE(dialog.Confirm());
    dialog.m_name->SetValue("  ");
    EXPECT_FALSE(dialog.Confirm());
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{288, 5005}));
    EXPECT_EQ(prompt.Asked()[0].title, "Edit Panel(ZUNA)");
    dialog.m_name->SetValue(" Hall 2 ");
    dialog.m_terminalId->SetValue("T-01");
    // The accepted name comes back without its outer blanks, and the group comes back as its id 7
    // rather than its position 1.
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.m_strPanelName, "Hall 2");
    EXPECT_EQ(dialog.m_strCustom1, "1") << "OK without a change keeps the value";
    EXPECT_EQ(dialog.m_nGroupId, 7u);
    dialog.Hide();
}

// The tree's add and edit of a full-kind plug-in panel through the program's
// dialog seam: the values the tree hands over are what the dialog shows, and
// what the user changes comes back on OK; Cancel gives nothing back.
TEST(PluginWindows, ThePanelDialogOfTheTreeShowsAndReturnsTheValues) {
    testsupport::ScopedTestEnvironment env;
    testsupport::ScriptedPrompt prompt;
    CFullPlugin plugin;
    plugin.Type.PanelTypeName = "ZUNA";
    plugin.Custom1 = {PLUGIN_CUSTOM_COMBO, "Model", " A ;;B"};
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Panel Management");
    owner->Show();
    WxPanelDialogs dialogs(owner, prompt);
    const std::vector<marvik::PanelTreeModel::GroupChoice> groups{{0, "(Root)", 0}, {7, "Shop", 1}};

    marvik::PluginPanelValues add;  // as the tree's add builds them
    add.strCaption = "Add New Panel (ZUNA)";
    add.strOkText = "Add";
    add.pPlugin = &plugin;
    add.nGroupId = 7;
    add.groups = groups;
    // Queued before the dialog is opened, as ShowPluginPanelInfo blocks until it closes. The first
    // OK is refused because no terminal ID was entered, so the same step can go on and fill in the
    // rest.
    WhenShown<CPluginPanelInfoDlg>([](CPluginPanelInfoDlg& dlg) {
        EXPECT_EQ(dlg.GetTitle(), "Add New Panel (ZUNA)");
        EXPECT_EQ(dlg.FindWindow(wxID_OK)->GetLabel(), "Add");
        EXPECT_EQ(dlg.m_name->GetValue(), "New Panel 1");
        EXPECT_EQ(dlg.m_group->GetStringSelection(), "Shop");
        EXPECT_EQ(dlg.m_customList[0]->GetStringSelection(), "A") << "no value reads as 0";
        guitest::SaveScreenshot(&dlg, "plugin-panel-dialog-add");
        Click(&dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal()) << "no terminal ID: 288 keeps it";
        dlg.m_terminalId->SetValue(" T-01 ");
        // Positions go in and stored values come out: position 0 of the groups becomes group id 0,
        // and position 1 of the model list becomes the text "1".
        dlg.m_group->SetSelection(0);
        dlg.m_customList[0]->SetSelection(1);
        Click(&dlg, wxID_OK);
    });
    ASSERT_TRUE(dialogs.ShowPluginPanelInfo(add));
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{288});
    EXPECT_EQ(add.strPanelName, "New Panel 1");
    EXPECT_EQ(add.strTerminalId, "T-01");
    EXPECT_EQ(add.nGroupId, 0u);
    EXPECT_EQ(add.strCustom1, "1");

    // The copy takes over the plug-in, the groups, the terminal ID "T-01" and the custom value "1"
    // from the accepted add, which is why the step expects T-01 and entry B without setting them
    // here.
    marvik::PluginPanelValues edit = add;  // as the tree's edit builds them
    edit.strCaption = "Edit Panel(ZUNA)";
    edit.strOkText = "Change";
    edit.nGroupId = 7;
    edit.strPanelName = "Hall";
    edit.strRemarks = {"r1", "r2", "r3"};
    WhenShown<CPluginPanelInfoDlg>([](CPluginPanelInfoDlg& dlg) {
        EXPECT_EQ(dlg.GetTitle(), "Edit Panel(ZUNA)");
        EXPECT_EQ(dlg.FindWindow(wxID_OK)->GetLabel(), "Change");
        EXPECT_EQ(dlg.m_name->GetValue(), "Hall");
        EXPECT_EQ(dlg.m_terminalId->GetValue(), "T-01");
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dlg.FindWindow(8053))->GetValue(), "r3");
        EXPECT_EQ(dlg.m_group->GetStringSelection(), "Shop");
        EXPECT_EQ(dlg.m_customList[0]->GetStringSelection(), "B");
        dlg.m_name->SetValue("Hall 2");
        Click(&dlg, wxID_CANCEL);
    });
    EXPECT_FALSE(dialogs.ShowPluginPanelInfo(edit));
    // The name typed before Cancel must not be written to the values that were handed in, since
    // the caller goes on using them.
    EXPECT_EQ(edit.strPanelName, "Hall");
    owner->Destroy();
    guitest::Pump(50);
}

// Panels of types 0, 1 and 3 selected: three entries; OK keeps the chosen
// type only, a double click does the same, Cancel keeps none.
TEST(PluginWindows, TheTerminalTypeChoiceKeepsTheChosenTypeOnly) {
    testsupport::ScopedTestEnvironment env;
    CMarvikDocModel model;
    // Type 0 is the built-in viewer, and the plug-ins follow from 1 in the order they are added:
    // ZUNA is 1, KIOSK 2 and HOIST 3.
    for (const char* name : {"ZUNA", "KIOSK", "HOIST"}) {
        auto plugin = std::make_unique<CFullPlugin>();
        plugin->Type.PanelTypeName = name;
        model.FullPlugins.Add(std::move(plugin));
    }
    struct Case {
        const char* name;
        std::function<void(CSelectTerminalTypeDialog&)> act;
        int result;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"OK on the second",
         [](CSelectTerminalTypeDialog& d) {
             EXPECT_EQ(d.m_list->GetCount(), 3u);
             EXPECT_EQ(d.m_list->GetString(0), "Viewer PC(PUSH type distribution)");
             EXPECT_EQ(d.m_list->GetString(1), "ZUNA");
             EXPECT_EQ(d.m_list->GetString(2), "HOIST");
             EXPECT_EQ(d.m_list->GetSelection(), 0);
             EXPECT_EQ(d.FindWindow(1057)->GetLabel(), "Only one type at a time.");
             guitest::SaveScreenshot(&d, "terminal-type-choice");
             d.m_list->SetSelection(1);
             Click(&d, wxID_OK);
         },
         wxID_OK,
         {0, 1, 0, 0}},
        {"double click on the third",
         [](CSelectTerminalTypeDialog& d) {
             d.m_list->SetSelection(2);
             wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, d.m_list->GetId());
             dclick.SetEventObject(d.m_list);
             dclick.SetInt(2);
             d.m_list->GetEventHandler()->ProcessEvent(dclick);
         },
         wxID_OK,
         {0, 0, 0, 3}},
        {"Cancel",
         [](CSelectTerminalTypeDialog& d) { Click(&d, wxID_CANCEL); },
         wxID_CANCEL,
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are changed in place through the pointer, so each case gets fresh ones. KIOSK
        // has 0 panels and is left out, so the rows 0, 1 and 2 stand for the types 0, 1 and 3.
        // Choosing row 2 keeps the 3 panels of type 3 and zeroes the rest.
        std::vector<int> counts{2, 1, 0, 3};
        CSelectTerminalTypeDialog dialog(nullptr, model);
        dialog.m_pCounts = &counts;
        dialog.m_strPrompt = "Only one type at a time.";
        WhenShown<CSelectTerminalTypeDialog>(c.act);
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(counts, c.counts);
    }
}

// Opened at 10:58 the time lists show 10:55, at 23:00 23:00; the picker
// keeps to 2005-2035; the options group is not there; OK hands over the
// merge box and the timing.
TEST(PluginWindows, ThePluginDistributionDialogPreselectsTheSlotAndReadsMergeOnOk) {
    testsupport::ScopedTestEnvironment env;
    const struct {
        int hour, minute;
        const char *hourText, *minuteText;
    } times[] = {{10, 58, "10", "55"}, {23, 0, "23", "00"}};
    // The opening time is passed in, so the result does not depend on the clock. The minutes go
    // down to a step of five, 58 to 55, and the hour stays; a minute of 0 stays "00" and does not
    // slip into the hour before.
    for (const auto& t : times) {
        testsupport::ScriptedPrompt prompt;
        CPluginDistributionDialog dialog(nullptr, prompt,
                                         wxDateTime(3, wxDateTime::Feb, 2026, t.hour, t.minute));
        EXPECT_EQ(dialog.m_time.hours->GetStringSelection(), t.hourText);
        EXPECT_EQ(dialog.m_time.minutes->GetStringSelection(), t.minuteText);
        wxDateTime low, high;
        ASSERT_TRUE(dialog.m_time.date->GetRange(&low, &high));
        EXPECT_EQ(low.Format("%Y-%m-%d"), "2005-01-01");
        EXPECT_EQ(high.Format("%Y-%m-%d"), "2035-12-31");
        for (int hidden : {1009, 1010}) {
            // Either form passes: the control may be left out altogether or exist without being
            // shown.
            wxWindow* box = dialog.FindWindow(hidden);
            EXPECT_TRUE(box == nullptr || !box->IsShown()) << hidden;
        }
        WhenShown<CPluginDistributionDialog>([](CPluginDistributionDialog& d) {
            guitest::SaveScreenshot(&d, "plugin-distribution-dialog");
            d.m_merge->SetValue(true);
            Click(&d, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        // The members are read after ShowModal has returned, since OK is what fills them from the
        // controls. The merge box was ticked in the step and gives 1, while the timing and both
        // power settings, which were not touched, give 0.
        EXPECT_EQ(dialog.m_bMerge, 1);
        EXPECT_EQ(dialog.m_nTiming, 0);
        EXPECT_EQ(dialog.m_nHour, t.hour);
        EXPECT_EQ(dialog.m_bPowerOnBefore + dialog.m_bPowerOffAfter, 0);
    }
}
