#include "manager/timechart/ui/panelicons.h"

#include <wx/image.h>

#include <map>

#include "manager/core/panelstatus.h"
#include "manager/core/pluginhost/pluginbase.h"
#include "manager/core/pluginhost/xmlplugin.h"

namespace {

// A bitmap of a plug-in's icon whose transparent colour (and transparent
// alpha) shows what lies under it.
const wxBitmap* IconBitmap(const PluginTypeInfo& type) {
    static std::map<const PluginIcon*, wxBitmap> cache;
    const PluginIcon& icon = type.IconBitmap;
    if (!icon.IsOk() || icon.Rgba.size() < size_t(icon.Width) * size_t(icon.Height) * 4) {
        return nullptr;
    }
    auto found = cache.find(&icon);
    if (found != cache.end()) {
        return &found->second;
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
    return &cache.emplace(&icon, wxBitmap(image, 32)).first->second;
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
