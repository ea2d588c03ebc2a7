#include "scheduler/ui/logview.h"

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
}

void CLogView::RefreshLog() {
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
