// Fuzzes the readers of a plug-in folder's files with whole file contents:
// PluginInfo.xml (every section), Deny.txt and icon.bmp. Besides crashes,
// hangs and leaks (the sanitizers), it stops when a decoded icon's pixels do
// not match its size or unescaping makes a text longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pluginhost/bmpimage.h"
#include "pluginhost/xmlplugin.h"

namespace {

void Die(const char* what) {
    std::fprintf(stderr, "plugininfo_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    XmlPluginDescription desc;
    ReadPluginInfoXml(text, desc);

    std::string unescaped(text);
    XmlUnescape(unescaped);
    if (unescaped.size() > text.size()) {
        Die("unescaping made the text longer");
    }

    IsPluginDenied(text, "Marvik");

    PluginIcon icon;
    if (DecodeBmpImage(text, icon)) {
        if (icon.Width < 1 || icon.Height < 1 || icon.Width > kMaxPluginIconSide ||
            icon.Height > kMaxPluginIconSide ||
            icon.Rgba.size() != size_t(icon.Width) * size_t(icon.Height) * 4) {
            Die("the icon's pixels do not match its size");
        }
    }
    return 0;
}
