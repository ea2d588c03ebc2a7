// The chart's panel commands in the manager's main window under Xvfb: the
// frame's Ctrl+Shift+D on the selected panels' distribution status, and a
// viewer PC's power-off chosen in the main view's "PC / Status Controlling"
// menu, carried to the distribution store and reported back by the stand-in
// distributor program. The operator's answers come from the prompt double,
// the menu's choice through the main view's popup seam.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../../ui/mainframe_fixture.h"
#include "manager/core/mainviewrules.h"
#include "manager/core/messagequeue.h"
#include "manager/timechart/core/timechartmodel.h"
#include "manager/timechart/ui/chartlists.h"
#include "manager/timechart/ui/timechartformview.h"
#include "manager/ui/panes.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"
#include "qvxdist/qvxdist.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/xdisplay.h"
#include "tests/support/xscreen.h"

namespace {

using prompt::Answer;
using namespace marvik::mainview;

class ChartCommands : public MainFrameTest {
protected:
    void PrepareData() override {
        const std::string etc = os::JoinPath(data, "Data/ETC");
        CreateFolderPath(etc);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
            QVXDB_HOST_DATA host{};
            std::snprintf(host.Name, sizeof host.Name, "Lobby %s", key);
            std::snprintf(host.HostKey, sizeof host.HostKey, "%s", key);
            QVXDB_InsertHost(h, -1, &host);
        }
        QVXDB_SaveHostTable(h, os::JoinPath(etc, "Hosts.csv").c_str());
        QVXDB_CloseHostTable(h);
    }
    void FrameOpened() override {
        view = frame->MainView();
        frame->TreeView()->SelectRoot();
    }
    void SetUp() override {
        MainFrameTest::SetUp();
        ASSERT_TRUE(store.Opened());
        ASSERT_EQ(frame->Chart()->GetRowCount(), 2);
        doc->Model().TabVisible = {1, 1, 1, 1, 1, 1, 1, 1};
        view->RebuildTabs();
    }
    void TearDown() override {
        CMarvikView::SetDialogs({});
        StopFerrow();
        MainFrameTest::TearDown();
    }

    CTimeChartFormView* ChartView() {
        return static_cast<CTimeChartFormView*>(frame->Chart()->Window());
    }
    timechart::CTimeChartModel& Model() { return frame->Chart()->ChartModel(); }
    CPanelStatus& Panel(const std::string& key) { return *doc->Model().FindPanel(key); }
    void ShowMode(int mode) {
        for (size_t i = 0; i < AllTabs().size(); ++i) {
            if (AllTabs()[i].mode == mode) {
                wxMouseEvent click(wxEVT_LEFT_DOWN);
                click.m_x = 1 + 157 * int(i) + 40;
                click.m_y = 10;
                click.SetEventObject(view->Tabs());
                view->Tabs()->GetEventHandler()->ProcessEvent(click);
            }
        }
        ASSERT_EQ(view->m_nViewMode, mode);
        guitest::Pump(100);
    }
    // A left click on a row of the panel-name list, as the mouse makes it.
    void ClickPanelRow(size_t row) {
        wxWindow* list = ChartView()->PanelList();
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent e(type);
            e.m_x = 90;
            e.m_y = timechart::kHeaderHeight + int(row) * timechart::kRowHeight + 20;
            e.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(e);
        }
        guitest::Pump(100);
    }
    // Ctrl+Shift+D typed on the chart.
    void PressCtrlShiftD() {
        wxWindow* list = ChartView()->ChartList();
        wxUIActionSimulator keys;
        keys.MouseMove(list->ClientToScreen(wxPoint(300, 10)));
        guitest::Pump(100);
        keys.Char('D', wxMOD_CONTROL | wxMOD_SHIFT);
        guitest::Pump(300);
    }
    void ClickButton(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(view->Button(id));
        view->Button(id)->GetEventHandler()->ProcessEvent(click);
    }
    // The menu's item of that label chosen, the items offered kept.
    void ChooseInMenus(const wxString& label) {
        CMarvikView::Dialogs dialogs;
        dialogs.choosePopupItem = [this, label](wxMenu& menu) {
            offered.clear();
            int chosen = wxID_NONE;
            for (wxMenuItem* item : menu.GetMenuItems()) {
                offered.push_back(item->GetItemLabel() + (item->IsEnabled() ? "" : " (greyed)"));
                if (item->GetItemLabel() == label) {
                    chosen = item->GetId();
                }
            }
            return chosen;
        };
        CMarvikView::SetDialogs(dialogs);
    }
    std::vector<QVXDIST_COMMAND_DATA> PushCommands() {
        std::vector<QVXDIST_COMMAND_DATA> records;
        QVXDIST_COMMAND_DATA r{};
        for (int i = 1; QVXDIST_EnumCommandData(0, i, &r); ++i) {
            records.push_back(r);
        }
        return records;
    }

    void StartFerrow(const std::string& script) {
        const std::string path = os::JoinPath(data, "ferrow-script.txt");
        testsupport::WriteFile(path, script);
        ASSERT_GT(
            os::SpawnProcess({testsupport::HelperPath("fake_ferrow"), "--script", path, "--log",
                              os::JoinPath(data, "ferrow.log"), "--lifetime-ms", "60000"}),
            0);
        ASSERT_TRUE(guitest::PumpUntil(
            [] { return os::FindWindowByClass(CMessageQueue::kFerrowClassName); }, 10000));
    }
    void StopFerrow() {
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0);
            guitest::PumpUntil(
                [] { return !os::FindWindowByClass(CMessageQueue::kFerrowClassName); }, 10000);
        }
    }

    bool storeFolder = CreateFolderPath(env.DefaultDataFolder()) == os::S_OK;
    fakes::ScopedStore store;
    CMarvikView* view = nullptr;
    std::vector<wxString> offered;
};

// The cases that press keys or move the pointer: one at a time among such suites.
class ChartCommandsWithInput : public ChartCommands {};

// Ctrl+Shift+D clears what the view mode shows of the selected panels after
// the operator's Yes; with nothing selected it asks nothing.
TEST_F(ChartCommandsWithInput, CtrlShiftDClearsTheSelectedPanelsStatusAfterYes) {
    ShowMode(VIEWMODE_DELIVERY_STATUS);
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CScheduleSection& s = Panel(key).Schedule;
        s.File = os::JoinPath(data, "Spring.lsch");
        s.Name = "Spring";
        s.State = SCHEDULE_STATE_REQUESTED;
        s.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_ERROR;
        s.Message = "Disk full";
    }
    // The frame selects the first row; a click below the rows clears it.
    Model().OnPanelListLeftDown(-1, false, false);
    ASSERT_EQ(Model().GetSelectedCount(), 0);
    PressCtrlShiftD();
    EXPECT_TRUE(prompt.Asked().empty()) << "nothing selected: no question";

    ClickPanelRow(0);
    ASSERT_EQ(Model().GetSelectedCount(), 1);
    const std::string first = Model().Rows().ItemAt(0)->HostKey;
    const std::string second = first == "10.0.0.1" ? "10.0.0.2" : "10.0.0.1";
    prompt.Push(Answer::No);
    PressCtrlShiftD();
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{544});
    EXPECT_EQ(Panel(first).Schedule.State, SCHEDULE_STATE_REQUESTED) << "No changes nothing";

    prompt.Push(Answer::Yes);
    PressCtrlShiftD();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{544, 544}));
    EXPECT_EQ(Panel(first).Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Panel(first).Schedule.Flags, 0);
    EXPECT_EQ(Panel(first).Schedule.Message, "");
    EXPECT_EQ(Panel(second).Schedule.Flags, DIST_FLAG_REQUESTED | DIST_FLAG_ERROR)
        << "not selected: kept";
    guitest::Pump(200);
    EXPECT_NE(guitest::SaveScreenshot(frame, "tc-ctrl-shift-d"), "");
}

// Ctrl+Shift+D asks its question with the keyboard focus in the panel tree
// and in the chart's panel-name list, under a window manager as a user has
// it.
TEST_F(ChartCommandsWithInput, CtrlShiftDAsksFromTheTreeAndThePanelList) {
    guitest::WindowManager windowManager;
    ASSERT_TRUE(windowManager.Ok());
    // The frame, shown before the window manager came, made the active window.
    const std::string caption = frame->GetTitle().utf8_string();
    unsigned long id = 0;
    ASSERT_TRUE(guitest::PumpUntil([&] {
        for (const guitest::ManagedWindow& window : guitest::StackedWindows()) {
            id = window.caption == caption ? window.id : id;
        }
        return id != 0;
    }));
    ASSERT_TRUE(testsupport::RunXdotool({"windowactivate", "--sync", std::to_string(id)}));
    ASSERT_TRUE(guitest::PumpUntil([&] { return guitest::FocusedWindow().caption == caption; }));
    ShowMode(VIEWMODE_DELIVERY_STATUS);
    ClickPanelRow(0);
    ASSERT_EQ(Model().GetSelectedCount(), 1);
    const struct {
        const char* name;
        wxWindow* control;
    } places[] = {{"panel tree", frame->TreeView()->Tree()},
                  {"panel-name list", ChartView()->PanelList()}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        place.control->SetFocus();
        guitest::Pump(100);
        ASSERT_TRUE(place.control->IsDescendant(wxWindow::FindFocus()));
        const size_t asked = prompt.Asked().size();
        prompt.Push(Answer::No);
        ASSERT_TRUE(testsupport::RunXdotool({"key", "ctrl+shift+d"}));
        EXPECT_TRUE(guitest::PumpUntil([&] { return prompt.Asked().size() == asked + 1; }, 3000));
        EXPECT_EQ(prompt.AskedIds().back(), 544);
    }
}

// The main view's power-off: the menu offers the control commands, the
// operator confirms, one command record waits in the store; a second
// power-off while it waits queues nothing; the distributor carries it out
// and the panel's control section is free again.
TEST_F(ChartCommands, APowerOffFromTheMenuReachesTheStoreAndComesBackDone) {
    ShowMode(VIEWMODE_STATUS_LIST);
    ClickPanelRow(0);
    const std::string key = Model().Rows().ItemAt(0)->HostKey;
    ASSERT_TRUE(view->Button(IDC_PANEL_CONTROL)->IsEnabled());

    ChooseInMenus("Turn off Viewer PC(&S)");
    prompt.Push(Answer::Yes);
    ClickButton(IDC_PANEL_CONTROL);
    ASSERT_TRUE(guitest::PumpUntil([&] { return !prompt.Asked().empty(); }, 5000));
    EXPECT_EQ(offered.size(), 9u);
    EXPECT_EQ(offered[1], "Turn off Viewer PC(&S)");
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{526});
    EXPECT_TRUE(guitest::PumpUntil([&] { return PushCommands().size() == 1; }));

    auto records = PushCommands();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(qvxdist::GetText(records[0].HostKey), key);
    EXPECT_EQ(records[0].CommandClass, 3u);
    EXPECT_EQ(records[0].Kind, 1u);
    EXPECT_EQ(records[0].Status, uint32_t(QVXDIST_STATUS_WAITING));
    EXPECT_EQ(Panel(key).ControlRequestId, records[0].Id);
    EXPECT_EQ(Panel(key).ControlState, COMMAND_STATE_RUNNING);
    EXPECT_EQ(Panel(key).ControlName, "Turn off the Viewer PC");

    // Asked again while the first waits: nothing more for that panel.
    prompt.Push(Answer::Yes);
    ClickButton(IDC_PANEL_CONTROL);
    ASSERT_TRUE(guitest::PumpUntil([&] { return prompt.Asked().size() == 2; }, 5000));
    guitest::PumpUntil([&] { return PushCommands().size() == 1u; });
    EXPECT_EQ(PushCommands().size(), 1u);

    // The distributor takes it and reports to the frame.
    StartFerrow("* SUCCESS\n");
    ASSERT_TRUE(guitest::PumpUntil([&] { return Panel(key).ControlRequestId == -1; }, 20000))
        << testsupport::ReadFile(os::JoinPath(data, "ferrow.log"));
    EXPECT_EQ(Panel(key).ControlState, COMMAND_STATE_NONE);
    EXPECT_EQ(Panel(key).ControlName, "") << "done: the running text goes";
    EXPECT_TRUE(PushCommands().empty()) << "ended entries are deleted";
    guitest::Pump(200);
    EXPECT_NE(guitest::SaveScreenshot(frame, "tc-power-off-done"), "");
}

}  // namespace
