/*
 * Draws one panel's row of the status list and turns clicks into status-bar text, popups or a
 * folder to open. The column table ties the drawing to the hit test: HitTestStatusColumn gives a
 * column code, and StatusListClick answers for that code. Both paths read the same CPanelStatus
 * and ask StatusColumnApplies whether a plug-in panel has the column at all. They also share the
 * helpers that word power, input, model, CPU and disk, so the cell and the click text agree.
 * StatusThumbnailClick builds a comparable text for a tile. Nothing here changes the panel; the
 * caller passes in the current time.
 */
#include "manager/timechart/core/statuslist.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/chartstate.h"
#include "manager/timechart/core/functions.h"
#include "manager/timechart/core/painters.h"
#include "manager/timechart/core/schedulechart.h"
#include "manager/timechart/core/texts.h"
#include "os/fileio.h"

namespace timechart {
namespace {

// Each flag set builds on the one before: kLine is left-aligned, kCentred adds horizontal centring
// and kMiddle adds vertical centring. A flag added to kLine therefore reaches every text the row
// draws.
constexpr unsigned kLine = kTextSingleLine | kTextNoPrefix | kTextEllipsis;
constexpr unsigned kCentred = kLine | kTextCentre;
constexpr unsigned kMiddle = kCentred | kTextVCentre;

// The cells' texts (383-460) and the click texts (326-331, 381, 382, 477-498).
constexpr const char* kControl = "Control\uFF1A";                                     // 383
constexpr const char* kControlError = "Control\uFF1A Communication error";            // 384
constexpr const char* kControlNone = "Control\uFF1A  \uFF0D";                         // 385
constexpr const char* kControlDone = "Control\uFF1A Communication completed";         // 386
constexpr const char* kControlRunning = "Control\uFF1A Communicating...";             // 387
// The hour is padded with a blank and the minute with a zero, so hour 9 and minute 7 show as "
// 9:07".
constexpr const char* kDate = "%4d/%d/%d %2d:%02d";                                   // 388
constexpr const char* kDash = "-";                                                    // 392
// Shared by the acknowledgment cell, the system files cell and both click texts, for pull panels
// whose request has not been picked up yet.
constexpr const char* kWaitingForAccess = "(Waiting for access)";                     // 397
constexpr const char* kAutoEveryAccess = "Automatic update\uFF08every access\uFF09";  // 424
constexpr const char* kAutoDisabled = "Automatic Update disabled\u3000 ";             // 425
constexpr const char* kCaptureOn = "Capture screen enabled";                          // 426
constexpr const char* kCaptureOff = "Capture screen disabled";                        // 427
// The number comes from StatusListSettings::watchInterval. Pull panels use kAutoEveryAccess
// instead, since they are updated whenever they call in.
constexpr const char* kAutoEvery = "Automatic update(every %d minute) ";              // 428
constexpr const char* kWatchRunning = "Monitoring\uFF1A Communicating...";            // 429
constexpr const char* kWatch = "Monitoring\uFF1A";                                    // 430
constexpr const char* kWatchError = "Monitoring\uFF1A Communication error";           // 431
constexpr const char* kWatchNone = "Monitoring\uFF1A  \uFF0D";                        // 432
constexpr const char* kWatchDone = "Monitoring\uFF1A Communication completed";        // 433
constexpr const char* kUnknown = "Unknown";                                           // 434
constexpr const char* kResponse = "Response";                                         // 435
constexpr const char* kNoResponse = "No response";                                    // 436
constexpr const char* kLastTime = "Last time %4d/%d/%d %2d:%02d";                     // 437
constexpr const char* kLastTimeNone = "Last time ----";                               // 438
constexpr const char* kAccessTime = "Access date and time";                           // 439
constexpr const char* kNotRetrieved = "It is not set to retrieve";                    // 441
constexpr const char* kPowerNone = "Power : ----";                                    // 442
constexpr const char* kPowerOn = "Power : ON";                                        // 443
constexpr const char* kPowerOff = "Power : OFF";                                      // 444
constexpr const char* kPower = "Power : ";                                            // 445
constexpr const char* kInputNone = "Input source : ----";                             // 446
constexpr const char* kInput = "Input source : ";                                     // 447
constexpr const char* kModelNone = "Model Name : ----";                               // 450
constexpr const char* kModel = "Model Name : ";                                       // 451
constexpr const char* kPanels = "x %d panel(s)";                                      // 454
constexpr const char* kCpuNone = "CPU Usage : ----";                                  // 455
constexpr const char* kCpu = "CPU Usage :";                                           // 456
constexpr const char* kHddNone = "HDD(DATA) : ----";                                  // 457
constexpr const char* kHdd = "HDD(DATA) : ";                                          // 458
constexpr const char* kReceiving = "Receiving...";                                    // 459
constexpr const char* kNotReceived = "Not received";                                  // 460
constexpr const char* kPrefixOptions = "[Status Monitoring Options] ";                // 326
constexpr const char* kCompleted = "Communication completed";                         // 327
constexpr const char* kCommError = "Communication Error";                             // 328
constexpr const char* kCommunicating = "Communicating ...";                           // 329
constexpr const char* kPrefixNetwork = "[Network communication status] ";             // 330
constexpr const char* kLastAccess = "Last access time ";                              // 331
constexpr const char* kAutoOn = "Automatic Update On";                                // 381
constexpr const char* kAutoOff = "Automatic Update Off";                              // 382
constexpr const char* kPrefixAck = "[Network acknowledgment] ";                       // 477
constexpr const char* kMonitorDisabled =
    "Monitor controlling feature is disabled on Viewer PC.";                          // 478
constexpr const char* kPrefixPanel = "[Panel status] ";                               // 479
constexpr const char* kPrefixProgram = "[Current program] ";                          // 480
constexpr const char* kPrefixVersion = "[File version] ";                             // 482
constexpr const char* kPcDetails = "PC system information (for details)";             // 496
constexpr const char* kPrefixPc = "[PC system information] ";                         // 497
constexpr const char* kPrefixFiles = "[Last checked time of system setting files] ";  // 498

// A column covers x0 up to but not including x1, in pixels from the left edge of the row.
struct Column {
    int code, x0, x1;
};
// Listed in screen order, which is why code 9 stands before code 8. Each x0 equals the x1 before
// it; HitTestStatusColumn needs the rising x1 values, and Paint needs the left-to-right order
// because column 5 writes into the area of column 6. A new width must be carried through all the
// columns to its right.
constexpr Column kColumns[] = {{2, 0, 160},   {3, 160, 320},  {4, 320, 440},   {5, 440, 620},
                               {6, 620, 800}, {7, 800, 1020}, {9, 1020, 1200}, {8, 1200, 1360}};

// A monitor value counts as missing when it is empty or exactly "NONE"; the comparison is
// case-sensitive. AnyMonitorText tests for emptiness alone, so a "NONE" still counts as text
// there.
bool Unknown(const std::string& text) {
    return text.empty() || text == "NONE";
}

// The pending request's name; after it ended, the name it was shown with.
const std::string& WatchText(const CPanelStatus& p) {
    // WatchName takes precedence, and WatchTitle is the fallback once WatchName is empty. The
    // result refers into the panel, so it must not outlive it.
    return p.WatchName.empty() ? p.WatchTitle : p.WatchName;
}

// Picks the more recent of two dates where either may be unset. With a unset the answer is b, even
// if b is unset too, so callers still test the result with IsSet. The reference points at one of
// the arguments; do not pass temporaries and keep the result.
const os::DateTime& Later(const os::DateTime& a, const os::DateTime& b) {
    if (!ChartState::IsSet(a)) {
        return b;
    }
    // Reads as (b is set and a is earlier) ? b : a. Equal dates give a, as does an unset b.
    return ChartState::IsSet(b) && a < b ? b : a;
}

// Maps the reported power code to words: "1" is on, "0" and "2" are both off. Any other value is
// shown as it came, so "5" gives "Power : 5" rather than being hidden.
std::string PowerPart(const CPanelStatus& p) {
    if (Unknown(p.PanelPower)) {
        return Translate(kPowerNone);
    }
    if (p.PanelPower == "1") {
        return Translate(kPowerOn);
    }
    if (p.PanelPower == "0" || p.PanelPower == "2") {
        return Translate(kPowerOff);
    }
    return Translate(kPower) + p.PanelPower;
}

// The signal is added in brackets after a known input, for example "Input source : HDMI1(1080p)".
// Without an input the signal is left out, even when the panel reported one.
std::string InputPart(const CPanelStatus& p) {
    if (Unknown(p.PanelInput)) {
        return Translate(kInputNone);
    }
    std::string text = Translate(kInput) + p.PanelInput;
    if (!Unknown(p.PanelSignal)) {
        text += Translate("(") + p.PanelSignal + Translate(")");  // 448, 449
    }
    return text;
}

// The special model "UNKNOWN" is not handled here. PanelState and StatusListClick test for it
// before they call this.
std::string ModelPart(const CPanelStatus& p) {
    return Unknown(p.PanelModel) ? Translate(kModelNone) : Translate(kModel) + p.PanelModel;
}

// Unlike the monitor texts, CPU and disk values count as missing just when they are empty, so
// "NONE" would be shown literally.
std::string CpuPart(const CPanelStatus& p) {
    return p.CpuUsage.empty() ? Translate(kCpuNone) : Translate(kCpu) + p.CpuUsage;
}

// The data folder's free space.
std::string HddPart(const CPanelStatus& p) {
    return p.DataFolderFree.empty() ? Translate(kHddNone) : Translate(kHdd) + p.DataFolderFree;
}

// Decides between "Unknown" and real values in the panel status column. The resolution counts
// although neither the cell nor the click line prints it, so a panel with a resolution alone shows
// the "----" placeholders instead of "Unknown".
bool AnyMonitorText(const CPanelStatus& p) {
    return !p.PanelPower.empty() || !p.PanelInput.empty() || !p.PanelSignal.empty() ||
           !p.PanelModel.empty() || !p.PanelResolution.empty();
}

// True for the total disk size alone as well. The cell then shows both its lines with "----",
// because it prints CPU and free space but not the total.
bool AnyPcText(const CPanelStatus& p) {
    return !p.CpuUsage.empty() || !p.DataFolderTotal.empty() || !p.DataFolderFree.empty();
}

// A pull panel waits for the viewer's next access while either kind of request, watch or control,
// is running. The acknowledgment cell and its click both rely on this test.
bool Pending(const CPanelStatus& p) {
    return p.WatchState == COMMAND_STATE_RUNNING || p.ControlState == COMMAND_STATE_RUNNING;
}

// Paints one row and is then thrown away. Paint sets the geometry of the current cell in m_x0,
// m_x1, m_inner and m_text, and the cell methods read it from there, so they work only when
// reached through Paint. Each cell method first calls Frame, then NotApplicable, then writes its
// text; another order would paint over the mark or the text.
class RowPainter {
public:
    // Canvas, panel and settings are held by reference and must outlive the painter; the row
    // rectangle and the time are copied.
    RowPainter(Canvas& canvas, const Rect& row, const CPanelStatus& p,
               const StatusListSettings& settings, bool selected, const os::DateTime& now)
        : m_canvas(canvas),
          m_row(row),
          m_panel(p),
          m_settings(settings),
          m_selected(selected),
          m_now(now) {}

    void Paint() {
        // The order matters: the text of column 5 may run past its right edge, and the Frame of
        // column 6, drawn next, wipes the overhang.
        for (const Column& col : kColumns) {
            m_x0 = m_row.l + col.x0;
            m_x1 = m_row.l + col.x1;
            // Leaves one pixel on the right and three at the bottom, which stay black from Frame
            // and form the grid lines. With the row at x 0, column 3 spans 160 to 320 and its
            // inner area 160 to 319.
            m_inner = {m_x0, m_row.t, m_x1 - 1, m_row.b - 3};
            m_text = m_inner;
            // The first three columns keep a further one-pixel margin around the text, so column 3
            // writes within 161 to 318.
            if (col.code == 2 || col.code == 3 || col.code == 4) {
                m_text = {m_inner.l + 1, m_inner.t + 1, m_inner.r - 1, m_inner.b - 1};
            }
            Cell(col.code);
        }
    }

private:
    // Fills the whole cell black and then the inner area with the background. What is left of the
    // black makes the separators, and anything the cell to the left wrote into this one
    // disappears.
    void Frame(Rgb background) {
        m_canvas.Fill({m_x0, m_row.t, m_x1, m_row.b}, kBlack);
        m_canvas.Fill(m_inner, background);
    }

    // The not-applicable mark; true when it was drawn.
    bool NotApplicable(int code, bool keepBackground = false) {
        if (StatusColumnApplies(m_panel, code)) {
            return false;
        }
        // The fill covers m_text, not m_inner, so in columns 3 and 4 a one-pixel rim of the Frame
        // colour stays visible. The options cell keeps its background so that the selection colour
        // still shows.
        if (!keepBackground) {
            m_canvas.Fill(m_text, kStatusOff);
        }
        // The mark is a diagonal from the top right to the bottom left corner of the text area.
        m_canvas.Line(m_text.r, m_text.t, m_text.l, m_text.b, kStatusDim);
        return true;
    }

    // Line1 and Line2 start 8 and 24 pixels below the top of the text area. PanelState and PcInfo
    // repeat these two offsets in their own drawing, so a change here must be made there as well.
    void Line1(const std::string& t, Rgb colour) {
        m_canvas.Text({m_text.l, m_text.t + 8, m_text.r, m_text.b}, t, colour, kCentred);
    }
    void Line2(const std::string& t, Rgb colour) {
        m_canvas.Text({m_text.l, m_text.t + 24, m_text.r, m_text.b}, t, colour, kCentred);
    }
    void Middle(const std::string& t, Rgb colour = kStatusText) {
        m_canvas.Text(m_text, t, colour, kMiddle);
    }

    // A centred line with a dim underline 2 px wider than the text each side.
    void Underlined(const Rect& r, const std::string& t, bool vcentre) {
        m_canvas.Text(r, t, kStatusText, vcentre ? kMiddle : kCentred);
        int w = 0, h = 0;
        m_canvas.Measure(t, w, h);
        // The measured width can exceed the rectangle, where the text is cut with an ellipsis;
        // without the limit the line would run into the neighbouring cells.
        w = std::min(w, r.Width());
        // For a rectangle from 100 to 280 and a text 60 wide, left is 100 + (180 - 60) / 2 = 160,
        // and the line below runs from 158 to 222.
        const int left = r.l + (r.Width() - w) / 2;
        // The underline sits at the bottom of the text. Centred vertically in a rectangle 40 high,
        // a text 12 high starts at 14 and is underlined at 26; otherwise the text starts at the
        // top and y is r.t + h.
        const int y = (vcentre ? r.t + (r.Height() - h) / 2 : r.t) + h;
        m_canvas.Line(left - 2, y, left + w + 2, y, kStatusDim);
    }

    // The codes are those of kColumns; a column added to the table draws nothing until it has a
    // case here.
    void Cell(int code) {
        switch (code) {
            case 2:
                return Options();
            case 3:
                return Network();
            case 4:
                return Acknowledgment();
            case 5:
                return PanelState();
            case 6:
                return Program();
            case 7:
                return Version();
            case 9:
                return PcInfo();
            case 8:
                return SystemFiles();
            default:
                return;
        }
    }

    // The background shows the selection, and this is the one cell that does. The mark is
    // therefore drawn with the background kept.
    void Options() {
        Frame(m_selected ? kStatusOptionSelected : kStatusOption);
        if (NotApplicable(2, true)) {
            return;
        }
        if (m_panel.AutoWatch) {
            Line1(m_panel.IsPull() ? Translate(kAutoEveryAccess)
                                   : FormatInts(kAutoEvery, m_settings.watchInterval),
                  kStatusAutomatic);
        } else {
            Line1(Translate(kAutoDisabled), kStatusText);
        }
        // The picture carries two facts, automatic update on or off and row selected or not,
        // because its colours have to match the cell background behind it.
        const BitmapId triangle =
            m_panel.AutoWatch
                ? (m_selected ? BitmapId::AutoTriangleSelected : BitmapId::AutoTriangle)
                : (m_selected ? BitmapId::BoxTriangleSelected : BitmapId::BoxTriangle);
        // The x is taken from the row and not from m_x0, which works because this column starts at
        // 0. If the column moves, the 141 has to move with it.
        m_canvas.Bitmap(triangle, m_row.l + 141, m_row.t - 1, 15, 45);
        if (m_panel.CaptureScreen) {
            Line2(Translate(kCaptureOn), kStatusCapture);
        } else {
            Line2(Translate(kCaptureOff), kStatusDim);
        }
    }

    // The upper line reports the watch request and the lower one the control request, each on its
    // own. A running pull request is shown by name, while other panels get a general
    // "Communicating..." text.
    void Network() {
        Frame(kStatusPlain);
        if (NotApplicable(3)) {
            return;
        }
        if (m_panel.WatchState == COMMAND_STATE_RUNNING) {
            Line1(m_panel.IsPull() ? Translate(kWatch) + WatchText(m_panel)
                                   : Translate(kWatchRunning),
                  kStatusRunning);
        } else if (m_panel.WatchState == COMMAND_STATE_FAILED) {
            Line1(Translate(kWatchError), kStatusError);
        } else {
            // Reached for every state other than running or failed. The date then decides: a date
            // means an exchange was completed before, no date means there has been none.
            Line1(Translate(ChartState::IsSet(m_panel.LastWatchDate) ? kWatchDone : kWatchNone),
                  kStatusText);
        }
        if (m_panel.ControlState == COMMAND_STATE_RUNNING) {
            Line2(m_panel.IsPull() ? Translate(kControl) + m_panel.ControlName
                                   : Translate(kControlRunning),
                  kStatusRunning);
        } else if (m_panel.ControlState == COMMAND_STATE_FAILED) {
            Line2(Translate(kControlError), kStatusError);
        } else {
            Line2(Translate(ChartState::IsSet(m_panel.ControlDate) ? kControlDone : kControlNone),
                  kStatusText);
        }
    }

    void Acknowledgment() {
        // Panels that are not pull panels are judged by the last watch alone; control requests
        // play no part in their acknowledgment.
        if (!m_panel.IsPull()) {
            const bool plain = m_panel.WatchState == COMMAND_STATE_RUNNING ||
                               !ChartState::IsSet(m_panel.LastWatchDate);
            Frame(plain ? kStatusPlain : m_panel.WatchResultValid ? kStatusGood : kStatusBad);
            if (NotApplicable(4)) {
                return;
            }
            // The missing date is tested first, so during the very first watch the cell says
            // "Unknown", and a dash appears only while a later watch is running.
            Middle(Translate(!ChartState::IsSet(m_panel.LastWatchDate)     ? kUnknown
                             : m_panel.WatchState == COMMAND_STATE_RUNNING ? kDash
                             : m_panel.WatchResultValid                    ? kResponse
                                                                           : kNoResponse));
            return;
        }
        // Tells a pull viewer that has never been in contact from one with at least one known
        // access. In the last branch below, this guarantees that `last` is a set date.
        const bool neverBoth =
            !ChartState::IsSet(m_panel.LastWatchDate) && !ChartState::IsSet(m_panel.ControlDate);
        Frame(Pending(m_panel) || neverBoth ? kStatusPlain : kStatusGood);
        const os::DateTime& last = Later(m_panel.LastWatchDate, m_panel.ControlDate);
        if (Pending(m_panel)) {
            // The waiting text turns to the error colour once the expected access is late by the
            // rule of IsRetrieveWaitLate, which is given pullWarningMinutes as its limit.
            const Rgb colour =
                IsRetrieveWaitLate(m_panel.NextAccessTime, m_now, m_settings.pullWarningMinutes)
                    ? kStatusError
                    : kStatusText;
            // The time of the last access is added when automatic checking is on both in the
            // settings and for this panel; otherwise a single centred line is enough.
            if (m_settings.autoCheck && m_panel.AutoWatch) {
                Line1(Translate(kWaitingForAccess), colour);
                Line2(ChartState::IsSet(last) ? FormatDateInts(kLastTime, last)
                                              : Translate(kLastTimeNone),
                      colour);
            } else {
                Middle(Translate(kWaitingForAccess), colour);
            }
        } else if (neverBoth) {
            Middle(Translate(kUnknown));
        } else {
            Line1(Translate(kAccessTime), kStatusText);
            Line2(FormatDateInts(kDate, last), kStatusText);
        }
    }

    // Background and text are chosen separately. The texts do not look at WatchResultValid, so
    // values already held are still shown after an invalid result, on the waiting colour.
    void PanelState() {
        Rgb background = kStatusWaiting;
        // The first match wins: retrieval off, then no valid result, then a reported error, then
        // any monitor value. An error therefore shows as bad even when values are present.
        if (!m_settings.retrievePanelStatus) {
            background = kStatusOff;
        } else if (!m_panel.WatchResultValid) {
            background = kStatusWaiting;
        } else if (!m_panel.PanelStatusError.empty()) {
            background = kStatusBad;
        } else if (AnyMonitorText(m_panel)) {
            background = kStatusGood;
        }
        Frame(background);
        if (NotApplicable(5)) {
            return;
        }
        if (!m_settings.retrievePanelStatus) {
            return Middle(Translate(kNotRetrieved));
        }
        // Must come before the AnyMonitorText test, which the word "UNKNOWN" in the model field
        // would already satisfy.
        if (m_panel.PanelModel == "UNKNOWN") {
            return Middle("----");
        }
        if (!AnyMonitorText(m_panel)) {
            return Middle(Translate(kUnknown));
        }
        // Two left-aligned lines reaching 15 px into the next cell, which
        // paints over them.
        const Rect moved{m_text.l + 15, m_text.t, m_text.r + 15, m_text.b};
        const std::string lines[2] = {ModelPart(m_panel) + " / " + PowerPart(m_panel),
                                      InputPart(m_panel)};
        for (int i = 0; i < 2; ++i) {
            const int top = moved.t + (i == 0 ? 8 : 24);
            m_canvas.Text({moved.l, top, moved.r, moved.b}, lines[i], kStatusText, kLine);
            int w = 0, h = 0;
            m_canvas.Measure(lines[i], w, h);
            // The underline ends with the text or at the edge of the shifted rectangle, whichever
            // comes first.
            m_canvas.Line(moved.l, top + h, moved.l + std::min(w, moved.Width()), top + h,
                          kStatusDim);
        }
        // The count is shown from two panels upwards.
        if (m_panel.PanelCount > 1) {
            const std::string count = FormatInts(kPanels, m_panel.PanelCount);
            int w = 0, h = 0;
            m_canvas.Measure(count, w, h);
            // Aligned to the right by measuring first. With the row at x 0 the inner edge is 619,
            // so a text 70 wide is drawn from 544 to 614, five pixels short of the edge.
            m_canvas.Text({m_inner.r - 5 - w, m_inner.t + 30, m_inner.r - 5, m_inner.b}, count,
                          kStatusCount, kLine);
        }
    }

    // The program name is shown whenever one is held; an invalid watch result changes just the
    // background to the waiting colour.
    void Program() {
        Frame(!m_settings.retrieveProgram                                 ? kStatusOff
              : !m_panel.WatchResultValid || m_panel.OnAirProgram.empty() ? kStatusWaiting
                                                                          : kStatusGood);
        if (NotApplicable(6)) {
            return;
        }
        Middle(!m_settings.retrieveProgram    ? Translate(kNotRetrieved)
               : m_panel.OnAirProgram.empty() ? Translate(kUnknown)
                                              : m_panel.OnAirProgram);
    }

    void Version() {
        const std::string& version = m_panel.FileVersion;
        Frame(!m_settings.retrieveFileVersion                ? kStatusOff
              : !m_panel.WatchResultValid || version.empty() ? kStatusWaiting
                                                             : kStatusGood);
        if (NotApplicable(7)) {
            return;
        }
        if (!m_settings.retrieveFileVersion) {
            return Middle(Translate(kNotRetrieved));
        }
        // A version is written on the upper line, while the "not set to retrieve" text above is
        // centred in the cell.
        Line1(version.empty() ? Translate(kUnknown) : version, kStatusText);
    }

    void PcInfo() {
        Frame(!m_settings.retrievePcInfo                         ? kStatusOff
              : !m_panel.WatchResultValid || !AnyPcText(m_panel) ? kStatusWaiting
                                                                 : kStatusGood);
        if (NotApplicable(9)) {
            return;
        }
        if (!m_settings.retrievePcInfo) {
            return Middle(Translate(kNotRetrieved));
        }
        if (!AnyPcText(m_panel)) {
            return Middle(Translate(kUnknown));
        }
        Underlined({m_text.l, m_text.t + 8, m_text.r, m_text.b}, CpuPart(m_panel), false);
        // The word "Free" follows a real value only, so a missing one reads "HDD(DATA) : ----"
        // without it.
        Underlined({m_text.l, m_text.t + 24, m_text.r, m_text.b},
                   HddPart(m_panel) + (m_panel.DataFolderFree.empty() ? "" : " Free"), false);
    }

    void SystemFiles() {
        // Both conditions are needed: the log request is marked as under way and the watch that
        // carries it is still running.
        const bool receiving =
            m_panel.LogRequestState == 1 && m_panel.WatchState == COMMAND_STATE_RUNNING;
        // A date without a folder does not count as received; StatusListClick uses the same test
        // before it offers the folder.
        const bool received = ChartState::IsSet(m_panel.LogsDate) && !m_panel.FilesFolder.empty();
        // Failure outranks earlier files in the colour but not in the text. After a failed request
        // with older files present, the cell has the failed background and still shows the date of
        // those files.
        Frame(receiving                                         ? kStatusPlain
              : m_panel.LogRequestState == COMMAND_STATE_FAILED ? kStatusFailed
              : received                                        ? kStatusGood
                                                                : kStatusOff);
        if (NotApplicable(8)) {
            return;
        }
        if (receiving) {
            Middle(Translate(m_panel.IsPull() ? kWaitingForAccess : kReceiving));
        } else if (received) {
            Underlined(m_text, FormatDateInts(kDate, m_panel.LogsDate), true);
        } else {
            Middle(Translate(kNotReceived));
        }
    }

    Canvas& m_canvas;
    const Rect m_row;
    const CPanelStatus& m_panel;
    const StatusListSettings& m_settings;
    const bool m_selected;
    const os::DateTime m_now;
    int m_x0 = 0, m_x1 = 0;
    Rect m_inner, m_text;
};

// The options of a click: automatic update and screen capture.
std::string OptionsText(const CPanelStatus& p) {
    return Translate(p.AutoWatch ? kAutoOn : kAutoOff) + "  " +
           Translate(p.CaptureScreen ? kCaptureOn : kCaptureOff);
}

// One state part of the network click: completed, error, running or none.
std::string StatePart(const CPanelStatus& p, int state, const os::DateTime& last,
                      const std::string& name, const std::string& error, bool& failed) {
    // A lambda, so that the text is built only in the branches that return it.
    const auto completed = [&] {
        return Translate(kCompleted) + " - " + name + "  " + ClickDateText(last);
    };
    // State 0 means no request is on record, so the date decides between a completed exchange and
    // a dash.
    if (state == 0) {
        return ChartState::IsSet(last) ? completed() : Translate(kDash);
    }
    // The states are tested as bits, and the first match wins in the order finished, failed,
    // running. A state with none of these bits gives an empty text.
    if (state & COMMAND_STATE_FINISHED) {
        return completed();
    }
    if (state & COMMAND_STATE_FAILED) {
        // The flag is set but never cleared here, so the caller can pass one variable for both the
        // watch and the control part and learn whether either failed.
        failed = true;
        return Translate(kCommError) + " - " + name + "  (" + error + ")";
    }
    if (state & COMMAND_STATE_RUNNING) {
        return p.IsPull() ? name : Translate(kCommunicating) + " - " + name;
    }
    return std::string();
}

// One part of a tile click's network text; a waiting pull viewer adds the
// access text to `popups`.
std::string TilePart(const CPanelStatus& p, int state, const os::DateTime& last,
                     const std::string& error, bool finalBlank, const os::DateTime& now,
                     std::vector<std::string>& popups) {
    const auto completed = [&] { return Translate(kCompleted) + " " + ClickDateText(last); };
    if (state == 0) {
        return ChartState::IsSet(last) ? completed() : Translate(kDash);
    }
    if (state & COMMAND_STATE_FINISHED) {
        return completed();
    }
    if (state & COMMAND_STATE_FAILED) {
        return Translate(kCommError) + "(" + error + ")";
    }
    if (state & COMMAND_STATE_RUNNING) {
        if (!p.IsPull()) {
            return Translate(kCommunicating);
        }
        // The same text goes to the popup list and into the status line. When watch and control
        // are both waiting, the list receives two entries, one from each call.
        const std::string t = FormatNextAccess(&p) + FormatAccessDelay(&p, true, now);
        popups.push_back(t);
        return Translate(kWaitingForAccess) + "   " + t + (finalBlank ? " " : "");
    }
    return std::string();
}

}  // namespace

// Takes x from the left edge of the row. Left of the row gives 1, past the last column gives 0,
// and StatusListClick handles neither. The first column whose right edge lies beyond x wins: 319
// gives 3, and 320 already gives 4.
int HitTestStatusColumn(int x) {
    if (x < 0) {
        return 1;
    }
    for (const Column& col : kColumns) {
        if (x < col.x1) {
            return col.code;
        }
    }
    return 0;
}

// On an unknown code it returns false and leaves x0 and x1 as they were, so the caller must check
// the result before using them.
bool StatusColumnRange(int code, int& x0, int& x1) {
    for (const Column& col : kColumns) {
        if (col.code == code) {
            x0 = col.x0;
            x1 = col.x1;
            return true;
        }
    }
    return false;
}

// A full plug-in has none of the columns, and an ordinary panel has them all, whatever the code.
// For an xml plug-in its capabilities decide; they are read anew on each call.
bool StatusColumnApplies(const CPanelStatus& panel, int code) {
    if (panel.FullPlugin) {
        return false;
    }
    if (!panel.XmlPlugin) {
        return true;
    }
    const XmlPluginCapabilities caps = ReadXmlPluginCapabilities(panel.XmlPlugin);
    // Options, network and acknowledgment all depend on the status watch, so they appear or vanish
    // together.
    switch (code) {
        case 2:
        case 3:
        case 4:
            return TakesStatusWatch(caps);
        case 5:
            return caps.PanelStatus;
        case 6:
            return caps.PlayingInfo;
        case 9:
            return caps.PcStatus;
        default:
            return false;  // file version, system files: never for a plug-in
    }
}

void DrawItemStatusList(Canvas& canvas, const Rect& row, const CPanelStatus* panel,
                        const StatusListSettings& settings, bool selected,
                        const os::DateTime& now) {
    // A row without a panel is left untouched, not even cleared.
    if (!panel) {
        return;
    }
    RowPainter(canvas, row, *panel, settings, selected, now).Paint();
}

// Builds the answer to a click on one column. The value is mostly worked out first and dropped if
// the column does not apply, so the status line then shows the bare prefix. For codes outside 2 to
// 9 the result comes back with `handled` not set.
StatusClick StatusListClick(const CPanelStatus& p, int code, const StatusListSettings& s,
                            const os::DateTime& now) {
    StatusClick click;
    if (code < 2 || code > 9) {
        return click;
    }
    click.handled = true;
    const bool applies = StatusColumnApplies(p, code);
    std::string value;
    switch (code) {
        case 2:
            click.status = Translate(kPrefixOptions) + (applies ? OptionsText(p) : std::string());
            return click;
        case 3: {
            bool failed = false;
            value =
                Translate(kWatch) +
                StatePart(p, p.WatchState, p.LastWatchDate, WatchText(p), p.WatchMessage, failed) +
                "    " + Translate(kControl) +
                StatePart(p, p.ControlState, p.ControlDate, p.ControlName, p.ControlMessage,
                          failed);
            if (!applies) {
                value.clear();
            }
            click.status = Translate(kPrefixNetwork) + value;
            if (failed) {
                click.popup = StatusClick::Window::Message;
                click.popupBody = value;
            }
            return click;
        }
        case 4: {
            const os::DateTime& last = Later(p.LastWatchDate, p.ControlDate);
            // The same choice as in the acknowledgment cell, including its order, so that the
            // status line and the cell say the same thing.
            if (!p.IsPull()) {
                value = Translate(!ChartState::IsSet(p.LastWatchDate)     ? kUnknown
                                  : p.WatchState == COMMAND_STATE_RUNNING ? kDash
                                  : p.WatchResultValid                    ? kResponse
                                                                          : kNoResponse);
            } else if (!Pending(p)) {
                value = ChartState::IsSet(last)
                            ? Translate(kLastAccess) + FormatDateInts(kDate, last)
                            : Translate(kUnknown);
            } else {
                value = Translate(kWaitingForAccess) + " ";
                if (ChartState::IsSet(last)) {
                    value += Translate(kLastAccess) +
                             FormatDateInts("%4d/%d/%d %2d:%02d   ", last) + "  ";
                }
                const std::string t = FormatNextAccess(&p) + FormatAccessDelay(&p, true, now);
                value += t;
                // While a pull viewer is awaited, the popup shows just the next access and its
                // delay; the status line has the last access time as well.
                click.popup = StatusClick::Window::Message;
                click.popupBody = t;
            }
            click.status = Translate(kPrefixAck) + (applies ? value : std::string());
            // The branch above may already have asked for a popup, so it is withdrawn for a
            // plug-in without this column.
            if (!applies) {
                click.popup = StatusClick::Window::None;
            }
            return click;
        }
        case 5:
            if (!s.retrievePanelStatus) {
                value = Translate(kNotRetrieved);
            } else if (p.PanelModel == "UNKNOWN") {
                value = Translate(kMonitorDisabled);
            } else if (!AnyMonitorText(p)) {
                value = Translate(kUnknown);
            } else {
                value = ModelPart(p) + "  " + PowerPart(p) + "  " + InputPart(p);
                // The error text is added to the line except for the model "MULTI".
                if (p.PanelModel != "MULTI" && !p.PanelStatusError.empty()) {
                    value += "  " + p.PanelStatusError;
                }
            }
            click.status = Translate(kPrefixPanel) + (applies ? value : std::string());
            // The popup depends on the detail text alone, not on which value was chosen above.
            if (applies && !p.PanelStatusText.empty()) {
                click.popup = StatusClick::Window::Message;
                click.popupBody = p.PanelStatusText;
            }
            return click;
        case 6:
            value = !s.retrieveProgram       ? Translate(kNotRetrieved)
                    : p.OnAirProgram.empty() ? Translate(kUnknown)
                                             : p.OnAirProgram;
            click.status = Translate(kPrefixProgram) + (applies ? value : std::string());
            return click;
        case 7:
            // Shown for every panel while the retrieval is off.
            if (!s.retrieveFileVersion) {
                value = Translate(kNotRetrieved);
            } else if (applies) {
                value = p.FileVersion.empty() ? Translate(kUnknown) : p.FileVersion;
            }
            click.status = Translate(kPrefixVersion) + value;
            return click;
        case 9: {
            std::string detail;
            if (!s.retrievePcInfo) {
                value = Translate(kNotRetrieved);
            } else if (!AnyPcText(p)) {
                value = Translate(kUnknown);
            } else {
                // Gives free and total space as one pair, for example "HDD(DATA) : 120GB/500GB",
                // with "----" in place of an unknown total.
                value = CpuPart(p) + "  " + HddPart(p) + "/" +
                        (p.DataFolderTotal.empty() ? "----" : p.DataFolderTotal);
                detail = Translate(kPcDetails) + "\r\n\r\n" + p.SystemInfoText;
            }
            click.status = Translate(kPrefixPc) + (applies ? value : std::string());
            // `detail` is filled only in the branch with real PC values, so "not set to retrieve"
            // and "Unknown" open no window.
            if (applies && !detail.empty()) {
                click.popup = StatusClick::Window::PcStatus;
                click.popupBody = detail;
            }
            return click;
        }
        case 8:
        default: {
            const bool received = ChartState::IsSet(p.LogsDate) && !p.FilesFolder.empty();
            value = received ? ClickDateText(p.LogsDate) : Translate(kNotReceived);
            click.status = Translate(kPrefixFiles) + (applies ? value : std::string());
            // The folder is looked for at the moment of the click. If it is gone, the status line
            // still gives the date but no folder is opened.
            if (applies && received && os::PathExists(p.FilesFolder)) {
                click.openFolder = p.FilesFolder;
            }
            return click;
        }
    }
}

// Puts options and network state into one status line for a tile. TilePart adds the access texts
// of waiting pull requests to click.popups, so the list stays empty when nothing is waiting.
ThumbnailClick StatusThumbnailClick(const CPanelStatus& p, const os::DateTime& now) {
    ThumbnailClick click;
    const std::string options = Translate(kPrefixOptions) + OptionsText(p);
    const std::string network =
        "  " + Translate(kPrefixNetwork) + Translate(kWatch) +
        TilePart(p, p.WatchState, p.LastWatchDate, p.WatchMessage, true, now, click.popups) +
        "    " + Translate(kControl) +
        TilePart(p, p.ControlState, p.ControlDate, p.ControlMessage, false, now, click.popups);
    click.status = options + "  " + network;
    return click;
}

}  // namespace timechart
