/*
 * Splits a key-coloured picture into a blackened picture and its mask; the bitmap form works
 * through the image form.
 */
#include "shared/gui/maskbitmap.h"

void CreateMaskImage(wxImage& image, const wxColour& key, wxImage& mask) {
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    mask.Create(w, h, false);
    unsigned char* src = image.GetData();
    unsigned char* dst = mask.GetData();
    // Both buffers hold three bytes a pixel, so the pointers step together: with key 255,0,255, a
    // pixel 255,0,254 stays as it is and gets mask 0.
    for (int i = 0; i < w * h; ++i, src += 3, dst += 3) {
        bool isKey = src[0] == key.Red() && src[1] == key.Green() && src[2] == key.Blue();
        unsigned char v = isKey ? 255 : 0;
        dst[0] = dst[1] = dst[2] = v;
        if (isKey) {
            src[0] = src[1] = src[2] = 0;
        }
    }
}

bool CreateMaskBitmap(wxBitmap& bitmap, const wxColour& key, wxBitmap& mask) {
    if (!bitmap.IsOk()) {
        return false;
    }
    wxImage image = bitmap.ConvertToImage();
    wxImage maskImage;
    CreateMaskImage(image, key, maskImage);
    bitmap = wxBitmap(image);
    mask = wxBitmap(maskImage, 1);
    return bitmap.IsOk() && mask.IsOk();
}
