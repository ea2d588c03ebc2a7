// Row order: the header's toggle and sub-key cycles and the comparison of
// every kind of key.
#include <random>
#include <set>

#include "manager/core/panelstatus.h"
#include "manager/timechart/core/sorting.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {
namespace {

// The two panels named "Same" show that a descending sort mirrors the whole order, ties included.
// Ascending puts a before c by key, so descending must put c before a; reversing only the name
// comparison would leave a in front.
TEST_F(ChartTest, SecondClickGivesExactlyTheReverseOrder) {
    AddPanels({{"c", "Same"}, {"a", "Same"}, {"d", "Beta"}, {"b", "Alpha"}});
    chart.OnPanelHeaderClick();  // key 1 was current: descending
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"c", "a", "d", "b"}));
    chart.OnPanelHeaderClick();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"b", "d", "a", "c"}));

    // Mode 1's box column: the assigned schedule's name, reversed text order.
    main.mode = VIEWMODE_SCHEDULE;
    StatusOf("a").Schedule.Name = "Morning";
    StatusOf("c").Schedule.Name = "Morning";
    StatusOf("d").Schedule.Name = "Evening";
    // x = 10 falls in the box column, which in this mode and the daily scale ends at 159, so the
    // click selects key 2. Since key 1 was current, the new key starts ascending.
    chart.OnChartHeaderLeftDown(10, 25, 0);
    EXPECT_EQ(chart.State().sortKey, 2);
    const std::vector<std::string> ascending = RowKeys();
    // With the text order reversed, "Morning" comes before "Evening" even when ascending, and b,
    // which has no schedule name, comes last. The tie between a and c is again settled in favour
    // of a.
    EXPECT_EQ(ascending, (std::vector<std::string>{"a", "c", "d", "b"}));
    chart.OnChartHeaderLeftDown(10, 25, 0);
    std::vector<std::string> reversed(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(RowKeys(), reversed);
}

TEST_F(ChartTest, SortKeepsSelectionWithItsPanels) {
    AddPanels({{"b", "B"}, {"a", "A"}});
    // Row 0 is still b here because the rows keep the order of adding until SortRows runs. The
    // selection has to follow b to row 1 instead of staying at index 0.
    Select({0});
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(chart.Rows().SelectedRows(), std::vector<size_t>{1});
    EXPECT_GT(window.rowRepaints, 0);
}

TEST(SortHeaderTest, ColumnsAndCycles) {
    // A key of 0 means that no sortable column lies at x, and a sub of 0 means that the column has
    // no sub-keys of its own.
    struct Case {
        int mode, scale, x, key, sub;
    };
    // The pairs around an edge fix the column widths: 159 is the last pixel of the daily schedule
    // column and 160 is already outside, while the hourly scale still has a column at 319. The
    // thumbnail mode has no column at x = 10.
    const Case cases[] = {
        {VIEWMODE_SCHEDULE, SCALE_DAILY, 159, 2, 0},
        {VIEWMODE_SCHEDULE, SCALE_DAILY, 160, 0, 0},
        {VIEWMODE_SCHEDULE, SCALE_HOURLY, 319, 3, 0},
        {VIEWMODE_PANEL_SCHEDULE, SCALE_HOURLY, 200, 9, 0},
        {VIEWMODE_PANEL_SCHEDULE, SCALE_DAILY, 0, 8, 0},
        {VIEWMODE_DELIVERY_STATUS, SCALE_DAILY, 879, 7, 0},
        {VIEWMODE_DELIVERY_STATUS, SCALE_DAILY, 880, 0, 0},
        {VIEWMODE_PANEL_INFO, SCALE_DAILY, 0, 16, 36},
        {VIEWMODE_PANEL_INFO, SCALE_DAILY, 300, 17, 48},
        {VIEWMODE_STATUS_LIST, SCALE_DAILY, 500, 13, 43},
        {VIEWMODE_STATUS_LIST, SCALE_DAILY, 1100, 35, 48},
        {VIEWMODE_STATUS_LIST, SCALE_DAILY, 1359, 34, 0},
        {VIEWMODE_STATUS_THUMBNAIL, SCALE_DAILY, 10, 0, 0},
        {VIEWMODE_INTERRUPT, SCALE_DAILY, 400, 24, 0},
        {VIEWMODE_UPDATER, SCALE_DAILY, 819, 33, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 proves that HeaderColumnAt writes both outputs on a miss too, since the
        // expected value there is 0.
        int key = -1, sub = -1;
        const bool hit = HeaderColumnAt(c.mode, c.scale, c.x, key, sub);
        EXPECT_EQ(hit, c.key != 0) << c.mode << " " << c.x;
        EXPECT_EQ(key, c.key) << c.mode << " " << c.x;
        EXPECT_EQ(sub, c.sub) << c.mode << " " << c.x;
    }

    // "Panel Status": 43 up, 43 down, 44 up, 44 down, 45 up, 45 down, 43 up.
    ChartState s;
    const int expected[][2] = {{43, 0}, {43, 1}, {44, 0}, {44, 1}, {45, 0}, {45, 1}, {43, 0}};
    for (const auto& e : expected) {
        // Each call passes the same key and first sub-key, so the position in the cycle comes from
        // the state alone. The first call makes 13 current, and the seventh wraps from 45
        // descending back to 43 ascending.
        ApplyColumnClick(s, 13, 43);
        EXPECT_EQ(s.sortKey, 13);
        EXPECT_EQ(s.sortSubKey, e[0]);
        EXPECT_EQ(s.sortDescending, e[1]);
    }
    // Another column: its key ascending with its first sub-key; a column
    // without sub-keys keeps the sub-key.
    ApplyColumnClick(s, 35, 48);
    EXPECT_EQ((std::array<int, 3>{s.sortKey, s.sortSubKey, s.sortDescending}),
              (std::array<int, 3>{35, 48, 0}));
    // The 48 left behind by column 35 survives, because a sub-key of 0 means "leave it alone" and
    // is not stored.
    ApplyColumnClick(s, 14, 0);
    EXPECT_EQ((std::array<int, 3>{s.sortKey, s.sortSubKey, s.sortDescending}),
              (std::array<int, 3>{14, 48, 0}));
    // The panel-name header after a chart column: ascending again.
    s.sortDescending = 1;
    // Key 1 is not current here, so the click resets the direction. With key 1 already current the
    // same click would toggle it, as the first test of the file relies on.
    ApplyPanelHeaderClick(s);
    EXPECT_EQ(s.sortKey, 1);
    EXPECT_EQ(s.sortDescending, 0);
}

TEST_F(ChartTest, NumbersInTextsCompareByValue) {
    AddPanels({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    chart.State().sortKey = 35;
    chart.State().sortSubKey = 48;
    // Status(row) goes by row position and StatusOf(key) by panel. Row 0 is a only until the first
    // SortRows, which is why the later part of this test switches to StatusOf.
    Status(0).CpuUsage = "9.5%";
    Status(1).CpuUsage = "10%";
    Status(2).CpuUsage = "n/a";
    chart.SortRows();
    // Ascending for this sub-key means the highest usage first. Compared as text, "9.5%" would
    // rank above "10%", so this order needs the numbers; the text without a number goes last.
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"b", "a", "c"}));

    chart.State().sortSubKey = 49;
    // As text "99MB" would rank above "100MB". The two equal free sizes are decided by the total,
    // the larger one first, so 600MB puts c before b.
    StatusOf("a").DataFolderFree = "99MB";
    StatusOf("b").DataFolderFree = "100MB";
    StatusOf("c").DataFolderFree = "100MB";
    StatusOf("b").DataFolderTotal = "500MB";
    StatusOf("c").DataFolderTotal = "600MB";
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"c", "b", "a"}));

    // Usage is compared in whole hundredths of a percent, so these two differ only below the
    // resolution and count as equal. The percent sign is optional, and a text without digits gives
    // 0 instead of an error.
    EXPECT_EQ(CpuHundredths("12.345%"), CpuHundredths("12.349%"));
    EXPECT_EQ(CpuHundredths("12.35"), 1235);
    EXPECT_EQ(CpuHundredths("%"), 0);
    EXPECT_EQ(SizeValue("2048MB"), 2048);
    EXPECT_EQ(SizeValue("MB"), 0);
}

TEST_F(ChartTest, NetworkAcknowledgmentPutsPullPanelsFirst) {
    AddPanels({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}});
    MakePull(2);
    MakePull(3);
    // The panels that do not pull: a checked one before an unchecked one.
    Status(1).LastWatchDate = os::DateTime(2026, 5, 1, 10, 0, 0);
    Status(1).WatchState = COMMAND_STATE_FAILED;
    // Among the pull panels the earlier next access comes first, so d with 1 May precedes c with 3
    // May, although c was added first.
    Status(2).NextAccessTime = os::DateTime(2026, 5, 3);
    Status(3).NextAccessTime = os::DateTime(2026, 5, 1);
    chart.State().sortKey = 12;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"d", "c", "b", "a"}));
    chart.State().sortDescending = 1;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(ChartTest, KeyTwelveSortOfCraftedTimesStaysInBounds) {
    // Next access times a few hours apart make "equal within a day" chains
    // that are not transitive; the sort must still finish cleanly.
    std::vector<std::pair<std::string, std::string>> panels;
    for (int i = 0; i < 1000; ++i) {
        panels.emplace_back("@v" + std::to_string(i), "P");
    }
    AddPanels(panels);
    std::mt19937 random(7);
    for (size_t row = 0; row < chart.Rows().Count(); ++row) {
        MakePull(row);
        // The times are multiples of 5 hours from 0 to 195. For example 0, 20 and 40 hours: the
        // first two and the last two are less than a day apart, but the outer two are not. Handing
        // such a comparison straight to std::sort is undefined behaviour and may read past the
        // range.
        Status(row).NextAccessTime =
            os::DateTime(2026, 5, 1).AddSeconds(int64_t(random() % 40) * 5 * 3600);
    }
    chart.State().sortKey = 12;
    chart.SortRows();
    EXPECT_EQ(chart.Rows().Count(), 1000u);
    std::set<std::string> keys;
    for (const std::string& k : RowKeys()) {
        keys.insert(k);
    }
    // The row count alone would miss a panel that was duplicated over another one. A thousand
    // distinct keys show that the sort only moved rows.
    EXPECT_EQ(keys.size(), 1000u);
}

TEST_F(ChartTest, SortTextsAndDates) {
    AddPanels({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    // Mode 2 phases: later first, unset last.
    Status(0).Schedule.RequestDate = os::DateTime(2026, 5, 1);
    Status(2).Schedule.RequestDate = os::DateTime(2026, 5, 2);
    chart.State().sortKey = 4;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"c", "a", "b"}));
    // Power management: enabled first, then the earlier launch time.
    items[0]->PowerControl = 1;
    // The items keep their order of adding while the rows have already been re-sorted, so items[0]
    // is still panel a. Its 9:00 launch puts it after b with 7:00, and c without power management
    // comes last.
    items[0]->PowerOnTime = os::DateTime(2026, 1, 1, 9, 0, 0);
    items[1]->PowerControl = 1;
    items[1]->PowerOnTime = os::DateTime(2026, 1, 1, 7, 0, 0);
    chart.State().sortKey = 17;
    chart.State().sortSubKey = 48;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"b", "a", "c"}));
    // File versions: reversed text order, so the higher version and a
    // reported one before an unreported one.
    StatusOf("a").FileVersion = "4.9.0.0";
    StatusOf("c").FileVersion = "5.2.0.1";
    chart.State().sortKey = 15;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"c", "a", "b"}));
    // An unknown key sorts by panel name.
    chart.State().sortKey = 23;
    chart.SortRows();
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ChartTest, AddressTextsFromTheViewerDatabase) {
    AddPanels({{"@known", "K"}, {"@unknown", "U"}, {"10.0.0.9", "P"}});
    viewers.known["@known"] = {{10, 2, 30, 4}, os::DateTime(2026, 5, 1, 8, 9, 10)};
    main.mode = VIEWMODE_PANEL_INFO;
    chart.OnChartHeaderLeftDown(5, 20, 0);  // first column: key 16, sub-key 36
    // Each part is padded to three digits so that plain text order equals numeric order; unpadded,
    // "10" would sort before "2".
    EXPECT_EQ(StatusOf("@known").SortAddressText, "010.002.030.004");
    EXPECT_EQ(StatusOf("@known").SortUpdateText, "2026-05-01 08:09:10");
    EXPECT_EQ(StatusOf("@unknown").SortAddressText, "");
    // A panel that does not pull gets a text above any real address, which keeps it behind the
    // viewers, while an unknown viewer's empty text sorts first.
    EXPECT_EQ(StatusOf("10.0.0.9").SortAddressText, "999.999.999.999");
    // Only the two viewers are looked up; the panel with a plain address costs no query.
    EXPECT_EQ(viewers.lookups, 2);
    // Sub-key 37: unknown viewers first, panels that do not pull last.
    chart.OnChartHeaderLeftDown(5, 20, 0);
    // The first of these two clicks turns sub-key 36 descending, and the second moves on to 37
    // ascending.
    chart.OnChartHeaderLeftDown(5, 20, 0);
    EXPECT_EQ(chart.State().sortSubKey, 37);
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"@unknown", "@known", "10.0.0.9"}));
}

TEST_F(ChartTest, NoViewerDatabaseGivesEmptyTexts) {
    AddPanels({{"@v1", "V"}});
    // No database was created at this path. The refresh has to treat that like an unknown viewer
    // and leave the text empty.
    SqliteViewerInfo missing(ops.ViewerInfoDbPath());
    RefreshAddressTexts(ops, missing);
    EXPECT_EQ(Status(0).SortAddressText, "");
}

}  // namespace
}  // namespace tctest
