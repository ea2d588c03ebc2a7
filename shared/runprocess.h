// Starting other programs, and the version strings compiled into each one.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] with its arguments (no shell); with wait set, returns after
// the program ended. True when the process was created.
bool RunProcess(const std::vector<std::string>& argv, bool wait);

// The FileVersion / LegalCopyright of the running program (path empty or
// null). Other files carry no version here: false, out unchanged.
bool GetModuleFileVersion(const char* path, std::string& out);
bool GetModuleLegalCopyright(const char* path, std::string& out);
