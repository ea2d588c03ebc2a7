// The status monitoring list: the cells of a row on a recording canvas, the
// column hit test and what a click on each column shows or opens.
#include "manager/timechart/core/statuslist.h"

#include <gtest/gtest.h>

#include "manager/core/panelstatus.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"
#include "tests/support/testsupport.h"

namespace timechart {
namespace {

using Op = RecordingCanvas::Op;
using Call = RecordingCanvas::Call;

// The row starts at x = 0, so a drawn x can go straight into HitTestStatusColumn. Its width of
// 1370 reaches ten pixels past the last column, which ends at 1359.
constexpr Rect kRow{0, 40, 1370, 88};
// A fixed clock keeps the overdue limit for pull viewers independent of the time of the run.
const os::DateTime kNow(2024, 5, 1, 12, 0, 0);

// The not-applicable diagonals of a painted row, by the cell they lie in.
std::vector<int> CrossedColumns(const RecordingCanvas& c) {
    // Only the diagonal that runs from the top right to the bottom left is counted, so a cell
    // crossed by both diagonals gives one code. The line's right value is then its left end, which
    // lies inside the cell and serves for the hit test. The codes come in drawing order.
    std::vector<int> codes;
    for (const Call& call : c.Calls()) {
        if (call.op == Op::Line && call.colour == kStatusDim && call.rect.t < call.rect.b &&
            call.rect.l > call.rect.r) {
            codes.push_back(HitTestStatusColumn(call.rect.r));
        }
    }
    return codes;
}

// The background of a cell: the fill of its inner rectangle.
Rgb Background(const RecordingCanvas& c, int code) {
    // The first fill with exactly this rectangle wins: one pixel short of the column's end and
    // three short of the row's bottom. Because of that, each painting in these tests gets a new
    // canvas; on a reused one the colour of the earlier painting would be found.
    int x0 = 0, x1 = 0;
    StatusColumnRange(code, x0, x1);
    for (const Call& call : c.Calls()) {
        if (call.op == Op::Fill && call.rect == Rect{x0, kRow.t, x1 - 1, kRow.b - 3}) {
            return call.colour;
        }
    }
    // The function returns a value, so an ASSERT macro cannot be used in it. The failure is
    // recorded, and the caller goes on with a default colour.
    ADD_FAILURE() << "no background in column " << code;
    return {};
}

// A text belongs to the column that holds its left edge, even if it runs over into the next one.
// The order of drawing is kept, so the expected lists read line by line.
std::vector<std::string> TextsIn(const RecordingCanvas& c, int code) {
    int x0 = 0, x1 = 0;
    StatusColumnRange(code, x0, x1);
    std::vector<std::string> out;
    for (const Call& call : c.Texts()) {
        if (call.rect.l >= x0 && call.rect.l < x1) {
            out.push_back(call.text);
        }
    }
    return out;
}

TEST(StatusListTest, ColumnCodesAtTheirEdges) {
    // The codes do not rise with x: column 9 (1020 to 1199) lies left of column 8 (1200 to 1359).
    // A negative x gives code 1, and everything from 1360 on gives 0, which means no column.
    const int cases[][2] = {{-1, 1},   {0, 2},    {159, 2},  {160, 3},  {439, 4},
                            {440, 5},  {799, 6},  {800, 7},  {1019, 7}, {1020, 9},
                            {1199, 9}, {1200, 8}, {1359, 8}, {1360, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(HitTestStatusColumn(c[0]), c[1]) << c[0];
    }
}

TEST(StatusListTest, NotApplicableCellsByKind) {
    StatusListSettings settings;
    CFullPlugin full;
    CPanelStatus fullPanel("full");
    fullPanel.FullPlugin = &full;
    RecordingCanvas c;
    DrawItemStatusList(c, kRow, &fullPanel, settings, false, kNow);
    // All eight columns are crossed for the full kind, and no text is drawn in any of them. The
    // codes end in 9, 8 because that is their order on the screen.
    EXPECT_EQ(CrossedColumns(c), (std::vector<int>{2, 3, 4, 5, 6, 7, 9, 8}));
    EXPECT_EQ(Background(c, 2), kStatusOption) << "the options cell keeps its colour";
    EXPECT_TRUE(c.Texts().empty());

    CXmlPlugin onlyStatus;
    // One status function is enough to keep columns 2 to 5 for the xml kind. The remaining four
    // stay crossed.
    onlyStatus.Info.Functions.PanelStatus = 1;
    CPanelStatus xml("xml");
    xml.XmlPlugin = &onlyStatus;
    RecordingCanvas x;
    DrawItemStatusList(x, kRow, &xml, settings, false, kNow);
    EXPECT_EQ(CrossedColumns(x), (std::vector<int>{6, 7, 9, 8}));

    CHttpPullStandardPlugin pullKind;
    CPanelStatus pull("@v1");
    pull.PullPlugin = &pullKind;
    RecordingCanvas p;
    // The row is painted as selected this time, which changes the colour of the options cell. A
    // pull panel has no crossed cell.
    DrawItemStatusList(p, kRow, &pull, settings, true, kNow);
    EXPECT_TRUE(CrossedColumns(p).empty());
    EXPECT_EQ(Background(p, 2), kStatusOptionSelected);
}

TEST(StatusListTest, BackgroundsAndTextsOfAnsweringPanel) {
    StatusListSettings settings;
    settings.retrievePanelStatus = 1;
    settings.retrievePcInfo = 1;
    CPanelStatus panel("host");
    // The date and the valid flag work together: a date with a valid result reads "Response", and
    // the same date with the flag cleared reads "No response" in the second half.
    panel.LastWatchDate = os::DateTime(2024, 5, 1, 11, 0, 0);
    panel.WatchResultValid = 1;
    panel.PanelModel = "LCD-42";
    panel.PanelPower = "2";
    panel.PanelInput = "HDMI";
    panel.PanelSignal = "1080p";
    panel.PanelCount = 3;
    panel.CpuUsage = "12%";
    panel.DataFolderFree = "20GB";
    panel.FileVersion = "5.2.0.1";
    RecordingCanvas c;
    DrawItemStatusList(c, kRow, &panel, settings, false, kNow);
    EXPECT_EQ(Background(c, 4), kStatusGood);
    EXPECT_EQ(TextsIn(c, 4), (std::vector<std::string>{"Response"}));
    EXPECT_EQ(Background(c, 5), kStatusGood);
    // The power code "2" is shown as OFF, the signal follows the input in brackets, and the
    // monitor count gets a line only when it is above one.
    EXPECT_EQ(TextsIn(c, 5),
              (std::vector<std::string>{"Model Name : LCD-42 / Power : OFF",
                                        "Input source : HDMI(1080p)", "x 3 panel(s)"}));
    EXPECT_EQ(Background(c, 6), kStatusWaiting) << "no program reported";
    EXPECT_EQ(TextsIn(c, 6), (std::vector<std::string>{"Unknown"}));
    EXPECT_EQ(Background(c, 7), kStatusGood);
    EXPECT_EQ(TextsIn(c, 7), (std::vector<std::string>{"5.2.0.1"}));
    EXPECT_EQ(TextsIn(c, 9), (std::vector<std::string>{"CPU Usage :12%", "HDD(DATA) : 20GB Free"}));
    EXPECT_EQ(Background(c, 8), kStatusOff) << "no system files retrieved";

    panel.WatchResultValid = 0;
    panel.PanelCount = 1;
    panel.PanelModel = "UNKNOWN";
    panel.PanelStatusError = "lamp";
    // The CPU usage and the file version from above are still stored. A switched-off setting has
    // to hide them behind its own text instead of showing old values.
    settings.retrievePcInfo = 0;
    settings.retrieveFileVersion = 0;
    RecordingCanvas n;
    DrawItemStatusList(n, kRow, &panel, settings, false, kNow);
    EXPECT_EQ(Background(n, 4), kStatusBad);
    EXPECT_EQ(TextsIn(n, 4), (std::vector<std::string>{"No response"}));
    // Power and input are still stored as well, yet the cell shrinks to a single placeholder for
    // these values, and the count line is gone with PanelCount at 1.
    EXPECT_EQ(TextsIn(n, 5), (std::vector<std::string>{"----"})) << "no count for one monitor";
    EXPECT_EQ(Background(n, 9), kStatusOff);
    EXPECT_EQ(TextsIn(n, 9), (std::vector<std::string>{"It is not set to retrieve"}));
    EXPECT_EQ(Background(n, 7), kStatusOff);
    EXPECT_EQ(TextsIn(n, 7), (std::vector<std::string>{"It is not set to retrieve"}));

    // Asked for but not (yet) reported.
    settings.retrieveFileVersion = 1;
    panel.WatchResultValid = 1;
    // With the setting on and no version stored, the cell says "Unknown" in the waiting colour.
    // That is distinct from the off state just tested.
    panel.FileVersion.clear();
    RecordingCanvas u;
    DrawItemStatusList(u, kRow, &panel, settings, false, kNow);
    EXPECT_EQ(Background(u, 7), kStatusWaiting);
    EXPECT_EQ(TextsIn(u, 7), (std::vector<std::string>{"Unknown"}));
}

TEST(StatusListTest, AcknowledgmentOfRunningAndWaitingRequests) {
    StatusListSettings settings;
    CPanelStatus push("host");
    // For a panel that does not pull, a running request has no access to wait for. The cell says
    // "Unknown" before the first check and "-" once a date exists.
    push.WatchState = COMMAND_STATE_RUNNING;
    RecordingCanvas first;
    DrawItemStatusList(first, kRow, &push, settings, false, kNow);
    EXPECT_EQ(TextsIn(first, 4), (std::vector<std::string>{"Unknown"})) << "no time yet";
    push.LastWatchDate = os::DateTime(2024, 5, 1, 11, 0, 0);
    RecordingCanvas again;
    DrawItemStatusList(again, kRow, &push, settings, false, kNow);
    EXPECT_EQ(TextsIn(again, 4), (std::vector<std::string>{"-"}));
    EXPECT_EQ(Background(again, 4), kStatusPlain);

    CHttpPullStandardPlugin pullKind;
    CPanelStatus pull("@v1");
    pull.PullPlugin = &pullKind;
    pull.WatchState = COMMAND_STATE_RUNNING;
    // The limit for an overdue viewer is one hour and includes the full hour: with noon as the
    // present, 11:00 is drawn in the error colour and 11:01 is not. A viewer without a known next
    // access is not overdue.
    struct Case {
        os::DateTime next;
        Rgb colour;
    } cases[] = {
        {kNow.AddSeconds(-60 * 60), kStatusError},
        {kNow.AddSeconds(-59 * 60), kStatusText},
        {os::DateTime::NoDate(), kStatusText},
    };
    for (const Case& k : cases) {
        pull.NextAccessTime = k.next;
        RecordingCanvas c;
        DrawItemStatusList(c, kRow, &pull, settings, false, kNow);
        // The whole row is searched, not just one cell, so the count of one also shows that the
        // waiting text is not repeated in another column.
        int waiting = 0;
        for (const Call& t : c.Texts()) {
            if (t.text == "(Waiting for access)") {
                ++waiting;
                EXPECT_EQ(t.colour, k.colour) << k.next.Minute();
            }
        }
        EXPECT_EQ(waiting, 1) << "the acknowledgment cell waits";
    }
}

TEST(StatusListTest, ClickTextsAndPopups) {
    StatusListSettings s;
    CFullPlugin full;
    CPanelStatus fullPanel("full");
    fullPanel.FullPlugin = &full;
    fullPanel.FileVersion = "5.2.0.1";
    // For a cell that does not apply, the click gives just the title and a blank. The version
    // stored in this panel must not show up.
    EXPECT_EQ(StatusListClick(fullPanel, 2, s, kNow).status, "[Status Monitoring Options] ");
    EXPECT_EQ(StatusListClick(fullPanel, 7, s, kNow).status, "[File version] ");

    CPanelStatus push("host");
    push.WatchState = COMMAND_STATE_FAILED;
    push.WatchName = "Status Check";
    push.WatchMessage = "timeout";
    StatusClick click = StatusListClick(push, 3, s, kNow);
    // The separator after "Monitoring" and "Control" is the full-width colon U+FF1A, not the ASCII
    // one. Two blanks precede the bracketed message and four separate the two parts.
    const std::string value =
        "Monitoring\uFF1A"
        "Communication Error - Status Check  (timeout)    Control\uFF1A-";
    EXPECT_EQ(click.status, "[Network communication status] " + value);
    EXPECT_EQ(click.popup, StatusClick::Window::Message);
    // The window gets the value without the column's title, while the status line carries both.
    EXPECT_EQ(click.popupBody, value);
    // State 0 with a date counts as completed. The stored "timeout" is no longer shown, the window
    // stays closed, and month, day and hour are written without leading zeros.
    push.WatchState = 0;
    push.LastWatchDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    click = StatusListClick(push, 3, s, kNow);
    EXPECT_EQ(click.popup, StatusClick::Window::None);
    EXPECT_EQ(click.status,
              "[Network communication status] Monitoring\uFF1A"
              "Communication completed - Status Check  2024/5/1 9:05    "
              "Control\uFF1A-");
    EXPECT_EQ(StatusListClick(push, 4, s, kNow).popup, StatusClick::Window::None);

    EXPECT_EQ(StatusListClick(push, 7, s, kNow).status, "[File version] Unknown");
    push.FileVersion = "5.2.0.1";
    click = StatusListClick(push, 7, s, kNow);
    EXPECT_EQ(click.status, "[File version] 5.2.0.1");
    EXPECT_EQ(click.popup, StatusClick::Window::None);
    s.retrieveFileVersion = 0;
    // The same full panel gave an empty text above. The setting is therefore tested before the
    // panel's kind, and both panels now get the same answer.
    for (const CPanelStatus* p : {&push, &fullPanel}) {
        EXPECT_EQ(StatusListClick(*p, 7, s, kNow).status,
                  "[File version] It is not set to retrieve")
            << "for every panel while off";
    }
    s.retrieveFileVersion = 1;

    CHttpPullStandardPlugin pullKind;
    CPanelStatus pull("@v1");
    pull.PullPlugin = &pullKind;
    // Only the control request is running, and that alone is enough for the waiting text. The next
    // access was never set, hence "Unknown".
    pull.ControlState = COMMAND_STATE_RUNNING;
    click = StatusListClick(pull, 4, s, kNow);
    EXPECT_EQ(click.popup, StatusClick::Window::Message);
    EXPECT_EQ(click.popupBody, "[Next access date time from Viewer PC] Unknown");
    EXPECT_EQ(click.status, "[Network acknowledgment] (Waiting for access) " + click.popupBody);

    s.retrievePanelStatus = 1;
    push.PanelModel = "LCD";
    // The detail text decides whether a window opens, and it is passed on unchanged with its line
    // breaks. Once it is cleared the same click fills only the status line.
    push.PanelStatusText = "Monitor 1 ...\r\nMonitor 2 ...";
    click = StatusListClick(push, 5, s, kNow);
    // Values that were not reported appear as "----", so the line keeps its three labels.
    EXPECT_EQ(click.status, "[Panel status] Model Name : LCD  Power : ----  Input source : ----");
    EXPECT_EQ(click.popupBody, push.PanelStatusText);
    push.PanelStatusText.clear();
    EXPECT_EQ(StatusListClick(push, 5, s, kNow).popup, StatusClick::Window::None);

    click = StatusListClick(push, 9, s, kNow);
    EXPECT_EQ(click.status, "[PC system information] It is not set to retrieve");
    EXPECT_EQ(click.popup, StatusClick::Window::None);
    // The refusal just above came from the default, in which PC information is not retrieved.
    // After switching it on, the click opens the window for PC details, whose body starts with a
    // heading and a blank line.
    s.retrievePcInfo = 1;
    push.CpuUsage = "5%";
    push.SystemInfoText = "OS";
    click = StatusListClick(push, 9, s, kNow);
    EXPECT_EQ(click.status, "[PC system information] CPU Usage :5%  HDD(DATA) : ----/----");
    EXPECT_EQ(click.popup, StatusClick::Window::PcStatus);
    EXPECT_EQ(click.popupBody, "PC system information (for details)\r\n\r\nOS");

    // Code 0 is no column and code 1 is what a negative x gives. Both are left unhandled.
    EXPECT_FALSE(StatusListClick(push, 0, s, kNow).handled);
    EXPECT_FALSE(StatusListClick(push, 1, s, kNow).handled);
}

TEST(StatusListTest, SystemFilesClickOpensTheFolderWhileItExists) {
    testsupport::TempFolder dir;
    StatusListSettings s;
    CPanelStatus push("host");
    // The folder of the test really exists, so the click may hand it out for opening. The path
    // with "/deleted" was never created and gives an empty folder, while the date text stays the
    // same.
    push.FilesFolder = dir.Path();
    push.LogsDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    StatusClick click = StatusListClick(push, 8, s, kNow);
    EXPECT_EQ(click.status, "[Last checked time of system setting files] 2024/5/1 9:05");
    EXPECT_EQ(click.openFolder, dir.Path());
    push.FilesFolder = dir.Path() + "/deleted";
    click = StatusListClick(push, 8, s, kNow);
    EXPECT_EQ(click.status, "[Last checked time of system setting files] 2024/5/1 9:05");
    EXPECT_TRUE(click.openFolder.empty());
    // Without a date the text says "Not received", whatever the folder path holds.
    push.LogsDate = os::DateTime::NoDate();
    EXPECT_EQ(StatusListClick(push, 8, s, kNow).status,
              "[Last checked time of system setting files] Not received");
}

TEST(StatusListTest, TileClickSummarisesOptionsAndBothRequests) {
    CFullPlugin full;
    CPanelStatus push("host");
    push.FullPlugin = &full;  // no kind test on tiles
    push.AutoWatch = 1;
    // A tile shows the message directly after the error, without the request's name that column 3
    // of the list adds. The capture switch was not set, so it reads as disabled.
    push.WatchState = COMMAND_STATE_FAILED;
    push.WatchMessage = "timeout";
    push.ControlDate = os::DateTime(2024, 5, 1, 9, 5, 0);
    ThumbnailClick click = StatusThumbnailClick(push, kNow);
    EXPECT_EQ(click.status,
              "[Status Monitoring Options] Automatic Update On  Capture screen disabled    "
              "[Network communication status] Monitoring\uFF1A"
              "Communication Error(timeout)    Control\uFF1A"
              "Communication completed 2024/5/1 9:05");
    // A failed request opens no window from a tile, whereas the list's column 3 does so for the
    // same state.
    EXPECT_TRUE(click.popups.empty());

    // A pull viewer awaited by both requests: the message window is shown
    // once per part, each time with the same access text.
    CHttpPullStandardPlugin pullKind;
    CPanelStatus pull("@v1");
    pull.PullPlugin = &pullKind;
    // Both requests wait for the same viewer, so both parts of the line carry the same access
    // text, and each adds its own window.
    pull.WatchState = pull.ControlState = COMMAND_STATE_RUNNING;
    click = StatusThumbnailClick(pull, kNow);
    const std::string t = "[Next access date time from Viewer PC] Unknown";
    EXPECT_EQ(click.popups, (std::vector<std::string>{t, t}));
    // The comparison starts at the network part, which leaves the options text to the check above.
    // If that title were missing, find would return npos and substr would throw, so the test could
    // not pass by accident.
    EXPECT_EQ(click.status.substr(click.status.find("[Network")),
              "[Network communication status] Monitoring\uFF1A(Waiting for access)   " + t +
                  "     Control\uFF1A(Waiting for access)   " + t);
}

}  // namespace
}  // namespace timechart
