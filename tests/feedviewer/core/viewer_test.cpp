// The viewer's timers and page builds over a fake clock, network and page.
#include <gtest/gtest.h>

#include <zlib.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "feedviewer/core/feedviewer.h"
#include "httpd/fake_httpd.h"
#include "qvxhttpclient/qvxhttpclient.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace newsglass;

// Window timers on a clock of their own: a started timer fires every
// interval until stopped; 0 ms fires at the shortest period.
class FakeTimers : public ViewerTimers {
public:
    // The floor keeps RunUntil from looping for ever: a period of 0 would leave a timer due at the
    // same time after each firing. It also shapes the times the tests expect, since a 0 ms timer
    // started at 0 fires at 10.
    static constexpr int kShortest = 10;

    // Starting a timer that already runs replaces its period and counts the new one from now.
    void StartTimer(int id, int ms) override {
        m_interval[id] = std::max(ms, kShortest);
        m_due[id] = now + m_interval[id];
    }
    // Removing the due time is what stops a timer. Its period may stay behind, as nothing reads it
    // until the next start has overwritten it.
    void StopTimer(int id) override { m_due.erase(id); }
    bool Running(int id) const { return m_due.count(id) > 0; }
    int64_t Due(int id) const { return m_due.at(id); }

    // Fires the timers that fall due up to `until`, in time order.
    void RunUntil(int64_t until, CFeedViewer& viewer) {
        // Handlers called inside this loop may start and stop timers, so the earliest one is
        // looked up afresh each round. Of two due at the same time the lower id fires first,
        // because the map is ordered by id and min_element returns the first smallest.
        while (!m_due.empty()) {
            auto next = std::min_element(m_due.begin(), m_due.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; });
            // A timer due exactly at until still fires. Once the viewer has answered kEnd no
            // further timer does.
            if (next->second > until || ended) {
                break;
            }
            // The id is copied and the next due time set before the call. OnFeedTimer may stop
            // this timer, which makes next invalid, or restart it, and then its new due time must
            // not be moved once more.
            const int id = next->first;
            now = next->second;
            next->second += m_interval[id];
            fired.push_back({now, id});
            ended = viewer.OnFeedTimer(id) == CFeedViewer::Outcome::kEnd;
        }
        // The clock ends at until even if nothing was due, and a smaller until does not turn it
        // back.
        now = std::max(now, until);
    }

    int64_t now = 0;
    bool ended = false;
    std::vector<std::pair<int64_t, int>> fired;

private:
    std::map<int, int64_t> m_due;
    std::map<int, int> m_interval;
};

class FakePage : public ViewerPage {
public:
    bool Apply(const PagePlan& plan) override {
        attempts.push_back(plan);
        if (ready) {
            applied.push_back(plan);
        }
        return ready;
    }
    bool ready = true;
    std::vector<PagePlan> attempts;
    std::vector<PagePlan> applied;
};

class ViewerTest : public testing::Test {
protected:
    // The network is given the address of the fixture's clock. Tests that assign a new FakeTimers
    // change the object in place, so that address stays good.
    ViewerTest() : m_log(CLog::Base::kProgramFolder), m_net(&m_timers.now) {
        m_log.SetFilePath(m_folder / "Newsglass.log");
        m_package.url = "http://feeds.example.com/news.rss";
    }

    // Writes m_package to disk, runs it through the real StartViewer and begins a viewer on the
    // result, so changes to m_package have to come before the call. Tests with the default runner
    // check a fetch's outcome as soon as RunUntil returns; those with a ThreadFetchRunner have to
    // wait for it. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    CFeedViewer& Start(FeedNet* net = nullptr, FetchRunner& fetches = InlineFetches()) {
        const std::string path = m_folder / "Show.tkp";
        EXPECT_TRUE(viewertest::WritePackage(path, m_package));
        ViewerStart start = StartViewer({path, "0", "0", "500", "600"}, m_log);
        EXPECT_EQ(start.result, StartResult::kStarted);
        m_viewer =
            std::make_unique<CFeedViewer>(std::move(start), m_log, m_timers, m_page, ViewerTexts{},
                                          "/opt/lumelle", net ? *net : m_net, fetches);
        m_viewer->Begin();
        return *m_viewer;
    }
    void RunUntil(int64_t ms) { m_timers.RunUntil(ms, *m_viewer); }
    std::string Log() const { return testsupport::ReadFile(m_folder / "Newsglass.log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    size_t CountLogged(const std::string& text) const {
        size_t n = 0;
        for (size_t at = Log().find(text); at != std::string::npos; at = Log().find(text, at + 1)) {
            ++n;
        }
        return n;
    }
    std::string Unpack() const { return m_folder / "Show"; }

    testsupport::TempFolder m_folder;
    CLog m_log;
    viewertest::Package m_package;
    FakeTimers m_timers;
    FakePage m_page;
    viewertest::FakeNet m_net;
    // Declared last, so that it is destroyed first, while the log, timers, page and network of the
    // fixture are still there.
    std::unique_ptr<CFeedViewer> m_viewer;
};

// The whole body has to equal the notice; a plan without a body, such as a refresh, is no notice.
bool ShowsNotice(const PagePlan& plan, const std::string& message) {
    return plan.bodyHtml && *plan.bodyHtml == NoticeBox(message);
}

TEST_F(ViewerTest, FirstDownloadTwoSecondsAfterStartThenAtTheReceptionInterval) {
    Start();
    RunUntil(5000);
    // The connecting notice at once, the download 2 s later, then the page.
    ASSERT_GE(m_page.applied.size(), 2u);
    EXPECT_TRUE(ShowsNotice(m_page.applied[0], "Connecting to RSS Feed..."));
    // The start timer fires at 10, the shortest period, and the download follows 2000 ms later: 10
    // + 2000 = 2010. The other expected times in these tests build on this one.
    EXPECT_EQ(m_net.fetches, (std::vector<int64_t>{2010}));
    EXPECT_EQ(m_net.urls[0], "http://feeds.example.com/news.rss");
    const PagePlan& page = m_page.applied.back();
    EXPECT_TRUE(page.placeWindow);
    ASSERT_TRUE(page.bodyHtml);
    EXPECT_NE(page.bodyHtml->find("id=\"title_content_1\""), std::string::npos);
    EXPECT_NE(page.bodyHtml->find("<input type=\"hidden\" id=\"total_count\" value=\"2\" >"),
              std::string::npos);
    EXPECT_TRUE(m_viewer->PageBuilt());
    // The page timer repeats a build until the page takes it, so it has to be off once the page is
    // built.
    EXPECT_FALSE(m_timers.Running(TIMER_PAGE));
    EXPECT_EQ(m_viewer->DisplayList(), (std::vector<std::string>{"One", "first", "Two", "second"}));

    // Field 18 "15": every 15 minutes from the first download.
    RunUntil(2010 + 2 * 900000);
    // 2010 + 900000 = 902010 and once more 1802010, which is the very end of the run and still
    // counts.
    EXPECT_EQ(m_net.fetches, (std::vector<int64_t>{2010, 902010, 1802010}));
}

TEST_F(ViewerTest, ReceptionIntervalsBelowAMinuteOrNotANumberCountAsOneMinute) {
    for (const char* interval : {"0", "abc", "-5"}) {
        SCOPED_TRACE(interval);
        m_package.fields[18] = interval;
        // Puts the clock back to 0 and drops timers the last round's viewer left running, which
        // would otherwise fire into the new viewer.
        m_timers = FakeTimers();
        m_net.fetches.clear();
        Start();
        RunUntil(2010 + 60000);
        EXPECT_EQ(m_net.fetches, (std::vector<int64_t>{2010, 62010}));
    }
}

TEST_F(ViewerTest, AFailedDownloadIsRetriedAfterAMinuteAndThenBuildsTheWholePage) {
    m_net.result = QVXHTTP_E_STATUS;
    Start();
    RunUntil(3000);
    EXPECT_TRUE(
        Logged("ERROR: Download xml file from internet failed\r\n"
               "http://feeds.example.com/news.rss"));
    EXPECT_TRUE(Logged("Trace: There is no feed content or some problem in the URl."));
    EXPECT_FALSE(Logged("Please check the Network connection"));  // it was connected
    // After a failure the retry timer runs in place of the refresh timer; the two are not on
    // together here.
    EXPECT_TRUE(m_timers.Running(TIMER_RETRY));
    EXPECT_FALSE(m_timers.Running(TIMER_REFRESH));

    m_net.result = QVXHTTP_OK;
    RunUntil(70000);
    // Retry at 62010: the notice; TIMER_START at 62020; the download 2 s on.
    EXPECT_EQ(m_net.fetches, (std::vector<int64_t>{2010, 64020}));
    EXPECT_TRUE(Logged("Trace: No Network Thread - Retry after  15minutes."));
    EXPECT_TRUE(m_viewer->PageBuilt());
    EXPECT_TRUE(m_page.applied.back().placeWindow);  // a full build
}

TEST_F(ViewerTest, OfflineTheNetworkNoticeShowsAndNothingIsDownloaded) {
    m_net.connected = false;
    Start();
    RunUntil(3000);
    // The connection is asked about before a download, so the network sees no fetch at all.
    EXPECT_TRUE(m_net.fetches.empty());
    EXPECT_TRUE(Logged("ERROR: Please check the Network connection"));
    EXPECT_TRUE(ShowsNotice(m_page.applied.back(), "Please check the Network connection"));
    EXPECT_TRUE(m_timers.Running(TIMER_RETRY));
}

TEST_F(ViewerTest, LosingTheNetworkAfterADownloadOnlyRetries) {
    Start();
    RunUntil(3000);
    m_net.connected = false;
    const size_t errors = CountLogged("ERROR:");
    RunUntil(2010 + 900000 + 100);
    EXPECT_EQ(CountLogged("ERROR:"), errors);  // the last download still counts as done
    EXPECT_TRUE(Logged("There is no feed content or some problem in the URl."));
    EXPECT_TRUE(m_timers.Running(TIMER_RETRY));
}

TEST_F(ViewerTest, ARefreshReplacesTheItemsAndTheirCount) {
    m_package.fields[18] = "1";
    Start();
    RunUntil(3000);
    m_net.feed = viewertest::RssFeed({{"A", "a"}, {"B", "b"}, {"C", "c <script>x</script>"}});
    RunUntil(2010 + 60000 + 100);
    const PagePlan& refresh = m_page.applied.back();
    // A refresh changes the items inside the page that stands: its plan has the content and the
    // count but no body.
    EXPECT_FALSE(refresh.bodyHtml);
    ASSERT_TRUE(refresh.contentHtml && refresh.totalCount);
    EXPECT_EQ(*refresh.totalCount, "3");
    // The script element goes with its text and the blank before it stays, so the third
    // description is "c ".
    EXPECT_EQ(*refresh.contentHtml, DataInputs({"A", "a", "B", "b", "C", "c "}));
}

TEST_F(ViewerTest, FullTextFeedsShowTheirFirstItemsInOrder) {
    m_package.fields[1] = "7";  // seven items on the page
    std::vector<std::pair<std::string, std::string>> posts;
    // 15 KiB of dots and the words before them stay under the 16 KiB at which a text is cut, so
    // the descriptions come back whole.
    for (int i = 1; i <= 10; ++i) {
        posts.emplace_back("Post " + std::to_string(i),
                           "Story " + std::to_string(i) + std::string(15 << 10, '.'));
    }
    m_net.feed = viewertest::RssFeed(posts);
    Start();
    RunUntil(3000);
    std::vector<std::string> shown;
    for (const auto& [title, description] : posts) {
        shown.push_back(title);
        shown.push_back(description);
    }
    EXPECT_EQ(m_viewer->DisplayList(), shown);
    ASSERT_TRUE(m_page.applied.back().bodyHtml);
    EXPECT_NE(m_page.applied.back().bodyHtml->find("id=\"total_count\" value=\"10\""),
              std::string::npos);
}

// Each fetch logs what it did: the items left out, the download's failure,
// the reason a feed was refused; never again what a fetch before did.
TEST_F(ViewerTest, AFetchLogsOnlyWhatItDid) {
    m_package.fields[18] = "1";
    // 150 items are 50 more than the 100 shown, which gives the one "50 items more" line.
    m_net.feed = viewertest::RssFeed(
        std::vector<std::pair<std::string, std::string>>(150, {"Title", "Text"}));
    Start();
    RunUntil(3000);
    m_net.connected = false;
    // The refresh at 62010 logs no network error, as the last download still counts as done. The
    // retry is due at 122010 and leads to a download at 124020.
    RunUntil(65000);  // the refresh finds no network
    m_net.connected = true;
    m_net.result = QVXHTTP_E_STATUS;
    RunUntil(130000);  // the retry's download fails
    m_net.result = QVXHTTP_OK;
    m_net.feed = "<rss";
    // The failure at 124020 is retried the same way: 184020, 184030, 186030. The text "<rss" then
    // arrives but is no XML document.
    RunUntil(190000);  // the next one is refused
    m_net.connected = false;
    // This time the fetch before was refused, so the missing network is logged as an error, the
    // one counted below.
    RunUntil(250000);  // and the next finds no network
    EXPECT_EQ(m_net.fetches, (std::vector<int64_t>{2010, 124020, 186030}));
    EXPECT_EQ(CountLogged("Trace: The feed has 50 items more than are shown; the first 100 are "
                          "shown."),
              1u);
    EXPECT_EQ(CountLogged("Trace: Download: "), 1u);
    EXPECT_EQ(CountLogged("The downloaded feed was not read: the feed is not well-formed XML"), 1u);
    EXPECT_EQ(CountLogged("ERROR: Please check the Network connection"), 1u);
}

TEST_F(ViewerTest, ABuildThePageCannotTakeYetIsRepeated) {
    m_page.ready = false;
    Start();
    RunUntil(2500);
    EXPECT_TRUE(m_timers.Running(TIMER_PAGE));
    const size_t tries = m_page.attempts.size();
    RunUntil(2600);
    EXPECT_GT(m_page.attempts.size(), tries);
    EXPECT_FALSE(m_viewer->PageBuilt());
    m_page.ready = true;
    RunUntil(2700);
    EXPECT_TRUE(m_viewer->PageBuilt());
    EXPECT_FALSE(m_timers.Running(TIMER_PAGE));
}

TEST_F(ViewerTest, AThemePackageGetsItsStyleSheetAndRows) {
    m_package.fields[2] = "Plain";
    m_package.AddTheme("Plain");
    Start();
    RunUntil(3000);
    const PagePlan& page = m_page.applied.back();
    const std::string themeCss = Unpack() + "/Plain/Css/theme.css";
    ASSERT_TRUE(page.styleSheetHref);
    EXPECT_EQ(*page.styleSheetHref, "file://" + themeCss);
    // A theme brings its style sheet and no body attribute. The tests below take a body attribute
    // as the sign of the built-in layout.
    EXPECT_FALSE(page.bodyAttribute);
    EXPECT_EQ(testsupport::ReadFile(themeCss).substr(0, 2), "\xFF\xFE");
    EXPECT_NE(page.bodyHtml->find("<table id=\"tableid1\" bgcolor=\"#0000FF\" width=\"490\""),
              std::string::npos);
    EXPECT_NE(page.bodyHtml->find("id=\"title_content_3\">One</div>"), std::string::npos);
    EXPECT_TRUE(Logged("Trace: Viewer start to update the theme, Seleted theme name is Plain"));
}

TEST_F(ViewerTest, AThemeWithoutItsStyleSheetIsShownInTheBuiltInLayout) {
    m_package.fields[2] = "Gone";
    m_package.fields[18] = "1";
    Start();
    // Three fetches fit in, at 2010, 62010 and 122010, yet the sheet that cannot be read is to be
    // logged once and not again with each refresh.
    RunUntil(2010 + 60000 * 2);
    EXPECT_TRUE(m_viewer->PageBuilt());
    EXPECT_EQ(CountLogged("Unable to read"), 1u);
    // One plan with a body attribute is enough, since the refreshes after it need not carry one.
    bool builtIn = false;
    for (const PagePlan& plan : m_page.applied) {
        builtIn = builtIn || plan.bodyAttribute.has_value();
    }
    EXPECT_TRUE(builtIn);
}

TEST_F(ViewerTest, AThemeStyleSheetPastTheBoundIsRefusedAndLogged) {
    m_package.fields[2] = "Plain";
    m_package.fields[18] = "1";
    m_package.AddTheme("Plain");
    // One byte past 1 MiB, 1048577; the log line checked below names this size.
    const size_t size = (size_t(1) << 20) + 1;
    for (auto& [name, bytes] : m_package.members) {
        if (name == "Plain/Css/style.css") {
            bytes = std::string(size, '\n');
        }
    }
    Start();
    RunUntil(2010 + 60000 * 2);
    EXPECT_TRUE(m_viewer->PageBuilt());
    EXPECT_EQ(CountLogged("style.css holds " + std::to_string(size) + " bytes"), 1u);
    bool builtIn = false;
    for (const PagePlan& plan : m_page.applied) {
        builtIn = builtIn || plan.bodyAttribute.has_value();
    }
    EXPECT_TRUE(builtIn) << "shown in the built-in layout";
}

TEST_F(ViewerTest, AThemeWithoutItsTemplateEndsTheViewerAndCleansUp) {
    m_package.fields[2] = "Plain";
    m_package.AddTheme("Plain");
    // AddTheme filled an empty list with the template first, so the first member is the one to
    // drop.
    m_package.members.erase(m_package.members.begin());  // Plain/themes.html
    Start();
    RunUntil(5000);
    // RunUntil sets this when a timer call answers kEnd.
    EXPECT_TRUE(m_timers.ended);
    EXPECT_FALSE(fs::exists(Unpack()));
}

TEST_F(ViewerTest, CleaningRemovesTheUnpackFolder) {
    Start();
    EXPECT_TRUE(fs::exists(Unpack()));
    m_viewer->CleanWorkFolder();
    EXPECT_FALSE(fs::exists(Unpack()));
    EXPECT_TRUE(fs::exists(m_folder / "Show.tkp"));
}

// How far the resident memory rises above what it is now, from here on
// (other tests of the process had their own peaks).
class PeakGrowth {
public:
    PeakGrowth() {
        testsupport::ResetResidentPeak();
        m_start = testsupport::ProcessStatusKb("VmRSS:");
    }
    // VmHWM is the highest resident size and VmRSS the present one, both in kB; the difference is
    // divided by 1024 and cut to whole MB.
    long Mb() const { return (testsupport::ProcessStatusKb("VmHWM:") - m_start) / 1024; }

private:
    long m_start;
};

// Feeds and servers that attack the viewer: what it logs, and that the
// window's thread goes on while a fetch takes long.
class HostileFeed : public ViewerTest {};

TEST_F(HostileFeed, EntityAttacksAndRedirectLoopsEndInALogLine) {
    struct Case {
        const char* name;
        std::string feed;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        // 2.1 MB: one entity of 16,384 bare "&" and 2 MB after them.
        {"an entity of bare ampersands", viewertest::BareAmpersandEntityFeed(16384, 2000000),
         QVXHTTP_OK, "ERROR: The downloaded feed was not read: the feed is not well-formed XML"},
        {"an entity that names itself",
         viewertest::EntityFeed("<!ENTITY a \"x&b;\"><!ENTITY b \"&a;\">", "&a;"), QVXHTTP_OK,
         "ERROR: The downloaded feed was not read: the feed's entities expand to too much text"},
        {"a parameter entity that declares one",
         "<!DOCTYPE rss [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><rss><channel><item>"
         "<title>&e;</title></item></channel></rss>",
         QVXHTTP_OK,
         "ERROR: The downloaded feed was not read: the feed declares parameter entities"},
        {"a redirect loop", "", QVXHTTP_E_TOO_MANY_REDIRECTS,
         "Trace: Download: too many redirects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so a line from the case before cannot satisfy the check.
        m_log.DeleteLogFile();
        m_timers = FakeTimers();
        m_net.feed = c.feed;
        m_net.result = c.result;
        // Real time, unlike the 3000 ms below that pass on the fake clock: start and fetch
        // together must not take a second.
        const auto started = std::chrono::steady_clock::now();
        Start();
        RunUntil(3000);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_TRUE(Logged(c.logged)) << Log();
        EXPECT_TRUE(m_viewer->Feed().m_items.empty());
        EXPECT_TRUE(m_viewer->DisplayList().empty());
        EXPECT_TRUE(m_timers.Running(TIMER_RETRY));
    }
}

// Entities are expanded where a kept text takes them, and only as far as
// its 16 KiB cut; a line of the fetch's log tells how many texts they cut.
TEST_F(HostileFeed, EntitiesAreShownAsFarAsTheirTextIsKept) {
    const std::string cut(newsglass::kMaxItemTextBytes, 'x');
    // Items past the first 100 are not shown, so 100 pairs of title and description are expected
    // of the 5,000.
    std::vector<std::string> guidItems;
    for (int i = 1; i <= 100; ++i) {
        guidItems.push_back("Item " + std::to_string(i));
        guidItems.push_back("Story " + std::to_string(i));
    }
    std::string laughs;
    // 16384 is no multiple of 3: the loop stops at 16386 characters, and the cut leaves 5461 times
    // "lol" and a single "l".
    while (laughs.size() < newsglass::kMaxItemTextBytes) {
        laughs += "lol";
    }
    laughs.resize(newsglass::kMaxItemTextBytes);
    const char* const kOneCut =
        "Trace: The feed's entities make 1 text longer than 16 KiB; it is cut there.";
    struct Case {
        const char* name;
        std::string feed;
        std::vector<std::string> shown;
        const char* cutLine = nullptr;
    };
    // The expected texts are title and description by turns. In the first case a known name such
    // as &eacute; becomes its letter, while &unknown; stays as it was written. A cut needs a text
    // that goes past 16 KiB: the 33 KiB entity used once is 33792 bytes, of which 16384 are kept.
    const Case cases[] = {
        {"RSS 0.91 with the HTML entities of its DTD, which is not fetched",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\"\n"
         " \"http://127.0.0.1:9/rss-0.91.dtd\">\n"
         "<rss version=\"0.91\"><channel><title>Caf&eacute;</title><item>"
         "<title>Caf&eacute; &amp; cr&egrave;me &mdash; &euro;5</title>"
         "<description>&nbsp;&lt;b&gt;&unknown; &#233;</description></item></channel></rss>",
         {"Caf\u00e9 &amp; cr\u00e8me \u2014 \u20ac5", "\xc2\xa0<b>&unknown; \u00e9</b>"}},
        {"one harmless internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY id \"tag:example.com,\">]>"
         "<rss version=\"2.0\"><channel><item><title>&id;2005:1</title>"
         "<description>&id;2005:2</description></item></channel></rss>",
         {"tag:example.com,2005:1", "tag:example.com,2005:2"}},
        {"RDF that names the XHTML entity set, an outside parameter entity",
         viewertest::RdfParameterEntityFeed(),
         {"Caf\u00e9 cr\u00e8me", "Na\u00efve"}},
        {"5,000 items that name an entity in every guid", viewertest::GuidEntityFeed(5000),
         guidItems},
        {"one use of a 33 KiB entity",
         viewertest::FlatEntityFeed(33 << 10, 1),
         {"I", cut},
         kOneCut},
        {"one use of a 22 KiB entity inside another",
         viewertest::EntityFeed(
             "<!ENTITY inner \"" + std::string(22 << 10, 'x') + "\"><!ENTITY outer \"&inner;\">",
             "&outer;"),
         {"I", cut},
         kOneCut},
        // 149 KB whose description named 40 MiB.
        {"an entity declared before the one it names",
         viewertest::EntityOrderFeed(),
         {"I", std::string(newsglass::kMaxItemTextBytes, 'y')},
         kOneCut},
        // 93 KB that name 655 MB.
        {"one large entity named often",
         viewertest::FlatEntityFeed(32768, 20000),
         {"I", cut},
         kOneCut},
        {"a billion laughs",
         testsupport::ReadFile(viewertest::FixturePath("laughs.xml")),
         {laughs, ""},
         // The channel's title and the item's.
         "Trace: The feed's entities make 2 texts longer than 16 KiB; they are cut there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.DeleteLogFile();
        m_timers = FakeTimers();
        m_net.feed = c.feed;
        // Made after the feed has been copied to the network, so the growth is what start, parse
        // and page add and not the feed's own size.
        const PeakGrowth peak;
        Start();
        RunUntil(3000);
        EXPECT_EQ(m_viewer->DisplayList(), c.shown) << Log();
        // One of the feeds names 32768 times 20000 = 655,360,000 bytes; expanding it in full and
        // cutting afterwards would go far past this bound.
        EXPECT_LT(peak.Mb(), 32) << "expanded no further than kept";
        EXPECT_EQ(CountLogged("The feed's entities make"), c.cutLine ? 1u : 0u) << Log();
        if (c.cutLine) {
            EXPECT_TRUE(Logged(c.cutLine)) << Log();
        }
    }
}

// A network whose downloads wait until the test lets them go, or until the
// fetch is stopped.
class HeldNet : public FeedNet {
public:
    bool IsConnected(const std::string&) override { return true; }
    // Called on the fetch's thread, while the test steers it from its own through WaitForStart and
    // Release. It writes a one-item feed when released and nothing when stopped.
    int Download(const std::string&, const std::string& file,
                 const std::atomic<bool>& stop) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++started;
        m_changed.notify_all();
        // Setting stop does not notify this condition variable, so the wait wakes every 10 ms to
        // look at it. Release counts on the same step, as it notifies nobody.
        while (!m_released && !stop) {
            m_changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        // Only stop can have ended the wait here; the feed file is not written.
        if (!m_released) {
            return QVXHTTP_E_CANCELLED;
        }
        // A release lets one download go; the next one waits for its own.
        m_released = false;
        testsupport::WriteFile(file, viewertest::RssFeed({{"Late", "news"}}));
        return QVXHTTP_OK;
    }
    // Waits without a limit for that many downloads to have begun, since thread timing is not on
    // the fake clock.
    void WaitForStart(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return started >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    int started = 0;  // guarded by the mutex

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

// What the window's thread would run later, in order.
class HandOvers {
public:
    void Post(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(f));
        m_posted.notify_all();
    }
    // False if nothing came within 30 seconds, so a lost hand-over fails the test and does not
    // hang it.
    bool WaitForOne() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_posted.wait_for(lock, std::chrono::seconds(30), [&] { return !m_queue.empty(); });
    }
    // Runs what was posted so far; how many there were.
    size_t RunAll() {
        // The functions are taken out under the lock and run without it. One that posts again then
        // does not block on the mutex, and what it posts waits for the next RunAll.
        std::vector<std::function<void()>> queue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queue.swap(m_queue);
        }
        for (auto& f : queue) {
            f();
        }
        return queue.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<std::function<void()>> m_queue;
};

TEST_F(HostileFeed, ASlowFetchRunsBesideTheTimersAndAStoppedOneHandsNothingBack) {
    HeldNet net;
    HandOvers handOvers;
    ThreadFetchRunner fetches([&](std::function<void()> f) { handOvers.Post(std::move(f)); });
    m_package.fields[18] = "1";
    Start(&net, fetches);
    RunUntil(2010);
    // The fake clock has reached the download, but the thread gets there in its own time.
    net.WaitForStart(1);
    // The window's thread goes on: the refresh ticks start nothing new while
    // the fetch runs, and the page keeps what it shows.
    RunUntil(12000);
    EXPECT_TRUE(m_viewer->Fetching());
    EXPECT_EQ(handOvers.RunAll(), 0u);
    net.Release();
    ASSERT_TRUE(handOvers.WaitForOne());
    EXPECT_EQ(handOvers.RunAll(), 1u);
    EXPECT_FALSE(m_viewer->Fetching());
    EXPECT_EQ(m_viewer->DisplayList(), (std::vector<std::string>{"Late", "news"}));
    EXPECT_TRUE(m_timers.Running(TIMER_REFRESH));

    // The next fetch is held; the viewer closes meanwhile: the fetch is
    // stopped before the unpack folder goes, and nothing comes back.
    RunUntil(12000 + 60000);
    net.WaitForStart(2);
    // This download is never released; it ends because stop is set, and returns
    // QVXHTTP_E_CANCELLED without writing its file.
    m_viewer->CleanWorkFolder();
    EXPECT_FALSE(fs::exists(Unpack()));
    // net and fetches are locals and would be gone before the fixture's members, so the viewer
    // that was given them is destroyed here.
    m_viewer.reset();
    EXPECT_EQ(handOvers.RunAll(), 0u);
}

// 256 MiB of items in a gzip file of about 256 KB.
void WriteGzipBomb(const std::string& path) {
    gzFile out = gzopen(path.c_str(), "wb9");
    ASSERT_NE(out, nullptr);
    const std::string head = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>";
    std::string chunk;
    // One chunk is just over 1 MiB of whole items; written 256 times it makes the 256 MiB.
    while (chunk.size() < (1u << 20)) {
        chunk += "<item><title>Headline</title><description>Story</description></item>\n";
    }
    gzwrite(out, head.data(), unsigned(head.size()));
    for (int i = 0; i < 256; ++i) {
        gzwrite(out, chunk.data(), unsigned(chunk.size()));
    }
    gzclose(out);
}

TEST_F(HostileFeed, CompressedFeedsAreNeverUnpackedPastTheCapAndACloseEndsTheirFetch) {
    testsupport::TempFolder served;
    WriteGzipBomb(served / "bomb.gz");
    fs::copy_file(viewertest::FixturePath("bomb.xml.xz"), served / "bomb.xml.xz");
    fakes::FakeHttpd server(served.Path());
    ASSERT_TRUE(server.Start());
    server.SetRule("/encoded.gz", fakes::MakeHttpRule("encoding=gzip"));
    // The same bytes under two names: the rule above adds the encoding to this one, and that alone
    // makes the two cases differ.
    fs::copy_file(served / "bomb.gz", served / "encoded.gz");
    HttpFeedNet net;
    struct Case {
        const char* name;
        const char* path;
        const char* logged;
    };
    // Without Content-Encoding, compressed files are named and never
    // unpacked (these two by their first bytes only).
    testsupport::WriteFile(served / "feed.zst", std::string("\x28\xb5\x2f\xfd\x04\x58", 6));
    testsupport::WriteFile(served / "feed.bz2", "BZh91AY&SY");
    const Case cases[] = {
        {"gzip without a header", "/bomb.gz",
         "The downloaded feed was not read: the feed was sent compressed (gzip) without "
         "Content-Encoding and is never unpacked"},
        {"gzip with Content-Encoding", "/encoded.gz", "Download: the file is larger than allowed"},
        {"xz", "/bomb.xml.xz",
         "The downloaded feed was not read: the feed was sent compressed (xz) without "
         "Content-Encoding and is never unpacked"},
        {"zstd", "/feed.zst",
         "The downloaded feed was not read: the feed was sent compressed (zstd) without "
         "Content-Encoding and is never unpacked"},
        {"bzip2", "/feed.bz2",
         "The downloaded feed was not read: the feed was sent compressed (bzip2) without "
         "Content-Encoding and is never unpacked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.DeleteLogFile();
        m_timers = FakeTimers();
        m_package.url = server.Url(c.path);
        const PeakGrowth peak;
        Start(&net);
        RunUntil(3000);
        EXPECT_TRUE(Logged(c.logged)) << Log();
        EXPECT_TRUE(m_viewer->DisplayList().empty());
        EXPECT_FALSE(fs::exists(Unpack() + "/RssFeed.xml")) << "the compressed download goes";
        EXPECT_LT(peak.Mb(), 300);
    }

    // A close while the encoded feed is fetched ends the fetch within a
    // second.
    HandOvers handOvers;
    ThreadFetchRunner fetches([&](std::function<void()> f) { handOvers.Post(std::move(f)); });
    server.SetRule("/encoded.gz", fakes::MakeHttpRule("encoding=gzip delay=300"));
    m_timers = FakeTimers();
    m_package.url = server.Url("/encoded.gz");
    Start(&net, fetches);
    RunUntil(2010);
    ASSERT_TRUE(m_viewer->Fetching());
    // A pause in real time, as the fetch runs on a thread of its own and not on the fake clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    const auto closing = std::chrono::steady_clock::now();
    m_viewer->CleanWorkFolder();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(Unpack()));
    m_viewer.reset();
}

TEST_F(HostileFeed, AStopEndsARunningParse) {
    std::vector<std::pair<std::string, std::string>> items(20000, {"Title", "Text"});
    const std::string feed = viewertest::RssFeed(items);
    CFeed parsed;
    // Set before the parse starts: it must give up without items even though the feed is good.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(parsed.ParseMemory(feed, &stop));
    EXPECT_EQ(parsed.m_strParseError, "the fetch was stopped");
    EXPECT_TRUE(parsed.m_items.empty());
    stop = false;
    // The same object reads the same feed once stop is off, so a stopped parse leaves nothing that
    // hinders the next. Of the 20,000 items kMaxFeedItems are kept.
    EXPECT_TRUE(parsed.ParseMemory(feed, &stop));
    EXPECT_EQ(parsed.m_items.size(), newsglass::kMaxFeedItems);

    // A stop while the parse runs, in a long DOCTYPE (the 9.3 MB entity of
    // bare "&") or in 16 MiB of small nodes, ends it within a second.
    std::string nodes = "<rss><channel><item><description>";
    // The loop stops at least 97 bytes below the bound and the closing tags take 37, so the feed
    // stays within kMaxFeedBytes.
    while (nodes.size() < newsglass::kMaxFeedBytes - 100) {
        nodes += "<a/>";
    }
    nodes += "</description></item></channel></rss>";
    for (const std::string& hostile :
         {viewertest::BareAmpersandEntityFeed(65537, 9000000), nodes}) {
        CFeed running;
        std::atomic<bool> stopping{false};
        bool read = true;
        std::thread parse([&] { read = running.ParseMemory(hostile, &stopping); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the DOCTYPE
        const auto stopped = std::chrono::steady_clock::now();
        stopping = true;
        parse.join();
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
        // The parse may be over before the stop is set, and then items are allowed; one that was
        // stopped must leave none.
        if (!read) {
            EXPECT_TRUE(running.m_items.empty());
        }
    }
}

}  // namespace
