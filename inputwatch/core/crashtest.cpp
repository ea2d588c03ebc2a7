/*
 * Keeps one table of the programs a crash test can hit and finds a row from stored text. The
 * search walks the table in order and hands back a pointer into it, so callers share the rows and
 * must not free them.
 */
#include "inputwatch/core/crashtest.h"

#include <string>

#include "os/text.h"

namespace tapwell {

const std::vector<CrashTarget>& CrashTargets() {
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    static const std::vector<CrashTarget> targets = {
        {"Showbox.exe", "crash_showbox", nullptr, nullptr, false},
        {"Showbox.exe (Stop HeartBeat)", "crash_showbox_stophb", nullptr, nullptr, false},
        {"Ticko.exe", nullptr, nullptr, &os::kTickoWindow, false},
        {"Porter.exe", "crash_porter", nullptr, nullptr, false},
        {"Tapwell.exe", nullptr, nullptr, nullptr, true},
        {"Fieldhand.exe", "crash_fieldhand", nullptr, nullptr, false},
        {"Barkeep.exe", nullptr, "Lumelle_Barkeep_ClassName", nullptr, false},
        {"Gleaner.exe", "crash_gleaner", nullptr, nullptr, false},
        {"Twinner.exe", nullptr, "Lumelle_Twinner_ClassName", nullptr, false},
        {"Knobwork.exe", "crash_knobwork", nullptr, nullptr, false},
        {"Newsglass.exe", nullptr, "Lumelle_Newsglass_ClassName", nullptr, false},
        {"Tweaker.exe", "crash_tweaker", nullptr, nullptr, false},
    };
    return targets;
}

const CrashTarget* FindCrashTarget(std::string_view text) {
    for (const CrashTarget& target : CrashTargets()) {
        std::string_view name = target.text;
        if (os::EqualsNoCaseAscii(text, name)) {
            return &target;
        }
        // Programs here have no ".exe": "Showbox" names "Showbox.exe".
        size_t exe = name.find(".exe");
        // The ending must close the name: "Showbox.exe (Stop HeartBeat)" has ".exe" at 7, and 7 +
        // 4 falls short of its length, so "Showbox" can mean just the plain row.
        if (exe != std::string_view::npos && exe + 4 == name.size() &&
            os::EqualsNoCaseAscii(text, name.substr(0, exe))) {
            return &target;
        }
    }
    return nullptr;
}

}  // namespace tapwell
