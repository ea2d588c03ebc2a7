// The feed viewer at the sizes a display meets: reading and walking feeds
// of 100, 1,000 and 10,000 items (goals: 1,000 under 50 ms, 10,000 under
// 500 ms, peak memory under 10x the file), the data block, cleaning and
// link-inerting of 1,000 items (under 20 ms), unpacking a package of 50
// files and 20 MB (under 1 s), a zip bomb refused (under 100 ms), and 1,000
// refresh-and-build cycles growing the resident memory by under 20 MB; a
// refresh and full page build of 100 full-text posts.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "feedviewer/core/feed.h"
#include "feedviewer/core/feedviewer.h"
#include "feedviewer/core/pagebuild.h"
#include "feedviewer/core/viewerstart.h"
#include "os/fileio.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace newsglass;

std::string Feed(int items) {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < items; ++i) {
        list.emplace_back("Headline number " + std::to_string(i) + " & more",
                          "<p>The story <b>" + std::to_string(i) +
                              "</b> with <a href=\"http://example.com/" + std::to_string(i) +
                              "\">a link</a> and some words to read on a screen.</p>");
    }
    return viewertest::RssFeed(list);
}

// Resident memory of the process now, in bytes.
long ResidentBytes() {
    return testsupport::ProcessStatusKb("VmRSS:") * 1024;
}

class NoNet : public FeedNet {
public:
    bool IsConnected(const std::string&) override { return true; }
    int Download(const std::string&, const std::string& file, const std::atomic<bool>&) override {
        testsupport::WriteFile(file, feed);
        return 0;
    }
    std::string feed;
};

void BM_ParseAndWalk(benchmark::State& state) {
    const std::string xml = Feed(static_cast<int>(state.range(0)));
    NoNet net;
    const long before = ResidentBytes();
    long peak = 0;
    for (auto _ : state) {
        CFeed feed(net);
        benchmark::DoNotOptimize(feed.ParseMemory(xml));
        peak = std::max(peak, ResidentBytes() - before);
    }
    state.counters["file_kb"] = static_cast<double>(xml.size()) / 1024;
    state.counters["rss_growth_kb"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_ParseAndWalk)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DataBlockOf1000Items(benchmark::State& state) {
    NoNet net;
    CFeed feed(net);
    feed.ParseMemory(Feed(1000));
    const Fields fields = viewertest::BasicFields();
    for (auto _ : state) {
        std::vector<std::string> list;
        AppendDisplayTexts(feed.m_items, list);
        benchmark::DoNotOptimize(DataBlock(list, fields, "/opt/lumelle"));
    }
}
BENCHMARK(BM_DataBlockOf1000Items)->Unit(benchmark::kMillisecond);

void BM_Unpack50FilesOf20MB(benchmark::State& state) {
    testsupport::TempFolder folder;
    viewertest::Package package;
    std::mt19937 random(7);
    for (int i = 0; i < 50; ++i) {
        std::string content(400 * 1024, '\0');
        for (char& c : content) {
            c = static_cast<char>(random());  // incompressible, like images
        }
        package.members.emplace_back("img" + std::to_string(i) + ".jpg", content);
    }
    const std::string path = folder / "Show.tkp";
    viewertest::WritePackage(path, package);
    CLog log(CLog::Base::kProgramFolder);
    log.SetFilePath(folder / "Newsglass.log");
    for (auto _ : state) {
        ViewerStart start = StartViewer({path, "0", "0", "500", "600"}, log);
        if (start.result != StartResult::kStarted) {
            state.SkipWithError("not unpacked");
            break;
        }
    }
}
BENCHMARK(BM_Unpack50FilesOf20MB)->Unit(benchmark::kMillisecond);

// A package whose one image declares 600 MiB: refused before anything is
// extracted.
void BM_ZipBombRefused(benchmark::State& state) {
    testsupport::TempFolder folder;
    viewertest::Package package;
    package.members.emplace_back("bomb.bin", std::string(4096, 'b'));
    const std::string path = folder / "Show.tkp";
    viewertest::WritePackage(path, package);
    std::string zip = testsupport::ReadFile(path);
    const uint32_t declared = 600u << 20;
    auto patch = [&](const std::string& signature, size_t offset) {
        size_t at = zip.rfind(signature);
        for (int b = 0; b < 4; ++b) {
            zip[at + offset + b] = static_cast<char>((declared >> (8 * b)) & 0xff);
        }
    };
    patch(std::string("PK\x01\x02", 4), 24);  // the last central entry: bomb.bin
    patch(std::string("PK\x03\x04", 4), 22);  // and its local header
    testsupport::WriteFile(path, zip);
    CLog log(CLog::Base::kProgramFolder);
    log.SetFilePath(folder / "Newsglass.log");
    for (auto _ : state) {
        ViewerStart start = StartViewer({path, "0", "0", "500", "600"}, log);
        if (start.result == StartResult::kStarted) {
            state.SkipWithError("bomb unpacked");
            break;
        }
    }
}
BENCHMARK(BM_ZipBombRefused)->Unit(benchmark::kMillisecond);

class NoTimers : public ViewerTimers {
public:
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
};
class TakingPage : public ViewerPage {
public:
    bool Apply(const PagePlan& plan) override {
        benchmark::DoNotOptimize(PagePlanScript(plan));
        return true;
    }
};

// A viewer started over a package of its own, its downloads answered with
// one feed, no timers run, each page script made and dropped.
struct BenchViewer {
    explicit BenchViewer(std::string feed) {
        viewertest::WritePackage(folder / "Show.tkp", viewertest::Package());
        log.SetFilePath(folder / "Newsglass.log");
        net.feed = std::move(feed);
        viewer.emplace(StartViewer({folder / "Show.tkp", "0", "0", "500", "600"}, log), log, timers,
                       page, ViewerTexts{}, "/opt/lumelle", net);
        viewer->Begin();
    }
    testsupport::TempFolder folder;
    CLog log{CLog::Base::kProgramFolder};
    NoNet net;
    NoTimers timers;
    TakingPage page;
    std::optional<CFeedViewer> viewer;
};

void BM_RefreshAndBuildCycles(benchmark::State& state) {
    BenchViewer bench(Feed(100));
    CFeedViewer& viewer = *bench.viewer;
    viewer.OnFeedTimer(TIMER_START);
    long growth = 0;
    for (auto _ : state) {
        viewer.OnFeedTimer(TIMER_REFRESH);  // warm up: the first full build
        viewer.OnFeedTimer(TIMER_PAGE);
        const long before = ResidentBytes();
        for (int i = 0; i < 1000; ++i) {
            viewer.OnFeedTimer(TIMER_REFRESH);
            viewer.OnFeedTimer(TIMER_PAGE);
        }
        growth = ResidentBytes() - before;
    }
    state.counters["rss_growth_kb"] = static_cast<double>(growth) / 1024;
}
BENCHMARK(BM_RefreshAndBuildCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

// A refresh that brings 100 full-text posts (16 KiB descriptions, the kept
// texts at their largest) and the full page build that shows them, with
// the page script made: the window thread's share of showing them.
void BM_FullTextRefreshAndBuild(benchmark::State& state) {
    std::string text;
    while (text.size() < kMaxItemTextBytes) {
        text += "<p>A long post as a blog gives it whole, with <b>some</b> markup in it.</p>\n";
    }
    std::vector<std::pair<std::string, std::string>> posts(100, {"Post", text});
    BenchViewer bench(viewertest::RssFeed(posts));
    CFeedViewer& viewer = *bench.viewer;
    for (auto _ : state) {
        viewer.OnFeedTimer(TIMER_RETRY);  // the next page build is a full one
        viewer.OnFeedTimer(TIMER_REFRESH);
        viewer.OnFeedTimer(TIMER_PAGE);
    }
    state.counters["shown"] = double(viewer.DisplayList().size() / 2);
}
BENCHMARK(BM_FullTextRefreshAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace
