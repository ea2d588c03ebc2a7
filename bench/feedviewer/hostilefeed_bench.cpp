// Feeds made to hurt the viewer's parse, each within the 16 MiB a download
// may bring: how long CFeed::ParseMemory takes on each and the peak resident
// memory of the process meanwhile (goal: under 1 s and 300 MB for every
// one), and how soon a stop ends a running parse (goal: well under 1 s).
// The shapes: entities of bare "&", entities declared before the ones they
// name, entity bombs in every kept text, many small nodes, references and
// entity texts of many references, kept texts nested deep and fed blanks
// piece by piece, tags that never end and a quote that never closes, tags
// of many attributes, many namespaces, attribute defaults and declarations,
// and ordinary large feeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/smoke.h"
#include "feedviewer/core/feed.h"
#include "tests/feedviewer/viewerfixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace newsglass;
using benchsupport::SmokeOr;

// The bytes a shape may fill: the download's cap, a little less for the
// feed around it.
size_t Room() {
    return SmokeOr<size_t>(kMaxFeedBytes - 4096, 64 << 10);
}

// The room left beside `used` bytes.
size_t RoomBeside(size_t used) {
    return Room() > used ? Room() - used : 0;
}

std::string Repeat(const std::string& unit, size_t bytes) {
    std::string out;
    out.reserve(bytes);
    while (out.size() + unit.size() <= bytes) {
        out += unit;
    }
    return out;
}

// A feed of 100 items, each given by item(i) inside <item>.
template <class Item>
std::string Items(const std::string& declarations, Item item) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [" + declarations +
                      "]>\n<rss version=\"2.0\"><channel><title>T</title>\n";
    for (int i = 0; i < 100; ++i) {
        xml += "<item>" + item(i) + "</item>\n";
    }
    return xml + "</channel></rss>\n";
}

std::string Laughs() {
    std::string declarations = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        declarations += "<!ENTITY l" + std::to_string(i) + " \"" +
                        Repeat("&l" + std::to_string(i - 1) + ";", 50) + "\">";
    }
    return declarations;
}

std::string AttributeList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += " b" + std::to_string(i) + "=\"\"";
    }
    return list;
}

// The shapes.
std::string BareAmpersands() {
    return viewertest::BareAmpersandEntityFeed(SmokeOr(65537, 64), SmokeOr(9000000, 9000));
}
// 149 KB whose one description expanded to 40 MiB.
std::string EntityOrder() {
    return viewertest::EntityOrderFeed(SmokeOr(2560, 16));
}
std::string LaughsInEveryText() {
    return Items(Laughs(), [](int) {
        return std::string("<title>&l9;</title><description>&l9;</description>");
    });
}
std::string SmallNodes() {
    return viewertest::EntityFeed("", Repeat("<a/>", Room()));
}
// Markup the look for crowded tags reads before the parse: tags that never
// end, and one quoted value that never closes.
std::string OpenTags() {
    return viewertest::EntityFeed("", Repeat("<a b=1 ", Room()));
}
std::string OpenQuote() {
    return viewertest::EntityFeed("", "<a b=\"" + Repeat("x<y ", Room()));
}
std::string References() {
    return viewertest::EntityFeed("<!ENTITY e \"x\">", Repeat("&e;", Room()));
}
// libxml2 takes an entity's text up to 10 MB.
size_t EntityRoom() {
    return std::min<size_t>(Room(), 9000000);
}
// Five entities of small nodes, each naming the next first: 9 MB of
// expansions, one inside the other (libxml2 takes a DOCTYPE up to 10 MB).
std::string ExpansionsInside() {
    std::string declarations;
    for (int i = 1; i <= 5; ++i) {
        declarations += "<!ENTITY e" + std::to_string(i) + " \"" +
                        (i < 5 ? "&e" + std::to_string(i + 1) + ";" : "") +
                        Repeat("<a/>", SmokeOr<size_t>(1900000, 1000)) + "\">";
    }
    return viewertest::EntityFeed(declarations, "&e1;");
}
std::string EntityOfReferences() {
    return viewertest::EntityFeed(
        "<!ENTITY z \"x\"><!ENTITY a \"" + Repeat("&z;", EntityRoom()) + "\">", "&a;");
}
std::string EntityOfSmallNodes() {
    return viewertest::EntityFeed("<!ENTITY a \"" + Repeat("<a/>", EntityRoom()) + "\">",
                                  Repeat("&a;", RoomBeside(EntityRoom())));
}
// As many entities as a DOCTYPE may declare, each of markup without text
// (expanded one by one), named over and over in a kept text.
std::string EntitiesOfMarkup() {
    std::string declarations, references;
    for (int i = 0; i < SmokeOr(9999, 100); ++i) {
        declarations += "<!ENTITY e" + std::to_string(i) + " \"<a/>\">";
        references += "&e" + std::to_string(i) + ";";
    }
    return viewertest::EntityFeed(declarations,
                                  Repeat(references, RoomBeside(declarations.size())));
}
// A DTD named, and references to undeclared entities of distinct names.
std::string UndeclaredReferences() {
    std::string references;
    for (size_t i = 0; references.size() < Room(); ++i) {
        references += "&u" + std::to_string(i) + ";";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"http://127.0.0.1:9/rss.dtd\">\n"
           "<rss version=\"2.0\"><channel><item><description>" +
           references + "</description></item></channel></rss>\n";
}
// As many distinct names as the parse takes, named over and over.
std::string ManyNames() {
    std::string nodes;
    for (int i = 0; i < SmokeOr(24000, 100); ++i) {
        nodes += "<n" + std::to_string(i) + " a" + std::to_string(i) + "=\"\"/>";
    }
    return viewertest::EntityFeed("", Repeat(nodes, Room()));
}
std::string DistinctNames() {
    std::string nodes;
    for (size_t i = 0; nodes.size() < Room(); ++i) {
        nodes += "<n" + std::to_string(i) + " a" + std::to_string(i) + "=\"\"/>";
    }
    return viewertest::EntityFeed("", nodes);
}
// Texts kept by elements nested in one another (100 items, each in the
// title of the one before; 250 copyrights, each giving up the one around it),
// and then only blanks, one character reference at a time.
std::string BlanksInside(int depth, const std::string& openTags, const std::string& closeTags) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += openTags;
        close += closeTags;
    }
    return viewertest::EntityFeed("", open + Repeat("&#9;", RoomBeside(2 * open.size())) + close);
}
std::string NestedTextsOfBlanks() {
    return BlanksInside(100, "<item><title>", "</title></item>");
}
std::string DeepTextsOfBlanks() {
    return BlanksInside(250, "<copyright>", "</copyright>");
}
std::string TagsOf128Attributes() {
    return viewertest::EntityFeed("", Repeat("<a" + AttributeList(128) + "/>", Room()));
}
std::string OneTagOf200000Attributes() {
    return viewertest::EntityFeed("", "<a" + AttributeList(SmokeOr(200000, 200)) + "/>");
}
// 64 prefixes in scope (as many as are taken), and small nodes that name the
// first one.
std::string SixtyFourNamespaces() {
    std::string open, close;
    for (int i = 0; i < 64; ++i) {
        open += "<n xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\">";
        close += "</n>";
    }
    return viewertest::EntityFeed("", open + Repeat("<p0:a/>", RoomBeside(open.size())) + close);
}
// 4,096 prefixes in scope.
std::string ManyNamespaces() {
    std::string open, close;
    for (int i = 0; i < 256; ++i) {
        open += "<n";
        for (int j = 0; j < 16; ++j) {
            open += " xmlns:p" + std::to_string(i * 16 + j) + "=\"u\"";
        }
        open += ">";
        close += "</n>";
    }
    return viewertest::EntityFeed("", open + Repeat("<p0:a/>", RoomBeside(open.size())) + close);
}
std::string AttributeDefaults() {
    std::string list;
    for (int i = 0; i < 1000; ++i) {
        list += " b" + std::to_string(i) + " CDATA \"v\"";
    }
    return viewertest::EntityFeed("<!ATTLIST a" + list + ">",
                                  Repeat("<a/>", RoomBeside(list.size())));
}
std::string Declarations() {
    std::string declarations;
    for (size_t i = 0; declarations.size() < Room(); ++i) {
        declarations += "<!ENTITY e" + std::to_string(i) + " \"\">";
    }
    return viewertest::EntityFeed(declarations, "d");
}
std::string Items60000() {
    return viewertest::NewsFeed(SmokeOr(60000, 100));
}
std::string Descriptions15KiB() {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < SmokeOr(1000, 10); ++i) {
        list.emplace_back("Post " + std::to_string(i), std::string(15 << 10, 'w'));
    }
    return viewertest::RssFeed(list);
}

void BM_HostileFeed(benchmark::State& state, std::string (*make)()) {
    const std::string xml = make();
    double peak = 0, grown = 0;
    bool read = false;
    size_t items = 0;
    std::string refused;
    for (auto _ : state) {
        testsupport::ResetResidentPeak();
        const double before = testsupport::ProcessStatusKb("VmRSS:") / 1024.0;
        CFeed feed;
        read = feed.ParseMemory(xml);
        items = feed.m_items.size();
        refused = feed.m_strParseError;
        peak = testsupport::ProcessStatusKb("VmHWM:") / 1024.0;
        grown = peak - before;
    }
    state.counters["file_mb"] = double(xml.size()) / (1 << 20);
    state.counters["peak_mb"] = peak;
    state.counters["parse_mb"] = grown;
    state.counters["read"] = read;
    state.counters["items"] = double(items);
    state.SetLabel(refused);
}
BENCHMARK_CAPTURE(BM_HostileFeed, bare_ampersands_9mb, &BareAmpersands)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, entity_order_149kb_40mib, &EntityOrder)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, laughs_in_every_text, &LaughsInEveryText)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, small_nodes_16mb, &SmallNodes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, open_tags_16mb, &OpenTags)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, open_quote_16mb, &OpenQuote)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, references_16mb, &References)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, entity_of_references_9mb, &EntityOfReferences)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, expansions_inside_9mb, &ExpansionsInside)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, entity_of_small_nodes_16mb, &EntityOfSmallNodes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, entities_of_markup_16mb, &EntitiesOfMarkup)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, undeclared_references_16mb, &UndeclaredReferences)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, many_names_16mb, &ManyNames)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, distinct_names_16mb, &DistinctNames)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, nested_texts_of_blanks_16mb, &NestedTextsOfBlanks)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, deep_texts_of_blanks_16mb, &DeepTextsOfBlanks)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, tags_of_128_attributes_16mb, &TagsOf128Attributes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, one_tag_of_200000_attributes, &OneTagOf200000Attributes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, namespaces_64_16mb, &SixtyFourNamespaces)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, namespaces_4096_16mb, &ManyNamespaces)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, attribute_defaults_16mb, &AttributeDefaults)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, declarations_16mb, &Declarations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, items_60000, &Items60000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileFeed, descriptions_15kib, &Descriptions15KiB)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// From a stop set some milliseconds (the argument) into the parse to the
// parse's end (0 when the parse ended before).
void BM_StopDuringParse(benchmark::State& state, std::string (*make)()) {
    const std::string xml = make();
    double afterStopMs = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        CFeed feed;
        std::thread parse([&] {
            feed.ParseMemory(xml, &stop);
            ended = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const bool endedBefore = ended;
        const auto stopped = std::chrono::steady_clock::now();
        stop = true;
        parse.join();
        afterStopMs = endedBefore ? 0
                                  : std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - stopped)
                                        .count();
    }
    state.counters["after_stop_ms"] = afterStopMs;
}
// Into the DOCTYPE's entity, past it, and into the nodes.
BENCHMARK_CAPTURE(BM_StopDuringParse, bare_ampersands_9mb, &BareAmpersands)
    ->Arg(50)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Into the expansions, where an entity named inside another is expanded.
BENCHMARK_CAPTURE(BM_StopDuringParse, expansions_inside_9mb, &ExpansionsInside)
    ->Arg(200)
    ->Arg(250)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StopDuringParse, small_nodes_16mb, &SmallNodes)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
