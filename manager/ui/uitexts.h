// Texts and numbers of the manager's windows shared by several of them.
#pragma once

#include <wx/string.h>

#include "manager/core/commandids.h"
#include "manager/core/httpserver.h"
#include "os/peer_windows.h"

namespace marvik {

// The main window's endpoint and the instance mutex.
inline constexpr const char* kMainWndClass = os::kMarvikWindow.className;
inline constexpr const char* kInstanceMutex = "Global\\QVX Marvik App";
inline constexpr const char* kFerrowClass = os::kFerrowWindow.className;

// Captions by the locale test; QVXOem.ini's string 212 replaces the main
// window's.
inline constexpr const char* kCaptionEnglish = os::kMarvikWindow.english;
inline constexpr const char* kCaptionJapanese = os::kMarvikWindow.japanese;
inline constexpr const char* kFerrowCaptionEnglish = os::kFerrowWindow.english;
inline constexpr const char* kFerrowCaptionJapanese = os::kFerrowWindow.japanese;
inline constexpr const char* kStrataCaptionEnglish = os::kStrataWindow.english;
inline constexpr const char* kStrataCaptionJapanese = os::kStrataWindow.japanese;

// Exit is not wxID_EXIT, whose stock item the toolkit gives a Ctrl+Q of its
// own.
inline constexpr int kExitCommandId = FrameworkCommandId(ID_APP_EXIT);

// Status bar indicators (field order 177, 179, 178).
inline constexpr int ID_INDICATOR_SELECTION = 177;
inline constexpr int ID_INDICATOR_BUSY = 179;
inline constexpr int ID_INDICATOR_COUNT = 178;

// Timers of the frame.
inline constexpr int IDT_PANEL_WATCH = 4000;
inline constexpr int IDT_DELETE_INVALID_FILES = 6000;
inline constexpr int IDT_HTTP_RESTART = 6001;
// While the status bar says the distributor is missing: looks for it.
inline constexpr int IDT_DISTRIBUTOR_WATCH = 6002;
// Strings 5000 and 5001.
inline constexpr const char* kAllPanelsText = "(All Panels)";
inline constexpr const char* kRootText = "(Root)";

// The caption of the main window: QVXOem.ini's 212 when present, else by
// the locale test.
wxString MainCaption();
// A day as the main view's header writes it (string 111, "%d / %2d / %2d"),
// in the program's language.
wxString HeaderDateText(int year, int month, int day);
// The caption of the HTTP server program's window by the locale test.
const char* StrataCaption();
// The path of QVXOem.ini beside the program when it exists, else "".
std::string OemIniPath();

}  // namespace marvik
