/*
 * Turns the bytes of a Windows bitmap into an RGBA icon whose first row is the top one.
 * DecodeBmpImage reads the header, then checks sides, depth and compression, then checks that the
 * palette and pixel rows lie inside the data, and only then allocates and converts. The pixel loop
 * relies on that order, as it tests no bounds itself. The result grows in a local icon and is
 * moved out at the end, so an early return leaves the caller's icon alone.
 */
#include "pluginhost/bmpimage.h"

#include <cstdint>

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Goes byte by byte, so alignment and the machine's byte order do not matter. The uint8_t cast
// keeps a byte above 0x7F from sign-extending. The caller must have checked that at + 1 is inside
// the data.
uint32_t U16(std::string_view d, size_t at) {
    return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8;
}

uint32_t U32(std::string_view d, size_t at) {
    return U16(d, at) | U16(d, at + 2) << 16;
}

// A channel of a bit-field pixel scaled to 0..255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    // Without this exit a zero mask would keep the loop below running forever.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    // The shifted mask is also the channel's largest value. For mask 0x03E0 the shift is 5 and the
    // mask becomes 31, so a value of 16 gives 16 * 255 / 31 = 131. The product needs 64 bits for
    // wide masks.
    const uint32_t value = (pixel >> shift) & mask;
    return uint8_t(uint64_t(value) * 255 / mask);
}

}  // namespace

bool DecodeBmpImage(std::string_view d, PluginIcon& icon) {
    // 14 bytes of file header plus the smallest information header of 12 make 26.
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') {
        return false;
    }
    const uint32_t pixelOffset = U32(d, 10);
    const uint32_t headerSize = U32(d, 14);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t colourCount = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {  // the old core header
        width = U16(d, 18);
        height = U16(d, 20);
        bitCount = U16(d, 24);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= 124 && d.size() >= 54) {
        width = int32_t(U32(d, 18));
        height = int32_t(U32(d, 22));
        bitCount = U16(d, 28);
        compression = U32(d, 30);
        colourCount = U32(d, 46);
    } else {
        return false;
    }
    const bool topDown = height < 0;
    if (topDown) {
        // The 64-bit variable lets even the lowest 32-bit height be negated without overflow.
        height = -height;
    }
    if (width < 1 || height < 1 || width > kMaxPluginIconSide || height > kMaxPluginIconSide) {
        return false;
    }
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!paletted && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return false;
    }
    if (compression != kBiRgb &&
        !(compression == kBiBitfields && (bitCount == 16 || bitCount == 32))) {
        return false;
    }

    // Masks: the defaults of uncompressed files, or the three after a
    // 40-byte header (inside larger headers at the same place).
    uint32_t masks[3] = {0, 0, 0};
    if (compression == kBiBitfields) {
        if (d.size() < 14 + 40 + 12) {
            return false;
        }
        masks[0] = U32(d, 54);
        masks[1] = U32(d, 58);
        masks[2] = U32(d, 62);
    } else if (bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bitCount == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }

    // The palette follows the header (and the masks of a 40-byte header).
    size_t paletteStart = 14 + headerSize;
    if (compression == kBiBitfields && headerSize == 40) {
        paletteStart += 12;
    }
    uint32_t paletteSize = 0;
    if (paletted) {
        const uint32_t full = 1u << bitCount;
        paletteSize = colourCount == 0 || colourCount > full ? full : colourCount;
        if (paletteStart + size_t(paletteSize) * paletteEntry > d.size()) {
            return false;
        }
    }

    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, hence 4 words or 16
    // bytes.
    const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    // The offset is compared first, since the subtraction would otherwise wrap around.
    if (pixelOffset > d.size() || stride * size_t(height) > d.size() - pixelOffset) {
        return false;
    }

    PluginIcon out;
    out.Width = int(width);
    out.Height = int(height);
    out.Rgba.resize(size_t(width) * size_t(height) * 4);
    for (int64_t y = 0; y < height; ++y) {
        const size_t row = pixelOffset + size_t(topDown ? y : height - 1 - y) * stride;
        uint8_t* dst = out.Rgba.data() + size_t(y) * size_t(width) * 4;
        for (int64_t x = 0; x < width; ++x, dst += 4) {
            uint8_t r = 0, g = 0, b = 0;
            if (paletted) {
                const size_t bit = size_t(x) * bitCount;
                const uint32_t byte = uint8_t(d[row + bit / 8]);
                // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12,
                // so byte 1 is shifted by 0 and gives its low half.
                const uint32_t index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index past a shortened palette stays black.
                if (index < paletteSize) {
                    const size_t at = paletteStart + index * paletteEntry;
                    b = uint8_t(d[at]);
                    g = uint8_t(d[at + 1]);
                    r = uint8_t(d[at + 2]);
                }
            } else if (bitCount == 24) {
                const size_t at = row + size_t(x) * 3;
                b = uint8_t(d[at]);
                g = uint8_t(d[at + 1]);
                r = uint8_t(d[at + 2]);
            } else {
                const uint32_t pixel =
                    bitCount == 16 ? U16(d, row + size_t(x) * 2) : U32(d, row + size_t(x) * 4);
                r = Channel(pixel, masks[0]);
                g = Channel(pixel, masks[1]);
                b = Channel(pixel, masks[2]);
            }
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
            dst[3] = 255;
        }
    }
    icon = std::move(out);
    return true;
}
