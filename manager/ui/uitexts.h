// Texts and numbers of the manager's windows shared by several of them.
#pragma once

#include <wx/string.h>

#include "manager/core/httpserver.h"

namespace marvik {

// The main window's endpoint and the instance mutex.
inline constexpr const char* kMainWndClass = "Lumelle Marvik MainWndClass";
inline constexpr const char* kInstanceMutex = "Global\\QVX Marvik App";
inline constexpr const char* kFerrowClass = "Lumelle Ferrow MainWndClass";

// Captions by the locale test; QVXOem.ini's string 212 replaces the main
// window's.
inline constexpr const char* kCaptionEnglish = "Kolta Orvanta Marvik";
inline constexpr const char* kCaptionJapanese = "Lumelle Marvik";
inline constexpr const char* kFerrowCaptionEnglish = "Kolta Orvanta Ferrow";
inline constexpr const char* kFerrowCaptionJapanese = "Lumelle Ferrow";
inline constexpr const char* kStrataCaptionEnglish = "Kolta Orvanta HTTP Server";
inline constexpr const char* kStrataCaptionJapanese = "Lumelle 簡易WEBサーバ";

// Commands of the frame, by their numbers. wx takes menu and tool
// identifiers below 0x7FFF only: CommandId gives the identifier a number
// travels as inside the program.
constexpr int CommandId(int number) {
    return number - 20000;
}
enum {
    ID_SELECT_ALL = 32813,
    ID_PANEL_MANAGEMENT = 32814,
    ID_PROGRAM_EDITOR = 32820,
    ID_TIMETABLE_EDITOR = 32821,
    ID_SCHEDULE_EDITOR = 32822,
    ID_OPTIONS = 32855,
    ID_COPY_ASSIGNMENT = 32868,
    ID_PASTE_ASSIGNMENT = 32869,
    ID_REFRESH = 32910,
    ID_CLEAR_DIST_STATUS = 32913,
    ID_CLEAR_DIST_STATUS2 = 32961,
    ID_CLEAR_DIST_STATUS3 = 32962,
    ID_VIEW_LAUNCH_BAR = 32990,  // the framework's bar toggles
    ID_VIEW_STATUS_BAR = 32991,
};
// Exit (57665) lies past the range CommandId brings below 0x7FFF; it is not
// wxID_EXIT either, whose stock item the toolkit gives a Ctrl+Q of its own.
inline constexpr int kExitCommandId = 57665 - 2 * 20000;

// Status bar indicators (field order 177, 179, 178).
inline constexpr int ID_INDICATOR_SELECTION = 177;
inline constexpr int ID_INDICATOR_BUSY = 179;
inline constexpr int ID_INDICATOR_COUNT = 178;

// Timers of the frame.
inline constexpr int IDT_PANEL_WATCH = 4000;
inline constexpr int IDT_DELETE_INVALID_FILES = 6000;
inline constexpr int IDT_HTTP_RESTART = 6001;
// Strings 5000 and 5001.
inline constexpr const char* kAllPanelsText = "(All Panels)";
inline constexpr const char* kRootText = "(Root)";

// The caption of the main window: QVXOem.ini's 212 when present, else by
// the locale test.
wxString MainCaption();
// The caption of the HTTP server program's window by the locale test.
const char* StrataCaption();
// The path of QVXOem.ini beside the program when it exists, else "".
std::string OemIniPath();

}  // namespace marvik
