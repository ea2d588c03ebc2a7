/*
 * Integer arithmetic for fading in and placing popups and for fitting images; no function keeps
 * state, so the caller holds the alpha between fade steps.
 */
#include "manager/core/popuprules.h"

#include <algorithm>
#include <cstdint>

namespace marvik {

namespace {

constexpr int kEdgeMargin = 10;

}  // namespace

bool FadeStep(int& alpha) {
    // From 0 the steps give 60, 90, then 105, cut to 100. Aiming at 100 itself would stall at 99,
    // where half the remaining way rounds to 0.
    alpha += (120 - alpha) / 2;
    if (alpha >= 100) {
        alpha = 100;
        return false;
    }
    return true;
}

PopupRect PlacePopup(PopupKind kind, int x, int y, int width, int height, const PopupRect& area) {
    int dx = 50;
    int dy = -170;
    if (kind == PopupKind::Message) {
        dx = -350;
    } else if (kind == PopupKind::Thumbnail) {
        dy = -230;
    }
    PopupRect r{x + dx, y + dy, width, height};
    const int right = area.x + area.width;
    const int bottom = area.y + area.height;
    if (r.x + width > right) {
        r.x = right - width - kEdgeMargin;
    }
    // Comes after the right edge so that the left edge wins for a popup wider than the area.
    if (r.x - kEdgeMargin < area.x) {
        r.x = area.x + kEdgeMargin;
    }
    if (r.y + height > bottom) {
        r.y = bottom - height - kEdgeMargin;
    }
    if (r.y - kEdgeMargin < area.y) {
        r.y = area.y + kEdgeMargin;
    }
    return r;
}

PopupRect FitImage(int imageWidth, int imageHeight, const PopupRect& box) {
    if (imageWidth <= 0 || imageHeight <= 0 || box.width <= 0 || box.height <= 0) {
        return box;
    }
    int width = box.width;
    // A 1600 × 1200 image in a 200 × 100 box gets height 150, which is too tall, so it becomes 133
    // × 100. The 64-bit product cannot overflow as an int product could.
    int height = int(int64_t(imageHeight) * box.width / imageWidth);
    if (height > box.height) {
        height = box.height;
        width = int(int64_t(imageWidth) * box.height / imageHeight);
    }
    // A very flat or narrow image would otherwise round to 0: 1000 × 1 in a 100 × 100 box gives
    // height 0.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height};
}

}  // namespace marvik
