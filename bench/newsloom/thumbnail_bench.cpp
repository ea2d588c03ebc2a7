// The Basic view's thumbnails: 50 JPEG pictures of 1920 x 1080 loaded and
// scaled to 100 x 75 (goal: under 2 s for all of them).
#include <benchmark/benchmark.h>

#include <wx/image.h>
#include <wx/init.h>

#include <random>
#include <string>
#include <vector>

#include "feededitor/ui/basicview.h"
#include "os/fileio.h"
#include "tests/support/testsupport.h"

namespace {

void BM_FiftyThumbnails(benchmark::State& state) {
    wxInitializer wx;
    // Image handlers must be registered before SaveFile below can write a JPEG.
    wxInitAllImageHandlers();
    testsupport::TempFolder folder;
    std::mt19937 random(3);
    wxImage picture(1920, 1080);
    unsigned char* pixels = picture.GetData();
    for (int i = 0; i < 1920 * 1080 * 3; ++i) {
        // i / 3 % 1920 is the pixel's column, and the cast keeps its low 8 bits, so column 300
        // starts from 44. The noise alters only the low five bits, from a fixed seed that repeats
        // the same picture each run.
        pixels[i] = static_cast<unsigned char>((i / 3 % 1920) ^ (random() & 31));
    }
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(folder / ("Theme" + std::to_string(i) + ".jpg"));
        picture.SaveFile(wxString::FromUTF8(files.back()), wxBITMAP_TYPE_JPEG);
    }
    for (auto _ : state) {
        // One iteration covers all 50 files, so the reported time is for the whole set.
        for (const std::string& file : files) {
            benchmark::DoNotOptimize(CBasic::MakeThumbnail(file));
        }
    }
    state.counters["pictures"] = 50;
}
BENCHMARK(BM_FiftyThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
