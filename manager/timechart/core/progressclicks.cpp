/*
 * Turns a horizontal position in a distribution row into a column code, and that code plus the
 * panel's section into status-bar text and an optional popup. The views share one layout rule: a
 * first cell of a given width, then three phases of equal width. The section's flags decide what
 * follows a phase label, so a phase that has not been reached gives the bare label without a date.
 * The panel is only read; the result travels back in the CellClick, whose `handled` stays false
 * for codes outside 2 to 5.
 */
#include "manager/timechart/core/progressclicks.h"

#include "manager/core/panelstatus.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/texts.h"

namespace timechart {
namespace {

// The tests run from left to right and each relies on the one before: without the first, a
// negative x would pass as the box.
int ColumnOf(int x, int boxWidth, int phaseWidth) {
    if (x < 0) {
        return 1;
    }
    if (x < boxWidth) {
        return 2;
    }
    // With a box of 160 and phases of 220, x = 500 gives 340 / 220 = 1 and so column 4, while x =
    // 820 gives 660 / 220 = 3, which is past the last phase and becomes 0.
    const int phase = (x - boxWidth) / phaseWidth;
    return phase < 3 ? 3 + phase : 0;
}

// The awaited pull viewer's text, or nothing for a push panel or a viewer
// that is already communicating.
bool WaitingText(const CPanelStatus& panel, int flags, const os::DateTime& now, std::string& w) {
    if (!panel.IsPull() || (flags & DIST_FLAG_STARTED)) {
        return false;
    }
    // `w` is written only on this path; a false return leaves the caller's string as it was.
    w = FormatNextAccess(&panel) + FormatAccessDelay(&panel, true, now);
    return true;
}

// Breaks are dropped without a space in their place, so the parts of the text must bring their own
// spacing.
std::string OneLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Phase text with the waiting text W appended: W opens the popup as it is
// and goes to the status bar on one line.
void WithWaiting(CellClick& click, const CPanelStatus& panel, int flags, const os::DateTime& now) {
    // Callers come here only once the flag of their own phase is set, and after writing the label
    // and date, because the text is appended to the status.
    std::string w;
    if (WaitingText(panel, flags, now, w)) {
        click.status += OneLine(w);
        click.popup = true;
        click.popupBody = w;
    }
}

// The two last phases of every section: the start (with its date when
// `startDate`), then complete, failed (the popup shows the error) or neither.
void StartOrEndPhase(CellClick& click, int column, int flags, const os::DateTime& start,
                     bool startDate, const os::DateTime& end, const std::string& message) {
    // A column other than 4 is treated as the end phase, so callers pass just 4 or 5.
    if (column == 4) {
        click.status = Text(IDS_CLICK_STARTED);
        if ((flags & DIST_FLAG_STARTED) && startDate) {
            click.status += ClickDateText(start);
        }
    } else if (flags & DIST_FLAG_FINISHED) {
        // Finished is tested before error, so a section carrying both flags reads as complete and
        // opens no popup.
        click.status = Text(IDS_CLICK_COMPLETE) + ClickDateText(end);
    } else if (flags & DIST_FLAG_ERROR) {
        // The message goes in unaltered, and the popup repeats the whole status text, label and
        // date included.
        click.status = Text(IDS_CLICK_ERROR) + ClickDateText(end) + "  " + message;
        click.popup = true;
        click.popupBody = click.status;
    } else {
        click.status = Text(IDS_CLICK_COMPLETE);
    }
}

}  // namespace

int HitTestDeliveryColumn(int x) {
    // The first of the four phases takes the place of the box, hence 220 twice: x = 500 gives 280
    // / 220 = 1, column 4.
    return ColumnOf(x, 220, 220);
}

int HitTestProgressColumn(int x) {
    return ColumnOf(x, 160, 220);
}

CellClick DeliveryStatusClick(const CPanelStatus& panel, int column, const os::DateTime& now) {
    const CScheduleSection& s = panel.Schedule;
    CellClick click;
    click.handled = column >= 2 && column <= 5;
    switch (column) {
        case 2:
            click.status = Text(IDS_CLICK_FIXED);
            if (s.Flags & DIST_FLAG_REQUESTED) {
                click.status += ClickDateText(s.RequestDate) + "    " +
                                Text(IDS_CLICK_FIXED_SCHEDULE) + s.RequestedName;
            }
            break;
        case 3:
            // The label follows the panel type even when nothing is scheduled; the date and any
            // waiting text need the flag.
            click.status = Text(panel.IsPull() ? IDS_CLICK_RELEASE : IDS_CLICK_SCHEDULED) + " ";
            if (s.Flags & DIST_FLAG_SCHEDULED) {
                click.status += ClickDateText(s.DistributeDate) + "   ";
                WithWaiting(click, panel, s.Flags, now);
            }
            break;
        case 4:
        case 5:
            // A full-kind plug-in reports no start time of its own.
            StartOrEndPhase(click, column, s.Flags, s.StartDate, !panel.FullPlugin, s.EndDate,
                            s.Message);
            break;
        default:
            break;
    }
    return click;
}

CellClick ProgressClick(int viewMode, const CPanelStatus& panel, int column,
                        const os::DateTime& now) {
    // A mode other than break-in or scroll message falls through to the updater section, so the
    // caller must not pass view 2.
    const CDistSection& s = viewMode == VIEWMODE_INTERRUPT ? panel.Interrupt
                            : viewMode == VIEWMODE_TELOP   ? panel.Telop
                                                           : panel.Updater;
    CellClick click;
    click.handled = column >= 2 && column <= 5;
    switch (column) {
        case 2: {
            const int label = viewMode == VIEWMODE_INTERRUPT ? IDS_CLICK_PROGRAM
                              : viewMode == VIEWMODE_TELOP   ? IDS_CLICK_TELOP
                                                             : IDS_CLICK_UPDATER;
            // While a request is pending its name replaces the section's own name, the same choice
            // the box painter makes.
            click.status =
                Text(label) + ((s.Flags & DIST_FLAG_REQUESTED) ? s.RequestedName : s.Name);
            break;
        }
        case 3:
            click.status = Text(IDS_CLICK_FIXED);
            if (s.Flags & DIST_FLAG_REQUESTED) {
                click.status += ClickDateText(s.RequestDate) + "   ";
                // Here the wait belongs to the request, whereas the schedule section ties it to
                // the scheduled flag.
                WithWaiting(click, panel, s.Flags, now);
            }
            break;
        case 4:
        case 5:
            StartOrEndPhase(click, column, s.Flags, s.StartDate, true, s.EndDate, s.Message);
            break;
        default:
            break;
    }
    return click;
}

}  // namespace timechart
