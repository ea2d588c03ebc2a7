#include "feedviewer/core/feedread.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "os/text.h"

namespace newsglass {

namespace {

// No network, no DTD loading; errors are not printed. libxml2 never
// substitutes an entity (no XML_PARSE_NOENT): every reference in the text
// comes to OnReference. XML_PARSE_HUGE stays off, so the parser's own
// limits hold as well (an entity's text, for one, up to 10 MB).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// A kept text is cut at kMaxItemTextBytes; one byte more tells that it was
// longer and where a character starts.
constexpr size_t kTextWanted = kMaxItemTextBytes + 1;

// What entity expansions may copy in all, into the kept texts and into the
// text of an entity that names others: more than entities filling every
// kept title and description need, little enough to bound what a bomb
// costs.
constexpr size_t kMaxEntityText = 4u << 20;
// How deep entities may name one another.
constexpr size_t kMaxEntityDepth = 16;

// Bounds where libxml2 works more than linearly: it checks each attribute
// of a tag against the tag's others, looks an element's namespace up among
// all declared around it, keeps every declaration and every undeclared
// entity we stand in for, and its dictionary of names slows down as it
// fills (a million distinct names take it a minute). Feeds use a few of
// each.
constexpr size_t kMaxAttributes = 128;
constexpr size_t kMaxNamespaces = 64;
constexpr size_t kMaxDeclarations = 10000;
constexpr size_t kMaxNameBytes = 256u << 10;

const char* const kNotWellFormed = "the feed is not well-formed XML";
const char* const kTooMuchEntityText = "the feed's entities expand to too much text";
const char* const kCrowdedTag = "a tag of the feed has too many attributes";
const char* const kTooManyNames = "the feed uses too many distinct names";

// Whether a tag in `xml` has more than kMaxAttributes attributes (one tag of
// a million would keep libxml2 busy for hours): a look at the raw bytes
// before the parser sees them, skipping quoted values, comments, CDATA
// sections and processing instructions. A stop ends the look (as no
// crowded tag): the parse that follows sees it at once.
bool HasCrowdedTag(std::string_view xml, const std::atomic<bool>* stop = nullptr) {
    constexpr size_t kStopLook = 1u << 20;
    size_t nextLook = kStopLook;
    size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        if (i >= nextLook) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                return false;
            }
            nextLook = i + kStopLook;
        }
        const std::string_view rest = xml.substr(i);
        std::string_view end;
        if (rest.starts_with("<!--")) {
            end = "-->";
        } else if (rest.starts_with("<![CDATA[")) {
            end = "]]>";
        } else if (rest.starts_with("<?")) {
            end = "?>";
        }
        if (!end.empty()) {
            i = xml.find(end, i + 2);
            if (i == std::string_view::npos) {
                return false;
            }
            i += end.size();
            continue;
        }
        size_t attributes = 0;
        char quote = 0;
        for (++i; i < xml.size(); ++i) {
            const char c = xml[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=' && ++attributes > kMaxAttributes) {
                return true;
            } else if (c == '>' || c == '<') {
                break;  // a '<' starts the next look
            }
        }
    }
    return false;
}

// What an element sets, by its name: a channel text (wherever it is, or
// only as the channel's child), an image text (as an image's child), an
// item text (as a kept item's child).
struct ElementTexts {
    const char* name;
    std::string CFeedSource::*channel;
    bool channelChildOnly;
    std::string CFeedSource::*image;
    std::string CFeedItem::*item;
};
constexpr ElementTexts kElements[] = {
    {"copyright", &CFeedSource::m_strCopyright, false, nullptr, nullptr},
    {"title", &CFeedSource::m_strTitle, true, &CFeedSource::m_strImageTitle,
     &CFeedItem::m_strTitle},
    {"link", &CFeedSource::m_strLink, true, &CFeedSource::m_strImageLink, &CFeedItem::m_strLink},
    {"description", &CFeedSource::m_strDescription, true, &CFeedSource::m_strImageDescription,
     &CFeedItem::m_strDescription},
    {"language", &CFeedSource::m_strLanguage, false, nullptr, nullptr},
    {"webMaster", &CFeedSource::m_strWebMaster, false, nullptr, nullptr},
    {"lastBuildDate", &CFeedSource::m_strLastBuildDate, false, nullptr, nullptr},
    {"ttl", &CFeedSource::m_strTtl, false, nullptr, nullptr},
    {"generator", &CFeedSource::m_strGenerator, false, nullptr, nullptr},
    {"url", nullptr, false, &CFeedSource::m_strImageUrl, nullptr},
    {"width", nullptr, false, &CFeedSource::m_strImageWidth, nullptr},
    {"height", nullptr, false, &CFeedSource::m_strImageHeight, nullptr},
    {"author", nullptr, false, nullptr, &CFeedItem::m_strAuthor},
    {"category", nullptr, false, nullptr, &CFeedItem::m_strCategory},
    {"pubDate", nullptr, false, nullptr, &CFeedItem::m_strPubDate},
    {"subject", nullptr, false, nullptr, &CFeedItem::m_strSubject},
    {"image", nullptr, false, nullptr, nullptr},
    {"item", nullptr, false, nullptr, nullptr},
};
constexpr int kElementCount = int(std::size(kElements));
constexpr int kImage = kElementCount - 2;
constexpr int kItem = kElementCount - 1;

// The row of kElements for an element's name, -1 for any other. A prefixed
// element ("dc:subject") is none of them.
int ElementOf(std::string_view name) {
    for (int row = 0; !name.empty() && row < kElementCount; ++row) {
        if (kElements[row].name[0] == name[0] && kElements[row].name == name) {
            return row;
        }
    }
    return -1;
}

// A channel or image text's place in the walk: that of the element that
// sets it, or for an image's text, the image's and the child's index (the
// walk sets an image's texts when it reaches the image).
using WalkKey = std::pair<uint64_t, uint32_t>;

// One kept text being gathered: the character data of an element, with the
// text of the entities named in it, up to kTextWanted bytes.
struct Capture {
    std::string text;
    std::string CFeedSource::*sourceText = nullptr;  // a channel or image text,
    int slot = 0;                                    // at this index of sourceKey,
    std::string CFeedItem::*itemText = nullptr;      // or a text of
    size_t item = 0;                                 // an item of the parse
    bool abandoned = false;                          // an element later in the walk sets the text
    bool cutByEntity = false;                        // an entity's text ran past the cut

    bool Wants() const { return !abandoned && text.size() < kTextWanted; }
    // Takes what it still wants of chunk, whose first `blanks` bytes are
    // blanks, left out where the text starts; the bytes taken.
    size_t Take(std::string_view chunk, size_t blanks, bool fromEntity) {
        blanks = text.empty() ? blanks : 0;
        const size_t taken = std::min(chunk.size() - blanks, kTextWanted - text.size());
        text.append(chunk.data() + blanks, taken);
        cutByEntity = cutByEntity || (fromEntity && text.size() == kTextWanted);
        return taken;
    }
    // The text kept: cut at kMaxItemTextBytes (at a character's start),
    // without trailing blanks.
    std::string Kept() const {
        return std::string(os::TrimLine(
            std::string_view(text).substr(0, os::Utf8CutLength(text, kMaxItemTextBytes))));
    }
};

// An element open in the document.
struct OpenElement {
    int element = -1;       // its row of kElements
    uint64_t order = 0;     // its place in the walk
    uint32_t children = 0;  // child elements so far
    long item = -1;         // a kept item: its index among the parse's items
    size_t captures = 0;    // the capture stack's size before its own
};

// The text an entity stands for. A plain one (no markup, no reference)
// stands for its declared text; another is expanded on its first use, as
// far as a kept text can take, and that stays for its later uses.
struct Expansion {
    const xmlChar* content = nullptr;
    size_t length = 0;
    bool plain = false;
    bool building = false;
    bool built = false;
    std::string text;

    std::string_view Text() const {
        return plain ? std::string_view(reinterpret_cast<const char*>(content),
                                        std::min(length, kTextWanted))
                     : std::string_view(text);
    }
};

// A parse in progress: the document's, or the expansion of an entity's
// text (libxml2 hands the handlers the context of either). Expansions nest,
// so the handlers running are always the last one's.
struct Level {
    Expansion* expansion = nullptr;    // null for the document
    bool full = false;                 // stopped: the expansion has all it keeps
    std::vector<uint32_t> namespaces;  // declared by each open element
    size_t inScope = 0;
};

}  // namespace

// A read in progress: the walk's state (what is open, what is kept) and
// libxml2's, for the handlers below and the walk's steps (CFeed::WalkNode).
struct CFeed::Walk {
    CFeed& feed;
    xmlParserCtxtPtr ctxt = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::string refused;             // why the parse was stopped
    bool fatal = false;              // libxml2 met a fatal error (then it stops)
    std::string prefixedName;        // a prefixed element's name, one buffer for all
    bool hasDtd = false;             // the DOCTYPE names an outside DTD or parameter entity
    size_t budget = kMaxEntityText;  // what expansions may still copy
    size_t declarations = 0;
    size_t ownEntities = 0;
    std::set<std::string> external;        // outside general entities, not declared
    std::deque<Expansion> expansions;      // of the entities kept, each one's _private
    const xmlEntity* lastFound = nullptr;  // by OnGetEntity: the one a reference names
    std::vector<Level> levels{Level()};
    xmlSAXHandler sax{};  // libxml2's own handlers

    // What the walk has found; the feed takes it once the document was read
    // to its end.
    CFeedSource source;
    std::vector<CFeedItem> items;
    size_t itemsLeftOut = 0;
    size_t textsCutByEntities = 0;
    std::vector<OpenElement> open;
    std::vector<Capture> captures;
    // The captures that want more text, by index in the order they opened:
    // the first `filling` have text, the others (all opened since the last
    // text that was not only blanks) have none yet. Text goes to these
    // only, and blanks to the first ones only, so neither the captures that
    // are done nor those that saw only blanks cost a look at each piece.
    std::vector<size_t> wanting;
    size_t filling = 0;
    uint64_t order = 0;
    // Per channel text (by row) and image text (kElementCount + row): the
    // key of the element that sets it so far, and its open capture.
    std::array<WalkKey, 2 * kElementCount> sourceKey{};
    std::array<long, 2 * kElementCount> sourceCapture;

    explicit Walk(CFeed& f) : feed(f), source(f.m_source) { sourceCapture.fill(-1); }

    void Refuse(void* ctx, const char* why) {
        if (refused.empty()) {
            refused = why;
        }
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        xmlStopParser(ctxt);
    }
    // Whether the parse goes on; stops it once the fetch is stopped. Once
    // refused, an expansion that named the one refused stops here too.
    bool Going(void* ctx) {
        if (refused.empty() && stop && stop->load(std::memory_order_relaxed)) {
            Refuse(ctx, "the fetch was stopped");
        }
        if (!refused.empty()) {
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        }
        return refused.empty();
    }
    bool Expanding() const { return levels.size() > 1; }
    // Whether text here goes anywhere.
    bool Wants() const { return Expanding() ? !levels.back().full : !wanting.empty(); }
    void Charge(void* ctx, size_t bytes) {
        if (bytes > budget) {
            Refuse(ctx, kTooMuchEntityText);
        } else {
            budget -= bytes;
        }
    }

    // Hands text to where text goes: the captures open in the document, or
    // the entity being expanded. What comes of an entity is charged.
    void Put(void* ctx, std::string_view text, bool fromEntity) {
        size_t looked = 0;
        if (Expanding()) {
            Level& level = levels.back();
            std::string& out = level.expansion->text;
            looked = std::min(text.size(), kTextWanted - out.size());
            out.append(text.data(), looked);
            if (out.size() == kTextWanted) {
                level.full = true;
                xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
            }
            fromEntity = true;
        } else {
            const size_t blanks = text.size() - os::TrimLineStart(text).size();
            const bool onlyBlanks = blanks == text.size();
            const size_t takers = onlyBlanks ? filling : wanting.size();
            size_t still = 0;  // takers that want more
            for (size_t i = 0; i < takers; ++i) {
                Capture& capture = captures[wanting[i]];
                looked += capture.Take(text, blanks, fromEntity);
                if (capture.Wants()) {
                    wanting[still++] = wanting[i];
                }
            }
            wanting.erase(wanting.begin() + long(still), wanting.begin() + long(takers));
            filling = onlyBlanks ? still : wanting.size();
            looked += blanks;
        }
        if (fromEntity) {
            Charge(ctx, looked);
        }
    }

    // Keeps an internal general entity for OnReference. libxml2 takes it
    // as checked, with content of its own (a placeholder child), so it
    // neither parses its text nor expands it into attribute values, and
    // hands each reference in the text to OnReference.
    Expansion* Keep(xmlEntityPtr entity) {
        if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || entity->children) {
            return nullptr;
        }
        xmlNodePtr placeholder = xmlNewDocText(ctxt->myDoc, BAD_CAST "");
        if (!placeholder) {
            return nullptr;
        }
        placeholder->parent = reinterpret_cast<xmlNodePtr>(entity);
        entity->children = entity->last = placeholder;
        entity->owner = 1;
        Expansion& x = expansions.emplace_back();
        entity->_private = &x;
        x.content = entity->content ? entity->content : BAD_CAST "";
        x.length = size_t(std::max(entity->length, 0));
        const std::string_view text(reinterpret_cast<const char*>(x.content), x.length);
        x.plain = text.find_first_of("<&") == std::string_view::npos &&
                  text.find("]]>") == std::string_view::npos;
        // libxml2's mark of a checked entity, with its flag for a '<' (not
        // allowed in attribute values).
        entity->checked = 2 | (text.find('<') != std::string_view::npos ? 1 : 0);
        return &x;
    }

    // Declares an entity of our own in the document that stands for text.
    xmlEntityPtr OwnEntity(void* ctx, const std::string& name, const std::string& text) {
        if (++ownEntities > kMaxDeclarations) {
            Refuse(ctx, "the feed names too many undeclared entities");
            return nullptr;
        }
        xmlDocPtr doc = ctxt->myDoc;
        if (!doc || (!doc->intSubset && !xmlCreateIntSubset(doc, nullptr, nullptr, nullptr))) {
            return nullptr;
        }
        xmlEntityPtr entity =
            xmlAddDocEntity(doc, BAD_CAST name.c_str(), XML_INTERNAL_GENERAL_ENTITY, nullptr,
                            nullptr, BAD_CAST text.c_str());
        if (Expansion* x = Keep(entity)) {
            x->plain = false;
            x->built = true;
            x->text = text.substr(0, kTextWanted);
        }
        return entity;
    }

    // The text an entity stands for, as far as a kept text can take.
    std::string_view Expand(void* ctx, Expansion& x) {
        if (x.plain || x.built) {
            return x.Text();
        }
        if (x.building || levels.size() > kMaxEntityDepth) {
            Refuse(ctx, kTooMuchEntityText);  // it names itself, or nests too deep
            return {};
        }
        if (HasCrowdedTag(std::string_view(reinterpret_cast<const char*>(x.content), x.length))) {
            Refuse(ctx, kCrowdedTag);
            return {};
        }
        x.building = true;
        levels.emplace_back().expansion = &x;
        const int result = xmlParseBalancedChunkMemory(ctxt->myDoc, ctxt->sax, nullptr,
                                                       int(levels.size()), x.content, nullptr);
        const bool full = levels.back().full;
        levels.pop_back();
        x.building = false;
        x.built = true;
        if (result != 0 && !full && refused.empty()) {
            Refuse(ctx,
                   xmlDictGetUsage(ctxt->dict) >= kMaxNameBytes ? kTooManyNames : kNotWellFormed);
        }
        return x.text;
    }

    // Counts the namespaces an element declares; false (the parse refused)
    // when too many are in scope.
    bool OpenNamespaces(void* ctx, int count) {
        Level& level = levels.back();
        level.namespaces.push_back(uint32_t(std::max(count, 0)));
        level.inScope += level.namespaces.back();
        if (level.inScope > kMaxNamespaces) {
            Refuse(ctx, "the feed declares too many namespaces");
            return false;
        }
        return true;
    }
    void CloseNamespaces() {
        Level& level = levels.back();
        if (!level.namespaces.empty()) {
            level.inScope -= level.namespaces.back();
            level.namespaces.pop_back();
        }
    }

    void OpenCapture(Capture capture) {
        captures.push_back(std::move(capture));
        wanting.push_back(captures.size() - 1);
    }
    // Takes a capture out of wanting; the one closing or given up is one of
    // the last opened.
    void StopWanting(size_t capture) {
        const auto at = std::find(wanting.rbegin(), wanting.rend(), capture);
        if (at != wanting.rend()) {
            const size_t index = size_t(wanting.rend() - at) - 1;
            filling -= index < filling ? 1 : 0;
            wanting.erase(wanting.begin() + long(index));
        }
    }
    // A channel or image text that the element at `key` of the walk sets,
    // unless an element later in the walk sets it already.
    void OpenSourceCapture(std::string CFeedSource::*text, int slot, WalkKey key) {
        if (key <= sourceKey[slot]) {
            return;
        }
        sourceKey[slot] = key;
        if (sourceCapture[slot] >= 0) {
            captures[size_t(sourceCapture[slot])].abandoned = true;
            StopWanting(size_t(sourceCapture[slot]));
        }
        sourceCapture[slot] = long(captures.size());
        Capture capture;
        capture.sourceText = text;
        capture.slot = slot;
        OpenCapture(std::move(capture));
    }

    // Opens an element of kElements' row (-1: none of them) as the child
    // of the one open; the feed's depth is now the element's.
    void Enter(int row) {
        OpenElement element;
        element.element = row;
        element.order = ++order;
        element.captures = captures.size();
        if (!open.empty()) {
            ++open.back().children;
        }
        open.push_back(element);
        feed.m_nDepth = int(open.size()) + 1;  // the document is 1
    }
    // The element open around the one just begun, null for the root.
    const OpenElement* Parent() const { return open.size() > 1 ? &open[open.size() - 2] : nullptr; }
    // The element just begun is an item: one more kept, or one left out.
    void BeginItem() {
        if (feed.m_items.size() + items.size() < kMaxFeedItems) {
            open.back().item = long(items.size());
            items.emplace_back();
        } else {
            ++itemsLeftOut;
        }
    }

    // The element's end: its texts are complete, and the depth is its
    // parent's again.
    void EndElement() {
        if (open.empty()) {
            return;
        }
        const size_t first = open.back().captures;
        open.pop_back();
        feed.m_nDepth = int(open.size()) + 1;
        while (captures.size() > first) {
            Capture& capture = captures.back();
            StopWanting(captures.size() - 1);
            textsCutByEntities += capture.cutByEntity && !capture.abandoned ? 1 : 0;
            if (capture.sourceText) {
                if (sourceCapture[capture.slot] == long(captures.size() - 1)) {
                    sourceCapture[capture.slot] = -1;
                }
                if (!capture.abandoned) {
                    source.*capture.sourceText = capture.Kept();
                }
            } else {
                items[capture.item].*capture.itemText = capture.Kept();
            }
            captures.pop_back();
        }
    }
};

void CFeed::WalkNode(Walk& walk, std::string_view name) {
    const int row = ElementOf(name);
    walk.Enter(row);
    const OpenElement& element = walk.open.back();
    const OpenElement* parent = walk.Parent();
    // "title", "link" and "description" are the channel's only as its
    // children (document 1, rss 2, channel 3, child 4); the others wherever
    // they are.
    if (row >= 0 && kElements[row].channel && (!kElements[row].channelChildOnly || m_nDepth == 4)) {
        walk.OpenSourceCapture(kElements[row].channel, row, {element.order, 0});
    }
    if (parent && parent->element == kImage) {
        ParseImage(walk);
    }
    if (parent && parent->item >= 0) {
        ParseItem(walk);
    }
    if (row == kItem) {
        walk.BeginItem();
    }
}

void CFeed::ParseImage(Walk& walk) {
    const OpenElement& child = walk.open.back();
    const OpenElement& image = *walk.Parent();
    if (child.element >= 0 && kElements[child.element].image) {
        // Its place in the walk is the image's: the walk reads an image's
        // texts when it reaches the image.
        walk.OpenSourceCapture(kElements[child.element].image, kElementCount + child.element,
                               {image.order, image.children});
    }
}

void CFeed::ParseItem(Walk& walk) {
    const OpenElement& child = walk.open.back();
    if (child.element >= 0 && kElements[child.element].item) {
        Capture capture;
        capture.itemText = kElements[child.element].item;
        capture.item = size_t(walk.Parent()->item);
        walk.OpenCapture(std::move(capture));
    }
}

namespace {

using ParseState = CFeed::Walk;

thread_local ParseState* t_parse = nullptr;

// Counts a declaration of the DOCTYPE; false (the parse refused) past the
// bound.
bool Declared(void* ctx) {
    ParseState& state = *t_parse;
    if (++state.declarations > kMaxDeclarations) {
        state.Refuse(ctx, "the feed's DOCTYPE makes too many declarations");
    }
    return state.Going(ctx);
}

// Internal parameter entities refuse the feed (a feed has no use for them,
// and they can declare further entities). An outside parameter entity (RDF
// feeds name the XHTML entity sets so) is declared, so that naming it is no
// error, but never loaded. Internal general entities are kept for
// OnReference; outside general ones are left undeclared, so they are never
// loaded and their references stay as text.
void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                  const xmlChar* systemId, xmlChar* content) {
    ParseState& state = *t_parse;
    if (!Declared(ctx)) {
        return;
    }
    switch (type) {
        case XML_INTERNAL_PARAMETER_ENTITY:
            state.Refuse(ctx, "the feed declares parameter entities");
            return;
        case XML_EXTERNAL_PARAMETER_ENTITY:
            state.hasDtd = true;
            state.sax.entityDecl(ctx, name, type, publicId, systemId, content);
            return;
        case XML_INTERNAL_GENERAL_ENTITY:
            state.sax.entityDecl(ctx, name, type, publicId, systemId, content);
            state.Keep(xmlGetDocEntity(state.ctxt->myDoc, name));
            return;
        default:
            state.external.insert(reinterpret_cast<const char*>(name));
            return;
    }
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar* publicId,
                          const xmlChar* systemId, const xmlChar* notationName) {
    if (Declared(ctx)) {
        t_parse->sax.unparsedEntityDecl(ctx, name, publicId, systemId, notationName);
    }
}

void OnNotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId,
                    const xmlChar* systemId) {
    if (Declared(ctx)) {
        t_parse->sax.notationDecl(ctx, name, publicId, systemId);
    }
}

void OnElementDecl(void* ctx, const xmlChar* name, int type, xmlElementContentPtr content) {
    if (Declared(ctx)) {
        t_parse->sax.elementDecl(ctx, name, type, content);
    }
}

void OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    if (Declared(ctx)) {
        t_parse->sax.attributeDecl(ctx, element, name, type, def, defaultValue, tree);
    } else {
        xmlFreeEnumeration(tree);
    }
}

// Comes after the internal subset.
void OnExternalSubset(void* ctx, const xmlChar*, const xmlChar* externalId,
                      const xmlChar* systemId) {
    ParseState& state = *t_parse;
    state.hasDtd = state.hasDtd || externalId || systemId;
    // Attribute defaults the DOCTYPE declares are of no use here, and libxml2
    // would add them to every start tag of their element, each checked
    // against all the tag's attributes.
    xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->attsDefault) {
        xmlHashFree(ctxt->attsDefault, xmlHashDefaultDeallocator);
        ctxt->attsDefault = nullptr;
    }
}

xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

// Every entity reference is looked up here, in the text and in attribute
// values. A reference to an outside general entity stays as its text. In a
// feed whose DOCTYPE names a DTD or an outside parameter entity (neither
// loaded), an undeclared HTML character entity stands for its character
// and any other undeclared reference for its own text.
xmlEntityPtr GetEntity(void* ctx, const xmlChar* name) {
    ParseState& state = *t_parse;
    if (!state.Going(ctx)) {
        return nullptr;
    }
    if (xmlEntityPtr entity = xmlSAX2GetEntity(ctx, name)) {
        return entity;
    }
    const std::string key = reinterpret_cast<const char*>(name);
    if (state.external.count(key)) {
        return state.OwnEntity(ctx, key, "&" + key + ";");
    }
    if (!state.hasDtd) {
        return nullptr;
    }
    // The character entities of HTML 4, which RSS 0.91 feeds take from the
    // DTD their DOCTYPE names: libxml2's table of them.
    if (const htmlEntityDesc* html = htmlEntityLookup(name)) {
        xmlChar utf8[4];
        const int length = xmlCopyCharMultiByte(utf8, int(html->value));
        return state.OwnEntity(ctx, key,
                               std::string(reinterpret_cast<const char*>(utf8), size_t(length)));
    }
    return state.OwnEntity(ctx, key, "&" + key + ";");
}

// A reference in the text is looked up just before OnReference runs: the
// entity found saves OnReference a second look-up.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name) {
    xmlEntityPtr entity = GetEntity(ctx, name);
    t_parse->lastFound = entity;
    return entity;
}

// A reference in the text: the entity's text goes where text goes now, and
// when nothing takes text, it is not even expanded.
void OnReference(void* ctx, const xmlChar* name) {
    ParseState& state = *t_parse;
    if (!state.Going(ctx) || !state.Wants()) {
        return;
    }
    const xmlEntity* entity = state.lastFound && state.lastFound->name == name
                                  ? state.lastFound
                                  : xmlGetDocEntity(state.ctxt->myDoc, name);
    Expansion* expansion = entity ? static_cast<Expansion*>(entity->_private) : nullptr;
    if (!expansion) {
        return;
    }
    const std::string_view text = state.Expand(ctx, *expansion);
    state.Charge(ctx, 1);
    if (state.Going(ctx)) {
        state.Put(ctx, text, true);
    }
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                    int namespaces, const xmlChar**, int, int, const xmlChar**) {
    ParseState& state = *t_parse;
    if (state.Going(ctx) && state.OpenNamespaces(ctx, namespaces) && !state.Expanding()) {
        const char* local = reinterpret_cast<const char*>(localname);
        if (prefix) {
            // The name as written: "dc:subject" is not "subject".
            state.prefixedName.assign(reinterpret_cast<const char*>(prefix))
                .append(1, ':')
                .append(local);
            state.feed.WalkNode(state, state.prefixedName);
        } else {
            state.feed.WalkNode(state, local);
        }
    }
}

void OnEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState& state = *t_parse;
    if (state.Going(ctx)) {
        state.CloseNamespaces();
        if (!state.Expanding()) {
            state.EndElement();
        }
    }
}

// A fatal error makes the feed "not well-formed", whatever follows: the
// parse ends there. Left going, libxml2 reads on past it and formats a
// message for every bad token of the rest (16 MiB of "<a b=1 " took
// seconds).
void OnError(void*, xmlErrorPtr error) {
    if (error && error->level == XML_ERR_FATAL && t_parse) {
        t_parse->fatal = true;
        xmlStopParser(t_parse->ctxt);
    }
}

// Character data and CDATA alike.
void OnCharacters(void* ctx, const xmlChar* text, int length) {
    ParseState& state = *t_parse;
    if (state.Going(ctx) && state.Wants()) {
        state.Put(ctx, std::string_view(reinterpret_cast<const char*>(text), size_t(length)),
                  false);
    }
}

// The document as libxml2 reads it: in pieces, as from a file, so the
// parser holds only a window of it, and a stop is seen between pieces even
// where no handler runs (a long DOCTYPE).
struct FeedInput {
    std::string_view rest;
    ParseState* state;
};

int ReadInput(void* context, char* buffer, int length) {
    FeedInput& input = *static_cast<FeedInput*>(context);
    ParseState& state = *input.state;
    if (state.refused.empty() && state.stop && state.stop->load(std::memory_order_relaxed)) {
        state.refused = "the fetch was stopped";
    }
    if (!state.refused.empty()) {
        return -1;
    }
    const size_t n = std::min(input.rest.size(), size_t(std::max(length, 0)));
    std::memcpy(buffer, input.rest.data(), n);
    input.rest.remove_prefix(n);
    return int(n);
}

// libxml2 prints some faults of a feed (a predefined entity declared again)
// on stderr whatever the parse options say: a hostile feed could fill it
// with thousands of lines a fetch. The parse's own result says what went
// wrong, so those lines are dropped on this thread while it runs.
class QuietGenericErrors {
public:
    QuietGenericErrors() : m_func(xmlGenericError), m_context(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &Drop);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_func); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    static void Drop(void*, const char*, ...) {}
    xmlGenericErrorFunc m_func;
    void* m_context;
};

}  // namespace

bool ReadFeed(CFeed& feed, std::string_view xml, const std::atomic<bool>* stop) {
    if (HasCrowdedTag(xml, stop)) {
        feed.m_strParseError = kCrowdedTag;
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        feed.m_strParseError = "the XML parser cannot be set up";
        return false;
    }
    xmlDictSetLimit(ctxt->dict, kMaxNameBytes);
    const QuietGenericErrors quiet;
    ParseState state(feed);
    state.ctxt = ctxt;
    state.stop = stop;
    state.sax = *ctxt->sax;
    xmlSAXHandler& sax = *ctxt->sax;
    sax.entityDecl = &OnEntityDecl;
    sax.unparsedEntityDecl = &OnUnparsedEntityDecl;
    sax.notationDecl = &OnNotationDecl;
    sax.elementDecl = &OnElementDecl;
    sax.attributeDecl = &OnAttributeDecl;
    sax.externalSubset = &OnExternalSubset;
    sax.resolveEntity = &OnResolveEntity;
    sax.getEntity = &OnGetEntity;
    sax.reference = &OnReference;
    sax.startElementNs = &OnStartElement;
    sax.endElementNs = &OnEndElement;
    sax.characters = &OnCharacters;
    sax.ignorableWhitespace = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.serror = &OnError;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    t_parse = &state;
    FeedInput input{xml, &state};
    xmlDoc* doc =
        xmlCtxtReadIO(ctxt, &ReadInput, nullptr, &input, "RssFeed.xml", nullptr, kParseOptions);
    t_parse = nullptr;
    // A full dictionary is the one way libxml2 runs out of memory here.
    const bool namesFull = xmlDictGetUsage(ctxt->dict) >= kMaxNameBytes;
    // Not the document alone: out of memory is fatal, yet libxml2 then hands
    // back the document of what it read so far.
    const bool wellFormed = doc != nullptr && !state.fatal;
    xmlFreeParserCtxt(ctxt);
    xmlFreeDoc(doc);  // it holds the DOCTYPE only
    feed.m_nDepth = 0;
    if (!state.refused.empty() || !wellFormed) {
        feed.m_strParseError = !state.refused.empty() ? state.refused
                               : namesFull            ? kTooManyNames
                                                      : kNotWellFormed;
        return false;
    }
    feed.m_source = std::move(state.source);
    feed.m_items.insert(feed.m_items.end(), std::make_move_iterator(state.items.begin()),
                        std::make_move_iterator(state.items.end()));
    feed.m_nItemsLeftOut = state.itemsLeftOut;
    feed.m_nTextsCutByEntities = state.textsCutByEntities;
    return true;
}

}  // namespace newsglass
