// A stand-in for the distributor `Ferrow`, for tests only. It works through
// the entries waiting in the distribution store the way `Ferrow` does: each
// step moves every entry one stage, WAITING to COMMUNICATING, then
// COMMUNICATING to the end its script names (SUCCESS, ERROR with a message,
// or CANCELED). After each step that changed entries of a data type it
// calls the notifier with that type (the program posts
// WM_DIST_STATUS_CHANGED with it to the manager's window).
//
//   fakes::FakeFerrow ferrow;
//   ferrow.LoadScript("@viewer-b ERROR Disk full\n* SUCCESS\n", nullptr);
//   ferrow.RunUntilSettled();
//
// Script lines: "<host key> <outcome> [message]", where the host key "*"
// matches every entry without a line of its own and the outcome is SUCCESS,
// ERROR, CANCELED or HOLD (the entry stays WAITING). Blank lines and lines
// starting with '#' are ignored. Without a script every entry succeeds.
//
// With result fixtures set, a fetch command (class 1) that is about to
// succeed first gets the plain files of one fixture sub-folder where
// `Ferrow` puts what the viewer sent: the record's result folder on the
// push side, <viewer status folder>/<host key> on the pull side. The
// sub-folder is "viewer" for the viewer's schedule (kind 1), "log" for a
// kind with log or setting file bits (0x1FC00), "watch" for the rest; the
// files of its sub-folder named by the record's host key follow and win.
// A status watch gets the file of an item (PrintScreen.jpg 0x08,
// PanelStatus.ini 0x20, OnAirProgram.ini 0x40, FileVersion.ini 0x100,
// SystemInformation.ini 0x200) only when its kind asks for that item.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "qvxdist/qvxdist.h"

namespace fakes {

struct FerrowRule {
    enum Outcome { kSuccess, kError, kCanceled, kHold };
    Outcome outcome = kSuccess;
    std::string message;  // stored with ERROR
};

class FakeFerrow {
public:
    void SetRule(const std::string& hostKey, FerrowRule rule) { m_rules[hostKey] = rule; }
    // Adds the script's rules; false (with the line in *error) on a bad line.
    bool LoadScript(const std::string& text, std::string* error);
    void SetStatusNotifier(std::function<void(int type)> notify) { m_notify = std::move(notify); }
    void SetResultFixtures(std::string fixtures, std::string viewerStatusFolder) {
        m_fixtures = std::move(fixtures);
        m_viewerStatus = std::move(viewerStatusFolder);
    }

    // Moves every entry of every type and side one stage; the number moved.
    int Step();
    // Steps until nothing moves (at most maxSteps); the number of moves.
    // Then tells of each type whose changed entries no step told of (as
    // entries the manager cancelled while they waited).
    int RunUntilSettled(int maxSteps = 10);

private:
    const FerrowRule& RuleFor(const std::string& hostKey) const;
    void DropResultFiles(int pull, const QVXDIST_COMMAND_DATA& record) const;

    std::map<std::string, FerrowRule> m_rules;
    std::set<int> m_told;  // types told of in the current run
    std::function<void(int)> m_notify;
    std::string m_fixtures, m_viewerStatus;
};

}  // namespace fakes
