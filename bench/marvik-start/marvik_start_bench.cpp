// The manager's start and its requests from other programs. Goals: the
// grammar and router take 10,000 requests a second or more, 10,000 unknown
// texts give one refresh, and the headless initial load of 5,000 panels
// with their state files and held requests takes under 2 s.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltree.h"
#include "manager/core/requests.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

// Times the router over a mix of request texts and over a flood of one unknown text, then the
// headless initial load of a panel set it builds itself. The router benchmarks play the window's
// part: they call Receive and then, in the same thread, either run the command it returns or
// answer the refresh. The load benchmark first writes tables and state files to disk, and each
// timed round then reads them into a fresh model. NullTarget and LoadSite stand where the window
// would, so no user interface work enters the figures.
class NullTarget : public requests::CRequestTarget {
public:
    void ExportStatusXml(requests::ReportKind, const std::string&) override { ++reports; }
    void ExportStatusHtml(requests::ReportKind, const std::string&) override { ++reports; }
    void WritePanelAlertSummary(const std::string&) override { ++reports; }
    void PressMainViewButton(int) override {}
    bool SendToPlugin(const std::string&, const std::string&) override { return false; }
    bool RereadNextAccessTime(const std::string&) override { return false; }
    void ViewerAddressesDone() override {}
    void RefreshAll() override { ++refreshes; }
    void Log(const std::string&) override {}
    int reports = 0;
    int refreshes = 0;
};

// Built on the first call and kept until the program ends, so the benchmarks that call it share
// one private environment, and what one writes there is still present when the next runs.
testsupport::ScopedTestEnvironment& Env() {
    static testsupport::ScopedTestEnvironment env;
    return env;
}

// A mix of every request kind, a tenth of them naming a report path.
void BM_RequestRouter(benchmark::State& state) {
    std::string exportDir = Env().Root() / "export";
    // The library may call this function several times while it settles the iteration count. From
    // the second call on the folder exists and mkdir just fails, which does no harm.
    mkdir(exportDir.c_str(), 0755);
    requests::CExportPathPolicy policy;
    policy.AddAllowedFolder(exportDir);
    NullTarget target;
    requests::CRequestRouter router(target, policy);
    const std::vector<std::string> texts = {
        "MRVKCTRL:PUT SCHEDULE," + exportDir + "/s.xml",
        "MRVKCTRL:CONTROL WATCHAUTO,1",
        "PLUGIN:ABC,hello",
        "VIEWER IPADDR UPDATED:10.0.0.1-PANEL0001",
        "MRVKCTRL:CONTROL WATCHAUTO,0",
        "PLUGIN:DEF,x",
        "some other text",
        "MRVKCTRL:put basicinfo , " + exportDir + "/b.xml",
        "VIEWER IPADDR UPDATED:-PANEL0002",
        "MRVKCTRL:CONTROL WATCHAUTO,1",
    };
    for (auto _ : state) {
        for (const std::string& text : texts) {
            // Zero means the text leaves nothing to run. Any other value is run at once, before
            // the next text is received, so commands do not pile up across the mix.
            if (int command = router.Receive(text)) {
                router.RunCommand(command);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_RequestRouter);

// 10,000 unknown texts before the window runs its posted command.
void BM_UnknownTextFlood(benchmark::State& state) {
    requests::CExportPathPolicy policy;
    NullTarget target;
    requests::CRequestRouter router(target, policy);
    int posted = 0;
    for (auto _ : state) {
        // Reset in each round, so the counter reports the posts of the last round of 10,000 texts
        // and not a sum that grows with the iteration count.
        posted = 0;
        for (int i = 0; i < 10000; ++i) {
            if (int command = router.Receive("refresh please")) {
                ++posted;
                (void)command;
            }
        }
        // Takes the place of the window handling the posted command. It comes after the whole
        // flood, so all 10,000 texts arrive while no refresh has been answered.
        router.OnRefreshRequest();
    }
    state.counters["refreshes"] = posted;
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UnknownTextFlood);

// Gives the initial load a real tree and fixed answers for the rest: the server counts as running,
// and the window actions do nothing. What is timed is therefore reading the tables, building the
// tree and filling the model.
class LoadSite : public marvik::CInitialLoadSite {
public:
    LoadSite(std::string groups, std::string hosts)
        : m_groups(std::move(groups)), m_hosts(std::move(hosts)) {}
    void PostCloseMainWindow() override {}
    void BuildTree() override {
        tree.Clear();
        tree.Load(m_groups, m_hosts, false);
    }
    // Answers from the tree that BuildTree fills, so before BuildTree has run there are no panels
    // from the tables to give.
    std::vector<CPanelItem*> TreePanels() override { return tree.Panels(); }
    bool HttpServerRunning() override { return true; }
    void RestartHttpServer() override {}
    void SelectRoot() override {}
    void CollapseTopLevel() override {}
    int PendingAcceptanceCount() override { return -1; }
    void PostShowAcceptanceList() override {}
    marvik::PanelTreeModel tree;

private:
    std::string m_groups, m_hosts;
};

// 5,000 panels in 50 groups, every fifth a pull panel, each with an
// assigned schedule and half of them holding a request.
void BM_InitialLoad5000(benchmark::State& state) {
    const std::string data = Env().DefaultDataFolder();
    const std::string etc = data + "/Data/ETC";
    const std::string work = data + "/Marvik";
    CreateFolderPath(etc);
    marvik::CreateWorkFolders(work);
    const std::string groups = etc + "/Groups.csv", hosts = etc + "/Hosts.csv";
    QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 50; ++i) {
        QVXDB_GROUP_DATA group{};
        std::snprintf(group.Name, sizeof group.Name, "Group %02d", i);
        QVXDB_InsertGroup(g, -1, &group);
        // The ID is taken after the insert, because the zeroed record holds none before it. The
        // hosts below refer to their groups by these values.
        ids.push_back(group.GroupId);
    }
    QVXDB_SaveGroupTable(g, groups.c_str());
    QVXDB_CloseGroupTable(g);
    QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < 5000; ++i) {
        QVXDB_HOST_DATA host{};
        host.GroupId = ids[i % 50];
        // The key prefix and the plug-in ID below depend on the same test and must stay in step.
        // Panel 5 becomes "@PANEL00005" with the pull plug-in, panel 6 plain "PANEL00006" with
        // none; that makes 1,000 pull panels of 5,000.
        std::snprintf(host.HostKey, sizeof host.HostKey, i % 5 == 0 ? "@PANEL%05d" : "PANEL%05d",
                      i);
        std::snprintf(host.Name, sizeof host.Name, "Panel %05d", i);
        if (i % 5 == 0) {
            std::strcpy(host.PluginId, "PC-HTTP-PULL");
        }
        QVXDB_InsertHost(h, -1, &host);
    }
    QVXDB_SaveHostTable(h, hosts.c_str());
    QVXDB_CloseHostTable(h);
    {
        // An untimed load fills the model with the panels of the tables, so that there are records
        // to give schedules to. The block ends after the save, so this model is gone before timing
        // starts and the timed rounds depend on the files alone.
        CMarvikDocModel model;
        model.SetDataFolder(data);
        model.SetWorkFolder(work);
        LoadSite site(groups, hosts);
        marvik::RunInitialLoad(model, site, nullptr, nullptr, hosts);
        for (size_t i = 0; i < model.GetPanelCount(); ++i) {
            CPanelStatus* panel = model.GetPanel(i);
            panel->Schedule.File = data + "/Data/Schedules/s" + std::to_string(i % 20) + ".sch";
            panel->Schedule.Name = "Schedule " + std::to_string(i % 20);
            panel->Schedule.State = SCHEDULE_STATE_ASSIGNED;
            // Even indexes move on from assigned to requested, 2,500 in all. The request ID is the
            // index plus one, so it is never zero: index 0 gets 1, index 4998 gets 4999.
            if (i % 2 == 0) {
                panel->Schedule.State = SCHEDULE_STATE_REQUESTED;
                panel->Schedule.RequestId = static_cast<int>(i) + 1;
                panel->Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
            }
        }
        model.SaveAllStateFiles();
    }
    for (auto _ : state) {
        // A new model and site in each round keep the records of the last one from shortening the
        // load. Creating and destroying them is part of the measured time.
        CMarvikDocModel model;
        model.SetDataFolder(data);
        model.SetWorkFolder(work);
        LoadSite site(groups, hosts);
        auto result = marvik::RunInitialLoad(model, site, nullptr, nullptr, hosts);
        // A load that stopped early or lost panels would show up as a fast one, so it is reported
        // as an error instead.
        if (!result.completed || model.GetPanelCount() != 5000) {
            state.SkipWithError("the load did not complete");
        }
    }
}
BENCHMARK(BM_InitialLoad5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
