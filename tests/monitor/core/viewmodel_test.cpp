/*
 * Checks what the monitor's core hands its windows: thumbnail plans, result texts and their
 * sorting, timer changes, panel order, properties, power records and the translated texts of the
 * communication DLL. The plain tests pass values in directly; the panel tests write tables and
 * settings first, call LoadAll, and then work on the loaded panels. The communication tests run
 * the DLL against a loopback viewer and put the text it wrote through CommunicationText twice,
 * without a translator and with the Japanese catalog. The translator is one setting for the whole
 * program, so tests that install one take it out again.
 */
#include "monitor/core/viewmodel.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>

#include "archive/log.h"
#include "monitor/core/texts.h"
#include "monitor/core/watchrun.h"
#include "os/fileio.h"
#include "qvxcom/internal.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"
#include "tests/monitor/core/monitorfixture.h"
#include "viewer/fake_viewer.h"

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
    // The first three flags are tested in order and the first false one decides the picture: the
    // second row is { true, false, true }, so it is "No Reply" although its third flag is set and
    // it has a program name. The name shows only once the first two flags are true, and an empty
    // one reads "unknown".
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
    // The fourth flag adds the warning; the four rows above leave it false, so the warning has to
    // come from this flag and not from the picture chosen.
    EXPECT_TRUE(PlanThumbnail({true, true, true, true, "x"}).warning);
    // The low byte is red, so the value splits into red 0xFF, green 0x6E and blue 0x6E: a light
    // red. Read the other way round it would be a light blue.
    EXPECT_EQ(FromColorRef(0x6E6EFF), (Rgb{0xFF, 0x6E, 0x6E})) << "COLORREF is 0x00BBGGRR";
    EXPECT_EQ(ThumbnailSide(128), 128);
    EXPECT_EQ(ThumbnailSide(256), 256);
    // 128 and 256 are kept as they are; 100 is no side the thumbnails have and falls back to 192,
    // not to the nearest one.
    EXPECT_EQ(ThumbnailSide(100), 192);
}

TEST(ViewModel, TextsAreInTheLanguageOfTheInstalledTranslator) {
    SetTranslator([](const char* english) { return "<" + std::string(english) + ">"; });
    const std::string translated = PlanThumbnail({true, true, false, false, "News"}).statusText;
    // Taken out before the checks, since the translator outlives the test and later tests expect
    // plain English. The last check shows that null brings the English text back.
    SetTranslator(nullptr);
    EXPECT_EQ(translated, "<Program name: News>") << "the English text is the catalog's key";
    EXPECT_EQ(PlanThumbnail({true, true, false, false, "News"}).statusText, "Program name: News");
}

TEST(ViewModel, ResultTextsAreFlattenedAndCut) {
    // A carriage return and a line feed become one space apiece, so the pair in the middle gives
    // two spaces and the line feed at the end leaves one. Nothing is trimmed or joined.
    EXPECT_EQ(FlattenResultText("Login refused.\r\nTry again\n"), "Login refused.  Try again ");
    EXPECT_EQ(FlattenResultText(nullptr), "");
    // 518 letters and one three-byte UTF-8 character make 521 bytes. The limit falls before the
    // end of that character, so the cut goes back to its start and keeps 518 bytes, where a plain
    // cut could leave one or two bytes of it.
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
    // SortResults gives row numbers and leaves the records where they are. The rows are B/h1, A/h3
    // and A/h2: the two named A come first, and of these h2 goes before h3, which gives 2, 1, 0.
    // The descending order turns the tie on the host round as well.
    EXPECT_EQ(SortResults(records, 0, true), (std::vector<int>{2, 1, 0})) << "name, then host";
    EXPECT_EQ(SortResults(records, 0, false), (std::vector<int>{0, 1, 2}));
    // Row 1 is the only one with Result 0, so ascending order on column 1 puts it first and
    // descending order puts it last. The other two rows are equal in this column, so only the
    // place of row 1 is checked.
    EXPECT_EQ(SortResults(records, 1, true).front(), 1) << "failed rows first";
    EXPECT_EQ(SortResults(records, 1, false).back(), 1) << "sent rows first";
    // Column 2 is the result text: row 1 alone has one, and the empty texts sort below it.
    EXPECT_EQ(SortResults(records, 2, false).front(), 1);
}

TEST(ViewModel, SetupDialogReArmsOrKillsTheTimerOnlyOnAChange) {
    WatchSetup before;
    before.AutoPolling = 0;
    before.PollingTime = 5;
    WatchSetup after = before;
    // A setting that has nothing to do with polling must leave the running timer alone, or an
    // unrelated edit in the dialog would start its wait anew.
    after.EchoRetry = 7;
    EXPECT_EQ(SetupTimerChange(before, after).action, TimerChange::Action::kNone);
    after.AutoPolling = 1;
    TimerChange change = SetupTimerChange(before, after);
    EXPECT_EQ(change.action, TimerChange::Action::kRearm);
    // The polling time is in minutes and the timer takes milliseconds: 5 minutes make 300000 ms.
    EXPECT_EQ(change.intervalMs, 5 * 60000);
    after.PollingTime = 0;
    EXPECT_EQ(SetupTimerChange(before, after).intervalMs, 60000) << "armed at 1 minute at least";
    // The interval is held between 1 and 60 minutes, so 500 is armed as 60 minutes, 3600000 ms,
    // just as 0 was armed as 60000 ms above.
    after.PollingTime = 500;
    EXPECT_EQ(SetupTimerChange(before, after).intervalMs, 60 * 60000);
    // The arguments are swapped here: polling was on and is now off, so the timer is killed.
    EXPECT_EQ(SetupTimerChange(after, before).action, TimerChange::Action::kKill);
}

using ViewModelPanels = MonitorFixture;

TEST_F(ViewModelPanels, GroupsShowTheirOwnPanelsInGroupThenNameOrder) {
    // The third column is the ID of the parent group, so Shinjuku (3) lies inside Tokyo (1). Osaka
    // has ID 2, between the two, which lets the order below tell sorting by group ID from walking
    // the tree of groups.
    WriteGroups("1,Tokyo,0,\r\n2,Osaka,0,\r\n3,Shinjuku,1,\r\n");
    WriteHosts({{"h1", "Zeta", 2},
                {"h2", "Alpha", 2},
                {"h3", "Mid", 1},
                {"h4", "Sub", 3},
                {"h5", "Out", 1},
                {"h6", "None", 0}});
    // Has to be there before LoadAll, which makes the settings and panels anew from the files; h5
    // is still loaded and counted among the 6.
    WriteFile(DataFolder() + "/VGsetup.ini", "[Out of Control]\r\nPanel0=h5\r\n");
    ASSERT_EQ(LoadAll(), 6);
    auto hosts = [](const std::vector<CWatchPanel*>& panels) {
        std::vector<std::string> out;
        for (const CWatchPanel* p : panels) {
            out.push_back(p->Host);
        }
        return out;
    };
    // Group 0 stands for the panels of all groups. They come by group ID and then by name: None of
    // group 0, Mid of 1, Alpha before Zeta of 2, Sub of 3. The last argument decides whether
    // panels out of control, here h5, are listed too.
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 0, false)),
              (std::vector<std::string>{"h6", "h3", "h2", "h1", "h4"}));
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 0, true)),
              (std::vector<std::string>{"h6", "h3", "h5", "h2", "h1", "h4"}));
    EXPECT_EQ(hosts(PanelsToShow(*m_list, 1, false)), (std::vector<std::string>{"h3"}))
        << "not the panels of sub-groups";

    // Dialog 140: its OK takes the hosts from the acquiring flags.
    Panel("h1")->Acquiring = 0;
    // h1 was switched off only in memory, on the loaded panel, while h5 comes from the settings
    // file. Both are given, so the result follows the panels as they are now and not the file.
    EXPECT_EQ(ExcludedHosts(*m_list), (std::vector<std::string>{"h1", "h5"}));
    std::vector<CWatchPanel*> rows = PanelsToShow(*m_list, 0, true);
    // Column 0 is the panel's name and crosses the groups: Alpha, Mid, None, Out, Sub, Zeta. The
    // rows are sorted in place, so the next sort starts from this order.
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
    // The group is shown as its path from the top: the panel's group 2 has parent 1, which gives
    // "Tokyo > Lobby".
    EXPECT_EQ(p.group, "Tokyo > Lobby");
    EXPECT_EQ(p.updated, "No Status");
    EXPECT_EQ(p.response, "");
    EXPECT_EQ(p.capturePath, "");
    EXPECT_NE(ThumbnailTip(panel).find("Update date and time: No Status"), std::string::npos);

    // The state a finished check leaves is set by hand here: the time, the reply flag and the
    // program file in the panel's cache folder. The property has to be read again, as p holds
    // copies from before. The capture's path is given now although this test writes no picture
    // there.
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
    // The plug-in supports switching on and nothing else, so the same two panels are accepted for
    // QVXCOM_POWER_ON and refused for QVXCOM_POWER_OFF further down.
    m_folder.AddXml("on", PluginInfo("ON-ONLY", "<POWERON>1</POWERON>"));
    WriteGroups("1,Tokyo,0,\r\n");
    WriteHosts({{"h1", "Front", 1, 2121, "", "", "0011223344AA", "pw", 9},
                {"h2", "Term", 0, 21, "ON-ONLY", "x"},
                {"h3", "Hall", 7}});
    ASSERT_EQ(LoadAll(), 3);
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
    // For a panel with a plug-in the terminal kind is the plug-in's ID, a colon and the panel's
    // own plug-in text. Its group ID is 0, so the group name stays empty.
    EXPECT_STREQ(power.records[1].TerminalKind, "ON-ONLY:x");
    EXPECT_STREQ(power.records[1].GroupName, "");

    // Made again in the room of an earlier command's records: byte for
    // byte what a fresh command makes, nothing of the earlier texts after
    // the new ones. An unknown group ID names no group.
    const std::vector<CWatchPanel*> others{Panel("h3"), Panel("h1")};
    const PowerRecords fresh = BuildPowerRecords(*m_list, *m_plugins, others, QVXCOM_POWER_ON);
    // Taken before the records are moved into the call: the same address afterwards proves that
    // the vector's memory was used again and not replaced by a new one. This needs the new command
    // to have no more records than the old one, here 2 and 2.
    const QVXCOM_POWER_CONTROL_DATA* room = power.records.data();
    power =
        BuildPowerRecords(*m_list, *m_plugins, others, QVXCOM_POWER_ON, std::move(power.records));
    ASSERT_EQ(power.records.size(), 2u);
    EXPECT_EQ(power.records.data(), room) << "the room was used again";
    EXPECT_STREQ(power.records[0].GroupName, "");
    EXPECT_STREQ(power.records[1].GroupName, "Tokyo");
    for (size_t i = 0; i < 2; ++i) {
        // memcmp compares the whole record, also the bytes behind the end of each text. Slot 0
        // held "Tokyo" and now belongs to h3, whose group 7 is not in the table: comparing strings
        // alone would pass if only the first byte were cleared and "okyo" stayed behind it.
        EXPECT_EQ(std::memcmp(&power.records[i], &fresh.records[i], sizeof fresh.records[i]), 0)
            << i;
    }

    power =
        BuildPowerRecords(*m_list, *m_plugins, both, QVXCOM_POWER_OFF, std::move(power.records));
    // One panel that cannot do the command refuses it for the whole selection: h1 could be
    // switched off, but h2's plug-in has no such function. The records handed in for their room
    // must not come back either, or the caller might send the earlier command's data.
    EXPECT_EQ(power.refusal, 1180);
    EXPECT_TRUE(power.records.empty()) << "nothing for any of the panels";
    m_plugins->RemoveAll();
    // With the plug-ins removed, h2's plug-in ID matches nothing, and this gives a refusal number
    // of its own, different from that of a plug-in without the function.
    EXPECT_EQ(BuildPowerRecords(*m_list, *m_plugins, both, QVXCOM_REBOOT).refusal, 1172);
}

namespace {

// The program's Japanese catalog as it ships (bin/locale/ja/LC_MESSAGES/
// Vigilo.mo): English text to Japanese.
std::map<std::string, std::string>& JapaneseCatalog() {
    // Filled by LoadJapaneseCatalog and read by Japanese, which is handed to SetTranslator as a
    // plain function and so has no object to keep the map in.
    static std::map<std::string, std::string> catalog;
    return catalog;
}

// Reads the GNU .mo file directly, without the toolkit's or the C library's translations, so the
// locale of the machine plays no part. The header's five words take 20 bytes, which is the least
// size accepted. False means the file is missing, not a catalog or without texts.
bool LoadJapaneseCatalog() {
    std::string mo;
    if (!os::ReadWholeFile(testsupport::BinaryDir() + "/locale/ja/LC_MESSAGES/Vigilo.mo", mo) ||
        mo.size() < 20) {
        return false;
    }
    // Copies four bytes, so the offset need not be aligned, and gives 0 past the end of the file
    // instead of reading beyond it.
    auto word = [&mo](size_t at) {
        uint32_t value = 0;
        if (at + 4 <= mo.size()) {
            std::memcpy(&value, mo.data() + at, 4);
        }
        return size_t(value);
    };
    // Words are read in the machine's own byte order, so a catalog written in the other order
    // fails here too.
    if (word(0) != 0x950412de) {
        return false;
    }
    const size_t count = word(8), originals = word(12), translations = word(16);
    auto text = [&](size_t table, size_t i) {
        // A table has 8 bytes for each text, its length and then its offset in the file: text 2 of
        // a table at 28 has its length at 44 and its offset at 48. A text that would reach past
        // the end of the file comes back empty.
        const size_t length = word(table + 8 * i), at = word(table + 8 * i + 4);
        return at + length <= mo.size() ? mo.substr(at, length) : std::string();
    };
    for (size_t i = 0; i < count; ++i) {
        // The two tables run in parallel, so the same index gives a text and its translation. The
        // entry with the empty English text is the catalog's own header and lands in the map as
        // well.
        JapaneseCatalog()[text(originals, i)] = text(translations, i);
    }
    return !JapaneseCatalog().empty();
}

std::string Japanese(const char* english) {
    // A text that is missing or has an empty translation comes back in English, as gettext does
    // it. The loops over the reasons below rely on this: a result equal to its input means the
    // catalog has no Japanese for it.
    const auto it = JapaneseCatalog().find(english);
    return it != JapaneseCatalog().end() && !it->second.empty() ? it->second : english;
}

}  // namespace

// Every text the communication DLL gives, a power command's result or the
// last error of an echo or a fetch, made by the DLL itself wherever a
// loopback viewer can bring it about, shows in the program's language: as it
// is in English, through the catalog in Japanese with its files, hosts and
// numbers as they were. Texts of no known form stay as they are.
class CommunicationTexts : public MonitorFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadJapaneseCatalog());
        // The viewers differ in behaviour, so a case picks its outcome by the host alone: kLive
        // and kLive2 work, kOff takes no connection, kNoLogin refuses the login, kReadOnly refuses
        // the upload and kSlow answers late.
        m_fake = std::make_unique<fakes::FakeViewer>(m_folder.DataFolder() + "/../viewers");
        m_fake->Add(kLive, "0011223344A2");
        m_fake->Add(kOff, "0011223344A3").on = false;
        m_fake->Add(kLive2, "0011223344A4");  // a reboot keeps kLive off a moment
        m_fake->Add(kNoLogin).refuseLogin = true;
        m_fake->Add(kReadOnly).refuseUpload = true;
        m_fake->Add(kSlow).delayMs = 2500;
        ASSERT_TRUE(m_fake->Start(60, 300));
        // Comes after Start, and after the tests that change QVXCom.ini, to give the DLL the
        // settings that lead it to the fake viewer.
        m_fake->WriteQvxComIni(DataFolder());
    }
    // Also runs when an ASSERT ended the test early, so no later test sees Japanese.
    void TearDown() override { SetTranslator(nullptr); }

    // Linux takes the whole 127 block as loopback, so each viewer can have an address of its own
    // while they share one FTP port.
    static constexpr const char* kLive = "127.0.0.2";
    static constexpr const char* kOff = "127.0.0.3";
    static constexpr const char* kLive2 = "127.0.0.4";
    static constexpr const char* kNoLogin = "127.0.0.5";
    static constexpr const char* kReadOnly = "127.0.0.6";
    static constexpr const char* kSlow = "127.0.0.7";
    std::unique_ptr<fakes::FakeViewer> m_fake;
};

TEST_F(CommunicationTexts, EveryPowerResultInEnglishAndInJapanese) {
    struct Case {
        int kind;          // 0: `text` as the DLL writes it, not made here
        const char* host;  // the viewer PC, or the wake target of QVXCom.ini
        int port;          // FTP port
        const char* mac;
        const char* text;  // kind 0 only
        int result;
        const char* english;             // the text as the DLL wrote it
        const char* japanese;            // as the result list shows it under Japanese
        const char* settings = nullptr;  // QVXCom.ini for this case
    };
    const Case cases[] = {
        {QVXCOM_POWER_ON, kLive, 0, "0011223344A2", nullptr, 1, "The power-on packet was sent.",
         "電源オンのパケットを送信しました。"},
        {QVXCOM_REBOOT, kLive, 0, "", nullptr, 1, "The reboot request was stored on the viewer PC.",
         "再起動の要求をビューアPCに置きました。"},
        {QVXCOM_POWER_OFF, kLive2, 0, "", nullptr, 1,
         "The power-off request was stored on the viewer PC.",
         "電源オフの要求をビューアPCに置きました。"},
        {QVXCOM_POWER_ON, kLive, 0, "00-11", nullptr, 0,
         "The MAC address \"00-11\" is not 12 hexadecimal digits; no power-on packet was sent.",
         "MACアドレス「00-11」が16進数12桁ではないため、電源オンのパケットを送信しませんでした。"},
        {QVXCOM_POWER_ON, "bad target", 0, "0011223344A2", nullptr, 0,
         "The power-on target \"bad target\" of QVXCom.ini is not a host name or an IP address.",
         "QVXCom.ini の電源オンの送信先「bad target」はホスト名でもIPアドレスでもありません。"},
        {0, nullptr, 0, nullptr,
         "The power-on target wol.invalid cannot be resolved (Name or service not known).", 0,
         "The power-on target wol.invalid cannot be resolved (Name or service not known).",
         "電源オンの送信先 wol.invalid の名前を解決できません（Name or service not known）。"},
        {0, nullptr, 0, nullptr,
         "The power-on packet to 192.0.2.1:9 could not be sent: Network is unreachable", 0,
         "The power-on packet to 192.0.2.1:9 could not be sent: Network is unreachable",
         "192.0.2.1:9 への電源オンのパケットを送信できませんでした: Network is unreachable"},
        {7, kLive, 0, "", nullptr, 0, "Unknown power control 7.", "不明な電源制御 7 です。"},
        {QVXCOM_REBOOT, "bad host", 0, "", nullptr, 0,
         "The host \"bad host\" is not a host name or an IP address.",
         "ホスト「bad host」はホスト名でもIPアドレスでもありません。"},
        {QVXCOM_POWER_OFF, kLive, -1, "", nullptr, 0,
         "The FTP port 0 of 127.0.0.2 is not a port number.",
         "FTPポート 0（127.0.0.2）はポート番号ではありません。"},
        // A failed request: the short reason, libcurl's words only in the log.
        {QVXCOM_REBOOT, kOff, 0, "", nullptr, 0,
         "Storing Control/Reboot.req on 127.0.0.3 failed: cannot connect to the viewer PC.",
         "Control/Reboot.req を 127.0.0.3 に置けませんでした: ビューアPCに接続できません。"},
        {QVXCOM_POWER_OFF, kNoLogin, 0, "", nullptr, 0,
         "Storing Control/PowerOff.req on 127.0.0.5 failed: the viewer PC refused the login.",
         "Control/PowerOff.req を 127.0.0.5 に置けませんでした: "
         "ビューアPCがログインを拒否しました。"},
        {QVXCOM_REBOOT, kReadOnly, 0, "", nullptr, 0,
         "Storing Control/Reboot.req on 127.0.0.6 failed: the viewer PC refused the file.",
         "Control/Reboot.req を 127.0.0.6 に置けませんでした: "
         "ビューアPCがファイルを拒否しました。"},
        {QVXCOM_POWER_OFF, kSlow, 0, "", nullptr, 0,
         "Storing Control/PowerOff.req on 127.0.0.7 failed: the viewer PC did not answer in time.",
         "Control/PowerOff.req を 127.0.0.7 に置けませんでした: "
         "ビューアPCが時間内に応答しませんでした。",
         "[FTP]\r\nResponseTimeout=1\r\nFetchTimeout=2\r\n"},
        {0, nullptr, 0, nullptr,
         "Storing Control/Reboot.req on 127.0.0.9 failed: the transfer failed (details in the "
         "log).",
         0,
         "Storing Control/Reboot.req on 127.0.0.9 failed: the transfer failed (details in the "
         "log).",
         "Control/Reboot.req を 127.0.0.9 に置けませんでした: "
         "転送に失敗しました（詳しくはログにあります）。"},
        // A reason of no known form (an older DLL's) as it came.
        {0, nullptr, 0, nullptr, "Storing Control/Reboot.req on h failed: Login denied", 0,
         "Storing Control/Reboot.req on h failed: Login denied",
         "Control/Reboot.req を h に置けませんでした: Login denied"},
        // No form: as it is, also a known form with more after it.
        {0, nullptr, 0, nullptr, "Login refused.", 0, "Login refused.", "Login refused."},
        {0, nullptr, 0, nullptr, "The power-on packet was sent. Twice.", 1,
         "The power-on packet was sent. Twice.", "The power-on packet was sent. Twice."},
    };
    // A case runs the DLL or takes its given text, then shows the same text without a translator
    // and with the Japanese one. The text the DLL wrote is compared as well, so a changed wording
    // in the DLL fails here and not only as a text left in English on the screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        QVXCOM_POWER_CONTROL_DATA record{};
        if (c.kind == 0) {
            QVXCOM_SetText(record.ResultText, c.text);
            record.Result = c.result;
        } else {
            // For a power-on, the case's host is the wake target and not the viewer PC: "bad
            // target" goes into QVXCom.ini while the record keeps kLive as its host. For the other
            // commands the host goes into the record.
            const bool wakeTarget = c.kind == QVXCOM_POWER_ON;
            if (c.settings) {
                // Used by the case of kSlow: the viewer's delay of 2500 ms outlasts the timeouts
                // written here, so the request ends as not answered in time.
                WriteFile(DataFolder() + "/QVXCom.ini", c.settings);
            }
            if (wakeTarget && std::string(c.host) != kLive) {
                WriteFile(DataFolder() + "/QVXCom.ini",
                          std::string("[PowerOn]\r\nTarget=") + c.host + "\r\nPort=9\r\n");
            }
            QVXCOM_SetText(record.PanelName, "Lobby");
            QVXCOM_SetText(record.Host, wakeTarget ? kLive : c.host);
            QVXCOM_SetText(record.MacAddress, c.mac);
            QVXCOM_SetText(record.FtpUser, "viewer");
            QVXCOM_SetText(record.FtpPassword, "Pw-0f-viewer");
            // Port 0 in the table means the fake viewer's port, which is known only once it runs.
            // The case that wants a wrong port therefore has -1, which is turned into a real 0
            // here, the number its text names.
            record.FtpPort = c.port < 0 ? 0 : m_fake->Port();
            EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, c.kind, &record, 1), c.result);
            // Puts the usual settings back, so a wake target or a short timeout does not reach the
            // next case.
            m_fake->WriteQvxComIni(DataFolder());
        }
        EXPECT_EQ(record.Result, c.result);
        const std::string written = record.ResultText;
        SetTranslator(nullptr);
        const std::string english = CommunicationText(written.c_str());
        SetTranslator(Japanese);
        const std::string japanese = CommunicationText(written.c_str());
        SetTranslator(nullptr);
        EXPECT_EQ(written, c.english);
        EXPECT_EQ(english, c.english);
        EXPECT_EQ(japanese, c.japanese);
    }

    // Every reason the DLL may give for a failed transfer has its Japanese.
    SetTranslator(Japanese);
    // Goes through libcurl's error codes: 0 is success and CURL_LAST only marks the end, so both
    // are left out. A new reason in the DLL without an entry in the catalog fails on the first
    // check; the second shows that the reason is translated inside the sentence as well.
    for (int code = 1; code < CURL_LAST; ++code) {
        const std::string reason = qvxcom::TransferFailureReason(code);
        SCOPED_TRACE(reason);
        EXPECT_NE(Japanese(reason.c_str()), reason);
        EXPECT_EQ(CommunicationText(("Storing Control/Reboot.req on h failed: " + reason).c_str()),
                  "Control/Reboot.req を h に置けませんでした: " + Japanese(reason.c_str()));
    }
}

TEST_F(CommunicationTexts, EveryFailureOfACheckInEnglishAndInJapanese) {
    const std::string port = std::to_string(m_fake->Port());
    const std::string fetched = DataFolder() + "/Fetched.ini";
    const std::string noFolder = DataFolder() + "/missing/Fetched.ini";
    const std::string taken = DataFolder() + "/Taken.ini";  // a folder with a file in it
    // The fetch's target is a folder here, so the file can be fetched but cannot take its place,
    // which brings about the "cannot be replaced" text. noFolder fails earlier, as its parent
    // folder does not exist.
    CreateFolderPath(taken);
    WriteFile(taken + "/keep", "");
    // Only kLive has the file, so the same fetch from kLive2 fails as not on the viewer PC. The
    // content is 24 bytes long, above the limit of 8 that one case sets.
    m_fake->PutStatusFile(kLive, "OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
    auto fetch = [this](const std::string& path, const char* host, int ftpPort = 0) {
        // The path is captured by value: the call runs later, in the loop, when the string passed
        // in, such as the temporary made from "", is gone.
        return [this, path, host, ftpPort] {
            // 0 means the fake viewer's port; any other value goes to the DLL as it is, so -1
            // arrives there and is named in the text.
            return QVXCOM_GetOnAirProgram(path.c_str(), host, "viewer", "Pw-0f-viewer",
                                          ftpPort ? ftpPort : m_fake->Port(), 0);
        };
    };
    auto echo = [](const char* host) { return [host] { return QVXCOM_Echo(host, 1, 1); }; };
    struct Case {
        std::function<int()> call;  // null: `english` as the DLL writes it, not made here
        std::string english;        // the last error as the DLL gave it
        std::string japanese;       // as the property dialog and the log show it
        std::string settings = std::string();  // more of QVXCom.ini's [FTP] for this case
    };
    const Case cases[] = {
        {echo(kOff),
         "The viewer PC 127.0.0.3 did not accept a connection on port " + port +
             " (1 tries): Connection refused.",
         "ビューアPC 127.0.0.3 はポート " + port +
             " への接続を受け付けませんでした（1 回試行）: Connection refused。"},
        {echo("bad host"), "The host \"bad host\" is not a host name or an IP address.",
         "ホスト「bad host」はホスト名でもIPアドレスでもありません。"},
        {fetch(fetched, kOff),
         "Fetching Status/OnAirProgram.ini from 127.0.0.3 failed: cannot connect to the viewer PC.",
         "Status/OnAirProgram.ini を 127.0.0.3 から取得できませんでした: "
         "ビューアPCに接続できません。"},
        {fetch(fetched, kNoLogin),
         "Fetching Status/OnAirProgram.ini from 127.0.0.5 failed: the viewer PC refused the "
         "login.",
         "Status/OnAirProgram.ini を 127.0.0.5 から取得できませんでした: "
         "ビューアPCがログインを拒否しました。"},
        {fetch(fetched, kLive2),
         "Fetching Status/OnAirProgram.ini from 127.0.0.4 failed: the file is not on the viewer "
         "PC.",
         "Status/OnAirProgram.ini を 127.0.0.4 から取得できませんでした: "
         "ファイルがビューアPCにありません。"},
        {fetch(fetched, kLive),
         "Fetching Status/OnAirProgram.ini from 127.0.0.2 failed: the file is larger than 8 bytes "
         "and was not kept.",
         "Status/OnAirProgram.ini を 127.0.0.2 から取得できませんでした: "
         "ファイルが 8 バイトを超えるため保存しませんでした。",
         "MaxStatusBytes=8\r\n"},
        {fetch(noFolder, kLive),
         "Fetching Status/OnAirProgram.ini from 127.0.0.2 failed: " + noFolder +
             " cannot be written (No such file or directory).",
         "Status/OnAirProgram.ini を 127.0.0.2 から取得できませんでした: " + noFolder +
             " に書き込めません（No such file or directory）。"},
        {fetch(taken, kLive),
         "Fetching Status/OnAirProgram.ini from 127.0.0.2 failed: " + taken +
             " cannot be replaced (Is a directory).",
         "Status/OnAirProgram.ini を 127.0.0.2 から取得できませんでした: " + taken +
             " を置き換えられません（Is a directory）。"},
        {fetch("", kLive), "No local file was given for the fetch from 127.0.0.2.",
         "127.0.0.2 から取得するファイルの保存先が指定されていません。"},
        {fetch(fetched, kLive, -1), "The FTP port -1 of 127.0.0.2 is not a port number.",
         "FTPポート -1（127.0.0.2）はポート番号ではありません。"},
        // What a loopback viewer cannot bring about, as the DLL writes it.
        {nullptr, "The host viewer.invalid cannot be resolved (Name or service not known).",
         "ホスト viewer.invalid の名前を解決できません（Name or service not known）。"},
        {nullptr, "ICMP echo to 192.0.2.1 could not be sent: Network is unreachable",
         "192.0.2.1 へのICMPエコーを送信できませんでした: Network is unreachable"},
        {nullptr, "The viewer PC 192.0.2.1 did not answer the ICMP echo within 2 s (3 tries).",
         "ビューアPC 192.0.2.1 は 2 秒以内にICMPエコーに応答しませんでした（3 回試行）。"},
        {nullptr,
         "The viewer PC 192.0.2.1 did not accept a connection on port 21 (3 tries): no answer "
         "within 2 s. No ICMP socket could be opened, so a TCP connect was tried.",
         "ビューアPC 192.0.2.1 はポート 21 への接続を受け付けませんでした（3 回試行）: "
         "2 秒以内に応答がありません。 ICMPソケットを開けなかったため、TCP接続を試しました。"},
        {nullptr,
         "Fetching Status/Capture.jpg from 127.0.0.2 failed: /data/Watcher/127.0.0.2/Capture.jpg "
         "cannot be written.",
         "Status/Capture.jpg を 127.0.0.2 から取得できませんでした: "
         "/data/Watcher/127.0.0.2/Capture.jpg に書き込めません。"},
        // A reason of no known form (an older DLL's) as it came.
        {nullptr, "Fetching Status/Capture.jpg from h failed: Login denied",
         "Status/Capture.jpg を h から取得できませんでした: Login denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        std::string written = c.english;
        if (c.call) {
            // Written anew for each call, so MaxStatusBytes=8 holds for its own case and the next
            // one is back to the usual settings.
            m_fake->WriteQvxComIni(DataFolder(), c.settings);
            EXPECT_EQ(c.call(), 0);
            // Read right after the call that failed, because this is the DLL's last error and a
            // further call could replace it.
            written = QVXCOM_GetErrorMessage();
        }
        SetTranslator(nullptr);
        EXPECT_EQ(CommunicationText(written.c_str()), c.english);
        SetTranslator(Japanese);
        EXPECT_EQ(CommunicationText(written.c_str()), c.japanese);
        SetTranslator(nullptr);
        EXPECT_EQ(written, c.english);
    }
    // Counts for the file above the size limit in particular: its transfer had begun, and nothing
    // of it may stay under the final name.
    EXPECT_FALSE(os::PathExists(fetched)) << "no fetch above succeeded";

    // Every reason the DLL may give for a failed fetch has its Japanese.
    SetTranslator(Japanese);
    // The same reasons as for a stored request, but inside the sentence of a fetch, which has its
    // own entry in the catalog with file and host in a different order.
    for (int code = 1; code < CURL_LAST; ++code) {
        const std::string reason = qvxcom::TransferFailureReason(code);
        SCOPED_TRACE(reason);
        EXPECT_EQ(
            CommunicationText(("Fetching Status/Capture.jpg from h failed: " + reason).c_str()),
            "Status/Capture.jpg を h から取得できませんでした: " + Japanese(reason.c_str()));
    }
}

// A Japanese screen's check of a panel that answers the echo while nothing
// answers on its FTP port: the property dialog's newest error and the log's
// error line say why in Japanese, with the file and the address as they are.
TEST_F(CommunicationTexts, ACheckThatFailsSaysWhyInJapaneseInThePropertyAndTheLog) {
    // The panel gets a port nobody listens on, while its address belongs to a viewer that is on:
    // the echo succeeds and the fetch that follows is the step that fails.
    const int closed = testsupport::UnusedPort(kLive);
    ASSERT_GT(closed, 0);
    WriteHosts({{kLive, "Lobby", 0, closed}});
    WriteFile(DataFolder() + "/VGsetup.ini",
              "[Setup]\r\nEcho Timeout=1\r\nEcho Retry=1\r\nGet Program Info=1\r\n");
    ASSERT_EQ(LoadAll(), 1);
    CWatchPanel& panel = *Panel(kLive);
    panel.Marked = 1;
    auto log = std::make_shared<CLog>(CLog::Base::kDataFolder);
    log->SetFilePath("Log/Vigilo.log");
    // Must be installed before the check, because the log line is written while it runs; the
    // property's error is turned into Japanese when it is read.
    SetTranslator(Japanese);
    WatchRunState state;
    // Called directly and not on a thread of its own, so the panel's state and the log are
    // complete when it returns.
    ASSERT_EQ(WatchThreadProc(WatchContext{m_settings, m_plugins, log, m_list}, state), 0);

    EXPECT_EQ(panel.Responding, 1) << "the echo was answered";
    const std::string why =
        "Status/OnAirProgram.ini を 127.0.0.2 から取得できませんでした: "
        "ビューアPCに接続できません。";
    m_list->Lock();
    const PanelProperty property = ReadPanelProperty(*m_list, panel);
    m_list->Unlock();
    EXPECT_EQ(property.lastError, why);
    std::string line =
        prompt::FormatText(Japanese("Acquisition error of program information:\n%s"), {why});
    // Without this check a translation that lost its line break would make the replace below
    // throw, as find would return npos.
    ASSERT_NE(line.find('\n'), std::string::npos);
    // The log ends the lines inside an entry with CR LF too, so the expected text is brought to
    // that form before the search.
    line.replace(line.find('\n'), 1, "\r\n");
    const std::string text = testsupport::ReadFile(DataFolder() + "/Log/Vigilo.log");
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot connect to the viewer PC."), std::string::npos)
        << "no English reason in the log: " << text;
}

// What the result list shows in short, the program's log has in full: the
// DLL writes libcurl's account of the failure to the log that takes the
// platform's lines, as Vigilo's does.
TEST_F(CommunicationTexts, TheLogHasTheNetworkLibrarysDetailOfAFailure) {
    CLog log(CLog::Base::kDataFolder);
    log.SetFilePath("Log/Vigilo.log");
    // Has to come before the command, or the DLL's line about the failure would not reach this
    // log.
    log.TakePlatformLines();
    QVXCOM_POWER_CONTROL_DATA record{};
    QVXCOM_SetText(record.PanelName, "Lobby");
    QVXCOM_SetText(record.Host, kOff);
    QVXCOM_SetText(record.FtpUser, "viewer");
    QVXCOM_SetText(record.FtpPassword, "Pw-0f-viewer");
    record.FtpPort = m_fake->Port();
    EXPECT_EQ(QVXCOM_PowerControlArray(nullptr, QVXCOM_POWER_OFF, &record, 1), 0);
    EXPECT_STREQ(record.ResultText,
                 "Storing Control/PowerOff.req on 127.0.0.3 failed: cannot connect to the viewer "
                 "PC.");
    const std::string text = testsupport::ReadFile(DataFolder() + "/Log/Vigilo.log");
    // Only the start of libcurl's sentence is compared, up to the port; what follows it, such as
    // the time the attempt took, may differ from run to run.
    const std::string detail =
        "ERROR: Storing Control/PowerOff.req on 127.0.0.3 failed: Failed to "
        "connect to 127.0.0.3 port " +
        std::to_string(m_fake->Port());
    EXPECT_NE(text.find(detail), std::string::npos) << text;
    const size_t reason = text.find("Couldn't connect to server");
    EXPECT_NE(reason, std::string::npos) << text;
    // Searches on from one place after the first match, so any hit is a second copy. If there was
    // no first match, npos + 1 is 0 and the search simply covers the whole text again.
    EXPECT_EQ(text.find("Couldn't connect to server", reason + 1), std::string::npos)
        << "libcurl's words once: " << text;
}
