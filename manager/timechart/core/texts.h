// The chart's texts, named by their resource numbers. The English text is
// the key of the Japanese catalog; the window layer installs the translator
// (wx's catalog lookup), the core alone answers in English.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "os/datetime.h"
#include "shared/prompt.h"

class CPanelStatus;

namespace timechart {

constexpr int IDS_PANEL_NAME = 115;         // "Panel Name"
constexpr int IDS_DATE_FORMAT = 117;        // "%d / %d / %d"
constexpr int IDS_TIMETABLE = 118;          // "Timetable"
constexpr int IDS_NONE = 120;               // "None"
constexpr int IDS_PUSH_TERMINAL = 197;      // terminal type 0
constexpr int IDS_PANEL_STATUS_TEXT = 263;  // pane 177 of the panel-name list
constexpr int IDS_PANEL_COUNTS = 264;       // pane 178 of the panel-name list
constexpr int IDS_CHART_COUNTS = 464;       // pane 178 of the chart list
constexpr int IDS_CLOCK_FAST = 489;
constexpr int IDS_CLOCK_SLOW = 490;
constexpr int IDS_DELAY_DAYS = 491;
constexpr int IDS_DELAY_HOURS = 492;
constexpr int IDS_DELAY_MINUTES = 493;
constexpr int IDS_NEXT_ACCESS_UNKNOWN = 494;
constexpr int IDS_NEXT_ACCESS = 495;
constexpr int IDS_SELECT_TYPE_PROGRAM = 505;
constexpr int IDS_SELECT_TYPE_TELOP = 506;
constexpr int IDS_SELECT_TYPE_UPDATER = 507;
// Confirming distributions.
constexpr int IDS_SCHEDULE_NOT_CONFIRMABLE = 509;
constexpr int IDS_PROGRAM_NOT_CONFIRMABLE = 512;
constexpr int IDS_PROGRAM_STOP_QUESTION = 513;
constexpr int IDS_TELOP_NOT_CONFIRMABLE = 516;
constexpr int IDS_TELOP_QUESTION = 517;
constexpr int IDS_TELOP_STOP_QUESTION = 518;
constexpr int IDS_UPDATER_NOT_CONFIRMABLE = 520;
constexpr int IDS_UPDATER_QUESTION = 521;
constexpr int IDS_NO_SCHEDULE = 108;
constexpr int IDS_INVALID_TIME_SPAN = 344;
constexpr int IDS_RETRIEVE_NOT_SUPPORTED_1 = 389;
constexpr int IDS_RETRIEVE_NOT_SUPPORTED_2 = 390;
constexpr int IDS_RETRIEVE_NONE = 392;
constexpr int IDS_RETRIEVE_NO_SCHEDULE = 393;
constexpr int IDS_RETRIEVE_DATE = 394;
constexpr int IDS_RETRIEVE_ERROR = 395;
constexpr int IDS_RETRIEVE_RUNNING = 396;
constexpr int IDS_RETRIEVE_WAITING = 397;
constexpr int IDS_CLICK_SCHEDULE_CONFIRMED = 465;
constexpr int IDS_CLICK_SCHEDULE = 466;
constexpr int IDS_CLICK_TIMETABLE = 467;
constexpr int IDS_CLICK_PROGRAM = 468;
constexpr int IDS_CLICK_RETRIEVE_STATUS = 476;
// The distribution views' click texts.
constexpr int IDS_CLICK_FIXED = 469;
constexpr int IDS_CLICK_FIXED_SCHEDULE = 470;
constexpr int IDS_CLICK_SCHEDULED = 471;
constexpr int IDS_CLICK_RELEASE = 472;
constexpr int IDS_CLICK_STARTED = 473;
constexpr int IDS_CLICK_COMPLETE = 474;
constexpr int IDS_CLICK_ERROR = 475;
constexpr int IDS_CLICK_TELOP = 486;
constexpr int IDS_CLICK_UPDATER = 487;
constexpr int IDS_PROGRAM_STOP_NAME = 534;
constexpr int IDS_TELOP_STOP_NAME = 535;
constexpr int IDS_FILE_MISSING = 536;
constexpr int IDS_FTPSETUP_REFUSED = 537;
constexpr int IDS_PRESET_ID_LENGTH = 538;
constexpr int IDS_PRESET_ID_VALUE = 579;
constexpr int IDS_SETINIONCE_REFUSED = 580;
constexpr int IDS_NOT_ASSIGNED = 548;  // the exports' empty schedule name
constexpr int IDS_CLEAR_SCHEDULE_QUESTION = 1165;
constexpr int IDS_CLEAR_PROGRAM_QUESTION = 1166;
constexpr int IDS_CLEAR_TELOP_QUESTION = 1167;
constexpr int IDS_CLEAR_UPDATER_QUESTION = 1168;
// Cancels, re-distribution, status clearing.
constexpr int IDS_CANCEL_FILE_QUESTION = 503;
constexpr int IDS_CANCEL_PULL_QUESTION = 504;
constexpr int IDS_REDISTRIBUTE_ERROR_ONLY = 540;
constexpr int IDS_REDISTRIBUTE_PROGRAM_QUESTION = 541;
constexpr int IDS_REDISTRIBUTE_TELOP_QUESTION = 542;
constexpr int IDS_REDISTRIBUTE_UPDATER_QUESTION = 543;
constexpr int IDS_CLEAR_STATUS_QUESTION = 544;
constexpr int IDS_CANCEL_SCHEDULE_CONFIRMATION = 1171;
constexpr int IDS_CANCEL_PROGRAM_CONFIRMATION = 1172;
constexpr int IDS_CANCEL_TELOP_CONFIRMATION = 1173;
constexpr int IDS_CANCEL_UPDATER_CONFIRMATION = 1174;
// Panel and PC control: questions and the texts the control section shows.
constexpr int IDS_PULL_POWER_ON_REFUSED = 525;
constexpr int IDS_PC_OFF_QUESTION = 526;
constexpr int IDS_PC_OFF = 527;
constexpr int IDS_PC_REBOOT_QUESTION = 528;
constexpr int IDS_PC_REBOOT = 529;
constexpr int IDS_SET_CLOCK_QUESTION = 530;
constexpr int IDS_SET_CLOCK = 531;
constexpr int IDS_MONITOR_ON_QUESTION = 532;
constexpr int IDS_MONITOR_ON = 533;
constexpr int IDS_PC_ON_QUESTION = 560;
constexpr int IDS_PC_ON = 561;
constexpr int IDS_MONITOR_OFF_QUESTION = 563;
constexpr int IDS_MONITOR_OFF = 564;
constexpr int IDS_INPUT_QUESTION = 565;
constexpr int IDS_INPUT_TV = 566;
constexpr int IDS_INPUT_NUMBER = 567;
constexpr int IDS_PAUSE_QUESTION = 568;
constexpr int IDS_PAUSE = 569;
constexpr int IDS_RESTART_QUESTION = 570;
constexpr int IDS_RESTART = 571;
// Retrieval of files from viewers.
constexpr int IDS_GET_LOG_FILES = 554;
constexpr int IDS_GET_SETTING_FILES = 555;
constexpr int IDS_GET_MY_CONTENTS = 556;
constexpr int IDS_GET_NETWORK = 557;
constexpr int IDS_GET_DIRECTX = 558;
constexpr int IDS_GET_ALL_FILES = 559;
constexpr int IDS_CANNOT_LAUNCH = 488;  // the thumbnail application

// The English text of a resource number ("" for an unknown one).
const char* EnglishText(int id);
// The numbers of every text of the chart.
std::vector<int> TextIds();
// The text in the program's language.
std::string Text(int id);
// An English text in the program's language.
std::string Translate(const char* english);
// The same for a text whose translation depends on where it stands (the
// catalog's msgctxt); English when the catalog has no such entry.
std::string TranslateInContext(const char* context, const char* english);
// Asks the operator the text `id` (the prompt translates it).
prompt::Answer AskText(prompt::Prompt& prompt, int id, prompt::Buttons buttons, prompt::Icon icon);
// Fills a text's printf-style placeholders (%d, %s) in order.
std::string FormatText(int id, const std::vector<std::string>& args);

// An English printf format with integer arguments (widths such as %2d and
// %02d kept), in the program's language.
template <typename... Args>
std::string FormatInts(const char* english, Args... args) {
    const std::string format = Translate(english);
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), int(args)...);
    return text;
}

// A date through an English format of five integer placeholders (year,
// month, day, hour, minute), in the program's language.
std::string FormatDateInts(const char* english, const os::DateTime& date);
// A date as the pane texts of clicks give it: "2024/5/1 9:05".
std::string ClickDateText(const os::DateTime& date);

using Translator = std::string (*)(const char* english);
// Installs the catalog lookup; null restores English.
void SetTranslator(Translator translator);

}  // namespace timechart

namespace timechart {

// The pull viewer's next access on this PC's clock (string 495), "Unknown"
// (494) when the time is not set, "" for a null record.
std::string FormatNextAccess(const CPanelStatus* panel);
// How late the viewer's access is (strings 491-493), followed by the note
// on its clock (489/490) when `withClockNote`; "" when it is not late.
std::string FormatAccessDelay(const CPanelStatus* panel, bool withClockNote,
                              const os::DateTime& now);

}  // namespace timechart
