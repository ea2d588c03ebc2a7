// The rules of the watcher's dialogs, apart from the windows: what a list
// row shows, which operations and keys a dialog offers, which controls an
// operation enables, and what OK accepts. The dialogs call these and only
// move values between their controls and the settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/core/tapwelltexts.h"

namespace tapwell {

// Control numbers a refused input puts the focus on.
inline constexpr int kHourBox = 1000;
inline constexpr int kMinuteBox = 1001;
inline constexpr int kSecondBox = 1002;
inline constexpr int kPathEdit = 1021;
inline constexpr int kPresetEdit = 1027;

// "A".."Z" and "0".."9" for their codes, "F1".."F12" for 112..123, "" above
// 123.
std::string KeyName(int virtualKey);
// The keys an assignment may use, in the key box's order: F1-F12, A-Z, 0-9.
std::vector<int> KeyChoices();

struct TimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
TimeParts SplitTime(unsigned seconds);

// A refused input: what to show and where the focus goes; ok without text.
struct InputError {
    const Text* text = nullptr;
    int focus = 0;
    bool Ok() const { return text == nullptr; }
};

// The time dialog's OK: each part in its range, and not 0 seconds in all.
InputError CheckSetTime(int hour, int minute, int second, unsigned* seconds);
// The return-by-time dialog's OK: a path when an application is to run, and
// not 0 seconds.
InputError CheckReturnTime(bool execute, const std::string& path, int hour, int minute, int second,
                           int* seconds);

// The mode dialog's radio choice of a mode: 1 and 2 kept, anything else 0.
int ModeChoice(int mode);

// The assignment list's columns for one assignment.
std::string AssignKeyText(const CLaunchEntry& entry);
const Text& OperationText(int operation);
std::string CommentText(const CLaunchEntry& entry);

// The operations the assignment editor offers: "Play program again" not for
// the mouse, "Crash Test" only with the crash-test switch on.
struct OperationChoice {
    int operation;
    const Text* text;
};
std::vector<OperationChoice> OperationChoices(bool mouseMode, int crashTestSwitch);

// Which editor controls an operation enables; nothing changes for an
// operation without a rule.
struct OperationControls {
    bool presetEdit = false;    // the number and its label
    bool importButton = false;  // "Import ..."
    bool importLabel = false;
    bool pathControls = false;  // path and option edits, labels, "..."
    bool targetShown = false;   // the crash-test target box
};
std::optional<OperationControls> EnableForOperation(int operation, const std::string& presetText);
// "Import ..." needs a preset number above 0.
bool ImportEnabled(const std::string& presetText);

// A program path the dialogs accept although nothing is there yet (the
// program may be installed later): the line that says so on stderr, or
// empty when the path is empty or names an existing file.
std::string ProgramPathNote(const std::string& path);
// Writes ProgramPathNote to stderr when it is not empty.
void PrintProgramPathNote(const std::string& path);

// The editor's OK on an assignment whose texts the dialog already read: the
// key and operation are taken, the operation's checks made, the values it
// does not use cleared. `changed` is set when the preset number changed.
InputError ApplyAssignmentOk(CLaunchEntry& entry, int operation, int keyCode,
                             const std::string& presetText, bool& changed);

}  // namespace tapwell
