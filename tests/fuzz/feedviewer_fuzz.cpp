// Fuzzes what the feed viewer reads from outside besides the package's zip
// and config.txt. The first byte picks the reader, the rest is the input:
//   0  a downloaded feed: walked, its items made into the display list and
//      the page's data block and built-in layout;
//   1  a feed item's description: made link-inert and cleaned;
//   2  a theme's themes.html: its row template laid out with items;
//   3  a theme's style.css: given the item's fonts.
// Crashes, hangs, leaks and undefined behaviour stop it (the sanitizers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feedviewer/core/feed.h"
#include "feedviewer/core/pagebuild.h"

namespace {

// A Basic item's config fields as the viewer holds them after a start.
const newsglass::Fields& Fields() {
    static const newsglass::Fields fields = {"http://127.0.0.1/feed.xml",
                                             "3",
                                             "Plain",
                                             "#ffe5bd",
                                             "#",
                                             "#c0893c",
                                             "#ebbe7f",
                                             "Arial",
                                             "15",
                                             "#FFFF00",
                                             "Bold",
                                             "Arial",
                                             "12",
                                             "#800000",
                                             "Bold",
                                             "10",
                                             "none",
                                             "none",
                                             "15",
                                             "",
                                             "",
                                             "",
                                             "center",
                                             "middle",
                                             "center",
                                             "middle",
                                             "0",
                                             "1",
                                             "2",
                                             "1",
                                             " ",
                                             "-1",
                                             "-1",
                                             "-1",
                                             "",
                                             "",
                                             "-1"};
    return fields;
}

const std::vector<std::string>& SomeItems() {
    static const std::vector<std::string> items = {"One", "<b>first</b>", "Two \"2\"", ""};
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const newsglass::LayoutNumbers numbers = newsglass::BuiltInLayoutNumbers(640, 320, 3);
    switch (data[0] % 4) {
        case 0: {
            class NoNet : public newsglass::FeedNet {
                bool IsConnected(const std::string&) override { return false; }
                int Download(const std::string&, const std::string&,
                             const std::atomic<bool>&) override {
                    return -1;
                }
            } net;
            newsglass::CFeed feed(net);
            if (!feed.ParseMemory(bytes)) {
                break;
            }
            std::vector<std::string> list;
            newsglass::AppendDisplayTexts(feed.m_items, list);
            newsglass::DataBlock(list, Fields(), "/program");
            newsglass::BuiltInLayout(Fields(), numbers, list);
            break;
        }
        case 1:
            newsglass::DisplayDescription(bytes);
            newsglass::SanitizeDescription(bytes);
            break;
        case 2: {
            size_t rowIndex = 0;
            newsglass::ThemeTable(newsglass::ThemeTemplateRows(bytes), Fields(),
                                  newsglass::ThemeLayoutNumbers(640, 320, 3), SomeItems(),
                                  rowIndex);
            break;
        }
        case 3:
            newsglass::ThemeStyleSheet(bytes, Fields());
            break;
    }
    return 0;
}
