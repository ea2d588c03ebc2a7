// CCrashDump: makes a display-side program leave evidence when it crashes.
//
// Construct exactly one at the top of main() and never delete it:
//
//     static CCrashDump crashDump(CCrashDump::Build::kInputWatcher);
//
// It reads "CrashDump.ini" [General] in the data folder and does nothing
// without that file or with a negative "dumplevel". Armed, it handles
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack (of the
// constructing thread) and, on a crash, in order:
//   - writes the text crash report "Log/<P>-Ver.a.b.c.d-YYYYMMDD-hhmmss-Crashed.dmp"
//     (see crashreport.h for its sections);
//   - with log_snapshot / ini_snapshot, copies the display PC's logs and
//     settings files to "Log/<name>-YYYYMMDD-hhmmss-Crashed<ext>" (password
//     values of settings files blanked);
//   - appends a line to "Log/CrashDump.log" (at most 300 lines);
//   - posts WM_USER + relay_to_cadenza and WM_PROGRAM_CRASHED to Cadenza;
//   - with reboot, counts a positive "reboot" down by one and starts
//     "reboot_command" (default "systemctl reboot"; split like every
//     configured command, never through a shell), waiting for it up to ten
//     seconds. The command is taken only from a CrashDump.ini owned by this
//     user (or root) and not writable by others. A negative "reboot" reboots
//     after every crash, for ever: a program that crashes at start-up then
//     keeps the PC rebooting, as intended;
//   - re-raises the signal with its default action, so the process ends
//     with the crash's exit status.
// The handler gives itself 30 seconds (an alarm armed when it starts): a
// step that blocks, or a second thread that crashes and waits for the
// first, never keeps the process alive; it then ends with the crash's
// signal, with what was written so far.
// Nothing is written when the Log folder is missing; the handler never logs.
// Only the constructing thread gets the alternate stack, so a stack overflow
// in another thread ends the process without a report.
//
// Everything the handler needs is worked out here, in the constructor; the
// handler itself only makes async-signal-safe calls.
#pragma once

#include <string>

#include "os/datetime.h"

class CCrashDump {
public:
    // The feed viewer's and the input watcher's builds differ only in the
    // program table: Fieldhand has a number only in the input watcher's.
    enum class Build { kFeedViewer, kInputWatcher };

    explicit CCrashDump(Build build);
    virtual ~CCrashDump();
    CCrashDump(const CCrashDump&) = delete;
    CCrashDump& operator=(const CCrashDump&) = delete;

    // True when the handler was installed.
    static bool IsArmed();

    // Makes every crash of this process carry the given local time instead of
    // the clock's (probe programs of the tests).
    static void SetCrashTimeForTest(const os::DateTime& time);
    // Shortens the handler's time limit (probe programs of the tests).
    static void SetTimeLimitForTest(unsigned seconds);

    // True when the configured reboot command can be started: its program
    // exists and may be executed. (The Linux form of enabling the shutdown
    // privilege.)
    static bool EnableShutdownPrivilege();
};
