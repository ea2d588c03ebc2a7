// What the X server shows in a rectangle of the screen, read on a connection
// of its own (kept apart from wx and gtest: the X headers' macros clash).
#pragma once

#include <vector>

namespace guitest {

// RGB bytes, row by row, of the rectangle clipped to the screen; the
// clipped size comes back in width and height. False when nothing was read.
bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>& rgb,
                int* grabbedWidth, int* grabbedHeight);

}  // namespace guitest
