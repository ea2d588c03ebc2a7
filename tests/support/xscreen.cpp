#include "tests/support/xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace guitest {

namespace {

unsigned char Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) {
        return 0;
    }
    int shift = 0;
    while (!((mask >> shift) & 1)) {
        ++shift;
    }
    return (unsigned char)(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

}  // namespace

bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>& rgb,
                int* grabbedWidth, int* grabbedHeight) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    int screen = DefaultScreen(display);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + width, DisplayWidth(display, screen));
    int bottom = std::min(y + height, DisplayHeight(display, screen));
    XImage* shot = nullptr;
    if (right > left && bottom > top) {
        shot = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(right - left),
                         unsigned(bottom - top), AllPlanes, ZPixmap);
    }
    if (!shot) {
        XCloseDisplay(display);
        return false;
    }
    *grabbedWidth = right - left;
    *grabbedHeight = bottom - top;
    rgb.clear();
    rgb.reserve(size_t(*grabbedWidth) * size_t(*grabbedHeight) * 3);
    for (int row = 0; row < *grabbedHeight; ++row) {
        for (int column = 0; column < *grabbedWidth; ++column) {
            unsigned long pixel = XGetPixel(shot, column, row);
            rgb.push_back(Channel(pixel, shot->red_mask));
            rgb.push_back(Channel(pixel, shot->green_mask));
            rgb.push_back(Channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    XCloseDisplay(display);
    return true;
}

}  // namespace guitest
