// The status monitor's core at scale: loading 10,000 panels with their
// cache folders, the [Out of Control] match of 10,000 panels against 10,000
// hosts, 1,000 hosts whose folder names all come out alike, the group names
// the out-of-control dialog and the power records look up, and watch runs
// over loopback against fake_viewer with 1,000 answering viewer PCs (echo
// alone, echo and program, all three fetches: the differences are the
// per-panel cost of each step).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/log.h"
#include "monitor/core/texts.h"
#include "monitor/core/viewmodel.h"
#include "monitor/core/watchpanellist.h"
#include "monitor/core/watchrun.h"
#include "monitor/core/watchsettings.h"
#include "os/fileio.h"
#include "pluginhost/pluginlist/pluginlist.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"
#include "tests/support/testsupport.h"
#include "viewer/fake_viewer.h"

namespace {

template <size_t N>
void Set(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

struct Environment {
    testsupport::ScopedTestEnvironment env;
    std::string data;
    Environment() {
        ResetDataFolderCacheForTest();
        data = env.DefaultDataFolder();
        CreateFolderPath(data);
    }
};

Environment& Env() {
    static Environment environment;
    return environment;
}

// `groups` (when given): the group ID of each host.
void WriteHosts(const std::vector<std::string>& hosts, int port,
                const std::vector<uint32_t>& groups = {}) {
    Env();  // the private data folder before any path is taken
    std::string path;
    GetHostsCsvPath(path);
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(nullptr);
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string& host = hosts[i];
        QVXDB_HOST_DATA r{};
        r.GroupId = i < groups.size() ? groups[i] : 0;
        Set(r.Name, "Panel " + host);
        Set(r.HostKey, host);
        Set(r.FtpUser, "viewer");
        Set(r.FtpPassword, "Pw-0f-viewer");
        r.FtpPort = uint32_t(port);
        QVXDB_InsertHost(table, -1, &r);
    }
    QVXDB_SaveHostTable(table, path.c_str());
    QVXDB_CloseHostTable(table);
}

// Loads the panel table of the data folder into the Watcher folder (the
// caller empties it, untimed).
int LoadOnce(const CWatchSettings& settings, const CPluginList& plugins, CWatchPanelList*& out,
             std::unique_ptr<CWatchPanelList>& holder, prompt::Prompt& prompt) {
    const std::string watcher = Env().data + "/Watcher";
    CreateFolderPath(watcher);
    holder = std::make_unique<CWatchPanelList>(settings, plugins, prompt);
    out = holder.get();
    return holder->Load(watcher);
}

// The group file's text and the panels of the data folder, written and
// loaded once, as the monitor's start loads them.
struct LoadedTables {
    LoadedTables(const std::string& groups, const std::vector<std::string>& hosts,
                 const std::vector<uint32_t>& groupOf) {
        Env();  // the private data folder before any path is taken
        std::string path;
        GetGroupsCsvPath(path);
        CreateFolderPath(path.substr(0, path.rfind('/')));
        testsupport::WriteFile(path, groups);
        WriteHosts(hosts, 21, groupOf);
        testsupport::WriteFile(Env().data + "/VGsetup.ini", "");
        os::RemoveTree(Env().data + "/Watcher", Env().data);
        LoadOnce(settings, plugins, list, holder, prompt);
    }

    CWatchSettings settings{VirtualScreen{1920, 1080}};
    CPluginList plugins;
    prompt::DefaultPrompt prompt;
    std::unique_ptr<CWatchPanelList> holder;
    CWatchPanelList* list = nullptr;
};

void BM_LoadPanels(benchmark::State& state) {
    const int panels = int(state.range(0));
    const bool excluded = state.range(1) != 0;
    std::vector<std::string> hosts;
    for (int i = 0; i < panels; ++i) {
        hosts.push_back("viewer-" + std::to_string(i));
    }
    WriteHosts(hosts, 21);
    std::string ini = Env().data + "/VGsetup.ini";
    std::string text = "[Out of Control]\r\n";
    if (excluded) {
        // Every other panel, and as many hosts that name no panel.
        for (int i = 0; i < panels; ++i) {
            text += "Panel" + std::to_string(i) + "=" +
                    (i % 2 ? "VIEWER-" + std::to_string(i) : "gone-" + std::to_string(i)) + "\r\n";
        }
    }
    testsupport::WriteFile(ini, text);
    CWatchSettings settings(VirtualScreen{1920, 1080});
    CPluginList plugins;
    prompt::DefaultPrompt prompt;
    std::unique_ptr<CWatchPanelList> holder;
    CWatchPanelList* list = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        holder.reset();
        os::RemoveTree(Env().data + "/Watcher", Env().data);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadOnce(settings, plugins, list, holder, prompt));
    }
    int out = 0;
    for (int i = 0; i < list->GetPanelCount(); ++i) {
        out += list->GetPanel(i)->Acquiring == 0;
    }
    state.counters["panels"] = list->GetPanelCount();
    state.counters["excluded"] = out;
}
BENCHMARK(BM_LoadPanels)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 1,000 hosts that all become the folder name "h___".
void BM_LoadPanelsOfOneFolderName(benchmark::State& state) {
    const char reserved[] = "\\:,;*?\"<>|";
    std::vector<std::string> hosts;
    for (int i = 0; hosts.size() < 1000; ++i) {
        hosts.push_back(std::string("h") + reserved[i % 10] + reserved[(i / 10) % 10] +
                        reserved[(i / 100) % 10]);
    }
    WriteHosts(hosts, 21);
    testsupport::WriteFile(Env().data + "/VGsetup.ini", "");
    CWatchSettings settings(VirtualScreen{1920, 1080});
    CPluginList plugins;
    prompt::DefaultPrompt prompt;
    std::unique_ptr<CWatchPanelList> holder;
    CWatchPanelList* list = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        holder.reset();
        os::RemoveTree(Env().data + "/Watcher", Env().data);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadOnce(settings, plugins, list, holder, prompt));
    }
    state.counters["panels"] = list->GetPanelCount();
}
BENCHMARK(BM_LoadPanelsOfOneFolderName)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window's model: the group tree of 500, 5,000 and 50,000 groups (the
// tree view's walk; it should grow about tenfold with each) and the
// thumbnail list's filter and order over 10,000 panels in 5,000 groups.
// Args: 0 the tree, 1 the panel order; the number of groups.
void BM_GroupTreeAndPanelOrder(benchmark::State& state) {
    const int kGroups = int(state.range(1));
    constexpr int kPanels = 10000;
    std::string groups;
    for (int g = 1; g <= kGroups; ++g) {
        // Ten top-level groups, each a chain of sub-groups three wide.
        const int parent = g <= 10 ? 0 : (g - 1) / 3;
        groups += std::to_string(g) + ",Group " + std::to_string(kGroups - g) + "," +
                  std::to_string(parent) + ",\r\n";
    }
    std::vector<std::string> hosts;
    for (int i = 0; i < kPanels; ++i) {
        hosts.push_back("viewer-" + std::to_string(i));
    }
    LoadedTables loaded(groups, hosts, {});
    CWatchPanelList* list = loaded.list;
    size_t nodes = 0;
    size_t shown = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            nodes = list->GroupTree().size();
        } else {
            shown = monitor::PanelsToShow(*list, 0, true).size();
        }
    }
    state.counters["groups"] = double(nodes);
    state.counters["panels"] = double(shown);
}
BENCHMARK(BM_GroupTreeAndPanelOrder)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({0, 50000})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond);

// The group name of every panel, as the out-of-control dialog fills and
// sorts its rows, and the power records of every panel, at 2,000 and
// 32,000 panels, each in a group of its own. The group IDs are ordinary
// (1, 2, 3 ...) or chosen to share one bucket of a standard hash table of
// that many numbers (multiples of its bucket count). Goals: the crafted IDs
// within 2x of the ordinary ones; sixteen times the panels within twenty
// times the time. Args: panels; 0 the names, 1 the power records; 1 for
// crafted IDs.
void BM_GroupNameLookups(benchmark::State& state) {
    const int panels = int(state.range(0));
    const bool power = state.range(1) != 0;
    const bool crafted = state.range(2) != 0;
    std::unordered_map<uint32_t, int> probe;
    probe.reserve(size_t(panels));
    const uint32_t step = crafted ? uint32_t(probe.bucket_count()) : 1;
    std::string groups;
    std::vector<std::string> hosts;
    std::vector<uint32_t> groupOf;
    for (int i = 0; i < panels; ++i) {
        const uint32_t id = uint32_t(i + 1) * step;
        groups += std::to_string(id) + ",Group " + std::to_string(i) + ",0,\r\n";
        hosts.push_back("viewer-" + std::to_string(i));
        groupOf.push_back(id);
    }
    LoadedTables loaded(groups, hosts, groupOf);
    CWatchPanelList* list = loaded.list;
    std::vector<CWatchPanel*> all;
    for (int i = 0; i < list->GetPanelCount(); ++i) {
        all.push_back(list->GetPanel(i));
    }
    size_t named = 0;
    monitor::PowerRecords records;
    for (auto _ : state) {
        named = 0;
        if (power) {
            // Each command gets the last one's records back, as the window
            // hands them back.
            records = monitor::BuildPowerRecords(*list, loaded.plugins, all, QVXCOM_POWER_ON,
                                                 std::move(records.records));
            benchmark::DoNotOptimize(records.records.data());
            named = records.records.size();
        } else {
            for (const CWatchPanel* panel : all) {
                named += !list->GetGroupName(panel->GroupId).empty();
            }
        }
        benchmark::DoNotOptimize(named);
    }
    if (power) {
        // Checked once, outside the timing: a second pass over the records
        // would be timed as if it were the command's own.
        named = 0;
        for (const auto& r : records.records) {
            named += r.GroupName[0] != 0;
        }
    }
    if (list->GetGroupCount() != panels || named != size_t(panels)) {
        state.SkipWithError("every panel should have its group's name");
    }
    state.SetItemsProcessed(state.iterations() * panels);
    state.SetLabel(crafted ? "crafted IDs" : "ordinary IDs");
}
BENCHMARK(BM_GroupNameLookups)
    ->ArgsProduct({{2000, 32000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

class NullSink : public WatchSink {
public:
    void OnProgress(const std::string&) override {}
    void OnPanelChanged(CWatchPanel&) override {}
    void OnFinished(bool) override {}
};

// Arg: 0 echo alone, 1 echo and program, 3 all three fetches.
void BM_WatchRunOverLoopback(benchmark::State& state) {
    constexpr int kViewers = 1000;
    const int fetches = int(state.range(0));
    static std::unique_ptr<fakes::FakeViewer> fake;
    static std::vector<std::string> hosts;
    if (!fake) {
        fake = std::make_unique<fakes::FakeViewer>(Env().data + "/../viewers");
        for (int i = 0; i < kViewers; ++i) {
            hosts.push_back("127.0." + std::to_string(1 + i / 250) + "." +
                            std::to_string(1 + i % 250));
            fake->Add(hosts.back());
        }
        if (!fake->Start(600, 1000)) {
            state.SkipWithError("fake_viewer did not start");
            return;
        }
        for (const std::string& host : hosts) {
            fake->PutStatusFile(host, "OnAirProgram.ini", "[On Air]\r\nProgram=News\r\n");
            fake->PutStatusFile(host, "Capture.jpg", std::string(40000, 'j'));
            fake->PutStatusFile(host, "PanelStatus.ini", "[Panel Control]\r\nModel=NONE\r\n");
        }
    }
    fake->WriteQvxComIni(Env().data);
    WriteHosts(hosts, fake->Port());
    testsupport::WriteFile(Env().data + "/VGsetup.ini",
                           "[Setup]\r\nEcho Timeout=2\r\nEcho Retry=1\r\nGet Program Info=" +
                               std::to_string(fetches >= 1) +
                               "\r\nGet Capture Image=" + std::to_string(fetches >= 3) +
                               "\r\nGet Panel Status=" + std::to_string(fetches >= 3) + "\r\n");
    auto settings = std::make_shared<CWatchSettings>(VirtualScreen{1920, 1080});
    auto plugins = std::make_shared<CPluginList>();
    prompt::DefaultPrompt prompt;
    auto list = std::make_shared<CWatchPanelList>(*settings, *plugins, prompt);
    const std::string watcher = Env().data + "/Watcher";
    os::RemoveTree(watcher, Env().data);
    CreateFolderPath(watcher);
    list->Load(watcher);
    for (int i = 0; i < list->GetPanelCount(); ++i) {
        list->GetPanel(i)->Marked = 1;
    }
    auto log = std::make_shared<CLog>(CLog::Base::kDataFolder);
    log->SetFilePath("Log/Vigilo.log");
    const WatchContext context{settings, plugins, log, list};
    int answered = 0;
    for (auto _ : state) {
        WatchRunState run;
        WatchThreadProc(context, run);
    }
    for (int i = 0; i < list->GetPanelCount(); ++i) {
        answered += list->GetPanel(i)->Responding == 1 && list->GetPanel(i)->LastError.empty();
    }
    state.counters["panels"] = list->GetPanelCount();
    state.counters["answered"] = answered;
    state.counters["ms_per_panel"] = benchmark::Counter(
        double(list->GetPanelCount()) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WatchRunOverLoopback)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A text of the communication DLL put in the user's language: an ordinary
// failure against one crafted as forms inside forms, of the same length.
// Both should grow with the length alone.
void BM_CommunicationText(benchmark::State& state) {
    const size_t length = size_t(state.range(0));
    const bool nested = state.range(1) != 0;
    const std::string unit = nested ? "Fetching a from b failed: "
                                    : "Fetching Status/Capture.jpg from 10.0.0.1 failed: reason ";
    std::string text;
    while (text.size() < length) {
        text += unit;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor::CommunicationText(text.c_str()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(nested ? "forms inside forms" : "ordinary");
}
BENCHMARK(BM_CommunicationText)->ArgsProduct({{256, 4096}, {0, 1}});

}  // namespace
