// The description cleaner on markup that never finishes: a "<" that starts
// no complete tag, attributes and quotes left open, comments, declarations
// and raw-text elements never closed, references never ended, anchors cut
// short, and a mix of them, each as a 16 KiB text (the longest a feed text
// is kept) against ordinary markup of the same length. Measured as a title
// (cleaned) and as a description (made link-inert, then cleaned), and as a
// feed of 100 items of such titles and descriptions through the parse and
// the display list, as a refresh takes a fetched feed. Goal: every shape
// within 3x of the ordinary text or feed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/smoke.h"
#include "feedviewer/core/feed.h"
#include "feedviewer/core/pagebuild.h"

namespace {

using namespace newsglass;
using benchsupport::SmokeOr;

size_t TextBytes() {
    return SmokeOr<size_t>(kMaxItemTextBytes, 1024);
}

// `head` once, then `unit` over and over, to TextBytes() exactly.
std::string Text(const std::string& head, const std::string& unit) {
    std::string out = head;
    while (out.size() < TextBytes()) {
        out += unit;
    }
    out.resize(TextBytes());
    return out;
}

struct Shape {
    const char* name;
    std::string text;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"ordinary",
         Text("",
              "<p>A post with <b>some</b> markup &amp; a <a href=\"http://e.com/\">link</a>, "
              "<img src=\"http://e.com/a.png\" alt=\"a\"><br/>and words.</p>\n")},
        {"open_tags", Text("", "<x ")},
        {"open_attributes", Text("", "<x a=1 ")},
        {"open_quotes", Text("", "<x a=\"")},
        {"open_quote_then_tags", Text("<x a=\"", "<y b=1 ")},
        {"open_comment", Text("<!--", "<x ")},
        {"open_declarations", Text("", "<!x <?y ")},
        {"open_script", Text("<script>", "<x ")},
        {"open_dropped", Text("<object>", "<x ")},
        {"open_references", Text("", "&a&#1&#x")},
        {"open_anchors", Text("", "<a href=")},
        {"mix", Text("", "<x a=1 <y b=\"<!-- &am <!d <?p <a href=<script <object ")},
    };
    return shapes;
}

void BM_CleanTitle(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DisplayTitle(*text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void BM_CleanDescription(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DisplayDescription(*text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

// What a refresh does with a fetched feed: the parse, then the display list.
void BM_FeedToDisplayList(benchmark::State& state, const std::string* xml) {
    size_t shown = 0;
    for (auto _ : state) {
        CFeed feed;
        if (!feed.ParseMemory(*xml)) {
            state.SkipWithError("the feed did not parse");
            break;
        }
        std::vector<std::string> list;
        AppendDisplayTexts(feed.m_items, list);
        shown = list.size() / 2;
    }
    state.counters["items"] = double(shown);
    state.counters["file_kb"] = double(xml->size()) / 1024;
}

// 100 items of the text as title and description, in CDATA so that every
// shape makes a feed of the same size.
std::string Feed(const std::string& text) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Feed</title>\n";
    for (size_t i = 0; i < SmokeOr<size_t>(100, 2); ++i) {
        xml += "<item><title><![CDATA[" + text + "]]></title><description><![CDATA[" + text +
               "]]></description></item>\n";
    }
    return xml + "</channel></rss>\n";
}

const bool registered = [] {
    static std::vector<std::string> feeds;
    feeds.reserve(Shapes().size());
    for (const Shape& shape : Shapes()) {
        feeds.push_back(Feed(shape.text));
    }
    for (size_t i = 0; i < Shapes().size(); ++i) {
        const Shape& shape = Shapes()[i];
        benchmark::RegisterBenchmark((std::string("BM_CleanTitle/") + shape.name).c_str(),
                                     BM_CleanTitle, &shape.text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_CleanDescription/") + shape.name).c_str(),
                                     BM_CleanDescription, &shape.text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_FeedToDisplayList/") + shape.name).c_str(),
                                     BM_FeedToDisplayList, &feeds[i])
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
