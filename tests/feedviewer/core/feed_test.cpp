// The feed model: the walk over an RSS document and the download.
#include <gtest/gtest.h>

#include <filesystem>

#include "feedviewer/core/feed.h"
#include "httpd/fake_httpd.h"
#include "qvxhttpclient/qvxhttpclient.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using newsglass::CFeed;

TEST(FeedWalk, ChannelImageAndItemsComeFromTheirOwnElements) {
    CFeed feed;
    ASSERT_TRUE(feed.ParseFile(viewertest::FixturePath("channel.xml")));
    EXPECT_EQ(feed.m_source.m_strTitle, "The Channel");  // not an item's or the image's
    EXPECT_EQ(feed.m_source.m_strLink, "http://example.com/");
    EXPECT_EQ(feed.m_source.m_strDescription, "News of the day");
    EXPECT_EQ(feed.m_source.m_strCopyright, "(c) Example");
    EXPECT_EQ(feed.m_source.m_strImageTitle, "Logo title");
    EXPECT_EQ(feed.m_source.m_strImageUrl, "http://example.com/logo.png");
    EXPECT_EQ(feed.m_source.m_strImageWidth, "88");
    EXPECT_EQ(feed.m_source.m_strImageHeight, "31");
    EXPECT_EQ(feed.m_source.m_strImageDescription, "The logo");
    // A "language" anywhere sets the channel's: the item's comes last.
    EXPECT_EQ(feed.m_source.m_strLanguage, "fr");

    ASSERT_EQ(feed.m_items.size(), 3u);
    EXPECT_EQ(feed.m_items[0].m_strTitle, "First");
    EXPECT_EQ(feed.m_items[0].m_strDescription, "<b>bold</b> &amp; more");  // CDATA as it is
    EXPECT_EQ(feed.m_items[0].m_strLink, "http://example.com/1");
    EXPECT_EQ(feed.m_items[0].m_strSubject, "");      // dc:subject is another element
    EXPECT_EQ(feed.m_items[1].m_strTitle, "Second");  // the later title wins
    EXPECT_EQ(feed.m_items[1].m_strDescription, "Tom & Jerry <i>again</i>");
    EXPECT_EQ(feed.m_items[1].m_strPubDate, "Mon, 01 Jan 2024 10:00:00 GMT");
    EXPECT_EQ(feed.m_items[2].m_strTitle, "");  // an empty item still counts
    EXPECT_EQ(feed.m_nDepth, 0);
}

TEST(FeedWalk, DocumentsThatAreNoFeedOrAttackTheParserAreRefused) {
    CFeed feed;
    EXPECT_FALSE(feed.ParseFile(viewertest::FixturePath("error.html")));
    EXPECT_FALSE(feed.ParseFile(viewertest::FixturePath("laughs.xml")));
    EXPECT_FALSE(feed.ParseMemory(""));
    EXPECT_TRUE(feed.m_items.empty());

    // External entities are never loaded, neither the file nor the URL:
    // their references stay as text.
    ASSERT_TRUE(feed.ParseFile(viewertest::FixturePath("xxe.xml")));
    EXPECT_EQ(feed.m_source.m_strTitle, "x&secret;y&remote;z");
    ASSERT_EQ(feed.m_items.size(), 1u);
    EXPECT_EQ(feed.m_items[0].m_strTitle, "item&secret;");
}

TEST(FeedWalk, WhatIsKeptOfAFeedIsBounded) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> items;
        size_t kept;
    };
    const Case cases[] = {
        {"more items than are kept",
         std::vector<std::pair<std::string, std::string>>(150, {"Title", "Text"}), 100},
        {"more text than is kept",
         std::vector<std::pair<std::string, std::string>>(6, {"T", std::string(15000, 'x')}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFeed feed;
        ASSERT_TRUE(feed.ParseMemory(viewertest::RssFeed(c.items)));
        EXPECT_EQ(feed.m_items.size(), c.kept);
        EXPECT_EQ(feed.m_nItemsLeftOut, c.items.size() - c.kept);
    }
    // A long description is cut at a character's start.
    std::string longText = "x";
    while (longText.size() < 20000) {
        longText += "\xc3\xa9";
    }
    CFeed feed;
    ASSERT_TRUE(feed.ParseMemory(viewertest::RssFeed({{"Long", longText}})));
    ASSERT_EQ(feed.m_items.size(), 1u);
    EXPECT_EQ(feed.m_items[0].m_strDescription,
              longText.substr(0, newsglass::kMaxItemTextBytes - 1));
}

TEST(FeedWalk, LoopbackHostsAreKnown) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080/feed.xml", true},
        {"http://127.1.2.3/x", true},
        {"https://LOCALHOST/x", true},
        {"http://user:pw@localhost:81/x", true},
        {"http://[::1]:8080/x", true},
        {"http://example.com/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://10.0.0.1/x", false},
        {"not a url", false},
    };
    for (const auto& [url, loopback] : cases) {
        EXPECT_EQ(newsglass::IsLoopbackUrl(url), loopback) << url;
    }
}

class FeedFetch : public testing::Test {
protected:
    FeedFetch() : m_server(m_www.Path()) {
        testsupport::WriteFile(m_www / "feed.xml",
                               viewertest::RssFeed({{"One", "first"}, {"Two", "second"}}));
        testsupport::WriteFile(m_www / "page.html",
                               testsupport::ReadFile(viewertest::FixturePath("error.html")));
        EXPECT_TRUE(m_server.Start());
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::string Download() const { return m_work / newsglass::kFeedFileName; }

    testsupport::TempFolder m_www;
    testsupport::TempFolder m_work;
    fakes::FakeHttpd m_server;
};

TEST_F(FeedFetch, AGoodFeedIsDownloadedReadAndItsFileRemoved) {
    CFeed feed;
    feed.m_strFolder = m_work.Path();
    feed.Fetch(Url("/feed.xml?t=1"));
    EXPECT_EQ(feed.m_nConnected, 1);
    EXPECT_EQ(feed.m_nDownloaded, 1);
    ASSERT_EQ(feed.m_items.size(), 2u);
    EXPECT_EQ(feed.m_items[1].m_strTitle, "Two");
    EXPECT_FALSE(fs::exists(Download()));
    EXPECT_EQ(m_server.CountRequests("/feed.xml"), 1);
}

TEST_F(FeedFetch, FailedDownloadsLeaveNoItems) {
    struct Case {
        const char* name;
        std::string path;
        const char* rule;
        int result;
        bool fileKept;
    };
    const Case cases[] = {
        {"error status", "/feed.xml", "status=500", QVXHTTP_E_STATUS, false},
        {"an HTML page", "/page.html", "", QVXHTTP_OK, true},
        {"oversized body", "/feed.xml", "nolength extra=100000", QVXHTTP_E_TOO_LARGE, false},
        {"redirect to a file", "/feed.xml", "redirect=file:///etc/hostname", QVXHTTP_E_REDIRECT,
         false},
        {"slow server", "/feed.xml", "delay=5000", QVXHTTP_E_TIMEOUT, false},
    };
    newsglass::HttpFeedNet net(1000, 1000, 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.ClearRules();
        m_server.SetRule(c.path, fakes::MakeHttpRule(c.rule));
        CFeed feed(net);
        feed.m_strFolder = m_work.Path();
        feed.m_nDownloaded = 1;
        feed.Fetch(Url(c.path));
        EXPECT_EQ(feed.m_nDownloaded, 0);
        EXPECT_EQ(feed.m_nLastResult, c.result) << QVXHTTP_ResultText(feed.m_nLastResult);
        EXPECT_TRUE(feed.m_items.empty());
        EXPECT_EQ(fs::exists(Download()), c.fileKept);
        fs::remove(Download());
    }
}

TEST_F(FeedFetch, WithoutAConnectionNothingIsFetchedAndTheLastOutcomeStays) {
    viewertest::FakeNet offline;
    offline.connected = false;
    CFeed feed(offline);
    feed.m_strFolder = m_work.Path();
    testsupport::WriteFile(Download(), "left from before");
    feed.m_nDownloaded = 1;
    feed.Fetch(Url("/feed.xml"));
    EXPECT_EQ(feed.m_nConnected, 0);
    EXPECT_EQ(feed.m_nDownloaded, 1);
    EXPECT_TRUE(offline.urls.empty());
    EXPECT_EQ(testsupport::ReadFile(Download()), "left from before");
    EXPECT_EQ(m_server.CountRequests("/feed.xml"), 0);
}

}  // namespace
