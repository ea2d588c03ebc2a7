// Support of the CloseWhileBusy suites: another program asks a window to
// close, or a second start hands it a file, while the window is busy (a
// modal dialog or message box, a popup, a worker). The case runs as a script
// of steps polled from a timer, so the script goes on inside the dialog's
// own loop, and the other program is a process of its own:
//
//   closetest::Script script;
//   script.Then([&] { frame->CallAfter([frame] { frame->OnConfiguration(); }); return true; })
//       .Then(closetest::ModalShown)
//       .Then([] { return closetest::PostFromAnotherProcess(kClass, os::WM_CLOSE); })
//       .Pause(300)
//       .Then([] { return closetest::EndInnermostModal(wxID_CANCEL); });
//   ASSERT_TRUE(script.Run());
//
// A step that opens a dialog must do it through CallAfter: the timer does
// not fire again while one of its own ticks runs a loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxDialog;

namespace closetest {

class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // A step is polled every 50 ms until it returns true.
    Script& Then(std::function<bool()> step);
    // A step that lets the loops run for ms milliseconds.
    Script& Pause(int ms);
    // Pumps until every step is done (true) or timeoutMs have passed.
    bool Run(int timeoutMs = 30000);
    // The step polled now (0-based), for a failure message.
    size_t Step() const { return m_next; }

private:
    void Tick();

    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    class Timer;
    Timer* m_timer;
};

// The innermost modal dialog or message box up now; null when none.
wxDialog* InnermostModal();
// How many modal dialogs and message boxes are up now.
int ModalDepth();
bool ModalShown();
// Ends the innermost dialog or message box as a click on the button of `id`
// would (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO). False when none is up.
bool EndInnermostModal(int id);

// Whether a popup menu is up now (shown, as the toolkit tells).
bool PopupShown();
// Presses Escape, as the user would to end the popup menu up now; false
// when none is up or the key cannot be sent.
bool DismissPopup();

// Posts a message to the class from a process of its own (post_message), as
// another program would; true when it was posted.
bool PostFromAnotherProcess(const std::string& windowClass, uint32_t message);
// Sends the class an "activate" record from a process of its own, as a
// second start of a program would; true when it was sent.
bool ActivateFromAnotherProcess(const std::string& windowClass);
// The command line of a process that sends the text to the class as
// copy-data (for a Program: the sender waits for the window's answer).
std::vector<std::string> CopyDataSender(const std::string& windowClass, const std::string& text);

// A program started as a user or another program would (a second start of
// the program under test), polled from a step until it has ended.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv);
    ~Program();  // kills it when it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return m_pid > 0; }
    // True once it has ended; its exit status then in *exitStatus (-1 when
    // a signal ended it).
    bool Ended(int* exitStatus = nullptr);

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

}  // namespace closetest
