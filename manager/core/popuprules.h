// The rules of the manager's three popups over the time chart (the message
// window, the viewer PC status window and the program thumbnail): their
// fade-in steps and where they first appear near the pointer.
//
//   int alpha = 0;
//   while (marvik::FadeStep(alpha)) { SetTransparent(marvik::OpacityOf(alpha)); }
#pragma once

namespace marvik {

// One 50 ms step of the fade-in: alpha (percent) grows by half the way to
// 120 and stops at 100. False once the fade is over (alpha 100).
bool FadeStep(int& alpha);
// Window opacity 0..255 of an alpha in percent.
inline int OpacityOf(int alpha) {
    return alpha * 255 / 100;
}
constexpr int kFadeIntervalMs = 50;

enum class PopupKind { Message, PcStatus, Thumbnail };

struct PopupRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The top-left corner of a popup of `width` × `height` for the pointer at
// screen point (x, y): offset by the popup's kind, then kept 10 px inside
// every edge of the work area (the top edge wins when it does not fit).
PopupRect PlacePopup(PopupKind kind, int x, int y, int width, int height,
                     const PopupRect& workArea);

// The largest rectangle of an image's aspect inside a box, centred in it;
// the box itself when the image's size is unknown.
PopupRect FitImage(int imageWidth, int imageHeight, const PopupRect& box);

}  // namespace marvik
