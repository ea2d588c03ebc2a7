#include "manager/timechart/ui/panelicons.h"

#include <wx/image.h>

#include <map>
#include <vector>

#include "manager/core/panelstatus.h"
#include "pluginhost/pluginbase.h"
#include "pluginhost/xmlplugin.h"

namespace {

// A bitmap made from an icon, with what it was made from: a plug-in loaded
// again may hold its icon at an address an earlier one used.
struct CachedIcon {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    uint32_t transparent = 0;
    wxBitmap bitmap;
};

// A bitmap of a plug-in's icon whose transparent colour (and transparent
// alpha) shows what lies under it.
const wxBitmap* IconBitmap(const PluginTypeInfo& type) {
    static std::map<const PluginIcon*, CachedIcon> cache;
    const PluginIcon& icon = type.IconBitmap;
    if (!icon.IsOk() || icon.Rgba.size() < size_t(icon.Width) * size_t(icon.Height) * 4) {
        return nullptr;
    }
    CachedIcon& cached = cache[&icon];
    if (cached.bitmap.IsOk() && cached.width == icon.Width && cached.height == icon.Height &&
        cached.transparent == type.IconTransparentColour && cached.rgba == icon.Rgba) {
        return &cached.bitmap;
    }
    wxImage image(icon.Width, icon.Height);
    image.InitAlpha();
    const uint32_t key = type.IconTransparentColour;
    for (int y = 0; y < icon.Height; ++y) {
        for (int x = 0; x < icon.Width; ++x) {
            const uint8_t* p = &icon.Rgba[(size_t(y) * size_t(icon.Width) + size_t(x)) * 4];
            image.SetRGB(x, y, p[0], p[1], p[2]);
            const uint32_t colour = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            image.SetAlpha(x, y, colour == key ? 0 : p[3]);
        }
    }
    cached.rgba = icon.Rgba;
    cached.width = icon.Width;
    cached.height = icon.Height;
    cached.transparent = key;
    cached.bitmap = wxBitmap(image, 32);
    return &cached.bitmap;
}

}  // namespace

void DrawPanelTypeIcons(wxDC& dc, const CPanelStatus* panel, int x, int y) {
    if (!panel) {
        return;
    }
    // The built-in pull type has no icon; then the full kind's, the type's.
    const PluginTypeInfo* types[] = {
        panel->FullPlugin ? &panel->FullPlugin->Type : nullptr,
        panel->XmlPlugin ? &panel->XmlPlugin->Info.Type : nullptr,
    };
    for (const PluginTypeInfo* type : types) {
        const wxBitmap* bitmap = type ? IconBitmap(*type) : nullptr;
        if (bitmap) {
            dc.DrawBitmap(*bitmap, x, y, true);
            x += 2;
            y += 1;
        }
    }
}
