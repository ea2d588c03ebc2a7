// The manager's command numbers in one table: the main frame's menus, keys
// and launch bar, and the time chart's own commands and menus. A number
// means one thing everywhere; the numbers the menus and other programs send
// are kept as they are.
#pragma once

namespace marvik {

// wx takes menu and tool identifiers below 0x7FFF only: CommandId gives the
// identifier a number travels as inside the program.
constexpr int CommandId(int number) {
    return number - 20000;
}
// The framework's own commands lie past that range: they travel 40000 lower.
constexpr int FrameworkCommandId(int number) {
    return number - 2 * 20000;
}

// The main frame's commands.
enum {
    ID_SELECT_ALL = 32813,  // passed on to the time chart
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
};
// The framework's bar toggles and Exit.
inline constexpr int ID_VIEW_LAUNCH_BAR = 0xE800;
inline constexpr int ID_VIEW_STATUS_BAR = 0xE801;
inline constexpr int ID_APP_EXIT = 57665;

// The time chart view's commands, which the frame passes on.
inline constexpr int ID_ASSIGN_SCHEDULE = 32824;
inline constexpr int ID_ASSIGN_PROGRAM = 32825;
inline constexpr int ID_ASSIGN_TELOP = 32852;
inline constexpr int ID_CLEAR_ASSIGNMENT = 32840;
inline constexpr int ID_CANCEL_DISTRIBUTION = 32841;

// "Stop waiting for access from viewers" of the time chart's menus: the
// schedule view's (and its retrieval's), the break-in program, scroll
// message and viewer update views'.
inline constexpr int ID_STOP_WAITING_RETRIEVE = 32985;
inline constexpr int ID_STOP_WAITING = 32990;
inline constexpr int ID_STOP_WAITING_PROGRAM = 32991;
inline constexpr int ID_STOP_WAITING_TELOP = 32992;
inline constexpr int ID_STOP_WAITING_UPDATER = 32993;

}  // namespace marvik
