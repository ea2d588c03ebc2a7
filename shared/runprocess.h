// Starting other programs, and the version strings compiled into each one.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts argv[0] with its arguments (no shell); with wait set, returns after
// the program ended. True when the process was created.
bool RunProcess(const std::vector<std::string>& argv, bool wait);

// Why the program at `path` did not start, for the log and (translated) for
// the user: an English text with one "%s" for the path ("Not installed: %s",
// "Not an executable file: %s", "Could not be started: %s").
const char* WhyNotStarted(const std::string& path);

// Opens a file or folder with the desktop's opener (xdg-open, no shell).
// The opener may run as long as the program it starts, so it is waited for
// on a worker thread. When it could not open the path, `failed` is called
// on that thread with the English reason, whose one "%s" is the path
// ("Not installed: %s" naming xdg-open, "Not found: %s", "No program to open
// it is installed: %s", "The program that opens it failed: %s"); the first
// names the opener, the others the path. Not called when the path opened.
void OpenWithDesktop(
    const std::string& path,
    std::function<void(const std::string& reason, const std::string& subject)> failed);

// The reason for an opener that ended with `waitStatus` (as waitpid gives
// it), or null when it opened the path.
const char* OpenerFailure(int waitStatus);

// The FileVersion / LegalCopyright of the running program (path empty or
// null). Other files carry no version here: false, out unchanged.
bool GetModuleFileVersion(const char* path, std::string& out);
bool GetModuleLegalCopyright(const char* path, std::string& out);
