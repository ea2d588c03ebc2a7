// The outside programs the plug-in hands its work to, from the host's
// program folder: "zunaArchive" packs and unpacks, "zunaSkedda" hands
// schedules to the ZUNA terminals. Each run passes an argument vector (never
// a shell, so a path with blanks or quotes stays one argument), starts in
// the host program folder, inherits no descriptor but the standard ones,
// and is waited for without a time limit. Every start is logged:
//
//   CreateProcess() Succeeded : PATH='<folder>/zunaArchive' PARAMS='zunaArchive arc "a" "b"'
//
// PARAMS shows the arguments as one text, formed as the Windows command
// line was; the same text is what the 1040-character limit counts.
#pragma once

#include <string>
#include <vector>

#include "os/peer_windows.h"
#include "pluginlog.h"

constexpr const char* kArchiverProgram = "zunaArchive";
constexpr const char* kDistributorProgram = "zunaSkedda";
// The window class of the suite's schedule distributor Skedda.
constexpr const char* kSkeddaClassName = os::kSkeddaWindow.className;
// Arguments of this many characters or more are refused.
constexpr size_t kMaxRunArgumentChars = 1040;

struct RunArguments {
    std::vector<std::string> Argv;  // without the program
    std::string Text;               // as shown in the log
};

// "arc" source destination
RunArguments PackArguments(const std::string& source, const std::string& destination);
// "uarc" source destination "-D"
RunArguments UnpackArguments(const std::string& source, const std::string& destination);
// "-m"
RunArguments HandOverArguments();
// "-m" "-p" "<left>:<top>"
RunArguments HandOverArguments(const os::WindowPosition& at);

// What the runners use of the plug-in's state. An empty program folder (no
// successful initialisation yet) starts nothing.
struct RunnerHost {
    std::string ProgramFolder;
    CPluginLog* Log = nullptr;
};

// 1 when zunaArchive ran and ended with exit code 0, else 0.
int RunArchiver(const RunnerHost& host, const RunArguments& args);
// 1 when zunaSkedda could be started (after it ended, whatever its exit
// code), else 0.
int RunScheduleDistributor(const RunnerHost& host, const RunArguments& args);
// While Skedda's main window is open (its class with the locale's caption),
// runs zunaSkedda and answers 1; 0 when it is not open. When Skedda shows a
// window of its own (an endpoint that names Skedda's as its owner and tells
// its position), the first of them is handed over: "-m -p <left>:<top>";
// otherwise "-m".
int RunOffline(const RunnerHost& host);

// The caption of Skedda's main window, in the language of the locale.
std::string SkeddaCaption();
