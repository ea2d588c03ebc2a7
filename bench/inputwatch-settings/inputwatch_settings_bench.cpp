// The input watcher's settings save into Tapwell.ini of 32, 128 and 512 KiB
// in two shapes: an ordinary file (the watcher's sections among sections of
// other tools, each written once) and one whose LAUNCH sections were written
// again and again by hand, every copy of which the save takes away. Goal:
// time linear in the file's size, the repeated shape within 3x of the
// ordinary one of the same size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "inputwatch/core/launchconf.h"
#include "os/fileio.h"
#include "tests/support/testsupport.h"

namespace {

enum Shape { kOrdinary, kRepeatedSections };

// The watcher's own sections as a save of the default settings writes them.
std::string WatcherSections(const std::string& ini) {
    tapwell::CLaunchConf conf(ini);
    conf.Save();
    std::string text;
    os::ReadWholeFile(ini, text);
    return text;
}

std::string LaunchSections() {
    std::string text;
    for (int n = 1; n <= tapwell::kAssignmentCount; ++n) {
        text += "[LAUNCH_" + std::to_string(n) +
                "]\r\nKEYCODE=65\r\nCTRL=1\r\nSHIFT=0\r\nALT=0\r\nASSIGN=4\r\nPRESET=1\r\n"
                "APP_PATH=/opt/viewer/bin/show\r\nAPP_OPT=\"--screen 1\"\r\n";
    }
    return text;
}

std::string File(Shape shape, size_t bytes, const std::string& ini) {
    std::string text = WatcherSections(ini);
    for (int i = 0; text.size() < bytes; ++i) {
        text += shape == kOrdinary
                    ? "[Tool" + std::to_string(i) + "]\r\nName=Display " + std::to_string(i) +
                          "\r\nPath=/opt/tool/" + std::to_string(i) + "/run\r\n"
                    : LaunchSections();
    }
    return text;
}

void BM_SaveTapwellIni(benchmark::State& state) {
    testsupport::TempFolder dir;
    const std::string ini = dir / "Tapwell.ini";
    const size_t bytes = size_t(state.range(0)) << 10;
    const std::string text = File(Shape(state.range(1)), bytes, ini);
    tapwell::CLaunchConf conf(ini);
    conf.m_mode = tapwell::kModeChangeProgram;  // so that every save writes
    for (auto _ : state) {
        state.PauseTiming();
        os::WriteFileAtomic(ini, text);
        state.ResumeTiming();
        if (!conf.Save()) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(state.range(1) == kOrdinary ? "ordinary" : "repeated sections");
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int shape : {kOrdinary, kRepeatedSections}) {
        for (int kib :
             benchsupport::SmokeRun() ? std::vector<int>{32} : std::vector<int>{32, 128, 512}) {
            b->Args({kib, shape});
        }
    }
}
BENCHMARK(BM_SaveTapwellIni)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
