// Tapwell.ini and the command line as the input watcher reads them: any
// bytes load without a crash, and once saved, settings load back as saved.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/core/returntime.h"
#include "os/fileio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Each load that changes the file and each save replace it once: the
// private folder is in memory-backed storage where there is one.
const std::string& IniPath() {
    static const std::string path = fuzzsupport::PathOf("Tapwell.ini");
    return path;
}

bool Same(const tapwell::CLaunchConf& a, const tapwell::CLaunchConf& b) {
    if (a.m_mode != b.m_mode || a.m_crashTest != b.m_crashTest ||
        a.m_wakeupTime != b.m_wakeupTime || a.m_useWakeupKey != b.m_useWakeupKey ||
        a.m_wakeupCtrl != b.m_wakeupCtrl || a.m_wakeupShift != b.m_wakeupShift ||
        a.m_wakeupAlt != b.m_wakeupAlt || a.m_wakeupKeyCode != b.m_wakeupKeyCode ||
        !(a.m_mouse == b.m_mouse) || !(a.m_returnByTime == b.m_returnByTime)) {
        return false;
    }
    for (int i = 0; i < tapwell::kAssignmentCount; ++i) {
        if (!(a.m_entries[i] == b.m_entries[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("tapwellini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    unsigned seconds = tapwell::CapReturnTime(tapwell::ParseReturnTime(text));
    if (seconds > tapwell::kMaxReturnTime) {
        ::abort();
    }
    if (!os::WriteFileAtomic(IniPath(), text)) {
        return 0;
    }
    // The first save normalises what the file holds (flags become 0 or 1,
    // a crash test without its switch is cleared); from then on a save and a
    // load change nothing.
    tapwell::CLaunchConf first(IniPath());
    first.m_wakeupTime = seconds;
    first.Load();
    if (!first.Save()) {
        return 0;  // a value the writer refuses (a lone CR) leaves the rest as it was
    }
    tapwell::CLaunchConf second(IniPath());
    second.Load();
    if (!second.Save()) {
        ::abort();
    }
    tapwell::CLaunchConf third(IniPath());
    third.Load();
    if (!Same(second, third)) {
        ::abort();
    }
    return 0;
}
