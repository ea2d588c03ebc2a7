// One schedule on 10,000 selected push panels, on the real document model,
// package builder and distribution store. Goals: pasting it onto all of
// them with Schedule.csv saved under 300 ms; confirming it from the view's
// Confirm Distribution (selection walk, type count, function mask, the
// batch with its one small package, 10,000 reserve records flushed, the
// state file) under 1 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/timechart/panel_chart.h"
#include "manager/core/assignments.h"
#include "manager/core/schedulepackages.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/assignactions.h"
#include "manager/timechart/core/confirmactions.h"
#include "shared/filefuncs.h"

namespace {

using namespace timechart;
using namespace timechart::bench;

constexpr int kPanels = 10000;

// Distribution settings: now, with the dialog's presets.
struct NowDialogs : NoDialogs {
    bool DistributionSettings(int, int, CScheduleOptions&) override { return true; }
};
struct NoChoosers : ContentChoosers {
    bool ChooseSchedule(std::string&, std::string&) override { return false; }
    bool ChooseProgram(std::string&, std::string&) override { return false; }
    bool ChooseFile(const FileChoice&, std::string&) override { return false; }
};

// 10,000 push panels with rows, all selected, and a small schedule store on
// a private data folder.
struct Chart : PanelChart {
    Chart() : PanelChart(kPanels) {
        data = env.DefaultDataFolder();
        for (const char* folder : {"Data/Schedules", "Data/Timetables", "Data/Programs"}) {
            CreateFolderPath(data + "/" + folder);
        }
        schedule = data + "/Data/Schedules/Spring.lsch";
        testsupport::WriteFile(schedule,
                               "LUMELLE SCHEDULE,1,\r\nNAME,Spring,\r\n"
                               "DEFAULT,Weekday.ltt,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Timetables/Weekday.ltt",
                               "LUMELLE TIMETABLE,1,\r\nNAME,Weekday,\r\n"
                               "ITEM,0,9,0,0,24,0,0,Morning.lprg,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Programs/Morning.lprg",
                               "LUMELLE PROGRAM,1,\r\nNAME,Morning,\r\nPLAYTIME,60,\r\n"
                               "SCREEN,0,0,1920,1080,\r\nPANE,1,0,0,1920,1080,0,\r\n"
                               "PLAY,1,a.jpg,\r\nEND,\r\n");
        testsupport::WriteFile(data + "/Data/Programs/a.jpg", std::string(2000, 'a'));
    }

    // Every panel assigned the schedule and not confirmed.
    void AssignAll() {
        for (size_t i = 0; i < ops.PanelCount(); ++i) {
            CPanelStatus* p = ops.PanelAt(i);
            p->ResetSchedule();
            p->Schedule.State = SCHEDULE_STATE_NONE;
            CAssignments::AssignSchedule(p, "Spring", schedule);
        }
    }

    std::string data, schedule;
    NowDialogs dialogs;
    NoChoosers choosers;
    AssignActions assign{chart, doc, yes, choosers};
    ConfirmActions confirm{chart, doc, yes, dialogs};
};

void BM_PasteSchedule10000Panels(benchmark::State& state) {
    Chart c;
    CAssignments::AssignSchedule(c.ops.PanelAt(0), "Spring", c.schedule);
    c.chart.Rows().SetSelected(size_t(c.chart.Rows().RowOf(c.ops.PanelAt(0)->Item())), true);
    c.assign.CopySchedule();
    c.chart.Rows().SelectAll();
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 1; i < c.ops.PanelCount(); ++i) {
            c.ops.PanelAt(i)->Schedule = CScheduleSection();
        }
        state.ResumeTiming();
        c.assign.PasteSchedule();
        if (c.ops.PanelAt(kPanels - 1)->Schedule.State != SCHEDULE_STATE_ASSIGNED) {
            state.SkipWithError("not pasted");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_PasteSchedule10000Panels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConfirmSchedule10000Panels(benchmark::State& state) {
    Chart c;
    c.main.mode = VIEWMODE_SCHEDULE;
    for (auto _ : state) {
        state.PauseTiming();
        c.AssignAll();
        c.chart.Rows().SelectAll();
        state.ResumeTiming();
        c.confirm.OnFixFile();
        if (c.ops.PanelAt(kPanels - 1)->Schedule.RequestId <= 0) {
            state.SkipWithError("not queued");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPanels);
}
BENCHMARK(BM_ConfirmSchedule10000Panels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
