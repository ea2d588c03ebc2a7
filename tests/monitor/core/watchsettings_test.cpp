/*
 * Checks how CWatchSettings reads and writes VGsetup.ini and how ArmedPollingMinutes bounds the
 * polling interval. Constructing the object loads the file at once, so the tests prepare the file,
 * build an object on it and look at its values. Setup values travel as a WatchSetup copy through
 * Setup and SetSetup, while the window, the sizes and the host list are plain members. Nothing
 * changed in memory reaches the file until the matching Save call is made.
 */
#include "monitor/core/watchsettings.h"

#include <gtest/gtest.h>

#include "os/profile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A fixed screen size, so that the window checks do not depend on the display of the machine
// running the tests.
const VirtualScreen kScreen{1920, 1080};

}  // namespace

TEST(WatchSettings, AMissingFileGivesTheDefaults) {
    testsupport::TempFolder tmp;
    // No file is written first, so every value below is a built-in default.
    CWatchSettings s(kScreen, tmp / "VGsetup.ini");
    const WatchSetup setup = s.Setup();
    EXPECT_EQ(setup.CheckByEcho, 1);
    EXPECT_EQ(setup.EchoTimeout, 2);
    EXPECT_EQ(setup.EchoRetry, 3);
    EXPECT_EQ(setup.GetProgramInfo, 1);
    EXPECT_EQ(setup.GetCaptureImage, 0);
    EXPECT_EQ(setup.GetPanelStatus, 0);
    EXPECT_EQ(setup.AutoPolling, 0);
    EXPECT_EQ(setup.PollingTime, 5);
    EXPECT_EQ(setup.ViewOutOfControl, 0);
    EXPECT_EQ(s.Window.Left, 25);
    EXPECT_EQ(s.Window.Bottom, 625);
    EXPECT_EQ(s.SplitterWidth, 210);
    EXPECT_EQ(s.ThumbnailSize, 128);
    EXPECT_TRUE(s.OutOfControl.empty());
}

TEST(WatchSettings, WhatIsSavedLoadsBackAndEachSectionIsWrittenWhole) {
    testsupport::TempFolder tmp;
    const std::string ini = tmp / "VGsetup.ini";
    // Stray and Old are keys the settings do not know; they vanish only if their sections are
    // replaced whole. [Other] belongs to nobody here and must survive.
    WriteFile(ini, "[Setup]\r\nStray=1\r\n[Window]\r\nOld=2\r\n[Other]\r\nKept=3\r\n");
    {
        CWatchSettings s(kScreen, ini);
        // This is a copy: the edits below change nothing in s until SetSetup hands them back.
        WatchSetup setup = s.Setup();
        setup.EchoTimeout = 7;
        setup.EchoRetry = 4;
        setup.GetCaptureImage = 1;
        setup.GetPanelStatus = 1;
        setup.AutoPolling = 1;
        setup.PollingTime = 0;  // kept as it is; only the timer keeps to 1..60
        setup.ViewOutOfControl = 1;
        s.SetSetup(setup);
        // Lies inside the 1920 by 1080 screen, so loading accepts it; a rectangle off the screen
        // would come back as the default.
        s.Window = WatchRect{10, 20, 810, 620};
        s.SplitterWidth = 333;
        s.ThumbnailSize = 256;
        s.OutOfControl = {"10.0.0.1", "Viewer-B"};
        ASSERT_TRUE(s.SaveSetup());
        ASSERT_TRUE(s.SaveWindow());
        ASSERT_TRUE(s.SaveOutOfControl());
    }
    const std::string text = ReadFile(ini);
    // Matching one unbroken string pins the order of the keys and the line ends. Values that were
    // never changed, such as Check By Echo, are written out as well.
    EXPECT_NE(text.find("[Setup]\r\nCheck By Echo=1\r\nEcho Timeout=7\r\nEcho Retry=4\r\n"
                        "Get Program Info=1\r\nGet Capture Image=1\r\nGet Panel Status=1\r\n"
                        "Auto Polling=1\r\nPolling Time=0\r\nView OutOfControl=1\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Stray"), std::string::npos) << text;
    EXPECT_EQ(text.find("Old=2"), std::string::npos) << text;
    EXPECT_NE(text.find("Kept=3"), std::string::npos) << "other sections stay";

    CWatchSettings back(kScreen, ini);
    const WatchSetup setup = back.Setup();
    EXPECT_EQ(setup.EchoTimeout, 7);
    EXPECT_EQ(setup.PollingTime, 0);
    EXPECT_EQ(setup.ViewOutOfControl, 1);
    EXPECT_EQ(back.Window.Left, 10);
    EXPECT_EQ(back.Window.Right, 810);
    EXPECT_EQ(back.SplitterWidth, 333);
    EXPECT_EQ(back.ThumbnailSize, 256);
    EXPECT_EQ(back.OutOfControl, (std::vector<std::string>{"10.0.0.1", "Viewer-B"}));

    // Saving an empty list has to remove the Panel entries saved before, or the two old hosts
    // would load again.
    back.OutOfControl.clear();
    ASSERT_TRUE(back.SaveOutOfControl());
    EXPECT_TRUE(CWatchSettings(kScreen, ini).OutOfControl.empty());
}

TEST(WatchSettings, FileValuesAreReadAsTheRulesSay) {
    testsupport::TempFolder tmp;
    const std::string ini = tmp / "VGsetup.ini";
    // The file's text and the rectangle expected from it; the text is also printed when a check
    // fails.
    struct Case {
        const char* file;
        int left, top, right, bottom;
    };
    // A rectangle is taken whole or replaced whole by 25, 25, 900, 625, without being moved or
    // trimmed. A right edge of -10 lies left of the screen, a left edge of 1921 lies beyond the
    // width of 1920, and a left of 700 with a right of 100 is inside out.
    const Case cases[] = {
        {"[Window]\r\nMain Left=100\r\nMain Top=50\r\nMain Right=700\r\nMain Bottom=500\r\n", 100,
         50, 700, 500},
        // Wholly left of or above the screens.
        {"[Window]\r\nMain Left=-900\r\nMain Top=50\r\nMain Right=-10\r\nMain Bottom=500\r\n", 25,
         25, 900, 625},
        {"[Window]\r\nMain Left=0\r\nMain Top=-900\r\nMain Right=700\r\nMain Bottom=-1\r\n", 25, 25,
         900, 625},
        // Wholly right of the screens, or turned inside out.
        {"[Window]\r\nMain Left=1921\r\nMain Top=0\r\nMain Right=2500\r\nMain Bottom=500\r\n", 25,
         25, 900, 625},
        {"[Window]\r\nMain Left=700\r\nMain Top=0\r\nMain Right=100\r\nMain Bottom=500\r\n", 25, 25,
         900, 625},
        // Maximised: the rectangle keys are not read at all.
        {"[Window]\r\nMain Zoom=1\r\nMain Left=100\r\nMain Top=50\r\nMain Right=700\r\n"
         "Main Bottom=500\r\n",
         25, 25, 900, 625},
    };
    for (const Case& c : cases) {
        // Replaces the previous case's file, and a new object is needed each time because loading
        // happens in the constructor.
        WriteFile(ini, c.file);
        CWatchSettings s(kScreen, ini);
        EXPECT_EQ(s.Window.Left, c.left) << c.file;
        EXPECT_EQ(s.Window.Top, c.top) << c.file;
        EXPECT_EQ(s.Window.Right, c.right) << c.file;
        EXPECT_EQ(s.Window.Bottom, c.bottom) << c.file;
    }

    // Flags are 0 or 1; numbers are taken as read; the host list ends at
    // its first gap.
    WriteFile(ini,
              "[Setup]\r\nGet Capture Image=5\r\nAuto Polling=-2\r\nEcho Timeout=99\r\n"
              "[Window]\r\nMain Zoom=3\r\n"
              "[Out of Control]\r\nPanel0=10.0.0.1\r\nPanel2=10.0.0.3\r\n");
    CWatchSettings s(kScreen, ini);
    // Any value other than 0 becomes 1, so both 5 and -2 read as 1, while the timeout of 99 passes
    // unchanged.
    EXPECT_EQ(s.Setup().GetCaptureImage, 1);
    EXPECT_EQ(s.Setup().AutoPolling, 1);
    EXPECT_EQ(s.Setup().EchoTimeout, 99);
    EXPECT_EQ(s.MainZoom, 1);
    // Panel1 is missing, so reading stops there and Panel2 is not picked up.
    EXPECT_EQ(s.OutOfControl, std::vector<std::string>{"10.0.0.1"});
}

TEST(WatchSettings, TheTimerIsArmedWithinOneToSixtyMinutes) {
    // Values outside 1 to 60 move to the nearer end: 0 and -1 give 1, 61 and 100000 give 60. The
    // limit is applied here and not when loading or saving, which is why a stored 0 survives in
    // the file.
    const std::pair<int, int> cases[] = {{0, 1},   {-1, 1},  {1, 1},      {5, 5},
                                         {60, 60}, {61, 60}, {100000, 60}};
    for (const auto& [stored, armed] : cases) {
        EXPECT_EQ(ArmedPollingMinutes(stored), armed) << stored;
    }
}
