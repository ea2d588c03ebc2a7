/*
 * Drives a CWatcher through its settings file, timer ticks with scripted key and mouse marks, and
 * direct calls, then compares what a fake Cadenza received. The settings are written before Start,
 * because the watcher reads them when it is created. One tick counts as one second of the
 * configured times, so a Time of 300 takes 300 ticks. Sent returns only what came since its last
 * call, so the expectations in a test build on each other in order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "inputwatch/core/launchconf.h"
#include "os/fileio.h"
#include "os/profile.h"
#include "os/wm_messages.h"
#include "watcherfixture.h"

namespace {

using namespace tapwell;
using watchertest::Post;
using watchertest::ScriptedHook;
using watchertest::WatcherTest;

const Post kPause{os::WM_PLAY_CONTROL, 1};
const Post kPlay{os::WM_PLAY_CONTROL, 0};
const Post kRewind{os::WM_PLAY_REWIND, 0};
Post Preset(int n) {
    return {os::WM_PLAY_PRESET, os::WPARAM(n)};
}
using Posts = std::vector<Post>;

constexpr const char* kScreenSaver300 =
    "[Application]\r\nMode=1\r\n[Wakeup]\r\nTime=300\r\nUsePlayPrg=1\r\n";

TEST_F(WatcherTest, ScreenSaverModePausesOnAKeyAndPlaysAgainAfterTheWakeUpTime) {
    WriteIni(kScreenSaver300);
    CWatcher& w = Start();
    EXPECT_TRUE(w.TimerRunning());

    Ticks(1, true);
    EXPECT_EQ(Sent(), Posts{kPause});
    EXPECT_FALSE(w.Playing());

    // Mouse input plays no part in this mode.
    Ticks(299, false, true);
    EXPECT_EQ(Sent(), Posts{});
    // The tick that saw the key is not counted: 299 idle ticks post nothing and the 300th plays.
    Ticks(1);
    EXPECT_EQ(Sent(), Posts{kPlay});
    EXPECT_TRUE(w.Playing());
    // ... and again after every further wake-up time without input.
    Ticks(300);
    EXPECT_EQ(Sent(), Posts{kPlay});

    // The wake-up key plays at once; its own key presses of the next three
    // ticks do not pause.
    Ticks(1, true);
    EXPECT_EQ(w.OnKeyAssignment(0), 0);
    Ticks(3, true);
    EXPECT_EQ(Sent(), (Posts{kPause, kPlay}));
    // The fourth tick after the wake-up key is past the three ignored ones, so a key pauses again.
    Ticks(1, true);
    EXPECT_EQ(Sent(), Posts{kPause});
    // Other slots mean nothing in this mode.
    w.OnKeyAssignment(1);
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(WatcherTest, SuspendedIdleCountingStillPausesButNeverPlaysAgainUntilResumed) {
    WriteIni(kScreenSaver300);
    CWatcher& w = Start();
    w.OnIdleSuspend(1);
    Ticks(1, true);
    // Without the suspension these ticks would play three times, at 300, 600 and 900.
    Ticks(1000);
    EXPECT_EQ(Sent(), Posts{kPause});
    w.OnIdleSuspend(0);
    Ticks(300);
    EXPECT_EQ(Sent(), Posts{kPlay});
}

// Sections count from 1 and slots from 0, so LAUNCH_3 is slot 2. The key and the mouse get
// different presets, 12 and 9, so a post shows which of them caused it.
std::string ChangeProgramIni(int rewind = 0) {
    return "[Application]\r\nMode=2\r\n"
           "[LAUNCH_3]\r\nKEYCODE=116\r\nCTRL=1\r\nSHIFT=1\r\nALT=0\r\nASSIGN=3\r\nPRESET=12\r\n"
           "[MouseEvent]\r\nEnable=1\r\nASSIGN=3\r\nPRESET=9\r\n"
           "[ReturnByTime]\r\nEnable=1\r\nTime=60\r\nRewind=" +
           std::to_string(rewind) + "\r\n";
}

CLaunchEntry Entry(int key, int ctrl, int shift, int alt, int operation) {
    CLaunchEntry e;
    e.m_keyCode = key;
    e.m_ctrl = ctrl;
    e.m_shift = shift;
    e.m_alt = alt;
    e.m_operation = operation;
    return e;
}

TEST_F(WatcherTest, ReturnByTimeEndsAPresetProgramButLeavesTheScheduleAlone) {
    // The player has to be up before Start, which sets the playing flag by whether its window is
    // found.
    ASSERT_TRUE(m_showbox.Start(kShowboxClass, "Kolta Orvanta Showbox"));
    WriteIni(ChangeProgramIni());
    CWatcher& w = Start();
    EXPECT_TRUE(w.Playing());  // the player's window was there

    // More than three return times of 60 pass, but with the schedule showing there is nothing to
    // return from.
    Ticks(200);
    EXPECT_EQ(Sent(), Posts{});

    w.OnKeyAssignment(2);  // Ctrl+Shift+F5: preset 12
    Ticks(59);
    EXPECT_EQ(Sent(), Posts{Preset(12)});
    Ticks(1);
    EXPECT_EQ(Sent(), Posts{kPlay});
    // Until the player reports the schedule again, the preset counts as shown.
    w.OnViewerState(1);
    Ticks(200);
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(WatcherTest, WithRewindTheProgramRestartsOnceAfterIdleTimeUntilAKeyIsPressed) {
    WriteIni(ChangeProgramIni(1));
    CWatcher& w = Start();
    // No player window runs in this test, so this report is what tells the watcher that the
    // schedule is on.
    w.OnViewerState(1);
    Ticks(60);
    EXPECT_EQ(Sent(), Posts{kRewind});
    EXPECT_TRUE(w.Returned());
    // Long enough for eight more returns of 60 ticks; the returned flag holds them back until a
    // key clears it.
    Ticks(500);
    EXPECT_EQ(Sent(), Posts{});
    Ticks(1, true);
    EXPECT_FALSE(w.Returned());
    Ticks(60);
    EXPECT_EQ(Sent(), Posts{kRewind});
}

TEST_F(WatcherTest, AClickRunsTheMouseAssignmentOnlyWhileTheScheduleShows) {
    ASSERT_TRUE(m_showbox.Start(kShowboxClass, "Kolta Orvanta Showbox"));
    WriteIni(ChangeProgramIni());
    CWatcher& w = Start();
    Ticks(1, false, true);
    EXPECT_EQ(Sent(), Posts{Preset(9)});
    EXPECT_TRUE(w.PresetShown());
    // The first click's preset still counts as shown, so further clicks are dropped.
    Ticks(3, false, true);
    EXPECT_EQ(Sent(), Posts{});

    // A preset program asked for by another program, then the player back
    // on the schedule: clicks count again.
    w.OnPresetMode(0);
    w.OnViewerState(1);
    EXPECT_FALSE(w.PresetShown());
    Ticks(1, false, true);
    EXPECT_EQ(Sent(), Posts{Preset(9)});

    // A key assignment's preset blocks the mouse assignment as well.
    w.OnViewerState(1);
    w.OnKeyAssignment(2);
    // Only preset 12 arrives; the click would have added preset 9.
    Ticks(1, false, true);
    EXPECT_EQ(Sent(), Posts{Preset(12)});

    // Without the player's window nothing runs.
    w.OnViewerState(1);
    m_showbox.Stop();
    Ticks(1, false, true);
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(WatcherTest, AKeyAssignmentSlotBeyondTheTwentyDoesNothing) {
    WriteIni(ChangeProgramIni());
    CWatcher& w = Start();
    EXPECT_EQ(w.OnKeyAssignment(20), 0);
    // As an unsigned value -1 becomes the largest slot number, so it has to be refused like 20,
    // the first one past the valid 0 to 19.
    EXPECT_EQ(w.OnKeyAssignment(os::WPARAM(-1)), 0);
    w.OnKeyAssignment(0);  // an empty assignment
    EXPECT_EQ(Sent(), Posts{});
    EXPECT_FALSE(w.PresetShown());
}

TEST_F(WatcherTest, WithoutCadenzaTheFlagsChangeAndNothingIsPosted) {
    WriteIni(ChangeProgramIni());
    CWatcher& w = Start();
    // Stopped only after Start, and Sent is not used from here on: its sentinel could not arrive
    // and the call would report a failure.
    m_cadenza.Stop();
    w.SendPlayControl(0, false);
    EXPECT_TRUE(w.Playing());
    w.SendPreset(4);
    EXPECT_TRUE(w.PresetShown());
    w.SendPlayControl(1, false);
    EXPECT_FALSE(w.Playing());
}

TEST_F(WatcherTest, CadenzaAndThePlayerCountOnlyWithTheLocalesCaption) {
    // Windows of their classes whose captions are the other language's.
    m_cadenza.Stop();
    // The fixture's Cadenza is stopped, so the only windows left have the right classes and the
    // wrong captions.
    fakes::FakeProgram cadenza, player;
    ASSERT_TRUE(cadenza.Start(kCadenzaClass, "Lumelle Cadenza"));
    ASSERT_TRUE(player.Start(kShowboxClass, "Lumelle Showbox"));
    WriteIni(ChangeProgramIni());
    CWatcher& w = Start();
    EXPECT_FALSE(w.Playing());
    w.SendPreset(4);
    w.SendPlayControl(1, false);
    // Nothing is expected, so there is no arrival to wait for; the pause gives a wrongly sent post
    // time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cadenza.Count(), 0u);
}

TEST_F(WatcherTest, HooksAreArmedForTheMode) {
    using S = ScriptedHook::SlotSet;
    // Builds the calls that empty the slots from the given one up to 19: twenty of them from 0,
    // nineteen from 1.
    auto cleared = [](int from) {
        std::vector<S> s;
        for (int i = from; i < 20; ++i) {
            s.push_back({i, 0, 0, 0, 0});
        }
        return s;
    };
    // Screen saver mode: slot 0 is the wake-up key when it is used.
    WriteIni(kScreenSaver300);
    CWatcher& w = Start();
    // Fields are slot, Ctrl, Shift, Alt and key, so this is Ctrl+Alt with key code 86. The
    // settings text names no key, so these are defaults.
    std::vector<S> expected{{0, 1, 0, 1, 86}};
    for (const S& s : cleared(1)) {
        expected.push_back(s);
    }
    EXPECT_EQ(m_hook.slots, expected);
    EXPECT_EQ(m_hook.modeCalls, 1);
    EXPECT_TRUE(m_window.running);

    CLaunchConf copy;
    copy.CopyFrom(w.Settings());
    copy.m_useWakeupKey = 0;
    // The hook only appends, so the record is emptied before each change to compare that change
    // alone.
    m_hook.slots.clear();
    w.ApplySettings(copy);
    EXPECT_EQ(m_hook.slots, cleared(0));

    // Change program mode: the assigned keys; the timer only for the mouse
    // assignment or return by time.
    copy.m_mode = kModeChangeProgram;
    copy.m_entries[4] = Entry(65, 0, 1, 0, kOpPause);
    copy.m_entries[6] = Entry(112, 1, 0, 1, kOpCrashTest);
    m_hook.slots.clear();
    w.ApplySettings(copy);
    EXPECT_FALSE(m_window.running);
    // Stops the test here if calls are missing, as the next lines index the list; slots are set in
    // order, so the index is the slot number.
    ASSERT_EQ(m_hook.slots.size(), 20u);
    EXPECT_EQ(m_hook.slots[4], (S{4, 0, 1, 0, 65}));
    EXPECT_EQ(m_hook.slots[6], (S{6, 1, 0, 1, 112}));
    EXPECT_EQ(m_hook.slots[5], (S{5, 0, 0, 0, 0}));
    copy.m_returnByTime.m_enabled = 1;
    w.ApplySettings(copy);
    EXPECT_TRUE(m_window.running);

    // Disabled (or an unknown mode): every slot cleared, the timer stopped.
    for (int mode : {kModeDisabled, 7}) {
        copy.m_mode = mode;
        m_hook.slots.clear();
        w.ApplySettings(copy);
        // Entries 4 and 6 still hold keys in the copy, so it is the mode that empties the slots.
        EXPECT_EQ(m_hook.slots, cleared(0));
        EXPECT_FALSE(m_window.running);
        EXPECT_FALSE(w.TimerRunning());
    }
    // Ticks that come although the timer is stopped must not post either, even with both marks
    // set.
    Ticks(100, true, true);
    EXPECT_EQ(Sent(), Posts{});
}

TEST_F(WatcherTest, ASecondStartsReturnTimeIsTakenInScreenSaverModeOnlyAndOnlyInRange) {
    WriteIni(kScreenSaver300);
    CWatcher& w = Start();
    std::string ini = os::JoinPath(m_data, "Tapwell.ini");
    // Zero, a full day in seconds and the largest unsigned value are refused, and the file keeps
    // its 300.
    for (uintptr_t bad : {uintptr_t(0), uintptr_t(86400), uintptr_t(-1)}) {
        EXPECT_FALSE(w.OnCopyData(bad));
    }
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, ini), 300);
    int starts = m_window.starts;
    EXPECT_TRUE(w.OnCopyData(600));
    EXPECT_EQ(w.Settings().m_wakeupTime, 600u);
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, ini), 600);
    EXPECT_EQ(m_window.starts, starts + 1);  // counting starts over

    CLaunchConf copy;
    copy.CopyFrom(w.Settings());
    copy.m_mode = kModeChangeProgram;
    w.TakeSettings(copy);
    // 120 is refused for the mode alone. The file then shows mode 2, so TakeSettings has saved the
    // copy.
    EXPECT_FALSE(w.OnCopyData(120));
    EXPECT_EQ(os::GetProfileInt("Wakeup", "Time", 0, ini), 600);
    EXPECT_EQ(os::GetProfileInt("Application", "Mode", 0, ini), 2);
}

}  // namespace
