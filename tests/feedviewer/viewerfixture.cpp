/*
 * Builds the input for the feed viewer's tests in memory and on disk. Package data is collected in
 * a plain struct, then turned into a config text and zipped through temporary source files. The
 * feed builders return XML as strings: plain feeds escape their texts, while entity feeds insert
 * them raw so that references survive to the reader. A test can hand such a string to the fake
 * network, which writes it out as a successful download.
 */
#include "viewerfixture.h"

#include <unistd.h>

#include "archive/zipwriter.h"
#include "feedshared/feedconfig.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace viewertest {

// Position is the meaning here: tests overwrite entries by index, so inserting or dropping one
// shifts those after it. Index 2 is the empty string.
std::vector<std::string> BasicFields() {
    return {"1",           "3",      "",        "#ffe5bd", "#",      "#c0893c",     "#ebbe7f",
            "Arial",       "15",     "#FFFF00", "Bold",    "Arial",  "12",          "#800000",
            "Bold",        "10",     "none",    "none",    "15",     "<css></css>", "<css></css>",
            "<css></css>", "center", "middle",  "center",  "middle", "0",           "1",
            "2",           "1",      "none",    "-1",      "-1",     "-1",          "-1",
            "-1",          "-1"};
}

// No quoting or escaping is done, so a comma inside a field reads as a separator. An empty field
// keeps its place: "1", "3", "" becomes "1,3,".
std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i ? "," : "") + fields[i];
    }
    return line;
}

// Only appends members; the theme name in fields[2] stays as it was, so the caller sets that too.
void Package::AddTheme(const std::string& name) {
    const std::string folder = std::string(FEED_THEME_DIR) + "/" + name;
    for (const char* file : {"themes.html", "Css/style.css", "Css/theme.css"}) {
        members.emplace_back(name + "/" + file, testsupport::ReadFile(folder + "/" + file));
    }
}

bool WritePackage(const std::string& path, const Package& package) {
    testsupport::TempFolder work;
    std::string config = package.configOverride;
    // An empty override means "build the config", so it cannot be used to ask for an empty config
    // file.
    if (config.empty()) {
        feed::ConfigText text;
        text.url = package.url;
        text.line2 = JoinFields(package.fields);
        text.imageLines = package.imageLines;
        config = feed::EncodeConfigFile(text);
    }
    // The package is const and may be written again, so the config entry goes into a copy.
    std::vector<std::pair<std::string, std::string>> members = package.members;
    members.insert(package.configFirst ? members.begin() : members.end(),
                   {feed::kConfigFileName, config});
    ZipArchiveHandle* zip = CreateZipArchive(path);
    if (!zip) {
        return false;
    }
    bool ok = true;
    int n = 0;
    for (const auto& [name, content] : members) {
        // Sources get numbered names because member names such as "Plain/Css/style.css" contain
        // folders that do not exist in the work folder.
        const std::string source = work / ("member" + std::to_string(n++));
        testsupport::WriteFile(source, content);
        // The add stands before "&& ok" so that it still runs for later members after one has
        // failed.
        ok = AddZipArchiveItem(zip, name, source) == kZipOk && ok;
    }
    // Closing also comes first in the condition, so the handle is closed even when an add failed.
    return CloseZipArchive(zip) == kZipOk && ok;
}

std::string RssFeed(const std::vector<std::pair<std::string, std::string>>& items,
                    const std::string& channelTitle) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n"
        "<channel>\n<title>" +
        EscapeXmlText(channelTitle) +
        "</title>\n<link>http://example.com/</link>\n"
        "<description>A channel</description>\n";
    for (const auto& [title, description] : items) {
        xml += "<item><title>" + EscapeXmlText(title) + "</title><description>" +
               EscapeXmlText(description) + "</description></item>\n";
    }
    return xml + "</channel>\n</rss>\n";
}

std::string FixturePath(const std::string& name) {
    return std::string(FEED_VIEWER_FIXTURE_DIR) + "/" + name;
}

std::string NewsFeed(int items) {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < items; ++i) {
        list.emplace_back("Headline number " + std::to_string(i) + " of the day",
                          "The story number " + std::to_string(i) +
                              " in a few sentences of plain text, as a news feed gives it: who "
                              "did what, where and when, what it means for the town, and what "
                              "comes next by tonight.");
    }
    return RssFeed(list);
}

// Both arguments go in unescaped: "&e;" must stay a reference, and the caller answers for the
// markup.
std::string EntityFeed(const std::string& declarations, const std::string& description) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [" + declarations +
           "]>\n<rss version=\"2.0\"><channel><title>T</title><item><title>I</title>"
           "<description>" +
           description + "</description></item></channel></rss>\n";
}

// Each reference costs 3 bytes and expands to entityBytes: 1,000 references to a 1,000-byte entity
// turn 3,000 bytes into 1,000,000.
std::string FlatEntityFeed(size_t entityBytes, int references) {
    std::string refs;
    for (int i = 0; i < references; ++i) {
        refs += "&e;";
    }
    return EntityFeed("<!ENTITY e \"" + std::string(entityBytes, 'x') + "\">", refs);
}

std::string EveryTextEntityFeed() {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY big \"" +
                      std::string(16 << 10, 'b') + "\">]>\n<rss version=\"2.0\"><channel>\n";
    // 100 items with 3 references each make 300 expansions of 16,384 bytes, 4,915,200 in total.
    for (int i = 0; i < 100; ++i) {
        xml +=
            "<item><title>&big;</title><description>&big;</description><link>&big;</link></item>\n";
    }
    return xml + "</channel></rss>\n";
}

std::string BareAmpersandEntityFeed(size_t ampersands, size_t filler) {
    std::string text;
    text.reserve(ampersands * 5 + filler);
    for (size_t i = 0; i < ampersands; ++i) {
        // The character reference is resolved when the declaration is read, so the entity's value
        // holds a bare "&" that is parsed again where "&e;" stands. A literal "&" here would
        // already break the declaration.
        text += "&#38;";
    }
    text.append(filler, 'x');
    return EntityFeed("<!ENTITY e \"" + text + "\">", "&e;");
}

std::string EntityOrderFeed(size_t references, size_t bytes, size_t fileBytes) {
    std::string names;
    for (size_t i = 0; i < references; ++i) {
        names += "&e2;";
    }
    std::string feed =
        EntityFeed("<!ENTITY e1 \"" + names + "\"><!ENTITY e2 \"&e3;\"><!ENTITY e3 \"" +
                       std::string(bytes, 'y') + "\">",
                   "&e1;");
    // The 7 is the length of "<!--" plus "-->": a 1,000-byte feed padded to 1,500 gets 493 spaces.
    // Adding on the left keeps the unsigned subtraction below from wrapping. A feed already at or
    // near the target size stays unpadded.
    if (feed.size() + 7 < fileBytes) {
        feed += "<!--" + std::string(fileBytes - feed.size() - 7, ' ') + "-->";
    }
    return feed;
}

// Numbering starts at 1, and the number follows the reference, so the first guid expands to
// "tag:example.com,1" and each item's guid differs.
std::string GuidEntityFeed(int items) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY id \"tag:example.com,\">]>\n"
        "<rss version=\"2.0\"><channel><title>Guids</title>\n";
    for (int i = 1; i <= items; ++i) {
        const std::string n = std::to_string(i);
        xml += "<item><title>Item " + n + "</title><description>Story " + n +
               "</description><guid>&id;" + n + "</guid></item>\n";
    }
    return xml + "</channel></rss>\n";
}

// The document itself declares none of eacute, egrave and iuml; they resolve only if the reader
// loads the set at systemId. That string lands between double quotes unescaped, so it must not
// contain one.
std::string RdfParameterEntityFeed(const std::string& systemId) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE rdf:RDF [\n"
           "<!ENTITY % HTMLlat1 PUBLIC \"-//W3C//ENTITIES Latin 1 for XHTML//EN\"\n \"" +
           systemId +
           "\">\n%HTMLlat1;\n]>\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
           " xmlns=\"http://purl.org/rss/1.0/\">\n"
           "<channel rdf:about=\"http://example.com/\"><title>Le journal</title>"
           "<link>http://example.com/</link><description>Nouvelles</description></channel>\n"
           "<item rdf:about=\"http://example.com/1\"><title>Caf&eacute; cr&egrave;me</title>"
           "<link>http://example.com/1</link><description>Na&iuml;ve</description></item>\n"
           "</rdf:RDF>\n";
}

// The call is recorded before the result is looked at, so failed downloads count too and both
// lists share an index. The clock is read through its pointer on each call, letting a test move
// time between downloads. On failure the target file is left untouched, and the stop flag is
// ignored.
int FakeNet::Download(const std::string& url, const std::string& file, const std::atomic<bool>&) {
    fetches.push_back(m_clock ? *m_clock : 0);
    urls.push_back(url);
    if (result == QVXHTTP_OK) {
        testsupport::WriteFile(file, feed);
    }
    return result;
}

}  // namespace viewertest
