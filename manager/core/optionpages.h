// The rules of the Options sheet's four pages and of the plug-in dialogs,
// without windows: the checks a page makes when it is left or confirmed,
// the messages they show, the strata.ini keys the HTTP Server page and the
// settings save share, the choice of a terminal type and the time a
// distribution dialog preselects. The window layer (manager/ui) asks these
// and shows what they answer.
//
//   int minutes = 0;
//   if (int id = options::CheckGeneralPage(tabs, comboText, minutes)) {
//       prompt.Ask(options::MessageRequest(id));   // 1169 or 338: stay
//   }
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/docsettings.h"
#include "os/profile.h"
#include "shared/prompt.h"

class CMarvikDocModel;

namespace options {

// The messages of the pages; MessageRequest gives each its text, buttons and
// icon.
constexpr int kPullWarningMessage = 338;
constexpr int kThumbnailAppMessage = 339;
constexpr int kFolderBrowserTitle = 615;
constexpr int kBrowseCancelledMessage = 616;
constexpr int kFolderChangedMessage = 617;
constexpr int kStartAfterChangeMessage = 618;
constexpr int kNoPasswordMessage = 619;
constexpr int kNoUserNameMessage = 620;
constexpr int kRestartNowMessage = 621;
constexpr int kStartNowMessage = 622;
constexpr int kNotStoppedMessage = 623;
constexpr int kCannotStartNoPasswordMessage = 624;
constexpr int kCannotStartNoUserMessage = 625;
constexpr int kStartFailedMessage = 626;
constexpr int kChangeFolderMessage = 627;
constexpr int kNotStoppedRetryMessage = 628;
constexpr int kStopForFolderMessage = 630;
constexpr int kAllTabsOffMessage = 1169;
// The main frame's questions after the sheet closes.
constexpr int kRestartAfterCancelMessage = 611;
constexpr int kRestartAfterChangeMessage = 612;
constexpr int kRestartNotStoppedMessage = 613;
constexpr int kRestartStartFailedMessage = 614;
// The plug-in panel dialog.
constexpr int kNoPanelNameMessage = 5005;
constexpr int kNoTerminalIdMessage = 288;

// The English text of one of the numbers above ("" for another number).
const char* MessageText(int id);
// The message as a question or notice, with the buttons and icon it has.
prompt::Request MessageRequest(int id);
// The numbers of every message of the pages.
std::vector<int> MessageIds();

constexpr int kTabCount = 8;
// The PULL warning list of the General page, in order.
constexpr std::array<int, 8> kPullWarningChoices{10, 30, 60, 120, 180, 360, 720, 1440};

// General page, on leaving and on OK: 1169 when every tab is off, 338 when
// the PULL warning (its leading digits) is not positive; else 0 and
// `minutes` is set.
int CheckGeneralPage(const std::array<int, kTabCount>& tabs, std::string_view pullWarningText,
                     int& minutes);

// Status monitoring page: the position in the "1".."60" list of an
// interval; the first item for one outside the list.
int WatchIntervalIndex(int minutes);
// 339 when the thumbnail is to open with an application whose path is empty
// or names no executable file (it is started as a program); else 0.
int CheckWatchPage(bool useApplication, const std::string& path);

// HTTP Server page, on leaving, before "Start HTTP server now..." and before
// Browse: a user name without a password is 619, a password without a user
// name 620; else 0. `focusPassword` says which field gets the focus.
int CheckAccountPair(const std::string& user, const std::string& password, bool& focusPassword);
// Before the server is started: no password is 624, no user name (also
// neither) 625, so the distribution folder is never served without an
// account; else 0.
int CheckAccountForStart(const std::string& user, const std::string& password);

// The keys of strata.ini that follow from the HTTP settings, in the order
// they are written: the port, the empty account of Dir0, the account of
// Dir1, Dir3 and Dir4 (password encoded), Dir1's path, AutoStart and the
// viewer-status folder (the distribution folder unless one is set apart).
std::vector<os::ProfileEntry> StrataIniKeys(const CHttpdSettings& settings);
// Writes them into the file, owner-only; false (and a log line) when it
// cannot.
bool WriteStrataIniKeys(const std::string& iniPath, const CHttpdSettings& settings);

// The plug-in panel dialog's checks on OK, after trimming: 5005 without a
// panel name, 288 without a terminal ID; else 0.
int CheckPluginPanel(const std::string& name, const std::string& terminalId);
// The item of a drop-down custom field that a stored value selects (-1 for
// none), and the value a selection stores.
int CustomChoiceIndex(const std::string& value, size_t itemCount);
std::string CustomChoiceValue(int selected);

// Terminal types by number: 0 the push viewer PCs, then the document's
// built-in pull plug-ins, its xml-kind and its full-kind plug-ins, each list
// in its order. The names of all types (index 0 empty), and one name ("" for
// type 0 or a number outside the lists).
std::vector<std::string> TerminalTypeNames(const CMarvikDocModel& doc);
std::string GetTerminalTypeName(const CMarvikDocModel& doc, int type);

// The terminal type choice: one entry per type with selected panels, type 0
// (push viewer PCs) first. `names[t]` is the name of type t (t >= 1).
struct TerminalTypeEntry {
    std::string text;
    int type = 0;
};
constexpr int kPushTypeText = 197;
constexpr const char* kPushTypeEnglish = "Viewer PC(PUSH type distribution)";
std::vector<TerminalTypeEntry> TerminalTypeEntries(const std::vector<int>& counts,
                                                   const std::vector<std::string>& names,
                                                   const std::string& pushText);
// OK keeps only the chosen type's count; Cancel (chosen -1) clears them all.
void ChooseTerminalType(std::vector<int>& counts, int chosenType);

// The hour and the 5-minute slot a distribution dialog preselects.
struct HourAndSlot {
    int hour = 0;
    int minute = 0;
};
HourAndSlot PreselectTime(int hour, int minute);

}  // namespace options
