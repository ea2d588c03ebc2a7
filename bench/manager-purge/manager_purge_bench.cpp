// The manager's clean-up with 5,000 panels: the start-up purge of 20,000
// store entries of which a quarter are held (goal under 1 s); the start-up
// purge of 20,000 ViewerInfo.db rows of which a quarter are registered or
// waiting (goal under 500 ms); the daily file clean-up over 10,000 package
// folders and 20 dated log folders per panel (goal under 1 s); the monitor
// report of a PanelStatus.ini of 64 monitors (goal under 5 ms).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/purge.h"
#include "manager/core/viewerfiles.h"
#include "os/fileio.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/filefuncs.h"
#include "tests/fakes/ferrow/scoped_store.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kPanels = 5000;

// Splitting by 250 keeps both numbers within an address byte and every key distinct: panel 250
// ends in 1.0, panel 4999 in 19.249.
std::string HostKeyOf(int i) {
    return "10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250);
}

// A manager's document of kPanels panels on a private data folder. Members are destroyed in
// reverse order, so the model goes before the items whose pointers it was given, and the store
// before the environment it was opened in.
struct Document {
    testsupport::ScopedTestEnvironment env;
    fakes::ScopedStore store;
    testsupport::TempFolder folder;
    std::vector<std::unique_ptr<CPanelItem>> items;
    CMarvikDocModel model;
    std::string work;

    Document() {
        work = folder / "Marvik";
        model.SetDataFolder(folder.Path());
        model.SetWorkFolder(work);
        CreateFolderPath(work);
        std::vector<CPanelItem*> list;
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->Name = "Panel " + std::to_string(i);
            item->HostKey = HostKeyOf(i);
            list.push_back(item.get());
            items.push_back(std::move(item));
        }
        model.RebuildPanels(list);
    }
    CPanelStatus& Panel(int i) { return *model.GetPanel(size_t(i)); }

    // count waiting entries of the type on the push side; their identifiers.
    template <typename Record>
    std::vector<int> AddEntries(int (*add)(int, Record*, int), int count) {
        std::vector<Record> records(size_t(count), Record{});
        for (int i = 0; i < count; ++i) {
            qvxdist::SetText(records[size_t(i)].HostKey, HostKeyOf(i % kPanels), "host key");
        }
        // The add function writes each new identifier into its record's Id, so the records can
        // only be read for them after this call.
        add(0, records.data(), count);
        std::vector<int> ids;
        for (const Record& r : records) {
            ids.push_back(r.Id);
        }
        return ids;
    }

    // Entries are asked for by position, from 1 until the function returns 0, so n ends as the
    // number of entries on the push side.
    template <typename Record>
    static int Count(int (*enumerate)(int, int, Record*)) {
        Record r{};
        int n = 0;
        while (enumerate(0, n + 1, &r)) {
            ++n;
        }
        return n;
    }
};

// Each round adds four times 5,000 entries, and only the first reserve batch is held by a panel.
// The second carries the same host keys, so the purge has to tell held from unheld by identifier
// and not by panel.
void BM_StartUpPurgeOf20000StoreEntries(benchmark::State& state) {
    Document doc;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<int> held = doc.AddEntries(QVXDIST_AddReserveArray, kPanels);
        for (int i = 0; i < kPanels; ++i) {
            // Overwriting the identifier also leaves the previous round's 5,000 kept entries
            // without a holder, so from the second round on the purge has those to remove too
            // before the count comes out at 5,000.
            doc.Panel(i).Schedule.RequestId = held[size_t(i)];
        }
        doc.AddEntries(QVXDIST_AddReserveArray, kPanels);
        doc.AddEntries(QVXDIST_AddInterruptArray, kPanels);
        doc.AddEntries(QVXDIST_AddCommandArray, kPanels);
        marvik::CPurge purge(doc.model);
        state.ResumeTiming();

        purge.PurgeInvalidData();
        // Keeps the worker thread's deletions inside the timed part and makes sure they have ended
        // before the entries are counted.
        purge.WaitForTrashDeletion();

        state.PauseTiming();
        if (Document::Count(QVXDIST_EnumReserveData) != kPanels ||
            Document::Count(QVXDIST_EnumInterruptData) != 0 ||
            Document::Count(QVXDIST_EnumCommandData) != 0) {
            state.SkipWithError("the purge kept the wrong entries");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 4 * kPanels);
}
BENCHMARK(BM_StartUpPurgeOf20000StoreEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

// 20,000 rows: the 5,000 panels' keys in upper case, 1,000 waiting for
// acceptance, 14,000 of viewers that are gone; all updated just now.
bool FillViewerInfo(const std::string& path) {
    if (!QVXSQLITE_MigrateDB(path.c_str())) {
        return false;
    }
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails, so it is closed on that path
    // too.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    // One transaction for all 20,000 inserts avoids a commit per row. The DELETE clears what the
    // last round's purge kept. If a step fails, COMMIT is skipped and closing the connection rolls
    // everything back.
    bool ok = sqlite3_exec(db, "BEGIN; DELETE FROM viewerinfo;", nullptr, nullptr, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO viewerinfo(viewerid, request, updated) "
                                 "VALUES(?1, ?2, CAST(strftime('%s','now') AS INTEGER))",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < 4 * kPanels; ++i) {
        // The panels' own keys are in lower case, so @VIEWER-12 has to match @viewer-12 regardless
        // of case, or the purge would remove a registered row.
        std::string id =
            i < kPanels ? "@VIEWER-" + std::to_string(i) : "@gone-" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite copy the text; the binding outlives the string, which ends
        // with this pass of the loop.
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        // Rows 5,000 to 5,999 belong to no panel and are to be kept only because their request is
        // 1.
        sqlite3_bind_int(insert, 2, i >= kPanels && i < kPanels + 1000 ? 1 : 0);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void BM_StartUpPurgeOf20000ViewerRows(benchmark::State& state) {
    Document doc;
    for (int i = 0; i < kPanels; ++i) {
        doc.Panel(i).HostKey = "@viewer-" + std::to_string(i);
    }
    const std::string db = doc.model.ViewerInfoDbPath();
    for (auto _ : state) {
        state.PauseTiming();
        if (!FillViewerInfo(db)) {
            state.SkipWithError("ViewerInfo.db could not be filled");
            break;
        }
        marvik::CPurge purge(doc.model);
        state.ResumeTiming();

        purge.PurgeInvalidData();
        purge.WaitForTrashDeletion();

        state.PauseTiming();
        char** table = nullptr;
        int rows = 0, cols = 0;
        // Only the row count is used. It stays 0 if the query yields nothing, so a failed read
        // also fails the check for 5,000 registered and 1,000 waiting rows.
        QVXSQLITE_GetViewerInfoTable(db.c_str(), &table, &rows, &cols, "viewerid", nullptr);
        if (table) {
            QVXSQLITE_FreeViewerInfoTable(table);
        }
        if (rows != kPanels + 1000) {
            state.SkipWithError("the purge kept the wrong rows");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 4 * kPanels);
}
BENCHMARK(BM_StartUpPurgeOf20000ViewerRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// 2,500 package folders of each kind, the first 1,250 held; each panel's
// Files folder with 20 dated log folders (the ten oldest go to the trash).
// Timed: the clean-up's call; deleted_ms: until its worker thread has also
// deleted what it took away.
void BM_DeleteInvalidFilesOver110000Folders(benchmark::State& state) {
    Document doc;
    const char* kinds[] = {"schedule", "interrupt", "telop", "updater"};
    constexpr int kPerKind = 2500;
    char name[64];
    for (int i = 0; i < kPanels; ++i) {
        CPanelStatus& p = doc.Panel(i);
        p.FilesFolder = os::JoinPath(doc.work, "Files/" + p.HostKey);
        if (i < kPerKind / 2) {
            std::snprintf(name, sizeof name, "20260301000000-%05d", i);
            // One identifier serves all four sections, as each kind's folder gets packages of the
            // same names: panel 7 holds the one ending in 00007 under schedule, interrupt, telop
            // and updater.
            p.Schedule.PackageId = p.Interrupt.PackageId = p.Telop.PackageId = p.Updater.PackageId =
                name;
        }
    }
    double deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Starts each round without the last one's trash. Folders that were kept stay, and the
        // loops below put back what was removed.
        os::RemoveTree(os::JoinPath(doc.work, "_TRASH"), doc.work);
        for (const char* kind : kinds) {
            const std::string base = os::JoinPath(doc.work, kind);
            CreateFolderPath(base);
            for (int i = 0; i < kPerKind; ++i) {
                std::snprintf(name, sizeof name, "/20260301000000-%05d", i);
                CreateFolderPath(base + name);
            }
        }
        for (int i = 0; i < kPanels; ++i) {
            const std::string& files = doc.Panel(i).FilesFolder;
            CreateFolderPath(files);
            for (int day = 1; day <= 20; ++day) {
                std::snprintf(name, sizeof name, "/202603%02d-090000", day);
                CreateFolderPath(files + name);
            }
        }
        marvik::CPurge purge(doc.model);
        state.ResumeTiming();

        // A clock of its own, because the benchmark's timer is paused before the wait for the
        // worker thread.
        const auto start = std::chrono::steady_clock::now();
        purge.DeleteInvalidFiles();

        state.PauseTiming();
        // What was deleted goes on a worker thread: the time until it ended
        // too, though nobody waits for it.
        purge.WaitForTrashDeletion();
        deleted +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Days 1 to 20 less the ten oldest leave 11 to 20, so the last panel is checked on both
        // sides of the cut. Package 1249 is the last held one and 2499 the last that is not.
        const std::string lastKept = doc.Panel(kPanels - 1).FilesFolder + "/20260311-090000";
        const std::string lastGone = doc.Panel(kPanels - 1).FilesFolder + "/20260310-090000";
        if (!os::IsFolder(lastKept) || os::PathExists(lastGone) ||
            os::PathExists(os::JoinPath(doc.work, "updater/20260301000000-02499")) ||
            !os::IsFolder(os::JoinPath(doc.work, "updater/20260301000000-01249"))) {
            state.SkipWithError("the clean-up kept the wrong folders");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (4 * kPerKind + 20 * kPanels));
    state.counters["deleted_ms"] = deleted / double(state.iterations());
}
BENCHMARK(BM_DeleteInvalidFilesOver110000Folders)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MultiStatusOf64Monitors(benchmark::State& state) {
    testsupport::TempFolder folder;
    CMarvikDocModel model;
    std::string ini = "[Panel Control]\r\nmodel=MULTI\r\nCount=64\r\n";
    // Sections run from 1 to match Count. Models and inputs vary, and monitor 7 alone has a value
    // in hard, so the monitors are not all alike.
    for (int i = 1; i <= 64; ++i) {
        ini += "[Panel" + std::to_string(i) + "]\r\nmodel=LX-" + std::to_string(i % 3) +
               "\r\npower=1\r\ninput=" + std::to_string(1 + i % 2) +
               "\r\nsignal=HD\r\nresw=1920\r\nresh=1080\r\nhard=" + (i == 7 ? "powererr" : "") +
               "\r\n";
    }
    const std::string path = folder / "PanelStatus.ini";
    testsupport::WriteFile(path, ini);
    CViewerFiles files(model);
    for (auto _ : state) {
        // A fresh panel each round, so a count of 64 cannot be left over from an earlier read.
        CPanelStatus panel;
        files.ReadMonitorStatus(panel, path);
        if (panel.PanelCount != 64) {
            state.SkipWithError("not every monitor was read");
        }
        benchmark::DoNotOptimize(panel.PanelStatusText);
    }
}
BENCHMARK(BM_MultiStatusOf64Monitors)->Unit(benchmark::kMicrosecond);

}  // namespace
