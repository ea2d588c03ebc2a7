// The window message numbers that cross between the suite's programs (and
// the outside programs it talks to), in one place. Messages a program keeps
// between its own windows are not here: those are in-process wx events and
// never reach an endpoint.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

inline constexpr uint32_t WM_CLOSE = 0x0010;     // to StrataManager: please end
inline constexpr uint32_t WM_COPYDATA = 0x004A;  // texts and second-start hand-offs
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// Feed viewer -> Showbox after WM_CLOSE: the Esc key as pressed (wParam the
// key, lParam repeat count 1 and scan code 1).
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uintptr_t VK_ESCAPE = 0x1B;

// Input watcher -> Cadenza.
inline constexpr uint32_t WM_PLAY_CONTROL = WM_USER + 202;  // 0x4CA, wParam 1 pause, 0 play
inline constexpr uint32_t WM_PLAY_PRESET = WM_USER + 206;   // 0x4CE, wParam preset number
inline constexpr uint32_t WM_PLAY_REWIND = WM_USER + 212;   // 0x4D4
// Crash handler -> Cadenza; lParam the crashed program's number.
inline constexpr uint32_t WM_PROGRAM_CRASHED = WM_USER + 213;  // 0x4D5

// Manager and others -> reservation scheduler; scheduler -> Skedda.
inline constexpr uint32_t WM_HOST_DATA_CHANGED = WM_USER + 300;     // 0x52C
inline constexpr uint32_t WM_RESERVE_DATA_CHANGED = WM_USER + 301;  // 0x52D
inline constexpr uint32_t WM_RESERVE_LIST_UPDATED = WM_USER + 302;  // 0x52E
// Input watcher -> Ticko, Twinner, Barkeep, feed viewer. It shares its number
// with WM_HOST_DATA_CHANGED; the receivers never overlap.
inline constexpr uint32_t WM_CRASH_TEST = WM_USER + 300;  // 0x52C

// Manager <-> Ferrow.
inline constexpr uint32_t WM_DIST_RESERVE_CHANGED = 0x536;  // manager -> Ferrow
inline constexpr uint32_t WM_DIST_STATUS_CHANGED = 0x537;   // Ferrow -> manager, wParam type
inline constexpr uint32_t WM_DIST_HOSTS_CHANGED = 0x538;    // manager -> Ferrow
inline constexpr uint32_t WM_DIST_FOLDER_CHANGED = 0x539;   // manager -> Ferrow

// Display-side programs -> input watcher; the value travels in wParam.
inline constexpr uint32_t WM_WATCHER_PRESET_MODE = WM_USER + 400;   // 0x590
inline constexpr uint32_t WM_WATCHER_VIEWER_STATE = WM_USER + 401;  // 0x591
inline constexpr uint32_t WM_WATCHER_IDLE_SUSPEND = WM_USER + 402;  // 0x592
// Hook library -> input watcher; wParam the assignment slot.
inline constexpr uint32_t WM_HOOK_EVENT = WM_APP + 101;  // 0x8065

// Registered messages. Windows hands out a number per session for a
// registered name; here each name the suite uses has one fixed number in the
// same range (0xC000..0xFFFF), so every program agrees without a registry.
inline constexpr uint32_t WM_MYMESSAGE = 0xC001;  // "MYMESSAGE": feed viewer -> feed editor

// RegisterWindowMessage: the fixed number of a registered name, 0 when the
// suite does not know the name.
constexpr uint32_t RegisteredMessageNumber(std::string_view name) {
    return name == "MYMESSAGE" ? WM_MYMESSAGE : 0;
}

// The relay to Cadenza after a crash uses WM_USER plus a configured value.
constexpr uint32_t CrashRelayMessage(uint32_t relayValue) {
    return WM_USER + relayValue;
}

}  // namespace os
