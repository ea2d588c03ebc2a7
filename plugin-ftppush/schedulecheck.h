// The schedule check of the ZUNA (FTP) plug-in: before the manager packs a
// schedule for a ZUNA terminal, the check fetches the schedule's and its
// programs' descriptions through the host's data callbacks, counts blocking
// reasons and warnings, and asks the operator:
//
//   ScheduleCheckHost host{tempFolder, callbacks.GetScheduleData,
//                          callbacks.GetProgramData, prompt};
//   if (!ValidateSchedule(host, "Lobby.sch")) ... the package is not built
//
// A blocking reason stops with an OK box; each warning asks whether to stop
// (Yes stops). The rules work on plain texts, so tests and the fuzzer drive
// them directly. Everything runs on the caller's thread within one call.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "plugin/pluginapi.h"

// Blocking reasons, in the order they are examined.
enum ScheduleStop {
    SCHEDULE_STOP_NO_PROGRAM_DATA,
    SCHEDULE_STOP_RESOLUTION,
    SCHEDULE_STOP_BACKGROUND_SIZE,
    SCHEDULE_STOP_EXTRA_FRAMES,
    kScheduleStopCount
};

// Warnings, in the order they are asked.
enum ScheduleWarn {
    SCHEDULE_WARN_BACKGROUND_CONTENT,
    SCHEDULE_WARN_SOUND_CONTENT,
    SCHEDULE_WARN_CONTROL_COMMAND,
    SCHEDULE_WARN_TIMETABLE_GAP,
    SCHEDULE_WARN_ON_OFF_SPAN,
    SCHEDULE_WARN_NO_POWER_ON,
    SCHEDULE_WARN_NO_POWER_OFF,
    SCHEDULE_WARN_NO_FINAL_POWER_OFF,
    SCHEDULE_WARN_PLAY_WHILE_OFF,
    SCHEDULE_WARN_MIDNIGHT_CONFLICT,
    kScheduleWarnCount
};

// One counter per kind; only whether a counter is above zero matters.
struct ScheduleCounters {
    std::array<int, kScheduleStopCount> Stop{};
    std::array<int, kScheduleWarnCount> Warn{};
};

// The texts of the boxes (SCHEDULE_CHECK_MESSAGES).
extern const char* const kScheduleCheckTitle;
extern const char* const kScheduleDataMissingText;
extern const std::array<const char*, kScheduleStopCount> kScheduleStopTexts;
extern const std::array<const char*, kScheduleWarnCount> kScheduleWarnTexts;

// The box styles: a warning icon, task-modal, brought to the front and kept
// on top; OK alone or Yes and No.
constexpr unsigned kScheduleOkStyle = PLUGIN_MB_OK | PLUGIN_MB_ICONEXCLAMATION |
                                      PLUGIN_MB_TASKMODAL | PLUGIN_MB_SETFOREGROUND |
                                      PLUGIN_MB_TOPMOST;
constexpr unsigned kScheduleYesNoStyle = kScheduleOkStyle | PLUGIN_MB_YESNO;

// Shows a box and answers the button pressed (PLUGIN_IDOK, PLUGIN_IDYES,
// PLUGIN_IDNO).
using CheckPrompt =
    std::function<int(unsigned style, const std::string& title, const std::string& text)>;

// What a check needs of the plug-in's state: the Temp folder of the work
// folder, the host's schedule and program callbacks, and the prompt.
struct ScheduleCheckHost {
    std::string TempFolder;
    PluginGetScheduleDataProc GetScheduleData = nullptr;
    PluginGetProgramDataProc GetProgramData = nullptr;
    CheckPrompt Prompt;
};

// 1: the package may be built; 0: stop.
int ValidateSchedule(const ScheduleCheckHost& host, const std::string& scheduleName);

// The description of a schedule or a program, fetched through the host into
// "schedule<n>.xml" or "program<n>.xml" of the Temp folder (the first n
// whose file is missing or could be deleted). False when the callback fails
// or the file is missing or empty.
bool FetchScheduleXml(const ScheduleCheckHost& host, const std::string& name, std::string& out);
bool FetchProgramXml(const ScheduleCheckHost& host, const std::string& id, std::string& out);

// The program rules on a fetched program, and on its background and sound
// frames. They report through the counters only; the result is always 1.
int CheckProgram(const ScheduleCheckHost& host, const std::string& id, ScheduleCounters& counters);
int CheckProgramXml(std::string_view program, ScheduleCounters& counters);
int CheckBackgroundPlaylist(std::string_view frame, ScheduleCounters& counters);
int CheckSoundPlaylist(std::string_view frame, ScheduleCounters& counters);

// The timetable and power rules on the text of a schedule's SCHEDULE
// element; adds to the warning counters only. Always 1.
int CheckScheduleRules(std::string_view schedule, ScheduleCounters& counters);

// Calls `each` with the text of every `tag` element of a list, in order: the
// first one, then the first one after that one's opening tag, and so on,
// until none is left or `each` answers false.
void ForEachXmlElement(std::string_view list, std::string_view tag,
                       const std::function<bool(std::string_view element)>& each);

// os::TrimWhiteSpace for the elements of one walk, given in its order. In a
// list left open the elements share their end, and the blanks in front of it
// are looked at once for them all.
class CElementTrimmer {
public:
    std::string_view Trim(std::string_view element);

private:
    const char* m_end = nullptr;
    const char* m_last = nullptr;  // just past the last non-blank before m_end
};
