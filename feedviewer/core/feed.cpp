#include "feedviewer/core/feed.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <utility>

#include "feedviewer/core/feedread.h"
#include "os/fileio.h"
#include "os/text.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace newsglass {

namespace {

// Reads the downloaded file, at most kMaxFeedBytes of it (the download is
// bounded by the same number).
bool ReadFeedFile(const std::string& path, std::string& bytes) {
    return os::FileSize(path) >= 0 && uint64_t(os::FileSize(path)) <= kMaxFeedBytes &&
           os::ReadWholeFile(path, bytes);
}

// The kind of a compressed file by its first bytes (null: none of them).
const char* CompressedKind(std::string_view bytes) {
    static const std::pair<std::string_view, const char*> kMagic[] = {
        {std::string_view("\x1f\x8b", 2), "gzip"},
        {std::string_view("\xfd"
                          "7zXZ\0",
                          6),
         "xz"},
        {std::string_view("BZh", 3), "bzip2"},
        {std::string_view("\x28\xb5\x2f\xfd", 4), "zstd"},
    };
    for (const auto& [magic, kind] : kMagic) {
        if (bytes.substr(0, magic.size()) == magic) {
            return kind;
        }
    }
    return nullptr;
}

// Once, before any parse: the parser's set-up is not meant to race with a
// parse on another thread.
void InitOnce() {
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

}  // namespace

bool HttpFeedNet::IsConnected(const std::string& url) {
    if (IsLoopbackUrl(url)) {
        return true;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        up = a->ifa_addr &&
             (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) &&
             (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

int HttpFeedNet::Download(const std::string& url, const std::string& file,
                          const std::atomic<bool>& stop) {
    QVXHTTP_OPTIONS options;
    options.maxBytes = m_maxBytes;
    options.connectTimeoutMs = m_connectTimeoutMs;
    options.totalTimeoutMs = m_totalTimeoutMs;
    options.progress = [&stop](uint64_t, uint64_t) { return !stop.load(); };
    return QVXHTTP_DownloadFileEx(nullptr, url.c_str(), file.c_str(), &options);
}

FeedNet& SystemFeedNet() {
    static HttpFeedNet net;
    return net;
}

bool IsLoopbackUrl(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return false;
    }
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    std::string host;
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = std::string(rest.substr(1, close - 1));
    } else {
        host = os::AsciiLower(rest.substr(0, rest.find(':')));
    }
    if (host == "localhost" || host == "localhost.") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

CFeed::CFeed(FeedNet& net) : m_net(&net) {
    InitOnce();
}

void CFeed::Fetch(const std::string& url) {
    static const std::atomic<bool> never{false};
    Fetch(url, never);
}

void CFeed::Fetch(const std::string& url, const std::atomic<bool>& stop) {
    // What a fetch before found is not this one's to report.
    m_strParseError.clear();
    m_nItemsLeftOut = 0;
    m_nTextsCutByEntities = 0;
    m_nConnected = m_net->IsConnected(url) ? 1 : 0;
    if (!m_nConnected) {
        return;
    }
    const std::string file = os::JoinPath(m_strFolder, kFeedFileName);
    ::unlink(file.c_str());
    m_nLastResult = m_net->Download(url, file, stop);
    if (m_nLastResult != QVXHTTP_OK) {
        m_nDownloaded = 0;
        return;
    }
    m_nDownloaded = 1;
    std::string bytes;
    if (!ReadFeedFile(file, bytes)) {
        m_strParseError = "the downloaded file cannot be read";
        m_nDownloaded = 0;
        return;
    }
    if (CompressedKind(bytes)) {
        // Never unpacked, and nothing to look at either.
        ::unlink(file.c_str());
    }
    if (!ParseMemory(bytes, &stop)) {
        // The file stays for a look until the next fetch deletes it.
        m_nDownloaded = 0;
        return;
    }
    ::unlink(file.c_str());
}

bool CFeed::ParseFile(const std::string& path) {
    std::string bytes;
    if (!ReadFeedFile(path, bytes)) {
        m_strParseError = "the downloaded file cannot be read";
        return false;
    }
    return ParseMemory(bytes);
}

bool CFeed::ParseMemory(std::string_view xml, const std::atomic<bool>* stop) {
    m_strParseError.clear();
    m_nItemsLeftOut = 0;
    m_nTextsCutByEntities = 0;
    if (xml.size() > kMaxFeedBytes) {
        m_strParseError = "the feed is too large";
        return false;
    }
    // From memory, libxml2 takes the bytes as they are, where a file name
    // would have a gzip or xz file unpacked without a limit.
    if (const char* kind = CompressedKind(xml)) {
        m_strParseError = std::string("the feed was sent compressed (") + kind +
                          ") without Content-Encoding and is never unpacked";
        return false;
    }
    return ReadFeed(*this, xml, stop);
}

}  // namespace newsglass
