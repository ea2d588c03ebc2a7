// fake_recorder: a stand-in for an outside program that the suite starts
// and waits for. Copied (or linked) under the program's name, it appends
// one run to the file that FAKE_RECORDER_LOG names - its arguments, its
// working folder and the descriptors it found open beyond 0, 1 and 2 - and
// exits with the code FAKE_RECORDER_EXIT gives (default 0), after sleeping
// FAKE_RECORDER_SLEEP_MS when set.
//
//   fakes::RecordedRuns(logPath)[0].Argv  // {program path, "arc", ...}
#pragma once

#include <string>
#include <vector>

namespace fakes {

constexpr const char* kRecorderLogVariable = "FAKE_RECORDER_LOG";
constexpr const char* kRecorderExitVariable = "FAKE_RECORDER_EXIT";
constexpr const char* kRecorderSleepVariable = "FAKE_RECORDER_SLEEP_MS";

struct RecordedRun {
    std::vector<std::string> Argv;
    std::string WorkingFolder;
    std::vector<int> InheritedFds;  // open descriptors above 2
};

// The runs recorded in a log, in order; none when it is missing.
std::vector<RecordedRun> RecordedRuns(const std::string& logPath);

// The recorder's side: one run as the lines it appends.
std::string FormatRun(const RecordedRun& run);

}  // namespace fakes
