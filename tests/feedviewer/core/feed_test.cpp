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

// Runs CFeed over documents from fixture files, from strings and from a local fake HTTP server,
// and compares what it keeps with exact values. The parse tests read m_source and m_items after
// ParseFile or ParseMemory, and m_strParseError after a refusal. The download tests go through
// Fetch, which reports in m_nConnected, m_nDownloaded and m_nLastResult and fills the same
// members. Their fixture serves one temporary folder and downloads into another, so a leftover
// file can be seen. Cases in a table get a fresh CFeed each, so nothing carries over from the case
// before.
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

    // Asserted rather than expected, because the lines below index up to 2 and would read past the
    // end of a shorter vector.
    ASSERT_EQ(feed.m_items.size(), 3u);
    EXPECT_EQ(feed.m_items[0].m_strTitle, "First");
    EXPECT_EQ(feed.m_items[0].m_strDescription, "<b>bold</b> &amp; more");  // CDATA as it is
    EXPECT_EQ(feed.m_items[0].m_strLink, "http://example.com/1");
    EXPECT_EQ(feed.m_items[0].m_strSubject, "");      // dc:subject is another element
    EXPECT_EQ(feed.m_items[1].m_strTitle, "Second");  // the later title wins
    EXPECT_EQ(feed.m_items[1].m_strDescription, "Tom & Jerry <i>again</i>");
    EXPECT_EQ(feed.m_items[1].m_strPubDate, "Mon, 01 Jan 2024 10:00:00 GMT");
    EXPECT_EQ(feed.m_items[2].m_strTitle, "");  // an empty item still counts
    // Nested elements move the depth during the walk, so 0 here means that each step down was
    // matched by a step back up.
    EXPECT_EQ(feed.m_nDepth, 0);
}

// A text is all the character data inside its element, also where elements
// whose texts are kept nest, and where blanks come in many pieces first.
TEST(FeedWalk, NestedTextsEachHoldAllTheirCharacterData) {
    // Exactly as long as the limit, so the single "A" put before it in the document makes that
    // title one byte too long.
    const std::string full(newsglass::kMaxItemTextBytes, 'x');
    CFeed feed;
    // The blanks before "Inner" arrive as plain blanks, a character reference, and pieces split by
    // a comment and a processing instruction. A reader that takes only an element's first text
    // node, or trims piece by piece, would get these titles wrong.
    ASSERT_TRUE(feed.ParseMemory(
        "<rss><channel>\n"
        "<item><title> &#9;<!--c--> <?p?>\n<item><title>&#32;<!--c-->Inner</title></item>"
        " <?p?>Outer</title></item>\n"
        "<item><title>A" +
        full +
        "<item><title> <?p?>Third</title></item></title></item>\n"
        "<copyright> <copyright> <?p?> Last</copyright> tail</copyright>\n"
        "</channel></rss>"));
    ASSERT_EQ(feed.m_items.size(), 4u);
    // The outer item holds index 0 although the item inside it closes first: items are numbered by
    // where they open. Its title is the leading blanks, "Inner", a blank and "Outer", and only the
    // leading blanks go.
    EXPECT_EQ(feed.m_items[0].m_strTitle, "Inner Outer");
    EXPECT_EQ(feed.m_items[1].m_strTitle, "Inner");
    // "A" and the full run are one byte over the limit, so one x is lost and the length is the
    // limit again. "Third" comes when the outer title is already full, yet is kept whole in its
    // own item, so the two texts need separate room.
    EXPECT_EQ(feed.m_items[2].m_strTitle, "A" + full.substr(1));  // cut, the inner one not
    EXPECT_EQ(feed.m_items[3].m_strTitle, "Third");
    // The outer element's own text would be "Last tail". The inner one is visited after it and
    // overwrites the field.
    EXPECT_EQ(feed.m_source.m_strCopyright, "Last");  // the later element in the walk
}

// What the parse refuses, and why (the viewer logs the reason).
TEST(FeedWalk, DocumentsThatAreNoFeedOrAttackTheParserAreRefused) {
    // Shared by two cases: an entity that leads back to itself is reported in the same words as
    // one that is merely used too often.
    const std::string kTooMuch = "the feed's entities expand to too much text";
    auto repeat = [](const std::string& unit, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += unit;
        }
        return out;
    };
    // Puts a running number into each unit, so numbered(" b", "=''", 129) gives b0 to b128. The
    // names must differ: a repeated attribute is not well-formed XML, and the parse would then
    // fail for another reason than the one under test.
    auto numbered = [](const std::string& before, const std::string& after, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += before + std::to_string(i) + after;
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string document;
        std::string why;
    };
    // The reason is compared as a whole, so a document must break the rule it is meant for before
    // it breaks another. The 65 opening tags, for example, are followed by 65 closing ones to stay
    // well-formed. The zstd bytes are given with their length, 6, because the last one is NUL and
    // a plain literal would end before it.
    const Case cases[] = {
        {"an HTML page", testsupport::ReadFile(viewertest::FixturePath("error.html")),
         "the feed is not well-formed XML"},
        {"nothing", "", "the feed is not well-formed XML"},
        {"an entity that names itself",
         viewertest::EntityFeed("<!ENTITY a \"x&b;\"><!ENTITY b \"&a;\">", "&a;"), kTooMuch},
        {"an entity named in every kept text", viewertest::EveryTextEntityFeed(), kTooMuch},
        {"an entity whose text is not well-formed", viewertest::BareAmpersandEntityFeed(3, 10),
         "the feed is not well-formed XML"},
        {"an internal parameter entity",
         "<!DOCTYPE rss [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><rss/>",
         "the feed declares parameter entities"},
        {"a tag of 129 attributes",
         viewertest::EntityFeed("", "<a" + numbered(" b", "=''", 129) + "/>"),
         "a tag of the feed has too many attributes"},
        {"an entity's tag of 129 attributes",
         viewertest::EntityFeed("<!ENTITY e \"&#60;a" + numbered(" b", "=''", 129) + "/>\">",
                                "&e;"),
         "a tag of the feed has too many attributes"},
        {"65 namespaces in scope",
         viewertest::EntityFeed("", numbered("<n xmlns:p", "='u'>", 65) + repeat("</n>", 65)),
         "the feed declares too many namespaces"},
        {"10,001 declarations", viewertest::EntityFeed(numbered("<!ENTITY e", " ''>", 10001), "d"),
         "the feed's DOCTYPE makes too many declarations"},
        {"10,001 undeclared references beside a DTD",
         "<!DOCTYPE rss SYSTEM 'http://127.0.0.1:9/rss.dtd'><rss><item><title>" +
             numbered("&u", ";", 10001) + "</title></item></rss>",
         "the feed names too many undeclared entities"},
        {"60,000 distinct names", viewertest::EntityFeed("", numbered("<n", "/>", 60000)),
         "the feed uses too many distinct names"},
        {"a zstd file", std::string("\x28\xb5\x2f\xfd\x04\x00", 6) + "<rss/>",
         "the feed was sent compressed (zstd) without Content-Encoding and is never unpacked"},
        {"a bzip2 file", "BZh91AY&SY<rss/>",
         "the feed was sent compressed (bzip2) without Content-Encoding and is never unpacked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFeed feed;
        EXPECT_FALSE(feed.ParseMemory(c.document));
        EXPECT_EQ(feed.m_strParseError, c.why);
        // A refusal leaves nothing half read: neither items nor a channel title found before the
        // fault may remain.
        EXPECT_TRUE(feed.m_items.empty());
        EXPECT_EQ(feed.m_source.m_strTitle, "");
    }
}

// Outside entities are never loaded, neither the file nor the URL, nor an
// outside parameter entity that the DOCTYPE names: their references stay
// as text.
TEST(FeedWalk, OutsideEntitiesAreNeverLoaded) {
    CFeed feed;
    ASSERT_TRUE(feed.ParseFile(viewertest::FixturePath("xxe.xml")));
    EXPECT_EQ(feed.m_source.m_strTitle, "x&secret;y&remote;z");
    ASSERT_EQ(feed.m_items.size(), 1u);
    EXPECT_EQ(feed.m_items[0].m_strTitle, "item&secret;");

    // The entity set an RDF feed names, here a file that would declare its
    // own texts: the HTML characters come from the viewer's table.
    testsupport::TempFolder folder;
    // The file exists and could be read, so loading it would show: "E" in place of the accented
    // letter, and "secret" for the leak reference.
    testsupport::WriteFile(folder / "lat1.ent", "<!ENTITY eacute \"E\"><!ENTITY leak \"secret\">");
    std::string rdf = viewertest::RdfParameterEntityFeed("file://" + (folder / "lat1.ent"));
    // The text searched for is 10 characters long, so it is replaced by itself with the extra
    // reference behind it. It has to occur in the fixture's feed: with no match, find gives npos
    // and replace throws.
    rdf.replace(rdf.find("Na&iuml;ve"), 10, "Na&iuml;ve &leak;");
    CFeed rdfFeed;
    ASSERT_TRUE(rdfFeed.ParseMemory(rdf)) << rdfFeed.m_strParseError;
    ASSERT_EQ(rdfFeed.m_items.size(), 1u);
    // The accented letters come out right without the file, while the leak entity, which only the
    // file declares, stays as a reference in the description.
    EXPECT_EQ(rdfFeed.m_items[0].m_strTitle, "Caf\u00e9 cr\u00e8me");
    EXPECT_EQ(rdfFeed.m_items[0].m_strDescription, "Na\u00efve &leak;");
}

// libxml2 reports some faults on stderr whatever the options: thousands of
// lines a fetch from a hostile feed. The parse keeps them to itself.
TEST(FeedWalk, AFeedThatDeclaresPredefinedEntitiesAgainLeavesStderrAlone) {
    std::string declarations;
    // Two declarations a round make 400 in all, enough for a message per declaration to be plain
    // to see.
    for (int i = 0; i < 200; ++i) {
        declarations += "<!ENTITY amp \"x\"><!ENTITY lt \"y\">";
    }
    testing::internal::CaptureStderr();
    CFeed feed;
    const bool read = feed.ParseMemory(viewertest::EntityFeed(declarations, "a &amp; b"));
    // The capture is ended before the first assertion. An ASSERT that returned earlier would leave
    // stderr redirected for the tests that follow.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    ASSERT_TRUE(read) << feed.m_strParseError;
    ASSERT_EQ(feed.m_items.size(), 1u);
    // The predefined meaning holds: had the new declaration won, the text would be "a x b".
    EXPECT_EQ(feed.m_items[0].m_strDescription, "a & b");
}

TEST(FeedWalk, WhatIsKeptOfAFeedIsBounded) {
    // Titles are numbered from 1 and so differ, which lets the loop below notice a swapped or
    // skipped item.
    auto items = [](int count, size_t descriptionBytes) {
        std::vector<std::pair<std::string, std::string>> list;
        for (int i = 1; i <= count; ++i) {
            list.emplace_back("Post " + std::to_string(i), std::string(descriptionBytes, 'w'));
        }
        return list;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> items;
        size_t kept;
    };
    // 150 items leave 50 out and 120 leave 20 out. The second case keeps 100 descriptions of
    // 15,360 bytes, about 1.5 MB, and expects them uncut, so the limit for one text must not fall
    // below 15,360 bytes.
    const Case cases[] = {
        {"more items than are kept", items(150, 4), 100},
        // Full-text blogs: all of them, not only the first 64 KiB.
        {"15 KiB descriptions", items(120, 15 << 10), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFeed feed;
        ASSERT_TRUE(feed.ParseMemory(viewertest::RssFeed(c.items)));
        ASSERT_EQ(feed.m_items.size(), c.kept);
        EXPECT_EQ(feed.m_nItemsLeftOut, c.items.size() - c.kept);
        for (size_t i = 0; i < c.kept; ++i) {
            EXPECT_EQ(feed.m_items[i].m_strTitle, c.items[i].first);  // the first, in order
            EXPECT_EQ(feed.m_items[i].m_strDescription, c.items[i].second);
        }
    }
    // A long description is cut at a character's start, and so is every
    // other text.
    std::string longText = "x";
    // One single-byte character and then two-byte ones: characters start at offsets 1, 3, 5 and so
    // on, and the text ends at 20,001 bytes. An even limit therefore falls in the middle of a
    // character, and the cut has to move back one byte, to the limit minus 1.
    while (longText.size() < 20000) {
        longText += "\xc3\xa9";
    }
    CFeed feed;
    ASSERT_TRUE(feed.ParseMemory(viewertest::RssFeed({{"Long", longText}}, longText)));
    ASSERT_EQ(feed.m_items.size(), 1u);
    EXPECT_EQ(feed.m_items[0].m_strDescription,
              longText.substr(0, newsglass::kMaxItemTextBytes - 1));
    // RssFeed's second argument becomes the channel's title, so the same long text is cut in both
    // places and must come out equal.
    EXPECT_EQ(feed.m_source.m_strTitle, feed.m_items[0].m_strDescription);
    EXPECT_EQ(feed.m_nTextsCutByEntities, 0u);  // cut, but by no entity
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
    // m_server is built from m_www's path, so m_www must stay declared before it: members are
    // initialised in the order of their declaration. They are destroyed in reverse, so the server
    // goes before the folders.
    FeedFetch() : m_server(m_www.Path()) {
        testsupport::WriteFile(m_www / "feed.xml",
                               viewertest::RssFeed({{"One", "first"}, {"Two", "second"}}));
        testsupport::WriteFile(m_www / "page.html",
                               testsupport::ReadFile(viewertest::FixturePath("error.html")));
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(m_server.Start());
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    // Where Fetch puts its file once a test has set m_strFolder to m_work's path.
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
    // The request carried a query, t=1, but is counted under the bare path.
    EXPECT_EQ(m_server.CountRequests("/feed.xml"), 1);
}

TEST_F(FeedFetch, FailedDownloadsLeaveNoItems) {
    // The rule is what the fake server does to the request. result is the HTTP outcome, which can
    // be QVXHTTP_OK although the feed is of no use, and fileKept tells whether the download is
    // still in the folder afterwards.
    struct Case {
        const char* name;
        std::string path;
        const char* rule;
        int result;
        bool fileKept;
    };
    // The HTML page is the odd one: it arrives without an error and only the parse refuses it, so
    // its file stays. In the other cases the transfer itself fails and no file may be left.
    const Case cases[] = {
        {"error status", "/feed.xml", "status=500", QVXHTTP_E_STATUS, false},
        {"an HTML page", "/page.html", "", QVXHTTP_OK, true},
        {"oversized body", "/feed.xml", "nolength extra=100000", QVXHTTP_E_TOO_LARGE, false},
        {"redirect to a file", "/feed.xml", "redirect=file:///etc/hostname", QVXHTTP_E_REDIRECT,
         false},
        {"slow server", "/feed.xml", "delay=5000", QVXHTTP_E_TIMEOUT, false},
    };
    // Small limits let the cases trip them quickly: a delay of 5000 against 1000, and 100,000
    // extra bytes against 2048. The plain feed has to stay below them.
    newsglass::HttpFeedNet net(1000, 1000, 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases use the same path, so the rule of the case before must go first.
        m_server.ClearRules();
        m_server.SetRule(c.path, fakes::MakeHttpRule(c.rule));
        CFeed feed(net);
        feed.m_strFolder = m_work.Path();
        // Set to 1 beforehand so that the 0 expected below proves that Fetch itself cleared it.
        feed.m_nDownloaded = 1;
        feed.Fetch(Url(c.path));
        EXPECT_EQ(feed.m_nDownloaded, 0);
        EXPECT_EQ(feed.m_nLastResult, c.result) << QVXHTTP_ResultText(feed.m_nLastResult);
        EXPECT_TRUE(feed.m_items.empty());
        EXPECT_EQ(fs::exists(Download()), c.fileKept);
        // The HTML case leaves its file behind, and the next case expects none. Removing a file
        // that is not there does no harm.
        fs::remove(Download());
    }
}

TEST_F(FeedFetch, WithoutAConnectionNothingIsFetchedAndTheLastOutcomeStays) {
    viewertest::FakeNet offline;
    offline.connected = false;
    CFeed feed(offline);
    feed.m_strFolder = m_work.Path();
    // An old download and an old success flag are planted first, so that the checks can tell "left
    // alone" from "cleared".
    testsupport::WriteFile(Download(), "left from before");
    feed.m_nDownloaded = 1;
    feed.Fetch(Url("/feed.xml"));
    EXPECT_EQ(feed.m_nConnected, 0);
    // A failed download sets this to 0, but a missing connection leaves the earlier 1 in place;
    // only m_nConnected tells the two apart.
    EXPECT_EQ(feed.m_nDownloaded, 1);
    // Checked on both sides: the net object was asked for no URL, and the server saw no request.
    EXPECT_TRUE(offline.urls.empty());
    EXPECT_EQ(testsupport::ReadFile(Download()), "left from before");
    EXPECT_EQ(m_server.CountRequests("/feed.xml"), 0);
}

}  // namespace
