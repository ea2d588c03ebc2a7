// CLogView: the scheduler frame's client window, the whole program log in a
// read-only multi-line text, scrolled to its end so the last lines show.
// While it shows on the screen it follows the log: lines the workers write
// appear within a second.
#pragma once

#include <sys/types.h>

#include <wx/panel.h>
#include <wx/timer.h>

#include <ctime>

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

    // How often a shown view looks for new lines.
    static constexpr int kFollowIntervalMs = 1000;

private:
    // Refreshes when the log file changed since the last refresh.
    void OnFollowTimer(wxTimerEvent& event);
    // The log file's size and change time, to tell a change.
    void Stamp(off_t& size, timespec& changed) const;

    CLog& m_log;
    wxTextCtrl* m_edit = nullptr;
    int m_lines = 0;
    wxTimer m_follow;
    off_t m_shownSize = -1;
    timespec m_shownTime{};
};
