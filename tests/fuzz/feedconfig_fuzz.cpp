// Fuzzes what the feed programs read from a feed package besides the zip
// itself. The first byte picks the reader, the rest is the file:
//   0  config.txt: read, applied to an item, the preview page built from it
//      and the item written again by each writer;
//   1  a theme's style.css: decoded and given the item's fonts;
//   2  a theme's themes.html: made into the preview page.
// Crashes, hangs, leaks and undefined behaviour stop it (the sanitizers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "feedshared/feedconfig.h"
#include "feedshared/previewhtml.h"
#include "feedshared/themetext.h"

namespace {

feed::FeedSettings Defaults() {
    feed::FeedSettings s;
    feed::SetDefaults(s, "Arial", "Arial", "/program");
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    feed::FeedSettings s = Defaults();
    switch (data[0] % 3) {
        case 0: {
            feed::ConfigFile config;
            if (!feed::ReadConfigFile(bytes, config)) {
                break;
            }
            for (const std::string& field : config.fields) {
                feed::IsSafeEntryName(field);
            }
            if (feed::ApplyConfigFile(s, config, "/data/Temp/pkg")) {
                feed::BuildPreviewHtml(s);
                for (feed::ConfigWriter writer :
                     {feed::ConfigWriter::kFrame, feed::ConfigWriter::kPreview,
                      feed::ConfigWriter::kAdvancedView, feed::ConfigWriter::kBasicView}) {
                    feed::ConfigFile again;
                    feed::ReadConfigFile(feed::EncodeConfigFile(feed::BuildConfigText(s, writer)),
                                         again);
                }
            }
            break;
        }
        case 1:
            feed::EncodeThemeCss(feed::TransformStyleSheet(feed::DecodeStyleSheet(bytes), s));
            break;
        default:
            feed::TransformTemplate(bytes, s, "/data/RSSThemes/T/Css/theme.css", {});
            break;
    }
    return 0;
}
