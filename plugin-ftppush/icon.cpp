/*
 * Draws the icon while compiling: MakePixels turns the text picture into four bytes per pixel, and
 * ZunaIcon hands out one constant image that points at them. Nothing is allocated or set up at run
 * time, so callers may keep the reference while the module is loaded.
 */
#include "icon.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 16;

// clang-format off
constexpr const char* kArt[kHeight] = {
    "........................................",
    "...##################################...",
    "..#..................................#..",
    ".#....................................#.",
    ".#.....#####..#...#..#...#...###......#.",
    ".#.........#..#...#..##..#..#...#.....#.",
    ".#........#...#...#..#.#.#..#...#.....#.",
    ".#.......#....#...#..#..##..#####.....#.",
    ".#......#.....#...#..#...#..#...#.....#.",
    ".#.....#......#...#..#...#..#...#.....#.",
    ".#.....#####...###...#...#..#...#.....#.",
    ".#....................................#.",
    ".#....................................#.",
    "..#..................................#..",
    "...##################################...",
    "........................................",
};
// clang-format on

constexpr std::array<uint8_t, kWidth * kHeight * 4> MakePixels() {
    std::array<uint8_t, kWidth * kHeight * 4> px{};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool teal = kArt[y][x] == '#';
            // Rows run from the top without padding: x = 3, y = 1 gives (1 * 40 + 3) * 4 = byte
            // 172, a '#', so 0, 128, 128, 255.
            uint8_t* p = &px[size_t(y * kWidth + x) * 4];
            p[0] = teal ? 0 : 255;
            p[1] = teal ? 128 : 255;
            p[2] = teal ? 128 : 255;
            // Background pixels get 255 here too; only their white colour marks them as
            // transparent.
            p[3] = 255;
        }
    }
    return px;
}

constexpr std::array<uint8_t, kWidth* kHeight* 4> kPixels = MakePixels();
constexpr PluginImage kIcon{kWidth, kHeight, kPixels.data()};

}  // namespace

const PluginImage& ZunaIcon() {
    return kIcon;
}
