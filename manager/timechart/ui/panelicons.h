// The type icons on the panel-name list's cards: the full-kind plug-in's
// and the plug-in panel type's icon, each with its transparent colour.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

class CPanelStatus;

// Draws the icons that apply at (x, y), each next one 2 px further right
// and 1 px lower. Bitmaps are made once per icon and kept.
void DrawPanelTypeIcons(wxDC& dc, const CPanelStatus* panel, int x, int y);
