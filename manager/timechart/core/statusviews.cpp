/*
 * Works out how late a viewer's access is and builds the capture application's command. The
 * lateness test rests on DelayMinutes, the delay text on FormatAccessDelay. ExpandAppArguments
 * yields the argument vector that JoinedCommandLine can flatten for display.
 */
#include "manager/timechart/core/statusviews.h"

#include "manager/core/panelstatus.h"
#include "manager/timechart/core/texts.h"
#include "os/process.h"

namespace timechart {

long long DelayMinutes(const CPanelStatus& panel, const os::DateTime& now) {
    // Whole minutes, truncated toward zero as the day, hour and minute parts are.
    const long long minutes = (now.SerialSeconds() - panel.NextAccessTime.SerialSeconds()) / 60;
    // With an offset of 5, 10 minutes 59 seconds past the access give 10 + 5 - 1 = 14.
    return minutes + panel.NextAccessValue - 1;
}

bool IsLateByDelay(const CPanelStatus& panel, const os::DateTime& now, int warningMinutes) {
    const os::DateTime& next = panel.NextAccessTime;
    // The date checks come first, so an invalid or pre-2000 time never reaches the subtraction.
    return next.IsValid() && next.Year() >= 2000 && now.IsValid() &&
           DelayMinutes(panel, now) >= warningMinutes;
}

std::string FormatDelayText(const CPanelStatus* panel, const os::DateTime& now) {
    return FormatAccessDelay(panel, false, now);
}

std::vector<std::string> ExpandAppArguments(const std::string& application,
                                            const std::string& argumentsTemplate,
                                            const std::string& hostKey,
                                            const std::string& capturePath) {
    std::vector<std::string> argv{application};
    const std::string cut = argumentsTemplate.substr(0, kArgumentsTemplateMax);
    // Splitting precedes expansion, so blanks or quotes in a host key or path cannot create
    // further arguments.
    for (const std::string& word : os::SplitCommandLine(cut)) {
        std::string out;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size()) {
                const char code = word[i + 1];
                if (code == 'I' || code == 'T' || code == '%') {
                    out += code == 'I' ? hostKey : code == 'T' ? capturePath : "%";
                    // Steps over the code character too, so "%%I" yields "%I" and not the host
                    // key.
                    ++i;
                    continue;
                }
            }
            out += word[i];
        }
        argv.push_back(out);
    }
    return argv;
}

std::string JoinedCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        // Arguments with blanks stay unquoted, so the line cannot be split back into the same
        // vector.
        const bool quote = i == 0 && argv[i].find(' ') != std::string::npos;
        line += quote ? "\"" + argv[i] + "\"" : argv[i];
    }
    return line;
}

}  // namespace timechart
