/*
 * Replaces or stops the HTTP server program in small steps that a timer drives. Start checks the
 * account, stores the callbacks and runs the first Step; while the server still runs, each Step
 * posts one close and arms the wait, and Tick runs the next. Once the server is gone, Step starts
 * a new one or, for StopOnly, just ends. A run that has begun ends in Finish, which reports the
 * outcome.
 */
#include "manager/core/httpserver.h"

#include "manager/core/marvikdocmodel.h"
#include "manager/core/optionpages.h"
#include "manager/core/panelstatus.h"
#include "manager/core/prompttexts.h"
#include "shared/dailylog.h"
#include "shared/runprocess.h"

namespace marvik {

bool CHttpServerControl::Start(Mode mode, const std::string& user, const std::string& password,
                               std::function<void(Outcome)> done,
                               std::function<void()> beforeStart) {
    if (m_running) {
        return false;
    }
    if (mode != Mode::StopOnly) {
        if (const int refused = options::CheckAccountForStart(user, password)) {
            theLog().Error("[HttpServer] not started: the account has no " +
                           std::string(user.empty() ? "user name" : "password"));
            Tell(refused);
            if (done) {
                done(Outcome::NoAccount);
            }
            // True although no run began: the request was dealt with, and `done` has already
            // received NoAccount.
            return true;
        }
    }
    m_mode = mode;
    m_done = std::move(done);
    m_beforeStart = std::move(beforeStart);
    // Set before Step, because Step can reach Finish at once and clear it again.
    m_running = true;
    m_closes = 0;
    if (m_site.busy) {
        m_site.busy(true);
    }
    Step();
    return true;
}

void CHttpServerControl::Tick() {
    if (m_running) {
        Step();
    }
}

void CHttpServerControl::Step() {
    if (!m_site.serverRunning()) {
        if (m_mode == Mode::StopOnly) {
            Finish(Outcome::Stopped);
            return;
        }
        if (m_beforeStart) {
            m_beforeStart();
        }
        std::string program;
        if (m_site.startServer(program)) {
            Finish(Outcome::Started);
        } else {
            // The message keeps its text; its second line says why.
            prompt::Request r = options::MessageRequest(m_mode == Mode::Restart
                                                            ? options::kRestartStartFailedMessage
                                                            : options::kStartFailedMessage);
            r.reason = WhyNotStarted(program);
            r.reasonArgs = {program};
            theLog().Error(std::string("[HttpServer] cannot start ") + kStrataProgram + ": " +
                           prompt::FormatText(r.reason, r.reasonArgs));
            m_prompt.Ask(r);
            Finish(Outcome::StartFailed);
        }
        return;
    }
    // Tested before posting, so a limit of 15 means fifteen closes, each followed by a wait; the
    // sixteenth step reports the server as stuck.
    if (m_closes >= Tries(m_mode)) {
        Tell(m_mode == Mode::Restart    ? options::kRestartNotStoppedMessage
             : m_mode == Mode::StartNow ? options::kNotStoppedMessage
                                        : options::kNotStoppedRetryMessage);
        Finish(Outcome::StillRunning);
        return;
    }
    m_site.postClose();
    ++m_closes;
    m_site.wait(kWaitMs);
}

void CHttpServerControl::Tell(int messageId) {
    m_prompt.Ask(options::MessageRequest(messageId));
}

void CHttpServerControl::Finish(Outcome outcome) {
    m_running = false;
    if (m_site.busy) {
        m_site.busy(false);
    }
    // The callback may start the next run.
    m_beforeStart = nullptr;
    // Moved out and cleared before the call, since a Start made inside the callback stores its own
    // `done` in m_done.
    std::function<void(Outcome)> done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        done(outcome);
    }
}

bool WarnPullViewersWithoutServer(const CMarvikDocModel& model, bool serverRunning,
                                  prompt::Prompt& prompt) {
    if (serverRunning) {
        return false;
    }
    for (const auto& panel : model.Panels()) {
        // The first pull viewer found is enough; returning here keeps the message to one however
        // many are registered.
        if (!panel->HostKey.empty() && panel->HostKey[0] == '@') {
            prompt.Ask(PromptRequest(kServerNeededMessage));
            return true;
        }
    }
    return false;
}

}  // namespace marvik
