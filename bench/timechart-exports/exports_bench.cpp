// The reports other programs ask for and the time chart's exports over a
// large document. Goals: each status export of 10,000 panels (half pull,
// 5,000 viewers in ViewerInfo.db) in 1 s or less, PANELSTATUS streamed with
// less than 10 MB of memory growth, the alert summary under 1 s; with 200
// schedules and 500 timetables of 20 programs, timechart.xml hourly 0-24,
// timechart.xml daily over 62 days and timechart.htm daily over 62 days in
// 1 s or less each. The schedule re-reads that every time chart export
// starts with are measured apart over real files (ReloadAll).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "manager/core/scheduleinfo.h"
#include "manager/timechart/core/chartexports.h"
#include "manager/timechart/core/statusexports.h"
#include "os/fileio.h"
#include "pluginhost/pluginbase.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

using namespace timechart;

// These sizes feed both World and FileWorld. Each schedule gets 10,000 / 200 = 50 panels, and the
// hours of a timetable's items are worked out from the program's index, so more programs would run
// past midnight.
constexpr int kPanels = 10000;
constexpr int kSchedules = 200;
constexpr int kTimetables = 500;
constexpr int kPrograms = 20;

// The schedule data stay as the document holds them while the writers run.
struct HeldDocumentOps : ModelDocumentOps {
    using ModelDocumentOps::ModelDocumentOps;
    // World's schedules and timetables exist only in memory, under paths such as /s/0.sch that it
    // never writes. With these three steps empty, the exports work on that data instead of looking
    // for files.
    void ReloadAllScheduleInfos() override {}
    void ReloadAllTimetableInfos() override {}
    void DropMissingAssignments() override {}
};

// Answers success without starting anything, so an export that asks for its result to be opened
// carries on and no program comes up during a benchmark.
struct NoLauncher : Launcher {
    bool Spawn(const std::vector<std::string>&) override { return true; }
    bool Open(const std::string&) override { return true; }
};

// Linux gives ru_maxrss in kilobytes, as the highest value since the process started. It never
// falls, so a difference of two readings shows growth only beyond the earlier peak.
long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Members are built in the order written, and that order matters: env is set up before the folder
// and the document, and doc exists before ops is built on it. The panel statuses point at pull and
// rows points into items, so both must stay in place as long as the document is used.
struct World {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    CMarvikDocModel doc;
    HeldDocumentOps ops{doc};
    std::unique_ptr<SqliteViewerInfo> viewers;
    CHttpPullStandardPlugin pull;
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<CPanelItem*> rows;
    NoLauncher launcher;

    World() {
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(dir.Path() + "/Marvik");
        CreateFolderPath(dir.Path() + "/Marvik/export");
        const std::string db = dir.Path() + "/ViewerInfo.db";
        // The database is prepared before the viewer reader is made on it and before the loop
        // below writes viewer rows.
        QVXSQLITE_MigrateDB(db.c_str());
        viewers = std::make_unique<SqliteViewerInfo>(db);
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            // Odd rows are the pull half: row 1 becomes "@viewer1", row 2 "host2". The second loop
            // repeats this parity test to attach the plugin, so the two must change together.
            const bool isPull = i % 2 == 1;
            item->HostKey = (isPull ? "@viewer" : "host") + std::to_string(i);
            // The angle brackets are markup characters, so every name needs escaping in the XML
            // and HTML reports. Row 9 is "Panel 9 <2>".
            item->Name = "Panel " + std::to_string(i) + " <" + std::to_string(i % 7) + ">";
            item->GroupPath = "Region " + std::to_string(i % 10) + "/Site";
            rows.push_back(item.get());
            items.push_back(std::move(item));
        }
        // The statuses have to exist before GetPanel is used, and the loop below relies on status
        // i belonging to row i.
        doc.RebuildPanels(rows);
        for (int i = 0; i < kPanels; ++i) {
            CPanelStatus& p = *doc.GetPanel(i);
            if (i % 2 == 1) {
                p.PullPlugin = &pull;
                // At 10,000 panels this holds for every odd row, which gives the 5,000 viewers.
                // With a larger kPanels it would keep the number of viewers at 5,000.
                if (i < 2 * 5000) {
                    // The last two parts are the row number in base 256, so no two viewers share
                    // an address: row 9,999 ends in 39 and 15.
                    const std::string address =
                        "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
                    QVXSQLITE_UpdateIPAddress(db.c_str(), p.HostKey.c_str(), address.c_str());
                    QVXSQLITE_UpdateNextAccessTime(db.c_str(), p.HostKey.c_str(), 2024, 3, 2, 10,
                                                   i % 60, 0, 1);
                }
            }
            p.Schedule.State = SCHEDULE_STATE_ASSIGNED;
            // This must match the Path given to the schedule infos further down, as it is what
            // ties a panel to its schedule. Panel 203 gets /s/3.sch, schedule 3.
            p.Schedule.File = "/s/" + std::to_string(i % kSchedules) + ".sch";
            p.Schedule.Name = "Schedule " + std::to_string(i % kSchedules);
            p.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_STARTED;
            p.Schedule.RequestDate = os::DateTime(2024, 3, 1, 9, 0, 0);
            p.Schedule.StartDate = os::DateTime(2024, 3, 2, 9, 0, 0);
            p.LastWatchDate = os::DateTime(2024, 3, 2, 9, 5, 0);
            p.PanelModel = "LCD-" + std::to_string(i % 5);
            p.PanelPower = "ON";
            p.PanelInput = "HDMI";
            // The two escaped characters lie outside ASCII, so the reports also have to carry
            // multi-byte text.
            p.OnAirProgram = "\u756A\u7D44 " + std::to_string(i % 100);
            p.CaptureFile = "/work/panelwatch/" + p.HostKey + "-1/capture.jpg";
            p.CpuUsage = "12%";
            p.DataFolderFree = "3 GB";
            // One value with line breaks inside it, so the writers meet more than single-line
            // text.
            p.SystemInfoText = "OS\r\nCPU\r\nRAM";
        }
        for (int t = 0; t < kTimetables; ++t) {
            auto tt = std::make_unique<CTimetableInfo>();
            tt->Path = "/t/" + std::to_string(t) + ".tt";
            tt->Name = "Timetable " + std::to_string(t);
            for (int k = 0; k < kPrograms; ++k) {
                CTimetableItem item;
                item.ProgramName = "Program " + std::to_string(k);
                // Item k starts at k + 2 o'clock and ends at k + 3, or half an hour later for odd
                // k. Item 1 runs 3:00 to 4:30 and overlaps item 2, which starts at 4:00. The last,
                // item 19, runs 21:00 to 22:30.
                item.StartHour = k + 2;
                item.EndHour = k + 3;
                item.EndMinute = 30 * (k % 2);
                tt->Items.push_back(item);
            }
            doc.TimetableInfos.push_back(std::move(tt));
        }
        for (int s = 0; s < kSchedules; ++s) {
            auto info = std::make_unique<CScheduleInfo>();
            info->Path = "/s/" + std::to_string(s) + ".sch";
            info->Name = "Schedule " + std::to_string(s);
            // Day 0 is 1 March and day 61 is 1 May, the same span as the range in Input(). Change
            // both together, or the daily charts cover days without entries.
            for (int d = 0; d < 62; ++d) {
                const os::DateTime day = os::DateTime(2024, 3, 1).AddDays(d);
                CScheduleDayEntry e;
                e.Year = day.Year();
                e.Month = day.Month();
                e.Day = day.Day();
                // Each schedule is shifted by one day against the one before, so timetables are
                // shared across schedules: schedule 3 on day 5 and schedule 5 on day 3 both use
                // timetable 8.
                e.TimetablePath = "/t/" + std::to_string((s + d) % kTimetables) + ".tt";
                e.TimetableName = "Timetable " + std::to_string((s + d) % kTimetables);
                info->Days.push_back(e);
            }
            doc.ScheduleInfos.push_back(std::move(info));
        }
    }

    // The export folder is made in the constructor, so a caller only needs to name the file.
    std::string Out(const char* name) const { return dir.Path() + "/Marvik/export/" + name; }

    // The range counts both ends: 1 March plus 61 days is 1 May, 62 days in all. The row list is
    // copied, but its pointers still refer to World's items.
    ChartExportInput Input(bool daily) const {
        ChartExportInput in;
        in.rows = rows;
        in.daily = daily;
        in.currentDate = os::DateTime(2024, 3, 2);
        in.rangeStart = os::DateTime(2024, 3, 1);
        in.rangeEnd = os::DateTime(2024, 3, 1).AddDays(61);
        in.exportFolder = dir.Path() + "/Marvik/export";
        return in;
    }
};

World& TheWorld() {
    // The viewer database is filled a row per transaction: in memory the
    // set-up takes seconds instead of minutes of syncs.
    if (os::IsFolder("/dev/shm")) {
        // This has to happen before the static below is built, because World makes its temporary
        // folder in its constructor. The setting replaces an existing value and stays for the rest
        // of the process.
        setenv("TMPDIR", "/dev/shm", 1);
    }
    // Built on the first call and shared by the benchmarks that ask for it, so the slow set-up is
    // paid once. A benchmark that changed the document would change what later ones measure.
    static World world;
    return world;
}

void BM_StatusXml(benchmark::State& state) {
    World& w = TheWorld();
    // The number is cast without a check, so the range registered below must follow the order of
    // ReportKind.
    const auto kind = static_cast<requests::ReportKind>(state.range(0));
    StatusExports exports(w.ops, *w.viewers, w.doc.GeneralSettings);
    // Read after TheWorld(), so the set-up is left out. As the peak belongs to the whole process,
    // a kind that stays under the peak of an earlier one shows a growth of 0; run a kind alone to
    // see its own figure.
    const long before = MaxRssKb();
    for (auto _ : state) {
        benchmark::DoNotOptimize(exports.ExportStatusXml(kind, w.Out("status.xml")));
    }
    state.counters["rss_growth_kb"] = double(MaxRssKb() - before);
    state.counters["bytes"] = double(os::FileSize(w.Out("status.xml")));
}
// SCHEDULE, PROGRAM, TELOP, UPDATER, PANELSTATUS, BASICINFO.
BENCHMARK(BM_StatusXml)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatusHtml(benchmark::State& state) {
    World& w = TheWorld();
    const auto kind = static_cast<requests::ReportKind>(state.range(0));
    // Made once outside the loop, so only the writing of the report is timed.
    StatusExports exports(w.ops, *w.viewers, w.doc.GeneralSettings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(exports.ExportStatusHtml(kind, w.Out("status.htm")));
    }
}
// By the list of kinds above, these are SCHEDULE, PROGRAM and PANELSTATUS.
BENCHMARK(BM_StatusHtml)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PanelAlertSummary(benchmark::State& state) {
    World& w = TheWorld();
    StatusExports exports(w.ops, *w.viewers, w.doc.GeneralSettings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(exports.WritePanelAlertSummary(w.Out("alert.csv")));
    }
}
// The fixed count stops the library from choosing its own number of iterations, which keeps runs
// over 10,000 panels short.
BENCHMARK(BM_PanelAlertSummary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TimeChartHourlyXml(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        // The exporter is made anew in every iteration, so the time includes building the input
        // with its copy of 10,000 row pointers.
        TimeChartExports exports(w.ops, w.launcher, w.Input(false));
        benchmark::DoNotOptimize(exports.WriteHourlyTimeChartXml());
    }
}
BENCHMARK(BM_TimeChartHourlyXml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TimeChartDailyXml62Days(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        TimeChartExports exports(w.ops, w.launcher, w.Input(true));
        benchmark::DoNotOptimize(exports.WriteDailyTimeChartXml());
    }
}
BENCHMARK(BM_TimeChartDailyXml62Days)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TimeChartDailyHtml62Days(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        TimeChartExports exports(w.ops, w.launcher, w.Input(true));
        benchmark::DoNotOptimize(exports.WriteDailyTimeChartHtml());
    }
}
BENCHMARK(BM_TimeChartDailyHtml62Days)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sizes as files in the suite's folders, for the re-reads that every
// time chart export starts with: 200 schedules of 62 days, 500 timetables of
// 20 programs, 10,000 panels assigned a schedule and a program that are not
// being distributed.
struct FileWorld {
    testsupport::TempFolder dir;
    CMarvikDocModel doc;
    std::vector<std::unique_ptr<CPanelItem>> items;
    std::vector<std::string> schedules, timetables;

    // Works from the bottom up: programs, the timetables that name them, the schedules that name
    // those, then the panels. The infos are loaded last, so the benchmark times re-reading filled
    // lists and not a first load.
    FileWorld() {
        for (const char* f : {"Data/Schedules", "Data/Timetables", "Data/Programs"}) {
            CreateFolderPath(dir / f);
        }
        doc.SetDataFolder(dir.Path());
        doc.SetWorkFolder(dir / "Marvik");
        for (int k = 0; k < kPrograms; ++k) {
            // The timetable items and the panels' Interrupt.File refer to these programs by file
            // name, p0.lprg to p19.lprg, so the pattern must be the same in all three places.
            testsupport::WriteFile(dir / ("Data/Programs/p" + std::to_string(k) + ".lprg"),
                                   "LUMELLE PROGRAM,1,\r\nNAME,Program " + std::to_string(k) +
                                       ",\r\nTAG," + std::to_string(k) +
                                       ",\r\nPLAYTIME,30,\r\nEND,\r\n");
        }
        for (int t = 0; t < kTimetables; ++t) {
            std::string text = "LUMELLE TIMETABLE,1,\r\nNAME,Timetable " + std::to_string(t) +
                               ",\r\nTAG," + std::to_string(t) + ",\r\n";
            for (int k = 0; k < kPrograms; ++k) {
                // The hours follow the same rule as World's items. For k = 1 the line is
                // "ITEM,0,3,0,0,4,30,0,p1.lprg,".
                text += "ITEM,0," + std::to_string(k + 2) + ",0,0," + std::to_string(k + 3) + "," +
                        std::to_string(30 * (k % 2)) + ",0,p" + std::to_string(k) + ".lprg,\r\n";
            }
            timetables.push_back(dir / ("Data/Timetables/t" + std::to_string(t) + ".ltt"));
            testsupport::WriteFile(timetables.back(), text + "END,\r\n");
        }
        for (int s = 0; s < kSchedules; ++s) {
            std::string text =
                "LUMELLE SCHEDULE,1,\r\nNAME,Schedule " + std::to_string(s) + ",\r\n";
            for (int d = 0; d < 62; ++d) {
                const os::DateTime day = os::DateTime(2024, 3, 1).AddDays(d);
                // A day names its timetable by file name alone, without the folder. The first day
                // of schedule 3 reads "DAY,2024,3,1,t3.ltt,".
                text += "DAY," + std::to_string(day.Year()) + "," + std::to_string(day.Month()) +
                        "," + std::to_string(day.Day()) + ",t" +
                        std::to_string((s + d) % kTimetables) + ".ltt,\r\n";
            }
            schedules.push_back(dir / ("Data/Schedules/s" + std::to_string(s) + ".lsch"));
            testsupport::WriteFile(schedules.back(), text + "END,\r\n");
        }
        std::vector<CPanelItem*> rows;
        for (int i = 0; i < kPanels; ++i) {
            auto item = std::make_unique<CPanelItem>();
            item->HostKey = "host" + std::to_string(i);
            item->Name = "Panel " + std::to_string(i);
            rows.push_back(item.get());
            items.push_back(std::move(item));
        }
        doc.RebuildPanels(rows);
        for (int i = 0; i < kPanels; ++i) {
            CPanelStatus& p = *doc.GetPanel(i);
            p.Schedule.State = SCHEDULE_STATE_ASSIGNED;
            // This and the program below are full paths of files written above, so no assignment
            // lacks its file and later iterations still find all 10,000 panels assigned.
            p.Schedule.File = schedules[size_t(i % kSchedules)];
            p.Interrupt.File = dir / ("Data/Programs/p" + std::to_string(i % kPrograms) + ".lprg");
        }
        for (const std::string& path : schedules) {
            doc.ReloadScheduleInfo(path);
        }
        for (const std::string& path : timetables) {
            doc.ReloadTimetableInfo(path);
        }
    }
};

FileWorld& TheFileWorld() {
    // Kept apart from World, so running only the reload benchmark does not fill the viewer
    // database.
    static FileWorld world;
    return world;
}

// 0: ReloadAllScheduleInfos, 1: ReloadAllTimetableInfos, 2: DropMissingAssignments,
// 3: the three in a row, as an export starts.
void BM_ReloadAll(benchmark::State& state) {
    FileWorld& w = TheFileWorld();
    const int which = int(state.range(0));
    for (auto _ : state) {
        // Case 3 enters all three branches in this order, so assignments are checked after both
        // kinds of info have been re-read. Cases 0 to 2 enter one branch each.
        if (which == 0 || which == 3) {
            w.doc.ReloadAllScheduleInfos();
        }
        if (which == 1 || which == 3) {
            w.doc.ReloadAllTimetableInfos();
        }
        if (which == 2 || which == 3) {
            w.doc.DropMissingAssignments();
        }
    }
    // Read after the timed loop as a check on it: 200 schedules and 500 timetables should still be
    // there, and fewer would mean that the reload lost some.
    state.counters["schedules"] = double(w.doc.ScheduleInfos.size());
    state.counters["timetables"] = double(w.doc.TimetableInfos.size());
}
BENCHMARK(BM_ReloadAll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
