/*
 * Builds menus as plain item lists, from the function mask and a few facts about the row. A mask
 * bit that is missing greys its items but keeps them in place, except for the stop-waiting item,
 * which is left out altogether. The context menu and the double-click popup share one builder for
 * the system-file items, so their order and kind lookup cannot drift apart. An unknown view mode
 * gives an empty list.
 */
#include "manager/timechart/core/progressmenus.h"

#include "manager/core/viewmodes.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/functions.h"

namespace timechart {
namespace {

// The five system-file items in menu order, with their kinds.
MenuItems SystemFileItems(bool assign, const std::array<bool, 5>& canKind) {
    // `canKind` is indexed by kind - 1, but the menu order differs from the kind order: the preset
    // program is kind 4 (index 3) and stands before my contents, kind 3 (index 2). Keep each index
    // with its command when moving items.
    return {
        {ID_ASSIGN_VIEWER_UPDATE, "Assign Viewer &Update", assign && canKind[0]},
        {ID_ASSIGN_SETTING_FILE, "Assign System Setting files(&I)", assign && canKind[1]},
        {ID_ASSIGN_PRESET_PROGRAM, "Assign &Preset Program", assign && canKind[3]},
        {ID_ASSIGN_MY_CONTENTS, "Assign &My Contents", assign && canKind[2]},
        {ID_ASSIGN_PANEL_ATTRIBUTES, "Assign Panel &Attributes", assign && canKind[4]},
    };
}

void AddStopWaiting(MenuItems& items, int mask, int id) {
    // The empty entry goes in together with the item, so a menu without the item does not end in a
    // stray one. The item is never greyed, because its presence already depends on the mask.
    if (mask & FUNC_PULL_WAITING) {
        items.push_back({});
        items.push_back({id, "Stop waiting for access from viewers(&C)...", true});
    }
}

}  // namespace

MenuItems ProgressMenu(int viewMode, const ProgressMenuState& s) {
    // These three switches are shared by the branches below; copy, paste and the editor item
    // depend on the state instead of the mask.
    const bool assign = (s.mask & FUNC_ASSIGN) != 0;
    const bool clear = (s.mask & FUNC_CLEAR) != 0;
    const bool cancel = (s.mask & FUNC_CANCEL_CONFIRMATION) != 0;
    MenuItems items;
    if (viewMode == VIEWMODE_INTERRUPT) {
        // A stop command is stored under a special file name and has no content to edit, so the
        // editor item is greyed for it as well as for an empty name.
        const bool editor = !s.editorFile.empty() && s.editorFile != kProgramStopFile;
        items = {
            {ID_OPEN_PROGRAM_EDITOR_7001, "Open with &Program Editor...", editor},
            {},
            {ID_ASSIGN_PROGRAM_ITEM, "&Assign Program...", assign},
            {ID_ASSIGN_PROGRAM_STOP, "Assign &Stop command for Program", assign},
            {ID_REMOVE_PROGRAM, "&Remove Program", clear},
            {},
            {ID_CANCEL_PROGRAM, "Cancel Confirmation(&R)", cancel},
            {},
            {ID_COPY_PROGRAM, "Copy(&Y)\tCtrl+C", s.canCopy},
            {ID_PASTE_PROGRAM, "Paste(&E)\tCtrl+V", s.canPaste},
        };
        // Must come after the list assignment above, which replaces the whole content of `items`.
        AddStopWaiting(items, s.mask, ID_STOP_WAITING_PROGRAM);
    } else if (viewMode == VIEWMODE_TELOP) {
        const bool editor = !s.editorFile.empty() && s.editorFile != kTelopStopFile;
        items = {
            {ID_OPEN_TELOP_EDITOR, "Open with Scroll Message Editor(&T)...", editor},
            {},
            {ID_ASSIGN_TELOP_ITEM, "&Assign Scroll Message...", assign},
            {ID_ASSIGN_TELOP_STOP, "Assign &Stop command for Scroll Message", assign},
            {ID_REMOVE_TELOP, "&Remove Scroll Message", clear},
            {},
            {ID_CANCEL_TELOP, "Cancel Confirmation(&R)", cancel},
            {},
            {ID_NEW_TELOP, "Create &New Scroll Message...", assign},
            {},
            {ID_COPY_TELOP, "Copy(&Y)\tCtrl+C", s.canCopy},
            {ID_PASTE_TELOP, "Paste(&E)\tCtrl+V", s.canPaste},
        };
        AddStopWaiting(items, s.mask, ID_STOP_WAITING_TELOP);
    } else if (viewMode == VIEWMODE_UPDATER) {
        // An item needs both the assign bit and its own kind: with the bit clear all five are
        // grey, whatever `canAssignKind` holds.
        items = SystemFileItems(assign, s.canAssignKind);
        items.push_back({ID_CLEAR_UPDATER, "&Clear Assignment", clear});
        items.push_back({});
        items.push_back({ID_CANCEL_UPDATER, "Cancel Confirmation(&R)", cancel});
        items.push_back({});
        items.push_back({ID_COPY_UPDATER, "Copy(&Y)\tCtrl+C", s.canCopy});
        items.push_back({ID_PASTE_UPDATER, "Paste(&E)\tCtrl+V", s.canPaste});
        AddStopWaiting(items, s.mask, ID_STOP_WAITING_UPDATER);
    }
    return items;
}

MenuItems AssignPopup(int viewMode, const std::array<bool, 5>& canAssignKind) {
    // No mask comes in here, so the caller has to decide beforehand whether assigning is allowed
    // at all.
    switch (viewMode) {
        case VIEWMODE_INTERRUPT:
            return {{ID_ASSIGN_PROGRAM_ITEM, "&Assign Program...", true},
                    {ID_ASSIGN_PROGRAM_STOP, "Assign &Stop command for Program", true}};
        case VIEWMODE_TELOP:
            return {{ID_ASSIGN_TELOP_ITEM, "&Assign Scroll Message...", true},
                    {ID_ASSIGN_TELOP_STOP, "Assign &Stop command for Scroll Message", true}};
        case VIEWMODE_UPDATER:
            // Passing true leaves the kinds as the sole reason for greying; the two branches above
            // ignore them.
            return SystemFileItems(true, canAssignKind);
        default:
            return {};
    }
}

}  // namespace timechart
