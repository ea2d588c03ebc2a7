// Two steps of the manager's start that need no window: the distributor
// Ferrow started when it does not run, and the marker file that makes every
// package use the new archive format.
#pragma once

#include <string>

#include "shared/prompt.h"

namespace marvik {

// Starts the program at ferrowPath (not waited for) when no window of
// Ferrow's class answers, and logs "[Exec] ExecFerrow()" before it. A start
// that fails is logged with its reason and, when failure is given, told
// there for the status bar; the manager's start goes on. True when a start
// was made.
bool StartFerrowIfAbsent(const std::string& ferrowPath, prompt::Request* failure = nullptr);

// When the data folder holds the file "ForceNewArchiveFormat", every
// package is built in the new archive format from now on. True when the
// marker was found.
bool ApplyForceNewArchiveFormat(const std::string& dataFolder);

}  // namespace marvik
