// The rules of the small distribution dialogs, without windows: which
// controls the schedule distribution and break-in dialogs enable for pull
// viewers and plug-in terminals, the break-in duration, the panel-control
// input sources, the date range of the calendars and the days a date field
// takes.
//
//   marvik::DistributionOptions o;
//   marvik::DistributionControls c = marvik::InitDistribution(o, pull,
//   &plugin->Info.ScheduleDialog);
//   // c says what to enable; o holds the values the dialog shows
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/datetime.h"
#include "shared/prompt.h"

struct XmlScheduleDialogOptions;
struct XmlInterruptDialogOptions;

namespace marvik {

// The values of the schedule distribution dialog.
struct DistributionOptions {
    int timing = 0;  // 0 now, 1 at the date and time
    int powerOnBefore = 0;
    int powerOffAfter = 0;
    int merge = 0;
    int differenceOnly = 1;
    int hideContentOptions = 0;
};

// What the dialog enables and shows after its initialisation.
struct DistributionControls {
    bool nowEnabled = true;
    bool powerOnEnabled = true;
    bool powerOffEnabled = true;
    bool mergeEnabled = true;
    bool differenceEnabled = true;
    bool contentOptionsShown = true;
    bool dateEnabled = false;  // the picker, the hour and minute lists
    // The text of the "at the date and time" button: pull viewers fetch it.
    bool pullText = false;
};
constexpr const char* kPullTimingText =
    "Distribute when accessed by PC for display after specified date and time(&D)";

// Pull viewers cannot be reached now nor powered on; plug-in terminals get
// whole contents and what their options allow. `plugin` null for none.
DistributionControls InitDistribution(DistributionOptions& options, bool pullMode,
                                      const XmlScheduleDialogOptions* plugin);
// The date controls follow the timing choice.
inline bool DateControlsEnabled(int timing) {
    return timing == 1;
}

// The break-in dialog: panel control as the plug-in allows, whole contents
// for plug-in terminals.
struct InterruptControls {
    bool panelControlEnabled = true;
    bool differenceEnabled = true;
};
InterruptControls InitInterrupt(int& differenceOnly, const XmlInterruptDialogOptions* plugin);
// The display duration in seconds; 00:00 is accepted (0 seconds).
int64_t InterruptDurationSeconds(int hours, int minutes);
// The duration lists' first selection: 00 hours, 01 minute.
constexpr int kDefaultDurationHours = 0;
constexpr int kDefaultDurationMinutes = 1;

// The input sources of the panel-control dialog: "INPUT 1".."INPUT 15"
// (1..15), then "TV" (1001).
struct InputSourceEntry {
    std::string text;
    int source = 0;
};
constexpr int kInputSourceTv = 1001;
std::vector<InputSourceEntry> InputSourceEntries(const std::string& inputText = "INPUT",
                                                 const std::string& tvText = "TV");
// The list index of a source (-1 when it is none of them) and the source of
// a list index (1 when nothing is selected).
int InputSourceIndex(int source);
int InputSourceAt(int index);

// The calendars offer 2005-01-01 .. 2035-12-31.
os::DateTime FirstCalendarDate();
os::DateTime LastCalendarDate();
os::DateTime ClampCalendarDate(const os::DateTime& date);
// The day `days` and `months` away from `day` (a month on from Jan 31 is the
// last day of February), kept within the calendars' range; midnight.
os::DateTime StepCalendarDay(const os::DateTime& day, int days, int months);
// A day typed into a date field, read strictly: year, month and day as the
// header writes them ("2026 / 12 / 16", "2026 年 12月 16日") or as
// "2026/12/16" or "2026-12-16", with full-width digits too and blanks
// around any part; a four-digit year. Invalid for any other text, for a day
// the calendar lacks and for a day outside the calendars' range: the field
// books only a day the operator sees written.
os::DateTime ParseCalendarDay(std::string_view text);
// What a date field says when its text is no such day (the text quoted,
// then the range).
prompt::Request NotACalendarDayRequest(const std::string& text);

}  // namespace marvik
