// The status monitor's own drawings, made at run time: the pictures of a
// thumbnail without a capture (never checked, no reply, no capture), the
// warning sign of an abnormal panel status, the small images of the tree
// and the lists, the two result images, the two phases of the activity
// icon and the toolbar's own images.
#pragma once

#include <wx/bitmap.h>

namespace vigilo {

enum class Picture { kNeverChecked, kNoReply, kNoCapture };

// 64 x 64.
wxBitmap PictureBitmap(Picture picture);
// 24 x 24.
wxBitmap WarningBitmap();
// 16 x 16: 0 group, 1 (unused), 2 root, 3 panel row.
wxBitmap SmallImage(int index);
// 16 x 16: 0 sent, 1 failed.
wxBitmap ResultImage(int index);
// 16 x 16: phase 0 or 1.
wxBitmap ActivityIcon(int phase);

// 16 x 16 toolbar images: the power switch in green (on) or red (off), the
// three thumbnail sizes as squares of three sizes, and the start of an
// acquisition as a play sign.
enum class Tool { kPowerOn, kPowerOff, kSmall, kMedium, kLarge, kStart };
wxBitmap ToolImage(Tool tool);

}  // namespace vigilo
