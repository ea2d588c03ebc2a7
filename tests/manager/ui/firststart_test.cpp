// Marvik's first start as a new user meets it under a window manager
// (openbox), in English and in Japanese: the main window, the schedule
// chooser, the distribution settings, the list of viewers waiting for
// acceptance and the display interval dialog fit the screen and show every control, column, header
// and pane whole, a Japanese screen keeps no English, and what fails for want of an outside program
// (the editors, the distributor, a plug-in module, the desktop's opener) says why in the log and in
// the status bar, which drops the distributor's line once it runs. Screenshots of both languages.
#include <gmock/gmock.h>

#include <wx/display.h>
#include <wx/translation.h>

#include <cstdlib>
#include <memory>

#include "endpoint/fake_program.h"
#include "mainframe_fixture.h"
#include "manager/core/acceptance.h"
#include "manager/core/messagequeue.h"
#include "manager/core/popuprules.h"
#include "manager/timechart/ui/timespandialog.h"
#include "manager/ui/acceptancedlg.h"
#include "manager/ui/choosers.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/panelmng.h"
#include "manager/ui/panes.h"
#include "manager/ui/popups.h"
#include "manager/ui/uitexts.h"
#include "os/fileio.h"
#include "os/program_path.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/dailylog.h"
#include "shared/gui/i18n.h"
#include "tests/support/guisuite.h"
#include "tests/support/runhelper.h"
#include "tests/support/xscreen.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Names, units and abbreviations a Japanese screen keeps.
const std::set<std::string> kNames{"Marvik", "Lumelle", "Ferrow", "Reelcraft", "PC", "ID",
                                   "IP",     "FTP",     "HTTP",   "URL",       "OK"};

class MarvikFirstStart : public guitest::WindowManagerSuite<MainFrameTest> {
protected:
    // The program folder of a new installation: no editors, no distributor,
    // and a plug-in folder whose module is missing.
    void PrepareData() override {
        ASSERT_TRUE(WindowManagerOk());
        CreateFolderPath(program / "plugins/Common/Broken");
        os::SetModulePathForTest(program / "Marvik");
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        os::SetModulePathForTest("");
    }

    std::string Log() const { return testsupport::ReadFile(theLog().CurrentFilePath()); }
    wxString Status() const { return frame->StatusPaneText(marvik::ID_INDICATOR_SELECTION); }

    // Everything a user meets on the first screen; `shot` names the
    // screenshot.
    void CheckFirstScreen(const std::string& shot, bool japanese) {
        ASSERT_TRUE(guitest::WaitFramed(frame));
        // The whole window, its frame included, on the screen's work area.
        const wxRect area = wxDisplay(0u).GetClientArea();
        int whole[4] = {};
        ASSERT_TRUE(guitest::ManagedFrameRect(frame->GetTitle().utf8_string(), whole));
        const wxRect outer(whole[0], whole[1], whole[2], whole[3]);
        EXPECT_TRUE(area.Contains(outer))
            << "window " << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height;
        EXPECT_THAT(guitest::LayoutProblems(frame), IsEmpty());
        if (japanese) {
            EXPECT_THAT(guitest::EnglishTexts(guitest::VisibleTexts(frame), kNames), IsEmpty());
        }
        // The counts pane holds both lists' texts whole, with any number,
        // also beside the size grip of a window that is not maximized.
        wxStatusBar* bar = frame->GetStatusBar();
        for (const bool maximized : {true, false}) {
            frame->Maximize(maximized);
            EXPECT_TRUE(guitest::PumpUntil([&] { return frame->IsMaximized() == maximized; }));
            EXPECT_TRUE(guitest::WaitFramed(frame));
            guitest::Pump(200);
            for (const char* format :
                 {"Number of panels %d ( Select %d )", "The number of Panels %d ( %d selected )"}) {
                for (const int count : {0, 12345}) {
                    frame->SetStatusPaneText(
                        marvik::ID_INDICATOR_COUNT,
                        wxString::Format(wxGetTranslation(format), count, count));
                    bar->Refresh();
                    guitest::Pump(100);
                    EXPECT_EQ(guitest::CutStatusField(bar, 2), "") << "maximized " << maximized;
                }
            }
        }
        frame->Maximize();
        EXPECT_TRUE(guitest::PumpUntil([&] { return frame->IsMaximized(); }));
        EXPECT_TRUE(guitest::WaitFramed(frame));
        guitest::Pump(100);
        EXPECT_NE(guitest::SaveScreenshot(frame, shot), "");
    }

    // Panel Management, the first dialog a new user opens: whole, and in
    // Japanese under a Japanese locale (its tree's "(Root)" included).
    void CheckPanelManagement(const std::string& shot, bool japanese) {
        bool ran = false;
        frame->CallAfter([&] {
            CPanelMngDlg* dlg = CPanelMngDlg::Current();
            ASSERT_NE(dlg, nullptr);
            ran = true;
            guitest::ExpectWhole(dlg, shot, japanese ? &kNames : nullptr);
            dlg->EndModal(wxID_OK);
        });
        wxCommandEvent command(wxEVT_MENU, marvik::CommandId(marvik::ID_PANEL_MANAGEMENT));
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(ran);
        guitest::Pump(200);
    }

    // A list whose columns hold their header and every cell whole.
    static void ExpectColumnsWhole(wxListCtrl* list) {
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, column);
            std::vector<wxString> texts{column.GetText()};
            for (long row = 0; row < list->GetItemCount(); ++row) {
                texts.push_back(list->GetItemText(row, c));
            }
            for (const wxString& text : texts) {
                EXPECT_LE(list->GetTextExtent(text).x + 8, list->GetColumnWidth(c))
                    << "column " << c << ": " << text.utf8_string();
            }
        }
    }

    // The list of viewers waiting for acceptance, one waiting: whole, its
    // column headers too.
    void CheckAcceptanceList(const std::string& shot, bool japanese) {
        const std::string db = os::JoinPath(data, marvik::kViewerInfoDbName);
        ASSERT_NE(QVXSQLITE_MigrateDB(db.c_str()), 0);
        ASSERT_NE(QVXSQLITE_SetRequestForAcceptance(db.c_str(), "@lobby", "2", "001122334455", "",
                                                    "", "21"),
                  0);
        std::string hosts;
        GetHostsCsvPath(hosts);
        CPanelAcceptanceDlg dlg(frame, prompt, data, hosts, CInstallSettings{});
        dlg.Load();
        dlg.Show();
        ASSERT_EQ(dlg.List()->GetItemCount(), 1);
        EXPECT_THAT(guitest::CutColumnHeaders(dlg.List()), IsEmpty());
        // The viewer's ID and the kinds of distribution keep their names.
        std::set<std::string> keeps = kNames;
        keeps.insert({"MAC", "PULL", "lobby"});
        guitest::ExpectWhole(&dlg, shot, japanese ? &keeps : nullptr);
        dlg.Hide();
    }

    // The display interval dialog: its caption whole in the window manager's
    // title bar, its controls whole.
    void CheckTimeSpanDialog(const std::string& shot, bool japanese) {
        CTimeSpanDialog dlg(frame, prompt);
        dlg.TransferDataToWindow();
        dlg.Show();
        guitest::ExpectWhole(&dlg, shot, japanese ? &kNames : nullptr);
        EXPECT_EQ(guitest::CutCaption(&dlg), "");
        int whole[4] = {};
        ASSERT_TRUE(guitest::ManagedFrameRect(dlg.GetTitle().utf8_string(), whole));
        EXPECT_NE(guitest::SaveScreenRect(whole[0], whole[1], whole[2], whole[3], shot + "-framed"),
                  "");
        dlg.Hide();
    }

    // The screens of a first distribution: the schedule chooser and the
    // distribution settings, whole, in the language of the rest; the date
    // written as the main view's header writes it.
    void CheckDistributionScreens(const std::string& language, bool japanese) {
        CreateFolderPath(data + "/Data/Schedules");
        ASSERT_EQ(testsupport::RunHelper("qvxdb-tool", {"schedule", data + "/Data/Schedules/a.sch",
                                                        "--name", "\u6625\u306e\u5e8f"}),
                  0);
        {
            COpenSchDlg chooser(frame, data);
            chooser.Show();
            ASSERT_EQ(chooser.m_list->GetItemCount(), 1);
            guitest::ExpectWhole(&chooser, "firststart-marvik-chooser-" + language,
                                 japanese ? &kNames : nullptr);
            ExpectColumnsWhole(chooser.m_list);
            chooser.Hide();
        }
        CDistributionDialog settings(frame, prompt);
        settings.Init();
        settings.Show();
        guitest::ExpectWhole(&settings, "firststart-marvik-distribution-" + language,
                             japanese ? &kNames : nullptr);
        const wxDateTime today = wxDateTime::Today();
        EXPECT_EQ(
            settings.m_time.date->Text()->GetValue(),
            marvik::HeaderDateText(today.GetYear(), int(today.GetMonth()) + 1, today.GetDay()));
        settings.Hide();
    }

    // An export says where the file went; the desktop's opener, missing
    // here, says why it did not show it.
    void CheckExportSaysWhereAndTheOpenerWhy(const std::string& shot) {
        const std::string page = work + "/export/timechart.htm";
        const std::string path = getenv("PATH") ? getenv("PATH") : "";
        testsupport::TempFolder noOpener;
        setenv("PATH", noOpener.Path().c_str(), 1);
        EXPECT_TRUE(frame->Chart()->ExportTimeChartHtml());
        EXPECT_THAT(Status().utf8_string(), HasSubstr(page));
        const wxString written = Status();
        EXPECT_TRUE(guitest::PumpUntil([&] { return Status() != written; }, 10000));
        setenv("PATH", path.c_str(), 1);
        EXPECT_THAT(Status().utf8_string(), HasSubstr(page));
        EXPECT_THAT(Status().utf8_string(), HasSubstr("xdg-open"));
        EXPECT_THAT(Log(), HasSubstr("[Open] " + page));
        EXPECT_NE(guitest::SaveScreenshot(frame, shot), "");
    }

    // The failures of outside programs, each in the log and the status bar.
    void CheckFailuresSayWhy() {
        // A plug-in folder without its module: told once the window shows.
        const std::string module = program.Path() + "/plugins/Common/Broken/Hoister.so";
        EXPECT_THAT(Log(), HasSubstr("[Plugin] " + module));
        EXPECT_THAT(Log(), HasSubstr("[Plugin LoadLibrary] NG: The folder holds no module "
                                     "Hoister.so."));
        EXPECT_THAT(Status().utf8_string(), HasSubstr(module));

        // The program editor of the launch bar, not installed.
        wxCommandEvent create(wxEVT_MENU, marvik::CommandId(marvik::ID_PROGRAM_EDITOR));
        frame->ProcessWindowEvent(create);
        const std::string reelcraft = program / "Reelcraft";
        EXPECT_THAT(Log(),
                    HasSubstr("[Exec] Reelcraft cannot be started. Not installed: " + reelcraft));
        EXPECT_THAT(Status().utf8_string(), HasSubstr(reelcraft));
        const wxString editorStatus = Status();

        // Requests that go out while the distributor is missing.
        doc->Model().RequestQueue.NotifyReserveChanged(0);
        const std::string ferrow = program / "Ferrow";
        EXPECT_THAT(Log(), HasSubstr("Ferrow is not running: distributions wait until it runs. Not "
                                     "installed: " +
                                     ferrow));
        EXPECT_THAT(Status().utf8_string(), HasSubstr(ferrow));
        EXPECT_NE(Status(), editorStatus);
        const wxString missing = Status();

        // Once the distributor runs, the line goes (within the watch's second).
        fakes::FakeProgram running;
        ASSERT_TRUE(running.Start(CMessageQueue::kFerrowClassName, CMessageQueue::FerrowCaption()));
        EXPECT_TRUE(guitest::PumpUntil([&] { return Status() != missing; }, 5000));
        EXPECT_EQ(Status(), "");
        // Gone again, the next request tells it again.
        running.Stop();
        doc->Model().RequestQueue.NotifyReserveChanged(0);
        EXPECT_EQ(Status(), missing);
    }

    testsupport::TempFolder program;
};

// A suite (and so a process) of its own: it switches the translations.
class MarvikFirstStartJapanese : public MarvikFirstStart {
protected:
    // After the test's environment is set up, before the window is made.
    void PrepareData() override {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        if (!wxTranslations::Get()) {
            ASSERT_TRUE(InitProgramTranslations("Marvik"));
        }
        MarvikFirstStart::PrepareData();
    }
    static void TearDownTestSuite() {
        MarvikFirstStart::TearDownTestSuite();
        wxTranslations::Set(nullptr);
        unsetenv("LC_ALL");
    }
};

}  // namespace

TEST_F(MarvikFirstStart, TheMainWindowFitsTheScreenWithEveryControlWhole) {
    CheckFirstScreen("firststart-marvik-en", false);
    EXPECT_EQ(frame->GetTitle(), "Kolta Orvanta Marvik");
    CheckPanelManagement("firststart-marvik-panels-en", false);
}

// Under the window manager too, a first window that uses the screen, not the
// old 1020 x 550.
TEST_F(MarvikFirstStart, TheFirstWindowUsesTheScreen) {
    ASSERT_TRUE(guitest::WaitFramed(frame));
    const wxRect area = wxDisplay(0u).GetClientArea();
    int whole[4] = {};
    ASSERT_TRUE(guitest::ManagedFrameRect(frame->GetTitle().utf8_string(), whole));
    EXPECT_GT(whole[2], area.width * 3 / 4);
    EXPECT_GT(whole[3], area.height * 3 / 4);
}

TEST_F(MarvikFirstStart, MissingOutsideProgramsSayWhyInTheLogAndTheStatusBar) {
    CheckFailuresSayWhy();
    EXPECT_THAT(Status().utf8_string(), HasSubstr("Ferrow is not running"));
    CheckExportSaysWhereAndTheOpenerWhy("firststart-marvik-export-en");
    EXPECT_THAT(Status().utf8_string(), HasSubstr("cannot be opened. Not installed: xdg-open"));
}

TEST_F(MarvikFirstStartJapanese, TheMainWindowIsWholeAndJapanese) {
    CheckFirstScreen("firststart-marvik-ja", true);
    EXPECT_EQ(frame->GetTitle(), "Lumelle Marvik");
    CheckPanelManagement("firststart-marvik-panels-ja", true);
}

TEST_F(MarvikFirstStart, TheAcceptanceListShowsItsColumnHeadersWhole) {
    CheckAcceptanceList("firststart-marvik-acceptance-en", false);
}

TEST_F(MarvikFirstStartJapanese, TheAcceptanceListShowsItsColumnHeadersWholeInJapanese) {
    CheckAcceptanceList("firststart-marvik-acceptance-ja", true);
}

TEST_F(MarvikFirstStart, TheDisplayIntervalDialogShowsItsCaptionWhole) {
    CheckTimeSpanDialog("firststart-marvik-time-span-en", false);
}

TEST_F(MarvikFirstStartJapanese, TheDisplayIntervalDialogShowsItsCaptionWholeInJapanese) {
    CheckTimeSpanDialog("firststart-marvik-time-span-ja", true);
}

TEST_F(MarvikFirstStart, TheDistributionScreensAreWhole) {
    CheckDistributionScreens("en", false);
    EXPECT_EQ(marvik::HeaderDateText(2026, 12, 6), "2026 / 12 /  6");
}

TEST_F(MarvikFirstStartJapanese, TheDistributionScreensAreWholeAndJapanese) {
    CheckDistributionScreens("ja", true);
    EXPECT_EQ(marvik::HeaderDateText(2026, 12, 6).utf8_string(), "2026 年 12月  6日");
}

TEST_F(MarvikFirstStartJapanese, MissingOutsideProgramsSayWhyInJapanese) {
    CheckFailuresSayWhy();
    EXPECT_THAT(Status().utf8_string(), HasSubstr("Ferrowが起動していません"));
    EXPECT_THAT(Status().utf8_string(), HasSubstr("インストールされていません"));
    CheckExportSaysWhereAndTheOpenerWhy("firststart-marvik-export-ja");
    EXPECT_THAT(Status().utf8_string(), HasSubstr("を開けません"));
}

// The chart's text popup (an error cell's message) under the window manager:
// it opens beside the click in screen coordinates, not at the screen's
// corner, and one close hides it.
TEST_F(MarvikFirstStart, TheTextPopupOpensBesideTheClickAndOneCloseHidesIt) {
    ASSERT_TRUE(guitest::WaitFramed(frame));
    CMessageWnd* popup = frame->MessageWnd();
    wxWindow* chart = frame->Chart()->Window();
    const wxPoint click(chart->GetClientSize().x / 2, chart->GetClientSize().y / 2);
    popup->PlaceNear(chart, click.x, click.y);
    popup->ShowText("Connection refused by the viewer PC.", "PANEL01");
    ASSERT_TRUE(guitest::WaitFramed(popup));
    guitest::Pump(300);
    const wxPoint screen = chart->ClientToScreen(click);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const marvik::PopupRect want =
        marvik::PlacePopup(marvik::PopupKind::Message, screen.x, screen.y, popup->GetSize().x,
                           popup->GetSize().y, {area.x, area.y, area.width, area.height});
    const wxRect shown = popup->GetScreenRect();
    EXPECT_NEAR(shown.x, want.x, 2);
    EXPECT_NEAR(shown.y, want.y, 2);
    EXPECT_EQ(shown.GetSize(), wxSize(380, 120));
    EXPECT_THAT(guitest::LayoutProblems(popup), IsEmpty());
    EXPECT_NE(
        guitest::SaveScreenRect(area.x, area.y, area.width, area.height, "firststart-marvik-popup"),
        "");

    // The window manager's close button, once.
    ASSERT_TRUE(guitest::CloseManagedWindow("PANEL01"));
    EXPECT_TRUE(guitest::PumpUntil([&] { return !popup->IsShown(); }, 5000));
    guitest::Pump(300);
    EXPECT_FALSE(popup->IsShown());
}
