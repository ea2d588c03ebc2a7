// Support for the few tests that open windows (run under Xvfb).
//
// A test program built with lumelle_add_test(... GUI WXMAIN) gets a main
// that starts wx (a plain wxApp), installs the headless handlers below and
// runs the tests; tests then create frames and dialogs directly, let them
// paint with Pump(), look at them and keep a screenshot:
//
//   auto* frame = new wxFrame(nullptr, wxID_ANY, "x");
//   frame->Show();
//   guitest::Pump(200);
//   guitest::SaveScreenshot(frame, "marvik-main");   // build/screenshots/
//   frame->Destroy();
#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxListCtrl;
class wxStatusBar;
class wxTopLevelWindow;
class wxWindow;

namespace guitest {

// Log messages go to stderr and a failed wx assertion fails the running test
// instead of opening a modal box that would hang a headless run.
void InstallHeadlessHandlers();

// Counts the tests this process starts, for RunsAsTheFirstOfARun; the
// tests' main calls it before they run.
void CountTestStarts();

// For a test of what only the first windows of a run meet (the toolkit
// learns the size of a window manager's frame once per process): true when
// it is the first test this process runs, so its windows are the run's
// first, and the caller goes on. Otherwise the test runs again alone in a
// new process of this program (on a display of its own where this one has
// one), its failures are this test's, and false: the caller skips.
bool RunsAsTheFirstOfARun();

// Runs the event loop (events, paints, idle) for about `ms` milliseconds.
void Pump(int ms);

// Pumps in 50 ms steps until done() holds or about `ms` milliseconds have
// passed; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000);

// Saves what the window shows on the screen to
// <build folder>/screenshots/<name>.png and returns that path ("" on
// failure). The window must be shown and painted (Pump first).
std::string SaveScreenshot(wxWindow* window, const std::string& name);
// A rectangle of the screen (of any program's windows) as a PNG there.
std::string SaveScreenRect(int x, int y, int width, int height, const std::string& name);

// <build folder>/screenshots, made when missing.
std::string ScreenshotFolder();

// A window manager for the tests where sizes or placement matter: openbox,
// started on the current display unless a window manager runs there, and
// ended with the object. Suites that use it run alone (SERIAL).
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Ok() const { return m_ok; }
    // A slow window manager: stopped, it frames and sizes nothing until it
    // goes on. False when the window manager is not this object's.
    bool Pause();
    bool Resume();

private:
    pid_t m_pid = -1;
    bool m_ok = false;
};

// Shows nothing itself: waits until the window manager has framed the
// shown top-level window and the toolkit has taken the frame's size in.
bool WaitFramed(wxTopLevelWindow* window, int ms = 10000);

// How far the middle of `placed` lies from the middle of `owner`, per axis.
wxSize OffCentre(const wxRect& placed, const wxRect& owner);

// What a user would find cut in the window: every shown control must lie
// inside the window's client area (a frame's tool and status bars count as
// its own) and inside its parent, and buttons, labels, check boxes, edits
// and choices must be at least as large as their text needs. One line per
// fault, naming the control; none when all is whole.
std::vector<std::string> LayoutProblems(wxWindow* window);

// What LayoutProblems cannot see, the texts a control draws itself, one
// line per text cut: the column headers of a report list narrower than
// their text and the header's margins.
std::vector<std::string> CutColumnHeaders(wxListCtrl* list);
// Why a status bar's field, as last painted, does not show its text whole;
// "" when it does (Pump after setting the text).
std::string CutStatusField(wxStatusBar* bar, int field);
// Why the window manager's title bar of the shown window cannot hold its
// caption whole beside the icon and three buttons, each as wide as the bar
// is high; "" when it can.
std::string CutCaption(wxTopLevelWindow* window);

// The texts the window shows: its caption, its controls' labels and
// values, tab and column titles, tree items, menu titles, tool labels and
// status bar fields (UTF-8).
std::vector<std::string> VisibleTexts(wxWindow* window);

// Those of the texts that hold a word of ASCII letters outside `allowed`
// (names, units and abbreviations a Japanese screen keeps).
std::vector<std::string> EnglishTexts(const std::vector<std::string>& texts,
                                      const std::set<std::string>& allowed);

}  // namespace guitest
