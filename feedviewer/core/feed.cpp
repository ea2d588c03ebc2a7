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
#include <map>
#include <set>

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

// No network, no DTD loading; errors are not printed. Entities are not
// substituted while parsing (no XML_PARSE_NOENT: libxml2 would merge every
// copy into the text before it, at a cost that grows with the square of the
// references); their references stay as nodes that Text() expands, and
// OnGetEntity below bounds what they expand to. External ones are never
// declared, so never loaded. XML_PARSE_HUGE stays off, so the parser's own
// limits hold as well.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// What the entities a feed declares may expand to, all references together
// (no more than the document itself either): enough for an ID prefix named
// on every item, far too little for an expansion attack.
constexpr size_t kMaxEntityText = 64u << 10;

// The character entities of HTML 4, which RSS 0.91 feeds take from the DTD
// their DOCTYPE names; that DTD is never fetched.
struct HtmlEntity {
    const char* name;
    unsigned code;
};
constexpr HtmlEntity kHtmlEntities[] = {
    {"AElig", 0xC6},     {"Aacute", 0xC1},    {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Alpha", 0x391},    {"Aring", 0xC5},     {"Atilde", 0xC3},   {"Auml", 0xC4},
    {"Beta", 0x392},     {"Ccedil", 0xC7},    {"Chi", 0x3A7},     {"Dagger", 0x2021},
    {"Delta", 0x394},    {"ETH", 0xD0},       {"Eacute", 0xC9},   {"Ecirc", 0xCA},
    {"Egrave", 0xC8},    {"Epsilon", 0x395},  {"Eta", 0x397},     {"Euml", 0xCB},
    {"Gamma", 0x393},    {"Iacute", 0xCD},    {"Icirc", 0xCE},    {"Igrave", 0xCC},
    {"Iota", 0x399},     {"Iuml", 0xCF},      {"Kappa", 0x39A},   {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Ntilde", 0xD1},    {"Nu", 0x39D},      {"OElig", 0x152},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},     {"Ograve", 0xD2},   {"Omega", 0x3A9},
    {"Omicron", 0x39F},  {"Oslash", 0xD8},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"Phi", 0x3A6},      {"Pi", 0x3A0},       {"Prime", 0x2033},  {"Psi", 0x3A8},
    {"Rho", 0x3A1},      {"Scaron", 0x160},   {"Sigma", 0x3A3},   {"THORN", 0xDE},
    {"Tau", 0x3A4},      {"Theta", 0x398},    {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},    {"Upsilon", 0x3A5},  {"Uuml", 0xDC},     {"Xi", 0x39E},
    {"Yacute", 0xDD},    {"Yuml", 0x178},     {"Zeta", 0x396},    {"aacute", 0xE1},
    {"acirc", 0xE2},     {"acute", 0xB4},     {"aelig", 0xE6},    {"agrave", 0xE0},
    {"alefsym", 0x2135}, {"alpha", 0x3B1},    {"amp", 0x26},      {"and", 0x2227},
    {"ang", 0x2220},     {"aring", 0xE5},     {"asymp", 0x2248},  {"atilde", 0xE3},
    {"auml", 0xE4},      {"bdquo", 0x201E},   {"beta", 0x3B2},    {"brvbar", 0xA6},
    {"bull", 0x2022},    {"cap", 0x2229},     {"ccedil", 0xE7},   {"cedil", 0xB8},
    {"cent", 0xA2},      {"chi", 0x3C7},      {"circ", 0x2C6},    {"clubs", 0x2663},
    {"cong", 0x2245},    {"copy", 0xA9},      {"crarr", 0x21B5},  {"cup", 0x222A},
    {"curren", 0xA4},    {"dArr", 0x21D3},    {"dagger", 0x2020}, {"darr", 0x2193},
    {"deg", 0xB0},       {"delta", 0x3B4},    {"diams", 0x2666},  {"divide", 0xF7},
    {"eacute", 0xE9},    {"ecirc", 0xEA},     {"egrave", 0xE8},   {"empty", 0x2205},
    {"emsp", 0x2003},    {"ensp", 0x2002},    {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7},      {"eth", 0xF0},       {"euml", 0xEB},     {"euro", 0x20AC},
    {"exist", 0x2203},   {"fnof", 0x192},     {"forall", 0x2200}, {"frac12", 0xBD},
    {"frac14", 0xBC},    {"frac34", 0xBE},    {"frasl", 0x2044},  {"gamma", 0x3B3},
    {"ge", 0x2265},      {"gt", 0x3E},        {"hArr", 0x21D4},   {"harr", 0x2194},
    {"hearts", 0x2665},  {"hellip", 0x2026},  {"iacute", 0xED},   {"icirc", 0xEE},
    {"iexcl", 0xA1},     {"igrave", 0xEC},    {"image", 0x2111},  {"infin", 0x221E},
    {"int", 0x222B},     {"iota", 0x3B9},     {"iquest", 0xBF},   {"isin", 0x2208},
    {"iuml", 0xEF},      {"kappa", 0x3BA},    {"lArr", 0x21D0},   {"lambda", 0x3BB},
    {"lang", 0x2329},    {"laquo", 0xAB},     {"larr", 0x2190},   {"lceil", 0x2308},
    {"ldquo", 0x201C},   {"le", 0x2264},      {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA},     {"lrm", 0x200E},     {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 0x3C},        {"macr", 0xAF},      {"mdash", 0x2014},  {"micro", 0xB5},
    {"middot", 0xB7},    {"minus", 0x2212},   {"mu", 0x3BC},      {"nabla", 0x2207},
    {"nbsp", 0xA0},      {"ndash", 0x2013},   {"ne", 0x2260},     {"ni", 0x220B},
    {"not", 0xAC},       {"notin", 0x2209},   {"nsub", 0x2284},   {"ntilde", 0xF1},
    {"nu", 0x3BD},       {"oacute", 0xF3},    {"ocirc", 0xF4},    {"oelig", 0x153},
    {"ograve", 0xF2},    {"oline", 0x203E},   {"omega", 0x3C9},   {"omicron", 0x3BF},
    {"oplus", 0x2295},   {"or", 0x2228},      {"ordf", 0xAA},     {"ordm", 0xBA},
    {"oslash", 0xF8},    {"otilde", 0xF5},    {"otimes", 0x2297}, {"ouml", 0xF6},
    {"para", 0xB6},      {"part", 0x2202},    {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6},      {"pi", 0x3C0},       {"piv", 0x3D6},     {"plusmn", 0xB1},
    {"pound", 0xA3},     {"prime", 0x2032},   {"prod", 0x220F},   {"prop", 0x221D},
    {"psi", 0x3C8},      {"quot", 0x22},      {"rArr", 0x21D2},   {"radic", 0x221A},
    {"rang", 0x232A},    {"raquo", 0xBB},     {"rarr", 0x2192},   {"rceil", 0x2309},
    {"rdquo", 0x201D},   {"real", 0x211C},    {"reg", 0xAE},      {"rfloor", 0x230B},
    {"rho", 0x3C1},      {"rlm", 0x200F},     {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"scaron", 0x161},   {"sdot", 0x22C5},   {"sect", 0xA7},
    {"shy", 0xAD},       {"sigma", 0x3C3},    {"sigmaf", 0x3C2},  {"sim", 0x223C},
    {"spades", 0x2660},  {"sub", 0x2282},     {"sube", 0x2286},   {"sum", 0x2211},
    {"sup", 0x2283},     {"sup1", 0xB9},      {"sup2", 0xB2},     {"sup3", 0xB3},
    {"supe", 0x2287},    {"szlig", 0xDF},     {"tau", 0x3C4},     {"there4", 0x2234},
    {"theta", 0x3B8},    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE},
    {"tilde", 0x2DC},    {"times", 0xD7},     {"trade", 0x2122},  {"uArr", 0x21D1},
    {"uacute", 0xFA},    {"uarr", 0x2191},    {"ucirc", 0xFB},    {"ugrave", 0xF9},
    {"uml", 0xA8},       {"upsih", 0x3D2},    {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118},  {"xi", 0x3BE},       {"yacute", 0xFD},   {"yen", 0xA5},
    {"yuml", 0xFF},      {"zeta", 0x3B6},     {"zwj", 0x200D},    {"zwnj", 0x200C},
};

std::string Utf8(unsigned code) {
    std::string out;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

const HtmlEntity* FindHtmlEntity(std::string_view name) {
    for (const HtmlEntity& e : kHtmlEntities) {
        if (name == e.name) {
            return &e;
        }
    }
    return nullptr;
}

// The parse running on this thread: set by ParseWith, read by the handlers
// below (libxml2 hands them the context of a nested parse of an entity's
// text, not always the outer one).
struct ParseState {
    xmlParserCtxtPtr ctxt = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::string refused;                          // why the parse was stopped
    bool hasDtd = false;                          // the DOCTYPE names an external DTD
    size_t budget = 0;                            // what declared entities may still expand to
    std::map<std::string, std::string> declared;  // internal general entities
    std::map<std::string, size_t> expanded;       // their expanded sizes
    std::set<std::string> external;               // external ones, not declared
    xmlSAXHandler sax{};                          // libxml2's own handlers

    void Refuse(void* ctx, const char* why) {
        if (refused.empty()) {
            refused = why;
        }
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        xmlStopParser(ctxt);
    }
    // Whether the parse goes on; stops it once the fetch is stopped.
    bool Going(void* ctx) {
        if (refused.empty() && stop && stop->load()) {
            Refuse(ctx, "the fetch was stopped");
        }
        return refused.empty();
    }
    // The size of an entity's text with every declared entity in it
    // expanded, at most kMaxEntityText + 1; a loop or a deep nesting counts
    // as too much.
    size_t ExpandedSize(const std::string& name, int depth = 0) {
        constexpr size_t kTooMuch = kMaxEntityText + 1;
        if (auto known = expanded.find(name); known != expanded.end()) {
            return known->second;
        }
        auto entity = declared.find(name);
        if (entity == declared.end()) {
            return name.size() + 2;
        }
        if (depth > 16) {
            return kTooMuch;
        }
        expanded[name] = kTooMuch;  // a loop back here is too much
        const std::string& text = entity->second;
        size_t size = 0;
        for (size_t i = 0; i < text.size() && size < kTooMuch; ++i) {
            const size_t end = text[i] == '&' && i + 1 < text.size() && text[i + 1] != '#'
                                   ? text.find(';', i)
                                   : std::string::npos;
            if (end == std::string::npos) {
                ++size;
                continue;
            }
            size += ExpandedSize(text.substr(i + 1, end - i - 1), depth + 1);
            i = end;
        }
        return expanded[name] = std::min(size, kTooMuch);
    }
};
thread_local ParseState* t_parse = nullptr;

// Internal parameter entities refuse the feed (a feed has no use for them,
// and they can declare further entities). Internal general ones are kept
// for OnGetEntity; external ones are left undeclared, so they are never
// loaded and their references stay as text.
void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                  const xmlChar* systemId, xmlChar* content) {
    ParseState& state = *t_parse;
    if (type == XML_INTERNAL_PARAMETER_ENTITY) {
        state.Refuse(ctx, "the feed declares parameter entities");
        return;
    }
    if (type != XML_INTERNAL_GENERAL_ENTITY) {
        state.external.insert(reinterpret_cast<const char*>(name));
        return;
    }
    const std::string key = reinterpret_cast<const char*>(name);
    if (!state.declared.count(key)) {
        state.declared[key] = content ? reinterpret_cast<const char*>(content) : "";
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

void OnExternalSubset(void*, const xmlChar*, const xmlChar* externalId, const xmlChar* systemId) {
    t_parse->hasDtd = t_parse->hasDtd || externalId || systemId;
}

xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

// Declares an entity of our own in the document: its text, parsed like a
// declared entity's.
xmlEntityPtr OwnEntity(const std::string& name, const std::string& text) {
    xmlDocPtr doc = t_parse->ctxt->myDoc;
    if (!doc) {
        return nullptr;
    }
    if (!doc->intSubset && !xmlCreateIntSubset(doc, nullptr, nullptr, nullptr)) {
        return nullptr;
    }
    return xmlAddDocEntity(doc, reinterpret_cast<const xmlChar*>(name.c_str()),
                           XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr,
                           reinterpret_cast<const xmlChar*>(text.c_str()));
}

// Every entity reference is looked up here. A declared entity takes its
// expanded size from the budget and stops the parse when the budget is
// spent. A reference to an external entity stays as its text. In a feed
// whose DOCTYPE names a DTD (not loaded), an undeclared HTML character
// entity stands for its character and any other undeclared reference for
// its own text.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name) {
    ParseState& state = *t_parse;
    if (!state.Going(ctx)) {
        return nullptr;
    }
    xmlEntityPtr entity = xmlSAX2GetEntity(ctx, name);
    const std::string key = reinterpret_cast<const char*>(name);
    if (entity && state.declared.count(key)) {
        const size_t size = state.ExpandedSize(key);
        if (size > state.budget) {
            state.Refuse(ctx, "the feed's entities expand to too much text");
            return nullptr;
        }
        state.budget -= size;
        return entity;
    }
    if (entity) {
        return entity;
    }
    if (state.external.count(key)) {
        return OwnEntity(key, "&#38;" + key + ";");
    }
    if (!state.hasDtd) {
        return nullptr;
    }
    const HtmlEntity* html = FindHtmlEntity(key);
    return OwnEntity(key, html ? Utf8(html->code) : "&#38;" + key + ";");
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaces, const xmlChar** nsList, int attributes, int defaulted,
                    const xmlChar** attrs) {
    if (t_parse->Going(ctx)) {
        t_parse->sax.startElementNs(ctx, localname, prefix, uri, namespaces, nsList, attributes,
                                    defaulted, attrs);
    }
}

void OnCharacters(void* ctx, const xmlChar* text, int length) {
    if (t_parse->Going(ctx)) {
        t_parse->sax.characters(ctx, text, length);
    }
}

void OnCdata(void* ctx, const xmlChar* text, int length) {
    if (t_parse->Going(ctx)) {
        t_parse->sax.cdataBlock(ctx, text, length);
    }
}

// Parses with a context of our own (`read` calls one of xmlCtxtRead*), walks
// the document into `feed` and frees it; false with feed.m_strParseError set
// when there is no document to walk.
bool ParseWith(CFeed& feed, size_t documentSize, const std::atomic<bool>* stop,
               const std::function<xmlDoc*(xmlParserCtxtPtr)>& read) {
    feed.m_strParseError.clear();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        feed.m_strParseError = "the XML parser cannot be set up";
        return false;
    }
    ParseState state;
    state.ctxt = ctxt;
    state.stop = stop;
    state.budget = std::min(kMaxEntityText, documentSize);
    state.sax = *ctxt->sax;
    ctxt->sax->entityDecl = &OnEntityDecl;
    ctxt->sax->externalSubset = &OnExternalSubset;
    ctxt->sax->resolveEntity = &OnResolveEntity;
    ctxt->sax->getEntity = &OnGetEntity;
    ctxt->sax->startElementNs = &OnStartElement;
    ctxt->sax->characters = &OnCharacters;
    ctxt->sax->cdataBlock = &OnCdata;
    t_parse = &state;
    xmlDoc* doc = read(ctxt);
    t_parse = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (!state.refused.empty()) {
        xmlFreeDoc(doc);
        feed.m_strParseError = state.refused;
        return false;
    }
    if (!doc) {
        feed.m_strParseError = "the feed is not well-formed XML";
        return false;
    }
    feed.m_nDepth = 0;
    feed.m_nItemsLeftOut = 0;
    feed.WalkNode(reinterpret_cast<xmlNode*>(doc));
    xmlFreeDoc(doc);
    return true;
}

// At most `bytes` bytes of text, cut before a UTF-8 continuation byte.
std::string CutText(std::string text, size_t bytes) {
    if (text.size() > bytes) {
        while (bytes > 0 && (uint8_t(text[bytes]) & 0xC0) == 0x80) {
            --bytes;
        }
        text.resize(bytes);
    }
    return text;
}

// Reads the downloaded file, at most kMaxFeedBytes of it (the download is
// bounded by the same number).
bool ReadFeedFile(const std::string& path, std::string& bytes) {
    return os::FileSize(path) >= 0 && uint64_t(os::FileSize(path)) <= kMaxFeedBytes &&
           os::ReadWholeFile(path, bytes);
}

// gzip, xz, bzip2 and zstd files by their first bytes.
bool IsCompressed(std::string_view bytes) {
    for (std::string_view magic :
         {std::string_view("\x1f\x8b", 2),
          std::string_view("\xfd"
                           "7zXZ\0",
                           6),
          std::string_view("BZh", 3), std::string_view("\x28\xb5\x2f\xfd", 4)}) {
        if (bytes.substr(0, magic.size()) == magic) {
            return true;
        }
    }
    return false;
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
    std::string bytes;
    if (!ReadFeedFile(file, bytes)) {
        m_strParseError = "the downloaded file cannot be read";
        m_nDownloaded = 0;
        return;
    }
    if (IsCompressed(bytes)) {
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
    if (xml.size() > kMaxFeedBytes) {
        m_strParseError = "the feed is too large";
        return false;
    }
    // From memory, libxml2 takes the bytes as they are: a gzip or xz file is
    // no XML, where a file name would have it unpacked without a limit.
    return ParseWith(*this, xml.size(), stop, [&](xmlParserCtxtPtr ctxt) {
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
    if (m_items.size() >= kMaxFeedItems) {
        ++m_nItemsLeftOut;
        return;
    }
    size_t kept = 0;
    for (const CFeedItem& item : m_items) {
        kept += item.m_strTitle.size() + item.m_strDescription.size();
    }
    if (kept >= kMaxFeedItemText) {
        ++m_nItemsLeftOut;
        return;
    }
    CFeedItem item;
    for (xmlNode* child = node->children; child; child = child->next) {
        for (const auto& [name, text] : kFields) {
            if (IsElement(child, name)) {
                item.*text = CutText(Text(child), kMaxItemTextBytes);
                break;
            }
        }
    }
    if (kept + item.m_strTitle.size() + item.m_strDescription.size() > kMaxFeedItemText) {
        ++m_nItemsLeftOut;
        return;
    }
    m_items.push_back(std::move(item));
}

}  // namespace newsglass
