// Vigilo's first start as a new user meets it under a window manager
// (openbox), in English and in Japanese, on a data folder with no panels
// yet: the main window and its setup and property dialogs show every
// control whole, a Japanese screen keeps no English, and a plug-in folder
// without its module and a missing desktop opener say why in the log and
// the status bar. Screenshots of both languages.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "archive/log.h"
#include "monitor/core/texts.h"
#include "monitor/core/viewmodel.h"
#include "monitor/ui/dialogs.h"
#include "monitor/ui/mainframe.h"
#include "os/fileio.h"
#include "qvxcom/qvxcom.h"
#include "shared/filefuncs.h"
#include "tests/monitor/core/monitorfixture.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"

namespace {

using ::testing::HasSubstr;

// Names, units and abbreviations a Japanese screen keeps.
const std::set<std::string> kNames{"Vigilo", "Lumelle", "PC", "ID", "IP",    "ICMP",
                                   "ECHO",   "TCP",     "PN", "OK", "Lobby", "MAC"};

class VigiloFirstStart : public guitest::WindowManagerSuite<MonitorFixture> {
protected:
    static constexpr const char* kProgram = "Vigilo";

    void SetUp() override {
        ASSERT_TRUE(WindowManagerOk());
        // The test's environment set the locale back to C.
        guitest::RestoreSuiteLocale();
        // The core's texts through the catalog, as the program has them.
        monitor::SetTranslator([](const char* english) {
            return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
        });
        // A plug-in folder whose module is missing.
        CreateFolderPath(m_folder.Common() + "/Broken");
        LoadAll();
        m_objects.settings = m_settings;
        m_objects.plugins = m_plugins;
        m_objects.panels = m_list;
        m_objects.log = std::make_shared<CLog>(CLog::Base::kDataFolder);
        m_objects.log->SetFilePath(DataFolder() + "/Log/Vigilo.log");
        m_objects.prompt = &m_prompt;
        frame = new CMainFrame(m_objects);
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        frame->Start();
        ASSERT_TRUE(guitest::WaitFramed(frame));
    }
    void TearDown() override {
        for (wxWindow* window : wxTopLevelWindows) {
            window->Destroy();
        }
        guitest::Pump(100);
        wxTheApp->SetTopWindow(nullptr);
        monitor::SetTranslator(nullptr);
    }

    std::string Log() const { return testsupport::ReadFile(DataFolder() + "/Log/Vigilo.log"); }

    // The main window, then the setup and the property dialog over it.
    void CheckWindows(const std::string& language, bool japanese) {
        const std::set<std::string>* keeps = japanese ? &kNames : nullptr;
        guitest::ExpectWhole(frame, "firststart-vigilo-" + language, keeps);
        auto* setup = new CDialogSetup(frame, m_objects, m_settings->Setup());
        setup->Show();
        guitest::ExpectWhole(setup, "firststart-vigilo-setup-" + language, keeps);
        // The program's own Cancel, not the toolkit's stock text.
        EXPECT_EQ(setup->FindWindow(wxID_CANCEL)->GetLabel(),
                  japanese ? wxString::FromUTF8("キャンセル") : wxString("Cancel"));
        // Beside "ICMP ECHO": what the echo does on this PC.
        const int tcpPort = QVXCOM_EchoTcpPort();
        const std::string note =
            tcpPort == 0 ? (japanese ? "※このPCはICMPエコー要求を送ります。"
                                     : "* This PC sends ICMP echo requests.")
                         : (japanese ? "ポート" + std::to_string(tcpPort) + "へのTCP接続"
                                     : "TCP connection to port " + std::to_string(tcpPort));
        const std::vector<std::string> texts = guitest::VisibleTexts(setup);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(note) != std::string::npos;
        })) << note;
        setup->Destroy();
        monitor::PanelProperty property;
        property.name = "Lobby";
        auto* panel = new CDialogPanelProperty(frame, property);
        panel->Show();
        guitest::ExpectWhole(panel, "firststart-vigilo-property-" + language, keeps);
        panel->Destroy();

        // Power results: a power-on for a panel without a MAC address (the
        // communication DLL's reason) beside the three texts of a success,
        // each in the screen's language and whole in its column.
        std::vector<QVXCOM_POWER_CONTROL_DATA> records(4);
        std::snprintf(records[0].PanelName, sizeof records[0].PanelName, "Lobby");
        std::snprintf(records[0].Host, sizeof records[0].Host, "127.0.0.1");
        QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_ON, records.data(), 1);
        ASSERT_EQ(records[0].Result, 0);
        const struct {
            const char* english;
            const char* japanese;
        } shown[] = {
            {"is not 12 hexadecimal digits", "16進数12桁ではない"},
            {"The power-on packet was sent.", "電源オンのパケットを送信しました。"},
            {"The reboot request was stored on the viewer PC.",
             "再起動の要求をビューアPCに置きました。"},
            {"The power-off request was stored on the viewer PC.",
             "電源オフの要求をビューアPCに置きました。"},
        };
        for (size_t i = 1; i < records.size(); ++i) {
            std::snprintf(records[i].PanelName, sizeof records[i].PanelName, "PN%zu", i);
            std::snprintf(records[i].Host, sizeof records[i].Host, "127.0.0.%zu", i + 1);
            std::snprintf(records[i].ResultText, sizeof records[i].ResultText, "%s",
                          shown[i].english);
            records[i].Result = 1;
        }
        auto* result = new CDialogResult(
            frame, _("Distribution process of control command has been completed."), 3, 1, records);
        result->Show();
        guitest::ExpectWhole(result, "vigilo-power-results-" + language, keeps);
        wxListCtrl* list = result->List();
        ASSERT_EQ(list->GetItemCount(), 4);
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const size_t record = size_t(list->GetItemData(row));
            const wxString detail = list->GetItemText(row, 2);
            SCOPED_TRACE(detail.utf8_string());
            if (record == 0) {
                EXPECT_THAT(detail.utf8_string(),
                            HasSubstr(japanese ? shown[0].japanese : shown[0].english));
            } else {
                EXPECT_EQ(detail.utf8_string(),
                          japanese ? shown[record].japanese : shown[record].english);
            }
            EXPECT_GE(list->GetColumnWidth(2), list->GetTextExtent(detail).x);
        }
        EXPECT_GE(list->GetClientSize().x,
                  list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2));
        result->Destroy();
    }

    // A reboot that cannot reach its viewer PC: the result list gives the
    // short reason in the screen's language and shows the line whole. A
    // line wider than the screen is read whole in its row's tip.
    void CheckPowerFailure(const std::string& language, bool japanese) {
        std::vector<QVXCOM_POWER_CONTROL_DATA> records(1);
        std::snprintf(records[0].PanelName, sizeof records[0].PanelName, "Lobby");
        std::snprintf(records[0].Host, sizeof records[0].Host, "127.0.0.9");
        records[0].FtpPort = testsupport::UnusedPort("127.0.0.9");
        ASSERT_GT(records[0].FtpPort, 0);
        QVXCOM_PowerControlArray(nullptr, QVXCOM_REBOOT, records.data(), 1);
        ASSERT_EQ(records[0].Result, 0);
        const std::string line =
            japanese ? "Control/Reboot.req を 127.0.0.9 に置けませんでした: "
                       "ビューアPCに接続できません。"
                     : "Storing Control/Reboot.req on 127.0.0.9 failed: cannot connect to the "
                       "viewer PC.";
        const std::set<std::string> keeps = [&] {
            std::set<std::string> words = kNames;
            words.insert({"Control", "Reboot", "req"});  // the file on the viewer PC
            return words;
        }();
        auto* result = new CDialogResult(
            frame, _("Distribution process of control command has been completed."), 0, 1, records);
        result->Show();
        guitest::ExpectWhole(result, "vigilo-power-failure-" + language,
                             japanese ? &keeps : nullptr);
        wxListCtrl* list = result->List();
        EXPECT_EQ(list->GetItemText(0, 1), _("Failed"));
        EXPECT_EQ(list->GetItemText(0, 2).utf8_string(), line);
        EXPECT_GE(list->GetColumnWidth(2), list->GetTextExtent(list->GetItemText(0, 2)).x);
        EXPECT_GE(list->GetClientSize().x,
                  list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2));
        EXPECT_EQ(RestOnCell(result), wxString()) << "a line in view needs no tip";
        result->Destroy();

        // The same reason after a path too long for any screen.
        const std::string path = "Control/" + std::string(150, 'x') + ".req";
        std::snprintf(records[0].ResultText, sizeof records[0].ResultText,
                      "Storing %s on 127.0.0.9 failed: cannot connect to the viewer PC.",
                      path.c_str());
        result = new CDialogResult(
            frame, _("Distribution process of control command has been completed."), 0, 1, records);
        result->Show();
        ASSERT_TRUE(guitest::WaitFramed(result));
        const wxString whole = result->List()->GetItemText(0, 2);
        EXPECT_THAT(whole.utf8_string(), HasSubstr(japanese ? "ビューアPCに接続できません。"
                                                            : "cannot connect to the viewer PC."));
        EXPECT_LT(result->RowsWindow()->GetClientSize().x, result->List()->GetTextExtent(whole).x)
            << "wider than the list can show";
        EXPECT_EQ(RestOnCell(result), whole);
        guitest::Pump(1500);  // the tip comes up after the toolkit's delay
        const wxRect area = result->GetScreenRect();
        guitest::SaveScreenRect(area.x, area.y, area.width, area.height,
                                "vigilo-power-failure-tip-" + language);
        result->Destroy();
    }

    // The pointer rests on a row's cell (the first row's detail unless
    // told); the tip the rows then have ("" for none).
    static wxString RestOnCell(CDialogResult* result, long row = 0, int column = 2) {
        wxRect cell;
        EXPECT_TRUE(result->List()->GetSubItemRect(row, column, cell));
        wxUIActionSimulator mouse;
        const wxPoint at =
            result->List()->ClientToScreen(cell.GetPosition() + wxPoint(40, cell.height / 2));
        mouse.MouseMove(at - wxPoint(4, 0));
        guitest::Pump(100);
        mouse.MouseMove(at);
        guitest::PumpUntil([&] { return !result->RowsWindow()->GetToolTipText().empty(); }, 1500);
        return result->RowsWindow()->GetToolTipText();
    }

    // Power results of a panel with a long name beside a short one: each
    // name is read whole beside its result image; a name wider than the
    // screen is read whole in its row's tip.
    void CheckLongPanelName() {
        std::vector<QVXCOM_POWER_CONTROL_DATA> records(2);
        const char* names[] = {"Reception hall display, second floor, east wing beside the lifts",
                               "Lobby"};
        for (size_t i = 0; i < records.size(); ++i) {
            std::snprintf(records[i].PanelName, sizeof records[i].PanelName, "%s", names[i]);
            std::snprintf(records[i].Host, sizeof records[i].Host, "127.0.0.%zu", i + 2);
            std::snprintf(records[i].ResultText, sizeof records[i].ResultText, "%s",
                          "The power-off request was stored on the viewer PC.");
            records[i].Result = 1;
        }
        auto* result = new CDialogResult(
            frame, _("Distribution process of control command has been completed."), 2, 0, records);
        result->Show();
        guitest::ExpectWhole(result, "vigilo-power-result-long-name");
        wxListCtrl* list = result->List();
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_THAT(guitest::CutColumnHeaders(list), ::testing::IsEmpty());
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const wxString name = list->GetItemText(row, 0);
            SCOPED_TRACE(name.utf8_string());
            EXPECT_THAT(name.utf8_string(), HasSubstr(names[list->GetItemData(row)]));
            // The 16-pixel image, the gap after it and the cell's margins.
            EXPECT_GE(list->GetColumnWidth(0), 16 + 13 + list->GetTextExtent(name).x);
            EXPECT_EQ(RestOnCell(result, row, 0), wxString()) << "a name in view needs no tip";
        }
        EXPECT_GE(list->GetClientSize().x,
                  list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2));
        result->Destroy();

        std::string wide;
        while (wide.size() + 8 < sizeof records[0].PanelName - 1) {
            wide += "Display ";
        }
        std::snprintf(records[0].PanelName, sizeof records[0].PanelName, "%s", wide.c_str());
        result = new CDialogResult(
            frame, _("Distribution process of control command has been completed."), 2, 0, records);
        result->Show();
        ASSERT_TRUE(guitest::WaitFramed(result));
        list = result->List();
        const long row = list->GetItemData(0) == 0 ? 0 : 1;
        const wxString name = list->GetItemText(row, 0);
        EXPECT_LT(result->RowsWindow()->GetClientSize().x, list->GetTextExtent(name).x)
            << "wider than the list can show";
        // The detail, pushed past the list's right edge, follows the name.
        EXPECT_EQ(RestOnCell(result, row, 0), name + "\n" + list->GetItemText(row, 2));
        guitest::Pump(1500);  // the tip comes up after the toolkit's delay
        const wxRect area = result->GetScreenRect();
        guitest::SaveScreenRect(area.x, area.y, area.width, area.height,
                                "vigilo-power-result-long-name-tip");
        result->Destroy();
    }

    // The plug-in that did not load, then "Show image..." without an opener.
    void CheckFailuresSayWhy(const std::string& cannotShow, const std::string& notInstalled) {
        const std::string module = m_folder.Common() + "/Broken/";
        EXPECT_THAT(Log(), HasSubstr(module));
        EXPECT_THAT(frame->FailureText().utf8_string(), HasSubstr("/Broken/"));
        // The line is read whole on the status bar.
        wxStatusBar* status = frame->GetStatusBar();
        wxRect pane;
        ASSERT_TRUE(status->GetFieldRect(0, pane));
        EXPECT_GE(pane.width, status->GetTextExtent(frame->FailureText()).x)
            << frame->FailureText();
        guitest::SaveScreenshot(
            frame, std::string("firststart-vigilo-status-") + (cannotShow[0] == 'T' ? "en" : "ja"));

        const std::string capture = DataFolder() + "/Capture.jpg";
        testsupport::WriteFile(capture, "jpeg");
        const std::string path = std::getenv("PATH");
        testsupport::TempFolder bin;  // no xdg-open in it
        setenv("PATH", bin.Path().c_str(), 1);
        monitor::PanelProperty property;
        property.capturePath = capture;
        auto* dialog = new CDialogPanelProperty(frame, property);
        dialog->Show();
        wxButton* show = nullptr;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child);
                button && button->GetId() != wxID_CANCEL) {
                show = button;
            }
        }
        ASSERT_NE(show, nullptr);
        EXPECT_TRUE(show->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, show->GetId());
        click.SetEventObject(show);
        show->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(guitest::PumpUntil(
            [&] {
                return frame->FailureText().utf8_string().find("xdg-open") != std::string::npos;
            },
            10000));
        setenv("PATH", path.c_str(), 1);
        EXPECT_THAT(frame->FailureText().utf8_string(), HasSubstr(cannotShow));
        EXPECT_THAT(frame->FailureText().utf8_string(), HasSubstr(notInstalled + ": xdg-open"));
        EXPECT_THAT(Log(), HasSubstr("The image cannot be shown. Not installed: xdg-open"));
        dialog->Destroy();
    }

    VigiloObjects m_objects;
    CMainFrame* frame = nullptr;
};

using VigiloFirstStartJapanese = guitest::JapaneseSuite<VigiloFirstStart>;

}  // namespace

TEST_F(VigiloFirstStart, TheWindowsHoldEveryControlWhole) {
    CheckWindows("en", false);
}

// The cases that press keys or move the pointer: one at a time among such suites.
class VigiloFirstStartWithInput : public VigiloFirstStart {};

TEST_F(VigiloFirstStartWithInput, APowerFailureSaysWhyInShortAndIsReadWhole) {
    CheckPowerFailure("en", false);
}

TEST_F(VigiloFirstStartWithInput, APanelsLongNameIsReadWholeInTheResultList) {
    CheckLongPanelName();
}

TEST_F(VigiloFirstStart, AMissingModuleAndAMissingOpenerSayWhy) {
    CheckFailuresSayWhy("The image cannot be shown.", "Not installed");
}

TEST_F(VigiloFirstStartJapanese, TheWindowsAreWholeAndJapanese) {
    CheckWindows("ja", true);
}

// The cases that press keys or move the pointer: one at a time among such suites.
class VigiloFirstStartJapaneseWithInput : public VigiloFirstStartJapanese {};

TEST_F(VigiloFirstStartJapaneseWithInput, APowerFailureSaysWhyInShortJapaneseAndIsReadWhole) {
    CheckPowerFailure("ja", true);
}

TEST_F(VigiloFirstStartJapanese, AMissingModuleAndAMissingOpenerSayWhyInJapanese) {
    CheckFailuresSayWhy("画像を表示できません。", "インストールされていません");
}
