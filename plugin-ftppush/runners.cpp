/*
 * Builds the argument sets for the two outside programs, starts them and turns the outcome into 1
 * or 0. Each set holds the same arguments twice, as the vector that is executed and as the text
 * that is measured and logged, so the two must change together. RunArchiver and
 * RunScheduleDistributor both go through Run and differ in whether the exit code decides the
 * answer; RunOffline picks its arguments from the open windows first.
 */
#include "runners.h"

#include <sys/wait.h>

#include "os/fileio.h"
#include "os/messages.h"
#include "os/process.h"

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the three bytes E3 81 82
// count as 1.
size_t CountCharacters(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The program's exit code; a program ended by a signal counts as 128 plus
// its number, as a shell reports it.
int ExitCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // Signal 9 gives 137; a status that is neither an exit nor a signal gives -1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

void Log(const RunnerHost& host, bool error, const std::string& line) {
    if (host.Log) {
        error ? host.Log->Error(line) : host.Log->Trace(line);
    }
}

// Starts the program and waits for it. False when it could not be started
// (logged); otherwise its exit code.
bool Run(const RunnerHost& host, const char* program, const RunArguments& args, int& exitCode,
         std::string& shown) {
    // Refused before anything is logged, with exitCode and shown left as they were: 1039
    // characters pass, 1040 do not.
    if (host.ProgramFolder.empty() || CountCharacters(args.Text) >= kMaxRunArgumentChars) {
        return false;
    }
    const std::string path = os::JoinPath(host.ProgramFolder, program);
    shown = "PATH='" + path + "' PARAMS='" + program + " " + args.Text + "'";
    // The vector starts with the full path, while PARAMS shows the bare program name.
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.Argv.begin(), args.Argv.end());
    os::SpawnOptions options;
    options.wait = true;
    options.workingFolder = host.ProgramFolder;
    int status = 0;
    if (os::SpawnProcess(argv, options, &status) < 0) {
        Log(host, true, "CreateProcess() Faild : " + shown);
        return false;
    }
    exitCode = ExitCode(status);
    return true;
}

}  // namespace

RunArguments PackArguments(const std::string& source, const std::string& destination) {
    return {{"arc", source, destination}, "arc " + Quoted(source) + " " + Quoted(destination)};
}

RunArguments UnpackArguments(const std::string& source, const std::string& destination) {
    return {{"uarc", source, destination, "-D"},
            "uarc " + Quoted(source) + " " + Quoted(destination) + " -D"};
}

RunArguments HandOverArguments() {
    return {{"-m"}, "-m"};
}

RunArguments HandOverArguments(const os::WindowPosition& at) {
    // Left 10 and top -5 give "10:-5".
    const std::string where = std::to_string(at.left) + ":" + std::to_string(at.top);
    return {{"-m", "-p", where}, "-m -p " + where};
}

int RunArchiver(const RunnerHost& host, const RunArguments& args) {
    int exitCode = 0;
    std::string shown;
    if (!Run(host, kArchiverProgram, args, exitCode, shown)) {
        return 0;
    }
    // Death by a signal lands here too, as 128 or more.
    if (exitCode != 0) {
        Log(host, true, "CreateProcess() Error [ret=" + std::to_string(exitCode) + "] : " + shown);
        return 0;
    }
    Log(host, false, "CreateProcess() Succeeded : " + shown);
    return 1;
}

int RunScheduleDistributor(const RunnerHost& host, const RunArguments& args) {
    int exitCode = 0;
    std::string shown;
    if (!Run(host, kDistributorProgram, args, exitCode, shown)) {
        return 0;
    }
    Log(host, false, "CreateProcess() Succeeded : " + shown);
    return 1;
}

int RunOffline(const RunnerHost& host) {
    os::WindowInfo skedda;
    if (!os::FindPeerWindow(os::kSkeddaWindow, &skedda)) {
        return 0;
    }
    for (const os::WindowInfo& window : os::ListWindows()) {
        // The position is optional and must be present before it is dereferenced below.
        if (window.ownerId == skedda.id && window.position) {
            RunScheduleDistributor(host, HandOverArguments(*window.position));
            // The answer tells that Skedda was open, not how the run went.
            return 1;
        }
    }
    RunScheduleDistributor(host, HandOverArguments());
    return 1;
}

std::string SkeddaCaption() {
    return os::LocaleCaption(os::kSkeddaWindow);
}
