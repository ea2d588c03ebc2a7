// The panel tree over real tables of 1,000, 5,000 and 10,000 panels in 500
// groups (50 top-level groups of 9 sub-groups each), over 1,000 and 16,000
// groups alone, and over 16,000 groups whose IDs were chosen to share a
// bucket of a standard hash table. Goals: loading and sorting the tree
// under 300 ms at 10,000 panels, and under 100 ms at 16,000 groups;
// collecting the root selection after a load under 20 ms; the chosen group
// IDs within 2x of ordinary ones; bringing the document's panel records in
// line with a rebuilt tree under 100 ms; deleting a group of 1,000 panels
// from a table of 10,000 under 5 s, the table-change notices never waiting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/manager-tree/tree_tables.h"
#include "bench/support/smoke.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/paneltable.h"
#include "manager/core/paneltree.h"
#include "manager/core/statusupdates.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"
#include "tests/support/testsupport.h"

namespace {

using treebench::Tables;
using treebench::WriteTables;

testsupport::ScopedTestEnvironment& Env() {
    static testsupport::ScopedTestEnvironment env;
    return env;
}

std::string Folder(const std::string& name, int panels) {
    return Env().Root() / (name + std::to_string(panels));
}

// The Panel Management tree: groups and panels, sorted.
void BM_LoadAndSortTree(benchmark::State& state) {
    const int panels = int(state.range(0));
    const Tables t = WriteTables(Folder("load", panels), panels);
    for (auto _ : state) {
        marvik::PanelTreeModel tree;
        if (!tree.Load(t.groups, t.hosts, true) || tree.Panels().size() != size_t(panels)) {
            state.SkipWithError("the tables did not load");
        }
    }
    state.SetItemsProcessed(state.iterations() * panels);
}
BENCHMARK(BM_LoadAndSortTree)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The tree of 1,000 and 16,000 groups (no panels): the walk of the group
// table by first child and next sibling, the items made and sorted. Goal:
// under 100 ms at 16,000, at most 20 times the figure at 1,000.
void BM_LoadTreeOfManyGroups(benchmark::State& state) {
    const int groups = int(state.range(0));
    const std::string folder = Folder("groups", groups);
    CreateFolderPath(folder);
    const std::string groupsCsv = os::JoinPath(folder, "Groups.csv");
    QVXDB_HANDLE g = QVXDB_OpenGroupTable(nullptr);
    const int top = groups / 10 + 1;
    for (int i = 0; i < groups; ++i) {
        QVXDB_GROUP_DATA group{};
        std::snprintf(group.Name, sizeof group.Name, "Group %05d", (i * 7919) % groups);
        group.ParentId =
            i < top ? 0 : uint32_t(i) * 2654435761u % uint32_t(i) + 1;  // a group before it
        QVXDB_InsertGroup(g, -1, &group);
    }
    QVXDB_SaveGroupTable(g, groupsCsv.c_str());
    QVXDB_CloseGroupTable(g);
    const std::string noHosts = os::JoinPath(folder, "Hosts.csv");
    for (auto _ : state) {
        auto tree = std::make_unique<marvik::PanelTreeModel>();
        if (!tree->Load(groupsCsv, noHosts, true) || tree->Root().children.size() != size_t(top)) {
            state.SkipWithError("the table did not load");
        }
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTreeOfManyGroups)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The main window's tree after a load: the root's panels, the groups'
// panels bucketed on this first collection.
void BM_CollectRootSelection(benchmark::State& state) {
    const int panels = int(state.range(0));
    const Tables t = WriteTables(Folder("collect", panels), panels);
    marvik::PanelTreeModel tree;
    std::vector<CPanelItem*> selected;
    for (auto _ : state) {
        state.PauseTiming();
        tree.Clear();
        tree.Load(t.groups, t.hosts, false);
        selected.clear();
        state.ResumeTiming();
        tree.CollectGroupPanels("", &tree.Root(), true, selected);
    }
    if (selected.size() != size_t(panels)) {
        state.SkipWithError("not every panel was collected");
    }
}
BENCHMARK(BM_CollectRootSelection)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 16,000 top-level groups of one panel each, the group IDs ordinary (1, 2,
// 3 ...) or chosen to share one bucket of a standard hash table that grew
// to that many numbers (multiples of its bucket count): the main window's
// root selection collected after a load (arg 0), and Panel Management's
// load, which puts each panel under its group (arg 1). Goal: the crafted
// IDs within 2x of the ordinary ones.
void BM_GroupIdsOfOneBucket(benchmark::State& state) {
    const int kGroups = benchsupport::SmokeOr(16000, 1000);
    const bool management = state.range(0) != 0;
    const bool crafted = state.range(1) != 0;
    std::unordered_set<uint32_t> grown;
    for (int i = 1; i <= kGroups; ++i) {
        grown.insert(uint32_t(i));
    }
    const uint32_t step = crafted ? uint32_t(grown.bucket_count()) : 1;
    const std::string folder = Folder(crafted ? "crafted" : "ordinary", kGroups);
    CreateFolderPath(folder);
    const std::string groupsCsv = os::JoinPath(folder, "Groups.csv");
    const std::string hostsCsv = os::JoinPath(folder, "Hosts.csv");
    std::string groups;
    QVXDB_HANDLE h = QVXDB_OpenHostTable(nullptr);
    for (int i = 0; i < kGroups; ++i) {
        const uint32_t id = uint32_t(i + 1) * step;
        groups += std::to_string(id) + ",Group " + std::to_string(i) + ",0,\r\n";
        QVXDB_HOST_DATA host{};
        host.GroupId = id;
        std::snprintf(host.Name, sizeof host.Name, "Panel %05d", i);
        std::snprintf(host.HostKey, sizeof host.HostKey, "PANEL%05d", i);
        QVXDB_InsertHost(h, -1, &host);
    }
    QVXDB_SaveHostTable(h, hostsCsv.c_str());
    QVXDB_CloseHostTable(h);
    testsupport::WriteFile(groupsCsv, groups);
    std::vector<CPanelItem*> selected;
    size_t placed = 0;
    for (auto _ : state) {
        marvik::PanelTreeModel tree;
        if (management) {
            tree.Load(groupsCsv, hostsCsv, true);
            state.PauseTiming();
            placed = 0;
            for (const auto& group : tree.Root().children) {
                placed += group->children.size();
            }
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            tree.Load(groupsCsv, hostsCsv, false);
            selected.clear();
            state.ResumeTiming();
            placed = size_t(tree.CollectGroupPanels("", &tree.Root(), true, selected));
        }
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    if (placed != size_t(kGroups)) {
        state.SkipWithError("not every panel stands in its group");
    }
    state.SetLabel(crafted ? "crafted IDs" : "ordinary IDs");
}
BENCHMARK(BM_GroupIdsOfOneBucket)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

class StatusOperations : public marvik::CDocOperations {
public:
    explicit StatusOperations(CMarvikDocModel& doc) : m_status(doc) {}
    void RefreshReserveStatus() override { m_status.RefreshReserveStatus(); }

private:
    CDistributionStatus m_status;
};

// After Panel Management: the tree read again, then the document's records
// brought in line with its new items (the timed part).
void BM_SyncDocumentPanels(benchmark::State& state) {
    const int panels = int(state.range(0));
    const std::string data = Folder("sync", panels);
    const Tables t = WriteTables(os::JoinPath(data, "Data/ETC"), panels);
    CMarvikDocModel doc;
    doc.SetDataFolder(data);
    doc.SetWorkFolder(os::JoinPath(data, "Marvik"));
    marvik::CreateWorkFolders(doc.WorkFolder());
    StatusOperations ops(doc);
    marvik::PanelTreeModel tree;
    tree.Load(t.groups, t.hosts, false);
    marvik::SyncDocumentPanels(doc, ops, tree.Panels());
    for (auto _ : state) {
        state.PauseTiming();
        doc.MarkAllPanelsStale();
        tree.Clear();
        tree.Load(t.groups, t.hosts, false);
        state.ResumeTiming();
        marvik::SyncDocumentPanels(doc, ops, tree.Panels());
    }
    if (doc.GetPanelCount() != size_t(panels)) {
        state.SkipWithError("the records do not match the tree");
    }
}
BENCHMARK(BM_SyncDocumentPanels)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

class Silent : public prompt::Prompt {
public:
    prompt::Answer Ask(const prompt::Request&) override { return prompt::Answer::Ok; }
};

// A group of 1,000 panels deleted from a table of 10,000, one panel per
// lock bracket as the tree deletes them; the notices are only counted.
void BM_DeleteGroupOf1000Panels(benchmark::State& state) {
    const std::string pristine = Folder("delete-pristine", 10000);
    const Tables original = WriteTables(pristine, 10000, 1000);
    const std::string work = Folder("delete", 10000);
    CreateFolderPath(work);
    const Tables t{os::JoinPath(work, "Groups.csv"), os::JoinPath(work, "Hosts.csv"),
                   original.bigGroup};
    Silent prompt;
    int notices = 0;
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(original.groups, t.groups,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(original.hosts, t.hosts,
                                   std::filesystem::copy_options::overwrite_existing);
        marvik::PanelTreeModel tree;
        tree.Load(t.groups, t.hosts, true);
        marvik::PanelNode* group = tree.FindGroupItem(t.bigGroup);
        marvik::CPanelTableService service(tree, prompt, t.hosts, t.groups, [&] { ++notices; });
        notices = 0;
        state.ResumeTiming();
        service.DeleteGroupWithContents(*group);
        state.PauseTiming();
        left = tree.Panels().size();
        state.ResumeTiming();
    }
    if (left != 9000) {
        state.SkipWithError("the group's panels were not all deleted");
    }
    state.counters["notices"] = notices;
}
BENCHMARK(BM_DeleteGroupOf1000Panels)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
