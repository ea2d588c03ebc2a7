// A schedule's whole road from the time chart: assigned and confirmed
// through the chart's actions on the real document, package builder, queue
// and distribution store; carried out by the stand-in distributor program,
// whose reports reach the manager's window class and the document's status
// updates as the main frame hands them on; then sent again and cancelled
// while it waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "chart_fixture.h"
#include "manager/core/cancels.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewerfiles.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/confirmactions.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/progressrows.h"
#include "manager/timechart/core/statusexports.h"
#include "manager/timechart/core/statuslist.h"
#include "os/messages.h"
#include "os/process.h"
#include "os/wm_messages.h"
#include "tests/manager/core/package_fixture.h"

namespace tctest {
namespace {

using prompt::Answer;
using SteadyClock = std::chrono::steady_clock;

// "Assign Schedule" answered with the store's "Spring".
struct SpringChooser : ContentChoosers {
    std::string file;
    bool ChooseSchedule(std::string& name, std::string& chosen) override {
        name = "Spring";
        chosen = file;
        return true;
    }
    bool ChooseProgram(std::string&, std::string&) override { return false; }
    bool ChooseFile(const FileChoice&, std::string&) override { return false; }
};

// The settings dialogs answered OK with "now"; each call kept.
struct OkDialogs : TypeChoosingDialogs {
    std::vector<std::string> calls;
    bool DistributionSettings(int pull, int xml, CScheduleOptions&) override {
        calls.push_back("settings " + std::to_string(pull) + " " + std::to_string(xml));
        return true;
    }
    bool RedistributionSettings(int pull, int xml, CScheduleOptions&) override {
        calls.push_back("again " + std::to_string(pull) + " " + std::to_string(xml));
        return true;
    }
};

// The chart's watch passes routed to the actions, as the view routes them.
struct WatchRoute : IdleActions {
    DistributionActions* dist = nullptr;
    int pullPasses = 0;
    void TimerPanelWatch(bool pull) override {
        if (pull) {
            ++pullPasses;
            dist->OnTimerPanelWatchPull();
        } else {
            dist->OnTimerPanelWatch();
        }
    }
};

class EndToEnd : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            chart.AddPanelRow(it->get());
        }
        chart.SetWindow(&window);
        model.SetChartServices(&chart);
        chooser.file = schedule;
        ASSERT_TRUE(RegisterAsManagerWindow(manager, status));
    }
    void TearDown() override {
        StopFerrow();
        model.SetChartServices(nullptr);
        PackageFixture::TearDown();
    }

    // Starts the distributor program with its script and a log of its own
    // and waits for its window.
    void StartFerrow(const std::string& script, const std::vector<std::string>& more = {}) {
        log = data + "/ferrow" + std::to_string(++ferrows) + ".log";
        const std::string path = data + "/ferrow-script.txt";
        testsupport::WriteFile(path, script);
        std::vector<std::string> args = {testsupport::HelperPath("fake_ferrow"),
                                         "--script",
                                         path,
                                         "--log",
                                         log,
                                         "--lifetime-ms",
                                         "60000"};
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_GT(os::SpawnProcess(args), 0);
        ASSERT_TRUE(WaitFor([] { return os::FindWindowByClass(CMessageQueue::kFerrowClassName); }));
    }
    void StopFerrow() {
        if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
            os::PostMessageToClass(CMessageQueue::kFerrowClassName, os::WM_CLOSE, 0, 0);
            EXPECT_TRUE(
                WaitFor([] { return !os::FindWindowByClass(CMessageQueue::kFerrowClassName); }));
        }
    }
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = SteadyClock::now() + std::chrono::seconds(10);
        while (SteadyClock::now() < end && !done()) {
            usleep(20000);
        }
        return done();
    }
    // Handles the distributor's reports until done, then a little longer.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = SteadyClock::now() + std::chrono::seconds(20);
        while (SteadyClock::now() < end && !done()) {
            manager.Pump(50);
        }
        manager.Pump(300);
        return done();
    }

    void Select(std::initializer_list<const char*> keys) { SelectKeys(chart.Rows(), keys); }
    std::vector<std::string> SelectedKeys() { return tctest::SelectedKeys(chart.Rows()); }
    int Mask(int mode, std::initializer_list<const char*> keys) {
        main.mode = mode;
        Select(keys);
        return chart.GetEnabledFunctions();
    }
    // The texts of the panel's row in the delivery view and its marks.
    struct Row {
        std::vector<std::string> texts;
        std::vector<BitmapId> marks;
    };
    Row DeliveryRow(const std::string& key) {
        RecordingCanvas canvas;
        DrawItemDeliveryStatus(canvas, Rect{0, 40, 2000, 88}, Panel(key), clock.now, 60);
        Row row;
        for (const RecordingCanvas::Call& call : canvas.Calls()) {
            if (call.op == RecordingCanvas::Op::Text) {
                row.texts.push_back(call.text);
            } else if (call.op == RecordingCanvas::Op::Bitmap) {
                row.marks.push_back(call.bitmap);
            }
        }
        return row;
    }
    static bool HasTextStarting(const Row& row, const std::string& start) {
        return std::any_of(row.texts.begin(), row.texts.end(),
                           [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    }
    // The schedule sections as Schedule.csv holds them.
    std::pair<int, int> SavedStateAndFlags(const std::string& key) {
        CMarvikDocModel reread;
        reread.SetWorkFolder(work);
        EXPECT_TRUE(reread.LoadScheduleCsv());
        const CPanelStatus* p = reread.FindPanel(key);
        return p ? std::make_pair(p->Schedule.State, p->Schedule.Flags) : std::make_pair(-1, -1);
    }

    RecordingMain main;
    RecordingTimer timer;
    FakeViewers viewers;
    FixedClock clock;
    RecordingWindow window;
    OkDialogs dialogs;
    SpringChooser chooser;
    RecordingLauncher launcher;
    ModelDocumentOps ops{model};
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
    CDistributionStatus status{model};
    CDistributionCancels cancels{model};
    CPanelCommands commands{model, status};
    marvik::CPurge purge{model};
    AssignActions assign{chart, model, prompt, chooser};
    ConfirmActions confirm{chart, model, prompt, dialogs};
    DistributionActions dist{chart, model, prompt, dialogs, {cancels, commands, purge}, launcher};
    os::MessageEndpoint manager;
    std::string log;
    int ferrows = 0;
};

TEST_F(EndToEnd, AScheduleIsDeliveredFailsIsSentAgainAndCancelledWhileItWaits) {
    StartFerrow("@viewer-p ERROR Disk full\n* SUCCESS\n");

    // Assigned to a push and a pull panel from the schedule view.
    Select({"10.0.0.1", "@viewer-p"});
    assign.AssignSchedule();
    for (const char* key : {"10.0.0.1", "@viewer-p"}) {
        EXPECT_EQ(Panel(key)->Schedule.State, SCHEDULE_STATE_ASSIGNED) << key;
        EXPECT_EQ(SavedStateAndFlags(key), std::make_pair(SCHEDULE_STATE_ASSIGNED, 0)) << key;
    }
    EXPECT_EQ(Mask(VIEWMODE_SCHEDULE, {"10.0.0.1", "@viewer-p"}) & 0x7, 0x7);

    // Confirmed one terminal type at a time: the push panel first (the
    // type question narrows the selection), then the pull panel alone.
    dialogs.chosenType = 0;
    EXPECT_EQ(confirm.OnFixFile(), 1);
    EXPECT_EQ(SelectedKeys(), std::vector<std::string>{"10.0.0.1"});
    Select({"@viewer-p"});
    EXPECT_EQ(confirm.OnFixFile(), 1);
    EXPECT_EQ(dialogs.typeQuestions.size(), 1u) << "one type left: no question";
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"settings 0 0", "settings 1 0"}));
    EXPECT_TRUE(prompt.Asked().empty());

    // The distributor takes both packages and reports; the rows repaint.
    ASSERT_TRUE(PumpUntil([&] {
        return Panel("10.0.0.1")->Schedule.RequestId == -1 &&
               Panel("@viewer-p")->Schedule.RequestId == -1;
    })) << testsupport::ReadFile(log);
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.Flags, 0x0F);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Flags, 0x17);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Message, "Disk full");
    EXPECT_FALSE(window.rows.empty());
    EXPECT_TRUE(Reserves(0).empty() && Reserves(1).empty()) << "ended entries are deleted";
    EXPECT_EQ(SavedStateAndFlags("10.0.0.1"), std::make_pair(SCHEDULE_STATE_REQUESTED, 0x0F));
    EXPECT_EQ(SavedStateAndFlags("@viewer-p"), std::make_pair(SCHEDULE_STATE_REQUESTED, 0x17));

    // The delivery view: completed, and failed with its message.
    const Row delivered = DeliveryRow("10.0.0.1");
    EXPECT_TRUE(HasTextStarting(delivered, "Completed"))
        << ::testing::PrintToString(delivered.texts);
    const Row failed = DeliveryRow("@viewer-p");
    EXPECT_NE(std::find(failed.marks.begin(), failed.marks.end(), BitmapId::FailureSign),
              failed.marks.end());
    EXPECT_NE(std::find(failed.texts.begin(), failed.texts.end(), "Disk full"), failed.texts.end());
    EXPECT_TRUE(HasTextStarting(failed, "Distribution error"));

    // What the operator may do next: cancel the delivered confirmation;
    // cancel or send again the failed one.
    const int ok = Mask(VIEWMODE_DELIVERY_STATUS, {"10.0.0.1"});
    EXPECT_TRUE(ok & FUNC_CANCEL_CONFIRMATION);
    EXPECT_FALSE(ok & (FUNC_REDISTRIBUTE | FUNC_IN_PROGRESS));
    const int bad = Mask(VIEWMODE_DELIVERY_STATUS, {"@viewer-p"});
    EXPECT_TRUE(bad & FUNC_CANCEL_CONFIRMATION);
    EXPECT_TRUE(bad & FUNC_REDISTRIBUTE);

    // Sent again while its viewer does not come: both selected, the type
    // question keeps the pull panel; its package goes out once more.
    StopFerrow();
    StartFerrow("@viewer-p HOLD\n* SUCCESS\n");
    const std::string package = Panel("@viewer-p")->Schedule.PackageId;
    Select({"10.0.0.1", "@viewer-p"});
    dialogs.chosenType = 1;
    dist.RedistributeSchedule();
    EXPECT_EQ(SelectedKeys(), std::vector<std::string>{"@viewer-p"});
    EXPECT_EQ(dialogs.calls.back(), "again 1 0");
    ASSERT_NE(Panel("@viewer-p")->Schedule.RequestId, -1);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Flags, 0x03);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.PackageId, package);
    EXPECT_EQ(SavedStateAndFlags("@viewer-p"), std::make_pair(SCHEDULE_STATE_REQUESTED, 0x03));
    // The distributor hears of it and holds it.
    PumpUntil(
        [&] { return testsupport::ReadFile(log).find("received 1334") != std::string::npos; });
    ASSERT_EQ(Reserves(1).size(), 1u);
    EXPECT_EQ(Reserves(1)[0].Status, uint32_t(QVXDIST_STATUS_WAITING));
    EXPECT_EQ(DeliveryRow("@viewer-p").marks, std::vector<BitmapId>{BitmapId::Arrow});
    EXPECT_TRUE(Mask(VIEWMODE_DELIVERY_STATUS, {"@viewer-p"}) & FUNC_PULL_WAITING);

    // Cancelled while it waits: the distributor reports the cancel and the
    // schedule is assigned again, with nothing left in the store.
    prompt.Push(Answer::Yes);
    EXPECT_EQ(dist.OnCancelFile(), 1);
    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{503});
    ASSERT_TRUE(PumpUntil([&] { return Panel("@viewer-p")->Schedule.RequestId == -1; }))
        << testsupport::ReadFile(log);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Panel("@viewer-p")->Schedule.Flags, 0);
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_TRUE(Reserves(1).empty());
    EXPECT_EQ(SavedStateAndFlags("10.0.0.1"), std::make_pair(SCHEDULE_STATE_REQUESTED, 0x0F));
    EXPECT_EQ(SavedStateAndFlags("@viewer-p"), std::make_pair(SCHEDULE_STATE_ASSIGNED, 0));
    EXPECT_EQ(Mask(VIEWMODE_SCHEDULE, {"@viewer-p"}) & 0x7, 0x7) << "confirmable again";
}

// A watch tick asks the watched push panel; its answer comes back as a
// command report, after which the pull pass leaves one request waiting for
// the pull viewer's next access.
TEST_F(EndToEnd, AWatchTicksAnswerComesBackAndLeavesTheNextPullRequestWaiting) {
    StartFerrow("@viewer-p HOLD\n* SUCCESS\n");
    WatchRoute route;
    route.dist = &dist;
    chart.SetActions(&route);
    model.GeneralSettings.AutoWatch = 1;
    CPanelStatus* push = Panel("10.0.0.1");
    CPanelStatus* pull = Panel("@viewer-p");
    push->AutoWatch = pull->AutoWatch = 1;
    main.mode = VIEWMODE_STATUS_LIST;

    dist.OnTimerPanelWatch();
    EXPECT_NE(push->WatchRequestId, -1);
    EXPECT_EQ(pull->WatchRequestId, -1) << "the push tick leaves pull panels alone";
    EXPECT_EQ(Panel("10.0.0.2")->WatchRequestId, -1) << "not watched";
    EXPECT_GE(window.rowRepaints, 1);

    ASSERT_TRUE(PumpUntil([&] { return push->WatchRequestId == -1 && route.pullPasses > 0; }))
        << testsupport::ReadFile(log);
    EXPECT_EQ(push->WatchState, COMMAND_STATE_NONE);
    EXPECT_TRUE(Commands(0).empty()) << "the answered request is deleted";
    ASSERT_NE(pull->WatchRequestId, -1);
    ASSERT_EQ(Commands(1).size(), 1u);
    EXPECT_EQ(Commands(1)[0].Id, pull->WatchRequestId);
    EXPECT_EQ(Commands(1)[0].Status, uint32_t(QVXDIST_STATUS_WAITING));

    // The next tick asks the push panel again; the waiting pull request
    // stays the only one.
    dist.OnTimerPanelWatch();
    EXPECT_NE(push->WatchRequestId, -1);
    ASSERT_TRUE(PumpUntil([&] { return push->WatchRequestId == -1; }));
    EXPECT_EQ(Commands(1).size(), 1u);
    chart.SetActions(nullptr);
}

// The viewer's file version from the watch to what the operator sees: a
// status check with the version item on brings each viewer's answer, which
// the status list, its sort, the click text and the three reports show.
// With the item off nothing is asked; a plug-in panel without PANELSCHEDULE
// is never asked.
TEST_F(EndToEnd, TheViewersFileVersionReachesTheListTheSortTheClickAndTheReports) {
    const std::string fixtures = data + "/fixtures";
    const std::string viewerStatus = data + "/www/status";
    model.HttpdSettings.ViewerStatusFolder = viewerStatus;
    CreateFolderPath(fixtures + "/watch");
    testsupport::WriteFile(fixtures + "/watch/OnAirProgram.ini", "[On Air]\r\nProgram=Loop\r\n");
    const auto answer = [&](const std::string& key, const std::string& version) {
        CreateFolderPath(fixtures + "/watch/" + key);
        testsupport::WriteFile(fixtures + "/watch/" + key + "/FileVersion.ini",
                               "[Lumelle]\r\nFileVersion=" + version + "\r\n");
    };
    answer("10.0.0.1", "4.9.0.7");
    answer("@viewer-p", "5.2.0.1");
    answer("xml-1", "9.9.9.9");
    // The plug-in reports what plays but holds no PANELSCHEDULE; its request
    // is held so that what it asked for can be read in the store.
    model.SetCapabilityReader([](const CXmlPlugin* plugin) {
        XmlPluginCapabilities caps;
        caps.PlayingInfo = plugin != nullptr;
        return caps;
    });
    StartFerrow("xml-1 HOLD\n* SUCCESS\n",
                {"--results", fixtures, "--viewer-status", viewerStatus});
    CViewerFiles files{model};
    files.Attach(status);
    CPanelStatus* front = Panel("10.0.0.1");
    CPanelStatus* hall = Panel("@viewer-p");
    CPanelStatus* shelf = Panel("xml-1");
    main.mode = VIEWMODE_STATUS_LIST;

    Select({"10.0.0.1", "@viewer-p", "xml-1"});
    dist.OnControlPanelWatch();
    ASSERT_TRUE(PumpUntil([&] {
        return front->WatchRequestId == -1 && hall->WatchRequestId == -1 && Commands(0).size() == 1;
    })) << testsupport::ReadFile(log);
    EXPECT_EQ(front->FileVersion, "4.9.0.7");
    EXPECT_EQ(hall->FileVersion, "5.2.0.1");
    ASSERT_EQ(Commands(0).size(), 1u);
    EXPECT_EQ(Commands(0)[0].Id, shelf->WatchRequestId);
    EXPECT_EQ(Commands(0)[0].Kind, WATCH_ITEM_PROGRAM) << "no version asked of the plug-in";
    EXPECT_EQ(Panel("10.0.0.2")->FileVersion, "") << "not selected";

    // The list: the version in its column.
    const auto versionCell = [&](const CPanelStatus* p) {
        RecordingCanvas canvas;
        timechart::DrawItemStatusList(canvas, Rect{0, 40, 1370, 88}, p, chart.StatusSettings(),
                                      false, clock.now);
        std::vector<std::string> texts;
        for (const RecordingCanvas::Call& call : canvas.Texts()) {
            if (timechart::HitTestStatusColumn(call.rect.l) == 7) {
                texts.push_back(call.text);
            }
        }
        return texts;
    };
    EXPECT_EQ(versionCell(front), std::vector<std::string>{"4.9.0.7"});
    EXPECT_EQ(versionCell(hall), std::vector<std::string>{"5.2.0.1"});

    // The "File Version" header: the higher version first, unreported ones
    // after them.
    chart.OnChartHeaderLeftDown(900, 10, 0);
    std::vector<std::string> order;
    for (CPanelItem* item : chart.Rows().Items()) {
        order.push_back(item->HostKey);
    }
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
              (std::vector<std::string>{"@viewer-p", "10.0.0.1"}));

    // A click on the cell.
    const auto row = [&](const std::string& key) {
        return int(std::find(order.begin(), order.end(), key) - order.begin());
    };
    chart.OnChartClick(ChartPoint{row("@viewer-p"), 900, 900, 60});
    EXPECT_EQ(main.panes[kStatusPaneGroup], "[File version] 5.2.0.1");

    // The three reports.
    timechart::StatusExports exports(ops, viewers, model.GeneralSettings);
    const std::string xml = data + "/status.xml", html = data + "/status.htm",
                      csv = data + "/alert.csv";
    ASSERT_TRUE(exports.ExportPanelStatusXml(xml));
    ASSERT_TRUE(exports.ExportPanelStatusHtml(html));
    ASSERT_TRUE(exports.WritePanelAlertSummary(csv));
    for (const char* version : {"4.9.0.7", "5.2.0.1"}) {
        EXPECT_NE(
            testsupport::ReadFile(xml).find(std::string("<VERSION>") + version + "</VERSION>"),
            std::string::npos)
            << version;
        EXPECT_NE(testsupport::ReadFile(html).find(
                      std::string("<TD bgcolor='#c8ffc8' align='center' nowrap>") + version),
                  std::string::npos)
            << version;
        EXPECT_NE(testsupport::ReadFile(csv).find(std::string(",Loop,") + version + ",\r\n"),
                  std::string::npos)
            << version;
    }

    // Off: the next check asks for no version, the viewer sends none and the
    // column says so.
    model.GeneralSettings.RetrieveFileVersion = 0;
    Select({"10.0.0.1"});
    dist.OnControlPanelWatch();
    ASSERT_TRUE(PumpUntil([&] { return front->WatchRequestId == -1; }))
        << testsupport::ReadFile(log);
    EXPECT_EQ(front->OnAirProgram, "Loop");
    EXPECT_EQ(front->FileVersion, "");
    EXPECT_FALSE(os::PathExists(front->WatchFolder + "/1/FileVersion.ini"));
    EXPECT_TRUE(os::PathExists(front->WatchFolder + "/1/OnAirProgram.ini"));
    EXPECT_EQ(versionCell(front), std::vector<std::string>{"It is not set to retrieve"});
}

}  // namespace
}  // namespace tctest
