/*
 * Turns text ids into strings: an id is looked up in a fixed English table, the English goes
 * through an optional translator, and placeholders are filled last. That order matters because the
 * translator is keyed by the unfilled English text. The translator is one process-wide pointer, so
 * installing it changes what later calls return but not strings already built. The second half
 * uses the same path to describe a viewer's next access and its delay, correcting for the minutes
 * by which the viewer's clock differs from this PC's.
 */
#include "manager/timechart/core/texts.h"

#include "shared/prompt.h"

namespace timechart {
namespace {

// One table row. The text pointer refers to a string literal, so it stays valid for the whole run
// and can be handed out without copying.
struct Entry {
    int id;
    const char* text;
};

// The English text doubles as the translation key, so changing even a blank or a line break here
// makes an existing translation stop matching. Placeholders are filled by position:
// IDS_PANEL_COUNTS needs the row count first and the selected count second. IDS_NEXT_ACCESS is
// different, a date pattern (%Y, %m and so on) given to DateTime::Format, not to the printf-style
// fillers.
constexpr Entry kTexts[] = {
    {IDS_PANEL_NAME, "Panel Name"},
    {IDS_DATE_FORMAT, "%d / %d / %d"},
    {IDS_TIMETABLE, "Timetable"},
    {IDS_NONE, "None"},
    {IDS_PUSH_TERMINAL, "Viewer PC(PUSH type distribution)"},
    {IDS_PANEL_STATUS_TEXT, "[Group] %s    [Panes name] %s ( %s )"},
    {IDS_PANEL_COUNTS, "Number of panels %d ( Select %d )"},
    {IDS_CHART_COUNTS, "The number of Panels %d ( %d selected )"},
    {IDS_CLOCK_FAST,
     "  \r\n*System time of PC for display is fast by %d minute.\r\n*Scheduled access date and "
     "time is displayed by converting to System time of management PC."},
    {IDS_CLOCK_SLOW,
     "    \r\n*System time of PC for display is slow by %d minute.\r\n*Scheduled access date and "
     "time is displayed by converting to System time of management PC."},
    {IDS_DELAY_DAYS, "(It is delayed by %d days than schedule)"},
    {IDS_DELAY_HOURS, "(It is delayed by %d hours than schedule)"},
    {IDS_DELAY_MINUTES, "(It is delayed by %d minutes than schedule)"},
    {IDS_NEXT_ACCESS_UNKNOWN, "[Next access date time from Viewer PC] Unknown"},
    {IDS_NEXT_ACCESS, "[Next access date time from Viewer PC] %Y/%m/%d %H:%M"},
    {IDS_SELECT_TYPE_PROGRAM,
     "Distribution operation of program for different types of panels cannot be done at same "
     "time.\nPlease select panel to distribute the program."},
    {IDS_SELECT_TYPE_TELOP,
     "Distributing operation of scroll message for different types of panels cannot be done at "
     "same time.\nPlease select panel to distribute the scroll message."},
    {IDS_SELECT_TYPE_UPDATER,
     "Distributing operation of system file for different types of panels cannot be done at same "
     "time.\nPlease select panel to distribute system file."},
    {IDS_SCHEDULE_NOT_CONFIRMABLE,
     "Schedule data is not assigned to the panel or the distribution is already confirmed.\r\n"
     "Please select appropriate panel and Confirm the distribution."},
    {IDS_PROGRAM_NOT_CONFIRMABLE,
     "Program data is not assigned on the panel or the distribution is already confirmed.\r\n"
     "Please select appropriate panel and Confirm the distribution."},
    {IDS_PROGRAM_STOP_QUESTION,
     "Break-in program stop command will be distributed to the selected panel.\r\nIs it OK?"},
    {IDS_TELOP_NOT_CONFIRMABLE,
     "Scroll message file is not assigned to the panel or the distribution is already "
     "confirmed.\r\nPlease select appropriate panel and Confirm the distribution."},
    {IDS_TELOP_QUESTION,
     "Emergency scroll message is distributed to the selected panel.\r\nIs it OK?"},
    {IDS_TELOP_STOP_QUESTION,
     "Emergency scroll message stop command will be distributed to the selected panel.\r\nIs it "
     "OK?"},
    {IDS_UPDATER_NOT_CONFIRMABLE,
     "System file is not assigned on the panel or the distribution is already confirmed.\r\n"
     "Please select appropriate panel and Confirm the distribution."},
    {IDS_UPDATER_QUESTION, "System file is distributed to the selected panel.\r\nIs it OK?"},
    {IDS_NO_SCHEDULE, " \u3000\u3000\u3000 No Schedule\u3000\u3000\u3000"},
    {IDS_INVALID_TIME_SPAN, "The time span is invalid."},
    {IDS_RETRIEVE_NOT_SUPPORTED_1, "For this function"},
    {IDS_RETRIEVE_NOT_SUPPORTED_2, "It is not supported"},
    {IDS_RETRIEVE_NONE, "-"},
    {IDS_RETRIEVE_NO_SCHEDULE, "(No schedule)"},
    {IDS_RETRIEVE_DATE, "Retrieve：%4d/%d/%d %2d:%02d"},
    {IDS_RETRIEVE_ERROR, "Retrieve error"},
    {IDS_RETRIEVE_RUNNING, "Now retrieving..."},
    {IDS_RETRIEVE_WAITING, "(Waiting for access)"},
    {IDS_CLICK_SCHEDULE_CONFIRMED, "[Schedule] %s (distributed)"},
    {IDS_CLICK_SCHEDULE, "[Schedule] %s"},
    {IDS_CLICK_TIMETABLE, "[Timetable] "},
    {IDS_CLICK_PROGRAM, "[Program] "},
    {IDS_CLICK_RETRIEVE_STATUS, "[Retrieve status] "},
    {IDS_CLICK_FIXED, "[Distribution fixed] "},
    {IDS_CLICK_FIXED_SCHEDULE, "[Schedule] "},
    {IDS_CLICK_SCHEDULED, "[Scheduled to be distributed]"},
    {IDS_CLICK_RELEASE, "[Release]"},
    {IDS_CLICK_STARTED, "[Distribution start] "},
    {IDS_CLICK_COMPLETE, "[Distribution complete] "},
    {IDS_CLICK_ERROR, "[Distribution error] "},
    {IDS_CLICK_TELOP, "[Scroll Message] "},
    {IDS_CLICK_UPDATER, "[Viewer Update] "},
    {IDS_PROGRAM_STOP_NAME, "Program stop command"},
    {IDS_TELOP_STOP_NAME, "Scroll message stop command"},
    {IDS_FILE_MISSING, "Specified file does not exist."},
    {IDS_FTPSETUP_REFUSED, "Specified file (FTPsetup.ini)cannot be distributed."},
    {IDS_PRESET_ID_LENGTH,
     "Specified file cannot be distributed.\nPlease specify the file name within 8 "
     "characters(Preset program ID)."},
    {IDS_PRESET_ID_VALUE,
     "Specified file cannot be distributed\nPlease specify the file name with integral number "
     "value  larger than 0 （Preset program ID）."},
    {IDS_SETINIONCE_REFUSED, "Specified file （SetIniOnce.ini）is not able to distribute."},
    {IDS_NOT_ASSIGNED, "\uFF08Not assigned\uFF09"},
    {IDS_CLEAR_SCHEDULE_QUESTION,
     "Schedule will be cleared.\n\n* You cannot clear\"distributed\" schedule.\n\nDo you want to "
     "clear it?"},
    {IDS_CLEAR_PROGRAM_QUESTION,
     "Program will be cleared.\n\n* You cannot remove \"distributed\" program.\n\nDo you want to "
     "clear it?"},
    {IDS_CLEAR_TELOP_QUESTION,
     "Scroll Message will be cleared.\n\n* You cannot remove \"distributed\" scroll message\n\nDo "
     "you want to clear it?"},
    {IDS_CLEAR_UPDATER_QUESTION,
     "Viewer update will be cleared.\n\n* You cannot clear \"distributed\" viewer update\n\nDo "
     "you want to clear it?"},
    {IDS_CANCEL_FILE_QUESTION, "Do you want to cancel the distribution of selected panel(s)?"},
    {IDS_CANCEL_PULL_QUESTION,
     "The selected panel(s) has not downloaded data yet. \r\nDo you want to cancel the data "
     "distribution?"},
    {IDS_REDISTRIBUTE_ERROR_ONLY,
     "Re-distribution can be done for distribution error panel only.\r\nPlease select "
     "appropriate panel and re-distribute."},
    {IDS_REDISTRIBUTE_PROGRAM_QUESTION, "Program will be re-distributed.\r\nIs it OK?"},
    {IDS_REDISTRIBUTE_TELOP_QUESTION, "Scroll message will be re-distributed.\r\nIs it OK?"},
    {IDS_REDISTRIBUTE_UPDATER_QUESTION, "System file will be distributed again.\r\nIs it OK?"},
    {IDS_CLEAR_STATUS_QUESTION,
     "Distribution status of selected panel will be cleared.\r\nIs it OK?"},
    {IDS_CANCEL_SCHEDULE_CONFIRMATION,
     "Distribution of schedule will be cancelled (Distribution status data will be also cleared "
     "simultaneously).\n\n*The program under schedule distribution cannot be "
     "cancelled.\n\nIs it OK?"},
    {IDS_CANCEL_PROGRAM_CONFIRMATION,
     "Distribution of program will be cancelled (Distribution status data will be also cleared "
     "simultaneously).\n\n*The program under schedule distribution cannot be "
     "cancelled.\n\nIs it OK?"},
    {IDS_CANCEL_TELOP_CONFIRMATION,
     "Distribution of scroll message will be cancelled (Distribution status data will be also "
     "cleared simultaneously).\n\n*The scroll message under schedule distribution cannot be "
     "cancelled.\n\nIs it OK?"},
    {IDS_CANCEL_UPDATER_CONFIRMATION,
     "Distribution of system file will be cancelled (Distribution status data will be also "
     "cleared simultaneously).\n\n*The system file under schedule distribution cannot be "
     "cancelled.\n\nIs it OK?"},
    {IDS_PULL_POWER_ON_REFUSED,
     "Power ON for Viewer PC is not able to do by PULL type distribution."},
    {IDS_PC_OFF_QUESTION, "Turn OFF the power of selected Viewer PC. \r\nIs it OK?"},
    {IDS_PC_OFF, "Turn off the Viewer PC"},
    {IDS_PC_REBOOT_QUESTION, "Reboot the selected Viewer PC.\r\nIs it OK?"},
    {IDS_PC_REBOOT, "Restart the viewer PC"},
    {IDS_SET_CLOCK_QUESTION, "The time of selected Viewer PC will be adjusted.\r\nIs it OK?"},
    {IDS_SET_CLOCK, "System time adjustment"},
    {IDS_MONITOR_ON_QUESTION, "Do you want to turn on the selected LCD monitor(s)?"},
    {IDS_MONITOR_ON, "Turn On the monitor"},
    {IDS_PC_ON_QUESTION, "Power ON selected Viewer PC.\r\n Is it OK?"},
    {IDS_PC_ON, "Turn On the Viewer PC"},
    {IDS_MONITOR_OFF_QUESTION, "Do you want to turn off the selected LCD monitor(s)?"},
    {IDS_MONITOR_OFF, "Turn off the monitor"},
    {IDS_INPUT_QUESTION, "Do you want to switch the video input source of the selected panel(s)?"},
    {IDS_INPUT_TV, "Switch video input source (TV)"},
    {IDS_INPUT_NUMBER, "Switch video input source (%d)"},
    {IDS_PAUSE_QUESTION, "Do you want to pause displaying programs on the selected Viewer PC(s)?"},
    {IDS_PAUSE, "Pause program"},
    {IDS_RESTART_QUESTION,
     "Do you want to restart displaying programs on the selected Viewer PC(s)?"},
    {IDS_RESTART, "Restart program"},
    {IDS_GET_LOG_FILES, "Get log files"},
    {IDS_GET_SETTING_FILES, "Get Setting file "},
    {IDS_GET_MY_CONTENTS, "Get My content list "},
    {IDS_GET_NETWORK, "Get network information"},
    {IDS_GET_DIRECTX, "Get DirectX information"},
    {IDS_GET_ALL_FILES, "Get all system files"},
    {IDS_CANNOT_LAUNCH, "cannot launch the application (%s)."},
};

// Null means English. It is a plain pointer without locking, and its constant initialisation means
// it is already null before constructors of other globals run.
Translator g_translator = nullptr;

}  // namespace

// Linear search in table order, so if an id were entered twice the first entry would win. The
// result is never null, which Translate relies on when it reads the first character.
const char* EnglishText(int id) {
    for (const Entry& e : kTexts) {
        if (e.id == id) {
            return e.text;
        }
    }
    // An unknown id gives an empty string, not an error, so a forgotten table entry shows up as a
    // blank text.
    return "";
}

// Builds a new list in table order at each call, so a caller can walk all texts, for instance to
// look each one up with EnglishText.
std::vector<int> TextIds() {
    std::vector<int> ids;
    for (const Entry& e : kTexts) {
        ids.push_back(e.id);
    }
    return ids;
}

// An unknown id passes through as an empty string, because Translate does not send empty text to
// the translator.
std::string Text(int id) {
    return Translate(EnglishText(id));
}

// The argument must not be null, since it is dereferenced or copied into a string.
std::string Translate(const char* english) {
    // Empty text skips the translator because gettext-style catalogs keep their header under the
    // empty key, and a lookup would return that header instead of nothing.
    return g_translator && *english ? g_translator(english) : std::string(english);
}

// Both arguments must be non-null. The same English word can have several translations, one for
// each context, because the context is part of the key.
std::string TranslateInContext(const char* context, const char* english) {
    // A compiled catalog keys an entry with a context as "context\x04text".
    const std::string key = std::string(context) + '\x04' + english;
    // The pointer from c_str() is only good while key lives, which covers this call; a translator
    // must not keep it.
    const std::string text = Translate(key.c_str());
    // A result equal to the key means that nothing was found, or that no translator is set. The
    // bare English is returned then, so the context and the \x04 separator never reach the screen.
    return text == key ? std::string(english) : text;
}

// Passes the untranslated English along with the id. Using Text(id) here would give the prompt an
// already translated string as its key, and its own lookup would miss.
prompt::Answer AskText(prompt::Prompt& prompt, int id, prompt::Buttons buttons, prompt::Icon icon) {
    prompt::Request request{id, EnglishText(id), {}};
    request.buttons = buttons;
    request.icon = icon;
    return prompt.Ask(request);
}

// The five values are passed in the fixed order year, month, day, hour, minute, so a translated
// format has to keep that order. A format with fewer placeholders is allowed: printf ignores
// surplus arguments.
std::string FormatDateInts(const char* english, const os::DateTime& date) {
    return FormatInts(english, date.Year(), date.Month(), date.Day(), date.Hour(), date.Minute());
}

// This format does not go through Translate, so it is the same in both languages. Only the minute
// is padded: 9 hours 5 minutes gives "9:05".
std::string ClickDateText(const os::DateTime& date) {
    // Five 32-bit integers of at most 11 characters, four separators and the terminator need 60
    // bytes, so 64 holds any value.
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d", date.Year(), date.Month(), date.Day(),
                  date.Hour(), date.Minute());
    return text;
}

// Translates first and fills afterwards. Numbers are passed as strings too, even for %d, so
// callers convert them with std::to_string.
std::string FormatText(int id, const std::vector<std::string>& args) {
    return prompt::FormatText(Text(id), args);
}

// Takes effect from the next lookup. The function is called for every translated text, so it must
// stay callable until it is replaced or reset to null.
void SetTranslator(Translator translator) {
    g_translator = translator;
}

}  // namespace timechart

#include "manager/core/panelstatus.h"

namespace timechart {

// NextAccessTime is read as the viewer's clock and NextAccessValue as the minutes by which that
// clock is ahead of this PC (negative when behind).
std::string FormatNextAccess(const CPanelStatus* panel) {
    if (!panel) {
        return std::string();
    }
    const os::DateTime& next = panel->NextAccessTime;
    // A year before 2000 is treated like an unset time, so a default or zero date shows as unknown
    // and not as a real appointment.
    if (!next.IsValid() || next.Year() < 2000) {
        return Text(IDS_NEXT_ACCESS_UNKNOWN);
    }
    const int offset = panel->NextAccessValue;
    // A difference of up to one minute either way is ignored. Beyond that the offset is taken off:
    // 10:00 with offset 5 becomes 9:55, and with offset -3 it becomes 10:03. The 60LL makes the
    // product 64-bit, so a large offset cannot overflow an int.
    const os::DateTime local = offset >= -1 && offset <= 1 ? next : next.AddSeconds(-60LL * offset);
    // The date pattern itself is translated, so the order of the date parts can differ by
    // language. A translation has to keep valid date placeholders.
    return local.Format(Text(IDS_NEXT_ACCESS).c_str());
}

// Works out the delay in minutes, picks days, hours or minutes as the unit, and appends the clock
// note after it. The caller supplies the current time, so the result depends only on the arguments
// and the translator.
std::string FormatAccessDelay(const CPanelStatus* panel, bool withClockNote,
                              const os::DateTime& now) {
    if (!panel) {
        return std::string();
    }
    const os::DateTime& next = panel->NextAccessTime;
    // Without a usable access time or current time no delay can be computed, and the clock note is
    // dropped as well, even if it was asked for.
    if (!next.IsValid() || next.Year() < 2000 || !now.IsValid()) {
        return std::string();
    }
    const int offset = panel->NextAccessValue;
    std::string note;
    // The note uses the same one-minute tolerance as FormatNextAccess: offsets -1, 0 and 1 give no
    // note.
    if (withClockNote && offset >= 2) {
        note = FormatText(IDS_CLOCK_FAST, {std::to_string(offset)});
    } else if (withClockNote && offset < -1) {
        // The text already says "slow", so the sign is removed: -5 is shown as 5. Widening before
        // negating keeps the smallest int from overflowing.
        note = FormatText(IDS_CLOCK_SLOW, {std::to_string(-(long long)offset)});
    }
    // Whole minutes from the access time to now (truncated towards zero).
    const long long minutes = (now.SerialSeconds() - next.SerialSeconds()) / 60;
    // Adding the offset moves the access time to this PC's clock, and the 1 taken off allows a
    // minute of grace. With access at 10:00 and offset 5, the true time here is 9:55: at 9:56 m is
    // -4 + 5 - 1 = 0, not late; at 9:57 it is 1.
    const long long m = minutes + offset - 1;
    if (m < 1) {
        // Not late, but the clock difference is still reported if there is one, so the result is
        // not always empty here.
        return note;
    }
    std::string delay;
    // The limits lie one above the round figure, so exactly 1440 minutes is still "24 hours" and
    // exactly 60 is still "60 minutes". Division drops the remainder: 94 minutes reads as 1 hour
    // and 2000 as 1 day.
    if (m >= 1441) {
        delay = FormatText(IDS_DELAY_DAYS, {std::to_string(m / 1440)});
    } else if (m < 61) {
        delay = FormatText(IDS_DELAY_MINUTES, {std::to_string(m)});
    } else {
        delay = FormatText(IDS_DELAY_HOURS, {std::to_string(m / 60)});
    }
    // The clock texts start with blanks and a line break, so they can be appended directly and
    // appear below the delay.
    return delay + note;
}

}  // namespace timechart
