// The Options sheet and the plug-in windows on the screen: page checks that
// keep the page, Cancel and strata.ini, the HTTP server's stop and start
// while the program keeps answering, a new distribution folder taking effect
// on OK, the About sheet's plug-in page, the plug-in panel dialog.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <thread>

#include "endpoint/child_process.h"
#include "endpoint/fake_program.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/messagequeue.h"
#include "manager/core/panelstatus.h"
#include "manager/core/pluginhost/pluginbase.h"
#include "manager/ui/optionsheet.h"
#include "manager/ui/plugindialogs.h"
#include "os/messages.h"
#include "os/profile.h"
#include "os/wm_messages.h"
#include "oswx/window_endpoint.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using prompt::Answer;
using Control = marvik::CHttpServerControl;

CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});

// A document on a private data folder, a scripted operator and the one
// server control, driven by a real timer as in the main frame.
class OptionsFixture : public ::testing::Test {
protected:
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
        owner->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { server->Tick(); });
        Control::Site site;
        site.serverRunning = [] { return os::FindWindowByClass(marvik::kStrataClass); };
        site.postClose = [] { os::PostMessageToClass(marvik::kStrataClass, os::WM_CLOSE, 0, 0); };
        site.startServer = [this] {
            const pid_t pid = fakes::SpawnChild({testsupport::HelperPath("fake_endpoint_program"),
                                                 "--class", marvik::kStrataClass});
            if (pid > 0) {
                started.push_back(pid);
            }
            return pid > 0;
        };
        site.wait = [this](int ms) { timer.StartOnce(ms); };
        server = std::make_unique<Control>(site, prompt);
    }
    void TearDown() override {
        timer.Stop();
        for (pid_t pid : started) {
            os::PostMessageToClass(marvik::kStrataClass, os::WM_CLOSE, 0, 0);
            fakes::WaitChildExit(pid, 5000);
        }
        owner->Destroy();
        guitest::Pump(50);
    }
    std::unique_ptr<COptionsSheet> Sheet() {
        auto sheet = std::make_unique<COptionsSheet>(
            owner, model, *server, [] { return os::FindWindowByClass(marvik::kStrataClass); });
        sheet->Fill();
        return sheet;
    }
    marvik::OptionsEffects Effects() {
        marvik::OptionsEffects fx;
        fx.repaintChart = [this] { ++repaints; };
        fx.serverRunning = [] { return os::FindWindowByClass(marvik::kStrataClass); };
        fx.restartServer = [this] {
            server->Start(Control::Mode::Restart, model.HttpdSettings.UserName,
                          model.HttpdSettings.Password);
        };
        return fx;
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    std::string work;
    testsupport::ScriptedPrompt prompt;
    CMarvikDocModel model;
    wxFrame* owner = nullptr;
    wxTimer timer;
    std::unique_ptr<Control> server;
    std::vector<pid_t> started;
    int repaints = 0;
};

}  // namespace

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
    book->SetSelection(1);  // the user clicks the next tab
    guitest::Pump(100);
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{1169});
    EXPECT_FALSE(sheet->Confirm()) << "OK keeps the sheet too";

    sheet->m_general->m_tabBoxes[2]->SetValue(true);
    sheet->m_general->m_pullWarning->SetValue("abc");
    book->SetSelection(1);
    guitest::Pump(100);
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(prompt.AskedIds().back(), 338);
    sheet->m_general->m_pullWarning->SetValue("45");
    ASSERT_TRUE(sheet->Confirm());
    marvik::ApplyOptions(*sheet, true, model, Effects());
    EXPECT_EQ(model.PullWarningValue, 45);
    EXPECT_EQ(model.TabVisible[2], 1);
    EXPECT_EQ(model.TabVisible[0], 0);
}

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
    const pid_t old = fakes::SpawnChild(
        {testsupport::HelperPath("fake_endpoint_program"), "--class", marvik::kStrataClass});
    ASSERT_GT(old, 0);
    ASSERT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));

    // The program's own endpoint: copy-data is answered during the wait.
    wxFrame* marvikWindow = new wxFrame(nullptr, wxID_ANY, "Marvik");
    os::WindowEndpoint endpoint;
    os::MessageHandlers handlers;
    handlers.onCopyData = [](uintptr_t, const std::string&) -> os::LRESULT { return 7; };
    ASSERT_TRUE(endpoint.Attach(marvikWindow, "Lumelle Marvik MainWndClass", "Marvik", handlers));

    auto sheet = Sheet();
    sheet->Show();
    sheet->GetBookCtrl()->SetSelection(3);
    sheet->m_http->m_portCtrl->SetValue("8081");
    prompt.Push(Answer::Yes);  // 621
    wxCommandEvent click;
    sheet->m_http->OnStartServerNow(click);
    EXPECT_TRUE(server->Running());
    std::atomic<int> answered{0};
    std::thread sender([&] {
        os::LRESULT result = 0;
        if (os::SendCopyData("Lumelle Marvik MainWndClass", 1, "REFRESH", 5000, &result) ==
                os::SendResult::kOk &&
            result == 7) {
            answered = 1;
        }
    });
    EXPECT_TRUE(guitest::PumpUntil([&] { return answered.load() == 1; }, 8000));
    EXPECT_TRUE(server->Running()) << "answered while the server was still being stopped";
    sender.join();
    EXPECT_TRUE(guitest::PumpUntil([&] { return !server->Running(); }, 30000));
    fakes::WaitChildStatus(old, 5000);

    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{621});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(guitest::PumpUntil([] { return os::FindWindowByClass(marvik::kStrataClass); }));
    EXPECT_GE(server->ClosesPosted(), 1);
    EXPECT_EQ(os::GetProfileString("General", "Port", "", model.StrataIniPath()), "8081");
    EXPECT_EQ(sheet->m_http->m_appliedPort, 8081);
    sheet->Hide();
    endpoint.Detach();
    marvikWindow->Destroy();
}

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
    sheet->m_http->m_chooseFolder = [&](wxString& folder) {
        folder = wxString::FromUTF8(chosen);
        return true;
    };
    prompt.Push(Answer::Yes);  // 627
    wxCommandEvent click;
    sheet->m_http->OnBrowseFolder(click);
    ASSERT_TRUE(guitest::PumpUntil([&] { return sheet->m_http->m_folderChosen; }, 5000));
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

TEST(PluginWindows, TheAboutSheetShowsThePluginPageUnderJapaneseOnly) {
    testsupport::ScopedTestEnvironment env;
    CMarvikDocModel model;
    auto plugin = std::make_unique<CFullPlugin>();
    plugin->SetFolder("/opt/lumelle/plugins/Sample/Zuna");
    plugin->WorkFolder = "/var/lumelle/Zuna";
    plugin->Type.PanelTypeName = "ZUNA";
    plugin->Type.PluginVersionMajor = 2;
    plugin->Type.PluginVersionMinor = 1;
    model.FullPlugins.Add(std::move(plugin));
    std::vector<std::string> opened;
    for (const char* lang : {"C", "ja_JP.UTF-8"}) {
        setenv("LANG", lang, 1);
        wxPropertySheetDialog sheet(nullptr, wxID_ANY, "About");
        sheet.GetBookCtrl()->AddPage(new wxPanel(sheet.GetBookCtrl()), "Version");
        const bool added = AddPluginInfoPage(
            sheet, model, [&](const std::string& folder) { opened.push_back(folder); });
        EXPECT_EQ(added, std::string(lang) != "C") << lang;
        EXPECT_EQ(sheet.GetBookCtrl()->GetPageCount(), added ? 2u : 1u) << lang;
        if (added) {
            auto* page = dynamic_cast<CPluginInfoPropertyPage*>(sheet.GetBookCtrl()->GetPage(1));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->List()->GetItemCount(), 1);
            EXPECT_EQ(page->List()->GetItemText(0, 1), "2.1");
            EXPECT_EQ(page->List()->GetItemText(0, 2), "ZUNA");
            page->HandleKey('A', true);
            EXPECT_TRUE(opened.empty()) << "no row selected: nothing opens";
            page->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            page->HandleKey('A', true);
            page->HandleKey('D', true);
            page->HandleKey('A', false);
            sheet.LayoutDialog();
            sheet.GetBookCtrl()->SetSelection(1);
            sheet.Show();
            guitest::Pump(150);
            guitest::SaveScreenshot(&sheet, "about-plugins-ja");
        }
    }
    unsetenv("LANG");
    EXPECT_EQ(opened,
              (std::vector<std::string>{"/opt/lumelle/plugins/Sample/Zuna", "/var/lumelle/Zuna"}));
}

TEST(PluginWindows, ThePanelDialogFillsCustomFieldsAndChecksOnOk) {
    testsupport::ScopedTestEnvironment env;
    testsupport::ScriptedPrompt prompt;
    CFullPlugin plugin;
    plugin.Type.PanelTypeName = "ZUNA";
    plugin.Custom1 = {PLUGIN_CUSTOM_COMBO, "Model", " A ;;B"};
    plugin.Custom2 = {PLUGIN_CUSTOM_EDIT, "Note", ""};
    CPluginPanelInfoDlg dialog(nullptr, prompt);
    dialog.m_strCaption = "Edit Panel(ZUNA)";
    dialog.m_strOkText = "Change";
    dialog.m_pPlugin = &plugin;
    dialog.m_nGroupId = 7;
    dialog.m_aGroupIds = {0, 7};
    dialog.m_aGroupNames = {"(Root)", "Shop"};
    dialog.m_strPanelName = "Hall";
    dialog.m_strCustom1 = "1";
    dialog.m_strCustom2 = "free text";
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

    dialog.m_terminalId->SetValue("   ");
    EXPECT_FALSE(dialog.Confirm());
    dialog.m_name->SetValue("  ");
    EXPECT_FALSE(dialog.Confirm());
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{288, 5005}));
    EXPECT_EQ(prompt.Asked()[0].title, "Edit Panel(ZUNA)");
    dialog.m_name->SetValue(" Hall 2 ");
    dialog.m_terminalId->SetValue("T-01");
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.m_strPanelName, "Hall 2");
    EXPECT_EQ(dialog.m_strCustom1, "1") << "OK without a change keeps the value";
    EXPECT_EQ(dialog.m_nGroupId, 7u);
    dialog.Hide();
}
