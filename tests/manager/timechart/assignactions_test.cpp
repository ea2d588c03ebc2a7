// Assigning, clearing, copying and pasting from the time chart on the real
// document model: which selected panels take a content, the state files,
// the operator's answers and the checks of system files.
#include "manager/timechart/core/assignactions.h"

#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "os/fileio.h"
#include "pluginhost/xmlplugin.h"
#include "tests/support/scriptedprompt.h"

namespace tctest {
namespace {

using prompt::Answer;

// Stands in for the operator's choice dialogs. The test sets the answers beforehand, and each call
// is counted or recorded before it returns. The output strings are filled even when `ok` is false,
// so a caller that ignores the return value would pick up "Spring" from a cancelled choice.
struct RecordingChoosers : ContentChoosers {
    bool ok = true;
    std::string name = "Spring", file;
    std::string path;
    std::vector<FileChoice> files;
    int schedules = 0, programs = 0;
    bool ChooseSchedule(std::string& n, std::string& f) override {
        ++schedules;
        n = name, f = file;
        return ok;
    }
    bool ChooseProgram(std::string& n, std::string& f) override {
        ++programs;
        n = name, f = file;
        return ok;
    }
    bool ChooseFile(const FileChoice& choice, std::string& p) override {
        // The request is kept as a copy in call order, so the extension, filter and folder of each
        // dialog can be checked after the action has finished.
        files.push_back(choice);
        p = path;
        return ok;
    }
};

// Rows: 0 standard, 1 pull, 2 full kind, 3 xml kind declaring PROGRAM and
// UPDATER, 4 xml kind declaring nothing.
class AssignTest : public ChartTest {
protected:
    // Gives each row the plugin pointer that decides its kind; row 0 gets none and so stays
    // standard. AddPanels has to come first, because Status finds a panel through its row.
    AssignTest() {
        AddPanels(5);
        MakePull(1);
        Status(2).FullPlugin = &full;
        Status(3).XmlPlugin = &xmlWith;
        Status(4).XmlPlugin = &xmlWithout;
        // The capability reader set up by the base fixture looks in this map by plugin address at
        // the time it is called, so filling it after the pointers are handed out is in time.
        caps[&xmlWith] = XmlPluginCapabilities{};
        caps[&xmlWith].Program = true;
        caps[&xmlWith].Updater = true;
        // An entry that declares nothing reads the same as no entry at all, since the reader falls
        // back to a default-built value.
        caps[&xmlWithout] = XmlPluginCapabilities{};
        // All five rows start out selected; a test that doesn't call Select itself acts on every
        // kind of panel at once.
        Select({0, 1, 2, 3, 4});
        choosers.file = dir.Path() + "/Spring.lsch";
    }
    // Sums up one text field over the five rows as one character per row: the row's digit where
    // the field is filled, a dash where it is empty. With the field set on rows 0, 1 and 3 the
    // result is "01-3-".
    std::string Taken(const std::function<std::string(CPanelStatus&)>& field) {
        std::string out;
        for (size_t r = 0; r < 5; ++r) {
            out += field(Status(r)).empty() ? '-' : char('0' + r);
        }
        return out;
    }
    // Tells only whether the file exists in the work folder, not what is in it.
    bool Saved(const char* file) { return os::PathExists(doc.WorkFolder() + "/" + file); }

    CFullPlugin full;
    CXmlPlugin xmlWith, xmlWithout;
    testsupport::ScriptedPrompt prompt;
    RecordingChoosers choosers;
    // These are the real actions, and they hide the base fixture's recorder of the same name,
    // which the chart still points to. Declared last, so that the prompt and choosers handed to
    // them are already built.
    AssignActions actions{chart, doc, prompt, choosers};
};

// Runs each assignment over all five kinds of panel and compares the rows that took it. A schedule
// reaches every row, a program or viewer update skips rows 2 and 4, and a telop stop or setting
// file reaches only rows 0 and 1.
TEST_F(AssignTest, EachContentGoesToThePanelsThatTakeIt) {
    struct Case {
        const char* what;
        std::function<void()> run;
        std::function<std::string(CPanelStatus&)> field;
        const char* taken;
        const char* saved;
    };
    const std::string upd = dir.Path() + "/viewer.upd";
    const std::string ini = dir.Path() + "/Setup.ini";
    // Both files have to exist, because a system file that is missing is refused with message 536
    // instead of being assigned.
    testsupport::WriteFile(upd, "u");
    testsupport::WriteFile(ini, "i");
    const Case cases[] = {
        {"schedule", [&] { actions.AssignSchedule(); },
         [](CPanelStatus& p) { return p.Schedule.File; }, "01234", "Schedule.csv"},
        {"program", [&] { actions.AssignProgram(); },
         [](CPanelStatus& p) { return p.Interrupt.File; }, "01-3-", "Interrupt.csv"},
        {"telop stop", [&] { actions.AssignTelopStop(); },
         [](CPanelStatus& p) { return p.Telop.File; }, "01---", "Telop.csv"},
        {"viewer update", [&] { choosers.path = upd, actions.AssignSystemFile(32936); },
         [](CPanelStatus& p) { return p.Updater.File; }, "01-3-", "Updater.csv"},
        {"setting file", [&] { choosers.path = ini, actions.AssignSystemFile(32937); },
         [](CPanelStatus& p) { return p.Updater.File; }, "01---", "Updater.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t r = 0; r < 5; ++r) {
            // The last two cases look at the same field. Without this reset, row 3 would still
            // hold viewer.upd from the viewer update when the setting file case runs, and the
            // result would read "01-3-" instead of "01---".
            Status(r).Updater = {};
        }
        c.run();
        EXPECT_EQ(Taken(c.field), c.taken);
        EXPECT_TRUE(Saved(c.saved));
    }
    EXPECT_EQ(Status(0).Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(Status(0).Schedule.Name, "Spring");
    EXPECT_EQ(Status(1).Telop.Name, "Scroll message stop command");
    // Row 1 took both updater cases, so it shows the later one: kind 2, named after the last part
    // of the chosen path.
    EXPECT_EQ(Status(1).UpdaterKind, 2);
    EXPECT_EQ(Status(1).Updater.Name, "Setup.ini");
    EXPECT_GT(window.rowRepaints, 0);
    // The viewer update dialog opened on the Updaters folder, made for it.
    EXPECT_EQ(choosers.files[0].defaultExtension, "upd");
    EXPECT_EQ(choosers.files[0].filter, "Updater Files (*.upd)|*.upd||");
    EXPECT_EQ(choosers.files[0].folder, dir.Path() + "/Updaters");
    EXPECT_TRUE(os::IsFolder(dir.Path() + "/Updaters"));
    // Entry 1 belongs to the setting file, whose dialog opens on the data folder itself. The
    // schedule and program cases use their own choosers and the telop stop asks for no file, so
    // the viewer update is entry 0.
    EXPECT_EQ(choosers.files[1].folder, dir.Path());
}

// A section that has been requested is passed over, while the other selected rows still take the
// new content. Schedules carry this in State, programs in the Flags bits.
TEST_F(AssignTest, RequestedSectionsKeepTheirContent) {
    Status(1).Schedule = {};
    Status(1).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(1).Schedule.File = "/old.lsch";
    // The finished bit doesn't release the section: with both bits set the old program still has
    // to survive.
    Status(0).Interrupt.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_FINISHED;
    Status(0).Interrupt.File = "/old.prg";
    actions.AssignSchedule();
    actions.AssignProgramStop();
    EXPECT_EQ(Status(1).Schedule.File, "/old.lsch");
    EXPECT_EQ(Status(0).Schedule.File, choosers.file);
    EXPECT_EQ(Status(0).Interrupt.File, "/old.prg");
    // The stop command is held as a marker in File, where a program would have its path.
    EXPECT_EQ(Status(1).Interrupt.File, "%PROGRAM_STOP%");

    // Assigned twice, the stop command stays with its status reset.
    Status(1).Interrupt.Flags = DIST_FLAG_ERROR;
    // An error without the requested bit doesn't protect the section, so the second assignment
    // goes through and wipes both the flag and the message.
    Status(1).Interrupt.Message = "failed";
    actions.AssignProgramStop();
    EXPECT_EQ(Status(1).Interrupt.File, "%PROGRAM_STOP%");
    EXPECT_EQ(Status(1).Interrupt.Name, "Program stop command");
    EXPECT_EQ(Status(1).Interrupt.Flags, 0);
    EXPECT_EQ(Status(1).Interrupt.Message, "");
}

TEST_F(AssignTest, NothingChangesWithoutAChoiceOrASelection) {
    choosers.ok = false;
    actions.AssignSchedule();
    actions.AssignTelop();
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Schedule.File; }), "-----");
    EXPECT_FALSE(Saved("Schedule.csv"));
    EXPECT_FALSE(Saved("Telop.csv"));
    // A telop is chosen through the general file dialog, which opened on the Telops folder before
    // the choice was cancelled. The schedule has its own chooser and leaves no entry here.
    EXPECT_EQ(choosers.files.at(0).folder, dir.Path() + "/Telops");

    choosers.ok = true;
    // With no row selected, the stop command writes no file and the clear doesn't even put its
    // question to the operator.
    Select({});
    actions.AssignProgramStop();
    actions.ClearSchedule();
    EXPECT_FALSE(Saved("Interrupt.csv"));
    EXPECT_TRUE(prompt.Asked().empty());

    // Only a full-kind panel: nothing taken, the file saved all the same.
    Select({2});
    actions.AssignProgram();
    // The chooser is still shown although the one selected panel can't take a program; which
    // panels take it is settled after the choice.
    EXPECT_EQ(choosers.programs, 1);
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Interrupt.File; }), "-----");
    EXPECT_TRUE(Saved("Interrupt.csv"));
}

TEST_F(AssignTest, SystemFilesAreCheckedBeforeAnyPanelChanges) {
    struct Case {
        int kind;
        const char* name;
        int refusal;
    };
    // A refusal is the number of the message to show, and 0 means accepted. Names are compared
    // without regard to case, and the FTPsetup.ini refusal applies to kind 2 but not to kind 3.
    // For kind 4, eight digits or "default" pass, while nine digits, a letter among the digits or
    // an empty stem give 538 and a number of zero gives 579.
    const Case cases[] = {
        {2, "FTPsetup.ini", 537}, {2, "ftpSETUP.INI", 537}, {2, "setinionce.ini", 580},
        {2, "Viewer.ini", 0},     {4, "00000000.prg", 579}, {4, "123456789.prg", 538},
        {4, "12a4.prg", 538},     {4, ".prg", 538},         {4, "DEFAULT.PRGX", 0},
        {4, "default.prg", 0},    {4, "00000012.prgx", 0},  {3, "FTPsetup.ini", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckSystemFileName(c.kind, c.name), c.refusal) << c.kind << " " << c.name;
    }

    // A refused or missing file changes nothing and says why.
    const std::string bad = dir.Path() + "/0.prg";
    testsupport::WriteFile(bad, "p");
    // Each refusal is shown to the operator, so one answer is queued for each of the two attempts
    // below.
    prompt.Push(Answer::Ok);
    prompt.Push(Answer::Ok);
    choosers.path = bad;
    actions.AssignSystemFile(ID_ASSIGN_PRESET_PROGRAM);
    choosers.path = dir.Path() + "/gone.upd";
    actions.AssignSystemFile(ID_ASSIGN_VIEWER_UPDATE);
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{579, 536}));
    // Name is checked here rather than File, because a panel attributes assignment leaves File
    // empty and would not show up there.
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Updater.Name; }), "-----");
    EXPECT_FALSE(Saved("Updater.csv"));
    actions.AssignSystemFile(32999);  // not a system-file command
    EXPECT_EQ(choosers.files.size(), 2u);

    // Panel attributes: no dialog, a name and no file.
    actions.AssignSystemFile(ID_ASSIGN_PANEL_ATTRIBUTES);
    // Row 3 declares UPDATER and took the viewer update in an earlier test, yet kind 5 passes it
    // by.
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Updater.Name; }), "01---");
    EXPECT_EQ(Status(0).Updater.Name, "PanelAttributes.ini");
    EXPECT_EQ(Status(0).Updater.File, "");
    EXPECT_EQ(Status(0).UpdaterKind, 5);
}

TEST_F(AssignTest, CanAssignSystemFileByKindAndSelection) {
    struct Case {
        std::initializer_list<size_t> rows;
        int kind;
        bool can;
    };
    // One selected row that takes the kind is enough: rows 3 and 0 together pass for kind 5 thanks
    // to row 0, while row 3 alone does not. An empty selection gives false.
    const Case cases[] = {
        {{3, 0}, 5, true}, {{3}, 5, false},   {{3}, 1, true}, {{4}, 1, false},
        {{2}, 1, false},   {{2, 1}, 4, true}, {{}, 1, false}, {{3}, 7, true},
    };
    for (const Case& c : cases) {
        Select(c.rows);
        EXPECT_EQ(actions.CanAssignSystemFile(c.kind), c.can) << "kind " << c.kind;
    }
}

// Clearing reaches the same kinds of panel as assigning does, so content placed by hand on a row
// that can't take it stays there.
TEST_F(AssignTest, ClearAsksOnceAndLeavesRequestedSections) {
    for (size_t r = 0; r < 5; ++r) {
        CPanelStatus& p = Status(r);
        p.Schedule.State = SCHEDULE_STATE_ASSIGNED;
        p.Schedule.File = p.Interrupt.File = p.Telop.File = p.Updater.File = "/f";
    }
    Status(1).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(0).Interrupt.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_FINISHED;
    Status(0).UpdaterKind = 5;

    // Answering No leaves the contents alone and writes no file.
    prompt.Push(Answer::No);
    actions.ClearSchedule();
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Schedule.File; }), "01234");
    EXPECT_FALSE(Saved("Schedule.csv"));

    for (int i = 0; i < 4; ++i) {
        prompt.Push(Answer::Yes);
    }
    actions.ClearSchedule();
    actions.ClearProgram();
    actions.ClearTelop();
    actions.ClearUpdater();
    // The schedule question appears twice, once for the No and once for the Yes; each of the other
    // clears asks once for the whole selection, not once per panel.
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{1165, 1165, 1166, 1167, 1168}));
    EXPECT_EQ(prompt.Asked()[1].buttons, prompt::Buttons::YesNo);
    EXPECT_NE(prompt.Asked()[1].text.find("You cannot clear\"distributed\" schedule."),
              std::string::npos);
    // Only the requested row 1 keeps its schedule; the plugin rows lose theirs, as schedules are
    // taken by every kind.
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Schedule.File; }), "-1---");
    EXPECT_EQ(Status(0).Schedule.State, SCHEDULE_STATE_NONE);
    // Requested, full kind and xml kind without PROGRAM keep theirs.
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Interrupt.File; }), "0-2-4");
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Telop.File; }), "--234");
    EXPECT_EQ(Taken([](CPanelStatus& p) { return p.Updater.File; }), "--2-4");
    // The kind goes back to 0 along with the file, so no trace of the panel attributes is left.
    EXPECT_EQ(Status(0).UpdaterKind, 0);
    EXPECT_TRUE(Saved("Schedule.csv") && Saved("Interrupt.csv") && Saved("Telop.csv") &&
                Saved("Updater.csv"));
}

TEST_F(AssignTest, CopyTakesTheCommonContentAndPasteKeepsIt) {
    Status(0).Schedule.State = SCHEDULE_STATE_ASSIGNED;
    Status(0).Schedule.File = "/data/Spring.lsch";
    Status(0).Schedule.Name = "Spring";
    Status(2).Schedule.State = SCHEDULE_STATE_REQUESTED;
    Status(2).Schedule.File = "/DATA/spring.LSCH";
    Select({0, 1, 2});
    // Copy is possible although row 1 has no schedule and row 2 spells the path in other case:
    // empty rows are ignored and paths compare without case. A requested schedule can be copied
    // too.
    EXPECT_TRUE(actions.CanCopySchedule());
    EXPECT_FALSE(actions.CanPasteSchedule());
    actions.CopySchedule();
    // The buffer takes the spelling of the first filled row.
    EXPECT_EQ(actions.ScheduleBuffer().file, "/data/Spring.lsch");
    EXPECT_EQ(actions.ScheduleBuffer().name, "Spring");

    Select({3, 4});
    ASSERT_TRUE(actions.CanPasteSchedule());
    actions.Paste(VIEWMODE_SCHEDULE);
    // Pasting a second time shows that the first paste did not use up the buffer.
    actions.Paste(VIEWMODE_SCHEDULE);
    EXPECT_EQ(Status(4).Schedule.File, "/data/Spring.lsch");
    EXPECT_EQ(Status(4).Schedule.State, SCHEDULE_STATE_ASSIGNED);
    EXPECT_EQ(actions.ScheduleBuffer().file, "/data/Spring.lsch");

    // Different contents empty the buffer; paste is off then.
    Status(4).Schedule.File = "/data/Summer.lsch";
    Select({0, 4});
    EXPECT_FALSE(actions.CanCopy(VIEWMODE_SCHEDULE));
    // Copying while the selection disagrees isn't a no-op: it drops what was in the buffer before.
    actions.Copy(VIEWMODE_SCHEDULE);
    EXPECT_FALSE(actions.ScheduleBuffer().Filled());
    EXPECT_FALSE(actions.CanPaste(VIEWMODE_SCHEDULE));

    // Viewer updates: kind 5 counts with an empty file; a different kind
    // for the same file does not match.
    Status(0).UpdaterKind = 5;
    Status(0).Updater.Name = "PanelAttributes.ini";
    Status(0).Updater.File = "ignored";
    Select({0, 1});
    actions.CopyUpdater();
    // For kind 5 the buffer counts as filled without a file, and the text in the panel's File is
    // not carried over.
    EXPECT_TRUE(actions.UpdaterBuffer().Filled());
    EXPECT_EQ(actions.UpdaterBuffer().file, "");
    Select({1, 3});
    actions.PasteUpdater();
    EXPECT_EQ(Status(1).UpdaterKind, 5);
    EXPECT_EQ(Status(1).Updater.Name, "PanelAttributes.ini");
    EXPECT_EQ(Status(3).UpdaterKind, 0);  // an xml-kind panel takes kind 1 only
    Status(1).UpdaterKind = 3;
    Status(1).Updater.File = "/x.txt";
    Status(3).UpdaterKind = 2;
    Status(3).Updater.File = "/X.TXT";
    // Rows 1 and 3 are still selected. Their paths match apart from case, but kind 3 against kind
    // 2 makes them different contents.
    EXPECT_FALSE(actions.CanCopyUpdater());
    // The stop command copies like a program.
    Status(0).Interrupt.File = "%PROGRAM_STOP%";
    Status(0).Interrupt.Name = "Program stop command";
    Select({0});
    actions.CopyProgram();
    Select({1});
    actions.PasteProgram();
    EXPECT_EQ(Status(1).Interrupt.File, "%PROGRAM_STOP%");
}

}  // namespace
}  // namespace tctest
