/*
 * Checks how the settings are read from an ini file and what a save puts back, down to the exact
 * bytes. Tests write a file by hand, build a CLaunchConf on it and then compare its fields, single
 * keys read back through the profile functions, or the whole file. Loading is not purely reading:
 * it also writes the mode and the wake-up time that it settled on. The large table of saves uses
 * objects that were never loaded, so it shows where sections end up, independent of the values
 * that the file held.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "inputwatch/core/launchconf.h"
#include "os/profile.h"
#include "tests/support/testsupport.h"

namespace {

using namespace tapwell;
using testsupport::ReadFile;
using testsupport::WriteFile;

// googletest builds a new fixture object for each test, so each one gets its own temporary folder
// and starts without an ini file.
class LaunchConfTest : public testing::Test {
protected:
    std::string Ini() const { return m_folder / "Tapwell.ini"; }
    std::string Value(const char* section, const char* key) const {
        return os::GetProfileString(section, key, "<none>", Ini());
    }
    // The command line's time has to be in m_wakeupTime before Load, which takes it as an input
    // and leaves the final time in the same field. 0 stands for no time given.
    CLaunchConf Loaded(unsigned commandLineTime = 0) const {
        CLaunchConf conf(Ini());
        conf.m_wakeupTime = commandLineTime;
        conf.Load();
        return conf;
    }
    testsupport::TempFolder m_folder;
};

TEST_F(LaunchConfTest, TheModeAndWakeUpTimeComeFromTheFileOrTheCommandLine) {
    struct Case {
        const char* file;  // "" : no file
        unsigned commandLine;
        int mode;
        unsigned wakeup;
        const char* writtenMode;
        const char* writtenTime;
    } cases[] = {
        // A first start: mode 0 is written, the wake-up time is 300.
        {"", 0, kModeDisabled, 300, "0", "<none>"},
        // A first start with "10M": screen saver mode with 600 s, both written.
        {"", 600, kModeScreenSaver, 600, "1", "600"},
        // A time in the file alone also makes screen saver mode.
        {"[Wakeup]\r\nTime=120\r\n", 0, kModeScreenSaver, 120, "1", "120"},
        // In change program mode the command line's time is not used.
        {"[Application]\r\nMode=2\r\n[Wakeup]\r\nTime=120\r\n", 600, kModeChangeProgram, 120, "2",
         "120"},
        // Above a day: 300 in memory, the file keeps its value.
        {"[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=90000\r\n", 0, kModeScreenSaver, 300, "1",
         "90000"},
        {"[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=-5\r\n", 0, kModeScreenSaver, 300, "1", "-5"},
        // Not a number reads as missing; an unknown mode is kept.
        {"[Application]\r\nMode=abc\r\n", 0, kModeDisabled, 300, "0", "<none>"},
        {"[Application]\r\nMode=7\r\n", 0, 7, 300, "7", "<none>"},
    };
    for (const Case& c : cases) {
        ::unlink(Ini().c_str());
        // An empty text leaves the file missing after the unlink above, which is the first-start
        // case, rather than creating an empty file.
        if (*c.file) {
            WriteFile(Ini(), c.file);
        }
        CLaunchConf conf = Loaded(c.commandLine);
        EXPECT_EQ(conf.m_mode, c.mode) << c.file;
        EXPECT_EQ(conf.m_wakeupTime, c.wakeup) << c.file;
        // No Save is called in this loop, so what is read here was either in the file beforehand
        // or written by Load.
        EXPECT_EQ(Value("Application", "Mode"), c.writtenMode) << c.file;
        EXPECT_EQ(Value("Wakeup", "Time"), c.writtenTime) << c.file;
    }
}

TEST_F(LaunchConfTest, DefaultsAndBadValuesOfTheSections) {
    // The path of 400, the options of 302 bytes and the mouse path of 700 are all longer than what
    // is kept, so each of them must come back cut.
    WriteFile(Ini(),
              "[Wakeup]\r\nKEYCODE=xyz\r\n"
              "[LAUNCH_3]\r\nASSIGN=3\r\nPRESET=0\r\n"
              "[LAUNCH_4]\r\nASSIGN=9\r\nKEYCODE=112\r\n"
              "[LAUNCH_7]\r\nASSIGN=4\r\nAPP_PATH=" +
                  std::string(400, 'p') + "\r\nAPP_OPT=\xc3\xa9" + std::string(300, 'o') +
                  "\r\n[MouseEvent]\r\nAPP_PATH=" + std::string(700, 'm') + "\r\n");
    CLaunchConf conf = Loaded();
    // "xyz" is not a number, so the key code takes its default, as do the modifiers, which the
    // file does not mention.
    EXPECT_EQ(conf.m_wakeupKeyCode, 86);  // V with Ctrl and Alt
    EXPECT_EQ(conf.m_wakeupCtrl, 1);
    EXPECT_EQ(conf.m_wakeupShift, 0);
    EXPECT_EQ(conf.m_wakeupAlt, 1);
    // Sections count from 1 and the array from 0: LAUNCH_3 is m_entries[2].
    EXPECT_EQ(conf.m_entries[2].m_presetNumber, 1);  // PRESET 0 reads as 1
    EXPECT_EQ(conf.m_entries[3].m_operation, 9);     // kept; it does nothing
    EXPECT_EQ(conf.m_entries[6].m_appPath, std::string(259, 'p'));
    // Cut at a character boundary: the two-byte character stays whole.
    EXPECT_EQ(conf.m_entries[6].m_appOptions, "\xc3\xa9" + std::string(257, 'o'));
    // The mouse path has a larger limit than those of the assignments: 519 characters against 259.
    EXPECT_EQ(conf.m_mouse.m_appPath, std::string(519, 'm'));
    EXPECT_EQ(conf.m_mouse.m_presetNumber, 1);
    EXPECT_EQ(conf.m_returnByTime.m_time, 300);
    // LAUNCH_1 is not in the file, and a missing section must read the same as a newly made entry.
    EXPECT_EQ(conf.m_entries[0], CLaunchEntry());
}

TEST_F(LaunchConfTest, AReturnTimeOutsideADayReadsAsTheDefault) {
    // A day has 86400 seconds, so 86399 is the last value taken as it stands. 0 is a valid time
    // here and is not replaced by the default of 300.
    const struct {
        const char* time;  // null: no key
        int expected;
    } cases[] = {{nullptr, 300}, {"0", 0},    {"1", 1},       {"86399", 86399}, {"86400", 300},
                 {"90000", 300}, {"-1", 300}, {"-3600", 300}, {"x", 300}};
    for (const auto& c : cases) {
        // The null row writes an empty file, so the section is missing along with the key.
        WriteFile(Ini(), c.time ? std::string("[ReturnByTime]\r\nTime=") + c.time + "\r\n" : "");
        EXPECT_EQ(Loaded().m_returnByTime.m_time, c.expected) << (c.time ? c.time : "none");
    }
}

TEST_F(LaunchConfTest, EmptyOptionsAreWrittenInQuotesAndASecondSaveChangesNothing) {
    // Sections that read as the settings but hold the options bare.
    std::string text =
        "[MouseEvent]\r\nEnable=0\r\nASSIGN=0\r\nPRESET=1\r\nAPP_PATH=\r\nAPP_OPT=\r\n";
    for (int n = 1; n <= kAssignmentCount; ++n) {
        text += "[LAUNCH_" + std::to_string(n) +
                "]\r\nKEYCODE=0\r\nCTRL=0\r\nSHIFT=0\r\nALT=0\r\nASSIGN=0\r\nPRESET=1\r\n"
                "APP_PATH=\r\nAPP_OPT=\r\n";
    }
    WriteFile(Ini(), text);
    CLaunchConf conf = Loaded();
    // The loaded values equal the defaults, so the only thing for this save to change is the bare
    // APP_OPT lines, which must become a pair of quotes.
    ASSERT_TRUE(conf.Save());
    const std::string saved = ReadFile(Ini());
    EXPECT_EQ(saved.find("APP_OPT=\r\n"), std::string::npos) << saved;
    size_t quoted = 0;
    for (size_t at = saved.find("APP_OPT=\"\"\r\n"); at != std::string::npos;
         at = saved.find("APP_OPT=\"\"\r\n", at + 1)) {
        ++quoted;
    }
    // The two on top of the numbered assignments are the options of MouseEvent and ReturnByTime.
    // The latter is not in the file written above, so the save must have added it.
    EXPECT_EQ(quoted, size_t(kAssignmentCount) + 2) << "every assignment, mouse and return";

    // Compares inode numbers around the second save: a file that is written anew and renamed into
    // place gets another inode, even when its bytes are the same.
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(Ini().c_str(), &before), 0);
    ASSERT_TRUE(Loaded().Save());
    ASSERT_EQ(::stat(Ini().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
    EXPECT_EQ(ReadFile(Ini()), saved);
}

TEST_F(LaunchConfTest, CrashTestAssignmentsLiveOnlyWhileTheSwitchIsOn) {
    WriteFile(Ini(),
              "[Application]\r\nMode=2\r\nAppCrash=0\r\n"
              "[LAUNCH_5]\r\nASSIGN=6\r\nKEYCODE=65\r\nCRASH=Ticko.exe\r\n");
    CLaunchConf off = Loaded();
    // With the switch off the whole entry reads as unset, so key code 65 is dropped along with the
    // operation.
    EXPECT_EQ(off.m_entries[4], CLaunchEntry());
    ASSERT_TRUE(off.Save());
    EXPECT_EQ(Value("LAUNCH_5", "ASSIGN"), "0");
    EXPECT_EQ(Value("LAUNCH_5", "CRASH"), "<none>");

    // The save above removed the crash-test assignment from the file, so it is put back key by
    // key, this time with the switch on.
    os::WriteProfileInt("Application", "AppCrash", 1, Ini());
    os::WriteProfileString("LAUNCH_5", "ASSIGN", "6", Ini());
    os::WriteProfileString("LAUNCH_5", "CRASH", "Ticko.exe", Ini());
    CLaunchConf on = Loaded();
    EXPECT_EQ(on.m_entries[4].m_operation, kOpCrashTest);
    EXPECT_EQ(on.m_entries[4].m_crashTarget, "Ticko.exe");
    // Gives a pause entry a stale crash target, to show that the operation decides whether CRASH
    // is written, not whether the field holds text.
    on.m_entries[5].m_operation = kOpPause;
    on.m_entries[5].m_crashTarget = "left over";
    ASSERT_TRUE(on.Save());
    EXPECT_EQ(Value("LAUNCH_5", "CRASH"), "Ticko.exe");
    EXPECT_EQ(Value("LAUNCH_6", "CRASH"), "<none>");  // only for operation 6
    EXPECT_EQ(Value("Application", "AppCrash"), "1");
}

TEST_F(LaunchConfTest, ASectionWrittenTwiceByHandIsSavedOnce) {
    WriteFile(Ini(),
              "[Application]\r\nMode=2\r\nAppCrash=1\r\n"
              "[LAUNCH_2]\r\nASSIGN=1\r\n"
              "[launch_2]\r\nASSIGN=6\r\nCRASH=Ticko.exe\r\nEXTRA=1\r\n");
    CLaunchConf conf = Loaded();
    EXPECT_EQ(conf.m_entries[1].m_operation, kOpPause);  // the first one counts
    ASSERT_TRUE(conf.Save());
    std::string text = ReadFile(Ini());
    // EXTRA and CRASH occur only in the second copy, so finding either would mean that the copy
    // outlived the save.
    EXPECT_EQ(text.find("EXTRA"), std::string::npos);
    EXPECT_EQ(text.find("CRASH"), std::string::npos);
    EXPECT_EQ(Loaded().m_entries[1], conf.m_entries[1]);
}

// What a save of the default settings writes for each section.
std::string Launch(int n) {
    return "[LAUNCH_" + std::to_string(n) +
           "]\r\nKEYCODE=0\r\nCTRL=0\r\nSHIFT=0\r\nALT=0\r\nASSIGN=0\r\nPRESET=1\r\n"
           "APP_PATH=\r\nAPP_OPT=\"\"\r\n";
}
// Both ends are included, so Launches(1, 20) is every numbered section.
std::string Launches(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) {
        text += Launch(n);
    }
    return text;
}
const std::string kApplication = "[Application]\r\nMode=0\r\n";
// Time=0 and KEYCODE=0 are what an object holds that was never loaded. Load would have turned
// missing values into 300 and 86.
const std::string kWakeup =
    "[Wakeup]\r\nTime=0\r\nUsePlayPrg=0\r\nKEYCODE=0\r\nCTRL=0\r\nSHIFT=0\r\nALT=0\r\n";
const std::string kMouseAndReturn =
    "[MouseEvent]\r\nEnable=0\r\nASSIGN=0\r\nPRESET=1\r\nAPP_PATH=\r\nAPP_OPT=\"\"\r\n"
    "[ReturnByTime]\r\nEnable=0\r\nAPP_EXEC=0\r\nRewind=0\r\nTime=300\r\nAPP_PATH=\r\n"
    "APP_OPT=\"\"\r\n";

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST_F(LaunchConfTest, SavesOfFilesWithRepeatedSectionsWriteWhatTheyAlwaysWrote) {
    const std::string bom = "\xEF\xBB\xBF";
    // Sections missing from the file are added at its end in a fixed order: Application, Wakeup,
    // the LAUNCH sections by number, MouseEvent, ReturnByTime. The expected texts are put together
    // in that order, leaving out whatever is rewritten where it stands.
    const struct {
        const char* what;
        std::string file;
        std::string saved;
    } cases[] = {
        {"a section held once is rewritten where it stands; comments and other sections stay",
         "; head\r\n[LAUNCH_1]\r\nASSIGN=3\r\nEXTRA=1\r\n; gone\r\n\r\n[Other]\r\nK=v\r\n",
         "; head\r\n" + Launch(1) + "\r\n[Other]\r\nK=v\r\n" + kApplication + kWakeup +
             Launches(2, 20) + kMouseAndReturn},
        {"every copy of a repeated section goes, whatever its case, and it is written at the end",
         "[LAUNCH_3]\r\nASSIGN=1\r\n[Other]\r\nK=v\r\n[launch_3]\r\nASSIGN=6\r\n; c\r\n"
         "[ LAUNCH_3 ] x\r\nCRASH=a\r\n[LAUNCH_4]\r\nASSIGN=2\r\n",
         "[Other]\r\nK=v\r\n" + Launch(4) + kApplication + kWakeup + Launches(1, 3) +
             Launches(5, 20) + kMouseAndReturn},
        {"the other sections are written where they stand, their copies left alone",
         "[Wakeup]\r\nTime=9\r\n\r\n[Application]\r\nMode=2\r\n[Application]\r\nMode=1\r\n"
         "[LAUNCH_7]\r\n[LAUNCH_7]\r\n[MouseEvent]\r\nEnable=1\r\n[mouseevent]\r\nX=1\r\n",
         kWakeup + "\r\n" + kApplication + "[Application]\r\nMode=1\r\n" +
             "[MouseEvent]\r\nEnable=0\r\nASSIGN=0\r\nPRESET=1\r\nAPP_PATH=\r\nAPP_OPT=\"\"\r\n"
             "[mouseevent]\r\nX=1\r\n" +
             Launches(1, 20) +
             "[ReturnByTime]\r\nEnable=0\r\nAPP_EXEC=0\r\nRewind=0\r\nTime=300\r\n"
             "APP_PATH=\r\nAPP_OPT=\"\"\r\n"},
        {"line feeds become CR LF and a byte-order mark stays",
         bom + "[LAUNCH_20]\nASSIGN=1\n[LAUNCH_20]\n[Keep]\nA=1",
         bom + "[Keep]\r\nA=1\r\n" + kApplication + kWakeup + Launches(1, 20) + kMouseAndReturn},
        {"every section repeated, one after the other",
         Repeated(Launches(1, 20), 3) + Repeated("[LAUNCH_2]\r\nASSIGN=1\r\n", 5),
         kApplication + kWakeup + Launches(1, 20) + kMouseAndReturn},
        {"a save takes at most 100 copies away: the 101st is rewritten where it stands",
         Repeated("[LAUNCH_2]\r\nASSIGN=1\r\n", 102) + "[Other]\r\n",
         Launch(2) + "[LAUNCH_2]\r\nASSIGN=1\r\n[Other]\r\n" + kApplication + kWakeup + Launch(1) +
             Launches(3, 20) + kMouseAndReturn},
    };
    // In the row with 102 copies, 100 are taken away and 2 remain: the first of these is rewritten
    // as Launch(2), and the last keeps its ASSIGN=1. In the LAUNCH_3 row, the header with inner
    // blanks and text after the bracket counts as a copy too.
    for (const auto& c : cases) {
        WriteFile(Ini(), c.file);
        // Saved without Load on purpose: an ASSIGN=3 in the file comes out as 0, because the
        // values come from the object and only the layout from the file.
        CLaunchConf conf(Ini());
        ASSERT_TRUE(conf.Save()) << c.what;
        EXPECT_EQ(ReadFile(Ini()), c.saved) << c.what;
    }
}

TEST_F(LaunchConfTest, ASaveReadsBackTheSameSettingsBlanksOfTheOptionsIncluded) {
    CLaunchConf conf = Loaded();
    conf.m_mode = kModeChangeProgram;
    conf.m_useWakeupKey = 1;
    // The last assignment, LAUNCH_20, so a loop that stops one short would lose it.
    CLaunchEntry& e = conf.m_entries[19];
    e.m_keyCode = 116;
    e.m_ctrl = 1;
    e.m_shift = 1;
    e.m_operation = kOpRunApplication;
    e.m_appPath = "/opt/my apps/viewer";
    // Blanks at both ends and quotes inside are the hard part: the outer quotes written by the
    // save keep the blanks, and the inner quotes are stored without any escape.
    e.m_appOptions = "  --file \"a b.txt\" ";
    // Values go by position here and in the next line, so a new field in the middle of either type
    // would shift the ones after it.
    conf.m_mouse = {1, kOpPreset, 12, "/usr/bin/x", " -q"};
    conf.m_returnByTime = {1, 60, 1, 1, "/usr/bin/y", "z "};
    ASSERT_TRUE(conf.Save());
    EXPECT_NE(ReadFile(Ini()).find("APP_OPT=\"  --file \"a b.txt\" \"\r\n"), std::string::npos);

    CLaunchConf again = Loaded();
    EXPECT_EQ(again.m_mode, kModeChangeProgram);
    EXPECT_EQ(again.m_useWakeupKey, 1);
    EXPECT_EQ(again.m_entries[19], e);
    EXPECT_EQ(again.m_mouse, conf.m_mouse);
    EXPECT_EQ(again.m_returnByTime, conf.m_returnByTime);

    // A copy for a dialog takes what the dialogs edit, not the crash-test
    // switch or the wake-up key itself.
    CLaunchConf copy;
    // Both values differ from those in `again`, so a CopyFrom that took them over would be
    // noticed.
    copy.m_crashTest = 1;
    copy.m_wakeupKeyCode = 65;
    copy.CopyFrom(again);
    EXPECT_EQ(copy.m_crashTest, 1);
    EXPECT_EQ(copy.m_wakeupKeyCode, 65);
    EXPECT_EQ(copy.m_entries[19], e);
    EXPECT_EQ(copy.m_useWakeupKey, 1);
}

}  // namespace
