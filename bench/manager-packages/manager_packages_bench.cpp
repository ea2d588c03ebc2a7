// The package side of a large confirm, with the database layer's builder
// stubbed: a batch of 5,000 pull panels sharing 10 schedules (reserve
// requests queued, flushed into the store, every panel's next access time
// read, Schedule.csv saved; goal under 2 s); one next-access read from a
// 5,000-row ViewerInfo.db (goal under 200 us); the renaming of 10,000
// content files with UrlMap.csv, a tenth of them on a taken name (goal
// under 1 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/schedulepackages.h"
#include "os/fileio.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

// A smoke run takes a few panels.
const int kPanels = benchsupport::SmokeOr(5000, 100);
constexpr int kSchedules = 10;

// Gives both the panel's HostKey and its row in ViewerInfo.db their key, so the next-access read
// finds a row for each panel.
std::string ViewerId(int i) {
    return "@viewer-" + std::to_string(i);
}

// A document of 5,000 pull panels on a private data folder, with their
// rows in ViewerInfo.db.
struct PullDocument {
    // Members are destroyed in reverse order. The environment comes first so that the store opens
    // in its private folder; pull and items come before the model, which is handed pointers to
    // them and so has to go first.
    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
    testsupport::TempFolder folder;
    CHttpPullStandardPlugin pull;
    std::vector<std::unique_ptr<CPanelItem>> items;
    CMarvikDocModel model;

    PullDocument() {
        model.SetDataFolder(folder.Path());
        model.SetWorkFolder(folder / "Marvik");
        CreateFolderPath(folder / "Marvik");
        model.HttpdSettings.DistributionFolder = folder / "www/publish";
        // Answers every plug-in ID with this document's one pull plug-in. The captured this means
        // a PullDocument must stay where it was built and not be copied or moved.
        model.SetPluginFinder([this](const std::string&) {
            PanelPlugins plugins;
            plugins.Pull = &pull;
            return plugins;
        });
        const std::string db = model.ViewerInfoDbPath();
        QVXSQLITE_MigrateDB(db.c_str());
        std::vector<CPanelItem*> list;
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->Name = "Panel " + std::to_string(i);
            item->HostKey = ViewerId(i);
            item->PluginId = kHttpPullPluginId;
            list.push_back(item.get());
            items.push_back(std::move(item));
            // Next access falls on 2 March 2026 between 10:00 and 10:59; the remainder keeps the
            // minute in range, so panel 61 gets 10:01.
            QVXSQLITE_UpdateNextAccessTime(db.c_str(), ViewerId(i).c_str(), 2026, 3, 2, 10, i % 60,
                                           0, 0);
        }
        model.RebuildPanels(list);
    }
};

void BM_ConfirmBatch5000PullPanels(benchmark::State& state) {
    PullDocument doc;
    CPackageBuilder builder(doc.model);
    // Two functions are replaced and the rest stay as DatabaseApi set them. The generic lambda
    // takes whatever arguments the builder passes and reports success without building a package,
    // which keeps that work out of the figure.
    CPackageApi api = CPackageBuilder::DatabaseApi();
    api.BuildSchedulePackage = [](auto...) { return QVXDB_BUILD_OK; };
    api.IsNewArchiveFormat = [](const char*) { return 0; };
    builder.SetApi(api);
    CSchedulePackages schedules(builder);
    std::vector<std::string> files;
    for (int s = 0; s < kSchedules; ++s) {
        files.push_back(doc.folder / ("Data/Schedules/S" + std::to_string(s) + ".lsch"));
    }
    std::vector<CPanelStatus*> panels;
    for (size_t i = 0; i < doc.model.GetPanelCount(); ++i) {
        panels.push_back(doc.model.GetPanel(i));
    }
    CScheduleOptions options;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < panels.size(); ++i) {
            // Each round has to start without the request of the round before; otherwise the check
            // on RequestId below could pass on an old identifier.
            panels[i]->ResetSchedule();
            panels[i]->Schedule.State = SCHEDULE_STATE_ASSIGNED;
            // Name and file use the same index: panels 0, 10, 20 and so on share S0, which makes
            // 500 panels per schedule in a full run and 10 in a smoke run.
            panels[i]->Schedule.Name = "S" + std::to_string(i % kSchedules);
            panels[i]->Schedule.File = files[i % kSchedules];
        }
        state.ResumeTiming();
        const CBatchResult r = schedules.ConfirmScheduleBatch(panels, options);
        if (r.Queued != kPanels || panels.back()->Schedule.RequestId <= 0) {
            state.SkipWithError("not every panel was queued");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_ConfirmBatch5000PullPanels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NextAccessRead(benchmark::State& state) {
    PullDocument doc;
    size_t i = 0;
    for (auto _ : state) {
        // 7919 is prime and shares no factor with 5000 or 100, so the reads jump about the table
        // and visit each panel once before any repeats: 0, 2919, 838 and so on in a full run.
        CPanelStatus* panel = doc.model.GetPanel((i * 7919) % kPanels);
        if (!doc.model.GetNextAccessTime(panel)) {
            state.SkipWithError("no row");
        }
        ++i;
    }
}
BENCHMARK(BM_NextAccessRead)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_CopyContentsToPackage10000(benchmark::State& state) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder folder;
    CMarvikDocModel model;
    model.SetDataFolder(folder.Path());
    CPackageBuilder builder(model);
    const std::string contents = folder / "contents";
    constexpr int kLines = 10000;
    std::string catalog;
    for (int n = 1; n <= kLines; ++n) {
        catalog += "CONTENT,Program.lprg,1,100,img" + std::to_string(n % 100) + "\\\\c" +
                   std::to_string(n) + ".jpg,\r\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The timed call renames the files, so each round rebuilds the whole folder, with the
        // catalog and without the last round's UrlMap.csv.
        os::RemoveTree(contents, folder.Path());
        for (int d = 0; d < 100; ++d) {
            CreateFolderPath(contents + "/img" + std::to_string(d));
        }
        for (int n = 1; n <= kLines; ++n) {
            testsupport::WriteFile(
                contents + "/img" + std::to_string(n % 100) + "/c" + std::to_string(n) + ".jpg",
                "x");
            if (n % 10 == 0) {  // the name this line's file gets is taken
                char taken[32];
                std::snprintf(taken, sizeof taken, "/_%04d.jpg", n);
                testsupport::WriteFile(contents + taken, "taken");
            }
        }
        testsupport::WriteFile(contents + "/Catalog.csv", catalog);
        state.ResumeTiming();
        if (builder.CopyContentsToPackage(contents + "/Catalog.csv", contents + "/UrlMap.csv") !=
            1) {
            state.SkipWithError("the catalog was not done");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CopyContentsToPackage10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
