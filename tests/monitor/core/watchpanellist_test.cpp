/*
 * Checks how the watch panel list turns group, host and setup files on disk into panels, a group
 * tree, cache folders and status texts. The tests write input files through the fixture, call
 * LoadAll, then query m_list or the panel it returned. Later steps often rewrite a file and read
 * again on the same list, so they also show that old results do not linger. Expected values depend
 * on the row order of the tables, because panels and groups are addressed by position as well as
 * by host or id.
 */
#include "monitor/core/watchpanellist.h"

#include <gtest/gtest.h>

#include "os/fileio.h"
#include "os/profile.h"
#include "tests/monitor/core/monitorfixture.h"

using testsupport::ListFolder;
using testsupport::ReadFile;
using testsupport::WriteFile;

using WatchPanelList = MonitorFixture;

// Nine hosts go in and seven come out: term-2 names a plug-in that was not added, and @pull01 is
// dropped as well. The two drops share a single question. The plug-in description has to be on
// disk before LoadAll, or term-1 would have nothing to match.
TEST_F(WatchPanelList, LoadKeepsWatchablePanelsEachWithItsOwnCacheFolder) {
    m_folder.AddXml("zuna", PluginInfo("ZUNA-FTP-PUSH"));
    WriteGroups("1,Tokyo,0,\r\n");
    WriteHosts({
        {"10.0.0.1", "Lobby", 1, 2121, "", "", "0011223344AA", "pw", 7},
        {"a:b"},
        {"a;b"},
        {"a|b"},
        {".."},
        {"Viewer-X"},
        {"term-1", "", 0, 21, "ZUNA-FTP-PUSH", "3"},
        {"term-2", "", 0, 21, "NOT-INSTALLED"},
        {"@pull01", "", 0, 21, "PC-HTTP-PULL"},
    });
    WriteFile(DataFolder() + "/VGsetup.ini", "[Out of Control]\r\nPanel0=viewer-x\r\n");
    // The fatal form matters here: on a wrong count the test stops before the pointers returned
    // below are dereferenced.
    ASSERT_EQ(LoadAll(), 7);
    EXPECT_EQ(m_prompt.AskedIds(), std::vector<int>{1181}) << "once for both dropped panels";
    EXPECT_EQ(m_list->GetPanel(0)->Host, "10.0.0.1");
    // Index 6 is the last of the seven kept rows, so a kept panel moves up over dropped rows and
    // never leaves a gap.
    EXPECT_EQ(m_list->GetPanel(6)->Host, "term-1") << "table order";

    const CWatchPanel& lobby = *Panel("10.0.0.1");
    EXPECT_EQ(lobby.Name, "Lobby");
    EXPECT_EQ(lobby.GroupId, 1u);
    EXPECT_EQ(lobby.FtpPort, 2121);
    EXPECT_EQ(lobby.Next, 7);
    EXPECT_EQ(lobby.MacAddress, "0011223344AA");
    EXPECT_EQ(lobby.Acquiring, 1);
    EXPECT_EQ(lobby.Reload, 1);
    EXPECT_FALSE(lobby.LastCheck.IsValid());
    EXPECT_EQ(Panel("term-1")->TerminalKind(), "ZUNA-FTP-PUSH:3");
    // The setup file says viewer-x and the host table says Viewer-X, yet they match, so this panel
    // starts with acquiring off while the lobby has it on.
    EXPECT_EQ(Panel("Viewer-X")->Acquiring, 0) << "[Out of Control] ignores letter case";

    // The characters : ; and | each become an underscore, so three different hosts all want a_b.
    // The first in table order gets the plain name and the later ones get (1) and (2), which keeps
    // two panels from writing into one folder.
    EXPECT_EQ(Panel("a:b")->CacheFolder, Watcher() + "/a_b");
    EXPECT_EQ(Panel("a;b")->CacheFolder, Watcher() + "/a_b(1)");
    EXPECT_EQ(Panel("a|b")->CacheFolder, Watcher() + "/a_b(2)");
    // A host of two dots would name the parent folder, so it gets a leading underscore and stays
    // below the watcher folder.
    EXPECT_EQ(Panel("..")->CacheFolder, Watcher() + "/_..");
    // Comparing the whole listing also proves that the two dropped panels left no folder behind.
    EXPECT_EQ(ListFolder(Watcher()), (std::vector<std::string>{"10.0.0.1", "Viewer-X", "_..", "a_b",
                                                               "a_b(1)", "a_b(2)", "term-1"}));
}

TEST_F(WatchPanelList, MissingOrBrokenTablesGiveAnEmptyListWithoutAQuestion) {
    // No table has been written yet, so this first load covers missing files; the second covers
    // files that exist but do not parse.
    EXPECT_EQ(LoadAll(), 0);
    WriteGroups("not,a,number,\r\n");
    std::string hosts;
    ASSERT_TRUE(GetHostsCsvPath(hosts));
    WriteFile(hosts, "garbage\r\n");
    EXPECT_EQ(LoadAll(), 0);
    EXPECT_EQ(m_list->GetGroupCount(), 0);
    EXPECT_TRUE(m_prompt.Asked().empty());
}

TEST_F(WatchPanelList, GroupWalksFollowTheTreeAndEndOnAnyTable) {
    WriteGroups(
        "1,Japan,0,\r\n"
        "2,Tokyo,1,\r\n"
        "3,Shibuya,2,\r\n"
        "4,Osaka,1,\r\n"
        "5,Orphan,99,\r\n"
        "6,Loop A,7,\r\n"
        "7,Loop B,6,\r\n"
        "8,Europe,0,\r\n");
    WriteHosts({{"10.0.0.1"}});
    LoadAll();
    // GetGroupPath and GetGroupName take a group id, while the child, sibling and parent walks
    // below take a row index. Shibuya is id 3 but row 2.
    EXPECT_STREQ(m_list->GetGroupPath(3), "Japan > Tokyo > Shibuya");
    EXPECT_STREQ(m_list->GetGroupPath(5), "Orphan") << "a parent that is not found";
    EXPECT_STREQ(m_list->GetGroupPath(42), "");
    EXPECT_STREQ(m_list->GetGroupPath(6), "Loop B > Loop A") << "a parent cycle ends";
    EXPECT_EQ(m_list->GetGroupName(4), "Osaka");
    EXPECT_EQ(m_list->GetGroupName(0), "");

    // An index of -1 stands for the root, so its first child is the first top-level row. As a
    // result, -1 means that there is no such group.
    EXPECT_EQ(m_list->FirstChildGroup(-1), 0);
    // Europe is row 7; the walk skips the rows between because their parent is not 0.
    EXPECT_EQ(m_list->NextSiblingGroup(0), 7);
    EXPECT_EQ(m_list->FirstChildGroup(0), 1);
    EXPECT_EQ(m_list->NextSiblingGroup(1), 3);
    EXPECT_EQ(m_list->ParentGroup(2), 1);
    EXPECT_EQ(m_list->ParentGroup(0), -1);
    EXPECT_EQ(m_list->ParentGroup(4), -1);
    // The table has rows 0 to 7, so 8 is just past the end and must give -1.
    EXPECT_EQ(m_list->FirstChildGroup(8), -1);

    std::vector<std::pair<int, int>> tree;  // index, depth
    for (const GroupTreeNode& node : m_list->GroupTree()) {
        tree.emplace_back(node.index, node.depth);
    }
    // Depth-first order from the root. Orphan and both loop rows are absent because no walk down
    // from a top-level group reaches them, although their paths can still be asked for by id.
    EXPECT_EQ(tree, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 1}, {7, 0}}));

    // A second load of the same list answers from the new table alone.
    WriteGroups("4,Kyoto,0,\r\n2,Nara,4,\r\n");
    m_list->Lock();
    m_list->Load(Watcher());
    m_list->Unlock();
    EXPECT_EQ(m_list->GetGroupName(4), "Kyoto");
    // Id 1 was Japan in the first table, so an empty name shows that nothing was carried over.
    EXPECT_EQ(m_list->GetGroupName(1), "");
    EXPECT_STREQ(m_list->GetGroupPath(2), "Kyoto > Nara");
    EXPECT_EQ(m_list->ParentGroup(1), 0);
}

TEST_F(WatchPanelList, AGroupThatIsItsOwnParentDoesNotHangTheTree) {
    // The self-parented group is placed first, so a walk that started at row 0 without checking
    // its parent would meet it at once.
    WriteGroups("3,Self,3,\r\n1,Top,0,\r\n2,Down,1,\r\n");
    WriteHosts({{"10.0.0.1"}});
    LoadAll();
    ASSERT_EQ(m_list->GetGroupCount(), 3);
    EXPECT_STREQ(m_list->GetGroupPath(3), "Self");
    EXPECT_EQ(m_list->FirstChildGroup(0), -1);
    std::vector<int> tree;
    for (const GroupTreeNode& node : m_list->GroupTree()) {
        tree.push_back(node.index);
    }
    EXPECT_EQ(tree, (std::vector<int>{1, 2}));
}

TEST_F(WatchPanelList, PanelInfoIsWrittenWholeAndReplacedAtOnce) {
    WriteGroups("1,Tokyo,0,\r\n");
    WriteHosts({{"10.0.0.1", "Lobby", 1}});
    LoadAll();
    CWatchPanel& panel = *Panel("10.0.0.1");
    const std::string ini = panel.CacheFolder + "/PanelInfo.ini";
    // The foreign key is there to vanish: the expected text below has no trace of it, so the file
    // is rewritten and not merged.
    WriteFile(ini, "[Panel]\r\nForeign=1\r\n");
    m_list->Lock();
    panel.Responding = 1;
    panel.LastCheck = os::DateTime(2026, 5, 1, 9, 30, 5);
    ASSERT_TRUE(m_list->WritePanelInfo(panel));
    m_list->Unlock();
    EXPECT_EQ(ReadFile(ini),
              "[Panel]\r\nName=Lobby\r\nHostName=10.0.0.1\r\nGroupName=Tokyo\r\n"
              "[Status]\r\nActive=1\r\nCheckTime=2026/05/01 09:30:05\r\n");
    // A leftover temporary file from the replacement would show up in this listing.
    EXPECT_EQ(ListFolder(panel.CacheFolder), std::vector<std::string>{"PanelInfo.ini"});
}

TEST_F(WatchPanelList, ProgramNameAndCaptureComeFromTheCacheFiles) {
    WriteHosts({{"10.0.0.1"}});
    LoadAll();
    CWatchPanel& panel = *Panel("10.0.0.1");
    EXPECT_EQ(m_list->ReadProgramName(panel), "");
    WriteFile(panel.CacheFolder + "/OnAirProgram.ini", "[On Air]\r\nProgram=Morning news\r\n");
    EXPECT_EQ(m_list->ReadProgramName(panel), "Morning news");
    EXPECT_EQ(panel.ProgramName, "Morning news");
    WriteFile(panel.CacheFolder + "/OnAirProgram.ini",
              "[On Air]\r\nProgram=" + std::string(600, 'p') + "\r\n");
    // The 600 character value is cut to 519.
    EXPECT_EQ(m_list->ReadProgramName(panel).size(), 519u);
    // A fetched file is read no further than the bound.
    WriteFile(panel.CacheFolder + "/OnAirProgram.ini",
              "[On Air]\r\n" + std::string(os::kOutsideProfileBytes, '\n') + "Program=Late\r\n");
    // The filler newlines alone use up the bound, so the Program key lies beyond it and reads as
    // absent.
    EXPECT_EQ(m_list->ReadProgramName(panel), "");

    // Without the imaging kit (or with a file it cannot read) no image.
    WriteFile(panel.CacheFolder + "/Capture.jpg", "not a jpeg");
    EXPECT_EQ(m_list->LoadCaptureImage(panel), IKHandle(0));
}

TEST_F(WatchPanelList, PanelStatusTellsAbnormalPanels) {
    WriteHosts({{"10.0.0.1"}});
    WriteFile(DataFolder() + "/VGsetup.ini", "[Setup]\r\nGet Panel Status=1\r\n");
    LoadAll();
    CWatchPanel& panel = *Panel("10.0.0.1");
    const std::string ini = panel.CacheFolder + "/PanelStatus.ini";
    struct Case {
        const char* file;
        const char* text;
        const char* error;
        int abnormal;
    };
    // Abnormal and LastError are separate results: power=0 marks a panel abnormal without any
    // error text, while NONE shows as dashes and counts as normal. Where Model is MULTI, the
    // numbered sections are compared with each other for power, input and signal.
    const Case cases[] = {
        {"", "", "", 0},
        {"[Panel Control]\r\nModel=unknown\r\n",
         "The setting of viewer PC is not to use panel control.", "", 0},
        {"[Panel Control]\r\nModel=PN-1\r\npower=1\r\ninput=2\r\nsignal=HDMI\r\n",
         "Model: PN-1\r\nPower: ON\r\nInput: 2(HDMI)\r\n", "", 0},
        {"[Panel Control]\r\nModel=PN-1\r\npower=NONE\r\n",
         "Model: PN-1\r\nPower: ----\r\nInput: ----\r\n", "", 0},
        {"[Panel Control]\r\nModel=PN-1\r\npower=0\r\n",
         "Model: PN-1\r\nPower: OFF\r\nInput: ----\r\n", "", 1},
        {"[Panel Control]\r\nModel=PN-1\r\npower=ERR\r\n",
         "Model: PN-1\r\nPower: ERR\r\nInput: ----\r\n", "Failed to get panel status.", 1},
        {"[Panel Control]\r\nModel=PN-1\r\npower=1\r\nhard=FanErr\r\n",
         "Model: PN-1\r\nPower: ON\r\nInput: ----\r\n\r\nFan error.\r\n",
         "Found panel's abnormal status.", 1},
        {"[Panel Control]\r\nModel=MULTI\r\nCount=2\r\n[Panel1]\r\nmodel=A\r\npower=1\r\n"
         "[Panel2]\r\nmodel=A\r\npower=0\r\n",
         "#1.\r\nModel: A\r\nPower: ON\r\nInput: ----\r\n\r\n#2.\r\nModel: A\r\nPower: OFF\r\n"
         "Input: ----\r\n",
         "Panels differ in power state.", 1},
        {"[Panel Control]\r\nModel=MULTI\r\nCount=2\r\n[Panel1]\r\nmodel=A\r\npower=1\r\n"
         "input=1\r\n[Panel2]\r\nmodel=A\r\npower=1\r\ninput=2\r\n",
         "#1.\r\nModel: A\r\nPower: ON\r\nInput: 1\r\n\r\n#2.\r\nModel: A\r\nPower: ON\r\n"
         "Input: 2\r\n",
         "Panels differ in input mode.", 1},
        {"[Panel Control]\r\nModel=MULTI\r\nCount=2\r\n[Panel1]\r\nmodel=A\r\npower=1\r\n"
         "input=1\r\nsignal=DVI\r\n[Panel2]\r\nmodel=A\r\npower=1\r\ninput=1\r\nsignal=VGA\r\n",
         "#1.\r\nModel: A\r\nPower: ON\r\nInput: 1(DVI)\r\n\r\n#2.\r\nModel: A\r\nPower: ON\r\n"
         "Input: 1(VGA)\r\n",
         "Panels differ in input signal.", 1},
        {"[Panel Control]\r\nModel=MULTI\r\nCount=0\r\n", "", "", 0},
        // A count far beyond the sections there: read up to a bound, each
        // missing section an error.
        {"[Panel Control]\r\nModel=MULTI\r\nCount=2000000000\r\n", nullptr,
         "Failed to get panel status.", 1},
        {"garbage\x01\xff[[[\r\n=\r\n", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.file)));
        WriteFile(ini, c.file);
        // Clearing is needed because a read keeps an error that is already set; without it the
        // first failing case would hide the later texts. Abnormal is deliberately not cleared, so
        // a normal case after an abnormal one shows that the read resets it.
        panel.LastError.clear();
        const std::string text = m_list->ReadPanelStatus(panel);
        // A null text marks the case with the huge count, whose output is too long to spell out;
        // it is enough that section 64 appears and section 65 does not.
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.file;
        } else {
            EXPECT_NE(text.find("\r\n#64.\r\n"), std::string::npos);
            EXPECT_EQ(text.find("\r\n#65.\r\n"), std::string::npos);
        }
        EXPECT_EQ(panel.PanelStatus, text);
        EXPECT_EQ(panel.LastError, c.error) << c.file;
        EXPECT_EQ(panel.Abnormal, c.abnormal) << c.file;
    }
    // An error text already there is kept.
    WriteFile(ini, "[Panel Control]\r\nModel=PN-1\r\npower=ERR\r\n");
    panel.LastError = "Earlier.";
    m_list->ReadPanelStatus(panel);
    EXPECT_EQ(panel.LastError, "Earlier.");

    // With Get Panel Status 0 the file is not looked at.
    WriteFile(DataFolder() + "/VGsetup.ini", "[Setup]\r\nGet Panel Status=0\r\n");
    // Rewriting the setup file has no effect on settings already in memory, so they are loaded
    // again. The previous read left the panel abnormal, so the 0 below is a real reset.
    m_settings->LoadSetup();
    EXPECT_EQ(m_list->ReadPanelStatus(panel), "");
    EXPECT_EQ(panel.Abnormal, 0);
}
