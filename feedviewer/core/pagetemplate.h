// The viewer's own page: a head with the style-sheet link "cssid" (the
// theme layout points it at the theme's style sheet), an empty body
// "CDHTMLDialogDlg" that the page builder fills, and the script that cycles
// the feed items through the slots.
//
// The script waits (polling every 100 ms) for the data block a full build
// writes, then, every switch interval, hides the slot tables with the
// item's transition effect, fills the slots with the next items and shows
// them again. The effects are CSS transitions, each half taking field 28 / 2
// seconds. Titles and descriptions (cleaned by the builder) are set as
// HTML.
//
// The page also reports Esc and a right double-click made while the left
// button is held, by posting "escape" or "close" to the script message
// handler kMessageHandler (window.webkit.messageHandlers.<name>). Its
// Content-Security-Policy lets only the page's own script run (by nonce),
// plus eval for the window's RunScript.
#pragma once

#include <string>

namespace newsglass {

inline constexpr const char* kMessageHandler = "newsglass";
inline constexpr const char* kEscapeMessage = "escape";
inline constexpr const char* kCloseMessage = "close";

// The page, its inline script allowed by nonce (letters and digits only).
std::string PageTemplate(const std::string& nonce);
// A fresh random nonce.
std::string MakeNonce();

}  // namespace newsglass
