// Viewers asking to be registered: judging 1,000 waiting viewers against
// 10,000 panels (goal: under 500 ms a showing), judging 5,000 (checked for
// their verdicts), "Register All" of 200 viewers into a group of a table of
// 10,000 panels (goal: under 5 s), and the registration itself of 1,000
// viewers into a table of 10,000 panels and of sixteen times both (goal:
// within twenty times the time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/smoke.h"
#include "manager/core/acceptance.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltreeops.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/prompt.h"
#include "tests/support/testsupport.h"

namespace {

std::string Mac(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "00AB%08X", static_cast<unsigned>(i));
    return text;
}

void WriteHosts(const std::string& path, int panels) {
    QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < panels; ++i) {
        QVXDB_HOST_DATA r{};
        const std::string key = "@panel-" + std::to_string(i);
        std::snprintf(r.Name, sizeof r.Name, "Panel %d", i);
        std::snprintf(r.HostKey, sizeof r.HostKey, "%s", key.c_str());
        std::snprintf(r.MacAddress, sizeof r.MacAddress, "%s", Mac(i).c_str());
        std::strcpy(r.PluginId, "PC-HTTP-PULL");
        QVXDB_InsertHost(h, -1, &r);
    }
    QVXDB_SaveHostTable(h, path.c_str());
    QVXDB_CloseHostTable(h);
}

// `viewers` waiting: every tenth an update of a panel, every twentieth a
// MAC that another panel has, the rest new.
void WriteWaiting(const std::string& db, int viewers, int panels) {
    QVXSQLITE_MigrateDB(db.c_str());
    for (int i = 0; i < viewers; ++i) {
        const bool update = i % 10 == 0;
        const std::string id =
            update ? "@panel-" + std::to_string(i % panels) : "@viewer-" + std::to_string(i);
        const std::string mac = update        ? Mac(i % panels)
                                : i % 20 == 5 ? Mac((i * 7) % panels)
                                              : Mac(100000 + i);
        QVXSQLITE_SetRequestForAcceptance(db.c_str(), id.c_str(), "2", mac.c_str(), "", "", "21");
    }
}

struct Fixture {
    Fixture(int viewers, int panels) {
        WriteHosts(hosts, panels);
        WriteWaiting(db, viewers, panels);
    }
    testsupport::TempFolder dir;
    std::string hosts = dir / "Hosts.csv";
    std::string groups = dir / "Groups.csv";
    std::string db = dir / "ViewerInfo.db";
};

void Judge(benchmark::State& state, int viewers) {
    Fixture f(viewers, 10000);
    const marvik::CViewerInfoDbDll dll;
    size_t rows = 0;
    int updates = 0;
    int conflicts = 0;
    for (auto _ : state) {
        const auto judged = marvik::JudgeWaitingViewers(dll, f.db, f.hosts, {});
        rows = judged.size();
        updates = conflicts = 0;
        for (const auto& row : judged) {
            updates += row.verdictId == 247;
            conflicts += row.verdictId == 242;
        }
    }
    // Every tenth viewer updates its panel; every twentieth (5 of 20)
    // collides with a registered MAC.
    if (rows != static_cast<size_t>(viewers) || updates != viewers / 10 ||
        conflicts != viewers / 20) {
        state.SkipWithError("unexpected verdicts");
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_Judge1000WaitingAgainst10000Panels(benchmark::State& state) {
    Judge(state, 1000);
}
BENCHMARK(BM_Judge1000WaitingAgainst10000Panels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Judge5000WaitingAgainst10000Panels(benchmark::State& state) {
    Judge(state, 5000);
}
BENCHMARK(BM_Judge5000WaitingAgainst10000Panels)->Unit(benchmark::kMillisecond)->Iterations(2);

class Quiet : public prompt::Prompt {
public:
    prompt::Answer Ask(const prompt::Request&) override { return prompt::Answer::Ok; }
};

// Both seams of a registration: the acceptance list (a subclass's) and the
// panel dialogs, which put every viewer into the group given unasked.
class IntoGroup : public marvik::CAcceptanceSeam, public marvik::CPanelDialogSeam {
public:
    void SetGroup(uint32_t group) { m_group = group; }
    bool ShowPanelInfo(marvik::PanelInfoValues&) override { return false; }
    bool ShowCreateGroup(marvik::GroupDialogValues&) override { return false; }
    bool ShowSelectGroup(marvik::SelectGroupValues& v) override {
        v.nGroupId = m_group;
        return true;
    }
    bool ShowPluginPanelInfo(marvik::PluginPanelValues&) override { return false; }
    int ChooseTerminalType(const std::vector<std::string>&) override { return -1; }

private:
    uint32_t m_group = 0;
};

// The panel table at `hosts` loaded, a new group made in it, and what `list`
// accepts registered into that group; only the registration is timed (the
// caller has paused the timing). The panels the group then holds.
int RegisterIntoNewGroup(benchmark::State& state, const std::string& hosts,
                         const std::string& groups, IntoGroup& list) {
    Quiet quiet;
    marvik::PanelTreeModel tree;
    marvik::CPanelTableService table(tree, quiet, hosts, groups, [] {});
    tree.Load(groups, hosts, true);
    marvik::PanelNode* group = table.InsertGroupRecord("Arrivals", 0);
    list.SetGroup(group->item->GroupId);
    CMarvikDocModel doc;
    marvik::CPanelTreeOps ops(tree, table, doc, quiet, list, [](const std::string&) {});
    state.ResumeTiming();
    ops.RegisterAcceptedViewers(list);
    state.PauseTiming();
    return static_cast<int>(group->children.size());
}

class AllInOneGo : public IntoGroup {
public:
    explicit AllInOneGo(const std::string& db) : m_db(db) {}
    bool ShowAcceptance(marvik::RegisterArrays& chosen, bool& oneByOne) override {
        if (m_shown++) {
            return false;
        }
        chosen.Clear();
        for (const auto& row : marvik::JudgeWaitingViewers(m_dll, m_db, "", {})) {
            marvik::AddRegisterRow(m_dll, m_db, row.viewerId, CInstallSettings{}, chosen);
        }
        oneByOne = false;
        return true;
    }
    void ResetRequestFlag(const std::string& id) override {
        m_dll.ResetRequestFlag(m_db.c_str(), id.c_str());
    }
    int PendingAcceptanceCount() override { return marvik::GetPendingAcceptanceCount(m_dll, m_db); }

private:
    marvik::CViewerInfoDbDll m_dll;
    std::string m_db;
    int m_shown = 0;
};

void BM_RegisterAll200Into10000Panels(benchmark::State& state) {
    int registered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempFolder dir;
        const std::string hosts = dir / "Hosts.csv";
        const std::string groups = dir / "Groups.csv";
        const std::string db = dir / "ViewerInfo.db";
        WriteHosts(hosts, 10000);
        QVXSQLITE_MigrateDB(db.c_str());
        for (int i = 0; i < 200; ++i) {
            const std::string id = "@new-" + std::to_string(i);
            QVXSQLITE_SetRequestForAcceptance(db.c_str(), id.c_str(), "2", Mac(200000 + i).c_str(),
                                              "", "", "21");
        }
        AllInOneGo list(db);
        registered = RegisterIntoNewGroup(state, hosts, groups, list);
        state.ResumeTiming();
    }
    if (registered != 200) {
        state.SkipWithError("not every viewer was registered");
    }
}
BENCHMARK(BM_RegisterAll200Into10000Panels)->Unit(benchmark::kMillisecond)->Iterations(1);

// The acceptance list with the chosen viewers already read: what is timed is
// the registration, not the viewer database.
class Chosen : public IntoGroup {
public:
    explicit Chosen(marvik::RegisterArrays rows) : m_rows(std::move(rows)) {}
    bool ShowAcceptance(marvik::RegisterArrays& chosen, bool& oneByOne) override {
        if (m_shown++) {
            return false;
        }
        chosen = m_rows;
        oneByOne = false;
        return true;
    }
    void ResetRequestFlag(const std::string&) override { ++reset; }
    int PendingAcceptanceCount() override { return 0; }
    int reset = 0;

private:
    marvik::RegisterArrays m_rows;
    int m_shown = 0;
};

// "Register All" into a group: every tenth viewer a panel of the table
// that asks again (its record is updated), the others new, half of them
// pull viewers. Args: panels in the table, viewers.
void BM_RegisterAcceptedViewers(benchmark::State& state) {
    const int panels = int(state.range(0));
    const int viewers = int(state.range(1));
    marvik::RegisterArrays rows;
    for (int i = 0; i < viewers; ++i) {
        const bool update = i % 10 == 0;
        rows.viewerId.push_back(update ? "@panel-" + std::to_string(i * 7 % panels)
                                       : "@new-" + std::to_string(i));
        const bool pull = !update && i % 2;
        rows.panelKind.emplace_back(pull ? "PC-HTTP-PULL" : "");
        rows.macAddress.push_back(Mac(300000 + i));
        rows.ftpUser.emplace_back(pull ? "" : "viewer");
        rows.ftpPassword.emplace_back(pull ? "" : "Pw-0f-viewer");
        rows.ftpPort.emplace_back(pull ? "" : "21");
    }
    int registered = 0;
    int reset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempFolder dir;
        const std::string hosts = dir / "Hosts.csv";
        const std::string groups = dir / "Groups.csv";
        WriteHosts(hosts, panels);
        Chosen list(rows);
        registered = RegisterIntoNewGroup(state, hosts, groups, list);
        reset = list.reset;
        state.ResumeTiming();
    }
    // The updated panels stay where they were.
    if (reset != viewers || registered != viewers - (viewers + 9) / 10) {
        state.SkipWithError("not every viewer was registered");
    }
    state.SetItemsProcessed(state.iterations() * viewers);
}
void Sizes(benchmark::internal::Benchmark* b) {
    if (benchsupport::SmokeRun()) {
        b->Args({1000, 100});
        return;
    }
    b->Args({10000, 1000})->Args({160000, 16000});
}
BENCHMARK(BM_RegisterAcceptedViewers)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
