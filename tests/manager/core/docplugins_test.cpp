// The document model's plug-ins: loading the three kinds from a program
// folder laid out with the test plug-ins, the day-log lines, the duplicate
// check with message 601, the lookups the panel records use, the callbacks
// the loaded plug-ins reach, and unloading at exit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "shared/dailylog.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/manager/core/recording_chart.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

// The messages of the day log's lines of one level, in order.
std::vector<std::string> DayLog(const char* level = ": Trace: ") {
    theLog().Trace("(read)");  // makes sure the day file's path is known
    std::vector<std::string> messages;
    for (const std::string& line : TextLines(testsupport::ReadFile(theLog().CurrentFilePath()))) {
        // The message is what follows the level text, so a line ending in ": Trace: abc" gives
        // "abc". Lines with "(read)" come from this helper itself and are skipped, or a second
        // call would count the first one's.
        const size_t at = line.find(level);
        if (at != std::string::npos && line.find("(read)") == std::string::npos) {
            messages.push_back(line.substr(at + std::string(level).size()));
        }
    }
    return messages;
}

// Gives each test its own program folder, scripted prompt and model. A test adds its plug-ins to
// the folder first and calls LoadPlugins afterwards.
class DocPlugins : public ::testing::Test {
protected:
    DocPlugins() {
        // Set before loading, because LoadPlugins creates the plug-ins' work folders below the
        // data folder.
        model.SetDataFolder(program.DataFolder());
        model.SetPrompt(&prompt);
    }
    // A full-kind plug-in reporting `id`.
    void Full(const std::string& name, const std::string& id) {
        program.AddFull(name, "id=" + id + "\n");
    }
    void Xml(const std::string& name, const std::string& id) {
        program.AddXml(name, PluginProgramFolder::BasicInfo(id));
    }

    PluginProgramFolder program;
    testsupport::ScriptedPrompt prompt;
    // Declared last and so destroyed first, while the prompt it points to and the program folder
    // with the loaded plug-ins still exist.
    CMarvikDocModel model;
};

}  // namespace

TEST_F(DocPlugins, LoadsEveryKindLogsTheLoadTextsAndMakesTheWorkFolders) {
    Xml("Zuna", "ZUNA-FTP-PUSH");
    // Without its info file this plug-in is not counted as loaded, but it does not stop the start
    // either: it still gets a line in the load text and a work folder.
    program.AddXml("Broken", "");  // no PluginInfo.xml
    Full("Shelf", "SHELF");
    ASSERT_TRUE(model.LoadPlugins());
    EXPECT_TRUE(prompt.Asked().empty());

    // No built-in plug-in was added, yet one is counted. The xml count is 1 and not 2 because
    // "Broken" is left out.
    ASSERT_EQ(model.BuiltInPlugins.GetCount(), 1);
    ASSERT_EQ(model.XmlPlugins.GetCount(), 1);
    ASSERT_EQ(model.FullPlugins.GetCount(), 1);
    EXPECT_EQ(model.XmlPlugins.GetAtOneBased(1)->PluginId(), "ZUNA-FTP-PUSH");

    // The xml text, then the full text, line by line; the built-in's text
    // stays out of the day log.
    std::vector<std::string> expected = TextLines(model.XmlPlugins.LoadText);
    // The day log has to hold exactly these lines in this order, so a built-in line or any
    // additional trace line would fail the comparison.
    std::vector<std::string> full = TextLines(model.FullPlugins.LoadText);
    expected.insert(expected.end(), full.begin(), full.end());
    EXPECT_EQ(expected.front(), "[Plugin] " + program.Common() + "/Broken/Hoister.so");
    EXPECT_EQ(DayLog(), expected);

    for (const char* folder :
         {"plugins/Common/Zuna", "plugins/Common/Broken", "plugins/Sample/Shelf"}) {
        EXPECT_TRUE(os::IsFolder(program.DataFolder() + "/" + folder)) << folder;
    }
}

// Runs each case with its own folder, prompt and model, so no plug-in of one case can count as a
// duplicate in the next. IDs are compared across the xml and full kinds and with exact case, which
// is why "ABC", "abc" and "Abc" may be loaded together.
TEST_F(DocPlugins, DuplicateIdsStopTheStartWithMessage601) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, std::string>> plugins;  // (full kind, ID)
        const char* duplicate;                              // "" = none
    };
    const Case cases[] = {
        {"xml and xml", {{false, "ABC"}, {false, "ABC"}}, "ABC"},
        {"full and full", {{true, "F"}, {true, "F"}}, "F"},
        {"xml and full", {{false, "X"}, {true, "X"}}, "X"},
        {"case differs", {{false, "ABC"}, {false, "abc"}, {true, "Abc"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginProgramFolder folder;
        int n = 0;
        for (const auto& [full, id] : c.plugins) {
            // Numbers the folders p1, p2 and so on, so that two plug-ins with the same ID do not
            // land in the same folder.
            const std::string name = "p" + std::to_string(++n);
            if (full) {
                folder.AddFull(name, "id=" + id + "\n");
            } else {
                folder.AddXml(name, PluginProgramFolder::BasicInfo(id));
            }
        }
        testsupport::ScriptedPrompt answers;
        CMarvikDocModel m;
        m.SetPrompt(&answers);
        // The load is expected to succeed only for a case without a duplicate; otherwise it
        // returns false after asking once.
        EXPECT_EQ(m.LoadPlugins(), *c.duplicate == '\0') << c.what;
        if (*c.duplicate) {
            ASSERT_EQ(answers.AskedIds(), std::vector<int>{601}) << c.what;
            const prompt::Request& r = answers.Asked()[0];
            EXPECT_EQ(r.buttons, prompt::Buttons::Ok);
            EXPECT_EQ(prompt::TextOf(r),
                      "There are multiple plugins which have same plugin ID.\nPlugin ID = " +
                          std::string(c.duplicate) + "\n\ncannot start.");
        } else {
            EXPECT_TRUE(answers.Asked().empty()) << c.what;
        }
    }
}

TEST_F(DocPlugins, TheBuiltInPullKindAlwaysExists) {
    // A program folder without sub-folders still has it.
    ASSERT_TRUE(model.LoadPlugins());
    ASSERT_EQ(model.BuiltInPlugins.GetCount(), 1);
    EXPECT_EQ(model.BuiltInPlugins.GetAtOneBased(1)->PluginId(), "PC-HTTP-PULL");
    // Empties the list first, so that the count and load text below come from the second load
    // alone.
    model.UnloadPlugins();

    // With three sub-folders: one, and two discarded ones logged as such.
    CreateFolderPath(program.Program() + "/plugins");
    CreateFolderPath(program.Program() + "/po");
    CreateFolderPath(program.Program() + "/share");
    // Only one of the three sub-folders yields the plug-in. The other 3 - 1 = 2 appear in the load
    // text as dummy lines, which the count below confirms.
    EXPECT_EQ(model.LoadBuiltInPlugins(program.Program()), 1);
    const std::vector<std::string> text = TextLines(model.BuiltInPlugins.LoadText);
    EXPECT_EQ(std::count(text.begin(), text.end(), "[Plugin] --DUMMY FILE--"), 2);
    EXPECT_TRUE(DayLog().empty()) << "the built-in text is not logged";
}

TEST_F(DocPlugins, PanelRecordsFindTheirPluginsAndCapabilities) {
    program.AddXml("Zuna",
                   "<BASICINFO><PLUGINID>ZUNA</PLUGINID><PANELTYPENAME>Z</PANELTYPENAME>"
                   "</BASICINFO><SUPPORTEDFUNCTIONS><SCHEDULE>1</SCHEDULE>"
                   "<PANELSTATUS>1</PANELSTATUS></SUPPORTEDFUNCTIONS>");
    Full("Shelf", "SHELF");
    ASSERT_TRUE(model.LoadPlugins());

    // Owns the items for the whole test; the raw pointers given to the model are only borrowed
    // from here.
    std::vector<std::unique_ptr<CPanelItem>> items;
    for (const auto& [key, id] :
         std::vector<std::pair<std::string, std::string>>{{"@viewer1", "PC-HTTP-PULL"},
                                                          {"zuna1", "ZUNA"},
                                                          {"shelf1", "SHELF"},
                                                          {"10.0.0.9", ""},
                                                          {"gone", "UNKNOWN"}}) {
        items.push_back(std::make_unique<CPanelItem>());
        items.back()->HostKey = key;
        items.back()->PluginId = id;
    }
    CPanelStatus* zuna = nullptr;
    {
        std::vector<CPanelItem*> raw;
        for (auto& item : items) {
            raw.push_back(item.get());
        }
        // The first rebuild creates the record for "zuna1" alone, so that its sections can be
        // filled before the rebuild with all five items.
        model.RebuildPanels({raw[1]});
        zuna = model.FindPanel("zuna1");
        ASSERT_NE(zuna, nullptr);
        zuna->Telop.Name = "Sale";
        zuna->PanelModel = "LCD-1";
        // The record already has its plug-in by now, so this shows that unsupported sections are
        // cleared again on a later rebuild. The pointer zuna stays valid because a rebuild keeps
        // the records whose key is still present.
        model.RebuildPanels(raw);
    }
    EXPECT_EQ(model.FindPanel("@viewer1")->PullPlugin, model.BuiltInPlugins.GetAtOneBased(1));
    EXPECT_EQ(zuna->XmlPlugin, model.XmlPlugins.FindById("ZUNA"));
    EXPECT_EQ(model.FindPanel("shelf1")->FullPlugin, model.FullPlugins.FindById("SHELF"));
    // An empty plug-in ID and one that matches no loaded plug-in end the same way, with no plug-in
    // of any kind.
    for (const char* key : {"10.0.0.9", "gone"}) {
        const CPanelStatus* p = model.FindPanel(key);
        EXPECT_TRUE(!p->PullPlugin && !p->XmlPlugin && !p->FullPlugin) << key;
    }
    EXPECT_EQ(zuna->Telop.Name, "") << "no TELOP in SUPPORTEDFUNCTIONS";
    EXPECT_EQ(zuna->PanelModel, "LCD-1") << "PANELSTATUS is supported";
}

TEST_F(DocPlugins, LoadedPluginsReachThePanelsAndTheStores) {
    RecordingChart chart;
    // Set before the plug-ins are loaded, so that their callbacks already have a chart to report
    // to.
    model.SetChartServices(&chart);
    const std::string shelf = program.AddFull("Shelf", "id=SHELF\n");
    const std::string zuna = program.AddXml("Zuna", PluginProgramFolder::BasicInfo("ZUNA"));
    testsupport::TempFolder stores;
    model.SetStoreFolders(stores / "Schedules", stores / "Timetables", stores / "Programs");
    CreateFolderPath(stores / "Schedules");
    CreateFolderPath(stores / "Timetables");
    CreateFolderPath(stores / "Programs");
    testsupport::WriteFile(
        stores / "Schedules/Spring.lsch",
        "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\nDAY,2026,5,1,Weekday.ltt,\r\nEND,\r\n");
    // The schedule above names this file in its DAY line, so both files are needed for a complete
    // schedule.
    testsupport::WriteFile(stores / "Timetables/Weekday.ltt",
                           "LUMELLE TIMETABLE,1,\r\nNAME,Weekday,\r\nEND,\r\n");
    ASSERT_TRUE(model.LoadPlugins());
    // The callbacks look a panel up by host key, so a record without a tree item is enough.
    CPanelStatus* panel = model.AppendPanel("10.0.0.5");

    // The full kind sets and reads a panel's schedule status by host key.
    CFullPlugin* full = model.FullPlugins.FindById("SHELF");
    // Mask 56: phase date 4, the result and the message.
    std::string set = "set 10.0.0.5 56";
    // Builds four dates of five numbers each. Indexes 0 to 14 are the first three dates, all zero;
    // index 15 is the year 2026 and 16 to 19 are month, day, hour and minute, all 1. That makes
    // 2026-1-1 1:1, followed by the result 1 and the message.
    for (int i = 0; i < 20; ++i) {
        set += i < 15 ? " 0" : (i == 15 ? " 2026" : " 1");
    }
    full->CallOnMessageReceived((set + " 1 no answer").c_str());
    full->CallOnMessageReceived("get 10.0.0.5");
    EXPECT_EQ(panel->Schedule.Flags, DIST_FLAG_ERROR);
    EXPECT_EQ(panel->Schedule.Message, "no answer");
    EXPECT_EQ(panel->Schedule.EndDate.Format(), "2026/01/01 01:01:00");
    // Both calls come from the "set" message. The "get" only reads, so it must add nothing to this
    // list.
    EXPECT_EQ(chart.calls,
              (std::vector<std::string>{"RestartRefreshTimer", "RedrawPanelRow 10.0.0.5"}));
    // The three dates that the mask left out were not overwritten by the zeros sent; they read
    // back as 1900-1-1 0:0.
    EXPECT_NE(PluginProgramFolder::Calls(shelf).find(
                  "get -> 1 mask=24 1900-1-1 0:0 1900-1-1 0:0 1900-1-1 0:0 2026-1-1 1:1 result=1 "
                  "message=no answer"),
              std::string::npos)
        << PluginProgramFolder::Calls(shelf);

    // The xml kind's data callbacks use the model's store folders.
    const std::string package = stores / "package";
    CreateFolderPath(package);
    // File name, schedule name and target folder. The last points into the string package, which
    // has to outlive the call.
    const char* args[3] = {"Spring.lsch", "Spring", package.c_str()};
    // Returns 1 for the valid schedule and, as a second effect, writes schedule.xml into the
    // package folder.
    EXPECT_EQ(model.XmlPlugins.FindById("ZUNA")->CallOnCheckScheduleValidation(nullptr, args), 1);
    EXPECT_NE(PluginProgramFolder::Calls(zuna).find("schedule -> 1"), std::string::npos);
    EXPECT_TRUE(os::IsRegularFile(package + "/schedule.xml"));
}

TEST_F(DocPlugins, ExitUnloadsXmlBeforeFullAndEachOnce) {
    const std::string journal = program.DataFolder() + "/journal.log";
    CreateFolderPath(program.DataFolder());
    // Has to be set before the plug-ins are loaded and stay set until they are unloaded, since the
    // unload lines are what this test reads. It is removed again so that later tests do not write
    // to this journal.
    setenv("FAKE_PLUGIN_JOURNAL", journal.c_str(), 1);
    Full("Shelf", "SHELF");
    Xml("Zuna", "ZUNA");
    {
        // A local model, so that the end of the block runs its destructor, which stands for the
        // program's exit.
        CMarvikDocModel m;
        ASSERT_TRUE(m.LoadPlugins());
        EXPECT_NE(GetPluginStatusSite(), nullptr);
    }
    unsetenv("FAKE_PLUGIN_JOURNAL");
    // The fixture's own model is still alive here, so the site belonged to the model that loaded
    // the plug-ins.
    EXPECT_EQ(GetPluginStatusSite(), nullptr) << "the model's site goes with it";
    std::vector<std::string> unloads;
    for (const std::string& line : TextLines(testsupport::ReadFile(journal))) {
        if (line.find("OnUnInitPlugin") != std::string::npos) {
            unloads.push_back(line);
        }
    }
    // "Shelf" was added first but goes last, so the kind decides the order. One line for each
    // plug-in also proves that none is unloaded twice.
    EXPECT_EQ(unloads, (std::vector<std::string>{"Zuna: OnUnInitPlugin", "Shelf: OnUnInitPlugin"}));
}
