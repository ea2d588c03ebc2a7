// Feed packages and feeds for the viewer's tests: a package is written the
// way the feed editor writes it (config.txt first, then the other members),
// from a list of config fields the test changes where it needs to.
//
//   viewertest::Package p;                       // a Basic item, no theme
//   p.fields[2] = "Plain";
//   p.AddTheme("Plain");                         // the fixture theme's files
//   viewertest::WritePackage(folder / "Show.tkp", p);
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// A fixture file of tests/feedviewer/fixtures.
std::string FixturePath(const std::string& name);

}  // namespace viewertest
