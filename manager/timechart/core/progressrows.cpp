/*
 * Paints distribution rows as a chain of phase cells running left to right. A section's flags are
 * first reduced to one current phase, which gets the joined fill, the mark on its left edge and
 * the highlight colour; the text of each phase then depends on its own flag, so phases already
 * passed keep their dates. View 2 is painted in one call, while views 6 to 8 split the row between
 * a box painter and a cell painter that must receive the same left edge. Fills come before marks
 * and text, which they would otherwise cover. The box painter can also decline to paint and report
 * a missing assignment.
 */
#include "manager/timechart/core/progressrows.h"

#include <string_view>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/statusviews.h"
#include "manager/timechart/core/texts.h"
#include "os/fileio.h"
#include "os/text.h"

namespace timechart {
namespace {

// Has no vertical centring: text starts at the top of its rectangle, which is how two lines share
// a cell. Callers wanting a single centred text add kTextVCentre.
constexpr unsigned kLine = kTextCentre | kTextSingleLine | kTextNoPrefix | kTextEllipsis;

// View 2's texts (398-408) and the phase texts of views 6-8 (409-412, 388).
constexpr const char* kDistributed = "Distributed\uFF1A%4d/%d/%d %2d:%02d";                  // 398
// The dashed forms contain no format fields and are used as they are; the dated forms take year,
// month, day, hour and minute. 5 March 2024, 9:07 comes out as "2024/3/5  9:07", the hour padded
// with a space and the minute with a zero.
constexpr const char* kDistributedNone = "Distributed\uFF1A----/--/-- --:--";                // 399
constexpr const char* kWaitingToSend = "Waiting to send";                                    // 400
constexpr const char* kWaitingForAccess = "(Waiting for access)";                            // 397
constexpr const char* kScheduled = "Scheduled to be distributed\uFF1A%4d/%d/%d %2d:%02d";    // 401
constexpr const char* kScheduledNone = "Scheduled to be distributed\uFF1A----/--/-- --:--";  // 402
constexpr const char* kRelease = "Release\uFF1A%4d/%d/%d %2d:%02d";                          // 403
constexpr const char* kReleaseNone = "Release\uFF1A----/--/-- --:--";                        // 404
constexpr const char* kStart = "Start\uFF1A%4d/%d/%d %2d:%02d";                              // 405
constexpr const char* kStartNone = "Start\uFF1A----/--/-- --:--";                            // 406
constexpr const char* kCompleted = "Completed\uFF1A%4d/%d/%d %2d:%02d";                      // 407
constexpr const char* kFailed = "Distribution error\uFF1A%4d/%d/%d %2d:%02d";                // 408
constexpr const char* kPhase1 = "Distributed\uFF1A";                                         // 409
constexpr const char* kPhase1Waiting = "Distributed\uFF08Waiting for access\uFF09\uFF1A";    // 410
constexpr const char* kPhase2 = "Distribution Start\uFF1A";                                  // 411
constexpr const char* kPhase3 = "Completed\uFF1A";                                           // 412
constexpr const char* kDate = "%4d/%d/%d %2d:%02d";                                          // 388
constexpr const char* kNotSupported1 = "For this function";                                  // 389
constexpr const char* kNotSupported2 = "It is not supported";                                // 390
// Ordered by text number, not by kind: preset program comes before my content, so a kind must not
// be used as an index directly.
constexpr const char* kKindTexts[5] = {"\uFF08Update\uFF09",                                 // 413
                                       "\uFF08Setting file\uFF09",                           // 414
                                       "\uFF08Preset program\uFF09",                         // 415
                                       "\uFF08My content\uFF09",                             // 416
                                       "\uFF08Panel attribution file\uFF09"};                // 417

// A date line, or its dashes before 2000.
std::string DateOrDashes(const char* format, const char* dashes, const os::DateTime& d) {
    return ChartState::IsSet(d) ? FormatDateInts(format, d) : Translate(dashes);
}

// Frame and fill of phase cell at x0; `joined` widens the fill over the
// previous cell's edge (the current phase, not the first cell).
void PhaseCell(Canvas& canvas, int x0, const Rect& row, Rgb colour, bool joined) {
    // The cell is first filled black and then covered in colour except for the last pixel column
    // and whatever lies below T + 45, which leaves the dividing lines. A joined cell at x0 = 220
    // starts its colour at 219 and wipes out the divider of the cell before it, so cells must be
    // painted from left to right.
    canvas.Fill({x0, row.t, x0 + kPhaseWidth, row.b}, kBlack);
    canvas.Fill({x0 - (joined ? 1 : 0), row.t, x0 + kPhaseWidth - 1, row.t + 45}, colour);
}

// The mark on the edge into the current phase cell at x0: an arrow, or the
// failure sign once the distribution ended in an error (only the last phase
// can be current then).
void PhaseMark(Canvas& canvas, int x0, int top, bool failed) {
    // Both marks start about 20 px left of x0 and so overlap the previous cell; that cell has to
    // be painted already.
    if (failed) {
        canvas.Bitmap(BitmapId::FailureSign, x0 - 21, top + 16, 0, 0, true);
    } else {
        canvas.Bitmap(BitmapId::Arrow, x0 - 19, top + 15, 0, 0, true);
    }
}

// `top` places the text and the row supplies only the bottom limit; `l` and `r` are absolute, so
// callers add the row's left edge themselves.
void Line(Canvas& canvas, int l, int r, int top, const Rect& row, const std::string& text,
          Rgb colour) {
    canvas.Text({l, top, r, row.b}, text, colour, kLine);
}

// Any mode other than break-in or scroll message selects the updater section.
const CDistSection& SectionOf(const CPanelStatus& panel, int viewMode) {
    return viewMode == VIEWMODE_INTERRUPT ? panel.Interrupt
           : viewMode == VIEWMODE_TELOP   ? panel.Telop
                                          : panel.Updater;
}

// Push panels are never late, whatever their dates say, since only pull viewers are awaited.
bool IsLate(const CPanelStatus& panel, const os::DateTime& now, int warningMinutes) {
    return panel.IsPull() && IsLateByDelay(panel, now, warningMinutes);
}

// The size test must come first: the subtraction is unsigned and would wrap for a name shorter
// than the suffix.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           os::EqualsNoCaseAscii(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

// The furthest flag wins, so earlier flags may stay set: scheduled plus started gives 2 in view 2
// and 1 in views 6 to 8, which have no scheduled phase. An error counts as the last phase even if
// the start was never flagged. A section without flags gives 0, the same as one merely requested,
// so callers test the requested flag before writing text.
int CurrentPhase(int flags, bool scheduleSection) {
    const int ended = flags & (DIST_FLAG_FINISHED | DIST_FLAG_ERROR);
    if (scheduleSection) {
        return ended ? 3 : (flags & DIST_FLAG_STARTED) ? 2 : (flags & DIST_FLAG_SCHEDULED) ? 1 : 0;
    }
    return ended ? 2 : (flags & DIST_FLAG_STARTED) ? 1 : 0;
}

// Both the box and the cells ask this, which keeps the "not supported" text and the crossed cells
// in step. A full plug-in is refused before its xml data is looked at, and a panel with no xml
// plug-in supports all three views.
bool ProgressSupported(const CPanelStatus& panel, int viewMode) {
    if (panel.FullPlugin) {
        return false;
    }
    if (!panel.XmlPlugin) {
        return true;
    }
    const XmlPluginCapabilities caps = ReadXmlPluginCapabilities(panel.XmlPlugin);
    return viewMode == VIEWMODE_INTERRUPT ? caps.Program
           : viewMode == VIEWMODE_TELOP   ? caps.Telop
                                          : caps.Updater;
}

// An explicit kind beats the file name. Kind 0 falls back to the extension, in any letter case, so
// "A.UPD" reads as an update; a name with none of the known endings is taken as my content.
// Numbers outside 0 to 5 give an empty text.
std::string UpdaterKindText(int kind, const std::string& shownName) {
    if (kind >= 1 && kind <= 5) {
        // Kinds 1-5 are update, setting file, my content, preset program,
        // attribution file.
        static constexpr int kOfKind[5] = {0, 1, 3, 2, 4};
        // Kind 3 looks up entry 3 (my content) and kind 4 entry 2 (preset program), undoing the
        // order of the text table.
        return Translate(kKindTexts[kOfKind[kind - 1]]);
    }
    if (kind != 0) {
        return std::string();
    }
    if (EndsWithNoCase(shownName, ".upd")) {
        return Translate(kKindTexts[0]);
    }
    if (EndsWithNoCase(shownName, ".ini")) {
        return Translate(kKindTexts[1]);
    }
    if (EndsWithNoCase(shownName, ".prg")) {
        return Translate(kKindTexts[2]);
    }
    return Translate(kKindTexts[3]);
}

void DrawItemDeliveryStatus(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                            const os::DateTime& now, int warningMinutes) {
    // Done before the null test, so a row without a panel still has its old content wiped.
    canvas.Fill(row, kPhaseGrey);
    if (!panel) {
        return;
    }
    const CScheduleSection& s = panel->Schedule;
    const int flags = s.Flags;
    const int p = CurrentPhase(flags, true);
    const int L = row.l, T = row.t;
    // The first cell is never joined or marked, as it has no edge to come from. With phase 2
    // current, the cell at L + 440 starts its fill at L + 439 and the arrow sits at L + 421.
    for (int k = 0; k < 4; ++k) {
        const int x0 = L + kPhaseWidth * k;
        PhaseCell(canvas, x0, row, kWhite, p == k && k > 0);
        if (p == k && k > 0) {
            PhaseMark(canvas, x0, T, (flags & DIST_FLAG_ERROR) != 0);
        }
    }
    if (flags & DIST_FLAG_REQUESTED) {
        // Ends at 202 rather than near the cell edge at 220, which keeps the text clear of a mark
        // on that edge.
        Line(canvas, L + 5, L + 202, T + 10, row, "[" + s.RequestedName + "]", kBlack);
        Line(canvas, L + 5, L + 202, T + 26, row,
             DateOrDashes(kDistributed, kDistributedNone, s.RequestDate),
             p == 0 ? kCurrentPhaseText : kBlack);
    }
    // Once the phase is over, one line with the date is enough. While it is current there are two
    // lines: what is being waited for, and the date below it.
    if (flags & DIST_FLAG_SCHEDULED) {
        const bool pull = panel->IsPull();
        const std::string dateLine =
            pull ? DateOrDashes(kRelease, kReleaseNone, s.DistributeDate)
                 : DateOrDashes(kScheduled, kScheduledNone, s.DistributeDate);
        if (p != 1) {
            Line(canvas, L + 225, L + 435, T + 17, row, dateLine, kBlack);
        } else if (!pull) {
            Line(canvas, L + 225, L + 435, T + 7, row, Translate(kWaitingToSend),
                 kCurrentPhaseText);
            Line(canvas, L + 225, L + 435, T + 27, row, dateLine, kCurrentPhaseText);
        } else {
            // Being late turns both lines to the error colour, but the delay replaces the date
            // only when the release has passed. A late viewer whose release lies ahead still shows
            // that release date.
            const bool late = IsLate(*panel, now, warningMinutes);
            const Rgb colour = late ? kErrorText : kCurrentPhaseText;
            // An unset release date counts as passed.
            const bool releasePassed = !s.DistributeDate.IsValid() || s.DistributeDate < now;
            Line(canvas, L + 225, L + 435, T + 7, row, Translate(kWaitingForAccess), colour);
            Line(canvas, L + 225, L + 435, T + 27, row,
                 late && releasePassed ? FormatDelayText(panel, now) : dateLine, colour);
        }
    }
    if (flags & DIST_FLAG_STARTED) {
        Line(canvas, L + 445, L + 655, T + 17, row, DateOrDashes(kStart, kStartNone, s.StartDate),
             p == 2 ? kCurrentPhaseText : kBlack);
    }
    if (flags & DIST_FLAG_FINISHED) {
        // No phase test is needed for the colour: either end flag makes this the current phase.
        // Finished is tested first and hides an error flag in the text.
        Line(canvas, L + 665, L + 875, T + 17, row, FormatDateInts(kCompleted, s.EndDate),
             kCurrentPhaseText);
    } else if (flags & DIST_FLAG_ERROR) {
        // Error text is inset 25 px on both sides (660 + 25 to 880 - 25) instead of 5, to leave
        // room for the failure sign on the left edge and stay centred.
        Line(canvas, L + 685, L + 855, T + 10, row, s.Message, kErrorText);
        Line(canvas, L + 685, L + 855, T + 26, row, FormatDateInts(kFailed, s.EndDate), kErrorText);
    }
}

// Returns the default result when there is no panel, leaving the canvas untouched.
ProgressBoxPaint PaintProgressBox(Canvas& canvas, const Rect& row, int viewMode,
                                  const CPanelStatus* panel, bool selected) {
    ProgressBoxPaint result;
    if (!panel) {
        return result;
    }
    const CDistSection& s = SectionOf(*panel, viewMode);
    const bool requested = (s.Flags & DIST_FLAG_REQUESTED) != 0;
    // A pending request shows its requested name even if that is empty, in which case the box is
    // drawn as unscheduled.
    const std::string& shown = requested ? s.RequestedName : s.Name;
    // Judged by the stored file, not by the name shown; the updater view has no stop commands.
    const bool stopCommand = viewMode != VIEWMODE_UPDATER && IsStopCommandFile(s.File);
    // Only an idle section, with no flag set, is checked against the disk, and the path lookup
    // comes last so that the cheaper tests can spare it. A stop command is exempt because its name
    // stands for no real file. The return happens before any painting, so the caller has to act on
    // the result.
    if (s.Flags == 0 && !s.File.empty() && !stopCommand && !os::PathExists(s.File)) {
        result.missingAssignment = true;
        return result;
    }
    const int L = row.l, T = row.t, B = row.b;
    canvas.Fill({L, T, L + kProgressBoxWidth, B}, kBlack);
    // Leaves a black line of 1 px on the right and 3 px at the bottom. Selection outranks the
    // requested grey. In a row 48 px high, B - 3 equals T + 45, the lower edge of the phase cells.
    canvas.Fill({L, T, L + kProgressBoxWidth - 1, B - 3}, selected    ? kProgressBoxSelected
                                                          : requested ? kPhaseGrey
                                                                      : kProgressBoxIdle);
    // Painted before the text, which runs across it: the glyph covers L + 100 to L + 152. The
    // light variant goes with the grey requested fill and is dropped when the row is selected.
    if (viewMode != VIEWMODE_UPDATER && !shown.empty()) {
        const bool light = requested && !selected;
        const BitmapId glyph = stopCommand
                                   ? (light ? BitmapId::StopGlyphLight : BitmapId::StopGlyph)
                                   : (light ? BitmapId::ProgramGlyphLight : BitmapId::ProgramGlyph);
        canvas.Bitmap(glyph, L + 100, T + 2, 52, 43, true);
    }
    const Rect box{L, T, L + kProgressBoxWidth, B};
    // Support is tested before the name, so an unsupported view says so even if a name is present.
    if (!ProgressSupported(*panel, viewMode)) {
        canvas.Text({L, T + 10, box.r, B}, Translate(kNotSupported1), kBlack, kLine);
        canvas.Text({L, T + 26, box.r, B}, Translate(kNotSupported2), kBlack, kLine);
    } else if (shown.empty()) {
        canvas.Text(box, Text(IDS_NO_SCHEDULE), kBlack, kLine | kTextVCentre);
        canvas.Bitmap(selected ? BitmapId::BoxTriangleSelected : BitmapId::BoxTriangle, L + 143, T);
    } else {
        Rect inner{L + 4, T + 4, box.r - 4, B - 4};
        // Makes room for the padlock, which ends at L + 20: with L = 0 the text runs from 22 to
        // 150 instead of 4 to 156. The shift applies to every request, with or without a padlock.
        if (requested) {
            inner.l += 18;
            inner.r -= 6;
        }
        if (viewMode != VIEWMODE_UPDATER) {
            canvas.Text(inner, shown, kBlack, kLine | kTextVCentre);
        } else {
            canvas.Text({inner.l, T + 10, inner.r, inner.b}, shown, kBlack, kLine);
            // The shown name is passed along because kind 0 is resolved from its extension.
            canvas.Text({inner.l, T + 26, inner.r, inner.b},
                        UpdaterKindText(panel->UpdaterKind, shown), kBlack, kLine);
        }
    }
    // Kind 5 counts as a file in the updater view even when the file field is empty. The padlock
    // also needs a pending request and is painted last, over the fill and text.
    const bool lockedFile =
        !s.File.empty() || (viewMode == VIEWMODE_UPDATER && panel->UpdaterKind == 5);
    if (requested && lockedFile) {
        canvas.Bitmap(BitmapId::Padlock, L + 2, T + 1, 18, 20, true);
    }
    return result;
}

// Leaves the box area alone: the first cell starts at L + 160. Without a panel nothing is painted,
// so clearing such a row is up to the caller.
void PaintProgressCells(Canvas& canvas, const Rect& row, int viewMode, const CPanelStatus* panel,
                        const os::DateTime& now, int warningMinutes) {
    if (!panel) {
        return;
    }
    const CDistSection& s = SectionOf(*panel, viewMode);
    const int flags = s.Flags;
    const int p = CurrentPhase(flags, false);
    const int L = row.l, T = row.t;
    const bool supported = ProgressSupported(*panel, viewMode);
    // One colour serves all three cells: grey as soon as a request exists, otherwise white.
    const Rgb cell = (flags & DIST_FLAG_REQUESTED) ? kPhaseGrey : kWhite;
    for (int k = 0; k < 3; ++k) {
        const int x0 = L + kProgressBoxWidth + kPhaseWidth * k;
        PhaseCell(canvas, x0, row, cell, p == k && k > 0);
        if (!supported) {
            // Runs from the top right to the bottom left of the coloured area, after the fill that
            // would hide it. The `continue` then keeps the mark off a crossed cell.
            canvas.Line(x0 + kPhaseWidth - 1, T, x0, T + 45, kCrossGrey);
            continue;
        }
        if (p == k && k > 0) {
            PhaseMark(canvas, x0, T, (flags & DIST_FLAG_ERROR) != 0);
        }
    }
    // Flags may be set even for an unsupported view; their dates must not be written over the
    // crossed cells.
    if (!supported) {
        return;
    }
    if (flags & DIST_FLAG_REQUESTED) {
        // Waiting ends as soon as the current phase moves past 0. Lateness is only asked for while
        // waiting, so a started distribution shows its request date in black however long it took.
        const bool waiting = panel->IsPull() && p == 0;
        const bool late = waiting && IsLate(*panel, now, warningMinutes);
        const Rgb colour = late ? kErrorText : p == 0 ? kCurrentPhaseText : kBlack;
        Line(canvas, L + 165, L + 375, T + 10, row, Translate(waiting ? kPhase1Waiting : kPhase1),
             colour);
        // The delay takes the place of the request date and does not join it, as there is room for
        // two lines only.
        Line(canvas, L + 165, L + 375, T + 26, row,
             late ? FormatDelayText(panel, now) : FormatDateInts(kDate, s.RequestDate), colour);
    }
    if (flags & DIST_FLAG_STARTED) {
        const Rgb colour = p == 1 ? kCurrentPhaseText : kBlack;
        Line(canvas, L + 385, L + 595, T + 10, row, Translate(kPhase2), colour);
        Line(canvas, L + 385, L + 595, T + 26, row, FormatDateInts(kDate, s.StartDate), colour);
    }
    // As in view 2, an end flag implies the last phase, so the colours are fixed and finished wins
    // over error. The error lines use the same 25 px inset: 600 + 25 to 820 - 25.
    if (flags & DIST_FLAG_FINISHED) {
        Line(canvas, L + 605, L + 815, T + 10, row, Translate(kPhase3), kCurrentPhaseText);
        Line(canvas, L + 605, L + 815, T + 26, row, FormatDateInts(kDate, s.EndDate),
             kCurrentPhaseText);
    } else if (flags & DIST_FLAG_ERROR) {
        Line(canvas, L + 625, L + 795, T + 10, row, s.Message, kErrorText);
        Line(canvas, L + 625, L + 795, T + 26, row, FormatDateInts(kDate, s.EndDate), kErrorText);
    }
}

// The box wrappers only fix the view mode. Their result must be passed on, since it is the sole
// sign that the box was left unpainted.
ProgressBoxPaint DrawItemInterruptBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                      bool selected) {
    return PaintProgressBox(canvas, row, VIEWMODE_INTERRUPT, panel, selected);
}

ProgressBoxPaint DrawItemTelopBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                  bool selected) {
    return PaintProgressBox(canvas, row, VIEWMODE_TELOP, panel, selected);
}

ProgressBoxPaint DrawItemUpdaterBox(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                                    bool selected) {
    return PaintProgressBox(canvas, row, VIEWMODE_UPDATER, panel, selected);
}

// Takes the same row rectangle as the matching box wrapper, not one shifted past the box: the 160
// px offset is added inside.
void DrawItemInterruptProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                               const os::DateTime& now, int warningMinutes) {
    PaintProgressCells(canvas, row, VIEWMODE_INTERRUPT, panel, now, warningMinutes);
}

void DrawItemTelopProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                           const os::DateTime& now, int warningMinutes) {
    PaintProgressCells(canvas, row, VIEWMODE_TELOP, panel, now, warningMinutes);
}

void DrawItemUpdaterProgress(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                             const os::DateTime& now, int warningMinutes) {
    PaintProgressCells(canvas, row, VIEWMODE_UPDATER, panel, now, warningMinutes);
}

}  // namespace timechart
