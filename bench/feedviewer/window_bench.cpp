// The viewer's window under a display (run it under xvfb-run), with a feed
// of 1,000 items (of which the viewer keeps its first newsglass::kMaxFeedItems):
//   - one step of the page script (the next titles into the slots, style and
//     layout included), measured inside the page: goal under 50 ms;
//   - 1,000 refresh-and-build cycles through the window (download, the data
//     block replaced in the page): the resident memory of the viewer and of
//     the browser's processes may grow by under 20 MB.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

std::string Feed(int items) {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < items; ++i) {
        list.emplace_back("Headline number " + std::to_string(i) + " of the day",
                          "The story <b>" + std::to_string(i) +
                              "</b> in a few words of plain text, as a feed gives it.");
    }
    return viewertest::RssFeed(list);
}

std::string Eval(CNewsglassDlg* dlg, const std::string& script) {
    wxLogNull quiet;
    wxString result;
    return dlg->WebView()->RunScript(wxString::FromUTF8(script), &result) ? result.utf8_string()
                                                                          : "";
}

// Times every step the page schedules from now on (the steps are the timers
// of a second or more); forcing the layout inside counts it too.
constexpr const char* kTimeSteps = R"js(
(function () {
  if (window.benchSteps) { return '1'; }
  window.benchSteps = [];
  var plain = window.setTimeout;
  window.setTimeout = function (callback, ms) {
    if (ms < 1000) { return plain(callback, ms); }
    return plain(function () {
      var start = performance.now();
      callback();
      void document.body.offsetHeight;
      window.benchSteps.push(performance.now() - start);
    }, ms);
  };
  return '1';
})()
)js";

int Run() {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder feeds;
    ResetDataFolderCacheForTest();
    viewertest::Package package;
    package.fields[15] = "1";  // switch every second
    package.fields[27] = "0";  // no transition: the step alone
    viewertest::FakeNet net;
    net.feed = Feed(1000);
    CLog log(CLog::Base::kProgramFolder);
    auto* dlg = benchviewer::ShowViewer(feeds / "Show.tkp", package, net, log);
    if (!dlg) {
        return 1;
    }
    // The viewer keeps the first items of a feed only.
    const std::string kept = std::to_string(std::min<size_t>(1000, newsglass::kMaxFeedItems));
    if (!guitest::PumpUntil(
            [&] { return Eval(dlg, "document.getElementById('total_count').value") == kept; },
            60000)) {
        std::fprintf(stderr, "the %s items kept never reached the page\n", kept.c_str());
        return 1;
    }
    Eval(dlg, kTimeSteps);
    const int kSteps = 8;
    guitest::PumpUntil(
        [&] { return std::atoi(Eval(dlg, "String(window.benchSteps.length)").c_str()) >= kSteps; },
        60000);
    std::vector<double> steps;
    for (int i = 0; i < kSteps; ++i) {
        steps.push_back(
            std::atof(Eval(dlg, "String(window.benchSteps[" + std::to_string(i) + "])").c_str()));
    }
    std::sort(steps.begin(), steps.end());
    std::printf(
        "script step, 1,000 items, 3 slots: median %.2f ms, max %.2f ms (%d steps; goal "
        "< 50 ms)\n",
        steps[steps.size() / 2], steps.back(), kSteps);

    // Refresh cycles as the refresh timer drives them: download, then the
    // data block replaced in the page.
    net.feed = Feed(100);
    wxTimer refresh(dlg, newsglass::TIMER_REFRESH);
    wxTimer page(dlg, newsglass::TIMER_PAGE);
    auto cycle = [&] {
        wxTimerEvent refreshTick(refresh);
        dlg->ProcessWindowEvent(refreshTick);
        wxTimerEvent pageTick(page);
        dlg->ProcessWindowEvent(pageTick);
    };
    for (int i = 0; i < 20; ++i) {
        cycle();
    }
    guitest::Pump(500);
    const benchsupport::Resident before = benchsupport::TreeResidentKb(::getpid());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < benchsupport::SmokeOr(1000, 10); ++i) {
        cycle();
        if (i % 50 == 0) {
            guitest::Pump(10);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    guitest::Pump(500);
    const benchsupport::Resident after = benchsupport::TreeResidentKb(::getpid());
    std::printf(
        "1,000 refresh-and-build cycles (100 items): %.1f s, resident growth: viewer %ld "
        "KB (%ld -> %ld), browser processes %ld KB (%ld -> %ld); goal < 20 MB\n",
        seconds, after.self - before.self, before.self, after.self,
        after.children - before.children, before.children, after.children);
    dlg->Destroy();
    guitest::Pump(200);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithToolkit(argc, argv, Run);
}
