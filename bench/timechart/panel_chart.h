// A time chart of many push panels on the real document model, over a
// private data folder and distribution store, for the benchmarks of the
// chart's actions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/timechart/headless_chart.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/timechart/core/timechartmodel.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace timechart::bench {

struct Yes : prompt::Prompt {
    prompt::Answer Ask(const prompt::Request&) override { return prompt::Answer::Yes; }
};

// Every dialog cancelled.
struct NoDialogs : Dialogs {
    bool SelectTerminalType(const std::string&, std::vector<int>&) override { return false; }
    bool RedistributionSettings(int, int, CScheduleOptions&) override { return false; }
};

// `count` push panels, each with its chart row.
struct PanelChart {
    explicit PanelChart(int count) {
        doc.SetDataFolder(env.DefaultDataFolder());
        doc.SetWorkFolder(env.DefaultDataFolder() + "/Marvik");
        CreateFolderPath(doc.WorkFolder());
        doc.SetPrompt(&yes);
        std::vector<CPanelItem*> ptrs;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->HostKey = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            item->Name = "Panel " + std::to_string(i);
            ptrs.push_back(item.get());
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(ptrs);
        for (CPanelItem* item : ptrs) {
            chart.AddPanelRow(item);
        }
    }
    ~PanelChart() { doc.SetPrompt(nullptr); }

    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
    Yes yes;
    CMarvikDocModel doc;
    ModelDocumentOps ops{doc};
    HeadlessMain main;
    NoTimer timer;
    NoViewers viewers;
    SystemClock clock;
    std::vector<std::unique_ptr<CPanelItem>> items;
    CTimeChartModel chart{ChartSeams{ops, main, timer, viewers, clock}};
};

}  // namespace timechart::bench
