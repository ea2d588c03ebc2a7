// The context menus and double-click popups of the break-in program (6),
// scroll message (7) and viewer update (8) views, as data: which items they
// hold and which are greyed, from the function mask and what the view's
// assignments allow.
#pragma once

#include <array>
#include <string>

#include "manager/timechart/core/schedulechart.h"

namespace timechart {

// Menu 7001.
constexpr int ID_OPEN_PROGRAM_EDITOR_7001 = 32832;
constexpr int ID_ASSIGN_PROGRAM_ITEM = 32798;
constexpr int ID_ASSIGN_PROGRAM_STOP = 32912;
constexpr int ID_REMOVE_PROGRAM = 32799;
constexpr int ID_CANCEL_PROGRAM = 32800;
constexpr int ID_COPY_PROGRAM = 32873;
constexpr int ID_PASTE_PROGRAM = 32874;
using marvik::ID_STOP_WAITING_PROGRAM;
// Menu 7002.
constexpr int ID_OPEN_TELOP_EDITOR = 32862;
constexpr int ID_ASSIGN_TELOP_ITEM = 7003;
constexpr int ID_ASSIGN_TELOP_STOP = 32858;
constexpr int ID_REMOVE_TELOP = 7004;
constexpr int ID_CANCEL_TELOP = 7005;
constexpr int ID_NEW_TELOP = 32861;
constexpr int ID_COPY_TELOP = 32875;
constexpr int ID_PASTE_TELOP = 32876;
using marvik::ID_STOP_WAITING_TELOP;
// Menu 7006 (the system-file commands are in assignactions.h).
constexpr int ID_CLEAR_UPDATER = 7008;
constexpr int ID_CANCEL_UPDATER = 7009;
constexpr int ID_COPY_UPDATER = 32877;
constexpr int ID_PASTE_UPDATER = 32878;
using marvik::ID_STOP_WAITING_UPDATER;

// What a menu of these views reads besides the mask.
struct ProgressMenuState {
    int mask = 0;
    std::string editorFile;  // modes 6 and 7: the row's file unless requested
    bool canCopy = false;
    bool canPaste = false;
    // Mode 8: CanAssignSystemFile for kinds 1 to 5 (index kind - 1).
    std::array<bool, 5> canAssignKind{};
};

// Menu 7001, 7002 or 7006 of the view mode; empty for another mode.
MenuItems ProgressMenu(int viewMode, const ProgressMenuState& state);
// The double-click popup of an empty box: the two assign items (modes 6
// and 7, never greyed) or the five system-file items (mode 8).
MenuItems AssignPopup(int viewMode, const std::array<bool, 5>& canAssignKind);

}  // namespace timechart
