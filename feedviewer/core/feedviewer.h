// What the viewer's dialog does between its timers, without the window:
// the four timers' transitions, the display list, the page builds and the
// removal of the work folder. CNewsglassDlg owns one, drives it from its
// window timers and applies the page changes it asks for in the browser.
//
//   CFeedViewer viewer(start, log, timers, page, texts, moduleFolder);
//   viewer.Begin();                                    // arms TIMER_START
//   ...on a timer: if (viewer.OnFeedTimer(id) == Outcome::kEnd) close
//   ...on Esc or close: viewer.CleanWorkFolder();
//
// Timers are the window's: a started timer fires again and again, every
// interval, until it is stopped; starting a running one restarts it. An
// interval of 0 means the shortest period the window can give.
//
// The page is reached only through PagePlan: the changes one build makes,
// applied together or, when the page is not ready (not loaded, an element
// missing), not at all. A build that was not applied is repeated on the
// next tick of its timer.
//
// Everything runs on the UI thread, one call at a time, except the fetch
// that TIMER_REFRESH starts: it runs through the FetchRunner, and its result
// is taken in on the UI thread when it has finished. Ticks of TIMER_REFRESH
// meanwhile start nothing; the page shows what it showed until then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/log.h"
#include "feedviewer/core/feed.h"
#include "feedviewer/core/fetchrunner.h"
#include "feedviewer/core/pagebuild.h"
#include "feedviewer/core/viewerstart.h"

namespace newsglass {

enum TimerId { TIMER_PAGE = 0, TIMER_START = 1, TIMER_REFRESH = 2, TIMER_RETRY = 3 };
inline constexpr int kRefreshAfterStartMs = 2000;
inline constexpr int kRetryMs = 60000;

// The changes of one build, in the order they are applied.
struct PagePlan {
    bool placeWindow = false;  // topmost, moved to the command line's rectangle
    std::optional<std::pair<std::string, std::string>> bodyAttribute;  // name, value
    std::optional<std::string> styleSheetHref;                         // "cssid"
    std::optional<std::string> bodyHtml;
    std::optional<std::string> contentHtml;  // the children of "content"
    std::optional<std::string> totalCount;   // "total_count"'s value
};
// The script that applies a plan's DOM changes: "1" when done, "0" (and
// nothing changed) when the body or an element the plan needs is missing.
std::string PagePlanScript(const PagePlan& plan);

class ViewerTimers {
public:
    virtual ~ViewerTimers() = default;
    virtual void StartTimer(int id, int intervalMs) = 0;
    virtual void StopTimer(int id) = 0;
};

class ViewerPage {
public:
    virtual ~ViewerPage() = default;
    // False when the page could not take the plan; then nothing changed.
    virtual bool Apply(const PagePlan& plan) = 0;
};

// The three texts of the string table, in the user's language.
struct ViewerTexts {
    std::string downloadFailed = "Download xml file from internet failed";
    std::string connecting = "Connecting to RSS Feed...";
    std::string checkNetwork = "Please check the Network connection";
};

class CFeedViewer {
public:
    enum class Outcome { kContinue, kEnd };
    enum class Build { kDone, kNotDone, kEnd };

    // fetches: where the feed is fetched; it must outlive the viewer.
    CFeedViewer(ViewerStart start, CLog& log, ViewerTimers& timers, ViewerPage& page,
                ViewerTexts texts, std::string moduleFolder, FeedNet& net = SystemFeedNet(),
                FetchRunner& fetches = InlineFetches());

    // Arms TIMER_START when the start-up succeeded.
    void Begin();
    Outcome OnFeedTimer(int id);
    Build BuildFeedPage();
    // Stops a running fetch and removes the unpack folder (only when
    // config.txt was read).
    void CleanWorkFolder();

    const ViewerStart& Start() const { return m_start; }
    const std::vector<std::string>& DisplayList() const { return m_displayList; }
    CFeed& Feed() { return m_feed; }
    bool Connecting() const { return m_connecting; }
    bool Fetching() const { return m_fetching; }
    bool PageBuilt() const { return m_pageBuilt; }
    // The notice box the loaded page shows first.
    std::string ConnectingNotice() const;

private:
    // The rest of TIMER_REFRESH once the fetch has finished.
    void OnFeedFetched(CFeed fetched);
    Build FullBuild();
    // The theme layout's table; nullopt when the theme's style sheets cannot
    // be used (logged once; the built-in layout stands in).
    std::optional<std::string> ThemeLayoutTable(const LayoutNumbers& numbers, size_t& rowIndex,
                                                bool& endProgram);

    ViewerStart m_start;
    CLog& m_log;
    ViewerTimers& m_timers;
    ViewerPage& m_page;
    ViewerTexts m_texts;
    std::string m_moduleFolder;
    CFeed m_feed;
    FetchRunner& m_fetches;
    bool m_fetching = false;
    // Fetches hand their result back only while the viewer exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::string> m_displayList;
    size_t m_themeRowIndex = 0;
    bool m_connecting = false;
    bool m_pageBuilt = false;
    bool m_themeUnavailable = false;
};

}  // namespace newsglass
