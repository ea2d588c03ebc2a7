// The crash test's targets: which program of the display PC a key assignment
// with operation 6 makes fail, and how it is told.
#pragma once

#include <string_view>
#include <vector>

#include "os/peer_windows.h"

namespace tapwell {

struct CrashTarget {
    const char* text;              // as the dialog offers it and "CRASH" stores it
    const char* marker;            // an empty file of this name in the data folder...
    const char* windowClass;       // ...or WM_CRASH_TEST to this window (any caption)...
    const os::PeerWindow* titled;  // ...or to every window of the class with the
                                   // locale's caption...
    bool self;                     // ...or the watcher itself fails
};

// The twelve targets, in the order of the assignment dialog's list source.
const std::vector<CrashTarget>& CrashTargets();

// The target of a stored text, without regard to case; the program name
// without ".exe" matches too. Null for an unknown text.
const CrashTarget* FindCrashTarget(std::string_view text);

}  // namespace tapwell
