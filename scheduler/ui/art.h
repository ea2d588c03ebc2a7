// The scheduler's two tray images, drawn in code: icon 128 (idle) and icon
// 132 (a worker runs), so the tray can blink while reservations go out.
#pragma once

#include <wx/bmpbndl.h>

namespace tempora {

wxBitmapBundle IdleIcon();
wxBitmapBundle BusyIcon();

}  // namespace tempora
