// A private X server (Xvfb) for a test or benchmark that injects keyboard or
// mouse input, so the injected input never reaches windows of other tests
// that share the outer display. While the object lives, DISPLAY of this
// process (and so of its children, e.g. xdotool) names the private server.
// The server ends with the object, or with the process when it dies without
// running destructors (a sanitizer report, abort, _exit, kill -9): a small
// watcher process between them sees the process go.
//
//   testsupport::PrivateDisplay display;
//   ASSERT_TRUE(display.Ok()) << display.Error();
//   testsupport::RunXdotool({"key", "ctrl+alt+v"});
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();  // ends the server and waits for it, restores DISPLAY
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ok() const { return m_pid > 0 && !m_name.empty(); }
    const std::string& Name() const { return m_name; }  // ":<n>"
    const std::string& Error() const { return m_error; }

private:
    pid_t m_pid = -1;  // the watcher
    int m_life = -1;   // closed when this process ends: the watcher then ends the server
    std::string m_name;
    std::string m_error;
    std::string m_oldDisplay;
    bool m_hadDisplay = false;
};

// The X server a window test process runs on. With LUMELLE_TEST_OWN_DISPLAY
// set (ctest sets it for every window test), a PrivateDisplay of the
// process's own, so window tests run side by side: input one injects, focus
// it takes and a window manager it starts never reach another test's
// windows. Without it, the display the process was given.
class OwnDisplay {
public:
    OwnDisplay();
    bool Ok() const { return !m_display || m_display->Ok(); }
    std::string Error() const { return m_display ? m_display->Error() : std::string(); }

private:
    std::unique_ptr<PrivateDisplay> m_display;
};

// Runs xdotool with the arguments on the current DISPLAY and waits for it;
// true when it ended with status 0.
bool RunXdotool(const std::vector<std::string>& args);

// Waits for a visible window of that name on the current DISPLAY (a message
// box's caption) and presses Return in it; false when none came in time.
bool AnswerBox(const std::string& name, int timeoutMs = 20000);

}  // namespace testsupport
