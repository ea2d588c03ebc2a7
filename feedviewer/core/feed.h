// The viewer's feed model: one RSS channel with its items, downloaded into
// "RssFeed.xml" in the unpack folder and read with libxml2.
//
//   CFeed feed;                       // the system's network
//   feed.m_strFolder = unpackFolder;
//   feed.Fetch(url);
//   if (feed.m_nDownloaded) { for (const CFeedItem& item : feed.m_items) ... }
//
// A fetch first checks that the machine is connected; without a connection
// nothing changes but m_nConnected, so m_nDownloaded keeps the value of the
// fetch before. The download is bounded (size cap, connect and total
// time-outs, http and https only; a Content-Encoding the server sends is
// decoded there and the cap holds for the decoded bytes). The viewer runs
// fetches on a thread of their own (fetchrunner.h), so a slow feed never
// holds its window, and a stop ends the parse too. The XML is read from
// memory, as it arrived: a compressed file is never unpacked, only refused.
//
// The document is read as a stream (feedread.h): no tree is built, and
// what a fetch keeps (the channel's and image's texts, the first
// kMaxFeedItems items, every text cut at kMaxItemTextBytes) is gathered as
// the parse goes. There is no network access, no DTD loading and no
// outside entity; entity references are expanded only into kept texts and
// only as far as their cut, within a bound for all of them together. A
// feed that passes a bound (entity text, markup on which libxml2 works
// more than linearly) is refused with the reason.
//
// Tests replace the network with their own FeedNet (connection check and
// download); everything else is the real code.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace newsglass {

inline constexpr const char* kFeedFileName = "RssFeed.xml";
inline constexpr uint64_t kMaxFeedBytes = 16ull << 20;
// What a fetch keeps of a feed: the ticker shows a few items at a time, and
// every kept item goes to the page. The first kMaxFeedItems items are kept,
// in order; a text longer than kMaxItemTextBytes is cut there (at a
// character's start), so a fetch keeps a few MiB at most.
inline constexpr size_t kMaxFeedItems = 100;
inline constexpr size_t kMaxItemTextBytes = 16u << 10;
inline constexpr long kFeedConnectTimeoutMs = 10000;
inline constexpr long kFeedTotalTimeoutMs = 20000;

class CFeedItem {
public:
    std::string m_strAuthor;
    std::string m_strCategory;
    std::string m_strDescription;
    std::string m_strLink;
    std::string m_strPubDate;
    std::string m_strSubject;
    std::string m_strTitle;
    std::string m_strUnused;  // never filled
};

class CFeedSource {
public:
    std::string m_strCopyright;
    std::string m_strDescription;
    std::string m_strGenerator;
    std::string m_strLanguage;
    std::string m_strLastBuildDate;
    std::string m_strLink;
    std::string m_strTitle;
    std::string m_strTtl;
    std::string m_strWebMaster;
    std::string m_strImageDescription;
    std::string m_strImageHeight;
    std::string m_strImageWidth;
    std::string m_strImageLink;
    std::string m_strImageTitle;
    std::string m_strImageUrl;
    std::string m_strUnused;  // never filled
};

// The machine's network as a fetch sees it.
class FeedNet {
public:
    virtual ~FeedNet() = default;
    // Whether a download of url can reach anything.
    virtual bool IsConnected(const std::string& url) = 0;
    // Downloads url into file; a QVXHTTP_ result (0 on success). Gives up
    // (QVXHTTP_E_CANCELLED) soon after stop is set.
    virtual int Download(const std::string& url, const std::string& file,
                         const std::atomic<bool>& stop) = 0;
};

// The real network: connected when an interface other than loopback is up
// with an address, or when the URL's host is a loopback address; downloads
// through QVXHTTP_DownloadFileEx with the given limits.
class HttpFeedNet : public FeedNet {
public:
    explicit HttpFeedNet(long connectTimeoutMs = kFeedConnectTimeoutMs,
                         long totalTimeoutMs = kFeedTotalTimeoutMs,
                         uint64_t maxBytes = kMaxFeedBytes)
        : m_connectTimeoutMs(connectTimeoutMs),
          m_totalTimeoutMs(totalTimeoutMs),
          m_maxBytes(maxBytes) {}
    bool IsConnected(const std::string& url) override;
    int Download(const std::string& url, const std::string& file,
                 const std::atomic<bool>& stop) override;

private:
    long m_connectTimeoutMs;
    long m_totalTimeoutMs;
    uint64_t m_maxBytes;
};
// One HttpFeedNet with the limits above.
FeedNet& SystemFeedNet();
// Whether the host of an http(s) URL is "localhost" or a loopback address.
bool IsLoopbackUrl(std::string_view url);

class CFeed {
public:
    explicit CFeed(FeedNet& net = SystemFeedNet());

    // Checks the connection, downloads url into <m_strFolder>/RssFeed.xml and
    // reads it into m_source and m_items (appended). Setting stop (from any
    // thread) ends the download early, as a failed one.
    void Fetch(const std::string& url);
    void Fetch(const std::string& url, const std::atomic<bool>& stop);
    // Reads a downloaded file; false (with m_strParseError) when it is not
    // well-formed XML or is refused.
    bool ParseFile(const std::string& path);
    // The same from memory; setting stop (from any thread) ends the parse
    // soon, as a refused one.
    bool ParseMemory(std::string_view xml, const std::atomic<bool>* stop = nullptr);

    int m_nConnected = 0;
    std::string m_strUrl;
    CFeedSource m_source;
    std::vector<CFeedItem> m_items;
    int m_nDownloaded = 0;
    std::string m_strFolder;
    // Element depth while a parse runs (the document is 1), 0 outside it.
    int m_nDepth = 0;
    // The download's result of the last fetch that got that far (0: none).
    int m_nLastResult = 0;
    // Why the last fetch's parse refused the document (empty after a good
    // one and after a fetch that did not get that far).
    std::string m_strParseError;
    // Items the last fetch's parse left out beyond kMaxFeedItems.
    size_t m_nItemsLeftOut = 0;
    // Kept texts of the last fetch's parse that an entity's text ran past
    // kMaxItemTextBytes, so they are cut there.
    size_t m_nTextsCutByEntities = 0;

    // The walk over the document, step by step as the reader (feedread.h)
    // meets each element's start tag; no tree is built. Walk, the state of
    // a read, lives in feedread.cpp.
    struct Walk;
    // An element's step at its depth: m_nDepth grows by one for it (the
    // reader lowers it again at its end tag), and by its name (a prefixed
    // one matches none) it sets a channel text, is an image's or an item's
    // child, or begins an item.
    void WalkNode(Walk& walk, std::string_view name);
    // The element just begun as an image's child: "title", "url", "link",
    // "width", "height" and "description" set the image text of that name.
    void ParseImage(Walk& walk);
    // The element just begun as a kept item's child: "title",
    // "description", "link", "author", "category", "pubDate" and "subject"
    // set the item text of that name (a later one of a name sets it again).
    void ParseItem(Walk& walk);

private:
    FeedNet* m_net;
};

}  // namespace newsglass
