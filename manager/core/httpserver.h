// CHttpServerControl: stopping and starting the HTTP server program that
// serves the pull viewers. A running server is asked to close (a posted
// close to its window) up to a number of times one second apart, then a new
// one is started. Driven by a timer: Start runs the first try and arms the
// wait, each Tick runs the next, so the user interface never sleeps and
// requests of other programs are answered meanwhile.
//
//   Restart   (the main frame)           15 tries, 613 stuck, 614 start failed
//   StartNow  ("Start HTTP server now")  25 tries, 623 stuck, 626 start failed
//   StopOnly  (before choosing a folder) 15 tries, 628 stuck, never starts
//
// A start needs an account: without a user name or password (624, 625)
// nothing is stopped or started, so the distribution folder is never served
// to anyone who asks.
#pragma once

#include <functional>
#include <string>

#include "os/peer_windows.h"
#include "shared/prompt.h"

class CMarvikDocModel;

namespace marvik {

// The HTTP server program's file in the manager's program folder and the
// class of its window.
inline constexpr const char* kStrataProgram = "StrataManager";
inline constexpr const char* kStrataClass = os::kStrataWindow.className;

class CHttpServerControl {
public:
    enum class Mode { Restart, StartNow, StopOnly };
    enum class Outcome { Started, StartFailed, Stopped, StillRunning, NoAccount };
    static constexpr int kWaitMs = 1000;
    static int Tries(Mode mode) { return mode == Mode::StartNow ? 25 : 15; }

    struct Site {
        std::function<bool()> serverRunning;
        std::function<void()> postClose;
        // Starts the server program; `program` gets the path it started.
        std::function<bool(std::string& program)> startServer;
        // Arms the wait: Tick is to be called after ms milliseconds.
        std::function<void(int ms)> wait;
        std::function<void(bool busy)> busy;  // wait cursor; may be empty
    };

    CHttpServerControl(Site site, prompt::Prompt& prompt)
        : m_site(std::move(site)), m_prompt(prompt) {}

    // Starts a run for a server that is to serve with this account (unused
    // by StopOnly); while one runs, a further Start is ignored (false).
    // `beforeStart` runs just before the program is started (the settings
    // file is written there); `done` learns how the run ended.
    bool Start(Mode mode, const std::string& user, const std::string& password,
               std::function<void(Outcome)> done = {}, std::function<void()> beforeStart = {});
    void Tick();
    bool Running() const { return m_running; }
    int ClosesPosted() const { return m_closes; }

private:
    void Step();
    void Finish(Outcome outcome);
    void Tell(int messageId);

    Site m_site;
    prompt::Prompt& m_prompt;
    Mode m_mode = Mode::Restart;
    std::function<void(Outcome)> m_done;
    std::function<void()> m_beforeStart;
    bool m_running = false;
    int m_closes = 0;
};

// Pull viewers fetch their packages and send their addresses through the
// HTTP server: with one registered (a host key beginning with "@") and the
// server not running, the operator is told once how to start it (609).
// Answers whether the message was shown.
inline constexpr int kServerNeededMessage = 609;
bool WarnPullViewersWithoutServer(const CMarvikDocModel& model, bool serverRunning,
                                  prompt::Prompt& prompt);

}  // namespace marvik
