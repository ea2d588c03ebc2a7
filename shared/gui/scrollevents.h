// Windows that draw their own content and keep their own scroll position
// show their scroll bars and take their events through these helpers.
//
//   ShowClassicScrollBars(this);
//   BindScrollWinEvents(this, &CMyList::OnScroll);
//   void CMyList::OnScroll(wxScrollWinEvent& event) {
//       SetTop(ScrollWinTarget(event, m_top, 1, PageRows(), RowCount()));
//   }
#pragma once

#include <wx/event.h>

class wxWindow;

// Scroll bars that stand beside the content whenever it does not fit, where
// the toolkit would otherwise show them only while the pointer moves over
// the window (GTK's overlay scrolling): an operator sees at once that a list
// goes on. Only for a window created with wxHSCROLL or wxVSCROLL.
void ShowClassicScrollBars(wxWindow* window);

// Binds every kind of wxEVT_SCROLLWIN_* event of `window` to `handler`.
template <class Window>
void BindScrollWinEvents(Window* window, void (Window::*handler)(wxScrollWinEvent&)) {
    for (const wxEventType type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        window->Bind(wxEventTypeTag<wxScrollWinEvent>(type), handler, window);
    }
}

// The position a scroll event asks for, from the current position `pos`:
// 0 for the top, `end` for the bottom, a line or a page up or down, or the
// thumb's position. The caller clamps it to its range.
inline int ScrollWinTarget(const wxScrollWinEvent& event, int pos, int line, int page, int end) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP) {
        return 0;
    }
    if (type == wxEVT_SCROLLWIN_BOTTOM) {
        return end;
    }
    if (type == wxEVT_SCROLLWIN_LINEUP) {
        return pos - line;
    }
    if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        return pos + line;
    }
    if (type == wxEVT_SCROLLWIN_PAGEUP) {
        return pos - page;
    }
    if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        return pos + page;
    }
    return event.GetPosition();
}
