/*
 * Turns settings into the texts and choices the dialogs show, and checks what the user enters
 * before it is kept. The checks return an InputError that pairs a message with the control to
 * focus, and an empty one means accepted. Preset texts go through one parser, so the import button
 * and the OK check agree on what a number is. Nothing is remembered between calls: results go into
 * the caller's entry or out parameters.
 */
#include "inputwatch/core/dialogrules.h"

#include <cstdio>
#include <cstdlib>

#include "os/fileio.h"
#include "os/process.h"

namespace tapwell {

namespace {

// A path without a slash comes back whole, and one ending in a slash gives an empty text.
std::string FileNamePart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The number of the preset text (digits only); -1 when there is none.
long PresetNumber(const std::string& text) {
    // Signs and blanks are refused too, so "-5" and " 5" both give -1, which leaves 0 free to mean
    // a typed zero.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

std::string KeyName(int virtualKey) {
    // The key codes of letters and digits equal their ASCII codes, so 65 becomes "A" by a plain
    // cast.
    if ((virtualKey >= 65 && virtualKey <= 90) || (virtualKey >= 48 && virtualKey <= 57)) {
        return std::string(1, char(virtualKey));
    }
    if (virtualKey > 123) {
        return "";
    }
    // 112 gives "F1" and 123 gives "F12".
    return "F" + std::to_string(virtualKey - 111);
}

std::vector<int> KeyChoices() {
    std::vector<int> codes;
    for (int c = 112; c <= 123; ++c) {
        codes.push_back(c);
    }
    for (int c = 65; c <= 90; ++c) {
        codes.push_back(c);
    }
    for (int c = 48; c <= 57; ++c) {
        codes.push_back(c);
    }
    return codes;
}

TimeParts SplitTime(unsigned seconds) {
    // 3725 seconds split into 1 hour, 2 minutes and 5 seconds. Hours are not wrapped at 24.
    return {int(seconds / 3600), int(seconds % 3600 / 60), int(seconds % 60)};
}

// The first part out of range decides the message and focus. The result is written on success
// alone, so a refused input leaves the caller's value as it was.
InputError CheckSetTime(int hour, int minute, int second, unsigned* seconds) {
    if (hour < 0 || hour > 23) {
        return {&kHourRange, kHourBox};
    }
    if (minute < 0 || minute > 59) {
        return {&kMinuteRange, kMinuteBox};
    }
    if (second < 0 || second > 59) {
        return {&kSecondRange, kSecondBox};
    }
    // With the ranges checked, the largest total is 23:59:59, or 86399 seconds.
    unsigned total = unsigned(hour * 3600 + minute * 60 + second);
    if (total == 0) {
        return {&kZeroSeconds, 0};
    }
    *seconds = total;
    return {};
}

InputError CheckReturnTime(bool execute, const std::string& path, int hour, int minute, int second,
                           int* seconds) {
    // Asked before the time, so when both are missing the user is sent to the path first.
    if (execute && path.empty()) {
        return {&kEnterPath, kPathEdit};
    }
    int total = hour * 3600 + minute * 60 + second;
    if (total == 0) {
        return {&kZeroSeconds, kHourBox};
    }
    *seconds = total;
    return {};
}

int ModeChoice(int mode) {
    return mode == kModeScreenSaver || mode == kModeChangeProgram ? mode : kModeDisabled;
}

std::string AssignKeyText(const CLaunchEntry& entry) {
    // Decided before the modifiers, so keys left in an unassigned row do not show.
    if (entry.m_operation == kOpNone) {
        return kNonSetting.english;
    }
    std::string text;
    if (entry.m_ctrl) {
        text += "Ctrl + ";
    }
    if (entry.m_shift) {
        text += "Shift + ";
    }
    if (entry.m_alt) {
        text += "Alt + ";
    }
    return text + KeyName(entry.m_keyCode);
}

const Text& OperationText(int operation) {
    switch (operation) {
        case kOpPause:
            return kOpPauseText;
        case kOpPlay:
            return kOpPlayText;
        case kOpPreset:
            return kOpPresetText;
        case kOpRunApplication:
            return kOpRunText;
        case kOpCrashTest:
            return kOpCrashTestText;
        default:
            return kNonSetting;  // also the shell's open (5), which has no name
    }
}

// The operation picks the field shown, so a preset 12 reads "ID = 12" and a program path is cut to
// its file name.
std::string CommentText(const CLaunchEntry& entry) {
    switch (entry.m_operation) {
        case kOpPreset:
            return "ID = " + std::to_string(entry.m_presetNumber);
        case kOpRunApplication:
            return FileNamePart(entry.m_appPath);
        case kOpOpen:
            return FileNamePart(entry.m_openPath);
        case kOpCrashTest:
            return FileNamePart(entry.m_crashTarget);
        default:
            return "";
    }
}

std::vector<OperationChoice> OperationChoices(bool mouseMode, int crashTestSwitch) {
    std::vector<OperationChoice> choices{{kOpPause, &kOpPauseText}};
    if (!mouseMode) {
        choices.push_back({kOpPlay, &kOpPlayText});
    }
    choices.push_back({kOpPreset, &kOpPresetText});
    choices.push_back({kOpRunApplication, &kOpRunText});
    if (crashTestSwitch == 1) {
        choices.push_back({kOpCrashTest, &kOpCrashTestText});
    }
    return choices;
}

// A result with everything false differs from no result: pause and play switch all these controls
// off, while an unknown operation leaves them as they are.
std::optional<OperationControls> EnableForOperation(int operation, const std::string& presetText) {
    OperationControls c;
    switch (operation) {
        case kOpPause:
        case kOpPlay:
            return c;
        case kOpPreset:
            c.presetEdit = true;
            c.importButton = ImportEnabled(presetText);
            c.importLabel = true;
            return c;
        case kOpRunApplication:
            c.pathControls = true;
            return c;
        case kOpCrashTest:
            c.targetShown = true;
            return c;
        default:
            return std::nullopt;
    }
}

bool ImportEnabled(const std::string& presetText) {
    // Both -1 for unusable text and 0 fail here, the same two cases ApplyAssignmentOk refuses.
    return PresetNumber(presetText) > 0;
}

InputError ApplyAssignmentOk(CLaunchEntry& entry, int operation, int keyCode,
                             const std::string& presetText, bool& changed) {
    // Stored before the checks, so the entry holds the new key and operation even when the input
    // is refused.
    entry.m_keyCode = keyCode;
    entry.m_operation = operation;
    switch (operation) {
        case kOpPreset: {
            long number = PresetNumber(presetText);
            if (number < 0) {
                return {&kEnterPreset, kPresetEdit};
            }
            if (number == 0) {
                return {&kPresetZero, kPresetEdit};
            }
            // The flag is raised but not cleared here, and a new key or operation does not raise
            // it, so the caller must set it beforehand.
            if (number != entry.m_presetNumber) {
                entry.m_presetNumber = int(number);
                changed = true;
            }
            // Values of other operations are dropped so that a later save does not write them
            // back.
            entry.m_appPath.clear();
            entry.m_appOptions.clear();
            entry.m_openPath.clear();
            entry.m_crashTarget.clear();
            return {};
        }
        case kOpRunApplication:
            if (entry.m_appPath.empty()) {
                return {&kEnterPath, kPathEdit};
            }
            // 1 is also what loading uses for a missing or zero preset number.
            entry.m_presetNumber = 1;
            entry.m_openPath.clear();
            entry.m_crashTarget.clear();
            return {};
        case kOpCrashTest:
            // The target in the entry is kept without a check, since the dialog has already put it
            // there.
            entry.m_presetNumber = 1;
            entry.m_appPath.clear();
            entry.m_appOptions.clear();
            entry.m_openPath.clear();
            return {};
        case kOpPause:
        case kOpPlay:
        case kOpOpen:
            entry.m_presetNumber = 1;
            entry.m_appPath.clear();
            entry.m_appOptions.clear();
            entry.m_openPath.clear();
            entry.m_crashTarget.clear();
            return {};
        default:
            return {};
    }
}

std::string ProgramPathNote(const std::string& path) {
    // Looked for as the start looks for it. A document is fine: what cannot
    // run itself is opened by the desktop.
    if (path.empty() || !os::FindProgram(path).empty() || os::PathExists(path)) {
        return std::string();
    }
    // Without a slash the name is searched for in PATH, so "player" gets this wording and
    // "/opt/player" the one below.
    if (path.find('/') == std::string::npos) {
        return "Tapwell: the program " + path +
               " is in no folder of PATH; the assignment is kept, but running it fails until it "
               "is installed there.";
    }
    return "Tapwell: the program " + path +
           " does not exist; the assignment is kept, but running it fails until it does.";
}

void PrintProgramPathNote(const std::string& path) {
    const std::string note = ProgramPathNote(path);
    if (!note.empty()) {
        // The note is passed as an argument because a path may contain percent signs, which would
        // be read as a format.
        std::fprintf(stderr, "%s\n", note.c_str());
    }
}

}  // namespace tapwell
