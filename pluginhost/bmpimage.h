// The icon.bmp of a plug-in folder, decoded without any window library:
// Windows bitmap files with 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed or with bit-field masks, bottom-up or top-down. Compressed
// (RLE, JPEG, PNG) bitmaps and sides above kMaxPluginIconSide are refused.
#pragma once

#include <string_view>

#include "pluginhost/pluginbase.h"

// False, leaving `icon` as it was, for anything that is not such a file.
bool DecodeBmpImage(std::string_view data, PluginIcon& icon);
