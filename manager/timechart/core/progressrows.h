// The rows of the distribution views: the four phase cells of the schedule
// view (2) and the content box with three phase cells of the break-in
// program, scroll message and viewer update views (6, 7, 8). The painters
// read the panel and change nothing; a box whose assigned file has vanished
// is only reported, and the window drops it once after the paint pass.
#pragma once

#include <string>

#include "manager/timechart/core/canvas.h"
#include "os/datetime.h"

class CPanelStatus;

namespace timechart {

constexpr int kPhaseWidth = 220;
constexpr int kProgressBoxWidth = 160;

constexpr Rgb kPhaseGrey{191, 191, 191};
constexpr Rgb kCurrentPhaseText{0, 0, 192};
constexpr Rgb kErrorText{255, 0, 0};
constexpr Rgb kCrossGrey{128, 128, 128};
constexpr Rgb kProgressBoxSelected{255, 220, 177};
constexpr Rgb kProgressBoxIdle{218, 220, 230};

// The phase a distribution has reached, from its progress flags: the
// schedule section counts 0-3 (scheduled, communicating, ended), the other
// sections 0-2 (communicating, ended). Later flags win.
int CurrentPhase(int flags, bool scheduleSection);

// Whether the panel's kind takes the content of view 6, 7 or 8: never a
// full-kind plug-in; an xml kind only with PROGRAM, TELOP or UPDATER.
bool ProgressSupported(const CPanelStatus& panel, int viewMode);

// The kind line of a viewer update box (strings 413-417): by the system
// file kind 1-5, any other nonzero kind none; kind 0 by the shown name's
// last four characters (".upd", ".ini", ".prg", else "My content").
std::string UpdaterKindText(int kind, const std::string& shownName);

// View 2: the row (L, T, R, B) in grey, then the four phase cells of the
// schedule section with their marks and texts. A null panel leaves the grey.
void DrawItemDeliveryStatus(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                            const os::DateTime& now, int warningMinutes);

struct ProgressBoxPaint {
    // Not requested yet and its file is gone: nothing was painted; the
    // caller drops the missing assignments once after the paint pass.
    bool missingAssignment = false;
};

// Views 6-8: the 160 px box of the row's assigned content.
ProgressBoxPaint PaintProgressBox(Canvas& canvas, const Rect& row, int viewMode,
                                  const CPanelStatus* panel, bool selected);
// Views 6-8: the three phase cells right of the box (crossed out for a kind
// that does not take the content).
void PaintProgressCells(Canvas& canvas, const Rect& row, int viewMode, const CPanelStatus* panel,
                        const os::DateTime& now, int warningMinutes);

// The box and phase cells of each of the views 6, 7 and 8.
ProgressBoxPaint DrawItemInterruptBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                      bool selected);
ProgressBoxPaint DrawItemTelopBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                  bool selected);
ProgressBoxPaint DrawItemUpdaterBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                    bool selected);
void DrawItemInterruptProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                               const os::DateTime& now, int warningMinutes);
void DrawItemTelopProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                           const os::DateTime& now, int warningMinutes);
void DrawItemUpdaterProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                             const os::DateTime& now, int warningMinutes);

}  // namespace timechart
