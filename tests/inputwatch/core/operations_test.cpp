/*
 * Runs assignments through a real watcher and looks at what comes out: messages posted to the
 * player, programs started, marker files, crash messages to other windows and notices shown.
 * Programs are stood in for by a small recorder that appends its argument vector to a file, and
 * windows by fake programs that keep the messages they receive. Both work outside the test's own
 * flow, so the tests wait with a time limit before they compare. Posts and notices can be checked
 * right after the call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "endpoint/child_process.h"
#include "inputwatch/core/tapwelltexts.h"
#include "os/fileio.h"
#include "os/wm_messages.h"
#include "watcherfixture.h"

namespace {

using namespace tapwell;
using testsupport::ReadFile;
using testsupport::WriteFile;
using watchertest::Post;
using watchertest::WatcherTest;
using Posts = std::vector<Post>;

// The other fields keep their defaults, which is how the open and crash tests get an entry without
// a path or target.
CLaunchEntry Operation(int operation) {
    CLaunchEntry e;
    e.m_operation = operation;
    return e;
}

// The recorder program as applications and as "xdg-open"; what they are
// started with lands in one file.
class OperationsTest : public WatcherTest {
protected:
    // The environment and the ini file are set up before Start. Programs started later inherit
    // ARGV_RECORD_FILE and PATH from this process, and the recorder exits without a record when
    // its variable is missing.
    OperationsTest() {
        m_record = m_env.Root() / "argv.txt";
        ::setenv("ARGV_RECORD_FILE", m_record.c_str(), 1);
        std::string bin = m_env.Root() / "bin";
        ::mkdir(bin.c_str(), 0755);
        // The copy goes into a folder put at the front of PATH, so it is found before an xdg-open
        // installed on the machine and no desktop program opens.
        os::CopyFileNoReplace(testsupport::HelperPath("argv_recorder"), bin + "/xdg-open");
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        ::setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
        WriteIni("[Application]\r\nMode=2\r\nAppCrash=1\r\n");
        Start();
    }
    // The environment belongs to the whole process, so without this the tests that follow in the
    // same program would still find the recorder under the name xdg-open.
    ~OperationsTest() override {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        ::unsetenv("ARGV_RECORD_FILE");
    }

    // The argument vectors recorded so far, waiting for `count` of them.
    std::vector<std::vector<std::string>> Started(size_t count) {
        std::vector<std::vector<std::string>> runs;
        // At most 1000 rounds of 10 ms, about ten seconds. When the time is up, whatever was found
        // is returned, so callers must check the size before they index.
        for (int i = 0; i < 1000; ++i) {
            // The file is read from its start in each round, so the runs of the round before have
            // to go or they would be counted twice.
            runs.clear();
            for (const std::string& line : fakes::ReadLines(m_record)) {
                // Each recorder run begins with this line. For example "---", "xdg-open",
                // "/srv/show.pdf" becomes one vector of two strings.
                if (line == "---") {
                    runs.emplace_back();
                } else if (!runs.empty()) {
                    runs.back().push_back(line);
                }
            }
            if (runs.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return runs;
    }

    std::string m_record;
    std::string m_oldPath;
};

TEST_F(OperationsTest, PausePlayAndPresetTellCadenza) {
    struct Case {
        int operation;
        Post post;
        bool playing;
    } cases[] = {
        {kOpPause, {os::WM_PLAY_CONTROL, 1}, false},
        {kOpPlay, {os::WM_PLAY_CONTROL, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation);
        m_watcher->RunAssignment(Operation(c.operation));
        // The second row expects nothing but its own post, so Sent must hand over only what came
        // since the last call.
        EXPECT_EQ(Sent(), Posts{c.post});
        EXPECT_EQ(m_watcher->Playing(), c.playing);
    }
    CLaunchEntry preset = Operation(kOpPreset);
    preset.m_presetNumber = 12;
    m_watcher->RunAssignment(preset);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Sent(), (Posts{{os::WM_PLAY_PRESET, 12}}));
    EXPECT_TRUE(m_watcher->PresetShown());
    m_watcher->RunAssignment(Operation(9));  // unknown: nothing
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(OperationsTest, AnApplicationStartsWithItsOwnArgumentsAfterThePauseAndHalfASecond) {
    std::string folder = m_env.Root() / "my apps";
    ::mkdir(folder.c_str(), 0755);
    // Blanks in both the folder and the file name show that the path is used as one piece and not
    // split like the options.
    std::string app = folder + "/record args";
    ASSERT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath("argv_recorder"), app));

    CLaunchEntry run = Operation(kOpRunApplication);
    run.m_appPath = app;
    // The quotes group words and disappear, while $HOME, the backquotes and the star must arrive
    // as they are written.
    run.m_appOptions = "--file \"a b.txt\" 'c d' $HOME `id` *";
    m_watcher->RunAssignment(run);
    EXPECT_EQ(Sent(), (Posts{{os::WM_PLAY_CONTROL, 1}}));
    // Compares the whole log, so it fixes the order as well: the pause is posted first, then comes
    // the wait of 500, then the raise.
    EXPECT_EQ(m_log, (std::vector<std::string>{"post 1226 1", "sleep 500", "raise"}));
    auto runs = Started(1);
    ASSERT_EQ(runs.size(), 1u);
    // No shell: nothing is expanded.
    EXPECT_EQ(runs[0],
              (std::vector<std::string>{app, "--file", "a b.txt", "c d", "$HOME", "`id`", "*"}));
    EXPECT_TRUE(m_prompt.Asked().empty());
}

TEST_F(OperationsTest, WhatCannotRunIsOpenedAndWhatDoesNotExistIsReported) {
    std::string document = m_env.Root() / "notes.txt";
    WriteFile(document, "text");
    EXPECT_TRUE(m_watcher->RunApplication(document, "-x", true));
    auto runs = Started(1);
    ASSERT_EQ(runs.size(), 1u);
    // The options "-x" were meant for a program and are dropped when the path is opened as a
    // document.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", document}));

    std::string missing = m_env.Root() / "no such program";
    EXPECT_FALSE(m_watcher->RunApplication(missing, "", true));
    ASSERT_EQ(m_prompt.AskedIds(), std::vector<int>{138});
    EXPECT_EQ(prompt::TextOf(m_prompt.Asked()[0]),
              "Failed run application.\n\"" + missing + "\"\n\nNot installed: " + missing);
    EXPECT_FALSE(m_watcher->RunApplication(missing, "", false));
    EXPECT_FALSE(m_watcher->RunApplication("", "", false));
    // Still the one notice from the first failure: with false as the last argument, a missing
    // program and an empty path fail without a notice.
    EXPECT_EQ(m_prompt.Asked().size(), 1u);
}

TEST_F(OperationsTest, TheShellOpenPausesButOpensNothingWithoutAPath) {
    testing::internal::CaptureStderr();
    m_watcher->RunAssignment(Operation(kOpOpen));
    std::string err = testing::internal::GetCapturedStderr();
    // The pause goes out before the path is looked at, so it is posted even when there is nothing
    // to open.
    EXPECT_EQ(Sent(), (Posts{{os::WM_PLAY_CONTROL, 1}}));
    EXPECT_NE(err.find("nothing opened"), std::string::npos);

    CLaunchEntry open = Operation(kOpOpen);
    open.m_openPath = "/srv/show.pdf";
    m_watcher->RunAssignment(open);
    auto runs = Started(1);
    // Exactly one run for two assignments: the one without a path started nothing.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", "/srv/show.pdf"}));
}

TEST_F(OperationsTest, ReturnByTimeCanStartAnApplication) {
    CLaunchConf copy;
    copy.CopyFrom(m_watcher->Settings());
    // The second value is the time, 2, which the two ticks below use up after the preset has been
    // sent. "back" is the option that the record is recognised by.
    copy.m_returnByTime = {1, 2, 1, 0, testsupport::HelperPath("argv_recorder"), "back"};
    m_watcher->ApplySettings(copy);
    m_watcher->SendPreset(3);
    Ticks(2);
    auto runs = Started(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].back(), "back");
}

TEST_F(OperationsTest, CrashTestMarkersAreCreatedOnceAndLeftAsTheyAre) {
    CLaunchEntry test = Operation(kOpCrashTest);
    // The target's odd case is deliberate: the marker name drops the extension and is in lower
    // case, crash_showbox.
    test.m_crashTarget = "showbox.EXE";
    m_watcher->RunAssignment(test);
    m_watcher->RunAssignment(test);
    std::string marker = os::JoinPath(m_data, "crash_showbox");
    EXPECT_TRUE(os::IsRegularFile(marker));
    EXPECT_EQ(os::FileSize(marker), 0);
    // The notice appears for each run, although the second one finds the marker already there.
    ASSERT_EQ(m_prompt.AskedIds(), (std::vector<int>{157, 157}));
    EXPECT_EQ(prompt::TextOf(m_prompt.Asked()[0]), "AppCrash Test : showbox.EXE");

    // An existing marker keeps what it holds.
    std::string porter = os::JoinPath(m_data, "crash_porter");
    WriteFile(porter, "kept");
    for (const char* target : {"Porter.exe", "porter"}) {
        test.m_crashTarget = target;
        m_watcher->RunAssignment(test);
    }
    EXPECT_EQ(ReadFile(porter), "kept");

    // The suffix in brackets selects a marker of its own, crash_showbox_stophb, separate from the
    // plain crash_showbox.
    struct Marker {
        const char* target;
        const char* file;
    } markers[] = {{"Showbox.exe (Stop HeartBeat)", "crash_showbox_stophb"},
                   {"Fieldhand.exe", "crash_fieldhand"},
                   {"GLEANER.EXE", "crash_gleaner"},
                   {"Knobwork.exe", "crash_knobwork"},
                   {"Tweaker.exe", "crash_tweaker"}};
    for (const Marker& m : markers) {
        test.m_crashTarget = m.target;
        m_watcher->RunAssignment(test);
        EXPECT_TRUE(os::IsRegularFile(os::JoinPath(m_data, m.file))) << m.target;
    }
    // Unlike starting or opening something, a crash test does not pause the player, so no post was
    // made in the whole test.
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(OperationsTest, CrashTestMessagesReachTheTargetsWindows) {
    // By class alone, whatever the caption.
    struct Target {
        const char* text;
        const char* windowClass;
    } targets[] = {{"barkeep.exe", "Lumelle_Barkeep_ClassName"},
                   {"Twinner.exe", "Lumelle_Twinner_ClassName"},
                   {"Newsglass.exe", "Lumelle_Newsglass_ClassName"}};
    for (const Target& t : targets) {
        // Lives for one round only, so each target is tried while its own window is the one that
        // exists.
        fakes::FakeProgram program;
        ASSERT_TRUE(program.Start(t.windowClass, "any caption"));
        CLaunchEntry test = Operation(kOpCrashTest);
        test.m_crashTarget = t.text;
        m_watcher->RunAssignment(test);
        // Waits up to five seconds for delivery, and stops the test on failure because got[0] is
        // read next.
        ASSERT_TRUE(program.WaitForCount(1, 5000)) << t.text;
        auto got = program.Received();
        EXPECT_EQ(got[0].message, os::WM_CRASH_TEST);
        EXPECT_EQ(got[0].wParam, 0u);
        EXPECT_EQ(got[0].lParam, 0);
    }
    // A target without a window, or an unknown target: the notice, nothing else.
    for (const char* text : {"Ticko.exe", "Cadenza.exe", ""}) {
        CLaunchEntry test = Operation(kOpCrashTest);
        test.m_crashTarget = text;
        m_watcher->RunAssignment(test);
    }
    // Three targets with a window and three without give six notices, so the notice does not
    // depend on whether a window was found.
    EXPECT_EQ(m_prompt.Asked().size(), 6u);
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(OperationsTest, TickoCrashTestReachesEveryTickoWindowWithTheLocalesTitle) {
    os::EndpointOptions shared;
    // Three of the programs below use the same window class at once, and this option lets them
    // share it. The fourth has a class to itself and does without.
    shared.shareClass = true;
    // The last two each match in one respect only, title or class, so a search that checked just
    // one of them would reach a wrong window.
    fakes::FakeProgram first, second, otherTitle, otherClass;
    ASSERT_TRUE(first.Start("Lumelle_Ticko_ClassName", "Kolta Orvanta Ticko", shared));
    ASSERT_TRUE(second.Start("Lumelle_Ticko_ClassName", "Kolta Orvanta Ticko", shared));
    ASSERT_TRUE(otherTitle.Start("Lumelle_Ticko_ClassName", "Lumelle Ticko", shared));
    ASSERT_TRUE(otherClass.Start("Lumelle_Barkeep_ClassName", "Kolta Orvanta Ticko"));
    CLaunchEntry test = Operation(kOpCrashTest);
    test.m_crashTarget = "Ticko.exe";
    m_watcher->RunAssignment(test);
    for (fakes::FakeProgram* ticko : {&first, &second}) {
        ASSERT_TRUE(ticko->WaitForCount(1, 5000));
        EXPECT_EQ(ticko->Received()[0].message, os::WM_CRASH_TEST);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more may come
    EXPECT_EQ(otherTitle.Count(), 0u) << "the other language's title";
    EXPECT_EQ(otherClass.Count(), 0u);
    // Both windows have at least one message by now, so a total of two means that neither got it
    // twice.
    EXPECT_EQ(first.Count() + second.Count(), 2u);
}

}  // namespace
