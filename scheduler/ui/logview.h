// CLogView: the scheduler frame's client window, the whole program log in a
// read-only multi-line text, scrolled to its end so the last lines show.
#pragma once

#include <wx/panel.h>

class CLog;
class wxTextCtrl;

class CLogView : public wxPanel {
public:
    // Lines that show at the end after a refresh.
    static constexpr int kShownLines = 25;

    CLogView(wxWindow* parent, CLog& log);

    // Reloads the text from the log file and scrolls to its end.
    void RefreshLog();
    // Scrolls so the last line shows (again once the window is shown: a
    // hidden text control does not scroll).
    void ScrollToEnd();
    wxTextCtrl* Edit() const { return m_edit; }

private:
    CLog& m_log;
    wxTextCtrl* m_edit = nullptr;
    int m_lines = 0;
};
