// The rows both lists share: selection and keys, scrolling, the count and
// group panes, the header's day clicks, the refresh tick and row repaints.
#include "manager/core/panelstatus.h"
#include "tests/manager/timechart/chart_fixture.h"

namespace tctest {
namespace {

TEST(RowModelTest, SelectionByClicksAndKeys) {
    std::vector<CPanelItem> panels(10);
    RowModel rows;
    for (CPanelItem& p : panels) {
        rows.Append(&p);
    }
    rows.Click(3, false, false);
    rows.Click(6, false, true);  // Shift: 3 to 6
    EXPECT_EQ(rows.SelectedRows(), (std::vector<size_t>{3, 4, 5, 6}));
    rows.Click(4, true, false);  // Ctrl toggles
    EXPECT_EQ(rows.SelectedRows(), (std::vector<size_t>{3, 5, 6}));
    rows.Click(-1, false, false);  // below the rows
    EXPECT_EQ(rows.SelectedCount(), 0u);

    rows.Click(2, false, false);
    rows.Navigate(NavKey::Down, false, false, 4);
    EXPECT_EQ(rows.SelectedRows(), std::vector<size_t>{3});
    rows.Navigate(NavKey::PageUp, false, false, 4);  // to the page's first row
    EXPECT_EQ(rows.Focus(), 0);
    rows.Navigate(NavKey::PageDown, false, false, 4);  // to the page's last row
    EXPECT_EQ(rows.Focus(), 3);
    rows.Navigate(NavKey::PageDown, false, false, 4);  // a page further
    EXPECT_EQ(rows.Focus(), 6);
    EXPECT_EQ(rows.TopRow(), 3);
    rows.Navigate(NavKey::End, false, true, 4);  // Shift+End extends
    EXPECT_EQ(rows.SelectedCount(), 4u);
    EXPECT_EQ(rows.TopRow(), 6);
    rows.Navigate(NavKey::Home, false, false, 4);
    EXPECT_EQ(rows.SelectedRows(), std::vector<size_t>{0});
    EXPECT_EQ(rows.TopRow(), 0);
    rows.Navigate(NavKey::Up, false, false, 4);
    EXPECT_EQ(rows.Focus(), 0);

    // The position stays within the rows, the last page full.
    rows.ScrollBy(100, 4);
    EXPECT_EQ(rows.TopRow(), 6);
    rows.ScrollBy(-100, 4);
    EXPECT_EQ(rows.TopRow(), 0);
    rows.SetTopRow(3, 20);  // all rows fit
    EXPECT_EQ(rows.TopRow(), 0);

    // A right click keeps a selection that holds the row.
    rows.Click(1, false, false);
    rows.Click(2, true, false);
    rows.RightClick(2);
    EXPECT_EQ(rows.SelectedCount(), 2u);
    rows.RightClick(5);
    EXPECT_EQ(rows.SelectedRows(), std::vector<size_t>{5});
}

// The main window's fill: the rows of the panels the filter takes, in the
// panels' order, as a row added at the top for each from the last made
// them; nothing selected, the list at its top.
TEST_F(ChartTest, SetPanelRowsKeepsThePanelsOrderAsRowsAddedAtTheTopDid) {
    AddPanels(6);
    std::vector<CPanelItem*> panels;
    for (const auto& item : items) {
        panels.push_back(item.get());
    }
    panels.push_back(panels[2]);  // a panel twice
    const std::vector<std::function<bool(size_t)>> filters{
        [](size_t) { return true; },
        [](size_t i) { return i % 2 == 1; },
        [](size_t i) { return i >= 5; },
        [](size_t) { return false; },
    };
    for (size_t f = 0; f < filters.size(); ++f) {
        auto accepts = [&](CPanelItem* item) {
            const size_t at =
                size_t(std::find(panels.begin(), panels.end(), item) - panels.begin());
            return filters[f](at);
        };
        chart.DeleteAllRows();
        for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
            if (accepts(*it)) {
                chart.AddPanelRow(*it);
            }
        }
        const std::vector<CPanelItem*> oneByOne = chart.Rows().Items();
        chart.Rows().SelectAll();
        chart.Rows().Click(1, false, false);
        chart.Rows().SetTopRow(2, 1);

        chart.SetPanelRows(panels, accepts);
        EXPECT_EQ(chart.Rows().Items(), oneByOne) << "filter " << f;
        EXPECT_EQ(chart.Rows().SelectedCount(), 0u) << "filter " << f;
        EXPECT_EQ(chart.Rows().Focus(), -1) << "filter " << f;
        EXPECT_EQ(chart.Rows().TopRow(), 0) << "filter " << f;
    }
}

TEST_F(ChartTest, ListClicksWriteTheirPanes) {
    AddPanels(12);
    items[4]->GroupPath = "/East/Lobby";
    chart.InitialUpdate();
    chart.OnPanelListLeftDown(4, false, false);
    EXPECT_EQ(main.panes[177], "[Group] /East/Lobby    [Panes name] Panel 04 ( host04 )");
    EXPECT_EQ(main.panes[178], "Number of panels 12 ( Select 1 )");
    chart.OnChartListLeftDown(5, true, false);
    chart.OnChartListLeftDown(6, true, false);
    EXPECT_EQ(main.panes[178], "The number of Panels 12 ( 3 selected )");
    chart.OnPanelListLeftDown(7, true, false);
    chart.OnPanelListLeftDown(7, true, false);
    EXPECT_EQ(main.panes[178], "Number of panels 12 ( Select 3 )");
    // Below the rows: the group pane empties, the counts still come.
    chart.OnChartListLeftDown(-1, true, false);
    EXPECT_EQ(main.panes[177], "");
    EXPECT_EQ(main.panes[178], "The number of Panels 12 ( 3 selected )");
    EXPECT_EQ(timer.starts, 1 + 6);
}

TEST_F(ChartTest, WheelScrollsOneRowExceptThumbnails) {
    AddPanels(12);
    EXPECT_TRUE(chart.OnWheel(true, -120, 5));
    EXPECT_EQ(chart.Rows().TopRow(), 1);
    EXPECT_TRUE(chart.OnWheel(false, 120, 5));
    EXPECT_EQ(chart.Rows().TopRow(), 0);
    EXPECT_TRUE(chart.OnWheel(false, 0, 5));
    EXPECT_EQ(chart.Rows().TopRow(), 0);
    main.mode = VIEWMODE_STATUS_THUMBNAIL;
    EXPECT_FALSE(chart.OnWheel(true, -120, 5));
    EXPECT_EQ(chart.Rows().TopRow(), 0);
}

TEST_F(ChartTest, SelectAllUpdatesButtonsTimerAndCounts) {
    chart.InitialUpdate();
    chart.OnSelectAll();  // empty list
    EXPECT_EQ(main.buttons, 2);
    EXPECT_EQ(timer.starts, 2);
    EXPECT_EQ(main.panes[178], "The number of Panels 0 ( 0 selected )");
    AddPanels(3);
    chart.OnCommand(ID_SELECT_ALL);
    EXPECT_EQ(chart.GetSelectedCount(), 3);
}

TEST_F(ChartTest, HeaderDayClicksMoveTheCurrentDayOnly) {
    AddPanels({{"b", "B"}, {"a", "A"}});
    const os::DateTime start = chart.State().RangeStart();
    chart.OnChartHeaderLeftDown(160 + 2 * 60 + 5, 20, 0);
    EXPECT_EQ(chart.State().CurrentDate(), start.AddDays(2));
    EXPECT_EQ(RowKeys(), (std::vector<std::string>{"b", "a"}));  // not sorted
    EXPECT_EQ(chart.State().sortKey, 1);
    EXPECT_EQ(window.headerRepaints, 1);
    EXPECT_EQ(window.rowRepaints, 0);
    // After the range end: no day, and no column there either.
    chart.OnChartHeaderLeftDown(160 + 31 * 60 + 5, 20, 0);
    EXPECT_EQ(chart.State().CurrentDate(), start.AddDays(2));
    // A double click opens the day hourly.
    chart.OnChartHeaderDoubleClick(160 + 3 * 60, 20, 0);
    ASSERT_EQ(main.hourlyDays.size(), 1u);
    EXPECT_EQ(main.hourlyDays[0], start.AddDays(3));
    EXPECT_EQ(chart.State().CurrentDate(), start.AddDays(3));

    // Hourly: the arrows move the day, the date box swallows the click, a
    // double click on the hours goes back to daily.
    chart.SetScale(3);
    chart.OnChartHeaderLeftDown(170, 5, 0);
    chart.OnChartHeaderLeftDown(300, 5, 0);
    chart.OnChartHeaderLeftDown(200, 5, 0);
    EXPECT_EQ(main.previousDay, 1);
    EXPECT_EQ(main.nextDay, 1);
    EXPECT_EQ(chart.State().sortKey, 1);
    chart.OnChartHeaderLeftDown(200, 25, 0);  // below the arrows: key 3
    EXPECT_EQ(chart.State().sortKey, 3);
    chart.OnChartHeaderDoubleClick(319, 25, 0);
    EXPECT_EQ(main.scaleDaily, 0);
    chart.OnChartHeaderDoubleClick(320, 25, 0);
    EXPECT_EQ(main.scaleDaily, 1);
    // Other modes: no double-click action.
    main.mode = VIEWMODE_DELIVERY_STATUS;
    chart.OnChartHeaderDoubleClick(400, 25, 0);
    EXPECT_EQ(main.scaleDaily, 1);
}

TEST_F(ChartTest, RefreshTickRepaintsOnlyWithPullPanels) {
    AddPanels(3);
    EXPECT_FALSE(chart.OnTimer(kRefreshTimerId));
    EXPECT_EQ(window.rowRepaints, 0);
    MakePull(2);
    EXPECT_FALSE(chart.OnTimer(1234));
    EXPECT_TRUE(chart.OnTimer(kRefreshTimerId));
    EXPECT_EQ(window.rowRepaints, 1);
}

TEST_F(ChartTest, RedrawPanelRowFindsTheRowOfTheRecord) {
    AddPanels(3);
    CPanelStatus* third = &Status(2);
    doc.Chart().RedrawPanelRow(nullptr);
    doc.Chart().RedrawPanelRow(third);
    EXPECT_EQ(window.rows, std::vector<size_t>{2});
    CPanelStatus stranger("elsewhere");
    chart.RedrawPanelRow(&stranger);
    chart.DeleteAllRows();
    chart.RedrawPanelRow(third);
    EXPECT_EQ(window.rows, std::vector<size_t>{2});
}

TEST_F(ChartTest, RowWithoutStatusRecordSortsAndCountsSafely) {
    AddPanels({{"a", "A"}});
    auto orphan = std::make_unique<CPanelItem>();
    orphan->HostKey = "ghost";
    orphan->Name = "Ghost";
    chart.AddPanelRow(orphan.get());
    chart.AddPanelRow(nullptr);
    chart.Rows().SelectAll();
    EXPECT_EQ(chart.GetEnabledFunctions(), FUNC_ASSIGN | FUNC_AUTOWATCH_OFF | FUNC_CAPTURE_OFF);
    for (int key : {1, 2, 3, 8, 9, 12, 16, 35}) {
        chart.State().sortKey = key;
        chart.SortRows();
    }
    EXPECT_EQ(chart.Rows().Count(), 3u);
    chart.DeleteAllRows();
}

}  // namespace
}  // namespace tctest
