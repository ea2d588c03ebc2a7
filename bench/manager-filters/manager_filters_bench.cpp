// Panel filters: conditions evaluated per second (goal: more than 5 million
// panel-conditions/s), the filter pass over 10,000 panels with four text
// conditions (goal: under 30 ms), loading 1,000 filters from Filter.csv
// (goal: under 50 ms), and the time chart's rows made anew through the
// filter from 4,000 and 64,000 panels (goal: sixteen times the panels within
// twenty times the time).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/timechart/headless_chart.h"
#include "manager/core/filterrules.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelfilter.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/timechart/core/timechartmodel.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 10000;

struct Panels {
    Panels() {
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->Name = "Station " + std::to_string(i) + " platform display";
            item->HostKey = "@viewer-" + std::to_string(i);
            item->Comment1 = i % 3 ? "north wing" : "south wing";
            item->Comment2 = "floor " + std::to_string(i % 12);
            auto status = std::make_unique<CPanelStatus>(item->HostKey);
            status->ItemSerial = item->Serial();
            items.push_back(std::move(item));
            statuses.push_back(std::move(status));
        }
    }
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<std::unique_ptr<CPanelStatus>> statuses;
};

CPanelFilter FourTextConditions() {
    CPanelFilter f;
    f.Name = "four";
    const int properties[] = {FILTER_PROP_PANEL_NAME, FILTER_PROP_HOSTNAME, FILTER_PROP_COMMENT1,
                              FILTER_PROP_COMMENT2};
    const char* values[] = {"platform", "viewer", "wing", "floor"};
    for (int k = 0; k < kFilterConditions; ++k) {
        f.Property[size_t(k)] = properties[k];
        f.Operator[size_t(k)] = FILTER_OP_INCLUDED;
        f.Value[size_t(k)] = values[k];
    }
    return f;
}

void BM_FilterPass10000PanelsFourConditions(benchmark::State& state) {
    Panels panels;
    const CPanelFilter filter = FourTextConditions();
    int passed = 0;
    for (auto _ : state) {
        passed = 0;
        // As the chart's filter pass: each row's tree item at hand.
        for (size_t i = 0; i < panels.statuses.size(); ++i) {
            passed += filter.Matches(*panels.statuses[i], panels.items[i].get());
        }
        benchmark::DoNotOptimize(passed);
    }
    if (passed != kPanels) {
        state.SkipWithError("every panel should pass");
    }
    // Items: panel-conditions.
    state.SetItemsProcessed(state.iterations() * kPanels * kFilterConditions);
}
BENCHMARK(BM_FilterPass10000PanelsFourConditions)->Unit(benchmark::kMillisecond);

void BM_LoadFilterCsv1000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    const std::string work = dir / "Marvik";
    mkdir(work.c_str(), 0755);
    CMarvikDocModel model;
    model.SetDataFolder(dir.Path());
    model.SetWorkFolder(work);
    std::vector<CPanelFilter> filters(1000, FourTextConditions());
    for (size_t i = 0; i < filters.size(); ++i) {
        filters[i].Name = "filter " + std::to_string(i) + ", with a comma";
    }
    if (!model.SaveFilterCsv(filters)) {
        state.SkipWithError("cannot write Filter.csv");
        return;
    }
    for (auto _ : state) {
        std::vector<CPanelFilter> loaded;
        if (!model.LoadFilterCsv(loaded) || loaded.size() != 1000) {
            state.SkipWithError("cannot read Filter.csv");
        }
    }
}
BENCHMARK(BM_LoadFilterCsv1000)->Unit(benchmark::kMillisecond);

// The main window's fill of the chart's rows when the tree selection or the
// filter changes: every panel's record found and filtered, the rows made
// (the sort after it left out). Every panel passes.
void BM_FillChartRows(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<CPanelItem*> selected;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<CPanelItem>();
        item->Name = "Station " + std::to_string(i) + " platform display";
        item->HostKey = "@viewer-" + std::to_string(i);
        item->Comment1 = "north wing";
        item->Comment2 = "floor " + std::to_string(i % 12);
        selected.push_back(item.get());
        items.push_back(std::move(item));
    }
    CMarvikDocModel doc;
    doc.RebuildPanels(selected);
    marvik::CFilterList filters;
    filters.Add(FourTextConditions());
    timechart::ModelDocumentOps ops(doc);
    timechart::bench::HeadlessMain main;
    timechart::bench::NoTimer timer;
    timechart::bench::NoViewers viewers;
    timechart::SystemClock clock;
    timechart::CTimeChartModel chart{timechart::ChartSeams{ops, main, timer, viewers, clock}};
    for (auto _ : state) {
        chart.SetPanelRows(selected, [&](CPanelItem* item) {
            return filters.Matches(doc.FindPanel(item->HostKey, item), item);
        });
    }
    if (chart.Rows().Count() != size_t(count) || chart.Rows().ItemAt(0) != selected.front()) {
        state.SkipWithError("every panel should have its row, in the selection's order");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillChartRows)->Arg(4000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace
