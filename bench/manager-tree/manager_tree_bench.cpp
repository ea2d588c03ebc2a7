// The panel tree over real tables of 1,000, 5,000 and 10,000 panels in 500
// groups (50 top-level groups of 9 sub-groups each), and over 1,000 and
// 16,000 groups alone. Goals: loading and sorting the tree under 300 ms at
// 10,000 panels, and under 100 ms at 16,000 groups; collecting the root selection
// after a load under 20 ms; bringing the document's panel records in line
// with a rebuilt tree under 100 ms; deleting a group of 1,000 panels from a
// table of 10,000 under 5 s, the table-change notices never waiting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/manager-tree/tree_tables.h"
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
