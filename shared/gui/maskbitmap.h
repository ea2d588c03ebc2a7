// Transparent drawing of bitmaps that use a key colour for "no pixel".
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>

// Builds a monochrome mask of the bitmap's size, white where the key colour
// was and black elsewhere, and blackens the key colour in the bitmap. The
// caller owns the mask.
bool CreateMaskBitmap(wxBitmap& bitmap, const wxColour& key, wxBitmap& mask);

// The same on images (no display needed): `image` gets black where the key
// was; `mask` becomes a black/white image of the same size.
void CreateMaskImage(wxImage& image, const wxColour& key, wxImage& mask);
