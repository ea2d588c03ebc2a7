// The header scale and the panel cards, drawn on a recording canvas.
#include "manager/timechart/core/painters.h"
#include "manager/core/panelstatus.h"
#include "pluginhost/xmlplugin.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {
namespace {

using Op = RecordingCanvas::Op;

// Paints the daily scale, the hourly scale, a panel card and the header titles, then checks the
// recorded calls for text, colour, flags and rectangle. ChartState carries the dates, hours and
// scale into the scale painters, so it is set up before each paint. The canvas keeps adding calls
// until Clear, which is why a test that paints twice on one canvas clears it in between. This
// helper filters the calls by bitmap in recorded order, so index 0 is the first one painted.
std::vector<RecordingCanvas::Call> Bitmaps(const RecordingCanvas& c, BitmapId id) {
    std::vector<RecordingCanvas::Call> out;
    for (const auto& call : c.Calls()) {
        if (call.op == Op::Bitmap && call.bitmap == id) {
            out.push_back(call);
        }
    }
    return out;
}

TEST(ScalePainterTest, DailyCellsAndTheLightDay) {
    // 2026-05-17 is a Sunday.
    ChartState s(os::DateTime(2026, 5, 17));
    s.SetCurrentDate(os::DateTime(2026, 5, 23));  // a Saturday
    RecordingCanvas c;
    PaintDailyScale(c, s);
    const auto texts = c.Texts();
    ASSERT_EQ(texts.size(), 62u);  // 31 cells, two lines each
    EXPECT_EQ(texts.front().text, "5/17");
    EXPECT_EQ(texts[1].text, "(SUN)");
    EXPECT_EQ(texts[1].colour, (Rgb{235, 104, 119}));
    EXPECT_EQ(texts.back().rect.r, 2020);  // the 31 cells end at 160 + 31 x 60
    // Each cell writes its date and then its weekday, so cell n has its date at index 2 * n. 23
    // May is six days after the range start, hence cell 6.
    EXPECT_EQ(texts[2 * 6].text, "5/23");
    EXPECT_EQ(texts[2 * 6].colour, (Rgb{0, 63, 200}));  // light Saturday
    // 520 is 160 + 6 x 60, and one 60-pixel cell further is 580.
    EXPECT_EQ(texts[2 * 6].rect, (Rect{520, 6, 580, 40}));
    const auto light = Bitmaps(c, BitmapId::LightLeft);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light[0].rect.l, 160 + 6 * 60);
    EXPECT_EQ(Bitmaps(c, BitmapId::DarkLeft).size(), 30u);

    // Outside the range no cell is light; a one-day range has one cell.
    s.SetCurrentDate(os::DateTime(2026, 7, 1));
    // Both ends of the range count, so an end equal to the start leaves one day and its two texts.
    s.SetRangeEnd(s.RangeStart());
    c.Clear();
    PaintDailyScale(c, s);
    EXPECT_EQ(c.Texts().size(), 2u);
    EXPECT_TRUE(Bitmaps(c, BitmapId::LightLeft).empty());
}

TEST(ScalePainterTest, HourCellsAndEndLabel) {
    ChartState s(os::DateTime(2026, 5, 17));
    s.SetScale(3);
    RecordingCanvas c;
    PaintHourlyScale(c, s);
    std::vector<RecordingCanvas::Call> labels;
    for (const auto& t : c.Texts()) {
        // Picks the hour labels by shape: five characters with the colon third, which holds for "
        // 0:00" thanks to its leading space and rules out the date text.
        if (t.text.size() == 5 && t.text[2] == ':') {
            labels.push_back(t);
        }
    }
    // 24 hours plus the closing 24:00 make 25.
    ASSERT_EQ(labels.size(), 25u);
    EXPECT_EQ(labels[0].text, " 0:00");
    EXPECT_EQ(labels[8].text, " 8:00");
    EXPECT_EQ(labels[24].text, "24:00");
    EXPECT_EQ((labels[24].rect.l + labels[24].rect.r) / 2, 1336);  // centred on its tick
    EXPECT_EQ(c.Texts()[0].text, "2026 / 5 / 17");
    EXPECT_EQ(Bitmaps(c, BitmapId::PreviousDay)[0].rect, (Rect{160, 0, 189, 17}));
    EXPECT_EQ(Bitmaps(c, BitmapId::NextDay)[0].rect, (Rect{291, 0, 320, 17}));

    s.startHour = 8;
    s.endHour = 20;
    s.SetScale(5);
    c.Clear();
    PaintHourlyScale(c, s);
    std::vector<int> widths;
    for (const auto& call : c.Calls()) {
        if (call.op == Op::Fill && call.rect.t == 0 && call.rect.l >= 337) {
            widths.push_back(call.rect.Width());
        }
    }
    ASSERT_EQ(widths.size(), 13u);  // 12 hours and the end cell
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(widths[i] == 166 || widths[i] == 167) << widths[i];
    }
    EXPECT_EQ(c.Texts().back().text, "20:00");
}

TEST(CardPainterTest, ColoursByKind) {
    CPanelStatus push, pull;
    CHttpPullStandardPlugin pullKind;
    pull.PullPlugin = &pullKind;
    CXmlPlugin xml;
    xml.Info.Type.BackgroundColour = 0x00336699;  // red 0x99, green 0x66, blue 0x33
    // The low byte is red, so this is expected back as Rgb{255, 0, 0}.
    xml.Info.Type.TextColour = 0x000000FF;
    CPanelStatus typed;
    typed.XmlPlugin = &xml;

    EXPECT_EQ(CardColoursOf(&push, false).card, kCardPush);
    EXPECT_EQ(CardColoursOf(nullptr, false).card, kCardPush);  // no record: a push card
    EXPECT_EQ(CardColoursOf(&pull, false).card, (Rgb{153, 102, 102}));
    EXPECT_EQ(CardColoursOf(&pull, false).text, kWhite);
    EXPECT_EQ(CardColoursOf(&typed, false).card, (Rgb{0x99, 0x66, 0x33}));
    EXPECT_EQ(CardColoursOf(&typed, false).text, (Rgb{255, 0, 0}));
    // With the second argument true, neither of the type's own colours is used, for the card or
    // for the text.
    EXPECT_EQ(CardColoursOf(&typed, true).card, (Rgb{255, 157, 35}));
    EXPECT_EQ(CardColoursOf(&typed, true).text, kBlack);
    typed.PullPlugin = &pullKind;  // the pull colour wins, the type's text stays
    EXPECT_EQ(CardColoursOf(&typed, false).card, kCardPull);
    EXPECT_EQ(CardColoursOf(&typed, false).text, (Rgb{255, 0, 0}));

    RecordingCanvas c;
    PaintPanelCard(c, 96, "A & B", CardColoursOf(&push, false));
    ASSERT_EQ(c.Texts().size(), 1u);
    EXPECT_EQ(c.Texts()[0].text, "A & B");
    // Without such a flag, Windows text drawing takes an ampersand as a mnemonic mark and does not
    // show it as written.
    EXPECT_TRUE(c.Texts()[0].flags & kTextNoPrefix);
    // 96 is the top passed in; the text area is 180 wide and 48 high, so it ends at 144.
    EXPECT_EQ(c.Texts()[0].rect, (Rect{0, 96, 180, 144}));
}

TEST(HeaderTitleTest, TitlesPerMode) {
    struct Case {
        int mode;
        size_t texts;
        const char* first;
        const char* last;
        int lastRight;
    } cases[] = {
        {VIEWMODE_SCHEDULE, 1, "Assigned Schedule", "Assigned Schedule", 160},
        {VIEWMODE_PANEL_SCHEDULE, 2, "Retrieve Schedule", "Status", 158},
        {VIEWMODE_DELIVERY_STATUS, 8, "Phase 1", "Distribution Complete", 878},
        {VIEWMODE_PANEL_INFO, 6, "Viewer ID", "Comment #3", 1100},
        {VIEWMODE_STATUS_LIST, 9, "Status Monitoring Options", "Last retrieval date and time",
         1358},
        {VIEWMODE_INTERRUPT, 7, "Program data to be distributed", "Distribution Complete", 818},
        {VIEWMODE_TELOP, 7, "Scroll message data", "Distribution Complete", 818},
        {VIEWMODE_UPDATER, 7, "System file to be distributed", "Distribution Complete", 818},
        {VIEWMODE_STATUS_THUMBNAIL, 0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        RecordingCanvas canvas;
        PaintHeaderTitles(canvas, c.mode);
        const auto texts = canvas.Texts();
        // A wrong count ends the whole test here, before front and back are called on what may be
        // an empty list.
        ASSERT_EQ(texts.size(), c.texts) << c.mode;
        // The thumbnail mode expects nothing drawn at all, and its null titles must not reach the
        // comparisons below.
        if (c.texts == 0) {
            EXPECT_TRUE(canvas.Calls().empty());
            continue;
        }
        EXPECT_EQ(texts.front().text, c.first) << c.mode;
        EXPECT_EQ(texts.back().text, c.last) << c.mode;
        EXPECT_EQ(texts.back().rect.r, c.lastRight) << c.mode;
        EXPECT_EQ(texts.front().colour, kWhite);
    }
}

TEST(HeaderTitleTest, TwoLineTitleTops) {
    RecordingCanvas canvas;
    PaintHeaderTitles(canvas, VIEWMODE_PANEL_SCHEDULE);
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rect, (Rect{2, 6, 158, 40}));
    // The second title starts 14 pixels below the first, 20 against 6, while both rectangles end
    // at 40.
    EXPECT_EQ(texts[1].rect, (Rect{2, 20, 158, 40}));
    canvas.Clear();
    PaintHeaderTitles(canvas, VIEWMODE_SCHEDULE);
    EXPECT_TRUE(canvas.Texts()[0].flags & kTextVCentre);
}

}  // namespace
}  // namespace tctest
