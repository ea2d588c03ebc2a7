// The status views' watch menus, the selection's watch switches, the
// capture's opening and the capture application's start.
#include "manager/timechart/core/statusactions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "chart_fixture.h"
#include "manager/core/cancels.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/timechart/core/distactions.h"
#include "manager/timechart/core/statuslist.h"
#include "tests/support/scriptedprompt.h"

namespace tctest {
namespace {

// Answers each menu with `choice` and keeps what it showed.
struct RecordingMenus : MenuHost {
    int choice = 0;
    std::vector<MenuItems> shown;
    int TrackMenu(const MenuItems& items) override {
        shown.push_back(items);
        return choice;
    }
};

// Submenu starts share the id kSubmenuBegin, so they can only be told apart by their text. The
// pointer refers into `items` and is valid only until that menu is reassigned; null means that no
// entry matches.
const MenuItem* Find(const MenuItems& items, int id, const char* text = nullptr) {
    for (const MenuItem& i : items) {
        if (i.id == id && (!text || std::string(i.text) == text)) {
            return &i;
        }
    }
    return nullptr;
}

TEST(WatchMenuTest, PreparedFromTheSelection) {
    WatchMenuState s;
    // Both watch bits are set, as when some selected panels have checking on and others off, so
    // both watch entries get a tick. Only the "off" bit is set for capture, so just its disable
    // entry is ticked.
    s.mask = FUNC_AUTOWATCH_ON | FUNC_AUTOWATCH_OFF | FUNC_CAPTURE_OFF;  // a mixed selection
    s.canWatch = true;
    MenuItems menu = WatchMenu(s);
    EXPECT_EQ(menu.front().id, ID_RETRIEVE_STATUS);
    EXPECT_TRUE(Find(menu, ID_AUTOWATCH_ENABLE)->checked);
    EXPECT_TRUE(Find(menu, ID_AUTOWATCH_DISABLE)->checked);
    EXPECT_FALSE(Find(menu, ID_CAPTURE_ENABLE)->checked);
    EXPECT_TRUE(Find(menu, ID_CAPTURE_DISABLE)->checked);
    EXPECT_FALSE(Find(menu, ID_OPEN_THUMBNAIL_IMAGE)->enabled) << "no capture file";
    EXPECT_EQ(menu.back().id, ID_OPEN_THUMBNAIL_IMAGE) << "no cancel entry without a pull wait";
    EXPECT_NE(Find(menu, kSubmenuBegin, "Automatic status checking"), nullptr);
    EXPECT_NE(Find(menu, kSubmenuBegin, "Screen Capture"), nullptr);

    s.canWatch = false;
    s.hasCapture = true;
    // The bit is added to the earlier mask. The pull wait is what makes the cancel entry appear at
    // the end of the menu.
    s.mask |= FUNC_PULL_WAITING;
    menu = WatchMenu(s);
    EXPECT_FALSE(Find(menu, ID_RETRIEVE_STATUS)->enabled);
    EXPECT_FALSE(Find(menu, ID_AUTOWATCH_ENABLE)->enabled);
    EXPECT_TRUE(Find(menu, ID_CAPTURE_ENABLE)->enabled) << "capture stays switchable";
    EXPECT_TRUE(Find(menu, ID_OPEN_THUMBNAIL_IMAGE)->enabled);
    // Without this stop, a menu of fewer than two entries would make size() - 2 wrap around to a
    // huge index.
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[menu.size() - 2].id, 0) << "a separator above the cancel entry";
    EXPECT_STREQ(menu.back().text, "&Cancel the request to Viewer PC ...");

    // The double-click menu is built from the same state but leaves out retrieving the status and
    // opening the capture. It keeps the submenus and, because a pull waits, the cancel entry.
    const MenuItems dbl = WatchDoubleClickMenu(s);
    EXPECT_EQ(dbl.front().id, kSubmenuBegin);
    EXPECT_EQ(Find(dbl, ID_RETRIEVE_STATUS), nullptr);
    EXPECT_EQ(Find(dbl, ID_OPEN_THUMBNAIL_IMAGE), nullptr);
    EXPECT_EQ(dbl.back().id, ID_CANCEL_VIEWER_REQUEST);
    // This one-entry menu writes "viewer" in lower case, unlike the last entry of the full menu
    // above. The comparison is exact, so the two texts must not be merged.
    EXPECT_STREQ(WatchPullCancelMenu().at(0).text, "&Cancel the request to viewer PC ...");
}

// Rows: 0 push, 1 pull, 2 full kind, 3 xml kind with a status function,
// 4 xml kind without any.
class StatusActionsTest : public ChartTest {
protected:
    StatusActionsTest() {
        AddPanels(5);
        MakePull(1);
        Status(2).FullPlugin = &full;
        Status(3).XmlPlugin = &xmlWith;
        Status(4).XmlPlugin = &xmlWithout;
        // The capabilities are looked up by the plugin's address, so each row has to point at the
        // very object that is registered here.
        caps[&xmlWith].PlayingInfo = true;
        caps[&xmlWithout] = XmlPluginCapabilities{};
        main.mode = VIEWMODE_STATUS_THUMBNAIL;
    }
    // A capture of the row in the work folder, held as loaded (the kit is
    // not loaded in tests, so the handle is never drawn or freed).
    std::string Capture(size_t row) {
        const std::string path = doc.WorkFolder() + "/PrintScreen" + std::to_string(row) + ".jpg";
        testsupport::WriteFile(path, "jpeg");
        Status(row).CaptureFile = path;
        Status(row).CaptureImage = 1;
        return path;
    }

    CFullPlugin full;
    CXmlPlugin xmlWith, xmlWithout;
    testsupport::ScriptedPrompt prompt;
    TypeChoosingDialogs dialogs;
    RecordingLauncher launcher;
    RecordingMenus menus;
    // Members are constructed in the order of their declaration, and the later ones are built from
    // the earlier ones: `commands` needs `status`, `dist` needs the cancels, commands and purge,
    // and `actions` needs `dist`. Moving one up would hand over an object that is not constructed
    // yet.
    CDistributionStatus status{doc};
    CDistributionCancels cancels{doc};
    CPanelCommands commands{doc, status};
    marvik::CPurge purge{doc};
    DistributionActions dist{chart, doc, prompt, dialogs, {cancels, commands, purge}, launcher};
    StatusViewActions actions{{chart, doc, prompt, menus, main, window, dist, launcher}};
};

TEST_F(StatusActionsTest, WatchSwitchesReachThePanelsThatTakeThem) {
    Select({0, 1, 2, 3, 4});
    actions.SetAutoWatchOfSelection(true);
    std::vector<int> autoWatch;
    for (size_t r = 0; r < 5; ++r) {
        autoWatch.push_back(Status(r).AutoWatch);
    }
    // The push, the pull and the xml panel with a status function take the switch. The full kind
    // in row 2 and the xml kind without any function in row 4 are skipped even though they are
    // selected.
    EXPECT_EQ(autoWatch, (std::vector<int>{1, 1, 0, 1, 0}));
    // The switch must also reach the disk, so the watch file has to exist in the work folder
    // afterwards.
    EXPECT_EQ(access((doc.WorkFolder() + "/Watch.csv").c_str(), F_OK), 0);
    EXPECT_GE(window.rowRepaints, 1);

    actions.SetCaptureOfSelection(true);
    for (size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(Status(r).CaptureScreen, 1) << "every kind, row " << r;
    }
    Select({1});
    actions.SetAutoWatchOfSelection(false);
    EXPECT_EQ(Status(1).AutoWatch, 0);
    EXPECT_EQ(Status(0).AutoWatch, 1) << "only the selection";
}

TEST_F(StatusActionsTest, MenusByColumnAndTheirCommands) {
    Select({1});
    // The text stands in for what the click showed before the menu opened, so that the emptying of
    // the pane can be seen further down.
    main.panes[kStatusPaneGroup] = "text of the click";
    actions.OnRClickStatusColumn(5);  // "Panel Status": no menu
    actions.OnRClickStatusColumn(3);  // network, nothing waits
    EXPECT_TRUE(menus.shown.empty());

    Status(1).WatchFlags = 1;  // the pull viewer's status request waits
    // This choice stays in force for the next three menus, and each of them posts one cancel
    // message. That gives the three posts counted after the double click.
    menus.choice = ID_CANCEL_VIEWER_REQUEST;
    actions.OnRClickStatusColumn(1);
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].back().id, ID_CANCEL_VIEWER_REQUEST);
    ASSERT_EQ(window.posted.size(), 1u);
    // The command is posted to the window as a message and not carried out inside the menu call.
    EXPECT_EQ(window.posted[0], (std::array<long, 3>{WM_CANCEL_FILE, 0, 0}));
    EXPECT_EQ(main.panes[kStatusPaneGroup], "") << "pane 177 emptied after the menu";

    actions.OnRClickStatusColumn(4);
    ASSERT_EQ(menus.shown.size(), 2u);
    EXPECT_EQ(menus.shown[1].size(), 1u) << "menu 374";

    actions.OnDblClkStatusColumn(2);
    ASSERT_EQ(menus.shown.size(), 3u);
    EXPECT_EQ(menus.shown[2].front().id, kSubmenuBegin);
    EXPECT_EQ(window.posted.size(), 3u);

    menus.choice = ID_CAPTURE_ENABLE;
    // A tile index of -1 means that the click hit no tile. No menu may open, or the pending choice
    // would switch the capture of the selection.
    actions.OnRClickStatusThumbnail(-1);
    EXPECT_EQ(menus.shown.size(), 3u) << "no tile, no menu";
    actions.OnRClickStatusThumbnail(1);
    EXPECT_EQ(Status(1).CaptureScreen, 1);
}

TEST_F(StatusActionsTest, TheStatusListRoutesItsMenusByColumn) {
    struct MenuCalls : IdleActions {
        std::vector<std::pair<int, bool>> calls;
        void StatusListMenu(int column, bool doubleClick) override {
            calls.emplace_back(column, doubleClick);
        }
    } routed;
    chart.SetActions(&routed);
    main.mode = VIEWMODE_STATUS_LIST;
    int x0 = 0, x1 = 0;
    // The range is half-open: x0 is the first pixel of the column and x1 - 1 the last. The right
    // click tests the first edge and the double click the other one.
    ASSERT_TRUE(StatusColumnRange(2, x0, x1));
    chart.OnChartRightClick(ChartPoint{1, x0, x0, 60});
    chart.OnChartDoubleClick(ChartPoint{1, x1 - 1, x1 - 1, 60});
    ASSERT_TRUE(StatusColumnRange(5, x0, x1));
    chart.OnChartRightClick(ChartPoint{0, x0, x0, 60});
    chart.OnChartRightClick(ChartPoint{-1, x0, x0, 60});  // below the rows: nothing
    main.mode = VIEWMODE_STATUS_THUMBNAIL;
    chart.OnChartRightClick(ChartPoint{0, x0, x0, 60});  // the tiles have their own window
    // Five clicks are made and three arrive, each with the column code and whether it was a double
    // click. The row is not passed on.
    EXPECT_EQ(routed.calls, (std::vector<std::pair<int, bool>>{{2, false}, {2, true}, {5, false}}));
    // `routed` is a local of this test while the chart belongs to the fixture and outlives it, so
    // the pointer has to be taken back before the test ends.
    chart.SetActions(nullptr);
}

TEST_F(StatusActionsTest, ThumbnailDoubleClickStartsTheApplicationWithItsArguments) {
    doc.GeneralSettings.ThumbnailApp = "/opt/My Viewer/view";
    doc.GeneralSettings.ThumbnailArgs = "-t %T -h %I 100%%";
    Select({0, 1});
    actions.OnDblClkStatusThumbnail();
    EXPECT_TRUE(launcher.spawned.empty()) << "two selected tiles: nothing";

    Select({0});
    const std::string capture = Capture(0);
    actions.OnDblClkStatusThumbnail();
    Select({1});  // no capture: %T expands to nothing
    actions.OnDblClkStatusThumbnail();
    // Each argument is an element of its own, so the blank in the application's path needs no
    // quoting. A missing capture stays as an empty argument; dropping it would make "-h" look like
    // the value of "-t".
    const std::vector<std::vector<std::string>> expected = {
        {"/opt/My Viewer/view", "-t", capture, "-h", "host00", "100%"},
        {"/opt/My Viewer/view", "-t", "", "-h", "host01", "100%"},
    };
    EXPECT_EQ(launcher.spawned, expected);
    EXPECT_TRUE(prompt.Asked().empty());

    // Row 1 is still selected and has no capture, which is why the message shows two blanks after
    // "-t". The application's path is quoted in the message only.
    launcher.spawnOk = false;
    actions.OnDblClkStatusThumbnail();
    ASSERT_EQ(prompt.AskedIds(), (std::vector<int>{IDS_CANNOT_LAUNCH}));
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "cannot launch the application (\"/opt/My Viewer/view\" -t  -h host01 100%).");
}

TEST_F(StatusActionsTest, TheCaptureOpensOnlyFromTheWorkFolder) {
    Select({0});
    EXPECT_EQ(actions.OpenCaptureImage(true), "") << "no capture loaded";
    const std::string capture = Capture(0);
    // With false the call only reports the path that could be opened, and nothing reaches the
    // launcher. This form serves to decide whether the menu entry is enabled.
    EXPECT_EQ(actions.OpenCaptureImage(false), capture);
    EXPECT_TRUE(launcher.opened.empty());
    actions.OnDblClkStatusThumbnail();  // no application configured
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{capture}));

    // A capture path outside the work folder, or a link inside it.
    const std::string outside = dir.Path() + "/elsewhere.jpg";
    testsupport::WriteFile(outside, "jpeg");
    Status(0).CaptureFile = outside;
    actions.OpenCaptureImage(true);
    const std::string link = doc.WorkFolder() + "/link.jpg";
    // The link's own path lies in the work folder but its target does not. Comparing the path's
    // text alone would let it through, so the place it leads to has to count.
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    Status(0).CaptureFile = link;
    actions.OpenCaptureImage(true);
    // The one opening is that of the double click above; neither the outside path nor the link
    // added another.
    EXPECT_EQ(launcher.opened.size(), 1u);

    Status(0).CaptureFile = doc.WorkFolder() + "/gone.jpg";
    EXPECT_EQ(actions.OpenCaptureImage(false), "") << "a missing file greys the entry";
}

}  // namespace
}  // namespace tctest
