// The function mask of the selection, the command routing and the terminal
// types of a confirmation.
#include "manager/core/panelstatus.h"
#include "pluginhost/xmlplugin.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {
namespace {

// What a panel adds when its watch and capture settings are off. Most masks below include it,
// whatever the view; the plug-in panels show when one or both bits are absent.
constexpr int kWatchOffCaptureOff = FUNC_AUTOWATCH_OFF | FUNC_CAPTURE_OFF;

TEST_F(ChartTest, MaskOfOneScheduleSection) {
    AddPanels(1);
    Select({0});
    struct Case {
        // Requested sections are told apart by flags on top of 0x03. Adding 0x04 gives 0x07, still
        // distributing, which allows nothing but the progress bit. Adding 0x08 gives 0x0B,
        // finished, which can only be cancelled. Adding 0x10 or 0x20, error or canceled, also
        // allows sending again.
        int state, flags;
        int mask;  // besides the watch and capture bits
    };
    const Case cases[] = {
        {SCHEDULE_STATE_NONE, 0, FUNC_ASSIGN},
        {SCHEDULE_STATE_ASSIGNED, 0, FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR},
        {SCHEDULE_STATE_REQUESTED, 0, FUNC_CANCEL_CONFIRMATION},
        {SCHEDULE_STATE_REQUESTED, 0x07, FUNC_IN_PROGRESS},
        {SCHEDULE_STATE_REQUESTED, 0x0B, FUNC_CANCEL_CONFIRMATION},
        {SCHEDULE_STATE_REQUESTED, 0x13, FUNC_CANCEL_CONFIRMATION | FUNC_REDISTRIBUTE},
        {SCHEDULE_STATE_REQUESTED, 0x23, FUNC_CANCEL_CONFIRMATION | FUNC_REDISTRIBUTE},
    };
    for (int mode : {VIEWMODE_SCHEDULE, VIEWMODE_DELIVERY_STATUS}) {
        main.mode = mode;
        for (const Case& c : cases) {
            Status(0).Schedule.State = c.state;
            Status(0).Schedule.Flags = c.flags;
            EXPECT_EQ(chart.GetEnabledFunctions(), c.mask | kWatchOffCaptureOff)
                << mode << " " << c.state << " " << c.flags;
        }
    }
    // The ordinary assigned panel of the main view: 0x147.
    Status(0).Schedule.State = SCHEDULE_STATE_ASSIGNED;
    Status(0).Schedule.Flags = 0;
    // Assign, confirm, clear, watch off and capture off are five bits, and 0x147 has exactly five
    // set. The bare number also notices a change to the values of the constants, which the
    // symbolic comparisons above would not.
    EXPECT_EQ(chart.GetEnabledFunctions(), 0x147);
    // Watch and capture on flip their bits; a pull panel that waits says so.
    Status(0).AutoWatch = 1;
    Status(0).CaptureScreen = 1;
    MakePull(0);
    Status(0).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(0).Schedule.Flags = 0x03;
    EXPECT_EQ(chart.GetEnabledFunctions(),
              FUNC_IN_PROGRESS | FUNC_PULL_WAITING | FUNC_AUTOWATCH_ON | FUNC_CAPTURE_ON);
    Select({});
    // The watch and capture bits come from the selected panels too, so without a selection nothing
    // is left.
    EXPECT_EQ(chart.GetEnabledFunctions(), 0);
}

TEST_F(ChartTest, MaskIsTheUnionOfTheSelectedPanels) {
    AddPanels(3);
    Status(0).Schedule.State = SCHEDULE_STATE_ASSIGNED;
    Status(1).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(1).Schedule.Flags = 0x0B;
    // The first panel brings assign, confirm and clear, the second, already finished, brings
    // cancelling. An enabled function therefore means that at least one selected panel allows it,
    // not that each does. The third panel is not selected and adds nothing.
    Select({0, 1});
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR |
                                               FUNC_CANCEL_CONFIRMATION | kWatchOffCaptureOff);
    EXPECT_EQ(chart.GetSelectedCount(), 2);
}

TEST_F(ChartTest, MaskOfBreakInAndScrollMessageSections) {
    AddPanels(2);
    main.mode = VIEWMODE_INTERRUPT;
    Status(0).Interrupt.File = "%PROGRAM_STOP%";
    Status(1).Interrupt.File = "/data/Programs/news.prg";
    Select({0});
    EXPECT_EQ(chart.GetEnabledFunctions(),
              FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR | FUNC_STOP_ASSIGNED | kWatchOffCaptureOff);
    Select({1});
    // The mask is cut down to the two bits that tell a stop command from content, so the other
    // functions do not matter here.
    EXPECT_EQ(chart.GetEnabledFunctions() & (FUNC_STOP_ASSIGNED | FUNC_CONTENT_ASSIGNED),
              FUNC_CONTENT_ASSIGNED);
    Select({0, 1});
    EXPECT_EQ(chart.GetEnabledFunctions() & (FUNC_STOP_ASSIGNED | FUNC_CONTENT_ASSIGNED),
              FUNC_STOP_ASSIGNED | FUNC_CONTENT_ASSIGNED);
    // The scroll message's stop command is its own.
    main.mode = VIEWMODE_TELOP;
    // The marker that means stop for a break-in program is taken as ordinary content in this
    // section.
    Status(0).Telop.File = "%PROGRAM_STOP%";
    Select({0});
    EXPECT_EQ(chart.GetEnabledFunctions() & (FUNC_STOP_ASSIGNED | FUNC_CONTENT_ASSIGNED),
              FUNC_CONTENT_ASSIGNED);
    // Confirmed: only cancelling once it ended, re-sending after an error.
    Status(0).Telop.Flags = 0x05;
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_IN_PROGRESS | kWatchOffCaptureOff);
    Status(0).Telop.Flags = 0x11;
    EXPECT_EQ(chart.GetEnabledFunctions(),
              FUNC_CANCEL_CONFIRMATION | FUNC_REDISTRIBUTE | kWatchOffCaptureOff);
    // A viewer update of kind 5 needs no file.
    main.mode = VIEWMODE_UPDATER;
    // The kind alone makes the update count as assigned, so it can be confirmed and cleared.
    // Neither the stop nor the content bit is set.
    Status(0).UpdaterKind = 5;
    EXPECT_EQ(chart.GetEnabledFunctions(),
              FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR | kWatchOffCaptureOff);
}

TEST_F(ChartTest, MaskOfPlugInPanels) {
    AddPanels(2);
    CFullPlugin full;
    CXmlPlugin xml;
    Status(0).FullPlugin = &full;
    Status(0).Schedule.State = SCHEDULE_STATE_REQUESTED;
    // With these flags an ordinary panel would also offer sending again, so the result below shows
    // that the full kind leaves it out.
    Status(0).Schedule.Flags = 0x13;
    Status(0).Interrupt.File = "/p.prg";
    Select({0});
    // A full-kind panel: schedules only, never re-sent, no watch bits.
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_CANCEL_CONFIRMATION);
    main.mode = VIEWMODE_INTERRUPT;
    // The panel does have a break-in file, so the 0 comes from the kind of plug-in and not from an
    // empty section.
    EXPECT_EQ(chart.GetEnabledFunctions(), 0);

    // An xml-kind panel by its declared functions.
    Status(1).XmlPlugin = &xml;
    Status(1).Interrupt.File = "/p.prg";
    Select({1});
    // The capabilities are looked up by the plug-in's address. With none declared even the
    // assigned file enables nothing; each one switched on below then adds only its own bits. The
    // view is still the break-in one set above.
    caps[&xml] = XmlPluginCapabilities{};
    EXPECT_EQ(chart.GetEnabledFunctions(), 0);
    caps[&xml].PanelStatus = true;
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_AUTOWATCH_OFF);
    caps[&xml].Program = true;
    caps[&xml].ScreenCapture = true;
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_ASSIGN | FUNC_CONFIRM | FUNC_CLEAR |
                                               FUNC_CONTENT_ASSIGNED | kWatchOffCaptureOff);
}

TEST_F(ChartTest, MaskOfTheStatusAndInformationViews) {
    AddPanels(2);
    MakePull(1);
    // These assignments would enable functions in the distribution views. They are set to show
    // that the three views below ignore them and give only the watch, capture and waiting bits.
    Status(0).Schedule.State = SCHEDULE_STATE_ASSIGNED;
    Status(0).Interrupt.Flags = 0x03;
    Status(1).WatchFlags = 0x03;
    Status(1).DataRequestState = COMMAND_STATE_RUNNING;
    Select({0, 1});
    main.mode = VIEWMODE_PANEL_INFO;
    EXPECT_EQ(chart.GetEnabledFunctions(), kWatchOffCaptureOff);
    main.mode = VIEWMODE_STATUS_LIST;
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_PULL_WAITING | kWatchOffCaptureOff);
    main.mode = VIEWMODE_PANEL_SCHEDULE;
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_PULL_WAITING | kWatchOffCaptureOff);
    // The watch flags still stand at 0x03, yet the waiting bit goes. In this view it follows the
    // data request alone.
    Status(1).DataRequestState = COMMAND_STATE_FINISHED;
    EXPECT_EQ(chart.GetEnabledFunctions(), kWatchOffCaptureOff);
}

TEST_F(ChartTest, CommandsRouteByViewMode) {
    AddPanels(1);
    chart.InitialUpdate();
    struct Case {
        int mode, command;
        const char* action;  // "" for none
    };
    const Case cases[] = {
        {VIEWMODE_SCHEDULE, ID_CLEAR_ASSIGNMENT, "ClearSchedule"},
        {VIEWMODE_DELIVERY_STATUS, ID_CLEAR_ASSIGNMENT, ""},
        {VIEWMODE_INTERRUPT, ID_CLEAR_ASSIGNMENT, "ClearProgram"},
        {VIEWMODE_TELOP, ID_CLEAR_ASSIGNMENT, "ClearTelop"},
        {VIEWMODE_UPDATER, ID_CLEAR_ASSIGNMENT, "ClearUpdater"},
        {VIEWMODE_PANEL_INFO, ID_CANCEL_DISTRIBUTION, ""},
        {VIEWMODE_SCHEDULE, ID_CANCEL_DISTRIBUTION, "CancelSchedule"},
        {VIEWMODE_UPDATER, ID_CANCEL_DISTRIBUTION, "CancelUpdater"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", command " << c.command);
        main.mode = c.mode;
        EXPECT_EQ(doc.Chart().GetViewMode(), c.mode);  // what the core sees
        actions.calls.clear();
        // The fake window and timer keep counting across the cases, so the values before the
        // command are noted and only the difference is checked.
        const int buttons = main.buttons, starts = timer.starts;
        chart.OnCommand(c.command);
        // An empty action string stands for an empty call list, so a command that has no meaning
        // in a view must reach no action at all.
        EXPECT_EQ(actions.calls,
                  *c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{})
            << c.mode << " " << c.command;
        // The buttons are refreshed and the timer started once per command, also in the cases
        // where no action is called.
        EXPECT_EQ(main.buttons - buttons, 1);
        EXPECT_EQ(timer.starts - starts, 1);
    }
    // The private messages reach the actions with their parameters.
    actions.calls.clear();
    chart.OnPrivateMessage(WM_FIX_FILE, 0, 0);
    chart.OnPrivateMessage(WM_PANEL_CONTROL, 3, 6);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"FixFile", "PanelControl 6 3"}));
}

TEST_F(ChartTest, AssignCommandsOnlyInTheirModes) {
    AddPanels(1);
    Select({0});
    main.mode = VIEWMODE_SCHEDULE;
    EXPECT_TRUE(chart.IsAssignEnabled(ID_ASSIGN_SCHEDULE));
    // An assign command needs both its own view and a selection. The panel stays selected here and
    // only the view is wrong; at the end the view is right and the selection empty.
    EXPECT_FALSE(chart.IsAssignEnabled(ID_ASSIGN_PROGRAM));
    main.mode = VIEWMODE_TELOP;
    EXPECT_TRUE(chart.IsAssignEnabled(ID_ASSIGN_TELOP));
    Select({});
    EXPECT_FALSE(chart.IsAssignEnabled(ID_ASSIGN_TELOP));
}

// Plays the operator in the dialog. The counts go both ways: they arrive as panels per type, and a
// type set to 0 on return is dropped from the selection. With -1 no index matches, so the counts
// are all cleared and false is returned, which the caller must treat as Cancel.
struct ScriptedDialogs : Dialogs {
    int chosen = -1;  // -1: Cancel
    // Filled only when the dialog is asked, so an empty list later proves that no question was
    // put.
    std::vector<int> seen;
    std::string message;
    bool SelectTerminalType(const std::string& text, std::vector<int>& counts) override {
        seen = counts;
        message = text;
        for (size_t i = 0; i < counts.size(); ++i) {
            if (int(i) != chosen) {
                counts[i] = 0;
            }
        }
        return chosen >= 0;
    }
    bool RedistributionSettings(int, int, CScheduleOptions&) override { return false; }
};

TEST_F(ChartTest, TerminalTypesNarrowTheSelection) {
    AddPanels(4);
    doc.BuiltInPlugins.Add(std::make_unique<CHttpPullStandardPlugin>());
    // The list takes ownership of the plug-in, so the panels get the pointer that is read back
    // from it. Positions in this list start at 1.
    CHttpPullStandardPlugin* listed = doc.BuiltInPlugins.GetAtOneBased(1);
    Status(1).PullPlugin = listed;
    Status(2).PullPlugin = listed;
    CXmlPlugin xml;  // not in the document's list: counts as no xml type
    Status(3).XmlPlugin = &xml;
    caps[&xml].Program = false;
    Select({0, 1, 2, 3});
    ASSERT_EQ(TerminalTypeCount(ops), 2);
    // Panel 0 is the one ordinary panel, and panels 1 and 2 share the listed plug-in. Panel 3 is
    // selected but appears in neither count, because its plug-in is not in the document's list.
    EXPECT_EQ(CountTerminalTypes(chart.Rows(), VIEWMODE_INTERRUPT, ops), (std::vector<int>{1, 2}));

    ScriptedDialogs dialogs;
    EXPECT_EQ(SelectTerminalType(chart.Rows(), VIEWMODE_INTERRUPT, ops, dialogs), -1);
    EXPECT_EQ(chart.GetSelectedCount(), 4);  // Cancel keeps the selection
    EXPECT_EQ(dialogs.message.substr(0, 29), "Distribution operation of pro");

    dialogs.chosen = 1;
    EXPECT_EQ(SelectTerminalType(chart.Rows(), VIEWMODE_INTERRUPT, ops, dialogs), 1);
    // Choosing type 1 leaves rows 1 and 2 selected. The narrowed selection stays in the chart's
    // rows, and the next call starts from it.
    EXPECT_EQ(chart.Rows().SelectedRows(), (std::vector<size_t>{1, 2}));
    // One type left: no question, the type at once.
    dialogs.seen.clear();
    EXPECT_EQ(SelectTerminalType(chart.Rows(), VIEWMODE_SCHEDULE, ops, dialogs), 1);
    EXPECT_TRUE(dialogs.seen.empty());
}

}  // namespace
}  // namespace tctest
