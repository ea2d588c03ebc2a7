#include "inputwatch/core/launchconf.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inputwatch/core/returntime.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/profile.h"
#include "os/text.h"

namespace tapwell {

namespace {

constexpr const char* kApplication = "Application";
constexpr const char* kWakeup = "Wakeup";
constexpr const char* kMouseEvent = "MouseEvent";
constexpr const char* kReturnByTime = "ReturnByTime";

// Field widths of the settings texts, less their terminator.
constexpr size_t kEntryTextMax = 259;
constexpr size_t kLongTextMax = 519;

std::string LaunchSection(int n) {
    return "LAUNCH_" + std::to_string(n);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

using Keys = std::vector<std::pair<std::string, std::string>>;

// Reads the file once and again only after a commit that wrote to it.
class Ini {
public:
    explicit Ini(const std::string& path) : m_path(path), m_read(path) {}
    int Int(const std::string& section, const char* key, int fallback) const {
        return m_read.GetInt(section, key, fallback);
    }
    std::string Text(const std::string& section, const char* key, const std::string& fallback,
                     size_t max) const {
        std::string value = m_read.GetString(section, key, fallback);
        value.resize(os::Utf8CutLength(value, max));
        return value;
    }
    // Writes wait until Commit, which reads and replaces the file once for
    // the whole save; nothing unchanged is rewritten. A run of keys, or of
    // whole sections, is refused as one when a value would not read back.
    void Put(const std::string& section, const char* key, int value) {
        Put(section, key, std::to_string(value));
    }
    void Put(const std::string& section, const char* key, const std::string& value) {
        if (m_steps.empty() || !m_steps.back().sections.empty()) {
            m_steps.emplace_back();
        }
        m_steps.back().entries.push_back({section, key, value});
    }
    bool Commit() {
        if (m_deleted.empty() && m_steps.empty()) {
            return m_ok;
        }
        os::ProfileBatch batch(m_path);
        // The copies of a repeated section go first, before any key is put.
        for (const auto& [section, copies] : m_deleted) {
            m_ok = batch.DeleteSection(section, copies) && m_ok;
        }
        for (Step& step : m_steps) {
            m_ok = (step.entries.empty() || batch.WriteStrings(std::move(step.entries))) &&
                   (step.sections.empty() || batch.WriteSections(std::move(step.sections))) && m_ok;
        }
        m_ok = batch.Commit() && m_ok;
        m_deleted.clear();
        m_steps.clear();
        m_read.Reload();
        return m_ok;
    }
    // The section holds exactly these keys after Commit, as written: a
    // section whose values only read the same (an options value without
    // its quotes) is written again.
    void ReplaceSection(const std::string& section, const Keys& keys) {
        // A hand-edited file may hold the section twice: none may survive,
        // or its keys would come back on the next load. A save takes away
        // at most 100 copies; the first one left is rewritten in place.
        if (Copies(section) > 1) {
            m_deleted.emplace_back(section, std::min(Copies(section), size_t(100)));
        }
        os::ProfileSection whole{section, {}};
        for (const auto& [key, value] : keys) {
            // The quotes keep leading and trailing blanks: the reader removes one pair.
            whole.keys.emplace_back(key, key == "APP_OPT" ? Quoted(value) : value);
        }
        if (m_steps.empty() || !m_steps.back().entries.empty()) {
            m_steps.emplace_back();
        }
        m_steps.back().sections.push_back(std::move(whole));
    }
    bool Ok() const { return m_ok; }

private:
    struct Step {
        std::vector<os::ProfileEntry> entries;
        std::vector<os::ProfileSection> sections;
    };

    // How many times the file as read holds the section; the names are
    // counted once for all the sections asked about.
    size_t Copies(const std::string& section) {
        if (!m_counted) {
            for (const std::string& name : m_read.SectionNames()) {
                ++m_copies[os::AsciiLower(name)];
            }
            m_counted = true;
        }
        const auto it = m_copies.find(os::AsciiLower(section));
        return it == m_copies.end() ? 0 : it->second;
    }

    const std::string& m_path;
    os::Profile m_read;
    std::vector<std::pair<std::string, size_t>> m_deleted;
    std::vector<Step> m_steps;
    os::TextMap<size_t> m_copies;
    bool m_counted = false;
    bool m_ok = true;
};

// Operation 6 exists only while the crash-test switch is on.
void DropCrashTestWithoutSwitch(CLaunchEntry& entry, int crashTest) {
    if (crashTest == 0 && entry.m_operation == kOpCrashTest) {
        entry.Reset();
    }
}

}  // namespace

void CLaunchConf::Load() {
    Ini ini(m_iniPath);
    m_mode = ini.Int(kApplication, "Mode", -1);
    m_crashTest = ini.Int(kApplication, "AppCrash", 0);
    int fileTime = ini.Int(kWakeup, "Time", 0);
    if (m_mode == -1) {
        m_mode = (m_wakeupTime != 0 || fileTime != 0) ? kModeScreenSaver : kModeDisabled;
        ini.Put(kApplication, "Mode", m_mode);
    }
    if (m_mode == kModeScreenSaver && m_wakeupTime != 0) {
        if (m_wakeupTime != unsigned(fileTime)) {
            ini.Put(kWakeup, "Time", int(m_wakeupTime));
        }
    } else {
        m_wakeupTime = unsigned(fileTime);
    }
    ini.Commit();
    if (m_wakeupTime == 0 || m_wakeupTime > kMaxReturnTime) {
        m_wakeupTime = 300;
    }
    m_useWakeupKey = ini.Int(kWakeup, "UsePlayPrg", 0);
    m_wakeupKeyCode = ini.Int(kWakeup, "KEYCODE", 86);
    m_wakeupCtrl = ini.Int(kWakeup, "CTRL", 1);
    m_wakeupShift = ini.Int(kWakeup, "SHIFT", 0);
    m_wakeupAlt = ini.Int(kWakeup, "ALT", 1);

    for (int n = 1; n <= kAssignmentCount; ++n) {
        std::string section = LaunchSection(n);
        CLaunchEntry& e = m_entries[n - 1];
        e.Reset();
        e.m_keyCode = ini.Int(section, "KEYCODE", 0);
        e.m_ctrl = ini.Int(section, "CTRL", 0);
        e.m_shift = ini.Int(section, "SHIFT", 0);
        e.m_alt = ini.Int(section, "ALT", 0);
        e.m_operation = ini.Int(section, "ASSIGN", 0);
        e.m_presetNumber = ini.Int(section, "PRESET", 1);
        if (e.m_presetNumber == 0) {
            e.m_presetNumber = 1;
        }
        e.m_appPath = ini.Text(section, "APP_PATH", "", kEntryTextMax);
        e.m_appOptions = ini.Text(section, "APP_OPT", "", kEntryTextMax);
        e.m_crashTarget = ini.Text(section, "CRASH", "", kEntryTextMax);
        DropCrashTestWithoutSwitch(e, m_crashTest);
    }

    m_mouse.m_enabled = ini.Int(kMouseEvent, "Enable", m_mouse.m_enabled);
    m_mouse.m_operation = ini.Int(kMouseEvent, "ASSIGN", m_mouse.m_operation);
    m_mouse.m_presetNumber = ini.Int(kMouseEvent, "PRESET", m_mouse.m_presetNumber);
    m_mouse.m_appPath = ini.Text(kMouseEvent, "APP_PATH", m_mouse.m_appPath, kLongTextMax);
    m_mouse.m_appOptions = ini.Text(kMouseEvent, "APP_OPT", m_mouse.m_appOptions, kLongTextMax);

    CReturnByTime& r = m_returnByTime;
    r.m_enabled = ini.Int(kReturnByTime, "Enable", r.m_enabled);
    r.m_execute = ini.Int(kReturnByTime, "APP_EXEC", r.m_execute);
    r.m_rewind = ini.Int(kReturnByTime, "Rewind", r.m_rewind);
    // A time outside a day could neither be shown by the time dialog nor
    // come round on the timer: read as the default.
    const int time = ini.Int(kReturnByTime, "Time", r.m_time);
    r.m_time = time >= 0 && unsigned(time) <= kMaxReturnTime ? time : CReturnByTime().m_time;
    r.m_appPath = ini.Text(kReturnByTime, "APP_PATH", r.m_appPath, kLongTextMax);
    r.m_appOptions = ini.Text(kReturnByTime, "APP_OPT", r.m_appOptions, kLongTextMax);
}

bool CLaunchConf::Save() {
    Ini ini(m_iniPath);
    ini.Put(kApplication, "Mode", m_mode);
    ini.Put(kWakeup, "Time", int(m_wakeupTime));
    ini.Put(kWakeup, "UsePlayPrg", m_useWakeupKey);
    ini.Put(kWakeup, "KEYCODE", m_wakeupKeyCode);
    ini.Put(kWakeup, "CTRL", m_wakeupCtrl);
    ini.Put(kWakeup, "SHIFT", m_wakeupShift);
    ini.Put(kWakeup, "ALT", m_wakeupAlt);

    for (int n = 1; n <= kAssignmentCount; ++n) {
        CLaunchEntry& e = m_entries[n - 1];
        DropCrashTestWithoutSwitch(e, m_crashTest);
        Keys keys{{"KEYCODE", std::to_string(e.m_keyCode)},
                  {"CTRL", std::to_string(e.m_ctrl)},
                  {"SHIFT", std::to_string(e.m_shift)},
                  {"ALT", std::to_string(e.m_alt)},
                  {"ASSIGN", std::to_string(e.m_operation)},
                  {"PRESET", std::to_string(e.m_presetNumber)},
                  {"APP_PATH", e.m_appPath},
                  {"APP_OPT", e.m_appOptions}};
        if (m_crashTest == 1 && e.m_operation == kOpCrashTest) {
            keys.emplace_back("CRASH", e.m_crashTarget);
        }
        ini.ReplaceSection(LaunchSection(n), keys);
    }

    ini.Put(kMouseEvent, "Enable", m_mouse.m_enabled ? 1 : 0);
    ini.Put(kMouseEvent, "ASSIGN", m_mouse.m_operation);
    ini.Put(kMouseEvent, "PRESET", m_mouse.m_presetNumber);
    ini.Put(kMouseEvent, "APP_PATH", m_mouse.m_appPath);
    ini.Put(kMouseEvent, "APP_OPT", Quoted(m_mouse.m_appOptions));

    const CReturnByTime& r = m_returnByTime;
    ini.Put(kReturnByTime, "Enable", r.m_enabled ? 1 : 0);
    ini.Put(kReturnByTime, "APP_EXEC", r.m_execute ? 1 : 0);
    ini.Put(kReturnByTime, "Rewind", r.m_rewind ? 1 : 0);
    ini.Put(kReturnByTime, "Time", r.m_time);
    ini.Put(kReturnByTime, "APP_PATH", r.m_appPath);
    ini.Put(kReturnByTime, "APP_OPT", Quoted(r.m_appOptions));
    return ini.Commit();
}

void CLaunchConf::CopyFrom(const CLaunchConf& other) {
    m_mode = other.m_mode;
    m_wakeupTime = other.m_wakeupTime;
    m_useWakeupKey = other.m_useWakeupKey;
    m_mouse = other.m_mouse;
    m_returnByTime = other.m_returnByTime;
    for (int i = 0; i < kAssignmentCount; ++i) {
        m_entries[i].CopyFrom(other.m_entries[i]);
    }
}

}  // namespace tapwell
