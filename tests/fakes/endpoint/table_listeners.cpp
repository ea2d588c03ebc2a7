/*
 * Judges two child programs by the text logs they write, sharing nothing with them but those
 * files. The constructor picks the log paths and starts the children; the waits and counts then
 * read the logs anew at each call, so no count is kept here.
 */
#include "endpoint/table_listeners.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "os/wm_messages.h"

namespace fakes {

namespace {

size_t CountLines(const std::string& log, const std::string& line) {
    const std::vector<std::string> lines = ReadLines(log);
    // Only a whole equal line counts, so a notice that carries other arguments is not counted.
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

// The log paths have to be set before the children, whose arguments use them; the members'
// declaration order sees to that.
TableListeners::TableListeners(const std::string& program, const std::string& folder)
    : m_temporaLog(folder + "/tempora.log"),
      m_ferrowLog(folder + "/ferrow.log"),
      m_tempora({program, "--class", "Lumelle_Tempora_ClassName", "--caption",
                 "Kolta Orvanta Tempora", "--log", m_temporaLog}),
      m_ferrow({program, "--class", "Lumelle Ferrow MainWndClass", "--caption",
                "Kolta Orvanta Ferrow", "--log", m_ferrowLog}) {}

bool TableListeners::Ready(int timeoutMs) const {
    // The waits run one after the other with the full timeout each, so this can take twice
    // timeoutMs.
    return WaitForLine(m_temporaLog, "ready", timeoutMs) &&
           WaitForLine(m_ferrowLog, "ready", timeoutMs);
}

bool TableListeners::WaitForNotices(size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (TemporaNotices() < count || FerrowNotices() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // True means at least count: a surplus notice shows only when the caller compares the exact
    // numbers afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
}

size_t TableListeners::TemporaNotices() const {
    return CountLines(m_temporaLog, TemporaNotice());
}

size_t TableListeners::FerrowNotices() const {
    return CountLines(m_ferrowLog, FerrowNotice());
}

std::vector<std::string> TableListeners::TemporaLines() const {
    return ReadLines(m_temporaLog);
}

std::vector<std::string> TableListeners::FerrowLines() const {
    return ReadLines(m_ferrowLog);
}

std::string TableListeners::TemporaNotice() {
    return "post " + std::to_string(os::WM_HOST_DATA_CHANGED) + " 0 0";
}

std::string TableListeners::FerrowNotice() {
    return "post " + std::to_string(os::WM_DIST_HOSTS_CHANGED) + " 0 0";
}

}  // namespace fakes
