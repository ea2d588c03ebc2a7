// Cancelling, re-distributing, clearing, viewer commands, file retrievals,
// watch passes and editor starts from the time chart, on the real document
// model and request queue: which selected panels each action reaches, what
// reaches the distribution store and in which order, the operator's
// questions and Ferrow's notice.
#include "manager/timechart/core/distactions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chart_fixture.h"
#include "endpoint/fake_program.h"
#include "manager/core/cancels.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "pluginhost/xmlplugin.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/scriptedprompt.h"

namespace tctest {
namespace {

using prompt::Answer;

// A schedule confirmed and waiting in the store.
void Requested(CPanelStatus& p) {
    // Flags and RequestId stay as they were, so a test that needs them sets them itself. The path
    // is plain text here; no such file is created.
    p.Schedule.File = "/d/s.lsch";
    p.Schedule.Name = "Spring";
    p.Schedule.State = SCHEDULE_STATE_REQUESTED;
}

// Takes the section rather than the panel, so the same helper can fill the schedule, updater or
// other sections. State and Flags are not touched, which lets a test combine a file with whatever
// flags it wants to examine.
void Assigned(CDistSection& section, const std::string& file, const std::string& name) {
    section.File = file;
    section.Name = name;
}

// Adds the re-distribution settings dialog to the type question, which the base struct answers and
// records. With settingsOk left false the dialog counts as declined, so a test can check which
// kinds it was opened for without anything being queued after it.
struct RecordingDialogs : TypeChoosingDialogs {
    bool settingsOk = false;
    std::vector<std::pair<int, int>> settings;  // pull kind, xml kind
    bool RedistributionSettings(int pull, int xml, CScheduleOptions&) override {
        // Recorded before the answer is returned, so a declined dialog still leaves its pair, such
        // as {1, 0} for pull kind 1 and no xml kind.
        settings.emplace_back(pull, xml);
        return settingsOk;
    }
};

// Rows: 0 standard push, 1 pull, 2 full kind, 3 xml kind declaring the
// program, power-off and monitor commands and the panel status, 4 xml kind
// declaring nothing.
class DistTest : public ChartTest {
protected:
    // Gives each row its kind before the test body runs. The rows and the document belong to the
    // base class, while the plug-ins and the prompt they point to are members of this class; those
    // are already constructed when this body starts.
    DistTest() {
        AddPanels(5);
        MakePull(1);
        Status(2).FullPlugin = &full;
        Status(3).XmlPlugin = &xmlWith;
        Status(4).XmlPlugin = &xmlWithout;
        // Neither xml plug-in gets a program-control capability; the pause cases in the tests
        // below depend on that.
        caps[&xmlWith].Program = true;
        caps[&xmlWith].PowerOff = true;
        caps[&xmlWith].PanelControl = true;
        caps[&xmlWith].PanelStatus = true;
        // An explicit entry with default values, so row 4 has capabilities on record that declare
        // nothing, rather than no entry at all.
        caps[&xmlWithout] = XmlPluginCapabilities{};
        doc.SetPrompt(&prompt);
        // The distribution store lives in the (test's) data folder.

        // What reaches the store, in order: the call and the identifiers or
        // the records' host keys.
        CMessageQueue::DistApi api = CMessageQueue::StoreApi();
        // Wraps a cancel call so that it writes one line per call with the identifiers in array
        // order, then passes on to the real function. Identifiers 32 and 33 cancelled together
        // give "CancelCommand 32 33", while two separate calls would give two lines. Calls with n
        // of 0 are passed on unrecorded, so an empty side does not show up in the expected lists.
        // The side itself is not recorded.
        const auto ids = [this](const char* name, auto real) {
            return [this, name, real](int side, int32_t* id, int n) {
                if (n == 0) {
                    return real(side, id, n);
                }
                std::string line = name;
                for (int i = 0; i < n; ++i) {
                    line += " " + std::to_string(id[i]);
                }
                store.push_back(line);
                return real(side, id, n);
            };
        };
        // The current function is handed to the wrapper before the assignment replaces it, so the
        // wrapper calls the real store and not itself.
        api.CancelReserveArray = ids("CancelReserve", api.CancelReserveArray);
        api.CancelInterruptArray = ids("CancelInterrupt", api.CancelInterruptArray);
        api.CancelCommandArray = ids("CancelCommand", api.CancelCommandArray);
        // Kept before the entry is overwritten; reading api.AddCommandArray inside the new
        // lambda's place would otherwise lose the real function.
        auto addCommand = api.AddCommandArray;
        // Unlike the cancel wrappers this writes one line per record, not per call. Each record is
        // also copied into sentCommands before the real call, so tests can check its fields
        // afterwards.
        api.AddCommandArray = [this, addCommand](int side, QVXDIST_COMMAND_DATA* r, int n) {
            for (int i = 0; i < n; ++i) {
                store.push_back(std::string("AddCommand ") + r[i].HostKey);
                sentCommands.push_back(r[i]);
            }
            return addCommand(side, r, n);
        };
        // Installed after all four entries are replaced. The wrappers use store and sentCommands
        // through this, which works because members are constructed before the constructor body
        // runs.
        doc.RequestQueue.SetDistApi(api);
    }
    // The document belongs to the base class and outlives the prompt member, so its pointer is
    // cleared before the prompt is destroyed.
    ~DistTest() override { doc.SetPrompt(nullptr); }

    // Ferrow's notices so far (each waits briefly for the last one).
    size_t Notices(size_t expected) {
        ferrow.WaitForCount(expected, 2000);
        return ferrow.Count();
    }
    // Called only by tests that count notices. The ASSERT leaves this helper but not the calling
    // test, so after a failed start the test goes on and its notice counts fail as well.
    void StartFerrow() {
        ASSERT_TRUE(ferrow.Start(CMessageQueue::kFerrowClassName, CMessageQueue::FerrowCaption()));
    }

    // The distribution store in the test's data folder.
    bool storeFolder = CreateFolderPath(env.DefaultDataFolder()) == os::S_OK;
    // Must stay below storeFolder: members are initialised in declaration order, so the folder has
    // to be created before the store is set up in it.
    fakes::ScopedStore distStore;
    CFullPlugin full;
    CXmlPlugin xmlWith, xmlWithout;
    testsupport::ScriptedPrompt prompt;
    RecordingDialogs dialogs;
    RecordingLauncher launcher;
    CDistributionStatus status{doc};
    CDistributionCancels cancels{doc};
    // Takes status by reference or value at construction, so status has to be declared above it.
    CPanelCommands commands{doc, status};
    marvik::CPurge purge{doc};
    // The object under test, declared after everything passed to it. The actions share one
    // document with the cancels, commands and purge, so a test can set a panel's fields directly
    // and see the result of an action in the same place.
    DistributionActions dist{chart, doc, prompt, dialogs, {cancels, commands, purge}, launcher};
    std::vector<std::string> store;
    std::vector<QVXDIST_COMMAND_DATA> sentCommands;
    fakes::FakeProgram ferrow;
};

// Covers the two actions that take back a confirmation locally, for schedules and for updaters.
// What decides is whether the distribution has ended: one that is waiting or running keeps its
// state and flags.
TEST_F(DistTest, CancellingAConfirmationClearsOnlyWhatEnded) {
    Select({});
    dist.CancelScheduleDistribution();
    EXPECT_TRUE(prompt.Asked().empty()) << "nothing selected: no question";

    // Entry i is applied to row i, so the cases also run across a push, a pull, a full-kind and an
    // xml-kind panel. The first two differ only in flag 0x10: 0x13 goes back to state 1 with flags
    // 0, while 0x03 keeps state 2 and flags 3.
    struct Case {
        int state, flags;
        int wantState, wantFlags;
    } cases[] = {
        {2, 0x13, 1, 0},  // ended in an error: assigned again, status gone
        {2, 0x03, 2, 3},  // confirmed, not started: kept
        {2, 0x07, 2, 7},  // communicating: kept
        {1, 0x00, 1, 0},  // never confirmed
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Status(i).Schedule.File = dir.Path() + "/Spring.lsch";
        Status(i).Schedule.State = cases[i].state;
        Status(i).Schedule.Flags = cases[i].flags;
    }
    Select({0, 1, 2, 3});
    // Row 0 is the one a Yes would change, so it is the row that shows that No has no effect. One
    // question covers the four selected panels, which is why 1171 appears once per call.
    prompt.Push(Answer::No);
    dist.CancelScheduleDistribution();
    EXPECT_EQ(Status(0).Schedule.State, 2) << "No changes nothing";
    prompt.Push(Answer::Yes);
    dist.CancelScheduleDistribution();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{1171, 1171}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Status(i).Schedule.State, cases[i].wantState) << i;
        EXPECT_EQ(Status(i).Schedule.Flags, cases[i].wantFlags) << i;
    }
    // This action has written the state file by the time it returns; ClearDistributionStatus,
    // tested further down, has not.
    EXPECT_TRUE(os::PathExists(doc.WorkFolder() + "/Schedule.csv"));

    // A finished panel-attributes update loses its file and name; a finished
    // viewer update keeps them; a confirmed one that has not ended stays.
    Assigned(Status(0).Updater, "/d/PanelAttributes.ini", "PanelAttributes.ini");
    // Rows 0 and 1 have the same flags, 0x09, so the flags cannot explain the different results:
    // kind 5 loses its file and name, kind 1 keeps its name and has its flags set to 0.
    Status(0).UpdaterKind = 5;
    Status(0).Updater.Flags = 0x09;
    Assigned(Status(1).Updater, "/d/v.upd", "v.upd");
    Status(1).UpdaterKind = 1;
    Status(1).Updater.Flags = 0x09;
    Assigned(Status(3).Updater, "/d/w.upd", "w.upd");
    // Only 0x01 is set, without the 0x08 of the two finished updates, so this row must come out
    // unchanged.
    Status(3).Updater.Flags = 0x01;
    prompt.Push(Answer::Yes);
    dist.CancelUpdaterDistribution();
    EXPECT_EQ(prompt.AskedIds().back(), 1174);
    // Joining the two strings checks in one step that both are empty.
    EXPECT_EQ(Status(0).Updater.File + Status(0).Updater.Name, "");
    EXPECT_EQ(Status(1).Updater.Name, "v.upd");
    EXPECT_EQ(Status(1).Updater.Flags, 0);
    EXPECT_EQ(Status(3).Updater.Flags, 1);
    EXPECT_TRUE(store.empty()) << "nothing is sent to the store";
}

TEST_F(DistTest, CancelFileCancelsTheViewModesWaitingEntriesAndAlwaysTellsFerrow) {
    StartFerrow();
    // The numbers tell the sections apart in the recorded lines: 11 to 13 are schedules, 21 to 24
    // interrupts, 31 to 33 watch and control requests, 41 a data request. An identifier turning up
    // under the wrong mode is therefore visible at once.
    Status(0).Schedule.RequestId = 11;
    Status(1).Schedule.RequestId = 12;
    Requested(Status(2));
    Status(2).Schedule.RequestId = 13;
    Status(0).Interrupt.RequestId = 21;
    // The stop name in File makes this entry a command in the store, so 22 is expected under
    // CancelCommand while 21, which has no such name, goes through CancelInterrupt.
    Status(1).Interrupt.File = "%PROGRAM_STOP%";
    Status(1).Interrupt.RequestId = 22;
    Status(2).Interrupt.RequestId = 23;  // full kind: passed over
    Status(4).Interrupt.RequestId = 24;  // xml kind without PROGRAM: passed over
    Status(0).WatchRequestId = 31;       // push: passed over in modes 4 and 5
    Status(1).WatchRequestId = 32;
    Status(1).ControlRequestId = 33;
    Status(0).DataRequestId = 41;
    Select({0, 1, 2, 3, 4});

    // The notices column is a running total. It rises from 3 to 4 in the panel-schedule mode
    // although nothing reaches the store, and stays at 4 in the panel-info mode, where no question
    // is asked and the data request 41 is left alone.
    struct Case {
        int mode;
        int question;  // 0 none asked
        std::vector<std::string> store;
        size_t notices;
    } cases[] = {
        // Pull side first, then push; interrupts before commands.
        {VIEWMODE_SCHEDULE, 503, {"CancelReserve 12", "CancelReserve 11"}, 1},
        {VIEWMODE_INTERRUPT, 503, {"CancelInterrupt 21", "CancelCommand 22"}, 2},
        {VIEWMODE_STATUS_LIST, 504, {"CancelCommand 32 33"}, 3},
        {VIEWMODE_PANEL_SCHEDULE, 504, {}, 4},  // only the push panel waits
        {VIEWMODE_PANEL_INFO, 0, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        main.mode = c.mode;
        store.clear();
        // The prompt keeps its questions over the whole loop, so the number asked in this pass is
        // measured against this starting value.
        const size_t asked = prompt.Asked().size();
        const int buttons = main.buttons;
        if (c.question) {
            prompt.Push(Answer::Yes);
        }
        EXPECT_EQ(dist.OnCancelFile(), 1);
        // An ASSERT because the next check reads the last question, which has to exist.
        ASSERT_EQ(prompt.Asked().size(), asked + (c.question ? 1 : 0));
        if (c.question) {
            EXPECT_EQ(prompt.Asked().back().stringId, c.question);
        }
        EXPECT_EQ(store, c.store);
        EXPECT_EQ(Notices(c.notices), c.notices);
        EXPECT_EQ(main.buttons, buttons + 1) << "buttons updated in every mode";
    }
    // The full-kind panel's schedule was cleared at once, through its plug-in.
    EXPECT_EQ(Status(2).Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Status(2).Schedule.RequestId, -1);

    // Declining still flushes and notifies.
    main.mode = VIEWMODE_SCHEDULE;
    // The total goes from 4 to 5, so the notice does not depend on the answer or on anything
    // having been cancelled.
    prompt.Push(Answer::No);
    dist.OnCancelFile();
    EXPECT_EQ(Notices(5), 5u);
}

// The first two cancels only send the request to the store and leave the panels requested. From
// the third on the operator can give up waiting, panel by panel.
TEST_F(DistTest, TheThirdCancelAsksAndForcesPerPanel) {
    for (size_t row : {0, 3}) {
        Requested(Status(row));
        Status(row).Schedule.Flags = 0x03;
        // Rows 0 and 3 get identifiers 50 and 53, which appear together in one call because both
        // are handled on the same side.
        Status(row).Schedule.RequestId = int(50 + row);
    }
    Select({0, 3});
    for (int attempt = 0; attempt < 2; ++attempt) {
        prompt.Push(Answer::Yes);
        dist.OnCancelFile();
    }
    EXPECT_EQ(store, (std::vector<std::string>{"CancelReserve 50 53", "CancelReserve 50 53"}));
    EXPECT_EQ(Status(0).Schedule.State, SCHEDULE_STATE_REQUESTED);

    // Third attempt: one question per panel; OK forces, Cancel keeps.
    for (Answer a : {Answer::Yes, Answer::Ok, Answer::Cancel}) {
        // The answers are used in order: Yes for the usual question 503, Ok for row 0's question
        // 595 and Cancel for row 3's. Row 0 then loses its identifier, and row 3 keeps 53.
        prompt.Push(a);
    }
    dist.OnCancelFile();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{503, 503, 503, 595, 595}));
    EXPECT_EQ(Status(0).Schedule.State, SCHEDULE_STATE_ASSIGNED) << "shows as assigned";
    EXPECT_EQ(Status(0).Schedule.RequestId, -1);
    EXPECT_EQ(Status(3).Schedule.RequestId, 53);
}

TEST_F(DistTest, RedistributionQueuesOnlyFailedPanelsOfOneType) {
    main.mode = VIEWMODE_INTERRUPT;
    // Stop commands whose distribution failed and succeeded.
    Status(0).Interrupt.File = "%PROGRAM_STOP%";
    // The failed 0x19 and the successful 0x09 differ only in 0x10, the bit that makes a panel
    // eligible for re-distribution.
    Status(0).Interrupt.Flags = 0x19;
    Status(3).Interrupt.File = "%PROGRAM_STOP%";
    Status(3).Interrupt.Flags = 0x09;
    Select({0, 3});
    // Without a failed panel: 540 and nothing else.
    Select({3});
    dist.RedistributeProgram();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{540}));

    // Standard and xml kind (not in the document's lists: type 0 as well):
    // one type, no type question.
    Select({0, 2, 3});
    // After No the selection is still narrowed to rows 0 and 3. Row 3 stays although its
    // distribution succeeded: the narrowing goes by panel type, and success is only considered
    // when queueing.
    prompt.Push(Answer::No);
    dist.RedistributeProgram();
    EXPECT_TRUE(dialogs.typeQuestions.empty());
    EXPECT_EQ(chart.Rows().SelectedRows(), (std::vector<size_t>{0, 3}))
        << "the full-kind panel is deselected, also after No";
    EXPECT_TRUE(store.empty());

    prompt.Push(Answer::Yes);
    dist.RedistributeProgram();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{540, 541, 541}));
    // Only host00 is queued, although both rows are selected, because row 3 carries no error.
    EXPECT_EQ(store, (std::vector<std::string>{"AddCommand host00"}))
        << "the stop name again, as a command";
    // Masking leaves the other bits out of the check: the panel must be requested again and its
    // old error must be gone.
    EXPECT_EQ(Status(0).Interrupt.Flags & (DIST_FLAG_REQUESTED | DIST_FLAG_ERROR),
              DIST_FLAG_REQUESTED);
    EXPECT_EQ(Status(3).Interrupt.Flags, 0x09);

    // Two types present: the operator chooses; Cancel ends it.
    doc.BuiltInPlugins.Add(std::make_unique<CHttpPullStandardPlugin>());
    // Being in the document's list is what gives row 1 a type of its own; without this it would
    // count as type 0 and there would be no question.
    Status(1).PullPlugin = doc.BuiltInPlugins.GetAtOneBased(1);
    Status(1).Schedule.Flags = 0x19;
    Status(0).Schedule.Flags = 0x19;
    main.mode = VIEWMODE_DELIVERY_STATUS;
    Select({0, 1, 2});
    dist.RedistributeSchedule();
    ASSERT_EQ(dialogs.typeQuestions.size(), 1u);
    // One count per type: row 0 under type 0 and row 1 under type 1. The selected full-kind row 2
    // is not counted.
    EXPECT_EQ(dialogs.typeQuestions[0], (std::vector<int>{1, 1}));
    EXPECT_TRUE(dialogs.settings.empty());
    // The pull type chosen: the settings dialog gets the pull kind 1.
    dialogs.chosenType = 1;
    dist.RedistributeSchedule();
    EXPECT_EQ(chart.Rows().SelectedRows(), (std::vector<size_t>{1}));
    EXPECT_EQ(dialogs.settings, (std::vector<std::pair<int, int>>{{1, 0}}));
}

// Clearing goes further than cancelling: it resets the panel without waiting for the store and
// whether or not the distribution has ended. Which fields are reset depends on the view mode, so
// one selection is cleared in three modes in turn.
TEST_F(DistTest, ClearingTheStatusCancelsThenResetsAtOnce) {
    StartFerrow();
    Select({});
    dist.ClearDistributionStatus();
    EXPECT_TRUE(prompt.Asked().empty());

    Requested(Status(0));
    Status(0).Schedule.RequestId = 61;
    // The same flags 0x03 that CancelScheduleDistribution leaves alone; here they must end up 0.
    Status(0).Schedule.Flags = 0x03;
    Status(1).WatchRequestId = 62;
    Status(1).WatchState = COMMAND_STATE_RUNNING;
    Status(1).LogRequestState = 1;
    Status(1).ControlRequestId = 63;
    Select({0, 1});

    main.mode = VIEWMODE_PANEL_INFO;
    prompt.Push(Answer::Yes);
    dist.ClearDistributionStatus();
    EXPECT_EQ(Status(0).Schedule.RequestId, 61) << "mode 3 resets nothing";
    EXPECT_EQ(Notices(1), 1u);

    main.mode = VIEWMODE_STATUS_LIST;
    prompt.Push(Answer::Yes);
    dist.ClearDistributionStatus();
    // The store list is not emptied between the modes, so this exact match also shows that the
    // panel-info pass before it sent nothing.
    EXPECT_EQ(store, (std::vector<std::string>{"CancelCommand 62 63"}));
    EXPECT_EQ(Status(1).WatchRequestId, -1);
    EXPECT_EQ(Status(1).WatchState, 0);
    EXPECT_EQ(Status(1).LogRequestState, 0);
    EXPECT_EQ(Status(1).ControlRequestId, -1);

    main.mode = VIEWMODE_DELIVERY_STATUS;
    prompt.Push(Answer::Yes);
    dist.ClearDistributionStatus();
    EXPECT_EQ(Status(0).Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Status(0).Schedule.RequestId, -1);
    EXPECT_EQ(Status(0).Schedule.Flags, 0);
    EXPECT_FALSE(os::PathExists(doc.WorkFolder() + "/Schedule.csv")) << "saved later";
    // One notice for each of the three clears that were answered with Yes, including the one that
    // reset nothing.
    EXPECT_EQ(Notices(3), 3u);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{544, 544, 544}));
}

TEST_F(DistTest, PanelControlQueuesTheCommandTableForThePanelsThatTakeIt) {
    Select({0, 3, 4});
    // The first group of values is the input, the rest is what must arrive: the hosts, the
    // record's kind, value and text, and the name shown for the panel. An input source travels in
    // the text, not in the value: input 12 gives value 0 and the text "input 12".
    struct Case {
        int code, input;
        std::vector<std::string> hosts;  // panels that got the command
        uint32_t kind, value;
        const char* text;
        const char* shown;
    } cases[] = {
        {PANEL_CONTROL_PC_OFF, 0, {"host00", "host03"}, 1, 0, "", "Turn off the Viewer PC"},
        {PANEL_CONTROL_INPUT,
         1001,
         {"host00", "host03"},
         3,
         0,
         "input TV1",
         "Switch video input source (TV)"},
        {PANEL_CONTROL_INPUT,
         12,
         {"host00", "host03"},
         3,
         0,
         "input 12",
         "Switch video input source (12)"},
        // Pause and restart reach an xml kind whatever its PROGRAMCONTROL.
        {PANEL_CONTROL_PAUSE, 0, {"host00", "host03", "host04"}, 5, 1, "", "Pause program"},
        // The clock only for a terminal that can be watched.
        {PANEL_CONTROL_SET_CLOCK, 0, {"host00", "host03"}, 6, 0, "", "System time adjustment"},
    };
    for (const Case& c : cases) {
        // Combines code and input so that the two input-source cases can be told apart in a
        // failure message.
        SCOPED_TRACE(c.code * 10000 + c.input);
        for (size_t row : {0, 3, 4}) {
            // A command still waiting from the previous case can keep the next one from being
            // queued, as the repeated power-off below shows, so every case starts with the control
            // fields reset.
            Status(row).ResetControl();
        }
        sentCommands.clear();
        prompt.Push(Answer::Yes);
        EXPECT_EQ(dist.OnPanelControl(c.input, c.code), 1);
        std::vector<std::string> hosts;
        for (const QVXDIST_COMMAND_DATA& r : sentCommands) {
            hosts.push_back(r.HostKey);
            EXPECT_EQ(r.CommandClass, 3u);
            EXPECT_EQ(r.Kind, c.kind);
            EXPECT_EQ(r.Value, c.value);
            EXPECT_STREQ(r.CommandText, c.text);
        }
        // Sorted because the order in which panels are queued is not what is being checked here.
        std::sort(hosts.begin(), hosts.end());
        EXPECT_EQ(hosts, c.hosts);
        EXPECT_EQ(Status(0).ControlName, c.shown);
    }

    // Codes without a handler do nothing and ask nothing.
    const size_t asked = prompt.Asked().size();
    for (long code : {0L, 10L, 13L, 99L, -1L}) {
        EXPECT_EQ(dist.OnPanelControl(0, code), 1);
    }
    EXPECT_EQ(prompt.Asked().size(), asked);

    // A second power-off while the first waits queues nothing for the panel.
    for (size_t row : {0, 3, 4}) {
        Status(row).ResetControl();
    }
    sentCommands.clear();
    prompt.Push(Answer::Yes);
    dist.OnControlPCOff();
    prompt.Push(Answer::Yes);
    dist.OnControlPCOff();
    // Four records would mean that the second power-off was queued again; row 4 gets none either
    // time since its plug-in declares no power-off.
    EXPECT_EQ(sentCommands.size(), 2u) << "one each for host00 and host03";

    // No: nothing queued, nothing repainted.
    const int repaints = window.rowRepaints;
    prompt.Push(Answer::No);
    dist.OnControlPanelOn();
    EXPECT_EQ(window.rowRepaints, repaints);
}

TEST_F(DistTest, PowerOnRefusesPullPanelsWithOneMessage) {
    // Takes row 4 out of the xml kind so that it becomes an ordinary pull panel. Two refused
    // panels are needed to show that message 525 comes once and not once per panel.
    Status(4).XmlPlugin = nullptr;
    MakePull(4);
    Select({0, 1, 4});  // push, pull, pull
    // Two answers are needed: Yes to the question 560, then Ok to the message 525. The push panel
    // is served even though the others are refused.
    prompt.Push(Answer::Yes);
    prompt.Push(Answer::Ok);
    dist.OnControlPCOn();
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{560, 525}));
    ASSERT_EQ(sentCommands.size(), 1u);
    EXPECT_STREQ(sentCommands[0].HostKey, "host00");
}

// The check is true as soon as one selected panel qualifies: rows 3 and 4 cannot retrieve files,
// but rows 3 and 0 together can. It is looser than the actions themselves, which sort out the
// remaining panels when they queue.
TEST_F(DistTest, CanSendPanelCommandFollowsTheSelectionsKinds) {
    const auto can = [&](std::initializer_list<size_t> rows, int code) {
        Select(rows);
        return dist.CanSendPanelCommand(code);
    };
    EXPECT_FALSE(can({}, PANEL_CONTROL_PC_ON));
    EXPECT_TRUE(can({1}, PANEL_CONTROL_PC_ON)) << "a pull panel counts (refused later)";
    EXPECT_FALSE(can({2}, PANEL_CONTROL_SET_CLOCK)) << "full kinds take nothing";
    // Row 4 passes here although the control test above shows that no clock command is queued for
    // it.
    EXPECT_TRUE(can({4}, PANEL_CONTROL_SET_CLOCK));
    EXPECT_FALSE(can({3, 4}, PANEL_CONTROL_PAUSE)) << "neither declares PROGRAMCONTROL";
    EXPECT_FALSE(can({3, 4}, PANEL_CONTROL_GET_FILES));
    EXPECT_TRUE(can({3, 0}, PANEL_CONTROL_GET_FILES));
    EXPECT_TRUE(can({2, 3}, PANEL_CONTROL_PC_OFF));
    EXPECT_FALSE(can({2, 4}, PANEL_CONTROL_WATCH));
}

TEST_F(DistTest, RetrievalCommandsQueueTheirMaskOnStandardPanels) {
    Select({0, 1, 2, 3});
    // These two identifiers are accepted with the same return value of 1 but queue nothing, so the
    // return value does not tell whether a retrieval was started.
    EXPECT_EQ(dist.OnRetrieveViewerFiles(32948), 1);
    EXPECT_EQ(dist.OnRetrieveViewerFiles(32950), 1);
    EXPECT_TRUE(store.empty());
    dist.OnRetrieveViewerFiles(ID_RETRIEVE_ALL);
    // Four panels are selected and two records are queued: the full-kind row 2 and the xml-kind
    // row 3 are passed over.
    ASSERT_EQ(sentCommands.size(), 2u);
    for (const QVXDIST_COMMAND_DATA& r : sentCommands) {
        EXPECT_EQ(r.CommandClass, 1u);
        EXPECT_EQ(r.Kind, 0x1FC00u);
    }
    EXPECT_EQ(Status(0).WatchName, "Get all system files");
    EXPECT_EQ(Status(1).WatchName, "Get all system files") << "a pull panel takes it as well";
    EXPECT_TRUE(prompt.Asked().empty());
}

// Runs each state through both timer passes. States 0, 8, 16 and 32 let both ask, and 1 and 4 let
// neither. State 12, which is 8 and 4 together, separates them: the push pass asks again, the pull
// pass does not.
TEST_F(DistTest, WatchPassesAskPushAndPullPanelsByTheirLastState) {
    // WatchState of a push and a pull panel, and whether the pass asks.
    struct Case {
        int state;
        bool pushAsked, pullAsked;
    } cases[] = {
        {0, true, true},  {1, false, false}, {8, true, true},   {16, true, true},
        {32, true, true}, {12, true, false}, {4, false, false},
    };
    // Both rows are marked for automatic watching, so the one record expected from a pass shows
    // that it keeps to its own side.
    Status(0).AutoWatch = 1;
    Status(1).AutoWatch = 1;
    Status(3).AutoWatch = 0;  // never asked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        for (bool pull : {false, true}) {
            CPanelStatus& p = Status(pull ? 1 : 0);
            // The reset comes before the state is set, so that what an earlier pass left on the
            // panel does not decide this one.
            p.ResetWatch();
            p.WatchState = c.state;
            sentCommands.clear();
            if (pull) {
                dist.OnTimerPanelWatchPull();
            } else {
                dist.OnTimerPanelWatch();
            }
            const bool asked = !sentCommands.empty();
            EXPECT_EQ(asked, pull ? c.pullAsked : c.pushAsked) << (pull ? "pull" : "push");
            if (asked) {
                EXPECT_STREQ(sentCommands[0].HostKey, p.HostKey.c_str());
                EXPECT_EQ(sentCommands.size(), 1u);
            }
        }
    }
}

TEST_F(DistTest, EditorsGetArgumentVectorsAndMissingFilesStartNothing) {
    const std::string programs = dir.Path() + "/Lumelle Programs";
    dist.SetProgramFolder(programs);
    dist.SetScreenSize(1920, 1080);
    // The file really exists, since a path that cannot be found starts nothing. The blank in its
    // name shows that it stays one argument.
    const std::string file = dir.Path() + "/A program.prg";
    testsupport::WriteFile(file, "x");
    // The schedule editor takes its /year and /month from the start of the chart's range, here
    // 2024 and 12. They are passed only along with a file.
    chart.State().SetRangeStart(os::DateTime(2024, 12, 28, 0, 0, 0));

    // An empty name starts the editor without arguments. It is not treated as a missing file,
    // which would start nothing.
    dist.OpenScheduleEditor("");
    dist.OpenScheduleEditor(file);
    dist.OpenTimetableEditor(file);
    dist.OpenProgramEditor("");
    dist.OpenTelopEditor(file);
    dist.PreviewProgram(file);
    dist.PreviewProgram("");                       // the player needs a file
    dist.OpenProgramEditor(dir.Path() + "/gone");  // a missing file
    // Eight calls give six starts. Comparing the whole list shows that the empty preview and the
    // missing file added none.
    const std::vector<std::vector<std::string>> expected = {
        {programs + "/Calendra"},
        {programs + "/Calendra", file, "/year", "2024", "/month", "12"},
        {programs + "/Slotter", file},
        {programs + "/Reelcraft"},
        {programs + "/Tickwright", file},
        {programs + "/Showbox", "/preview", "/xpos", "0", "/ypos", "0", "/width", "1920", "/height",
         "1080", file},
    };
    EXPECT_EQ(launcher.spawned, expected);
}

// An editor that does not start asks nothing, as before, but leaves a log
// line and a status-bar line naming the program and why; a start that
// works, or a missing file that starts nothing, shows nothing.
TEST_F(DistTest, AnEditorThatCannotStartIsLoggedWithTheReason) {
    const std::string programs = dir.Path() + "/Lumelle Programs";
    ASSERT_EQ(CreateFolderPath(programs), os::S_OK);
    dist.SetProgramFolder(programs);
    const std::string reelcraft = programs + "/Reelcraft";
    // The log file may not exist before its first line is written, so a missing file reads as
    // empty text and the length taken from it is 0.
    auto logText = [] {
        return os::PathExists(theLog().CurrentFilePath())
                   ? testsupport::ReadFile(theLog().CurrentFilePath())
                   : std::string();
    };
    // The first three cases fail for different reasons, and the last two use the same executable
    // file, so there only the launcher's answer separates a logged failure from silence.
    const struct {
        const char* setup;  // the program file: none, plain or executable
        bool spawnOk;
        const char* reason;  // "" nothing logged
    } cases[] = {
        {"none", false, "Not installed: "},
        {"plain", false, "Not an executable file: "},
        {"executable", false, "Could not be started: "},
        {"executable", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + (c.spawnOk ? " started" : " failed"));
        // Removes the file of the previous case, so that each case is determined by its own setup.
        std::remove(reelcraft.c_str());
        if (std::string(c.setup) != "none") {
            testsupport::WriteFile(reelcraft, "#!/bin/sh\n");
            chmod(reelcraft.c_str(), std::string(c.setup) == "executable" ? 0755 : 0644);
        }
        launcher.spawnOk = c.spawnOk;
        launcher.spawned.clear();
        main.failures.clear();
        // The log grows over the cases; only the text after this length belongs to the current
        // one.
        const size_t before = logText().size();
        dist.OpenProgramEditor("");
        // The start is attempted in every case, even when the program file does not exist; the
        // file's condition only shows in the reason reported after a failure.
        EXPECT_EQ(launcher.spawned, (std::vector<std::vector<std::string>>{{reelcraft}}));
        const std::string added = logText().substr(before);
        const std::string line =
            std::string("Reelcraft cannot be started. ") + c.reason + reelcraft;
        if (*c.reason) {
            EXPECT_NE(added.find(": ERROR: [Exec] " + line + "\r\n"), std::string::npos) << added;
            EXPECT_EQ(main.failures, std::vector<std::string>{line});
        } else {
            EXPECT_EQ(added, "");
            EXPECT_TRUE(main.failures.empty());
        }
    }
    // A file that is gone starts nothing and so logs nothing.
    launcher.spawnOk = false;
    launcher.spawned.clear();
    const size_t before = logText().size();
    dist.OpenTelopEditor(dir.Path() + "/gone.tlp");
    EXPECT_TRUE(launcher.spawned.empty());
    EXPECT_EQ(logText().substr(before), "");
    EXPECT_TRUE(prompt.Asked().empty()) << "the operator is not asked";
}

// Uses real processes instead of the recording launcher, to check that the argument vector
// survives the actual start. Blanks in the program folder and blanks and quotes in the file name
// would expose any splitting or quoting on the way.
TEST_F(DistTest, TheEditorsAndThePlayerStartWithTheirArgumentsFromAFolderWithBlanks) {
    const std::string programs = dir.Path() + "/Lumelle Programs";
    ASSERT_EQ(CreateFolderPath(programs), os::S_OK);
    for (const char* name : {"Calendra", "Slotter", "Reelcraft", "Tickwright", "Showbox"}) {
        // One helper program is installed under all five names; the name it was started by begins
        // its log line and identifies which editor ran.
        std::filesystem::copy_file(testsupport::HelperPath("fake_editor"), programs + "/" + name);
        chmod((programs + "/" + name).c_str(), 0755);
    }
    const std::string log = dir.Path() + "/started.txt";
    // Set before the first start, because a child process gets its environment when it is started.
    setenv("LUMELLE_FAKE_EDITOR_LOG", log.c_str(), 1);
    ProcessLauncher processes;
    // A second set of actions on the same document and helpers, differing from the fixture's in
    // the launcher.
    DistributionActions real{chart, doc, prompt, dialogs, {cancels, commands, purge}, processes};
    real.SetProgramFolder(programs);
    real.SetScreenSize(1280, 1024);
    const std::string file = dir.Path() + "/My program \"1\".prg";
    testsupport::WriteFile(file, "x");

    real.OpenTimetableEditor(file);
    real.OpenProgramEditor(dir.Path() + "/gone.prg");  // starts nothing
    real.PreviewProgram(file);
    // The starts do not wait: the lines come when the programs ran.
    std::string text;
    // Polls every 20 ms for at most 250 rounds, about 5 seconds, and stops early once two complete
    // lines are there. Counting line ends rather than text keeps a half-written line from ending
    // the wait.
    for (int i = 0; i < 250 && std::count(text.begin(), text.end(), '\n') < 2; ++i) {
        usleep(20000);
        text = testsupport::ReadFile(log);
    }
    // The variable is process-wide and would otherwise be passed on to programs started by later
    // tests.
    unsetenv("LUMELLE_FAKE_EDITOR_LOG");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // Searched for rather than compared by position: the two programs run independently, so either
    // may write its line first.
    EXPECT_NE(text.find("Slotter|" + file + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Showbox|/preview|/xpos|0|/ypos|0|/width|1280|/height|1024|" + file + "\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace tctest
