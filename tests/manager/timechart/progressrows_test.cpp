// The distribution views' rows drawn on a recording canvas: the phase cells
// of the schedule view and the box and cells of the views 6 to 8.
#include "manager/timechart/core/progressrows.h"

#include <gtest/gtest.h>

#include "manager/core/panelstatus.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/painters.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "tests/support/testsupport.h"

namespace timechart {
namespace {

using Op = RecordingCanvas::Op;
using Call = RecordingCanvas::Call;

// Rect fields run left, top, right, bottom. The row is 48 high, and cells painted in it end at
// 133, three pixels above its bottom.
constexpr Rect kRow{0, 88, 2000, 136};  // the second row under the header: T = 88
// A fixed noon handed to the painters, so that every lateness and release comparison below gives
// the same result on each run.
const os::DateTime kNow(2024, 5, 1, 12, 0, 0);

// Keeps the order of painting, which lets the tests tell bitmaps apart by index, such as the glyph
// at 0 and the padlock at 1.
std::vector<Call> BitmapsOf(const RecordingCanvas& c) {
    std::vector<Call> out;
    for (const Call& call : c.Calls()) {
        if (call.op == Op::Bitmap) {
            out.push_back(call);
        }
    }
    return out;
}

// Returns the first text whose rectangle starts exactly at this point, or null. The pointer leads
// into the canvas's own list of calls, so it must not be used after that canvas is cleared,
// painted on again or gone.
const Call* TextAt(const RecordingCanvas& c, int left, int top) {
    for (const Call& call : c.Calls()) {
        if (call.op == Op::Text && call.rect.l == left && call.rect.t == top) {
            return &call;
        }
    }
    return nullptr;
}

// Each date has its own minute, 9:00, 9:05, 9:06 and 9:07, so a phase that prints the date of
// another phase is noticed. The flags are left to the caller, since they decide which of these
// fields is shown.
void Dated(CScheduleSection& s) {
    s.RequestedName = "Spring";
    s.RequestDate = os::DateTime(2024, 5, 1, 9, 0, 0);
    s.DistributeDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    s.StartDate = os::DateTime(2024, 5, 1, 9, 6, 0);
    s.EndDate = os::DateTime(2024, 5, 1, 9, 7, 0);
    s.Message = "Disk full";
}

TEST(DeliveryRowTest, EveryStateOfTheScheduleSection) {
    const int T = kRow.t;
    // The same flags may come in several cases, because a case looks at one text. 0x07 is checked
    // once for the current phase's date and once for the black date of the phase before it.
    struct Case {
        const char* state;
        int flags;
        bool pull;
        BitmapId mark;  // CardMask: no mark
        // markX is absolute while markY counts from the row's top. The phases start at 0, 220, 440
        // and 660: the arrow sits 19 before an edge (220 - 19 = 201), the failure sign 21 before
        // it (660 - 21 = 639), and a phase's text 5 after it, or 25 after it beside the failure
        // sign.
        int markX, markY;
        // One text expected: its rectangle's left and top, text, colour.
        int left, top;
        const char* text;
        Rgb colour;
    } cases[] = {
        {"nothing assigned", 0, false, BitmapId::CardMask, 0, 0, 0, 0, nullptr, {}},
        {"confirmed, phase 1 only", DIST_FLAG_REQUESTED, false, BitmapId::CardMask, 0, 0, 5, T + 26,
         "Distributed\uFF1A2024/5/1  9:00", kCurrentPhaseText},
        {"push waiting", DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED, false, BitmapId::Arrow, 201, 15,
         225, T + 7, "Waiting to send", kCurrentPhaseText},
        {"push waiting, planned date", DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED, false,
         BitmapId::Arrow, 201, 15, 225, T + 27, "Scheduled to be distributed\uFF1A2024/5/1  9:05",
         kCurrentPhaseText},
        {"pull waiting", DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED, true, BitmapId::Arrow, 201, 15,
         225, T + 7, "(Waiting for access)", kCurrentPhaseText},
        {"communicating", 0x07, false, BitmapId::Arrow, 421, 15, 445, T + 17,
         "Start\uFF1A2024/5/1  9:06", kCurrentPhaseText},
        {"communicating, date of phase 2 black", 0x07, false, BitmapId::Arrow, 421, 15, 225, T + 17,
         "Scheduled to be distributed\uFF1A2024/5/1  9:05", kBlack},
        {"finished", 0x0F, false, BitmapId::Arrow, 641, 15, 665, T + 17,
         "Completed\uFF1A2024/5/1  9:07", kCurrentPhaseText},
        {"failed", 0x17, false, BitmapId::FailureSign, 639, 16, 685, T + 10, "Disk full",
         kErrorText},
        {"failed, its date", 0x17, false, BitmapId::FailureSign, 639, 16, 685, T + 26,
         "Distribution error\uFF1A2024/5/1  9:07", kErrorText},
    };
    // Its address alone turns a panel into a pull panel here, which changes the waiting text. It
    // is declared outside the loop so that it outlives the panels that point to it.
    CHttpPullStandardPlugin pullKind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CPanelStatus panel("host");
        Dated(panel.Schedule);
        // Adding 0x08 to the communicating value 0x07 gives the finished state, adding 0x10 the
        // failed one.
        panel.Schedule.Flags = c.flags;
        panel.PullPlugin = c.pull ? &pullKind : nullptr;
        RecordingCanvas canvas;
        DrawItemDeliveryStatus(canvas, kRow, &panel, kNow, 60);
        const auto marks = BitmapsOf(canvas);
        if (c.mark == BitmapId::CardMask) {
            EXPECT_TRUE(marks.empty());
        } else {
            // A failed ASSERT leaves the whole test, so the indexing below is never reached with
            // an empty list, but the remaining cases are not run either.
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0].bitmap, c.mark);
            EXPECT_EQ(marks[0].rect.l, c.markX);
            EXPECT_EQ(marks[0].rect.t, T + c.markY);
            EXPECT_TRUE(marks[0].masked);
        }
        // A null text asks for a row without any text. The loop goes on here because the lookup
        // and comparison below need a string.
        if (!c.text) {
            EXPECT_TRUE(canvas.Texts().empty());
            continue;
        }
        const Call* text = TextAt(canvas, c.left, c.top);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->colour, c.colour);
    }
}

// A normal cell leaves one pixel at its right for the edge, as 0 to 219 and then 220 to 439. The
// current phase's cell starts at 439 instead of 440 and so paints over that edge.
TEST(DeliveryRowTest, CurrentPhaseCellCoversTheEdgeBeforeIt) {
    CPanelStatus panel("host");
    Dated(panel.Schedule);
    panel.Schedule.Flags = 0x07;  // phase 3 current
    RecordingCanvas canvas;
    DrawItemDeliveryStatus(canvas, kRow, &panel, kNow, 60);
    std::vector<Rect> white;
    for (const Call& call : canvas.Calls()) {
        if (call.op == Op::Fill && call.colour == kWhite) {
            white.push_back(call.rect);
        }
    }
    // The fourth white fill is counted, but its rectangle is not compared.
    ASSERT_EQ(white.size(), 4u);
    EXPECT_EQ(white[0], (Rect{0, 88, 219, 133}));
    EXPECT_EQ(white[1], (Rect{220, 88, 439, 133}));
    EXPECT_EQ(white[2], (Rect{439, 88, 659, 133})) << "joined to phase 2";

    // A null record is a valid argument: the painter greys the row and stops before it reads any
    // phase.
    RecordingCanvas none;
    DrawItemDeliveryStatus(none, kRow, nullptr, kNow, 60);
    ASSERT_EQ(none.Calls().size(), 1u) << "no record: the grey row only";
    EXPECT_EQ(none.Calls()[0].colour, kPhaseGrey);
}

// Two questions are decided apart: the next access time against now and the limit gives the
// colour, and the release date against now decides whether the delay may replace the release line.
// Before the release at 13:00 a late viewer is red but still shows the date.
TEST(DeliveryRowTest, LatePullViewerTurnsRedAndShowsTheDelayOnceReleased) {
    CHttpPullStandardPlugin pullKind;
    CPanelStatus panel("@v1");
    panel.PullPlugin = &pullKind;
    Dated(panel.Schedule);
    panel.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
    panel.NextAccessTime = kNow.AddSeconds(-61 * 60);  // M = 60
    // An access 61 minutes ago is expected as a delay of 60 and is late, while one 60 minutes ago
    // is not late yet. The retrieve wait rule in schedulechart_test.cpp differs, as it takes 60
    // whole minutes as late.
    struct Case {
        os::DateTime release;
        os::DateTime next;
        const char* line;
        Rgb colour;
    } cases[] = {
        {os::DateTime(2024, 5, 1, 13, 0, 0), kNow.AddSeconds(-61 * 60),
         "Release\uFF1A2024/5/1 13:00", kErrorText},
        {os::DateTime(2024, 5, 1, 9, 5, 0), kNow.AddSeconds(-61 * 60),
         "(It is delayed by 60 minutes than schedule)", kErrorText},
        {os::DateTime(2024, 5, 1, 9, 5, 0), kNow.AddSeconds(-60 * 60),
         "Release\uFF1A2024/5/1  9:05", kCurrentPhaseText},
        // An unknown next access is never late.
        {os::DateTime(2024, 5, 1, 9, 5, 0), os::DateTime::NoDate(), "Release\uFF1A2024/5/1  9:05",
         kCurrentPhaseText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        panel.Schedule.DistributeDate = c.release;
        panel.NextAccessTime = c.next;
        RecordingCanvas canvas;
        DrawItemDeliveryStatus(canvas, kRow, &panel, kNow, 60);
        // The second line of phase 2, which starts at 220. The first line, 20 pixels higher, has
        // to take the same colour.
        const Call* line = TextAt(canvas, 225, kRow.t + 27);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text, c.line);
        EXPECT_EQ(line->colour, c.colour);
        EXPECT_EQ(TextAt(canvas, 225, kRow.t + 7)->colour, c.colour);
    }
}

// Kind 0 is told by the file name, and the mixed case of patch.Upd is accepted. For kind 3 the
// name no longer counts, so VIEWER.INI is still content there, and kind 6 gives an empty text even
// for an update file.
TEST(ProgressRowTest, KindLineOfAViewerUpdate) {
    struct Case {
        int kind;
        const char* name;
        const char* text;
    } cases[] = {
        {0, "VIEWER.INI", "\uFF08Setting file\uFF09"},
        {0, "clip.zip", "\uFF08My content\uFF09"},
        {0, "patch.Upd", "\uFF08Update\uFF09"},
        {0, "news.prg", "\uFF08Preset program\uFF09"},
        {3, "VIEWER.INI", "\uFF08My content\uFF09"},
        {4, "x", "\uFF08Preset program\uFF09"},
        {5, "", "\uFF08Panel attribution file\uFF09"},
        {6, "patch.upd", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdaterKindText(c.kind, c.name), c.text) << c.kind << " " << c.name;
    }
}

TEST(ProgressRowTest, RequestedBreakInProgramBoxAndCells) {
    testsupport::TempFolder dir;
    const std::string file = dir.Path() + "/news.prg";
    testsupport::WriteFile(file, "x");
    CHttpPullStandardPlugin pullKind;
    CPanelStatus panel("@v1");
    panel.PullPlugin = &pullKind;
    panel.Interrupt.File = file;
    panel.Interrupt.RequestedName = "News";
    panel.Interrupt.Flags = DIST_FLAG_REQUESTED;
    panel.Interrupt.RequestDate = os::DateTime(2024, 5, 1, 9, 0, 0);
    // These three hours are expected as a delay of 2 hours in the text below, much as 61 minutes
    // become 60 in the delivery row.
    panel.NextAccessTime = kNow.AddSeconds(-3 * 3600);  // late

    // Box and cells share one canvas, so the count of two bitmaps also proves that phase 1 draws
    // no arrow.
    RecordingCanvas c;
    EXPECT_FALSE(PaintProgressBox(c, kRow, VIEWMODE_INTERRUPT, &panel, false).missingAssignment);
    PaintProgressCells(c, kRow, VIEWMODE_INTERRUPT, &panel, kNow, 60);
    const auto bitmaps = BitmapsOf(c);
    ASSERT_EQ(bitmaps.size(), 2u);
    EXPECT_EQ(bitmaps[0].bitmap, BitmapId::ProgramGlyphLight);
    // The glyph is 52 wide and ends 8 before the right edge of the 160 wide box.
    EXPECT_EQ(bitmaps[0].rect, (Rect{100, 90, 152, 133}));
    EXPECT_EQ(bitmaps[1].bitmap, BitmapId::Padlock);
    EXPECT_EQ(bitmaps[1].rect.l, 2);
    EXPECT_EQ(bitmaps[1].rect.t, 89);
    // 18 is the width of the padlock, which moves the name's left edge from 4 to 22. The right
    // edge stays at 150, so the name loses that room.
    const Call* name = TextAt(c, 4 + 18, 92);
    ASSERT_NE(name, nullptr) << "name moved right of the padlock";
    EXPECT_EQ(name->text, "News");
    EXPECT_EQ(name->rect.r, 160 - 4 - 6);
    // The phase cells follow the box here, so the first phase's text starts at 160 + 5. Its second
    // line is 16 lower.
    const Call* label = TextAt(c, 165, 98);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Distributed\uFF08Waiting for access\uFF09\uFF1A");
    EXPECT_EQ(label->colour, kErrorText);
    EXPECT_EQ(TextAt(c, 165, 114)->text, "(It is delayed by 2 hours than schedule)");

    // Selected: the light orange box and the mid grey glyph.
    RecordingCanvas selected;
    PaintProgressBox(selected, kRow, VIEWMODE_INTERRUPT, &panel, true);
    // The box's own fill is the second call, after one call that precedes it.
    EXPECT_EQ(selected.Calls()[1].colour, kProgressBoxSelected);
    EXPECT_EQ(BitmapsOf(selected)[0].bitmap, BitmapId::ProgramGlyph);
}

// The offsets from the phase edges are those of the schedule view, moved right by the 160 wide
// box: edges at 380 and 600 put the arrows at 361 and 581 and the failure sign at 579.
TEST(ProgressRowTest, MarksAndEndTexts) {
    CPanelStatus panel("host");
    panel.Updater.Name = panel.Updater.RequestedName = "patch.upd";
    // No such file exists, and the cells are still painted. The check for a vanished file shows in
    // the result of PaintProgressBox.
    panel.Updater.File = "/gone/patch.upd";
    panel.Updater.EndDate = os::DateTime(2024, 5, 1, 9, 30, 0);
    panel.Updater.Message = "refused";
    struct Case {
        int flags;
        BitmapId mark;
        int x, y;
    } cases[] = {
        {0x05, BitmapId::Arrow, 361, 15},
        {0x0D, BitmapId::Arrow, 581, 15},
        {0x15, BitmapId::FailureSign, 579, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags);
        panel.Updater.Flags = k.flags;
        RecordingCanvas c;
        PaintProgressCells(c, kRow, VIEWMODE_UPDATER, &panel, kNow, 60);
        const auto marks = BitmapsOf(c);
        ASSERT_EQ(marks.size(), 1u) << k.flags;
        EXPECT_EQ(marks[0].bitmap, k.mark);
        EXPECT_EQ(marks[0].rect.l, k.x);
        EXPECT_EQ(marks[0].rect.t, kRow.t + k.y);
    }
    // The panel still carries the flags 0x15 that the loop set last, so this paints the failed
    // state. A case added at the end of the table would change what is tested here.
    RecordingCanvas failed;  // the last case
    PaintProgressCells(failed, kRow, VIEWMODE_UPDATER, &panel, kNow, 60);
    const Call* error = TextAt(failed, 625, kRow.t + 10);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text, "refused");
    EXPECT_EQ(error->colour, kErrorText);
}

TEST(ProgressRowTest, UnsupportedKindsAreCrossedOut) {
    CFullPlugin full;
    CXmlPlugin noTelop;
    // Supports programs but leaves the telop function unset, so one panel can be refused in the
    // telop view and accepted in the interrupt view at the end.
    noTelop.Info.Functions.Program = 1;
    CPanelStatus fullPanel("full"), xmlPanel("xml");
    fullPanel.FullPlugin = &full;
    xmlPanel.XmlPlugin = &noTelop;
    for (CPanelStatus* panel : {&fullPanel, &xmlPanel}) {
        panel->Telop.Flags = 0x0D;  // whatever the section holds
        panel->Telop.RequestedName = "Alert";
        RecordingCanvas c;
        PaintProgressBox(c, kRow, VIEWMODE_TELOP, panel, false);
        PaintProgressCells(c, kRow, VIEWMODE_TELOP, panel, kNow, 60);
        int crosses = 0;
        for (const Call& call : c.Calls()) {
            // The comparison adds 1 for a grey cross line and 0 for any other call, over box and
            // cells together.
            crosses += call.op == Op::Line && call.colour == kCrossGrey;
        }
        EXPECT_EQ(crosses, 3);
        EXPECT_EQ(TextAt(c, 0, 98)->text, "For this function");
        EXPECT_EQ(TextAt(c, 0, 114)->text, "It is not supported");
        // 385 is where the second phase's text would begin, 5 right of its edge at 380.
        EXPECT_EQ(TextAt(c, 385, 98), nullptr) << "no phase text";
    }
    EXPECT_TRUE(ProgressSupported(xmlPanel, VIEWMODE_INTERRUPT));
}

// The answer depends on the section's state: a file that is gone counts as missing for an
// assignment not yet requested, but not for a stop command or a requested one.
TEST(ProgressRowTest, VanishedFileIsReportedButStopCommandsNever) {
    CPanelStatus panel("host");
    panel.Interrupt.File = "/gone/news.prg";
    panel.Interrupt.Name = "news";
    RecordingCanvas c;
    EXPECT_TRUE(PaintProgressBox(c, kRow, VIEWMODE_INTERRUPT, &panel, false).missingAssignment);
    EXPECT_TRUE(c.Calls().empty()) << "the painter stops; the row is painted again";
    EXPECT_EQ(panel.Interrupt.File, "/gone/news.prg") << "painting changes nothing";

    // A command in place of a path, so its absence from the disk means nothing. The canvas is
    // still empty from the refused paint above, which makes the stop glyph bitmap 0.
    panel.Interrupt.File = "%PROGRAM_STOP%";
    EXPECT_FALSE(PaintProgressBox(c, kRow, VIEWMODE_INTERRUPT, &panel, false).missingAssignment);
    EXPECT_EQ(BitmapsOf(c)[0].bitmap, BitmapId::StopGlyph);

    panel.Interrupt.File = "/gone/news.prg";
    panel.Interrupt.Flags = DIST_FLAG_REQUESTED;  // requested: kept as it is
    EXPECT_FALSE(PaintProgressBox(c, kRow, VIEWMODE_INTERRUPT, &panel, false).missingAssignment);

    CPanelStatus empty("host");
    RecordingCanvas e;
    PaintProgressBox(e, kRow, VIEWMODE_TELOP, &empty, false);
    // The ideographic spaces around the words are part of the expected text, so the comparison is
    // exact.
    EXPECT_EQ(e.Texts()[0].text, " \u3000\u3000\u3000 No Schedule\u3000\u3000\u3000");
    ASSERT_EQ(BitmapsOf(e).size(), 1u);
    EXPECT_EQ(BitmapsOf(e)[0].bitmap, BitmapId::BoxTriangle);
    EXPECT_EQ(BitmapsOf(e)[0].rect.l, 143);
    EXPECT_EQ(BitmapsOf(e)[0].rect.t, kRow.t);
}

}  // namespace
}  // namespace timechart
