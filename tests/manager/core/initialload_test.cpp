// The manager's start-up load without windows: its steps in order with the
// splash texts, the check of the panel table against the installed
// plug-ins (question 602, backups, the lock), the state files kept byte for
// byte over a start and a close, and the HTTP server restart on a fake
// clock.
#include "manager/core/initialload.h"
#include "manager/core/paneltree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/filefuncs.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using marvik::CDocOperations;
using marvik::CInitialLoadSite;
using marvik::CLoadSplash;

// Keeps the text ids in the order they were announced and drops the text itself, so a test can
// compare the whole sequence at once.
class RecordingSplash : public CLoadSplash {
public:
    void SetText(int id, const char*) override { ids.push_back(id); }
    std::vector<int> ids;
};

// Writes into the caller's list, not one of its own. Handing the same list to RecordingSite puts
// the calls of both in one sequence, which is how a test sees their order relative to each other.
// The list must outlive this object.
class RecordingOps : public CDocOperations {
public:
    explicit RecordingOps(std::vector<std::string>& calls) : m_calls(calls) {}
    void PurgeInvalidData() override { m_calls.push_back("PurgeInvalidData"); }
    void RefreshReserveStatus() override { m_calls.push_back("RefreshReserveStatus"); }
    void RefreshInterruptStatus() override { m_calls.push_back("RefreshInterruptStatus"); }
    void RefreshCommandStatus() override { m_calls.push_back("RefreshCommandStatus"); }

private:
    std::vector<std::string>& m_calls;
};

// The windows' side: the tree read from the tables, every call recorded.
class RecordingSite : public CInitialLoadSite {
public:
    // The two texts are the paths of the group and host tables. They are kept until BuildTree
    // runs, so the tree shows the tables as they are at that step and not as they were when the
    // site was made.
    RecordingSite(std::vector<std::string>& calls, std::string groups, std::string hosts)
        : m_calls(calls), m_groups(std::move(groups)), m_hosts(std::move(hosts)) {}
    void PostCloseMainWindow() override { m_calls.push_back("PostCloseMainWindow"); }
    void BuildTree() override {
        m_calls.push_back("BuildTree");
        // Emptied first, so a repeated call shows the tables alone and not the panels of an
        // earlier build.
        tree.Clear();
        tree.Load(m_groups, m_hosts, false);
    }
    // Leaves no entry in the call list, as does PendingAcceptanceCount, so the expected sequences
    // in the tests do not name them. The pointers lead into tree and depend on its contents.
    std::vector<CPanelItem*> TreePanels() override { return tree.Panels(); }
    bool HttpServerRunning() override {
        m_calls.push_back("HttpServerRunning");
        return serverRunning;
    }
    void RestartHttpServer() override { m_calls.push_back("RestartHttpServer"); }
    void SelectRoot() override { m_calls.push_back("SelectRoot"); }
    void CollapseTopLevel() override { m_calls.push_back("CollapseTopLevel"); }
    int PendingAcceptanceCount() override { return pending; }
    void PostShowAcceptanceList() override { m_calls.push_back("PostShowAcceptanceList"); }

    marvik::PanelTreeModel tree;
    bool serverRunning = false;
    // With -1 the run does not post the acceptance list, as the first test's exact call list
    // shows; the server test sets 2 and expects it as the last call.
    int pending = -1;

private:
    std::vector<std::string>& m_calls;
    std::string m_groups;
    std::string m_hosts;
};

// The record starts zeroed, so fields not set here are 0 or empty. The key serves as both name and
// host key, and the texts must fit their fields because strcpy has no limit. An empty plugInId
// makes a panel without a plug-in.
QVXDB_HOST_DATA Host(const char* key, const char* pluginId, uint32_t group = 0) {
    QVXDB_HOST_DATA record{};
    record.GroupId = group;
    std::strcpy(record.Name, key);
    std::strcpy(record.HostKey, key);
    std::strcpy(record.PluginId, pluginId);
    return record;
}

// Maps each path below the folder to its contents. Comparing two such maps finds added and removed
// files as well as changed ones.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::vector<std::string> files;
    os::ListFilesBelow(folder, files);
    std::map<std::string, std::string> contents;
    for (const std::string& file : files) {
        contents[file] = testsupport::ReadFile(file);
    }
    return contents;
}

const char* const kStateFiles[] = {"Schedule.csv",    "Interrupt.csv", "Telop.csv",
                                   "Updater.csv",     "Watch.csv",     "WatchPull.csv",
                                   "ControlPull.csv", "GetCabPull.csv"};

// Gives each test its own program folder with an ETC folder for the tables and a work folder.
// Models made during a test share these folders and the prompt, so state passes from one start to
// the next through the files.
class InitialLoad : public ::testing::Test {
protected:
    InitialLoad() {
        etc = os::JoinPath(program.DataFolder(), "Data/ETC");
        CreateFolderPath(etc);
        hosts = etc + "/Hosts.csv";
        groups = etc + "/Groups.csv";
        // The work folder lies below the data folder, so a snapshot of the data folder covers the
        // state files too.
        work = os::JoinPath(program.DataFolder(), "Marvik");
        marvik::CreateWorkFolders(work);
    }
    // Saves the group table with Shop and, below it, Floor 1, then the host table with the panels
    // in the order given. A failed ASSERT leaves just this helper, not the calling test, which
    // then runs on.
    void WriteTables(const std::vector<QVXDB_HOST_DATA>& panels) {
        QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
        QVXDB_GROUP_DATA shop{};
        std::strcpy(shop.Name, "Shop");
        QVXDB_InsertGroup(g, -1, &shop);
        QVXDB_GROUP_DATA floor{};
        std::strcpy(floor.Name, "Floor 1");
        // The parent id is read from shop after its insert, because the insert puts the assigned
        // id into the record. Setting it earlier would store the 0 of the empty record.
        floor.ParentId = shop.GroupId;
        QVXDB_InsertGroup(g, -1, &floor);
        floorId = floor.GroupId;
        ASSERT_TRUE(QVXDB_SaveGroupTable(g, groups.c_str()));
        QVXDB_CloseGroupTable(g);
        QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
        for (const auto& panel : panels) {
            ASSERT_TRUE(QVXDB_InsertHost(h, -1, &panel));
        }
        ASSERT_TRUE(QVXDB_SaveHostTable(h, hosts.c_str()));
        QVXDB_CloseHostTable(h);
    }
    std::unique_ptr<CMarvikDocModel> NewModel() {
        auto model = std::make_unique<CMarvikDocModel>();
        model->SetDataFolder(program.DataFolder());
        model->SetWorkFolder(work);
        model->SetPrompt(&prompt);
        return model;
    }
    // Opens the saved table anew, so the keys are those on disk, in table order, and not what a
    // model holds in memory.
    std::vector<std::string> HostKeys() {
        std::vector<std::string> keys;
        QVXDB_HANDLE h = QVXDB_OpenHostTable(hosts.c_str());
        for (int i = 0; i < QVXDB_GetHostCount(h); ++i) {
            QVXDB_HOST_DATA record{};
            QVXDB_GetHost(h, i, &record);
            keys.push_back(record.HostKey);
        }
        QVXDB_CloseHostTable(h);
        return keys;
    }

    PluginProgramFolder program;
    testsupport::ScriptedPrompt prompt;
    std::string etc, hosts, groups, work;
    uint32_t floorId = 0;
};

}  // namespace

TEST_F(InitialLoad, RunsItsStepsInOrderAndAnnouncesEach) {
    WriteTables({Host("P1", ""), Host("P2", "PC-HTTP-PULL")});
    auto model = NewModel();
    std::vector<std::string> calls;
    RecordingSite site(calls, groups, hosts);
    RecordingSplash splash;
    RecordingOps ops(calls);
    auto result = marvik::RunInitialLoad(*model, site, &splash, &ops, hosts);

    EXPECT_TRUE(result.completed);
    // The ids are compared in the order of the steps, which is not numeric: 276 comes before 275.
    EXPECT_EQ(splash.ids,
              (std::vector<int>{269, 270, 271, 272, 273, 274, 276, 275, 277, 278, 279}));
    // AutoStart is off after a first start: the server is not looked for.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"BuildTree", "RefreshReserveStatus", "PurgeInvalidData",
                                        "RefreshReserveStatus", "RefreshInterruptStatus",
                                        "RefreshCommandStatus", "SelectRoot", "CollapseTopLevel"}));
    ASSERT_EQ(model->GetPanelCount(), 2u);
    EXPECT_EQ(model->GetPanel(0)->HostKey, "P1");
    EXPECT_TRUE(prompt.Asked().empty());
    // The test wrote the tables but none of these files, so a first start has to create each one.
    for (const char* name : kStateFiles) {
        EXPECT_TRUE(os::IsRegularFile(work + "/" + name)) << name;
    }
}

TEST_F(InitialLoad, StartsTheHttpServerOnlyWhenAutomaticAndMissing) {
    WriteTables({});
    for (bool running : {false, true}) {
        auto model = NewModel();
        // The setting is changed both in the model and in its file, so the start finds AutoStart
        // on whichever of the two it goes by. Loading first keeps the other settings as loaded
        // when the file is saved.
        model->LoadHttpdCsv();
        model->HttpdSettings.AutoStart = 1;
        model->SaveHttpdCsv();
        std::vector<std::string> calls;
        RecordingSite site(calls, groups, hosts);
        site.serverRunning = running;
        site.pending = 2;
        // Splash and operations may be null; the steps that would use them must still let the run
        // reach its end.
        marvik::RunInitialLoad(*model, site, nullptr, nullptr, hosts);
        int restarts = 0;
        for (const auto& c : calls) {
            // The comparison counts as 0 or 1, so this adds up the restarts: 1 when the server is
            // missing, 0 when it runs.
            restarts += c == "RestartHttpServer";
        }
        EXPECT_EQ(restarts, running ? 0 : 1);
        EXPECT_EQ(calls.back(), "PostShowAcceptanceList");
    }
}

TEST_F(InitialLoad, PanelsOfMissingPlugInsGoAfterYesWithABackup) {
    // GONE-A is used by two panels with another missing plug-in between them, so the question must
    // name it once, in the order first met, while both of its panels go.
    WriteTables({Host("A1", "GONE-A"), Host("B1", "GONE-B"), Host("A2", "GONE-A"),
                 Host("PULL", "PC-HTTP-PULL"), Host("PLAIN", "")});
    // Read before the load, because a Yes rewrites the table and this is what the backup has to
    // match.
    const std::string before = testsupport::ReadFile(hosts);
    // Occupies the first backup name. The new backup must move on to .2 and leave this one as it
    // is.
    testsupport::WriteFile(hosts + ".1", "older backup");
    auto model = NewModel();
    // The plug-ins are loaded by hand because LoadPanelsAndGroups is called directly here, outside
    // RunInitialLoad, and PC-HTTP-PULL must count as installed.
    ASSERT_TRUE(model->LoadPlugins());
    prompt.Push(prompt::Answer::Yes);

    EXPECT_TRUE(marvik::LoadPanelsAndGroups(*model, hosts));
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{602});
    EXPECT_EQ(prompt.Asked()[0].args, std::vector<std::string>{"  GONE-A / GONE-B"});
    EXPECT_EQ(HostKeys(), (std::vector<std::string>{"PULL", "PLAIN"}));
    EXPECT_EQ(testsupport::ReadFile(hosts + ".1"), "older backup");
    EXPECT_EQ(testsupport::ReadFile(hosts + ".2"), before);
}

TEST_F(InitialLoad, NoEndsTheStartWithEveryFileUntouched) {
    WriteTables({Host("A1", "GONE-A"), Host("PLAIN", "")});
    auto model = NewModel();
    // Taken after the tables and folders exist but before the run, so a state file created by a
    // stopped start would show up as a difference.
    const auto before = Snapshot(program.DataFolder());
    prompt.Push(prompt::Answer::No);
    std::vector<std::string> calls;
    RecordingSite site(calls, groups, hosts);
    auto result = marvik::RunInitialLoad(*model, site, nullptr, nullptr, hosts);

    EXPECT_FALSE(result.completed);
    EXPECT_TRUE(result.stopped);
    // The pushed No answers 602, and 603 follows it. The stop comes before BuildTree, which leaves
    // the request to close the window as the one call to the site.
    EXPECT_EQ(prompt.AskedIds(), (std::vector<int>{602, 603}));
    EXPECT_EQ(calls, std::vector<std::string>{"PostCloseMainWindow"});
    auto after = Snapshot(program.DataFolder());
    // The day log is the one file a failed start writes to.
    for (auto* files : {&after}) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
        // steps forward itself when the entry stays.
        for (auto it = files->begin(); it != files->end();) {
            it = it->first.find("/Log/") != std::string::npos ? files->erase(it) : std::next(it);
        }
    }
    auto expected = before;
    // The same filter on the earlier snapshot keeps a log file that was already there from
    // counting as a missing one.
    for (auto it = expected.begin(); it != expected.end();) {
        it = it->first.find("/Log/") != std::string::npos ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, expected);
}

TEST_F(InitialLoad, APanelWithoutPlugInOrWithAnInstalledOneIsNeverAsked) {
    WriteTables({Host("PULL", "PC-HTTP-PULL"), Host("PLAIN", "")});
    auto model = NewModel();
    ASSERT_TRUE(model->LoadPlugins());
    const std::string before = testsupport::ReadFile(hosts);
    EXPECT_TRUE(marvik::LoadPanelsAndGroups(*model, hosts));
    EXPECT_TRUE(prompt.Asked().empty());
    // Equal bytes alone could come from a rewrite with the same contents; the missing .1 below
    // shows that no backup was made either.
    EXPECT_EQ(testsupport::ReadFile(hosts), before);
    EXPECT_FALSE(os::PathExists(hosts + ".1"));
}

TEST_F(InitialLoad, StartAndCloseKeepTheStateFilesByteForByte) {
    WriteTables({Host("P1", "", 0), Host("P2", "PC-HTTP-PULL", 0), Host("P3", "", 0)});
    // A first run leaves state worth keeping.
    {
        auto model = NewModel();
        std::vector<std::string> calls;
        RecordingSite site(calls, groups, hosts);
        marvik::RunInitialLoad(*model, site, nullptr, nullptr, hosts);
        // Two of the three panels get the watch flag and P3 keeps its default, so the files hold a
        // mixture. The interval 17 and the hours 3 and 21 are likewise set on purpose, to give the
        // later rounds values to lose.
        CMarvikDocModel::SetAutoWatch(model->FindPanel("P1"), 1);
        CMarvikDocModel::SetAutoWatch(model->FindPanel("P2"), 1);
        model->GeneralSettings.WatchInterval = 17;
        model->SaveAllStateFiles();
        model->SaveAppSettingsCsv(3, 21);
    }
    // The model of the first run is gone by now, so these are the bytes a closed program leaves
    // behind.
    std::map<std::string, std::string> first;
    for (const char* name : kStateFiles) {
        first[name] = testsupport::ReadFile(work + "/" + name);
    }
    const std::string settings = testsupport::ReadFile(work + "/AppSettings.csv");
    // Both rounds compare with the files of the first run, not with each other, so a change that
    // shows only on the second start is found too.
    for (int round = 0; round < 2; ++round) {
        auto model = NewModel();
        std::vector<std::string> calls;
        RecordingSite site(calls, groups, hosts);
        ASSERT_TRUE(marvik::RunInitialLoad(*model, site, nullptr, nullptr, hosts).completed);
        // Loading must replace these with 3 and 21. If it left them alone, the save below would
        // write 0 and 24 and the comparison of AppSettings.csv would fail.
        int start = 0, end = 24;
        model->LoadAppSettingsCsv(start, end);
        // What closing writes.
        model->SaveAppSettingsCsv(start, end);
        model->SaveAllStateFiles();
        for (const char* name : kStateFiles) {
            EXPECT_EQ(testsupport::ReadFile(work + "/" + name), first[name]) << name;
        }
        EXPECT_EQ(testsupport::ReadFile(work + "/AppSettings.csv"), settings);
    }
}
