// The manager's program object started in-process on a data folder of the
// test's own, the windows' side recorded: the start-up's steps in order,
// the state files read, and "Cancel Distribution" of a panel whose schedule
// distribution failed, from the chart's command through the actions as the
// program routes them to the state file on disk.
#include "manager/core/marvikprogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "manager/core/paneltree.h"
#include "manager/core/prompttexts.h"
#include "manager/timechart/core/chartroutes.h"
#include "manager/timechart/core/seams.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxdist/qvxdist.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/storelock.h"
#include "tests/support/testsupport.h"

namespace tctest {
namespace {

// The windows as the start-up sees them: each call recorded; the tree read
// from the panel tables as the panel tree view reads them.
class RecordingWindows : public CMarvikProgram::CStartSite,
                         public marvik::CInitialLoadSite,
                         public marvik::CLoadSplash {
public:
    RecordingWindows(std::string groups, std::string hosts)
        : m_groups(std::move(groups)), m_hosts(std::move(hosts)) {}

    void ReportStoreFailure(const prompt::Request& why) override {
        Call("ReportStoreFailure");
        storeFailure = why;
    }
    bool BindImageKit() override { return Call("BindImageKit"); }
    marvik::CLoadSplash* ShowSplash() override {
        Call("ShowSplash");
        return this;
    }
    marvik::CInitialLoadSite* CreateWindows() override {
        Call("CreateWindows");
        return this;
    }
    void ShowMainWindow() override { Call("ShowMainWindow"); }
    void CloseSplash() override { Call("CloseSplash"); }

    void SetText(int id, const char*) override { splashTexts.push_back(id); }

    void PostCloseMainWindow() override { Call("PostCloseMainWindow"); }
    void BuildTree() override {
        Call("BuildTree");
        tree.Clear();
        tree.Load(m_groups, m_hosts, false);
    }
    std::vector<CPanelItem*> TreePanels() override { return tree.Panels(); }
    bool HttpServerRunning() override { return false; }
    void RestartHttpServer() override { Call("RestartHttpServer"); }
    void SelectRoot() override { Call("SelectRoot"); }
    void CollapseTopLevel() override { Call("CollapseTopLevel"); }
    int PendingAcceptanceCount() override { return -1; }
    void PostShowAcceptanceList() override { Call("PostShowAcceptanceList"); }

    std::vector<std::string> calls;
    std::vector<int> splashTexts;
    prompt::Request storeFailure;
    marvik::PanelTreeModel tree;

private:
    bool Call(const char* name) {
        calls.emplace_back(name);
        return true;
    }
    std::string m_groups;
    std::string m_hosts;
};

// The windows the chart's actions lend: no chooser, no menu is answered.
struct NoChoosers : ContentChoosers {
    bool ChooseSchedule(std::string&, std::string&) override { return false; }
    bool ChooseProgram(std::string&, std::string&) override { return false; }
    bool ChooseFile(const FileChoice&, std::string&) override { return false; }
};
struct NoMenus : MenuHost {
    int TrackMenu(const MenuItems&) override { return 0; }
};

class ProgramStart : public ::testing::Test {
protected:
    ProgramStart() {
        const std::string etc = os::JoinPath(folders.DataFolder(), "Data/ETC");
        CreateFolderPath(etc);
        groups = etc + "/Groups.csv";
        hosts = etc + "/Hosts.csv";
        work = os::JoinPath(folders.DataFolder(), "Marvik");
    }
    ~ProgramStart() override { QVXDIST_Uninitialize(); }

    // One group holding one push panel "P1".
    void WritePanelTables() {
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        QVXDB_GROUP_DATA shop{};
        std::strcpy(shop.Name, "Shop");
        QVXDB_InsertGroup(g, -1, &shop);
        ASSERT_TRUE(QVXDB_SaveGroupTable(g, groups.c_str()));
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        QVXDB_HOST_DATA panel{};
        panel.GroupId = shop.GroupId;
        std::strcpy(panel.Name, "P1");
        std::strcpy(panel.HostKey, "P1");
        ASSERT_TRUE(QVXDB_InsertHost(h, -1, &panel));
        ASSERT_TRUE(QVXDB_SaveHostTable(h, hosts.c_str()));
        QVXDB_CloseHostTable(h);
    }
    // Schedule.csv as a manager that saw P1's schedule distribution fail
    // left it.
    void WriteFailedSchedule() {
        CreateFolderPath(work);
        CMarvikDocModel before;
        before.SetDataFolder(folders.DataFolder());
        before.SetWorkFolder(work);
        CPanelItem item;
        item.HostKey = "P1";
        before.RebuildPanels({&item});
        FailedSchedule(*before.FindPanel("P1"));
        ASSERT_TRUE(before.SaveScheduleCsv());
    }
    static void FailedSchedule(CPanelStatus& p) {
        p.Schedule.File = "/store/Spring.lsch";
        p.Schedule.Name = "Spring";
        p.Schedule.State = SCHEDULE_STATE_REQUESTED;
        p.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED | DIST_FLAG_ERROR;
    }

    CMarvikProgram::StartOptions Options() const {
        return {folders.DataFolder(), work, folders.Program() + "/Ferrow",
                "Global\\QVX Marvik Test", "Lumelle Marvik Test MainWndClass"};
    }

    PluginProgramFolder folders;
    testsupport::ScriptedPrompt prompt;
    std::string groups, hosts, work;
};

TEST_F(ProgramStart, StartsInOrderAndCancelsAFailedDistributionDownToTheStateFile) {
    WritePanelTables();
    WriteFailedSchedule();
    CMarvikProgram program;
    CMarvikDocModel& model = program.Model();
    model.SetPrompt(&prompt);
    RecordingWindows windows(groups, hosts);

    ASSERT_EQ(program.Start(windows, Options()), CMarvikProgram::StartResult::kStarted);
    EXPECT_EQ(windows.calls,
              (std::vector<std::string>{"BindImageKit", "ShowSplash", "CreateWindows", "BuildTree",
                                        "SelectRoot", "CollapseTopLevel", "ShowMainWindow",
                                        "CloseSplash"}));
    EXPECT_EQ(windows.splashTexts.front(), marvik::kLoadingPlugins.id);
    EXPECT_TRUE(program.StateLoaded());
    EXPECT_TRUE(os::IsRegularFile(os::JoinPath(folders.DataFolder(), "strata.ini")));
    ASSERT_EQ(model.GetPanelCount(), 1u);
    CPanelStatus& panel = *model.FindPanel("P1");
    EXPECT_EQ(panel.Schedule.State, SCHEDULE_STATE_REQUESTED) << "read from Schedule.csv";
    EXPECT_EQ(panel.Schedule.Flags, 0x13);

    // The chart over the program's document and services with the actions
    // routed as the time chart view routes them, minus the window.
    ModelDocumentOps ops{model};
    RecordingMain main;
    RecordingTimer timer;
    FakeViewers viewers;
    FixedClock clock;
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
    NoChoosers choosers;
    NoMenus menus;
    TypeChoosingDialogs dialogs;
    RecordingWindow window;
    RecordingLauncher launcher;
    ChartRoutes routes{chart, program,
                       RouteSeams{choosers, menus, dialogs, main, window, launcher, {}, {}}};
    chart.SetActions(&routes);
    model.SetChartServices(&chart);
    chart.AddPanelRow(windows.tree.Panels().at(0));
    chart.Rows().SetSelected(0, true);

    prompt.Push(prompt::Answer::Yes);
    main.mode = VIEWMODE_SCHEDULE;
    chart.OnCommand(ID_CANCEL_DISTRIBUTION);
    model.SetChartServices(nullptr);

    EXPECT_EQ(prompt.AskedIds(), std::vector<int>{1171});
    CMarvikDocModel after;
    after.SetDataFolder(folders.DataFolder());
    after.SetWorkFolder(work);
    ASSERT_TRUE(after.LoadScheduleCsv());
    const CPanelStatus* stored = after.FindPanel("P1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Schedule.State, SCHEDULE_STATE_ASSIGNED) << "assigned again";
    EXPECT_EQ(stored->Schedule.Flags, 0) << "its failed status gone";
    EXPECT_EQ(stored->Schedule.Name, "Spring");
}

// A panel of a plug-in that is not installed: the operator's No stops the
// start as a failed one (the main window up and closing itself, the state
// files not read); Yes deletes the panel and starts.
TEST_F(ProgramStart, RefusingToDeletePanelsOfAMissingPlugInFailsTheStart) {
    WritePanelTables();
    QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
    QVXDB_HOST_DATA kiosk{};
    std::strcpy(kiosk.Name, "KIOSK");
    std::strcpy(kiosk.HostKey, "KIOSK");
    std::strcpy(kiosk.PluginId, "GONE-SIGNAGE");
    ASSERT_TRUE(QVXDB_InsertHost(h, -1, &kiosk));
    ASSERT_TRUE(QVXDB_SaveHostTable(h, hosts.c_str()));
    QVXDB_CloseHostTable(h);
    const struct {
        prompt::Answer answer;
        CMarvikProgram::StartResult result;
        std::vector<std::string> calls;
    } cases[] = {
        {prompt::Answer::No,
         CMarvikProgram::StartResult::kLoadFailed,
         {"BindImageKit", "ShowSplash", "CreateWindows", "PostCloseMainWindow", "ShowMainWindow",
          "CloseSplash"}},
        {prompt::Answer::Yes,
         CMarvikProgram::StartResult::kStarted,
         {"BindImageKit", "ShowSplash", "CreateWindows", "BuildTree", "SelectRoot",
          "CollapseTopLevel", "ShowMainWindow", "CloseSplash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == prompt::Answer::Yes ? "Yes" : "No");
        testsupport::ScriptedPrompt answers{c.answer};
        CMarvikProgram program;
        program.Model().SetPrompt(&answers);
        RecordingWindows windows(groups, hosts);
        EXPECT_EQ(program.Start(windows, Options()), c.result);
        EXPECT_EQ(windows.calls, c.calls);
        EXPECT_EQ(answers.AskedIds().front(), 602);
        EXPECT_EQ(program.StateLoaded(), c.result == CMarvikProgram::StartResult::kStarted);
        program.Stop();
        QVXDIST_Uninitialize();
    }
}

// A store that takes an add and then cannot find it: the manager does not
// start on it, says so, and leaves the file as it was.
TEST_F(ProgramStart, ADamagedDistributionStoreEndsTheStartAndIsKept) {
    QVXDIST_Uninitialize();
    const std::string store = qvxdist::StorePath();
    const std::string damaged = testsupport::ReadFile(DAMAGED_STORE);
    testsupport::WriteFile(store, damaged);
    CMarvikProgram program;
    RecordingWindows windows(groups, hosts);

    EXPECT_EQ(program.Start(windows, Options()), CMarvikProgram::StartResult::kStoreFailed);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"ReportStoreFailure"});
    EXPECT_STREQ(windows.storeFailure.text.c_str(), marvik::kStoreDamagedText);
    EXPECT_EQ(windows.storeFailure.args, std::vector<std::string>{store});
    EXPECT_EQ(testsupport::ReadFile(store), damaged);
    EXPECT_FALSE(program.StateLoaded());
}

// A sound store that another program holds locked is in use, not damaged:
// the start ends saying so, without asking the operator to give the queued
// distributions up, and the store is left as it was.
TEST_F(ProgramStart, ALockedDistributionStoreEndsTheStartAsInUseNotDamaged) {
    {
        fakes::ScopedStore made;
        ASSERT_TRUE(made.Opened());
    }
    const std::string store = qvxdist::StorePath();
    // Read before the lock is taken: closing any descriptor of the file
    // would drop this process's lock on it.
    const std::string before = testsupport::ReadFile(store);
    testsupport::StoreLock other(store);
    ASSERT_TRUE(other.Held());
    qvxdist::SetBusyTimeoutForTest(200);
    CMarvikProgram program;
    RecordingWindows windows(groups, hosts);

    EXPECT_EQ(program.Start(windows, Options()), CMarvikProgram::StartResult::kStoreFailed);
    qvxdist::SetBusyTimeoutForTest(0);
    other.Release();
    EXPECT_EQ(windows.calls, std::vector<std::string>{"ReportStoreFailure"});
    EXPECT_STREQ(windows.storeFailure.text.c_str(), marvik::kStoreBusyText);
    EXPECT_EQ(windows.storeFailure.args, std::vector<std::string>{store});
    const std::string said = prompt::TextOf(windows.storeFailure);
    EXPECT_NE(said.find("locked by another program"), std::string::npos) << said;
    EXPECT_EQ(said.find("move it aside"), std::string::npos) << said;
    EXPECT_EQ(testsupport::ReadFile(store), before);
    EXPECT_FALSE(program.StateLoaded());
}

}  // namespace
}  // namespace tctest
