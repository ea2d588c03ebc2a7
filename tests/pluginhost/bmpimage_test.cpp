// icon.bmp decoding: the pixel layouts Windows bitmap files use, and files
// that are not such bitmaps.
#include "pluginhost/bmpimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Put16(std::string& d, uint32_t v) {
    d += char(v & 0xFF);
    d += char((v >> 8) & 0xFF);
}

void Put32(std::string& d, uint32_t v) {
    Put16(d, v & 0xFFFF);
    Put16(d, v >> 16);
}

// A file with a 40-byte header; `extra` (palette or masks) and `pixels`
// follow it.
std::string Bmp(int32_t width, int32_t height, int bits, uint32_t compression,
                const std::string& extra, const std::string& pixels, uint32_t colours = 0) {
    std::string d = "BM";
    Put32(d, uint32_t(54 + extra.size() + pixels.size()));
    Put32(d, 0);
    Put32(d, uint32_t(54 + extra.size()));
    Put32(d, 40);
    Put32(d, uint32_t(width));
    Put32(d, uint32_t(height));
    Put16(d, 1);
    Put16(d, uint32_t(bits));
    Put32(d, compression);
    Put32(d, uint32_t(pixels.size()));
    Put32(d, 2835);
    Put32(d, 2835);
    Put32(d, colours);
    Put32(d, 0);
    return d + extra + pixels;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s += char(v);
    }
    return s;
}

// The icon's pixels as 0xRRGGBB values, rows from the top.
std::vector<uint32_t> Rgb(const PluginIcon& icon) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < icon.Rgba.size(); i += 4) {
        out.push_back(uint32_t(icon.Rgba[i]) << 16 | uint32_t(icon.Rgba[i + 1]) << 8 |
                      icon.Rgba[i + 2]);
        EXPECT_EQ(icon.Rgba[i + 3], 255);
    }
    return out;
}

}  // namespace

TEST(BmpImage, TwentyFourBitRowsAreStoredBottomUpWithPadding) {
    // 2 x 2: bottom row red, green; top row blue, white. Rows pad to 8 bytes.
    const std::string pixels =
        Bytes({0, 0, 255, 0, 255, 0, 0, 0}) + Bytes({255, 0, 0, 255, 255, 255, 0, 0});
    PluginIcon icon;
    ASSERT_TRUE(DecodeBmpImage(Bmp(2, 2, 24, 0, "", pixels), icon));
    EXPECT_EQ(icon.Width, 2);
    EXPECT_EQ(icon.Height, 2);
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
}

TEST(BmpImage, PalettedAndBitFieldPixels) {
    // 8-bit, top-down (negative height), two palette entries (blue, green, red, 0).
    const std::string palette = Bytes({0, 128, 0, 0, 128, 128, 0, 0});
    PluginIcon icon;
    ASSERT_TRUE(DecodeBmpImage(Bmp(3, -1, 8, 0, palette, Bytes({1, 0, 9, 0}), 2), icon));
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0x008080, 0x008000, 0}))
        << "an index past the palette is black";

    // 1-bit: 10 pixels in two bytes, padded to four.
    const std::string mono = Bytes({0, 0, 0, 0, 255, 255, 255, 0});
    ASSERT_TRUE(DecodeBmpImage(Bmp(10, 1, 1, 0, mono, Bytes({0xA0, 0x40, 0, 0})), icon));
    EXPECT_EQ(Rgb(icon),
              (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0xFFFFFF}));

    // 4-bit.
    const std::string sixteen = Bytes({0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
    ASSERT_TRUE(DecodeBmpImage(Bmp(3, 1, 4, 0, sixteen, Bytes({0x12, 0x00, 0, 0}), 3), icon));
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0}));

    // 16-bit 5-6-5 through bit-field masks, and the 5-5-5 default.
    const std::string masks = Bytes({0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0});
    ASSERT_TRUE(DecodeBmpImage(Bmp(2, 1, 16, 3, masks, Bytes({0x00, 0xF8, 0x1F, 0x00})), icon));
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
    ASSERT_TRUE(DecodeBmpImage(Bmp(2, 1, 16, 0, "", Bytes({0xE0, 0x03, 0x00, 0x7C})), icon));
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0x00FF00, 0xFF0000}));

    // 32-bit without masks: blue, green, red, unused.
    ASSERT_TRUE(DecodeBmpImage(Bmp(1, 1, 32, 0, "", Bytes({1, 2, 3, 0})), icon));
    EXPECT_EQ(Rgb(icon), (std::vector<uint32_t>{0x030201}));
}

TEST(BmpImage, AnythingElseIsRefusedAndLeavesTheIconAlone) {
    const std::string pixels(8, '\0');
    const std::string good = Bmp(2, 1, 24, 0, "", pixels);
    std::string badOffset = good;
    badOffset[10] = char(200);
    const std::string cases[] = {
        "",
        "BM",
        "GIF89a" + std::string(60, '\0'),
        good.substr(0, good.size() - 1),                 // pixels cut short
        badOffset,                                       // pixels past the end
        Bmp(2, 1, 24, 1, "", pixels),                    // run-length compressed
        Bmp(2, 1, 12, 0, "", pixels),                    // no such depth
        Bmp(0, 1, 24, 0, "", pixels),                    // no width
        Bmp(5000, 1, 24, 0, "", std::string(15000, 0)),  // too wide for an icon
        Bmp(-2, 1, 24, 0, "", pixels),
        Bmp(1, -2147483647 - 1, 24, 0, "", pixels),
        Bmp(2, 1, 8, 0, "", pixels),  // palette missing
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&data - cases));
        PluginIcon icon;
        icon.Width = 9;
        EXPECT_FALSE(DecodeBmpImage(data, icon)) << data.size();
        EXPECT_EQ(icon.Width, 9);
    }
}
