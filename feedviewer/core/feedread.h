// Reading a feed document into a CFeed (feed.h): libxml2's stream parser
// with handlers of our own, so no tree is built and only what a fetch keeps
// is gathered as the parse goes. At each start tag the handler takes the
// walk's step, CFeed::WalkNode, which hands an image's children to
// CFeed::ParseImage and a kept item's to CFeed::ParseItem; the end tag
// completes the element's texts.
//
// What is kept, as the walk of the document finds it: the channel's texts
// (copyright, language, webMaster, lastBuildDate, ttl and generator
// wherever they are; title, link and description as children of the
// channel, at depth 4), the image's texts (children of an "image"), and the
// first kMaxFeedItems "item" elements with the texts of their children; a
// later element of the same name sets a text again. Every text is the
// element's character data with entities and CDATA resolved, without the
// blanks around it, cut at kMaxItemTextBytes.
//
// Entities: an internal entity's references are expanded only into a text
// being kept and only as far as its cut (a text that an entity's text runs
// past the cut is counted); an entity that names others is
// expanded once. All expansions together copy at most a few MiB, and an
// entity that names itself refuses the feed, as does an internal parameter
// entity. Outside entities are never loaded: an outside general entity's
// reference stays as its text, and where the DOCTYPE names an outside DTD or
// parameter entity, an undeclared HTML character entity stands for its
// character and any other undeclared reference for its own text.
//
// Markup on which libxml2 works more than linearly is bounded: tags of very
// many attributes, namespaces in scope, declarations, undeclared entities
// and distinct names. A bound passed refuses the feed with its reason.
#pragma once

#include <atomic>
#include <string_view>

#include "feedviewer/core/feed.h"

namespace newsglass {

// Reads xml into feed: its channel texts set, its items appended,
// m_nItemsLeftOut and m_nTextsCutByEntities counted. False (feed unchanged but for m_strParseError)
// when the document is not well-formed or is refused; setting stop (from
// any thread) ends the parse soon, as a refused one.
bool ReadFeed(CFeed& feed, std::string_view xml, const std::atomic<bool>* stop);

}  // namespace newsglass
