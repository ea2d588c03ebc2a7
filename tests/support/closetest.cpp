/*
 * Drives a window through a scripted test while it is busy: a timer polls a list of steps, so the
 * script goes on whichever event loop is running. Two process-wide watchers, a modal hook and an
 * event filter, record the dialogs and popup menus that are up, and the free functions query,
 * answer or dismiss them from that record. What must come from outside is done by child processes,
 * whose exit status tells how they fared.
 */
#include "tests/support/closetest.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "endpoint/child_process.h"
#include "oswx/whenquiet.h"
#include "tests/support/guitest.h"
#include "tests/support/testsupport.h"

namespace closetest {

namespace {

// The dialogs up now, outermost first, as the toolkit runs them.
class ModalStack : public wxModalDialogHook {
public:
    static ModalStack& Get() {
        static ModalStack* stack = [] {
            // Never deleted, so the hook stays registered until the process ends.
            auto* s = new ModalStack;
            s->Register();
            return s;
        }();
        return *stack;
    }
    std::vector<wxDialog*> dialogs;

protected:
    int Enter(wxDialog* dialog) override {
        dialogs.push_back(dialog);
        // wxID_NONE lets the dialog run as usual; any other value would be taken as its result,
        // and it would not show.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        auto it = std::find(dialogs.rbegin(), dialogs.rend(), dialog);
        if (it != dialogs.rend()) {
            // A reverse iterator's base() lies one element past the one it names, hence the step
            // first: for the last of three entries, next(it).base() is index 2, that entry itself.
            dialogs.erase(std::next(it).base());
        }
    }
};

// Registered before any hook of the code under test: hooks registered later
// are asked first, and one that ends a dialog before it shows (the quiet
// gate's, while a close waits) keeps the rest from hearing of it, so this
// one would keep a dialog that never ran, and a later test would take it
// for its own.
[[maybe_unused]] const bool kModalStackFirst = (ModalStack::Get(), true);

// Counts the popup menus the toolkit has shown and not yet hidden.
class PopupWatch : public wxEventFilter {
public:
    static PopupWatch& Get() {
        static PopupWatch* watch = [] {
            auto* w = new PopupWatch;
            wxEvtHandler::AddFilter(w);
            return w;
        }();
        return *watch;
    }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        // The type is tested before the cast, as the filter sees events of other classes too.
        // Menus opened from a menu bar are not counted.
        if ((type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) &&
            static_cast<wxMenuEvent&>(event).IsPopup()) {
            open += type == wxEVT_MENU_OPEN ? 1 : -1;
        }
        return Event_Skip;
    }
    int open = 0;
};

}  // namespace

// Holds a reference to the script that owns it, so it must be stopped before that script goes
// away.
class Script::Timer : public wxTimer {
public:
    explicit Timer(Script& script) : m_script(script) {}
    void Notify() override { m_script.Tick(); }

private:
    Script& m_script;
};

Script::Script() : m_timer(new Timer(*this)) {
    ModalStack::Get();  // counts from now on
    PopupWatch::Get();
}

Script::~Script() {
    m_timer->Stop();
    delete m_timer;
}

Script& Script::Then(std::function<bool()> step) {
    m_steps.push_back(std::move(step));
    return *this;
}

Script& Script::Pause(int ms) {
    // Both values are shared, because a std::function may be copied and its copies must see one
    // clock. The clock starts at the first poll, not when the script is put together, so time
    // spent on earlier steps does not count.
    auto watch = std::make_shared<wxStopWatch>();
    auto started = std::make_shared<bool>(false);
    return Then([watch, started, ms] {
        if (!*started) {
            *started = true;
            watch->Start();
        }
        return watch->Time() >= ms;
    });
}

void Script::Tick() {
    // Steps that are done at once follow each other within one tick; the first that returns false
    // is asked again at the next. Results of true, true, false leave m_next at 2.
    while (m_next < m_steps.size() && m_steps[m_next]()) {
        ++m_next;
    }
    if (m_next == m_steps.size()) {
        m_timer->Stop();
    }
}

// m_next is not reset, so a second call goes on from the step where the first gave up. The timer
// is stopped after a timeout too, or steps would still run once the caller has moved on.
bool Script::Run(int timeoutMs) {
    m_timer->Start(50);
    const bool done = guitest::PumpUntil([this] { return m_next == m_steps.size(); }, timeoutMs);
    m_timer->Stop();
    return done;
}

wxDialog* InnermostModal() {
    const std::vector<wxDialog*>& dialogs = ModalStack::Get().dialogs;
    return dialogs.empty() ? nullptr : dialogs.back();
}

int ModalDepth() {
    return int(ModalStack::Get().dialogs.size());
}

bool ModalShown() {
    return InnermostModal() != nullptr;
}

bool EndInnermostModal(int id) {
    wxDialog* dialog = InnermostModal();
    if (!dialog) {
        return false;
    }
    // A message box is answered through the os helper, other dialogs through EndModal. The record
    // is not touched here: the dialog leaves it through the hook's Exit.
    if (dialog->IsKindOf(wxCLASSINFO(wxMessageDialog))) {
        return os::AnswerMessageBox(dialog, id);
    }
    dialog->EndModal(id);
    return true;
}

bool PopupShown() {
    return PopupWatch::Get().open > 0;
}

bool DismissPopup() {
    if (!PopupShown()) {
        return false;
    }
    wxUIActionSimulator keys;
    return keys.Char(WXK_ESCAPE);
}

bool PostFromAnotherProcess(const std::string& windowClass, uint32_t message) {
    const pid_t pid = fakes::SpawnChild(
        {testsupport::HelperPath("post_message"), windowClass, std::to_string(message)});
    return pid > 0 && fakes::WaitChildExit(pid, 10000) == 0;
}

bool ActivateFromAnotherProcess(const std::string& windowClass) {
    const pid_t pid =
        fakes::SpawnChild({testsupport::HelperPath("post_message"), windowClass, "activate"});
    return pid > 0 && fakes::WaitChildExit(pid, 10000) == 0;
}

std::vector<std::string> CopyDataSender(const std::string& windowClass, const std::string& text) {
    return {testsupport::HelperPath("post_message"), windowClass, "copydata", text};
}

Program::Program(const std::vector<std::string>& argv) : m_pid(fakes::SpawnChild(argv)) {}

Program::~Program() {
    // Only a positive pid may be signalled: kill with -1 would reach every process this user may
    // signal. The waitpid reaps the child, so no zombie is left.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool Program::Ended(int* exitStatus) {
    if (m_pid > 0) {
        int status = 0;
        // WNOHANG makes this return 0 while the child still runs.
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return false;
        }
        // Once reaped, the pid may be given to another process, so it is forgotten; later calls
        // answer from m_status. A program that could not be started counts as ended, with status
        // -1.
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (exitStatus) {
        *exitStatus = m_status;
    }
    return true;
}

}  // namespace closetest
