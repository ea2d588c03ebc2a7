/*
 * Turns a recorded run into tagged text lines and reads a whole log of such runs back. FormatRun
 * escapes the arguments and the folder so that no value can break its line, and RecordedRuns
 * undoes it. Tags and escapes must match on both sides, or fields are lost or altered.
 */
#include "recorder/recorder.h"

#include <fstream>
#include <sstream>

namespace fakes {

namespace {

// Arguments may hold any byte but NUL; line ends and backslashes are
// escaped so each field stays on its line.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Taking the pair in one step keeps an escaped backslash followed by the letter n from
        // turning into a line end. A single backslash at the very end is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string FormatRun(const RecordedRun& run) {
    std::string out = "run\n";
    for (const std::string& arg : run.Argv) {
        out += "arg " + Escape(arg) + "\n";
    }
    out += "cwd " + Escape(run.WorkingFolder) + "\n";
    for (int fd : run.InheritedFds) {
        out += "fd " + std::to_string(fd) + "\n";
    }
    out += "end\n";
    return out;
}

std::vector<RecordedRun> RecordedRuns(const std::string& logPath) {
    std::vector<RecordedRun> runs;
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line)) {
        // Later fields go to the newest entry. The "end" line matches no branch, so a run cut off
        // before it is still returned.
        if (line == "run") {
            runs.emplace_back();
        } else if (runs.empty()) {
            continue;
        } else if (line.rfind("arg ", 0) == 0) {
            runs.back().Argv.push_back(Unescape(line.substr(4)));
        } else if (line.rfind("cwd ", 0) == 0) {
            runs.back().WorkingFolder = Unescape(line.substr(4));
        } else if (line.rfind("fd ", 0) == 0) {
            runs.back().InheritedFds.push_back(std::stoi(line.substr(3)));
        }
    }
    return runs;
}

}  // namespace fakes
