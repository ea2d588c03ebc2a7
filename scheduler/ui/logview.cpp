#include "scheduler/ui/logview.h"

#include <sys/stat.h>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "archive/log.h"

CLogView::CLogView(wxWindow* parent, CLog& log)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), m_log(log) {
    m_edit = new wxTextCtrl(this, 1, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxVSCROLL);
    m_edit->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_edit, 1, wxEXPAND);
    SetSizer(sizer);
    m_follow.SetOwner(this);
    Bind(wxEVT_TIMER, &CLogView::OnFollowTimer, this);
    m_follow.Start(kFollowIntervalMs);
}

void CLogView::Stamp(off_t& size, timespec& changed) const {
    struct stat st {};
    std::string path;
    if (m_log.FilePath().empty() || !m_log.GetFilePath(path) || ::stat(path.c_str(), &st) != 0) {
        size = -1;
        changed = {};
        return;
    }
    size = st.st_size;
    changed = st.st_mtim;
}

void CLogView::OnFollowTimer(wxTimerEvent&) {
    if (!IsShownOnScreen()) {
        return;
    }
    off_t size;
    timespec changed;
    Stamp(size, changed);
    if (size != m_shownSize || changed.tv_sec != m_shownTime.tv_sec ||
        changed.tv_nsec != m_shownTime.tv_nsec) {
        RefreshLog();
    }
}

void CLogView::RefreshLog() {
    // Stamped before the read: a line written meanwhile shows at the next tick.
    Stamp(m_shownSize, m_shownTime);
    std::string text;
    m_lines = m_log.ReadAllLines(text);
    // The file's lines end with CR LF; the text control wants line feeds.
    wxString shown = wxString::FromUTF8(text);
    shown.Replace("\r\n", "\n");
    m_edit->ChangeValue(shown);
    ScrollToEnd();
    m_edit->Refresh();
}

void CLogView::ScrollToEnd() {
    // Showing the last line leaves the end of the log in view: the last
    // kShownLines lines when the view has room for them.
    m_edit->ShowPosition(m_lines > 0 ? m_edit->GetLastPosition() : 0);
}
