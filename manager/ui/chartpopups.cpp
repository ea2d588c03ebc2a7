/*
 * Answers the chart's popup calls with windows of the main frame. Each call asks Window for the
 * popup again through m_frame, so no window pointer is held, and with no frame or no window it
 * shows nothing and IsVisible gives false.
 */
#include "manager/ui/chartpopups.h"

#include "manager/ui/mainframe.h"
#include "manager/ui/popups.h"
#include "qvxdb/qvxdb.h"

using timechart::Popup;

CChartPopups::CChartPopups(std::function<CMainFrame*()> frame, std::function<wxWindow*()> reference)
    : m_frame(std::move(frame)), m_reference(std::move(reference)) {}

CPopupWnd* CChartPopups::Window(Popup which) const {
    CMainFrame* frame = m_frame ? m_frame() : nullptr;
    if (!frame) {
        return nullptr;
    }
    switch (which) {
        case Popup::Message:
            return frame->MessageWnd();
        case Popup::PcStatus:
            return frame->PCStatusWnd();
        case Popup::Thumbnail:
            return frame->ThumbnailWnd();
    }
    return nullptr;
}

void CChartPopups::PlaceNear(Popup which, int clientX, int clientY) {
    CPopupWnd* popup = Window(which);
    wxWindow* reference = m_reference ? m_reference() : nullptr;
    // Both windows are looked up anew; a null popup or reference leaves the position as it was.
    if (popup && reference) {
        popup->PlaceNear(reference, clientX, clientY);
    }
}

void CChartPopups::ShowText(Popup which, const std::string& text, const std::string& title) {
    // The cast gives null both for no window and for a window of another type.
    if (auto* popup = dynamic_cast<CTextPopupWnd*>(Window(which))) {
        popup->ShowText(wxString::FromUTF8(text), wxString::FromUTF8(title));
    }
}

void CChartPopups::ShowImage(Popup which, const std::string& file, const std::string& caption) {
    auto* popup = dynamic_cast<CThumbnailWnd*>(Window(which));
    if (!popup) {
        return;
    }
    QVXDB_PROGRAM_INFO info{};
    bool read = false;
    if (!file.empty()) {
        if (QVXDB_HANDLE h = QVXDB_OpenProgram(file.c_str())) {
            // Reading may fail after a successful open; the handle is closed either way, and info
            // is passed on only when read is true.
            read = QVXDB_GetProgramInfo(h, &info) != 0;
            QVXDB_CloseProgram(h);
        }
    }
    popup->ShowProgram(read ? &info : nullptr, wxString::FromUTF8(caption));
    popup->Show(true);
}

void CChartPopups::Hide(Popup which) {
    if (CPopupWnd* popup = Window(which)) {
        popup->Show(false);
    }
}

bool CChartPopups::IsVisible(Popup which) const {
    CPopupWnd* popup = Window(which);
    return popup && popup->IsShown();
}
