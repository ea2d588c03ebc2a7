// Image loading and drawing over wxImage. Handles are heap wxImage objects.
#include "imagekit/imagekit.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/log.h>

#include <mutex>

#define IK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void EnsureHandlers() {
    static std::once_flag once;
    // wxImage recognises a file only through registered handlers, so they must be in place before
    // a load; call_once keeps concurrent first loads from registering them twice.
    std::call_once(once, [] { wxInitAllImageHandlers(); });
}

}  // namespace

IK_EXPORT IKHandle IKFileLoad(const char* path, int, int, int, int, int, int, int) {
    if (!path || !*path) {
        return 0;
    }
    EnsureHandlers();
    wxLogNull noLog;  // a bad file is a failed load, not a message box
    auto* image = new wxImage();
    if (!image->LoadFile(wxString::FromUTF8(path)) || !image->IsOk()) {
        delete image;
        return 0;
    }
    return reinterpret_cast<IKHandle>(image);
}

IK_EXPORT int IKImageOut(void* dc, IKHandle handle, const IKRect* rect, int, int, int) {
    auto* image = reinterpret_cast<wxImage*>(handle);
    auto* target = static_cast<wxDC*>(dc);
    if (!image || !target || !rect) {
        return 0;
    }
    int w = rect->right - rect->left;
    // Right and bottom lie just outside the drawn area: left 10 and right 110 give a width of 100.
    // An empty or reversed rectangle draws nothing and returns 0.
    int h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0) {
        return 0;
    }
    // Scale returns a new image, so the handle keeps its full-size picture for later drawings at
    // other sizes.
    wxImage scaled = image->Scale(w, h, wxIMAGE_QUALITY_HIGH);
    target->DrawBitmap(wxBitmap(scaled), rect->left, rect->top, false);
    return 1;
}

IK_EXPORT int IKFreeMemory(IKHandle handle) {
    delete reinterpret_cast<wxImage*>(handle);
    return handle ? 1 : 0;
}
