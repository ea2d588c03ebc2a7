#include "shared/gui/textroom.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

void FitColumnHeaders(wxListCtrl* list, const std::vector<wxString>& widest) {
    // Both sides of the header's text, and the sort mark beside it.
    const int margin = 2 * wxRendererNative::Get().GetHeaderButtonMargin(list) + 12;
    int total = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        int needed = list->GetTextExtent(column.GetText()).x + margin;
        if (size_t(c) < widest.size()) {
            needed = std::max(needed, list->GetTextExtent(widest[size_t(c)]).x + margin);
        }
        if (list->GetColumnWidth(c) < needed) {
            list->SetColumnWidth(c, needed);
        }
        total += list->GetColumnWidth(c);
    }
    const int frame = list->GetSize().x - list->GetClientSize().x;
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
    const wxSize min = list->GetMinSize();
    list->SetMinSize(wxSize(std::max(min.x, total + frame + scrollBar), min.y));
}

int CaptionWidth(wxTopLevelWindow* window) {
    // The window manager draws the caption in a font of its own, commonly
    // the desktop's in bold; its title bar holds the window's icon and three
    // buttons, each about as wide as the bar is high, beside the caption.
    const wxFont font = window->GetFont().Bold();
    int width = 0;
    int height = 0;
    window->GetTextExtent(window->GetTitle(), &width, &height, nullptr, nullptr, &font);
    const int button = height + 8;
    return width + 4 * button + 24;
}

void FitCaption(wxTopLevelWindow* window) {
    const int wanted = CaptionWidth(window);
    const wxSize min = window->GetMinClientSize();
    window->SetMinClientSize(wxSize(std::max(min.x, wanted), min.y));
    const wxSize client = window->GetClientSize();
    if (client.x < wanted) {
        window->SetClientSize(wxSize(wanted, client.y));
    }
}
