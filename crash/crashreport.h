// The text crash report written into the dump file, in place of a
// minidump. Sections, in order:
//
//   Lumelle crash report
//   Program: <full path>            Version: <a.b.c.d>
//   Time: <YYYY/MM/DD hh:mm:ss>     Process: <pid>   Thread: <tid>
//   Signal: <number> <name>         Code: <number> <name>
//   Fault address: 0x...            (Sender: <pid> for signals sent by a process)
//   Registers:    the general registers of the crashed thread
//   Backtrace:    "#n 0x<address> <module>+0x<offset>", crashed frame first
//   Memory map:   /proc/self/maps as it was at the crash
//
// Module offsets can be turned into source lines with addr2line -e <module>.
// Writing is async-signal-safe once PrepareCrashReport() has run.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include "crash/crashsafe.h"

namespace crash {

struct ReportHeader {
    const char* programPath = "";
    int version[4] = {0, 0, 0, 0};
    CrashTime time;
    pid_t pid = 0;
    pid_t tid = 0;
};

// Loads what the unwinder loads on first use, so the handler never does.
void PrepareCrashReport();

void WriteCrashReport(int fd, const ReportHeader& header, int signal, const siginfo_t* info,
                      const void* ucontext);

// "SIGSEGV" and so on; "?" for others.
const char* SignalName(int signal);

}  // namespace crash
