// The viewer's window (under xvfb-run) given large feeds: one just under the
// download cap (15.6 MB, 60,000 items of about 270 bytes), and one of
// full-text posts (600 items with 16 KiB descriptions: the kept texts at
// their largest, 3.2 MB of them). From the idle viewer (its page built with
// one item), a retry brings each feed with a full page build, as after a
// start or a lost connection. Measured:
//   - parse-to-first-frame: from the refresh that fetches the feed (the fake
//     download, the parse, the display list, the page script) to the first
//     frame the page draws with it;
//   - the peak resident memory of the viewer and of the browser's processes
//     above the idle viewer: goal under 200 MB;
//   - the longest gap between the window thread's answers to a 5 ms timer,
//     from the refresh until 3 s after that frame: goal under 100 ms.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/log.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include "archive/log.h"
#include "bench/feedviewer/viewerwindow.h"
#include "bench/support/resident.h"
#include "bench/support/smoke.h"
#include "bench/support/toolkit.h"
#include "feedviewer/core/feed.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "shared/datafolder.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string FullTextFeed(int items) {
    const std::string paragraph =
        "<p>A long post as a blog gives it whole, paragraph after paragraph, with <b>some</b> "
        "markup in it.</p>\n";
    std::string text;
    while (text.size() + paragraph.size() <= newsglass::kMaxItemTextBytes) {
        text += paragraph;
    }
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < items; ++i) {
        list.emplace_back("Post number " + std::to_string(i), text);
    }
    return viewertest::RssFeed(list);
}

std::string Eval(CNewsglassDlg* dlg, const std::string& script) {
    wxLogNull quiet;
    wxString result;
    return dlg->WebView()->RunScript(wxString::FromUTF8(script), &result) ? result.utf8_string()
                                                                          : "";
}

// Ticks every 5 ms on the window's thread and keeps the longest time
// between two ticks.
class GapTimer : public wxTimer {
public:
    void Notify() override {
        const auto now = Clock::now();
        if (m_last != Clock::time_point()) {
            longestMs = std::max(longestMs,
                                 std::chrono::duration<double, std::milli>(now - m_last).count());
        }
        m_last = now;
    }
    double longestMs = 0;

private:
    Clock::time_point m_last;
};

// Marks (Date.now()) the first frame drawn once total_count shows `count`.
std::string WatchFirstFrame(size_t count) {
    return "(function(){window.benchFrame=0;var seen=false;new MutationObserver(function(){"
           "var t=document.getElementById('total_count');"
           "if(!seen&&t&&t.value=='" +
           std::to_string(count) +
           "'){seen=true;requestAnimationFrame(function(){window.benchFrame=Date.now();});}})"
           ".observe(document.documentElement,{childList:true,subtree:true,attributes:true});"
           "return '1';})()";
}

// Brings `feed` to the idle viewer by a retry and a refresh, and prints the
// figures; false when no frame showed it.
bool Measure(CNewsglassDlg* dlg, viewertest::FakeNet& net, const std::string& feed,
             const std::string& what, long idleKb) {
    std::atomic<bool> sampling{true};
    std::atomic<long> peakKb{idleKb};
    std::thread sampler([&] {
        while (sampling) {
            peakKb = std::max(peakKb.load(), benchsupport::TreeResidentKb(::getpid()).Total());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    net.feed = feed;
    Eval(dlg, WatchFirstFrame(newsglass::kMaxFeedItems));
    GapTimer gaps;
    gaps.Start(5);
    guitest::Pump(100);
    gaps.longestMs = 0;

    // The retry clears the page; the refresh fetches the large feed, whose
    // hand-over starts the full page build.
    wxTimer retry(dlg, newsglass::TIMER_RETRY);
    wxTimer refresh(dlg, newsglass::TIMER_REFRESH);
    const auto wallStart = std::chrono::system_clock::now();
    const auto start = Clock::now();
    wxTimerEvent retryTick(retry);
    dlg->ProcessWindowEvent(retryTick);
    wxTimerEvent refreshTick(refresh);
    dlg->ProcessWindowEvent(refreshTick);
    // Polled without scripts: a script of the bench's own would run inside
    // the page build's.
    guitest::PumpUntil(
        [&] {
            return !dlg->Viewer().Fetching() && dlg->Viewer().PageBuilt() &&
                   dlg->Viewer().DisplayList().size() == 2 * newsglass::kMaxFeedItems;
        },
        120000);
    guitest::Pump(3000);
    const long long frameMs = std::atoll(Eval(dlg, "String(window.benchFrame)").c_str());
    const double firstFrame =
        double(frameMs -
               std::chrono::duration_cast<std::chrono::milliseconds>(wallStart.time_since_epoch())
                   .count());
    const double longestGap = gaps.longestMs;
    gaps.Stop();
    sampling = false;
    sampler.join();
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "feed of %.1f MB, %s (%zu kept): parse-to-first-frame %.0f ms; peak resident above the "
        "idle viewer %.1f MB (viewer and browser processes, idle %.1f MB; goal < 200 MB); "
        "longest gap in the window thread's answers %.1f ms (goal < 100 ms; over %.1f s)\n",
        double(feed.size()) / 1e6, what.c_str(), dlg->Viewer().DisplayList().size() / 2, firstFrame,
        double(peakKb - idleKb) / 1024.0, double(idleKb) / 1024.0, longestGap, waited);
    return frameMs > 0;
}

int Run() {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder feeds;
    ResetDataFolderCacheForTest();
    viewertest::FakeNet net;
    net.feed = viewertest::NewsFeed(1);
    CLog log(CLog::Base::kProgramFolder);
    auto* dlg = benchviewer::ShowViewer(feeds / "Show.tkp", viewertest::Package(), net, log);
    if (!dlg) {
        return 1;
    }
    if (!guitest::PumpUntil(
            [&] { return Eval(dlg, "document.getElementById('total_count').value") == "1"; },
            60000)) {
        std::fprintf(stderr, "the first feed never reached the page\n");
        return 1;
    }
    guitest::Pump(2000);
    const long idleKb = benchsupport::TreeResidentKb(::getpid()).Total();
    const int posts = benchsupport::SmokeOr(600, 100);
    const bool shown =
        Measure(dlg, net, viewertest::NewsFeed(60000), "60,000 items", idleKb) &&
        Measure(dlg, net, FullTextFeed(posts), std::to_string(posts) + " full-text posts", idleKb);
    dlg->Destroy();
    guitest::Pump(200);
    return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithToolkit(argc, argv, Run);
}
