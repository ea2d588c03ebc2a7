// Feed packages and feeds for the viewer's tests: a package is written the
// way the feed editor writes it (config.txt first, then the other members),
// from a list of config fields the test changes where it needs to.
//
//   viewertest::Package p;                       // a Basic item, no theme
//   p.fields[2] = "Plain";
//   p.AddTheme("Plain");                         // the fixture theme's files
//   viewertest::WritePackage(folder / "Show.tkp", p);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "feedviewer/core/feed.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace viewertest {

// Fields 0 to 36 of a Basic item with the editor's defaults and theme name
// "" (three slots, switch interval 10 s, reception interval 15 min).
std::vector<std::string> BasicFields();
std::string JoinFields(const std::vector<std::string>& fields);

struct Package {
    std::string url = "http://127.0.0.1:9/feed.xml";
    std::vector<std::string> fields = BasicFields();
    std::vector<std::string> imageLines;  // lines 3, 4, 5
    // Members after config.txt: name in the archive, content.
    std::vector<std::pair<std::string, std::string>> members;
    // Raw config.txt in place of the one made from url and fields.
    std::string configOverride;
    bool configFirst = true;

    // Adds <name>/themes.html, Css/style.css and Css/theme.css of a fixture
    // theme (tests/feededitor/fixtures/RSSThemes).
    void AddTheme(const std::string& name);
};

// Writes the package; false when the zip cannot be written.
bool WritePackage(const std::string& path, const Package& package);

// An RSS 2.0 document with a channel title and the given items (title,
// description), the texts escaped for XML.
std::string RssFeed(const std::vector<std::pair<std::string, std::string>>& items,
                    const std::string& channelTitle = "Channel");

// A news feed of `items` plain items of about 270 bytes each, as a news
// site gives them (60,000 of them come just under the download cap).
std::string NewsFeed(int items);

// A feed with the DOCTYPE's internal subset `declarations` and one item
// (title "I") whose description is `description` as written.
std::string EntityFeed(const std::string& declarations, const std::string& description);

// A feed that names one entity of `entityBytes` `references` times in an
// item's description: small on the wire, expanded a thousandfold when the
// text is read with its entities resolved.
std::string FlatEntityFeed(size_t entityBytes, int references);

// A feed whose 16 KiB entity is named in the title, description and link of
// each of its 100 items: 24 KB that fill 4.8 MiB of kept texts.
std::string EveryTextEntityFeed();

// A feed whose one entity holds `ampersands` bare "&" (written as character
// references) and then `filler` bytes, named in the item's description:
// not well-formed once expanded, and long to scan for the references in it.
std::string BareAmpersandEntityFeed(size_t ampersands, size_t filler);

// A feed whose entity e1 names e2 `references` times, e2 names e3, and e3
// holds `bytes` bytes of 'y', each declared before the one it names; the
// item's description names e1 (2,560 x 16 KiB: 40 MiB). A comment pads the
// feed to `fileBytes` (149 KB by default).
std::string EntityOrderFeed(size_t references = 2560, size_t bytes = 16 << 10,
                            size_t fileBytes = 149000);

// A feed of `items` items, each with a title ("Item <n>"), a description and
// a guid that names a 16-byte entity.
std::string GuidEntityFeed(int items);

// An RSS 1.0 (RDF) feed whose DOCTYPE declares and names the XHTML Latin 1
// entity set, an outside parameter entity at systemId, and whose item uses
// its entities: title "Caf&eacute; cr&egrave;me", description "Na&iuml;ve".
std::string RdfParameterEntityFeed(
    const std::string& systemId = "http://www.w3.org/TR/xhtml1/DTD/xhtml-lat1.ent");

// A network the tests drive: connected or not, each download answers
// `result` and, when that is a success, writes `feed`. Downloads are recorded
// with the time `clock` points to (0 without one).
class FakeNet : public newsglass::FeedNet {
public:
    explicit FakeNet(const int64_t* clock = nullptr) : m_clock(clock) {}
    bool IsConnected(const std::string&) override { return connected; }
    int Download(const std::string& url, const std::string& file,
                 const std::atomic<bool>& stop) override;

    bool connected = true;
    int result = QVXHTTP_OK;
    std::string feed = RssFeed({{"One", "first"}, {"Two", "second"}});
    std::vector<int64_t> fetches;
    std::vector<std::string> urls;

private:
    const int64_t* m_clock;
};

// A fixture file of tests/feedviewer/fixtures.
std::string FixturePath(const std::string& name);

}  // namespace viewertest
