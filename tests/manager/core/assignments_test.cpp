// Assignments: what assigning, clearing, re-arming and clearing a finished
// distribution do to a section, as one table, and the time chart's cancel
// of confirmations with the full-kind plug-ins around it.
#include <functional>

#include "tests/manager/core/package_fixture.h"

namespace {

// Checks what CAssignments does to the sections of a panel. The first test takes a fresh panel per
// case, fills one section through Distributing, runs one operation and compares what Of reads
// back. The second works on the fixture's own panels, since cancelling confirmations also reaches
// a plug-in, the request queue and the state files. Filling comes before the operation, because
// Distributing overwrites the very fields the operation is judged by.
class Assignments : public PackageFixture {};

// A section in the middle of a distribution: request 5, a message, dates.
void Distributing(CDistSection& s, int flags) {
    // These values differ from those of a cleared section, so a reset can be told from no change:
    // request ID 5 against -1, a file against an empty one.
    s.File = "/data/Programs/Breakin.lprg";
    s.Name = "Breakin";
    s.PackageId = "20260302090500-000";
    s.RequestId = 5;
    s.Flags = flags;
    s.Message = "Disk full";
    s.RequestDate = os::DateTime(2026, 3, 2, 9, 5, 0);
}

void Distributing(CScheduleSection& s, int state, int flags) {
    s.File = "/data/Schedules/Spring.lsch";
    s.Name = "Spring";
    s.State = state;
    s.PackageId = "20260302090500-000";
    s.RequestId = 5;
    s.Flags = flags;
    s.Message = "Disk full";
    s.RequestDate = os::DateTime(2026, 3, 2, 9, 5, 0);
}

// What a section shows: state (schedules only), flags, request ID, file.
struct Shown {
    // Holds -1 for sections that have no state. Message, package ID and date are not carried here,
    // so a case that depends on one must check it in its own run function.
    int state;
    int flags;
    int requestId;
    std::string file;
    // Compares all members, so a field added here counts at once; both Of functions and the
    // printer below then need it too.
    bool operator==(const Shown&) const = default;
};

// GoogleTest prints both values with this when a comparison fails. It is found through the type's
// namespace, so it has to stay beside Shown.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "state " << s.state << " flags " << s.flags << " id " << s.requestId << " file \""
               << s.file << "\"";
}

// The braces fill Shown by position, so the order must follow its members: swapped integers would
// compile without an error.
Shown Of(const CScheduleSection& s) {
    return {s.State, s.Flags, s.RequestId, s.File};
}

Shown Of(const CDistSection& s) {
    return {-1, s.Flags, s.RequestId, s.File};
}

}  // namespace

TEST_F(Assignments, EachOperationTouchesOnlyTheSectionsItMay) {
    const std::string spring = "/data/Schedules/Spring.lsch";
    const std::string breakin = "/data/Programs/Breakin.lprg";
    struct Case {
        const char* what;
        std::function<void(CPanelStatus&)> setUp;
        std::function<void(CPanelStatus*)> run;
        std::function<Shown(const CPanelStatus&)> shown;
        Shown expected;
    };
    const auto schedule = [](const CPanelStatus& p) { return Of(p.Schedule); };
    const auto interrupt = [](const CPanelStatus& p) { return Of(p.Interrupt); };
    const auto updater = [](const CPanelStatus& p) { return Of(p.Updater); };
    // Flags and state decide the outcome. Assigning over a schedule with state 2 and flags 0x0F
    // gives state 1 and the new file but leaves the flags and ID 5, while assigning a break-in
    // program takes 0x19 and 5 back to 0 and -1. Re-arming leaves flags 3 and 7 untouched, but
    // takes 0x0F and 0 to state 1, flags 0 and ID -1.
    const Case cases[] = {
        {"assigning a schedule keeps the last status",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 0x0F); },
         [](CPanelStatus* p) { CAssignments::AssignSchedule(p, "Summer", "/s/Summer.lsch"); },
         schedule,
         {1, 0x0F, 5, "/s/Summer.lsch"}},
        {"clearing a schedule without reset",
         [](CPanelStatus& p) { Distributing(p.Schedule, 1, 0x18); },
         [](CPanelStatus* p) { CAssignments::ClearScheduleAssignment(p, 0); },
         schedule,
         {0, 0x18, 5, ""}},
        {"clearing a schedule with reset",
         [](CPanelStatus& p) { Distributing(p.Schedule, 1, 0x18); },
         [](CPanelStatus* p) { CAssignments::ClearScheduleAssignment(p, 1); },
         schedule,
         {0, 0, -1, ""}},
        {"a requested schedule is not cleared",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 3); },
         [](CPanelStatus* p) { CAssignments::ClearScheduleAssignment(p, 1); },
         schedule,
         {2, 3, 5, spring}},
        {"re-arming a schedule being requested",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 3); },
         [](CPanelStatus* p) { CAssignments::RearmSchedule(p); },
         schedule,
         {2, 3, 5, spring}},
        {"re-arming a schedule being sent",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 7); },
         [](CPanelStatus* p) { CAssignments::RearmSchedule(p); },
         schedule,
         {2, 7, 5, spring}},
        {"re-arming a finished schedule",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 0x0F); },
         [](CPanelStatus* p) { CAssignments::RearmSchedule(p); },
         schedule,
         {1, 0, -1, spring}},
        {"re-arming a schedule never requested",
         [](CPanelStatus& p) { Distributing(p.Schedule, 2, 0); },
         [](CPanelStatus* p) { CAssignments::RearmSchedule(p); },
         schedule,
         {1, 0, -1, spring}},
        {"re-arming without a file",
         [](CPanelStatus& p) {
             // Distributing fills in a file, so it is emptied afterwards. With no file to
             // distribute, re-arming must change nothing, not even the flags.
             Distributing(p.Schedule, 0, 0x18);
             p.Schedule.File.clear();
         },
         [](CPanelStatus* p) { CAssignments::RearmSchedule(p); },
         schedule,
         {0, 0x18, 5, ""}},
        {"assigning a break-in program resets its status",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 0x19); },
         [](CPanelStatus* p) { CAssignments::AssignInterrupt(p, "Other", "/p/Other.lprg"); },
         interrupt,
         {-1, 0, -1, "/p/Other.lprg"}},
        {"a requested break-in program is not cleared",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 1); },
         [](CPanelStatus* p) { CAssignments::ClearInterruptAssignment(p); },
         interrupt,
         {-1, 1, 5, breakin}},
        {"clearing a break-in program never requested",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 0); },
         [](CPanelStatus* p) { CAssignments::ClearInterruptAssignment(p); },
         interrupt,
         {-1, 0, -1, ""}},
        {"an error without the requested bit is not cleared",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 0x10); },
         [](CPanelStatus* p) { CAssignments::ClearFinishedInterrupt(p); },
         interrupt,
         {-1, 0x10, 5, breakin}},
        {"a break-in program still running is not cleared",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 0x05); },
         [](CPanelStatus* p) { CAssignments::ClearFinishedInterrupt(p); },
         interrupt,
         {-1, 0x05, 5, breakin}},
        {"a failed break-in program is cleared and stays assigned",
         [](CPanelStatus& p) { Distributing(p.Interrupt, 0x15); },
         [](CPanelStatus* p) { CAssignments::ClearFinishedInterrupt(p); },
         interrupt,
         {-1, 0, -1, breakin}},
        {"a finished viewer update keeps its file",
         [](CPanelStatus& p) {
             Distributing(p.Updater, 0x0D);
             // The kind decides whether the file survives: with the same flags 0x0D, kind 1 keeps
             // it and the panel attributes of the next case lose it.
             p.UpdaterKind = 1;
         },
         [](CPanelStatus* p) { CAssignments::ClearFinishedUpdater(p); },
         updater,
         {-1, 0, -1, breakin}},
        {"finished panel attributes go with their file and name",
         [](CPanelStatus& p) {
             Distributing(p.Updater, 0x0D);
             p.UpdaterKind = UPDATER_KIND_PANEL_ATTRIBUTES;
         },
         [](CPanelStatus* p) {
             // The name is not part of Shown, so it is checked here. The test for null is needed
             // because the loop runs this function a second time with a null panel.
             CAssignments::ClearFinishedUpdater(p);
             if (p) {
                 EXPECT_EQ(p->Updater.Name, "");
             }
         },
         updater,
         {-1, 0, -1, ""}},
        {"clearing an updater forgets its type",
         [](CPanelStatus& p) {
             Distributing(p.Updater, 0);
             p.UpdaterKind = 3;
         },
         [](CPanelStatus* p) {
             CAssignments::ClearUpdaterAssignment(p);
             if (p) {
                 EXPECT_EQ(p->UpdaterKind, 0);
             }
         },
         updater,
         {-1, 0, -1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPanelStatus panel("10.0.0.9");
        c.setUp(panel);
        c.run(&panel);
        EXPECT_EQ(c.shown(panel), c.expected);
        c.run(nullptr);  // a null panel is ignored
    }
}

TEST_F(Assignments, CancellingConfirmationsTellsEveryFullKindPlugInAndQueuesNothing) {
    // All three start in state 2 with ID 5, so only the flags tell them apart. 0x2B and 0x17 go
    // back to state 1, flags 0 and ID -1 with the file kept; 0x07 stays, as its distribution has
    // not ended.
    Distributing(Panel("full-1")->Schedule, 2, 0x2B);    // cancelled
    Distributing(Panel("10.0.0.1")->Schedule, 2, 0x17);  // failed
    Distributing(Panel("10.0.0.2")->Schedule, 2, 0x07);  // under way
    assignments.CancelScheduleConfirmations(Panels({"full-1", "10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(Of(Panel("full-1")->Schedule), (Shown{1, 0, -1, "/data/Schedules/Spring.lsch"}));
    EXPECT_EQ(Of(Panel("10.0.0.1")->Schedule), (Shown{1, 0, -1, "/data/Schedules/Spring.lsch"}));
    EXPECT_EQ(Of(Panel("10.0.0.2")->Schedule), (Shown{2, 7, 5, "/data/Schedules/Spring.lsch"}));
    std::vector<std::string> calls = TextLines(PluginProgramFolder::Calls(fullFolder));
    // The list begins with the plug-in's start-up calls, which are taken off so that only the
    // cancelling is compared.
    calls.erase(calls.begin(), calls.begin() + 2);  // OnInitPlugin, OnQueryPluginInfo
    // Only full-1 is named between start and end: the failed standard panel was cleared too, but
    // the plug-in is not told of it.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"OnScheduleClearStart", "OnScheduleClear Till|full-1|0||",
                                        "OnScheduleClearEnd"}));
    EXPECT_EQ(model.RequestQueue.PendingCount(), 0u);

    // Only standard panels: the plug-in still hears the start and the end.
    assignments.CancelScheduleConfirmations(Panels({"10.0.0.2"}));
    calls = TextLines(PluginProgramFolder::Calls(fullFolder));
    // The earlier calls are still in the list, so only its last two lines are compared. A line for
    // a panel would stand between start and end and push the start out of this pair.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"OnScheduleClearStart", "OnScheduleClearEnd"}));

    // The other kinds clear what ended and save their state files.
    Distributing(Panel("10.0.0.1")->Telop, 0x29);
    // Flags 0x29 go to 0, and the file in the work folder shows that the change is written out as
    // well, not just made in memory.
    assignments.CancelTelopConfirmations(Panels({"10.0.0.1"}));
    EXPECT_EQ(Panel("10.0.0.1")->Telop.Flags, 0);
    EXPECT_TRUE(os::IsRegularFile(work + "/Telop.csv"));
}
