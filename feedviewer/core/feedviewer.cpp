#include "feedviewer/core/feedviewer.h"

#include "feedshared/feedconfig.h"
#include "feedshared/feedtext.h"
#include "feedshared/themetext.h"
#include "os/fileio.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace newsglass {

namespace {

constexpr int kReceptionIntervalField = 18;

// A theme's page and style sheet come with the package: no real one comes
// near this bound. One past it is refused whole, as one that cannot be
// read: a page or style sheet cut short would lay the feed out wrong.
constexpr size_t kMaxThemeFileBytes = size_t(1) << 20;

bool ReadThemeFile(const std::string& path, std::string& bytes, CLog& log) {
    bool cut = false;
    if (!os::ReadFileBounded(path, kMaxThemeFileBytes, bytes, &cut)) {
        return false;
    }
    if (cut) {
        log.Error(path + " holds " + std::to_string(os::FileSize(path)) +
                  " bytes, more than a theme file may (" + std::to_string(kMaxThemeFileBytes) +
                  ")");
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace

std::string PagePlanScript(const PagePlan& plan) {
    std::string checks =
        "var d=document;var b=d.getElementById(\"CDHTMLDialogDlg\");if(!b)return \"0\";";
    std::string changes;
    if (plan.bodyAttribute) {
        changes += "b.setAttribute(" + JsString(plan.bodyAttribute->first) + "," +
                   JsString(plan.bodyAttribute->second) + ");";
    }
    if (plan.styleSheetHref) {
        checks += "var c=d.getElementById(\"cssid\");if(!c)return \"0\";";
        changes += "c.setAttribute(\"href\"," + JsString(*plan.styleSheetHref) + ");";
    }
    if (plan.bodyHtml) {
        changes += "b.innerHTML=" + JsString(*plan.bodyHtml) + ";";
    }
    if (plan.contentHtml) {
        checks += "var n=d.getElementById(\"content\");if(!n)return \"0\";";
        changes += "n.innerHTML=" + JsString(*plan.contentHtml) + ";";
    }
    if (plan.totalCount) {
        checks += "var t=d.getElementById(\"total_count\");if(!t)return \"0\";";
        changes += "t.setAttribute(\"value\"," + JsString(*plan.totalCount) + ");";
    }
    return "(function(){" + checks + changes + "return \"1\";})()";
}

CFeedViewer::CFeedViewer(ViewerStart start, CLog& log, ViewerTimers& timers, ViewerPage& page,
                         ViewerTexts texts, std::string moduleFolder, FeedNet& net,
                         FetchRunner& fetches)
    : m_start(std::move(start)),
      m_log(log),
      m_timers(timers),
      m_page(page),
      m_texts(std::move(texts)),
      m_moduleFolder(std::move(moduleFolder)),
      m_feed(net),
      m_fetches(fetches) {
    m_feed.m_strFolder = m_start.unpackFolder;
}

void CFeedViewer::Begin() {
    if (m_start.result == StartResult::kStarted) {
        m_timers.StartTimer(TIMER_START, 0);
    }
}

std::string CFeedViewer::ConnectingNotice() const {
    return NoticeBox(m_texts.connecting);
}

CFeedViewer::Outcome CFeedViewer::OnFeedTimer(int id) {
    const Fields& f = m_start.fields;
    switch (id) {
        case TIMER_START:
            m_connecting = true;
            BuildFeedPage();
            m_timers.StopTimer(TIMER_START);
            m_timers.StartTimer(TIMER_REFRESH, kRefreshAfterStartMs);
            break;
        case TIMER_REFRESH: {
            if (m_fetching) {
                break;  // the running fetch decides what comes next
            }
            CFeed job = m_feed;
            job.m_items.clear();
            job.m_strUrl = m_start.feedUrl;
            m_fetching = true;
            std::weak_ptr<bool> alive = m_alive;
            m_fetches.Run(std::move(job), [this, alive](CFeed fetched) {
                if (!alive.expired()) {
                    OnFeedFetched(std::move(fetched));
                }
            });
            break;
        }
        case TIMER_PAGE: {
            m_connecting = false;
            const Build result = BuildFeedPage();
            if (result == Build::kEnd) {
                return Outcome::kEnd;
            }
            if (result == Build::kDone) {
                m_timers.StopTimer(TIMER_PAGE);
            }
            break;
        }
        case TIMER_RETRY:
            m_connecting = true;
            m_log.Trace("No Network Thread - Retry after  " + f[kReceptionIntervalField] +
                        "minutes.");
            m_pageBuilt = false;
            m_displayList.clear();
            BuildFeedPage();
            m_timers.StartTimer(TIMER_START, 0);
            m_timers.StopTimer(TIMER_RETRY);
            break;
        default:
            break;
    }
    return Outcome::kContinue;
}

void CFeedViewer::OnFeedFetched(CFeed fetched) {
    const Fields& f = m_start.fields;
    m_fetching = false;
    m_connecting = false;
    m_displayList.clear();
    m_feed = std::move(fetched);
    const int interval = ReceptionIntervalMs(f);
    bool rearm = true;
    if (!m_feed.m_nDownloaded) {
        m_log.Error(m_texts.downloadFailed + "\n" + f[feed::kFieldUrlFlag]);
        // Only what this fetch did: offline, it downloaded nothing.
        if (m_feed.m_nConnected && m_feed.m_nLastResult != 0) {
            m_log.Trace(std::string("Download: ") + QVXHTTP_ResultText(m_feed.m_nLastResult));
        }
        if (!m_feed.m_strParseError.empty()) {
            m_log.Error("The downloaded feed was not read: " + m_feed.m_strParseError);
        }
        if (!m_feed.m_nConnected) {
            m_log.Error(m_texts.checkNetwork);
            PagePlan plan;
            plan.bodyHtml = NoticeBox(m_texts.checkNetwork);
            m_page.Apply(plan);
        }
        m_timers.StopTimer(TIMER_REFRESH);
        m_timers.StartTimer(TIMER_RETRY, kRetryMs);
        rearm = false;
    }
    if (m_feed.m_nItemsLeftOut > 0) {
        m_log.Trace("The feed has " + std::to_string(m_feed.m_nItemsLeftOut) +
                    " items more than are shown; the first " +
                    std::to_string(m_feed.m_items.size()) + " are shown.");
    }
    if (m_feed.m_nTextsCutByEntities > 0) {
        const size_t cut = m_feed.m_nTextsCutByEntities;
        m_log.Trace("The feed's entities make " + std::to_string(cut) +
                    (cut == 1 ? " text" : " texts") + " longer than " +
                    std::to_string(kMaxItemTextBytes >> 10) + " KiB; " +
                    (cut == 1 ? "it is" : "they are") + " cut there.");
    }
    AppendDisplayTexts(m_feed.m_items, m_displayList);
    if (!m_displayList.empty()) {
        m_timers.StopTimer(TIMER_REFRESH);
        m_timers.StartTimer(TIMER_PAGE, 0);
        if (rearm) {
            m_timers.StartTimer(TIMER_REFRESH, interval);
        }
    } else {
        m_log.Trace("There is no feed content or some problem in the URl.");
        m_timers.StopTimer(TIMER_REFRESH);
        m_timers.StartTimer(TIMER_RETRY, kRetryMs);
    }
}

CFeedViewer::Build CFeedViewer::BuildFeedPage() {
    if (m_connecting) {
        PagePlan plan;
        plan.bodyHtml = ConnectingNotice();
        m_page.Apply(plan);
        return Build::kDone;
    }
    if (m_pageBuilt) {
        // New items replace the inputs the script reads, then their count.
        PagePlan plan;
        plan.contentHtml = DataInputs(m_displayList);
        plan.totalCount = std::to_string(m_displayList.size() / 2);
        return m_page.Apply(plan) ? Build::kDone : Build::kNotDone;
    }
    return FullBuild();
}

CFeedViewer::Build CFeedViewer::FullBuild() {
    const Fields& f = m_start.fields;
    const std::string& theme = f[feed::kFieldTheme];
    const int slots = SlotCount(f);
    const Geometry& g = m_start.geometry;
    PagePlan plan;
    plan.placeWindow = true;

    std::string table;
    size_t rowIndex = m_themeRowIndex;
    bool themed = false;
    if (feed::CharCount(theme) >= 2 && feed::IsPlainName(theme) && !m_themeUnavailable) {
        bool endProgram = false;
        std::optional<std::string> themeTable =
            ThemeLayoutTable(ThemeLayoutNumbers(g.width, g.height, slots), rowIndex, endProgram);
        if (endProgram) {
            CleanWorkFolder();
            return Build::kEnd;
        }
        if (themeTable) {
            table = std::move(*themeTable);
            plan.styleSheetHref =
                feed::FileUrl(os::JoinPath(m_start.themeStyleFolder, "theme.css"));
            themed = true;
        }
    }
    if (!themed) {
        BuiltInPage page =
            BuiltInLayout(f, BuiltInLayoutNumbers(g.width, g.height, slots), m_displayList);
        plan.bodyAttribute = {page.bodyAttribute, page.bodyValue};
        table = std::move(page.table);
    }
    std::string text = table + "\n" + DataBlock(m_displayList, f, m_moduleFolder);
    if (feed::CharCount(theme) == 1) {
        text = WrapPage(text, f);
        m_log.Trace(text);
    }
    plan.bodyHtml = std::move(text);
    if (!m_page.Apply(plan)) {
        return Build::kNotDone;
    }
    m_themeRowIndex = rowIndex;
    m_pageBuilt = true;
    return Build::kDone;
}

std::optional<std::string> CFeedViewer::ThemeLayoutTable(const LayoutNumbers& numbers,
                                                         size_t& rowIndex, bool& endProgram) {
    const Fields& f = m_start.fields;
    const std::string& theme = f[feed::kFieldTheme];
    m_log.Trace("Viewer start to update the theme, Seleted theme name is " + theme);
    const std::string styleCss = os::JoinPath(m_start.themeStyleFolder, "style.css");
    const std::string themeCss = os::JoinPath(m_start.themeStyleFolder, "theme.css");
    std::string bytes;
    if (!ReadThemeFile(styleCss, bytes, m_log)) {
        m_log.Error("Unable to read " + styleCss + "; the feed is shown in the built-in layout");
        m_themeUnavailable = true;
        return std::nullopt;
    }
    m_log.Trace("viewer start to update the css file : " + m_start.unpackFolder + "/" + theme +
                "/Css/style.css");
    if (!os::WriteFileAtomic(
            themeCss, feed::EncodeThemeCss(ThemeStyleSheet(feed::DecodeStyleSheet(bytes), f)))) {
        m_log.Error("Unable to write " + themeCss + "; the feed is shown in the built-in layout");
        m_themeUnavailable = true;
        return std::nullopt;
    }
    std::string html;
    if (!ReadThemeFile(os::JoinPath(m_start.themeFolder, "themes.html"), html, m_log)) {
        m_log.Error("Unable to read " + os::JoinPath(m_start.themeFolder, "themes.html"));
        endProgram = true;
        return std::nullopt;
    }
    return ThemeTable(ThemeTemplateRows(html), f, numbers, m_displayList, rowIndex);
}

void CFeedViewer::CleanWorkFolder() {
    // The fetch writes into the unpack folder.
    m_fetches.Stop();
    if (m_start.fields.empty() || m_start.unpackFolder.empty()) {
        return;
    }
    if (os::PathExists(m_start.unpackFolder) && !RemoveUnpackFolder(m_start.unpackFolder)) {
        m_log.Error("Unable to remove " + m_start.unpackFolder);
    }
}

}  // namespace newsglass
