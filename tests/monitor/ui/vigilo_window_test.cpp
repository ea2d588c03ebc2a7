// The status monitor's main window over a fixture data folder and
// fake_viewer: what a user sees after an acquisition, a close while one
// runs, and a power command with its result list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/propdlg.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "archive/log.h"
#include "monitor/ui/dialogs.h"
#include "monitor/ui/mainframe.h"
#include "monitor/ui/objects.h"
#include "monitor/ui/views.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "recorder/recorder.h"
#include "shared/filefuncs.h"
#include "shared/imagekit.h"
#include "tests/monitor/core/monitorfixture.h"
#include "tests/support/closetest.h"
#include "tests/support/guitest.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"
#include "viewer/fake_viewer.h"

using guitest::Pump;
using guitest::PumpUntil;
using testsupport::ReadFile;
using testsupport::StderrCapture;
using testsupport::WriteFile;

namespace {

constexpr const char* kLive = "127.0.0.2";
constexpr const char* kOff = "127.0.0.3";
constexpr const char* kSlow = "127.0.0.4";

// Calls handle every 50 ms on the UI thread (inside any modal loop) until it
// returns true.
class WhenReady {
public:
    explicit WhenReady(std::function<bool()> handle) : m_handle(std::move(handle)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_handle()) {
                m_timer.Stop();
            }
        });
        m_timer.Start(50);
    }

private:
    std::function<bool()> m_handle;
    wxTimer m_timer;
};

// A small real JPEG: a blue screen with a white bar.
std::string Jpeg() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) {
        wxImage::AddHandler(new wxJPEGHandler);
    }
    wxImage image(160, 90);
    image.SetRGB(wxRect(0, 0, 160, 90), 40, 80, 200);
    image.SetRGB(wxRect(20, 40, 120, 10), 255, 255, 255);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

class VigiloWindow : public MonitorFixture {
protected:
    void SetUp() override {
        // The kit is looked for beside the program, here the fixture's folder.
        ASSERT_TRUE(os::CopyFileOver(testsupport::HelperPath("libimagekit.so"),
                                     m_folder.Program() + "/libimagekit.so"));
        LoadImageKit();
        ASSERT_TRUE(IsImageKitLoaded());
        m_fake = std::make_unique<fakes::FakeViewer>(m_folder.DataFolder() + "/../viewers");
        m_fake->Add(kLive, "0011223344A2");
        m_fake->Add(kOff, "0011223344A3").on = false;
        m_fake->Add(kSlow, "0011223344A4").delayMs = 1500;
        ASSERT_TRUE(m_fake->Start(120, 300));
        m_fake->WriteQvxComIni(DataFolder());
        m_fake->PutStatusFile(kLive, "OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
        m_fake->PutStatusFile(kLive, "Capture.jpg", Jpeg());
        WriteGroups("1,Tokyo,0,\r\n2,Lobby,1,\r\n");
        WriteHosts({{kLive, "Live", 2, m_fake->Port(), "", "", "0011223344A2"},
                    {kOff, "Off", 1, m_fake->Port(), "", "", "0011223344A3"}});
    }

    void TearDown() override {
        for (wxWindow* window : wxTopLevelWindows) {
            window->Destroy();
        }
        Pump(100);
    }

    CMainFrame* Open(const std::string& setup) {
        WriteFile(DataFolder() + "/VGsetup.ini", setup);
        LoadAll();
        m_objects.settings = m_settings;
        m_objects.plugins = m_plugins;
        m_objects.panels = m_list;
        m_objects.log = std::make_shared<CLog>(CLog::Base::kDataFolder);
        m_objects.log->SetFilePath("Log/Vigilo.log");
        m_objects.prompt = &m_prompt;
        auto* frame = new CMainFrame(m_objects);
        frame->SetSize(900, 600);
        frame->Show();
        frame->Start();
        return frame;
    }

    std::unique_ptr<fakes::FakeViewer> m_fake;
    VigiloObjects m_objects;
};

TEST_F(VigiloWindow, AutoPollingChecksEveryPanelAtOnceAndTheThumbnailsShowIt) {
    CMainFrame* frame = Open(
        "[Setup]\r\nEcho Timeout=1\r\nEcho Retry=1\r\nGet Program Info=1\r\n"
        "Get Capture Image=1\r\nAuto Polling=1\r\nPolling Time=5\r\n");
    ASSERT_TRUE(frame->IsAcquiring()) << "the first acquisition starts when the window opens";
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsAcquiring(); }, 20000));
    Pump(300);
    CPanelListView* list = m_objects.listView;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->Items()[0]->Host, kOff) << "group 1 before group 2";
    EXPECT_EQ(Panel(kLive)->Responding, 1);
    EXPECT_EQ(Panel(kOff)->Responding, 0);
    EXPECT_EQ(Panel(kLive)->ProgramName, "News") << "read when the thumbnail was painted";
    EXPECT_NE(Panel(kLive)->CaptureImage, 0u) << "the capture was decoded for its thumbnail";
    EXPECT_TRUE(frame->ProgressText().empty());
    const std::string log = ReadFile(DataFolder() + "/Log/Vigilo.log");
    EXPECT_NE(log.find("ICMP ECHP confirmation to 127.0.0.3"), std::string::npos);
    EXPECT_FALSE(guitest::SaveScreenshot(frame, "vigilo-main").empty());
    // A small tile's status line: its words and a short program name whole,
    // in the width the status line has (the tile less 2 pixels each side).
    ASSERT_EQ(list->ThumbnailSize(), 128);
    EXPECT_LE(list->GetTextExtent("Program name: News").x, 128 - 4);

    // The tip follows the mouse; a refill forgets the tip of a panel shown before.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(wxPoint(10, 10));
    list->ProcessWindowEvent(motion);
    EXPECT_NE(list->GetToolTipText().find("Panel name: Off"), wxString::npos);
    list->FillPanels(0);
    EXPECT_TRUE(list->GetToolTipText().empty()) << "no tip of an earlier panel over empty space";
}

TEST_F(VigiloWindow, ClosingDuringARunWaitsForItAndSavesThePlacement) {
    WriteHosts({{kSlow, "Slow", 1, m_fake->Port()}, {kLive, "Live", 2, m_fake->Port()}});
    CMainFrame* frame = Open(
        "[Setup]\r\nEcho Timeout=2\r\nEcho Retry=3\r\nGet Program Info=1\r\nAuto Polling=1\r\n"
        "[Window]\r\nThumbnail Size=256\r\n");
    ASSERT_TRUE(frame->IsAcquiring());
    // File > Exit, an item of our own: a stock one shows the toolkit's Ctrl+Q.
    const int exit = frame->GetMenuBar()->FindMenuItem("File", "Exit");
    ASSERT_NE(exit, wxNOT_FOUND);
    EXPECT_FALSE(wxIsStockID(exit));
    const auto started = std::chrono::steady_clock::now();
    wxCommandEvent command(wxEVT_MENU, exit);
    frame->ProcessWindowEvent(command);
    // The window keeps working while it waits for the run.
    EXPECT_FALSE(wxTopLevelWindows.IsEmpty());
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 31000))
        << "the frame is gone";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(31));
    const std::string ini = ReadFile(DataFolder() + "/VGsetup.ini");
    EXPECT_NE(ini.find("Thumbnail Size=256"), std::string::npos);
    EXPECT_NE(ini.find("Main Zoom=0"), std::string::npos);
}

TEST_F(VigiloWindow, PowerOffReachesTheViewerAndTheResultListsEachPanel) {
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\n");
    m_objects.listView->SelectAll();
    m_prompt.Push(prompt::Answer::Yes);
    std::vector<std::string> rows;
    WhenReady closeResult([&] {
        // Runs inside the result dialog's modal loop.
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* result = dynamic_cast<CDialogResult*>(window)) {
                Pump(200);
                guitest::SaveScreenshot(result, "vigilo-power-result");
                for (long i = 0; i < result->List()->GetItemCount(); ++i) {
                    rows.push_back((result->List()->GetItemText(i, 0) + "|" +
                                    result->List()->GetItemText(i, 1))
                                       .utf8_string());
                }
                result->EndModal(wxID_CANCEL);
                return true;
            }
        }
        return false;
    });
    frame->PowerControl(QVXCOM_POWER_OFF);
    EXPECT_EQ(m_prompt.AskedIds(), std::vector<int>{33011});
    EXPECT_FALSE(frame->IsEnabled()) << "disabled while the command's worker runs";
    ASSERT_TRUE(PumpUntil([&] { return !rows.empty(); }, 20000));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(m_fake->WaitForJournal(std::string(kLive) + " RECEIVED Control/PowerOff.req"));
    EXPECT_EQ(rows, (std::vector<std::string>{"Live [127.0.0.2]|Sent", "Off [127.0.0.3]|Failed"}));
}

namespace {

// A status-bar pane shows its text whole.
testing::AssertionResult PaneShowsWhole(CMainFrame* frame, int pane) {
    wxStatusBar* status = frame->GetStatusBar();
    wxRect field;
    if (!status->GetFieldRect(pane, field)) {
        return testing::AssertionFailure() << "no pane " << pane;
    }
    const wxString text = status->GetStatusText(pane);
    const int needs = status->GetTextExtent(text).x + 8;
    if (field.width < needs) {
        return testing::AssertionFailure() << "pane " << pane << " is " << field.width << " px, \""
                                           << text << "\" needs " << needs;
    }
    return testing::AssertionSuccess();
}

}  // namespace

// While the watch worker holds the panel list past the UI's wait, Property
// and select-by-response do nothing and the status line says why, whole
// beside the run's progress; once the list is free the line goes. A paint
// that could not re-read the cells tries again until it can.
TEST_F(VigiloWindow, ABusyPanelListSaysWhyAndThePaintTriesAgain) {
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\n");
    CPanelListView* view = m_objects.listView;
    ASSERT_TRUE(PumpUntil([&] { return view->GetItemCount() == 2; }, 5000));
    view->Items()[0]->Responding = 1;
    ASSERT_TRUE(view->SelectByResponding(1));
    ASSERT_EQ(view->GetSelectedCount(), 1);

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        m_list->Lock();
        held = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_list->Unlock();
    });
    while (!held) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    view->Items()[1]->Reload = 1;
    view->Refresh();
    // An acquisition's progress, as the worker hands it over.
    frame->OnWatchProgress("Getting the program information of 127.0.0.3...");
    wxRect progress;
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(2, progress));
    const int progressWidth = progress.width;
    const wxString busy = "The panel list is busy with a status update.";
    for (int command : {vigilo::ID_PROPERTY, vigilo::ID_SELECT_NO_RESPONSE}) {
        SCOPED_TRACE(command);
        frame->SetStatusText("", 0);
        const auto start = std::chrono::steady_clock::now();
        wxCommandEvent event(wxEVT_MENU, command);
        frame->ProcessWindowEvent(event);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450))
            << "the wait for the lock";
        EXPECT_TRUE(frame->FailureText().StartsWith(busy)) << frame->FailureText();
        EXPECT_EQ(view->GetSelectedPanels(), std::vector<CWatchPanel*>{view->Items()[0]});
    }
    Pump(300);
    guitest::SaveScreenshot(frame, "vigilo-panels-busy");
    EXPECT_TRUE(PaneShowsWhole(frame, 0));
    EXPECT_TRUE(PaneShowsWhole(frame, 2)) << "the progress keeps the room that is left";
    // A narrower window: the busy line stays whole, the progress gives way.
    frame->SetSize(760, 600);
    Pump(300);
    EXPECT_TRUE(PaneShowsWhole(frame, 0));
    // So narrow that the busy line takes all the progress pane's room: the
    // next progress is drawn in what room the pane keeps.
    frame->SetSize(420, 600);
    Pump(300);
    {
        StderrCapture capture;
        frame->OnWatchProgress("Getting the program information of 127.0.0.2...");
        Pump(300);
        const std::string text = capture.Text();
        EXPECT_EQ(text.find("Invalid rectangle"), std::string::npos) << text;
    }
    frame->SetSize(760, 600);
    Pump(1500);
    EXPECT_TRUE(frame->FailureText().StartsWith(busy)) << "true while the list is busy";
    EXPECT_EQ(view->Items()[1]->Reload, 1) << "not read while the lock is held";
    release = true;
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return frame->FailureText().empty(); }, 3000))
        << "the busy line goes once the list is free: " << frame->FailureText();
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(2, progress));
    EXPECT_EQ(progress.width, progressWidth) << "the progress pane has its room again";

    EXPECT_TRUE(PumpUntil([&] { return view->Items()[1]->Reload == 0; }, 5000))
        << "the paint's retry re-read the cells";
    wxCommandEvent select(wxEVT_MENU, vigilo::ID_SELECT_NO_RESPONSE);
    frame->ProcessWindowEvent(select);
    EXPECT_EQ(view->GetSelectedPanels(), std::vector<CWatchPanel*>{view->Items()[1]});
}

// A suite of its own, in a process of its own: the drawing library warns
// only of its first few faults in a process.
class VigiloQuietRun : public VigiloWindow {};

// Ctrl+S with panels in the list: the run's progress shows in its pane and
// goes again, and nothing is drawn into a pane of no width on the way.
TEST_F(VigiloQuietRun, StartingAcquisitionDrawsNoInvalidRectangle) {
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\nGet Program Info=1\r\n");
    ASSERT_TRUE(PumpUntil([&] { return m_objects.listView->GetItemCount() == 2; }, 5000));
    Pump(300);
    StderrCapture capture;
    wxCommandEvent start(wxEVT_MENU, vigilo::ID_ACQUIRE_ALL);  // what Ctrl+S runs
    frame->ProcessWindowEvent(start);
    EXPECT_TRUE(frame->IsAcquiring());
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsAcquiring(); }, 20000));
    Pump(300);
    const std::string text = capture.Text();
    EXPECT_TRUE(frame->ProgressText().empty());
    EXPECT_EQ(text.find("Invalid rectangle"), std::string::npos) << text;
    EXPECT_EQ(text.find("Gtk-CRITICAL"), std::string::npos) << text;
}

// Runs a dialog of the frame's command and hands it to act inside its modal
// loop; act ends it.
template <typename Dialog>
void WithDialog(CMainFrame* frame, int command, const std::function<void(Dialog*)>& act) {
    bool seen = false;
    WhenReady ready([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsModal()) {
                seen = true;
                Pump(100);
                act(dialog);
                return true;
            }
        }
        return false;
    });
    wxCommandEvent event(wxEVT_MENU, command);
    frame->ProcessWindowEvent(event);
    EXPECT_TRUE(seen);
}

void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
        event.SetInt(check->GetValue() ? 1 : 0);
    }
    control->ProcessWindowEvent(event);
}

void Select(wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

TEST_F(VigiloWindow, TheSetupDialogKeepsTheEchoCheckAndStoresTheInterval) {
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\nPolling Time=5\r\n");
    WithDialog<CDialogSetup>(frame, vigilo::ID_SETUP, [&](CDialogSetup* dialog) {
        // Check 1000 cannot be cleared: the message says so and the mark stays.
        dialog->EchoCheck()->SetValue(false);
        Click(dialog->EchoCheck(), wxEVT_CHECKBOX);
        EXPECT_TRUE(dialog->EchoCheck()->GetValue());
        EXPECT_FALSE(dialog->IntervalChoice()->IsEnabled());
        dialog->AutoCheck()->SetValue(true);
        Click(dialog->AutoCheck(), wxEVT_CHECKBOX);
        EXPECT_TRUE(dialog->IntervalChoice()->IsEnabled());
        dialog->IntervalChoice()->SetSelection(9);
        guitest::SaveScreenshot(dialog, "vigilo-setup");
        Click(dialog->FindWindow(wxID_OK));
    });
    EXPECT_EQ(m_prompt.AskedIds(), std::vector<int>{33003});
    const std::string ini = ReadFile(DataFolder() + "/VGsetup.ini");
    EXPECT_NE(ini.find("Auto Polling=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Polling Time=10"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Check By Echo=1"), std::string::npos) << ini;
    EXPECT_FALSE(frame->IsAcquiring()) << "no acquisition at once";
}

// The cases that press keys or move the pointer: one at a time among such suites.
class VigiloWindowWithInput : public VigiloWindow {};

TEST_F(VigiloWindowWithInput, TheOutOfControlDialogMovesRowsAndShowsEachRowsTip) {
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\n");
    // Cancel after moving rows changes nothing.
    WithDialog<CDialogOutOfControl>(
        frame, vigilo::ID_OUT_OF_CONTROL, [&](CDialogOutOfControl* dialog) {
            // Opened by group: Off (Tokyo) before Live (Lobby).
            ASSERT_EQ(dialog->Rows(0).size(), 2u);
            EXPECT_EQ(dialog->Rows(0)[0]->Host, kOff);
            EXPECT_TRUE(dialog->Rows(1).empty());
            for (int list = 0; list < 2; ++list) {
                const int width = dialog->List(list)->GetClientSize().x;
                EXPECT_EQ(dialog->List(list)->GetColumnWidth(0), width * 2 / 3);
                EXPECT_EQ(dialog->List(list)->GetColumnWidth(1),
                          width / 3 - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
            }

            // The pointer rests on the first row: its tip names panel, host and group.
            wxRect row;
            ASSERT_TRUE(dialog->List(0)->GetItemRect(0, row));
            wxWindow* rows = dialog->RowsWindow(0);
            wxUIActionSimulator mouse;
            mouse.MouseMove(dialog->List(0)->ClientToScreen(row.GetPosition() + wxPoint(120, 4)));
            ASSERT_TRUE(PumpUntil([&] { return !rows->GetToolTipText().empty(); }, 5000));
            EXPECT_EQ(rows->GetToolTipText(),
                      "Panel name: Off\nIP address: 127.0.0.3\nGroup name: Tokyo");
            Pump(1500);  // the tip comes up after the toolkit's delay
            const wxRect area = dialog->GetScreenRect();
            guitest::SaveScreenRect(std::max(0, area.x - 100), area.y, area.width + 200,
                                    area.height + 100, "vigilo-out-of-control-tip");
            mouse.MouseMove(dialog->GetScreenRect().GetBottomRight() + wxPoint(50, 50));

            // Add and Remove act on the selection only.
            Pump(100);
            EXPECT_FALSE(dialog->MoveButton(0)->IsEnabled());
            Select(dialog->List(0), 0);
            PumpUntil([&] { return dialog->MoveButton(0)->IsEnabled(); });
            EXPECT_TRUE(dialog->MoveButton(0)->IsEnabled());
            Click(dialog->MoveButton(0));
            ASSERT_EQ(dialog->Rows(1).size(), 1u);
            EXPECT_EQ(dialog->Rows(1)[0]->Host, kOff);
            EXPECT_EQ(dialog->List(1)->GetItemText(0, 1), "Tokyo");
            Select(dialog->List(1), 0);
            Click(dialog->MoveButton(1));
            EXPECT_TRUE(dialog->Rows(1).empty());
            Select(dialog->List(0), 0);
            Select(dialog->List(0), 1);
            Click(dialog->MoveButton(0));
            EXPECT_EQ(dialog->Rows(1).size(), 2u);
            Click(dialog->FindWindow(wxID_CANCEL));
        });
    EXPECT_EQ(Panel(kOff)->Acquiring, 1);
    EXPECT_EQ(Panel(kLive)->Acquiring, 1);
    EXPECT_EQ(ReadFile(DataFolder() + "/VGsetup.ini").find("Panel0"), std::string::npos);

    // OK after moving one: that host is left out of acquisition and stored.
    WithDialog<CDialogOutOfControl>(frame, vigilo::ID_OUT_OF_CONTROL,
                                    [&](CDialogOutOfControl* dialog) {
                                        Select(dialog->List(0), 1);
                                        Click(dialog->MoveButton(0));
                                        Click(dialog->FindWindow(wxID_OK));
                                    });
    EXPECT_EQ(Panel(kOff)->Acquiring, 1);
    EXPECT_EQ(Panel(kLive)->Acquiring, 0);
    EXPECT_NE(ReadFile(DataFolder() + "/VGsetup.ini").find("Panel0=127.0.0.2"), std::string::npos);
}

// Ctrl+A selects every panel with the keyboard focus in the group tree and
// in the thumbnail list, under a window manager as a user has it.
TEST_F(VigiloWindowWithInput, CtrlASelectsEveryPanelFromTheTreeAndTheThumbnails) {
    guitest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.Ok());
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\n");
    const std::string caption = frame->GetTitle().utf8_string();
    unsigned long id = 0;
    ASSERT_TRUE(PumpUntil([&] {
        for (const guitest::ManagedWindow& window : guitest::StackedWindows()) {
            id = window.caption == caption ? window.id : id;
        }
        return id != 0;
    }));
    ASSERT_TRUE(testsupport::RunXdotool({"windowactivate", "--sync", std::to_string(id)}));
    ASSERT_TRUE(PumpUntil([&] { return guitest::FocusedWindow().caption == caption; }));
    CPanelListView* list = m_objects.listView;
    wxWindow* tree = nullptr;
    for (wxWindow* pane : list->GetParent()->GetChildren()) {
        tree = dynamic_cast<CPanelTreeView*>(pane) ? pane : tree;
    }
    ASSERT_NE(tree, nullptr);
    for (wxWindow* focus : {tree, static_cast<wxWindow*>(list)}) {
        SCOPED_TRACE(focus == tree ? "group tree" : "thumbnail list");
        list->FillPanels(0);
        ASSERT_EQ(list->GetItemCount(), 2);
        ASSERT_EQ(list->GetSelectedCount(), 0);
        focus->SetFocus();
        Pump(100);
        ASSERT_TRUE(focus->IsDescendant(wxWindow::FindFocus()));
        ASSERT_TRUE(testsupport::RunXdotool({"key", "ctrl+a"}));
        EXPECT_TRUE(PumpUntil([&] { return list->GetSelectedCount() == 2; }, 3000));
    }
    EXPECT_FALSE(guitest::SaveScreenshot(frame, "vigilo-ctrl-a").empty());
}

TEST_F(VigiloWindow, LaunchPanelManagerStartsIgniterFromTheProgramFolder) {
    const std::string log = m_folder.Program() + "/igniter.log";
    setenv(fakes::kRecorderLogVariable, log.c_str(), 1);
    EXPECT_FALSE(vigilo::LaunchPanelManager()) << "no Igniter yet";
    ASSERT_TRUE(os::CopyFileOver(testsupport::HelperPath("fake_recorder"),
                                 m_folder.Program() + "/Igniter"));
    ::chmod((m_folder.Program() + "/Igniter").c_str(), 0755);
    ASSERT_TRUE(vigilo::LaunchPanelManager());
    ASSERT_TRUE(PumpUntil([&] { return !fakes::RecordedRuns(log).empty(); }, 10000));
    const fakes::RecordedRun run = fakes::RecordedRuns(log)[0];
    EXPECT_EQ(run.Argv,
              (std::vector<std::string>{m_folder.Program() + "/Igniter", "/PanelManager"}));
    unsetenv(fakes::kRecorderLogVariable);
}

// The plug-ins' page of the About sheet is a Japanese system's only. The
// program folder holds copies of Hoister and of the programs it runs.
TEST_F(VigiloWindow, TheAboutSheetListsThePlugInsUnderAJapaneseLocaleOnly) {
    const std::string hoister = m_folder.Common() + "/Hoister";
    CreateFolderPath(hoister);
    const std::string built = testsupport::BinaryDir() + "/plugins/Common/Hoister";
    for (const char* file : {"Hoister.so", "PluginInfo.xml"}) {
        ASSERT_TRUE(os::CopyFileOver(built + "/" + file, hoister + "/" + file)) << file;
    }
    for (const char* program : {"zunaArchive", "zunaSkedda"}) {
        const std::string copy = m_folder.Program() + "/" + program;
        ASSERT_TRUE(os::CopyFileOver(testsupport::HelperPath("fake_recorder"), copy));
        ::chmod(copy.c_str(), 0755);
    }
    CMainFrame* frame = Open("[Setup]\r\nAuto Polling=0\r\n");
    ASSERT_EQ(m_plugins->GetCount(), 1);

    struct Seen {
        std::vector<wxString> pages;
        std::vector<wxString> plugins;  // ID and folder of each row
    };
    auto about = [&](const char* lang, const char* screenshot) {
        testsupport::ScopedVariable all("LC_ALL", nullptr);
        testsupport::ScopedVariable messages("LC_MESSAGES", nullptr);
        testsupport::ScopedVariable language("LANG", lang);
        Seen seen;
        WhenReady answer([&] {
            wxPropertySheetDialog* sheet = nullptr;
            for (wxWindow* w : wxTopLevelWindows) {
                if (auto* d = dynamic_cast<wxPropertySheetDialog*>(w); d && d->IsModal()) {
                    sheet = d;
                }
            }
            if (!sheet) {
                return false;
            }
            wxBookCtrlBase* book = sheet->GetBookCtrl();
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                seen.pages.push_back(book->GetPageText(i));
                std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
                    if (auto* list = dynamic_cast<wxListCtrl*>(w)) {
                        for (long row = 0; row < list->GetItemCount(); ++row) {
                            seen.plugins.push_back(list->GetItemText(row, 0) + " " +
                                                   list->GetItemText(row, 4));
                        }
                    }
                    for (wxWindow* child : w->GetChildren()) {
                        walk(child);
                    }
                };
                walk(book->GetPage(i));
            }
            book->SetSelection(book->GetPageCount() - 1);
            Pump(100);
            guitest::SaveScreenshot(sheet, screenshot);
            sheet->EndModal(wxID_CLOSE);
            return true;
        });
        wxCommandEvent command(wxEVT_MENU, wxID_ABOUT);
        frame->ProcessWindowEvent(command);
        return seen;
    };

    const Seen english = about("C", "vigilo-about");
    EXPECT_EQ(english.pages, std::vector<wxString>{"Version"});
    EXPECT_TRUE(english.plugins.empty());

    const Seen japanese = about("ja_JP.UTF-8", "vigilo-about-plugins");
    EXPECT_EQ(japanese.pages, (std::vector<wxString>{"Version", "Plugins"}));
    EXPECT_EQ(japanese.plugins,
              std::vector<wxString>{"ZUNA-FTP-PUSH " + wxString::FromUTF8(hoister)});
}

// Another program's WM_CLOSE while a dialog, the power command's worker, the
// thumbnails' context menu or an acquisition runs, or while a dialog opened
// during the close's wait for the acquisition runs: the window goes on until
// they have ended, then closes once and saves its placement.
struct VigiloCase {
    const char* name;
    int command;         // what the user chose
    bool modal;          // the command shows a dialog the user ends
    bool autoPolling;    // an acquisition runs from the start
    bool popup = false;  // the user right-clicked a thumbnail
    int duringWait = 0;  // what the user chose while the close waits for the run
};

const VigiloCase kVigiloCases[] = {
    {"Property", vigilo::ID_PROPERTY, true, false},
    {"Setup", vigilo::ID_SETUP, true, false},
    {"OutOfControl", vigilo::ID_OUT_OF_CONTROL, true, false},
    {"About", wxID_ABOUT, true, false},
    {"PowerOffWorkerAndResult", vigilo::ID_POWER_OFF, true, false},
    {"Acquisition", 0, false, true},
    {"ContextMenu", 0, false, false, true},
    {"SetupDuringTheWaitForTheRun", 0, true, true, false, vigilo::ID_SETUP},
    {"AboutDuringTheWaitForTheRun", 0, true, true, false, wxID_ABOUT},
};

class VigiloCloseWhileBusy : public VigiloWindow, public ::testing::WithParamInterface<size_t> {};

TEST_P(VigiloCloseWhileBusy, AClosePostedMeanwhileWaitsAndClosesOnce) {
    const VigiloCase& c = kVigiloCases[GetParam()];
    // One panel that answers slowly: the only one to select, and a worker
    // that runs long enough.
    WriteHosts({{kSlow, "Slow", 1, m_fake->Port()}});
    CMainFrame* frame = Open(c.autoPolling ? "[Setup]\r\nEcho Timeout=2\r\nEcho Retry=3\r\n"
                                             "Get Program Info=1\r\nAuto Polling=1\r\n"
                                           : "[Setup]\r\nAuto Polling=0\r\n");
    wxWeakRef<CMainFrame> alive(frame);
    m_objects.listView->SelectAll();
    m_prompt.Push(prompt::Answer::Yes);  // the power command's question
    const std::string ini = DataFolder() + "/VGsetup.ini";
    const std::string before = ReadFile(ini);
    const auto choose = [frame](int id) {
        frame->CallAfter([frame, id] {
            wxCommandEvent command(wxEVT_MENU, id);
            frame->ProcessWindowEvent(command);
        });
    };
    closetest::Script script;
    script
        .Then([&] {
            if (c.command != 0) {
                choose(c.command);
            }
            if (c.popup) {
                wxWindow* list = m_objects.listView;
                list->CallAfter([list] {
                    wxMouseEvent click(wxEVT_RIGHT_DOWN);
                    click.m_x = click.m_y = 10;
                    click.SetEventObject(list);
                    list->GetEventHandler()->ProcessEvent(click);
                });
            }
            return true;
        })
        .Then([&] { return c.command != vigilo::ID_POWER_OFF || !frame->IsEnabled(); })
        .Then([&] {
            if (c.popup) {
                return closetest::PopupShown();
            }
            return c.command == vigilo::ID_POWER_OFF || !c.modal || c.duringWait != 0 ||
                   closetest::ModalShown();
        })
        .Then([] { return closetest::PostFromAnotherProcess(vigilo::kFrameClass, os::WM_CLOSE); })
        .Pause(300)
        .Then([&] {
            if (c.duringWait != 0) {
                if (!alive) {
                    ADD_FAILURE() << "the run ended too soon";
                    return true;
                }
                EXPECT_TRUE(frame->IsAcquiring()) << "the close waits for the run";
                choose(c.duringWait);
            }
            return true;
        })
        .Then([&] {
            // The run ends under the dialog, and the close's rounds go on.
            return c.duringWait == 0 || (closetest::ModalShown() && !frame->IsAcquiring());
        })
        .Pause(c.duringWait != 0 ? 1500 : 0)
        .Then([&] {
            EXPECT_TRUE(alive) << "closed under what runs";
            EXPECT_EQ(ReadFile(ini), before) << "closed under what runs";
            if (c.autoPolling && c.duringWait == 0) {
                EXPECT_TRUE(frame->IsAcquiring());
            }
            return true;
        })
        .Then([&] { return !c.modal || closetest::ModalShown(); })  // the power result
        .Then([&] {
            if (c.popup) {
                return closetest::DismissPopup();
            }
            return !c.modal || closetest::EndInnermostModal(wxID_CANCEL);
        });
    ASSERT_TRUE(script.Run()) << "step " << script.Step();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }, 31000));
    EXPECT_NE(ReadFile(ini).find("Main Zoom=0"), std::string::npos) << "the placement saved";
}

INSTANTIATE_TEST_SUITE_P(Cases, VigiloCloseWhileBusy,
                         ::testing::Range(size_t(0), std::size(kVigiloCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kVigiloCases[info.param].name);
                         });
