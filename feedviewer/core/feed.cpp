#include "feedviewer/core/feed.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <functional>

#include "os/fileio.h"
#include "os/text.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace newsglass {

namespace {

// Names compare as the element's qualified name does: a prefixed element
// ("dc:subject") never matches a plain name.
bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && !(node->ns && node->ns->prefix) &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The element's character data, entities and CDATA resolved, without the
// blanks and line breaks that surround it in the file.
std::string Text(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return std::string();
    }
    std::string_view text(reinterpret_cast<const char*>(content));
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string out(text);
    xmlFree(content);
    return out;
}

// No network, no DTD loading, no external entities; errors are not printed.
// Entities are never substituted while parsing (no XML_PARSE_NOENT), and
// XML_PARSE_HUGE stays off, so the parser's own limits hold.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Set by the entity declaration handler of the parse running on this
// thread: the document declared an entity whose text it carries itself.
thread_local bool t_declaresEntity = false;

// Stops the parse at the first internal entity declaration, general or
// parameter. A feed has no use for them, and their references are where
// expansion attacks live ("billion laughs", or one large entity named many
// times, which the parser's limits do not see as long as it does not
// substitute). External entities are declared as usual; they are never
// loaded.
void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                  const xmlChar* systemId, xmlChar* content) {
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY) {
        t_declaresEntity = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

// Parses with a context of our own (`read` calls one of xmlCtxtRead*), walks
// the document into `feed` and frees it; false with feed.m_strParseError set
// when there is no document to walk.
bool ParseWith(CFeed& feed, const std::function<xmlDoc*(xmlParserCtxtPtr)>& read) {
    feed.m_strParseError.clear();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        feed.m_strParseError = "the XML parser cannot be set up";
        return false;
    }
    ctxt->sax->entityDecl = &OnEntityDecl;
    t_declaresEntity = false;
    xmlDoc* doc = read(ctxt);
    xmlFreeParserCtxt(ctxt);
    if (t_declaresEntity) {
        xmlFreeDoc(doc);
        feed.m_strParseError = "the feed declares entities of its own";
        return false;
    }
    if (!doc) {
        feed.m_strParseError = "the feed is not well-formed XML";
        return false;
    }
    feed.m_nDepth = 0;
    feed.WalkNode(reinterpret_cast<xmlNode*>(doc));
    xmlFreeDoc(doc);
    return true;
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
    if (!ParseFile(file)) {
        // The file stays for a look until the next fetch deletes it.
        m_nDownloaded = 0;
        return;
    }
    ::unlink(file.c_str());
}

bool CFeed::ParseFile(const std::string& path) {
    return ParseWith(*this, [&](xmlParserCtxtPtr ctxt) {
        return xmlCtxtReadFile(ctxt, path.c_str(), nullptr, kParseOptions);
    });
}

bool CFeed::ParseMemory(std::string_view xml) {
    if (xml.size() > size_t(INT_MAX)) {
        m_strParseError = "the feed is too large";
        return false;
    }
    return ParseWith(*this, [&](xmlParserCtxtPtr ctxt) {
        return xmlCtxtReadMemory(ctxt, xml.data(), int(xml.size()), "RssFeed.xml", nullptr,
                                 kParseOptions);
    });
}

void CFeed::WalkNode(xmlNode* node) {
    ++m_nDepth;
    if (node->type == XML_ELEMENT_NODE) {
        // The channel's own title, link and description sit at depth 4
        // (document, rss, channel, child); deeper ones belong to an image
        // or an item.
        const bool channelChild = m_nDepth == 4;
        struct Field {
            const char* name;
            std::string CFeedSource::*text;
            bool channelOnly;
        };
        static const Field kFields[] = {
            {"copyright", &CFeedSource::m_strCopyright, false},
            {"title", &CFeedSource::m_strTitle, true},
            {"link", &CFeedSource::m_strLink, true},
            {"description", &CFeedSource::m_strDescription, true},
            {"language", &CFeedSource::m_strLanguage, false},
            {"webMaster", &CFeedSource::m_strWebMaster, false},
            {"lastBuildDate", &CFeedSource::m_strLastBuildDate, false},
            {"ttl", &CFeedSource::m_strTtl, false},
            {"generator", &CFeedSource::m_strGenerator, false},
        };
        bool matched = IsElement(node, "rss");
        for (const Field& field : kFields) {
            if (!matched && IsElement(node, field.name) && (!field.channelOnly || channelChild)) {
                m_source.*field.text = Text(node);
                matched = true;
            }
        }
        if (!matched && IsElement(node, "image")) {
            ParseImage(node);
        } else if (!matched && IsElement(node, "item")) {
            ParseItem(node);
        }
    }
    // Document and element nodes have children; an entity reference's
    // children are the entity's own and are not walked.
    if (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE) {
        for (xmlNode* child = node->children; child; child = child->next) {
            WalkNode(child);
        }
    }
    --m_nDepth;
}

void CFeed::ParseImage(xmlNode* node) {
    static const std::pair<const char*, std::string CFeedSource::*> kFields[] = {
        {"title", &CFeedSource::m_strImageTitle},
        {"url", &CFeedSource::m_strImageUrl},
        {"link", &CFeedSource::m_strImageLink},
        {"width", &CFeedSource::m_strImageWidth},
        {"height", &CFeedSource::m_strImageHeight},
        {"description", &CFeedSource::m_strImageDescription},
    };
    for (xmlNode* child = node->children; child; child = child->next) {
        for (const auto& [name, text] : kFields) {
            if (IsElement(child, name)) {
                m_source.*text = Text(child);
                break;
            }
        }
    }
}

void CFeed::ParseItem(xmlNode* node) {
    static const std::pair<const char*, std::string CFeedItem::*> kFields[] = {
        {"title", &CFeedItem::m_strTitle},       {"description", &CFeedItem::m_strDescription},
        {"link", &CFeedItem::m_strLink},         {"author", &CFeedItem::m_strAuthor},
        {"category", &CFeedItem::m_strCategory}, {"pubDate", &CFeedItem::m_strPubDate},
        {"subject", &CFeedItem::m_strSubject},
    };
    CFeedItem item;
    for (xmlNode* child = node->children; child; child = child->next) {
        for (const auto& [name, text] : kFields) {
            if (IsElement(child, name)) {
                item.*text = Text(child);
                break;
            }
        }
    }
    m_items.push_back(std::move(item));
}

}  // namespace newsglass
