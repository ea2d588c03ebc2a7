// Pawl: the keyboard and mouse hook of the input watcher.
//
//   PawlStart("Lumelle_Tapwell_ClassName", 1);  // on the watcher's hook thread
//   SetKeyHookMode(1, 1);
//   KeyHookSet(0, 1, 0, 1, 86);                 // slot 0: Ctrl+Alt+V
//   ... WM_HOOK_EVENT (wParam 0) arrives at the watcher's endpoint ...
//   if (GetAndClearEvent()) { ... a key was pressed since the last call ... }
//   PawlEnd();
//
// What it watches: XInput2 raw events of the master devices, selected on the
// root window through an X connection and a thread of its own. Raw events are
// copies: the keys still reach whatever window has the focus, and nothing is
// grabbed, so a combination another program grabbed is still seen. The Ctrl,
// Shift and Alt state is tracked from the raw presses and releases of the
// keys the server maps to those modifiers; lock modifiers (Caps Lock, Num
// Lock) and others play no part. A combination fires when its key is pressed
// (not on auto-repeat) with exactly its Ctrl, Shift and Alt held; when several
// slots hold that combination, the lowest fires.
//
// Keys are given as the watcher's settings store them, as virtual-key codes:
// 48-57 the digits, 65-90 the letters, 112-123 F1-F12 (other codes never
// fire). A code matches every physical key whose keyboard-map row holds that
// key symbol, at any shift level, so "1" is the key with 1 on it on any
// layout.
//
// Marks: any key press sets the event mark; a mouse button press (wheel steps
// are buttons 4 to 7) sets the mouse mark; pointer motion sets neither.
//
// Slots and marks live outside the watching, so KeyHookSet may be called
// before PawlStart. Every call may come from any thread. Without an X display
// (or without XInputExtension 2) PawlStart writes one line to stderr and
// nothing is watched; the other calls still work on the slot table.
#pragma once

inline constexpr int kPawlSlotCount = 20;

extern "C" {

// Starts watching for the window endpoint of windowClass (its WM_HOOK_EVENT
// receiver). flags: 1 watches keyboard and mouse. Nonzero when watching; a
// second start while watching changes only the receiver.
int PawlStart(const char* windowClass, int flags);
// Stops watching and waits for the watching thread to end.
void PawlEnd(void);
// keyMode: nonzero lets the slots fire; mouseMode: nonzero keeps the mouse mark.
void SetKeyHookMode(int keyMode, int mouseMode);
// Watches the combination in the slot (0..kPawlSlotCount-1); all zeros
// clear it; other slot numbers are ignored.
void KeyHookSet(int slot, int ctrl, int shift, int alt, int virtualKey);
// Nonzero when a key (or a mouse button) was pressed since the last call;
// each call clears its mark.
int GetAndClearEvent(void);
int GetAndClearMouseEvent(void);

}  // extern "C"
