// Confirming assignments from the time chart, on the real document model,
// package builder, test plug-ins and distribution store: the terminal-type
// step, the questions and settings dialogs, the packages and records each
// batch leaves, the state files and Ferrow's notice.
#include "manager/timechart/core/confirmactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chart_fixture.h"
#include "endpoint/fake_program.h"
#include "os/fileio.h"
#include "tests/manager/core/package_fixture.h"

namespace tctest {
namespace {

using prompt::Answer;

// The folders directly below a folder, sorted.
std::vector<std::string> Folders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.is_directory()) {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct RecordingDialogs : TypeChoosingDialogs {
    bool ok = true;  // the settings dialogs' answer
    CScheduleOptions schedule;
    CInterruptOptions interrupt;
    std::vector<std::string> calls;
    bool DistributionSettings(int pull, int xml, CScheduleOptions& options) override {
        calls.push_back("schedule " + std::to_string(pull) + " " + std::to_string(xml));
        options = schedule;
        return ok;
    }
    bool PluginDistributionSettings(CScheduleOptions& options) override {
        calls.push_back("plugin");
        options.Timing = schedule.Timing;
        options.Merge = schedule.Merge;
        return ok;
    }
    bool InterruptSettings(int pull, int xml, CInterruptOptions& options) override {
        calls.push_back("interrupt " + std::to_string(pull) + " " + std::to_string(xml));
        options = interrupt;
        return ok;
    }
};

// Rows in the order of the document's panels: 10.0.0.1, 10.0.0.2 (push),
// @viewer-p (pull), xml-1 (xml kind), full-1 (full kind). Terminal types:
// 0 push, 1 pull, 2 xml kind, 3 full kind.
class ConfirmTest : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            chart.AddPanelRow(it->get());
        }
        chart.SetWindow(&window);
        ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName, CMessageQueue::FerrowCaption()));
    }

    void Select(std::initializer_list<const char*> keys) { SelectKeys(chart.Rows(), keys); }
    std::vector<std::string> SelectedKeys() { return tctest::SelectedKeys(chart.Rows()); }
    // Ferrow's notices so far, each with wParam 0.
    size_t Notices(size_t expected) {
        ferrow.WaitForCount(expected, 3000);
        for (const fakes::ReceivedRecord& r : ferrow.Received()) {
            EXPECT_EQ(r.wParam, 0u);
        }
        return ferrow.Count();
    }
    std::vector<std::string> PluginCalls() {
        std::vector<std::string> calls;
        for (const std::string& c : TextLines(PluginProgramFolder::Calls(fullFolder))) {
            if (c.rfind("OnScheduleAssign", 0) == 0) {
                calls.push_back(c);
            }
        }
        return calls;
    }
    // Runs the main view's "Confirm Distribution" in a view mode.
    void Confirm(int mode) {
        main.mode = mode;
        EXPECT_EQ(confirm.OnFixFile(), 1);
    }

    RecordingMain main;
    RecordingTimer timer;
    FakeViewers viewers;
    FixedClock clock;
    RecordingWindow window;
    RecordingDialogs dialogs;
    ModelDocumentOps ops{model};
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
    ConfirmActions confirm{chart, model, prompt, dialogs};
    fakes::FakeProgram ferrow;
};

TEST_F(ConfirmTest, ASchedulesPanelsShareOnePackagePerBatchAndFerrowHearsOnce) {
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
    }
    Select({"10.0.0.1", "10.0.0.2"});
    dialogs.schedule.Timing = 1;
    dialogs.schedule.Date = os::DateTime(2026, 4, 1);
    dialogs.schedule.Hour = 6;
    Confirm(VIEWMODE_SCHEDULE);

    EXPECT_TRUE(dialogs.typeQuestions.empty()) << "one type: no question";
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"schedule 0 0"}));
    EXPECT_TRUE(prompt.Asked().empty());
    EXPECT_EQ(Folders(work + "/schedule"), (std::vector<std::string>{Id(0)}));
    const auto reserves = Reserves(0);
    ASSERT_EQ(reserves.size(), 2u);
    EXPECT_EQ(TextAt(reserves[0], 636, 520), TextAt(reserves[1], 636, 520));
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        EXPECT_EQ(Panel(key)->Schedule.State, SCHEDULE_STATE_REQUESTED);
        EXPECT_EQ(Panel(key)->Schedule.PackageId, Id(0));
        EXPECT_EQ(Panel(key)->Schedule.DistributeDate, os::DateTime(2026, 4, 1, 6, 0, 0));
    }
    EXPECT_EQ(Notices(1), 1u);
    EXPECT_TRUE(os::IsRegularFile(work + "/Schedule.csv"));
    EXPECT_GE(main.buttons, 1);
    EXPECT_NE(
        testsupport::ReadFile(theLog().CurrentFilePath()).find("[User Event] FixScheduleFile()"),
        std::string::npos);

    // Everything requested now: 509, no dialog, nothing queued.
    Confirm(VIEWMODE_SCHEDULE);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{509}));
    EXPECT_EQ(dialogs.calls.size(), 1u);

    // The next batch builds its own package.
    Panel("10.0.0.1")->Schedule.Flags |= DIST_FLAG_FINISHED;
    CAssignments::RearmSchedule(Panel("10.0.0.1"));
    Confirm(VIEWMODE_SCHEDULE);
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.PackageId, Id(1));
    EXPECT_EQ(Panel("10.0.0.2")->Schedule.PackageId, Id(0)) << "requested: passed over";
    EXPECT_EQ(Reserves(0).size(), 3u);
}

TEST_F(ConfirmTest, TheTypeStepNarrowsTheSelectionAndCancelsChangeNothing) {
    for (const char* key : {"10.0.0.1", "10.0.0.2", "@viewer-p"}) {
        CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
    }
    Select({"10.0.0.1", "10.0.0.2", "@viewer-p"});

    // Cancel in "Target Panel Type": nothing changes, nothing is saved.
    Confirm(VIEWMODE_SCHEDULE);
    ASSERT_EQ(dialogs.typeQuestions.size(), 1u);
    EXPECT_EQ(dialogs.typeQuestions[0], (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(SelectedKeys().size(), 3u);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(os::PathExists(work + "/Schedule.csv"));

    // The pull kind chosen: the push panels leave the selection; the
    // settings dialog is for pull kind 1. Its Cancel saves the state file
    // and queues nothing, and Ferrow hears nothing.
    dialogs.chosenType = 1;
    dialogs.ok = false;
    Confirm(VIEWMODE_SCHEDULE);
    EXPECT_EQ(SelectedKeys(), (std::vector<std::string>{"@viewer-p"}));
    // The status bar counts what stays selected.
    EXPECT_EQ(main.panes[kStatusPaneCounts], "Number of panels 5 ( Select 1 )");
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"schedule 1 0"}));
    EXPECT_TRUE(os::IsRegularFile(work + "/Schedule.csv"));
    EXPECT_EQ(Panel("@viewer-p")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_TRUE(Reserves(1).empty());
    EXPECT_EQ(Notices(0), 0u);

    // Modes without a confirm only drop, repaint and update the buttons.
    const int buttons = main.buttons;
    Confirm(VIEWMODE_DELIVERY_STATUS);
    EXPECT_EQ(main.buttons, buttons + 1);
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.typeQuestions.size(), 2u);
}

TEST_F(ConfirmTest, AFullKindPlugInGetsTheSettingsTextInBothCallsAndNothingIsQueued) {
    const time_t at = os::DateTime(2024, 3, 2, 9, 5, 0).ToTimeT();
    os::SetClockForTest([at] { return os::Clock::from_time_t(at); });
    for (const char* key : {"10.0.0.1", "full-1"}) {
        CAssignments::AssignSchedule(Panel(key), "Spring", schedule);
    }
    Select({"10.0.0.1", "full-1"});
    dialogs.chosenType = 3;
    dialogs.schedule.Timing = 0;  // now
    dialogs.schedule.Merge = 0;
    Confirm(VIEWMODE_SCHEDULE);

    EXPECT_EQ(dialogs.typeQuestions[0], (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(SelectedKeys(), (std::vector<std::string>{"full-1"}));
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"plugin"}));
    const std::string text =
        "<YEAR>2024</YEAR><MONTH>3</MONTH><DAY>2</DAY><HOUR>9</HOUR><MINUTE>5</MINUTE>"
        "<ADDMODE>0</ADDMODE><DIFFCOPY>1</DIFFCOPY>";
    const std::vector<std::string> calls = PluginCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "OnScheduleAssignStart " + text);
    EXPECT_EQ(calls[1].rfind("OnScheduleAssigned " + text + " Till|full-1|", 0), 0u);
    EXPECT_EQ(calls[2], "OnScheduleAssignEnd " + text);
    EXPECT_EQ(Panel("full-1")->Schedule.State, SCHEDULE_STATE_REQUESTED);
    EXPECT_EQ(Panel("10.0.0.1")->Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_TRUE(Reserves(0).empty());
    EXPECT_EQ(Notices(0), 0u) << "the plug-in distributes by itself";
    EXPECT_TRUE(os::IsRegularFile(work + "/Schedule.csv"));
}

TEST_F(ConfirmTest, BreakInStopCommandsAskInsteadOfTheSettingsDialog) {
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignInterrupt(Panel(key), "Program stop command", "%PROGRAM_STOP%");
    }
    Select({"10.0.0.1", "10.0.0.2"});
    prompt.Push(Answer::No);
    Confirm(VIEWMODE_INTERRUPT);
    EXPECT_FALSE(os::PathExists(work + "/Interrupt.csv")) << "No saves nothing";
    EXPECT_EQ(Notices(0), 0u);

    prompt.Push(Answer::Yes);
    Confirm(VIEWMODE_INTERRUPT);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{513, 513}));
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(Commands(0).size(), 2u);
    EXPECT_TRUE(os::IsRegularFile(work + "/Interrupt.csv"));
    EXPECT_EQ(Notices(1), 1u);

    // A real program beside a stop command: the settings dialog, whose
    // settings the program's record carries; the stop command ignores them.
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        Panel(key)->ResetInterrupt();
    }
    CAssignments::AssignInterrupt(Panel("10.0.0.1"), "Breakin", breakIn);
    CAssignments::AssignInterrupt(Panel("10.0.0.2"), "Program stop command", "%PROGRAM_STOP%");
    dialogs.interrupt.Duration = 600;
    Confirm(VIEWMODE_INTERRUPT);
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"interrupt 0 0"}));
    EXPECT_EQ(prompt.AskedIds().size(), 2u);
    ASSERT_EQ(Interrupts(0).size(), 1u);
    EXPECT_EQ(Commands(0).size(), 3u);
    EXPECT_EQ(Notices(2), 2u);

    // A full-kind panel is a type of its own here; choosing it ends quietly.
    CAssignments::AssignInterrupt(Panel("full-1"), "Breakin", breakIn);
    CAssignments::AssignInterrupt(Panel("xml-1"), "Breakin", breakIn);
    Select({"xml-1", "full-1"});
    dialogs.chosenType = 3;
    ASSERT_EQ(dialogs.typeQuestions.size(), 0u);
    const size_t asked = prompt.Asked().size();
    Confirm(VIEWMODE_INTERRUPT);
    EXPECT_EQ(SelectedKeys(), (std::vector<std::string>{"full-1"}));
    EXPECT_EQ(prompt.Asked().size(), asked);
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(ConfirmTest, ScrollMessagesShareOneFolderAndStopCommandsAskTheirOwnQuestion) {
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignTelop(Panel(key), "Alert", telop);
    }
    Select({"10.0.0.1", "10.0.0.2"});
    prompt.Push(Answer::Yes);
    Confirm(VIEWMODE_TELOP);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{517}));
    ASSERT_EQ(Folders(work + "/telop"), (std::vector<std::string>{Id(0)}));
    EXPECT_EQ(testsupport::ReadFile(work + "/telop/" + Id(0) + "/Telop.tlp"), "scroll message");
    const auto records = Interrupts(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Panel("10.0.0.1")->Telop.PackageId, Panel("10.0.0.2")->Telop.PackageId);
    EXPECT_TRUE(os::IsRegularFile(work + "/Telop.csv"));
    EXPECT_EQ(Notices(1), 1u);

    // Both confirmed: 516.
    Confirm(VIEWMODE_TELOP);
    EXPECT_EQ(prompt.AskedIds().back(), 516);

    CAssignments::AssignTelop(Panel("@viewer-p"), "Scroll message stop command", "%TELOP_STOP%");
    Select({"@viewer-p"});
    prompt.Push(Answer::Yes);
    Confirm(VIEWMODE_TELOP);
    EXPECT_EQ(prompt.AskedIds().back(), 518);
    EXPECT_EQ(Commands(1).size(), 1u);
}

TEST_F(ConfirmTest, AFileGoneBeforeTheConfirmOrItsPackageQueuesNothingButFerrowIsTold) {
    // Deleted between assigning and confirming: the assignment is dropped,
    // 520, no question.
    const std::string gone = data + "/Updaters/gone.upd";
    testsupport::WriteFile(gone, "x");
    CAssignments::AssignUpdater(Panel("10.0.0.1"), "gone", gone, UPDATER_KIND_VIEWER_UPDATE);
    std::filesystem::remove(gone);
    Select({"10.0.0.1"});
    Confirm(VIEWMODE_UPDATER);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{520}));
    EXPECT_TRUE(Panel("10.0.0.1")->Updater.File.empty());

    // A scroll message whose file is gone when its package is made: the
    // sections are reset silently, nothing is queued, the state file is
    // written, and Ferrow is still told.
    const std::string vanishing = data + "/Telops/Vanishing.tlp";
    testsupport::WriteFile(vanishing, "x");
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignTelop(Panel(key), "Vanishing", vanishing);
    }
    std::filesystem::remove(vanishing);
    Select({"10.0.0.1", "10.0.0.2"});
    prompt.Push(Answer::Yes);
    confirm.FixTelopFile();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{520, 517}));
    EXPECT_TRUE(Interrupts(0).empty());
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        EXPECT_EQ(Panel(key)->Telop.Flags, 0);
    }
    EXPECT_TRUE(os::IsRegularFile(work + "/Telop.csv"));
    EXPECT_EQ(Notices(1), 1u);
}

}  // namespace
}  // namespace tctest
