// The panel information view's cells, its column hit test and click texts.
#include "manager/timechart/core/panelinfo.h"

#include <gtest/gtest.h>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"

namespace timechart {
namespace {

// Checks how a panel's status and item become a PanelInfoRow, how that row is painted, and which
// column and text a click gives. PanelInfoRowOf asks the ViewerInfo passed to it for an address;
// this one knows only "@v1" and answers with a fixed address and time. It counts a lookup before
// it compares the id, so a failed lookup counts too, and the count runs on until a test resets it.
struct OneViewer : ViewerInfo {
    int lookups = 0;
    bool GetIPAddress(const std::string& id, std::array<int, 4>& o, os::DateTime& u) override {
        ++lookups;
        if (id != "@v1") {
            return false;
        }
        o = {192, 168, 0, 5};
        u = os::DateTime(2024, 3, 2, 9, 5, 40);
        return true;
    }
    bool GetNextAccessTime(const std::string&, os::DateTime&, int&) override { return false; }
};

TEST(PanelInfoTest, CellsOfARow) {
    OneViewer viewers;
    CPanelItem item;
    CPanelStatus known("@v1"), unknown("@v2"), byName("host");
    item.PowerControl = 1;
    item.PowerOnTime = os::DateTime(2024, 1, 1, 7, 30, 0);
    item.PowerOffTime = os::DateTime(2024, 1, 1, 22, 0, 0);
    item.Comment2 = "A & B";

    PanelInfoRow row = PanelInfoRowOf(known, item, viewers);
    EXPECT_TRUE(row.reported);
    EXPECT_EQ(row.addressLine, "192.168.0.5 [ 2024/03/02 09:05 Update ]");
    // The hour is padded to two places with a space, so 7:30 takes as many characters as 22:00.
    EXPECT_EQ(row.powerText, "Launch time\u3000 7:30");
    EXPECT_EQ(row.powerEndText, "End time\u300022:00");
    EXPECT_EQ(row.comments[0], "\uFF08None\uFF09");
    EXPECT_EQ(row.comments[1], "A & B");

    row = PanelInfoRowOf(unknown, item, viewers);
    EXPECT_FALSE(row.reported);
    EXPECT_EQ(row.addressLine, "\uFF08Not reported\uFF09");
    // The rows built above have already raised the count, so it restarts here to measure the host
    // name alone.
    viewers.lookups = 0;
    row = PanelInfoRowOf(byName, item, viewers);
    EXPECT_FALSE(row.viewerId);
    EXPECT_EQ(viewers.lookups, 0) << "no lookup for a host name";

    item.PowerControl = 0;
    EXPECT_EQ(PanelInfoRowOf(byName, item, viewers).powerText, "Disabled");
    CXmlPlugin xml;
    // The item's own 0 reads as Disabled; a 0 in the plug-in's dialog settings marks the power
    // cell as not applicable.
    xml.Info.PanelDialog.PowerControl = 0;
    byName.XmlPlugin = &xml;
    EXPECT_TRUE(PanelInfoRowOf(byName, item, viewers).powerNotApplicable);
}

TEST(PanelInfoTest, ColumnsAndClickTexts) {
    // Column 2 covers 0 to 219 and column 6 covers 880 to 1099. The scroll is added to x, so 100
    // with a scroll of 1000 is 1100, past the last column, and gives 0.
    struct Hit {
        int x, scroll, column;
    } hits[] = {{-1, 0, 0},  {0, 0, 2},   {219, 0, 2},  {220, 0, 3},
                {879, 0, 5}, {880, 0, 6}, {1099, 0, 6}, {100, 1000, 0}};
    for (const Hit& h : hits) {
        EXPECT_EQ(HitTestPanelInfoColumn(h.x, h.scroll), h.column) << h.x << "+" << h.scroll;
    }
    CPanelItem item;
    item.PowerControl = 1;
    item.PowerOnTime = os::DateTime(2024, 1, 1, 7, 30, 0);
    item.PowerOffTime = os::DateTime(2024, 1, 1, 22, 0, 0);
    CPanelStatus panel("host");
    EXPECT_EQ(PanelInfoClickText(panel, item, 2), "[IP address or hostname] host");
    EXPECT_EQ(PanelInfoClickText(panel, item, 3),
              "[Power Management] Launch time\u3000 7:30  End time\u300022:00");
    // An empty comment stays empty in the click text, where the row's cell shows a None text.
    EXPECT_EQ(PanelInfoClickText(panel, item, 4), "[Comment #1] ");
    EXPECT_EQ(PanelInfoClickText(panel, item, 0), "");
    CFullPlugin full;
    panel.FullPlugin = &full;
    // A FullPlugin empties the power text even though the item still has PowerControl 1.
    EXPECT_EQ(PanelInfoClickText(panel, item, 3), "[Power Management] ");
}

TEST(PanelInfoTest, RowPainting) {
    OneViewer viewers;
    CPanelItem item;
    CPanelStatus panel("@v1");
    PanelInfoRow info = PanelInfoRowOf(panel, item, viewers);
    RecordingCanvas c;
    DrawItemPanelInfo(c, {0, 40, 1100, 88}, info);
    const auto texts = c.Texts();
    ASSERT_EQ(texts.size(), 6u);  // key, address, power, three comments
    EXPECT_EQ(texts[0].rect, (Rect{0, 50, 219, 85}));
    EXPECT_EQ(texts[0].colour, kPanelInfoViewerKey);
    EXPECT_EQ(texts[1].rect.t, 66);
    EXPECT_EQ(texts[1].colour, kPanelInfoReported);
    EXPECT_EQ(texts[2].text, "Disabled");

    CFullPlugin full;
    panel.FullPlugin = &full;
    RecordingCanvas n;
    DrawItemPanelInfo(n, {0, 40, 1100, 88}, PanelInfoRowOf(panel, item, viewers));
    int diagonals = 0;
    for (const auto& call : n.Calls()) {
        if (call.op == RecordingCanvas::Op::Line) {
            ++diagonals;
            // These are the line's two ends, not a normalised rectangle: it runs from the power
            // cell's top right to its bottom left, so l is greater than r.
            EXPECT_EQ(call.rect, (Rect{439, 40, 220, 85}));
            EXPECT_EQ(call.colour, kNotApplicableLine);
        }
    }
    EXPECT_EQ(diagonals, 1);
    EXPECT_EQ(n.Texts().size(), 5u) << "the power cell stays empty";
}

}  // namespace
}  // namespace timechart
