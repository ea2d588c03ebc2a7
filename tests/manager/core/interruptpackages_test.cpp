// Break-in program, scroll message and updater packages: the interrupt list,
// the records byte by byte, stop commands, the panel attributes file, the
// content kind table, failures and re-distribution.
#include <unistd.h>

#include <cstring>

#include "os/fileio.h"
#include "tests/manager/core/package_fixture.h"

namespace {

class InterruptPackages : public PackageFixture {
protected:
    // One set of options for the break-in tests. The hour is set although the timing is 0, and
    // larger values such as 45, 3600 and 1001 differ from each other so that fields written in the
    // wrong place stand out in the list check.
    static CInterruptOptions Options() {
        CInterruptOptions o;
        o.Timing = 0;
        o.Hour = 7;
        o.Minute = 45;
        o.Duration = 3600;
        o.PowerOnBefore = 1;
        o.InputBefore = 3;
        o.PowerOffAfter = 0;
        o.InputAfter = 1001;
        return o;
    }
};

// Checks a record by byte offset instead of by member name, so a shifted layout fails as well. The
// texts lie end to end: 380 + 256 = 636, 636 + 520 = 1156, 1156 + 520 = 1676. The kinds used below
// are 0 for break-in programs, 2 for scroll messages, 3 for a viewer update and 4 for panel
// attributes; without is 1 when the cabinet leaves out the contents.
void ExpectInterrupt(const QVXDIST_INTERRUPT_DATA& r, const std::string& host, uint32_t kind,
                     const std::string& name, const std::string& package,
                     const std::string& contents, uint32_t without) {
    EXPECT_EQ(TextAt(r, 36, 32), host);
    EXPECT_EQ(IntAt(r, 376), kind);
    EXPECT_EQ(TextAt(r, 380, 256), name);
    EXPECT_EQ(TextAt(r, 636, 520), package);
    EXPECT_EQ(TextAt(r, 1156, 520), contents);
    EXPECT_EQ(IntAt(r, 1676), without);
}

}  // namespace

TEST_F(InterruptPackages, BreakInProgramsShareAPackageAndCarryTheirSettingsInTheList) {
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignInterrupt(Panel(key), "Breakin", breakIn);
    }
    // Both panels carry the same program and options, so one build serves them: two records are
    // queued but the package counter goes up by one.
    const CBatchResult r =
        interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1", "10.0.0.2"}), Options());
    EXPECT_EQ(r.Queued, 2);
    EXPECT_EQ(model.PackageCounter, 1);
    const std::string cabPath = work + "/interrupt/" + Id(0) + "/Interrupt.cab";
    EXPECT_TRUE(os::IsRegularFile(cabPath));
    EXPECT_TRUE(os::IsRegularFile(work + "/interrupt/InterruptPackageDir/Interrupt.csv"))
        << "whole-contents builds use the one fixed folder";
    const auto push = Interrupts(0);
    ASSERT_EQ(push.size(), 2u);
    ExpectInterrupt(push[0], "10.0.0.1", 0, "Breakin", cabPath, "", 0);
    ExpectInterrupt(push[1], "10.0.0.2", 0, "Breakin", cabPath, "", 0);
    // The second panel reused the package, yet its section must be filled in like the first one's.
    // Its RequestId is that of its own record, which ties the panel to the right entry in the
    // table.
    const CDistSection& s = Panel("10.0.0.2")->Interrupt;
    EXPECT_EQ(s.Flags, DIST_FLAG_REQUESTED);
    EXPECT_EQ(s.PackageId, Id(0));
    EXPECT_EQ(s.RequestedName, "Breakin");
    EXPECT_EQ(s.RequestId, push[1].Id);

    // The one-entry list the build read, field by field: timing 0 starts
    // right after the distribution, the hour and minute are kept anyway.
    const std::string list = data + "/Temp/Interrupt.csv";
    const QVXDB_HANDLE h = QVXDB_OpenInterruptList(list.c_str());
    ASSERT_NE(h, 0u);
    ASSERT_EQ(QVXDB_GetInterruptItemCount(h), 1);
    QVXDB_INTERRUPT_ITEM item{};
    ASSERT_TRUE(QVXDB_GetInterruptItem(h, 0, &item));
    QVXDB_CloseInterruptList(h);
    // The list holds the file name with its ending, while the records above hold the assigned name
    // without it.
    EXPECT_EQ(TextAt(item, 0, 520), "Breakin.lprg");
    const uint32_t fields[] = {1, 7, 45, 0, 3600, 1, 3, 0, 1001};
    // The nine numbers follow the 520-byte name, four bytes each: i = 4 reads offset 536 and
    // expects the duration 3600, i = 8 reads offset 552 and expects 1001.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(IntAt(item, 520 + 4 * i), fields[i]) << "offset " << 520 + 4 * i;
    }

    // A pull panel without contents: the record names the cabinet and its
    // folder, and the work folder holds the copy without content files.
    CAssignments::AssignInterrupt(Panel("@viewer-p"), "Breakin", breakIn);
    // A copy of the options with just the difference setting turned on, so the result differs from
    // the first build for that reason and the kind of panel alone.
    CInterruptOptions o = Options();
    o.DifferenceOnly = 1;
    interrupts.ConfirmInterruptBatch(Panels({"@viewer-p"}), o);
    const std::string folder = dist + "/archive/interrupt/" + Id(1);
    const auto pull = Interrupts(1);
    ASSERT_EQ(pull.size(), 1u);
    // For a pull panel the package field is the full path, a bar, and the bare file name. The
    // contents field now names the archive folder, which was empty for the push records, and the
    // last field is 1.
    ExpectInterrupt(pull[0], "@viewer-p", 0, "Breakin",
                    folder + "/Interrupt_without_Contents.cab|Interrupt_without_Contents.cab",
                    folder, 1);
    // Contents are stored under numbered names, so this line is what leads from _0001.mp4 back to
    // clip.mp4.
    EXPECT_EQ(testsupport::ReadFile(folder + "/contents/UrlMap.csv"),
              "contents/_0001.mp4,clip.mp4\r\n");
    EXPECT_TRUE(os::IsRegularFile(work + "/interrupt/" + Id(1) + "/contents/UrlMap.csv"));
    EXPECT_FALSE(os::PathExists(work + "/interrupt/" + Id(1) + "/contents/_0001.mp4"));
}

TEST_F(InterruptPackages, StopCommandsQueueACommandAndNoPackage) {
    // Both file texts, the long marker and the single percent sign, must lead to the same stop
    // command, once for a push and once for a pull panel.
    struct Case {
        const char* key;
        const char* file;
    } cases[] = {{"10.0.0.1", "%PROGRAM_STOP%"}, {"@viewer-p", "%"}};
    for (const Case& c : cases) {
        CAssignments::AssignInterrupt(Panel(c.key), "Program stop command", c.file);
    }
    interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1", "@viewer-p"}), Options());
    // Neither a package number may be used up nor the temporary interrupt list written, since a
    // stop has nothing to build.
    EXPECT_EQ(model.PackageCounter, 0);
    EXPECT_FALSE(os::PathExists(data + "/Temp/Interrupt.csv"));
    EXPECT_TRUE(Interrupts(0).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Keys starting with @ belong to pull viewers, whose tables have index 1; the others are
        // looked up under index 0.
        const auto commands = Commands(c.key[0] == '@' ? 1 : 0);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(TextAt(commands[0], 36, 32), c.key);
        EXPECT_EQ(IntAt(commands[0], 376), 0u) << "command class";
        EXPECT_EQ(IntAt(commands[0], 380), 1u) << "program stop";
        EXPECT_EQ(IntAt(commands[0], 904), 0u);
        EXPECT_EQ(IntAt(commands[0], 984), 0u);
        const CDistSection& s = Panel(c.key)->Interrupt;
        EXPECT_EQ(s.Flags, DIST_FLAG_REQUESTED);
        // No package was made, so the id stays empty while the request id still points to the
        // queued command.
        EXPECT_EQ(s.PackageId, "");
        EXPECT_EQ(s.RequestedName, "Program stop command");
        EXPECT_EQ(s.RequestId, commands[0].Id);
    }

    // A scroll message stop, failed and sent again: the command again.
    CAssignments::AssignTelop(Panel("10.0.0.2"), "Scroll message stop command", "%TELOP_STOP%");
    interrupts.ConfirmTelopBatch(Panels({"10.0.0.2"}));
    // The flag is set by hand to put the section into the failed state from which the second send
    // starts.
    Panel("10.0.0.2")->Telop.Flags |= DIST_FLAG_ERROR;
    EXPECT_EQ(interrupts.RedistributeTelopBatch(Panels({"10.0.0.2"})).Queued, 1);
    const auto commands = Commands(0);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(IntAt(commands[1], 380), 2u);
    EXPECT_EQ(IntAt(commands[2], 380), 2u);
    EXPECT_EQ(TextAt(commands[2], 36, 32), "10.0.0.2");
    // An exact comparison: the error flag must be gone after the repeat, not just joined by the
    // requested flag.
    EXPECT_EQ(Panel("10.0.0.2")->Telop.Flags, DIST_FLAG_REQUESTED);
    EXPECT_EQ(model.PackageCounter, 0);
}

TEST_F(InterruptPackages, TelopsAndUpdatersAreCopiedForPullViewersAndNamedInTheirRecords) {
    for (const char* key : {"10.0.0.1", "10.0.0.2", "@viewer-p"}) {
        CAssignments::AssignTelop(Panel(key), "Alert", telop);
        CAssignments::AssignUpdater(Panel(key), "v2", updater, UPDATER_KIND_VIEWER_UPDATE);
    }
    // The two push panels share package Id(0) in the work folder, and the pull panel gets Id(1) in
    // the archive.
    interrupts.ConfirmTelopBatch(Panels({"10.0.0.1", "10.0.0.2", "@viewer-p"}));
    const std::string pushTelop = work + "/telop/" + Id(0) + "/Telop.tlp";
    const std::string pullTelop = dist + "/archive/telop/" + Id(1) + "/Telop.tlp";
    EXPECT_EQ(testsupport::ReadFile(pushTelop), "scroll message");
    EXPECT_EQ(testsupport::ReadFile(pullTelop), "scroll message");
    auto push = Interrupts(0);
    ASSERT_EQ(push.size(), 2u);
    ExpectInterrupt(push[0], "10.0.0.1", 2, "Alert", pushTelop, "", 0);
    ExpectInterrupt(push[1], "10.0.0.2", 2, "Alert", pushTelop, "", 0);
    auto pull = Interrupts(1);
    ASSERT_EQ(pull.size(), 1u);
    ExpectInterrupt(pull[0], "@viewer-p", 2, "Alert", pullTelop + "|Telop.tlp", "", 0);

    interrupts.ConfirmUpdaterBatch(Panels({"10.0.0.1", "@viewer-p"}));
    // Read again because the earlier result is a list from before this batch. The two scroll
    // message records come first, so the updater is at index 2.
    push = Interrupts(0);
    ASSERT_EQ(push.size(), 3u);
    // The record names the assigned updater file directly. As no copy is made for push viewers, no
    // package number is used, and the pull copy takes Id(2), the next after the two scroll message
    // packages.
    ExpectInterrupt(push[2], "10.0.0.1", 3, "v2", updater, "", 0);
    EXPECT_EQ(Panel("10.0.0.1")->Updater.PackageId, "") << "push viewers get the file itself";
    const std::string systemFile = dist + "/archive/updater/" + Id(2) + "/System.dat";
    EXPECT_EQ(testsupport::ReadFile(systemFile), "viewer update");
    pull = Interrupts(1);
    ASSERT_EQ(pull.size(), 2u);
    // The copy is stored as System.dat, so the part after the bar carries the name v2.upd.
    ExpectInterrupt(pull[1], "@viewer-p", 3, "v2", systemFile + "|v2.upd", "", 0);
    EXPECT_EQ(Panel("@viewer-p")->Updater.PackageId, Id(2));
}

// A type other than 0 decides alone: x.bin gives 3, 4 or 5 depending on the type. With type 0 the
// ending decides, whatever its case: .upd gives 3, .ini 4, .prg 1, and the rest 5. The ending must
// match in full and have its dot, so p.prgx and a file named just ini give 5, as does an empty
// name.
TEST(UpdaterFileKind, FollowsTheTypeOrForType0TheFileEnding) {
    struct Case {
        const char* file;
        int type;
        int kind;
    } cases[] = {
        {"/u/x.bin", 1, 3}, {"/u/x.bin", 2, 4}, {"/u/x.bin", 3, 5},     {"/u/x.ini", 4, 1},
        {"/u/x.bin", 5, 4}, {"/u/a.UPD", 0, 3}, {"/u/setup.INI", 0, 4}, {"/u/p.prg", 0, 1},
        {"/u/A.CAB", 0, 5}, {"/u/l.lst", 0, 5}, {"/u/p.prgx", 0, 5},    {"/u/ini", 0, 5},
        {"", 0, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetUpdaterFileKind(c.file, c.type), c.kind) << c.file << " type " << c.type;
    }
}

TEST_F(InterruptPackages, PanelAttributesAreWrittenPerPanelAndOnOneLineEach) {
    // References to the panels themselves, not copies, so the change to front further down reaches
    // the second send.
    CPanelItem& front = *items[0];
    front.GroupPath = "/Floor 1/East";
    front.Comment1 = "by the door";
    // Carriage return and line feed each become one space, hence the two spaces in the expected
    // text. A break left in would split the comment over two lines of the file.
    front.Comment2 = "two\r\nlines";
    CPanelItem& hall = *items[2];
    hall.GroupPath = "";
    hall.Comment3 = "pull";
    // The file name is empty because there is nothing to assign yet; the file is generated when
    // the batch is confirmed.
    for (const char* key : {"10.0.0.1", "@viewer-p"}) {
        CAssignments::AssignUpdater(Panel(key), "Panel attributes", "",
                                    UPDATER_KIND_PANEL_ATTRIBUTES);
    }
    interrupts.ConfirmUpdaterBatch(Panels({"10.0.0.1", "@viewer-p"}));

    const std::string frontFile = work + "/updater/" + Id(0) + "/PanelAttributes.ini";
    EXPECT_EQ(testsupport::ReadFile(frontFile),
              "[ATTRIBUTES]\r\nGROUP=/Floor 1/East\r\nNAME=Front\r\n"
              "COMMENT1=\"by the door\"\r\nCOMMENT2=\"two  lines\"\r\nCOMMENT3=\"\"\r\n");
    // Attributes differ from panel to panel, so each panel uses its own package number, unlike the
    // shared packages of the other kinds.
    const std::string hallFile = work + "/updater/" + Id(1) + "/PanelAttributes.ini";
    EXPECT_EQ(testsupport::ReadFile(hallFile),
              "[ATTRIBUTES]\r\nGROUP=\r\nNAME=Hall\r\n"
              "COMMENT1=\"\"\r\nCOMMENT2=\"\"\r\nCOMMENT3=\"pull\"\r\n");
    const std::string systemFile = dist + "/archive/updater/" + Id(1) + "/System.dat";
    // The pull panel's file is generated in the work folder and its archive copy must have the
    // same bytes.
    EXPECT_EQ(testsupport::ReadFile(systemFile), testsupport::ReadFile(hallFile));
    ExpectInterrupt(Interrupts(0).at(0), "10.0.0.1", 4, "Panel attributes", frontFile, "", 0);
    ExpectInterrupt(Interrupts(1).at(0), "@viewer-p", 4, "Panel attributes",
                    systemFile + "|PanelAttributes.ini", "", 0);
    EXPECT_EQ(Panel("10.0.0.1")->Updater.PackageId, Id(0));
    // The generated path is stored as the assigned file, which matters when the section is cleared
    // below.
    EXPECT_EQ(Panel("10.0.0.1")->Updater.File, frontFile);

    // Sent again after a failure: the panel's attributes as they are now.
    front.Comment1 = "moved";
    // Another send takes a new number, Id(2), and writes a new file instead of queueing the old
    // one, which still has the earlier comment.
    Panel("10.0.0.1")->Updater.Flags |= DIST_FLAG_ERROR;
    interrupts.RedistributeUpdaterBatch(Panels({"10.0.0.1"}));
    const std::string again = work + "/updater/" + Id(2) + "/PanelAttributes.ini";
    EXPECT_NE(testsupport::ReadFile(again).find("COMMENT1=\"moved\""), std::string::npos);
    EXPECT_EQ(TextAt(Interrupts(0).at(1), 636, 520), again);

    // Cleared once finished, the generated file goes with its name.
    Panel("10.0.0.1")->Updater.Flags |= DIST_FLAG_FINISHED;
    // Both file and name are emptied, but the updater kind stays at panel attributes.
    CAssignments::ClearFinishedUpdater(Panel("10.0.0.1"));
    EXPECT_EQ(Panel("10.0.0.1")->Updater.File, "");
    EXPECT_EQ(Panel("10.0.0.1")->Updater.Name, "");
    EXPECT_EQ(Panel("10.0.0.1")->UpdaterKind, UPDATER_KIND_PANEL_ATTRIBUTES);
}

TEST_F(InterruptPackages, FailuresResetTheSectionAndQueueNothing) {
    // Files that vanished after they were assigned.
    const std::string gone = data + "/Telops/Gone.tlp";
    for (const char* key : {"10.0.0.1", "@viewer-p"}) {
        CAssignments::AssignTelop(Panel(key), "Gone", gone);
        CAssignments::AssignUpdater(Panel(key), "Gone", data + "/Updaters/gone.upd",
                                    UPDATER_KIND_BY_EXTENSION);
    }
    // The files are never created, so each batch fails for both panels, push and pull alike. The
    // sections go back to 0 flags but keep their file, so the assignment can be seen and confirmed
    // again.
    EXPECT_EQ(interrupts.ConfirmTelopBatch(Panels({"10.0.0.1", "@viewer-p"})).Failed, 2);
    EXPECT_EQ(interrupts.ConfirmUpdaterBatch(Panels({"10.0.0.1", "@viewer-p"})).Failed, 2);
    for (const char* key : {"10.0.0.1", "@viewer-p"}) {
        EXPECT_EQ(Panel(key)->Telop.Flags, 0);
        EXPECT_EQ(Panel(key)->Updater.Flags, 0);
        EXPECT_EQ(Panel(key)->Telop.File, gone) << "the assignment stays";
    }
    EXPECT_TRUE(Interrupts(0).empty());
    EXPECT_TRUE(Interrupts(1).empty());
    EXPECT_TRUE(prompt.Asked().empty()) << "scroll messages and updaters show nothing";
    // With no message on screen, the day log is where these failures can be found: one text for
    // the scroll message copy, one for the missing updater.
    const std::string errors = DayLogErrors();
    EXPECT_NE(errors.find("could not be copied"), std::string::npos);
    EXPECT_NE(errors.find("does not exist"), std::string::npos);
    EXPECT_FALSE(os::PathExists(work + "/telop/" + Id(0)));

    // A break-in build that fails: message 514 once, later panels with the
    // program skipped. An interrupt list that cannot be written lists no
    // failure, so every panel tries again.
    CPackageApi api = CPackageBuilder::DatabaseApi();
    // Just the build is replaced; the other functions remain those of the database. The lambda
    // accepts whatever arguments the call passes and reports a failed build.
    api.BuildInterruptPackage = [](auto...) { return QVXDB_BUILD_FAILED; };
    builder.SetApi(api);
    for (const char* key : {"10.0.0.1", "10.0.0.2"}) {
        CAssignments::AssignInterrupt(Panel(key), "Breakin", breakIn);
    }
    CBatchResult r = interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1", "10.0.0.2"}), Options());
    // The first panel's build fails and is counted. The second has the same program, so it is
    // skipped without another build or message.
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Skipped, 1);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{514});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Package of assigned program Breakin was not able to create.\n"
              "Please check the content of schedule.");
    // Handle 0 means the list could not be opened. This is added to the api that already has the
    // failing build.
    api.OpenInterruptList = [](const char*) { return QVXDB_HANDLE(0); };
    builder.SetApi(api);
    r = interrupts.ConfirmInterruptBatch(Panels({"10.0.0.1", "10.0.0.2"}), Options());
    // No panel is skipped this time: both fail and each shows its own message, which with the
    // earlier one makes three times 514.
    EXPECT_EQ(r.Failed, 2);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{514, 514, 514}));
    EXPECT_EQ(Panel("10.0.0.2")->Interrupt.Flags, 0);
    EXPECT_TRUE(Interrupts(0).empty());
}
