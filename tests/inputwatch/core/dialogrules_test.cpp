/*
 * Pins down the rules behind the settings dialogs as plain function calls, with no window
 * involved. Most tests walk a table of inputs and expected results, and the trace or the streamed
 * value in a failure names the row. The checks that can refuse input return an InputError holding
 * a text and the control to focus, and hand accepted values back through reference or pointer
 * arguments. The editor's OK check edits the entry it is given in place, so its test works on a
 * fresh copy for each row.
 */
#include <gtest/gtest.h>

#include "inputwatch/core/dialogrules.h"
#include "tests/support/testsupport.h"

namespace {

using namespace tapwell;

// Sets just the key, its modifiers and the operation. Paths, preset number and crash target stay
// at the CLaunchEntry defaults, so a test that needs them fills them in afterwards.
CLaunchEntry Entry(int key, int ctrl, int shift, int alt, int operation) {
    CLaunchEntry e;
    e.m_keyCode = key;
    e.m_ctrl = ctrl;
    e.m_shift = shift;
    e.m_alt = alt;
    e.m_operation = operation;
    return e;
}

TEST(DialogRules, KeyNames) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{65, "A"}, {90, "Z"}, {48, "0"}, {53, "5"}, {112, "F1"}, {123, "F12"}, {124, ""}};
    // 123 is still F12, while 124 is one past the last function key and gives an empty name
    // instead of "F13".
    for (const Case& c : cases) {
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
    }
    // The 48 choices are 12 function keys, 26 letters and 10 digits, in that order. That puts F1
    // (112) first, A (65) at index 12 and 9 (57) last, so a change in the order shows here as well
    // as a missing key.
    std::vector<int> keys = KeyChoices();
    ASSERT_EQ(keys.size(), 48u);
    EXPECT_EQ(keys.front(), 112);
    EXPECT_EQ(keys[12], 65);
    EXPECT_EQ(keys.back(), 57);
}

TEST(DialogRules, ListRowsShowKeyOperationAndComment) {
    CLaunchEntry preset = Entry(112, 1, 0, 1, kOpPreset);
    preset.m_presetNumber = 12;
    CLaunchEntry run = Entry(53, 0, 1, 0, kOpRunApplication);
    // The folder name contains a blank, so the expected comment "viewer" shows that the text is
    // cut at the last slash and not at a blank.
    run.m_appPath = "/opt/my apps/viewer";
    CLaunchEntry crash = Entry(65, 1, 1, 1, kOpCrashTest);
    crash.m_crashTarget = "Ticko.exe";
    // An open entry shares the operation text "Non Setting" with an empty entry, yet its key and
    // the file name of its path still appear in the row.
    CLaunchEntry open = Entry(66, 0, 0, 0, kOpOpen);
    open.m_openPath = "/srv/show.pdf";
    struct Case {
        CLaunchEntry entry;
        const char* key;
        const char* operation;
        const char* comment;
    } cases[] = {
        {preset, "Ctrl + Alt + F1", "View preset program", "ID = 12"},
        {run, "Shift + 5", "Run application", "viewer"},
        {crash, "Ctrl + Shift + Alt + A", "Crash Test", "Ticko.exe"},
        {open, "B", "Non Setting", "show.pdf"},
        {Entry(67, 0, 0, 0, kOpPause), "C", "Pause program", ""},
        {Entry(68, 0, 0, 0, kOpPlay), "D", "Play program again", ""},
        {CLaunchEntry(), "Non Setting", "Non Setting", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(AssignKeyText(c.entry), c.key);
        // The english text is a C string, so it needs a comparison of characters. EXPECT_EQ on two
        // char pointers would compare addresses.
        EXPECT_STREQ(OperationText(c.entry.m_operation).english, c.operation);
        EXPECT_EQ(CommentText(c.entry), c.comment);
    }
}

TEST(DialogRules, TimeDialogsSplitTheTimeAndRefuseZeroAndEmptyPaths) {
    // 3725 is 1 * 3600 + 2 * 60 + 5. CheckSetTime below must put the same three parts together to
    // 3725 again.
    TimeParts parts = SplitTime(3725);
    EXPECT_EQ(parts.hours, 1);
    EXPECT_EQ(parts.minutes, 2);
    EXPECT_EQ(parts.seconds, 5);

    unsigned seconds = 0;
    EXPECT_TRUE(CheckSetTime(1, 2, 5, &seconds).Ok());
    EXPECT_EQ(seconds, 3725u);
    // Three rows step just outside one box each: 24 hours, 60 minutes and -1 seconds, with the
    // focus going to that box. The all-zero time is within every range and is refused by a rule of
    // its own, text 132.
    struct Refused {
        int h, m, s, id, focus;
    } refused[] = {{0, 0, 0, 132, 0},
                   {24, 0, 0, 129, kHourBox},
                   {0, 60, 0, 130, kMinuteBox},
                   {0, 0, -1, 131, kSecondBox}};
    for (const Refused& r : refused) {
        InputError e = CheckSetTime(r.h, r.m, r.s, &seconds);
        // An ASSERT, because the next line reads through e.text, which is only relied on for a
        // refusal.
        ASSERT_FALSE(e.Ok());
        EXPECT_EQ(e.text->id, r.id);
        EXPECT_EQ(e.focus, r.focus);
    }
    EXPECT_STREQ(CheckSetTime(0, 0, 0, &seconds).text->english, "0 second cannot be set.");

    int rbt = 0;
    // One minute is a valid time, so the refusal comes from the empty path alone. The path counts
    // only when the first argument is true: the calls with false below pass the same empty path
    // and are judged by the time.
    InputError noPath = CheckReturnTime(true, "", 0, 1, 0, &rbt);
    ASSERT_FALSE(noPath.Ok());
    EXPECT_STREQ(noPath.text->english, "Please enter path of executable file.");
    EXPECT_EQ(noPath.focus, kPathEdit);
    EXPECT_EQ(CheckReturnTime(false, "", 0, 0, 0, &rbt).text->id, 132);
    EXPECT_TRUE(CheckReturnTime(false, "", 0, 1, 0, &rbt).Ok());
    EXPECT_EQ(rbt, 60);
}

TEST(DialogRules, TheEditorOffersOperationsByModeAndSwitch) {
    // Reduces the choices to their operation numbers, so that one comparison covers both which are
    // offered and in what order.
    auto operations = [](bool mouse, int crash) {
        std::vector<int> ops;
        for (const OperationChoice& c : OperationChoices(mouse, crash)) {
            ops.push_back(c.operation);
        }
        return ops;
    };
    EXPECT_EQ(operations(false, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(operations(false, 1), (std::vector<int>{1, 2, 3, 4, 6}));
    // Mouse mode leaves out operation 2, and the crash switch adds 6 at the end in either mode.
    EXPECT_EQ(operations(true, 1), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(ModeChoice(2), 2);
    // A mode outside the known choices falls back to choice 0 rather than to the nearest one.
    EXPECT_EQ(ModeChoice(-1), 0);
    EXPECT_EQ(ModeChoice(7), 0);

    // The import button needs both operation 3 and a preset other than "" and "0". Preset "5" with
    // operation 1, 2, 4 or 6 leaves it off.
    struct Case {
        int operation;
        const char* preset;
        bool presetEdit, importButton, pathControls, targetShown;
    } cases[] = {
        {1, "5", false, false, false, false}, {2, "5", false, false, false, false},
        {3, "5", true, true, false, false},   {3, "0", true, false, false, false},
        {3, "", true, false, false, false},   {4, "5", false, false, true, false},
        {6, "5", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "operation " << c.operation << ", preset \"" << c.preset << '"');
        auto controls = EnableForOperation(c.operation, c.preset);
        // Has to stop the test on failure, as the lines below dereference the optional.
        ASSERT_TRUE(controls.has_value());
        EXPECT_EQ(controls->presetEdit, c.presetEdit) << c.operation;
        EXPECT_EQ(controls->importButton, c.importButton) << c.operation << c.preset;
        EXPECT_EQ(controls->pathControls, c.pathControls) << c.operation;
        EXPECT_EQ(controls->targetShown, c.targetShown) << c.operation;
    }
    EXPECT_FALSE(EnableForOperation(0, "").has_value());
    EXPECT_FALSE(EnableForOperation(5, "").has_value());
}

TEST(DialogRules, TheEditorsOkChecksAndClearsWhatTheOperationDoesNotUse) {
    // Every field that some operation uses is filled, so a field that the OK check fails to clear
    // shows up in the table below.
    CLaunchEntry full = Entry(65, 1, 0, 0, kOpNone);
    full.m_presetNumber = 4;
    full.m_appPath = "/bin/app";
    full.m_appOptions = "-x";
    full.m_crashTarget = "Ticko.exe";

    // With preset "12", operation 3 turns preset 4 into 12 and reports a change, while operation 4
    // ignores the text, resets the preset to 1 and reports none. The unknown operation 9 is
    // accepted and clears nothing.
    struct Case {
        int operation;
        const char* preset;
        int refusedId;  // 0: accepted
        int presetAfter;
        bool changed;
        const char* pathAfter;
        const char* targetAfter;
    } cases[] = {
        {3, "", 145, 4, false, "/bin/app", "Ticko.exe"},
        {3, "0", 149, 4, false, "/bin/app", "Ticko.exe"},
        {3, "4", 0, 4, false, "", ""},
        {3, "12", 0, 12, true, "", ""},
        {4, "12", 0, 1, false, "/bin/app", ""},
        {6, "12", 0, 1, false, "", "Ticko.exe"},
        {1, "12", 0, 1, false, "", ""},
        {9, "12", 0, 4, false, "/bin/app", "Ticko.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "operation " << c.operation << ", preset \"" << c.preset << '"');
        CLaunchEntry e = full;
        bool changed = false;
        InputError r = ApplyAssignmentOk(e, c.operation, 66, c.preset, changed);
        EXPECT_EQ(r.Ok() ? 0 : r.text->id, c.refusedId) << c.operation << " " << c.preset;
        // Key and operation are stored in the refused rows too; a refusal spares only the preset,
        // path and target. A caller that must keep the old entry has to work on a copy.
        EXPECT_EQ(e.m_keyCode, 66);
        EXPECT_EQ(e.m_operation, c.operation);
        EXPECT_EQ(e.m_presetNumber, c.presetAfter) << c.operation << " " << c.preset;
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(e.m_appPath, c.pathAfter) << c.operation;
        EXPECT_EQ(e.m_crashTarget, c.targetAfter) << c.operation;
    }
    CLaunchEntry noPath = full;
    noPath.m_appPath.clear();
    bool changed = false;
    // The empty preset text would be refused with 145 for operation 3, but here the missing path
    // decides and gives 146.
    InputError r = ApplyAssignmentOk(noPath, kOpRunApplication, 66, "", changed);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.text->id, 146);
    EXPECT_EQ(r.focus, kPathEdit);
}

// A path to nothing is kept (the program may come later) but said on stderr;
// a document is fine, as the desktop opens it.
TEST(DialogRules, AProgramPathThatNamesNothingIsKeptWithANote) {
    EXPECT_EQ(ProgramPathNote(""), "");
    EXPECT_EQ(ProgramPathNote("/bin/sh"), "");
    // This file exists but is not executable, and existence is enough to go without a note.
    EXPECT_EQ(ProgramPathNote("/etc/passwd"), "");
    EXPECT_EQ(ProgramPathNote("/no/such/program"),
              "Tapwell: the program /no/such/program does not exist; the assignment is kept, but "
              "running it fails until it does.");
    // A bare name is looked for in PATH, as the start looks for it.
    EXPECT_EQ(ProgramPathNote("sh"), "");
    EXPECT_EQ(ProgramPathNote("lumelle-no-such-program"),
              "Tapwell: the program lumelle-no-such-program is in no folder of PATH; the "
              "assignment is kept, but running it fails until it is installed there.");
    {
        testsupport::ScopedVariable path("PATH", "/nonexistent");
        // The same name gave no note a few lines above, so the lookup must read PATH at each call
        // and not remember an earlier value.
        EXPECT_NE(ProgramPathNote("sh"), "") << "not in this PATH";
    }
    testing::internal::CaptureStderr();
    PrintProgramPathNote("/bin/sh");
    PrintProgramPathNote("/no/such/program");
    // The program that exists must print nothing at all: the whole captured output is the one note
    // for the missing program and a line end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ProgramPathNote("/no/such/program") + "\n");
}

}  // namespace
