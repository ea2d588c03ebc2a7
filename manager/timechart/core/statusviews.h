// Rules of the status views that need no window: the two lateness rules of
// pull viewers, the delay text of the progress rows, and the argument vector
// of the capture application that a double click starts.
#pragma once

#include <string>
#include <vector>

#include "os/datetime.h"

class CPanelStatus;

namespace timechart {

// The progress rows' rule: M = whole minutes since the next access + the
// viewer's clock offset - 1; late when the next access is known (year 2000
// or later) and M reaches the PULL warning minutes. 61 minutes late with a
// warning of 60 is late, 60 minutes is not. (The status list and the
// retrieved-schedule box use IsRetrieveWaitLate: whole minutes >= limit.)
long long DelayMinutes(const CPanelStatus& panel, const os::DateTime& now);
bool IsLateByDelay(const CPanelStatus& panel, const os::DateTime& now, int warningMinutes);
// Strings 491-493 for M; "" for a null panel or M below 1. No clock note.
std::string FormatDelayText(const CPanelStatus* panel, const os::DateTime& now);

// The operator's arguments template is cut to this many characters before
// it is expanded.
constexpr size_t kArgumentsTemplateMax = 519;

// The capture application's argument vector: the application, then the
// template split into words once (blanks separate, quotes group) with "%I"
// (host key), "%T" (capture path, or nothing) and "%%" expanded inside each
// word. Any other '%' stays. A host key with blanks or ';' stays one
// argument; no shell ever sees the line.
std::vector<std::string> ExpandAppArguments(const std::string& application,
                                            const std::string& argumentsTemplate,
                                            const std::string& hostKey,
                                            const std::string& capturePath);
// The line message 488 shows: the application, in double quotes when it has
// blanks, and the arguments joined by blanks. For information only.
std::string JoinedCommandLine(const std::vector<std::string>& argv);

}  // namespace timechart
