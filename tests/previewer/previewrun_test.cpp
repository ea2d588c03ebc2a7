/*
 * Checks what lies between the preview settings and a running player: the text of the
 * configuration file, the stored window position with its fallbacks, the player's argument list,
 * and the runner that does the work on a thread. The first three compare exact results, so a
 * changed key order or argument order fails here. The runner's test holds a job open with a flag
 * to look at the state during and after it.
 */
#include "previewer/core/previewrun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(PreviewConfig, WritesEveryKeyInItsOrder) {
    PreviewOptions o;
    o.afterTimeEnabled = true;
    o.afterHour = 1;
    o.afterMinute = 2;
    o.afterSecond = 3;
    // The condition is switched off, yet its values must still be written; only Enable tells the
    // player to ignore them.
    o.conditionEnabled = false;
    o.conditionDateTime = os::DateTime(2026, 5, 1, 13, 30, 5);
    o.panelName = "Lobby";
    o.groupName = "東京";
    // A line break would split the entry in two, so it has to come out as a space.
    o.comment1 = "line one\nline two";
    o.comment3 = "c3";
    o.bezelEnabled = true;
    o.horizontal = 3;
    o.vertical = 2;
    o.bezelWidth = 12;
    TempFolder folder;
    ASSERT_TRUE(WritePreviewConfig(folder / "PreviewConfig.ini", o));
    EXPECT_EQ(ReadFile(folder / "PreviewConfig.ini"),
              "[AfterTime]\r\nEnable=1\r\nTime=010203\r\n"
              "[Condition]\r\nEnable=0\r\nDate=20260501\r\nTime=133005\r\nPanelName=Lobby\r\n"
              "GroupName=東京\r\nComment1=line one line two\r\nComment2=\r\nComment3=c3\r\n"
              "[Bezel]\r\nEnable=1\r\nHorizontal=3\r\nVertical=2\r\nWidth=12\r\n");
}

TEST(PreviewConfig, StoredPositionDefaults) {
    struct Case {
        const char* ini;
        int left, top, width, height;
    };
    // A missing Top follows Left, so Left=100 alone gives 100, 100. A missing size takes the 1280
    // x 1024 passed in.
    const Case cases[] = {
        {"", 0, 0, 1280, 1024},
        {"[PreviewPos]\r\nLeft=100\r\n", 100, 100, 1280, 1024},
        {"[PreviewPos]\r\nLeft=100\r\nTop=5\r\nWidth=640\r\nHeight=480\r\n", 100, 5, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempFolder folder;
        WriteFile(folder / "Peeker.ini", c.ini);
        PreviewPos p = ReadPreviewPos(folder / "Peeker.ini", 1280, 1024);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

TEST(PreviewConfig, PlayerArguments) {
    using V = std::vector<std::string>;
    // Without a position the four position and size pairs are left out. The path with a space
    // stays one element and needs no quotes.
    EXPECT_EQ(BuildShowboxArgv("/opt/l/Showbox", "/d/PreviewConfig.ini", nullptr, "/c/a b.lprg"),
              (V{"/opt/l/Showbox", "/preview", "/config", "/d/PreviewConfig.ini", "/timetablename",
                 "_webprev", "/c/a b.lprg"}));
    PreviewPos pos{100, 100, 1920, -5};
    EXPECT_EQ(
        BuildShowboxArgv("/opt/l/Showbox", "/d/PreviewConfig.ini", &pos, "/c/p.lprg"),
        (V{"/opt/l/Showbox", "/preview", "/config", "/d/PreviewConfig.ini", "/xpos", "100", "/ypos",
           "100", "/width", "1920", "/height", "-5", "/timetablename", "_webprev", "/c/p.lprg"}));
}

TEST(PreviewRunner, RunsOneThreadAtATime) {
    CPreviewRunner runner;
    std::atomic<bool> release{false};
    std::atomic<int> afterCalls{0};
    std::atomic<bool> idleInAfter{false};
    ASSERT_TRUE(runner.Start(
        [&] {
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        },
        [&] {
            idleInAfter = !runner.IsRunning();
            ++afterCalls;
        }));
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_FALSE(runner.Start([] {}));
    // Must come before Wait, which would otherwise wait for a job that cannot end.
    release = true;
    runner.Wait();
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_EQ(afterCalls, 1);
    EXPECT_TRUE(idleInAfter);  // a new preview may start from the end hook
    EXPECT_TRUE(runner.Start([] {}));
}

}  // namespace
