#include "monitor/core/viewmodel.h"

#include <gtest/gtest.h>

#include "monitor/core/texts.h"
#include "os/fileio.h"
#include "tests/monitor/core/monitorfixture.h"

using namespace monitor;
using testsupport::WriteFile;

TEST(ViewModel, ThumbnailPlanForEveryPanelState) {
    using P = ThumbnailPlan::Picture;
    struct Case {
        ThumbnailState state;
        P picture;
        const char* text;
        uint32_t colour;
    };
    const Case cases[] = {
        {{false, false, true, false, "News"}, P::kNeverChecked, "No Status", 0xC0C0C0},
        {{true, false, true, false, "News"}, P::kNoReply, "No Reply", 0x6E6EFF},
        {{true, true, false, false, ""}, P::kNoCapture, "Program name: unknown", 0x6E96BE},
        {{true, true, true, false, "News"}, P::kCapture, "Program name: News", 0x96BE6E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ThumbnailPlan plan = PlanThumbnail(c.state);
        EXPECT_EQ(plan.picture, c.picture) << c.text;
        EXPECT_EQ(plan.statusText, c.text);
        EXPECT_EQ(plan.statusColour, c.colour) << c.text;
        EXPECT_FALSE(plan.warning);
    }
    EXPECT_TRUE(PlanThumbnail({true, true, true, true, "x"}).warning);
    EXPECT_EQ(FromColorRef(0x6E6EFF), (Rgb{0xFF, 0x6E, 0x6E})) << "COLORREF is 0x00BBGGRR";
    EXPECT_EQ(ThumbnailSide(128), 128);
    EXPECT_EQ(ThumbnailSide(256), 256);
    EXPECT_EQ(ThumbnailSide(100), 192);
}

TEST(ViewModel, TextsAreInTheLanguageOfTheInstalledTranslator) {
    SetTranslator([](const char* english) { return "<" + std::string(english) + ">"; });
    const std::string translated = PlanThumbnail({true, true, false, false, "News"}).statusText;
    SetTranslator(nullptr);
    EXPECT_EQ(translated, "<Program name: News>") << "the English text is the catalog's key";
    EXPECT_EQ(PlanThumbnail({true, true, false, false, "News"}).statusText, "Program name: News");
}

TEST(ViewModel, ResultTextsAreFlattenedAndCut) {
    EXPECT_EQ(FlattenResultText("Login refused.\r\nTry again\n"), "Login refused.  Try again ");
    EXPECT_EQ(FlattenResultText(nullptr), "");
    const std::string longText = std::string(518, 'a') + "\xE3\x81\x82";
    EXPECT_EQ(FlattenResultText(longText.c_str()), std::string(518, 'a'))
        << "a character is never split";

    std::vector<QVXCOM_POWER_CONTROL_DATA> records(3);
    const char* names[] = {"B", "A", "A"};
    const char* hosts[] = {"h1", "h3", "h2"};
    const int results[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        QVXCOM_SetText(records[i].PanelName, names[i]);
        QVXCOM_SetText(records[i].Host, hosts[i]);
        QVXCOM_SetText(records[i].ResultText, i == 1 ? "timed out" : "");
        records[i].Result = results[i];
    }
    EXPECT_EQ(SortResults(records, 0, true), (std::vector<int>{2, 1, 0})) << "name, then host";
    EXPECT_EQ(SortResults(records, 0, false), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SortResults(records, 1, true).front(), 1) << "failed rows first";
    EXPECT_EQ(SortResults(records, 1, false).back(), 1) << "sent rows first";
    EXPECT_EQ(SortResults(records, 2, false).front(), 1);
}

TEST(ViewModel, SetupDialogReArmsOrKillsTheTimerOnlyOnAChange) {
    WatchSetup before;
    before.AutoPolling = 0;
    before.PollingTime = 5;
    WatchSetup after = before;
    after.EchoRetry = 7;
    EXPECT_EQ(SetupTimerChange(before, after).action, TimerChange::Action::kNone);
    after.AutoPolling = 1;
    TimerChange change = SetupTimerChange(before, after);
    EXPECT_EQ(change.action, TimerChange::Action::kRearm);
    EXPECT_EQ(change.intervalMs, 5 * 60000);
    after.PollingTime = 0;
    EXPECT_EQ(SetupTimerChange(before, after).intervalMs, 60000) << "armed at 1 minute at least";
    after.PollingTime = 500;
    EXPECT_EQ(SetupTimerChange(before, after).intervalMs, 60 * 60000);
    EXPECT_EQ(SetupTimerChange(after, before).action, TimerChange::Action::kKill);
}

using ViewModelPanels = MonitorFixture;

TEST_F(ViewModelPanels, GroupsShowTheirOwnPanelsInGroupThenNameOrder) {
    WriteGroups("1,Tokyo,0,\r\n2,Osaka,0,\r\n3,Shinjuku,1,\r\n");
    WriteHosts({{"h1", "Zeta", 2},
                {"h2", "Alpha", 2},
                {"h3", "Mid", 1},
                {"h4", "Sub", 3},
                {"h5", "Out", 1},
                {"h6", "None", 0}});
    WriteFile(DataFolder() + "/VGsetup.ini", "[Out of Control]\r\nPanel0=h5\r\n");
    ASSERT_EQ(LoadAll(), 6);
    auto hosts = [](const std::vector<CWatchPanel*>& panels) {
        std::vector<std::string> out;
        for (const CWatchPanel* p : panels) {
            out.push_back(p->Host);
        }
        return out;
    };
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 0, false)),
              (std::vector<std::string>{"h6", "h3", "h2", "h1", "h4"}));
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 0, true)),
              (std::vector<std::string>{"h6", "h3", "h5", "h2", "h1", "h4"}));
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 1, false)), (std::vector<std::string>{"h3"}))
        << "not the panels of sub-groups";

    // Dialog 140: its OK takes the hosts from the acquiring flags.
    Panel("h1")->Acquiring = 0;
    EXPECT_EQ(ExcludedHosts(*m_list), (std::vector<std::string>{"h1", "h5"}));
    std::vector<CWatchPanel*> rows = PanelsToShow(*m_list, 0, true);
    SortOutOfControlRows(rows, 0, true);
    EXPECT_EQ(hosts(rows), (std::vector<std::string>{"h2", "h3", "h6", "h5", "h4", "h1"}));
    SortOutOfControlRows(rows, 1, false);
    EXPECT_EQ(rows.back()->GroupId, 0u);
    EXPECT_EQ(rows.front()->GroupId, 3u);
}

TEST_F(ViewModelPanels, PropertyFieldsOfAPanelNeverCheckedAndOfAnAnsweringOne) {
    WriteGroups("1,Tokyo,0,\r\n2,Lobby,1,\r\n");
    WriteHosts({{"h1", "Front", 2}});
    ASSERT_EQ(LoadAll(), 1);
    CWatchPanel& panel = *Panel("h1");
    PanelProperty p = ReadPanelProperty(*m_list, panel);
    EXPECT_EQ(p.group, "Tokyo > Lobby");
    EXPECT_EQ(p.updated, "No Status");
    EXPECT_EQ(p.response, "");
    EXPECT_EQ(p.capturePath, "");
    EXPECT_NE(ThumbnailTip(panel).find("Update date and time: No Status"), std::string::npos);

    panel.LastCheck = os::DateTime(2026, 5, 1, 10, 2, 3);
    panel.Responding = 1;
    WriteFile(panel.CacheFolder + "/OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
    p = ReadPanelProperty(*m_list, panel);
    EXPECT_EQ(p.updated, "2026/05/01 10:02:03");
    EXPECT_EQ(p.response, "Active");
    EXPECT_EQ(p.program, "News");
    EXPECT_EQ(p.capturePath, panel.CacheFolder + "/Capture.jpg");
}

TEST_F(ViewModelPanels, PowerRecordsOrARefusalBeforeAnythingIsSent) {
    m_folder.AddXml("on", PluginInfo("ON-ONLY", "<POWERON>1</POWERON>"));
    WriteGroups("1,Tokyo,0,\r\n");
    WriteHosts({{"h1", "Front", 1, 2121, "", "", "0011223344AA", "pw", 9},
                {"h2", "Term", 0, 21, "ON-ONLY", "x"}});
    ASSERT_EQ(LoadAll(), 2);
    const std::vector<CWatchPanel*> both{Panel("h1"), Panel("h2")};

    PowerRecords power = BuildPowerRecords(*m_list, *m_plugins, both, QVXCOM_POWER_ON);
    ASSERT_EQ(power.refusal, 0);
    ASSERT_EQ(power.records.size(), 2u);
    const QVXCOM_POWER_CONTROL_DATA& r = power.records[0];
    EXPECT_STREQ(r.GroupName, "Tokyo");
    EXPECT_STREQ(r.PanelName, "Front");
    EXPECT_STREQ(r.MacAddress, "0011223344AA");
    EXPECT_STREQ(r.FtpPassword, "pw");
    EXPECT_EQ(r.FtpPort, 2121);
    EXPECT_EQ(r.Next, 9);
    EXPECT_STREQ(power.records[1].TerminalKind, "ON-ONLY:x");

    power = BuildPowerRecords(*m_list, *m_plugins, both, QVXCOM_POWER_OFF);
    EXPECT_EQ(power.refusal, 1180);
    EXPECT_TRUE(power.records.empty()) << "nothing for any of the panels";
    m_plugins->RemoveAll();
    EXPECT_EQ(BuildPowerRecords(*m_list, *m_plugins, both, QVXCOM_REBOOT).refusal, 1172);
}
