// Where every program keeps its shared files: the data folder, found once
// per process and kept, and a few fixed paths relative to it or to the
// program's own folder.
//
// The data folder is the Path of [DataFolder] in "DataFolderPath.ini" beside
// the program when it names an existing folder ("." = the program folder),
// else $XDG_DATA_HOME (or ~/.local/share) followed by "Kolta/Lumelle" on a
// Japanese locale or "Kolta/Orvanta" otherwise.
//
// `size` arguments are the capacity, terminator included, that the callers'
// fixed buffers had; results that would not fit fail as before.
#pragma once

#include <cstddef>
#include <string>

#include "os/wintypes.h"

// Where the panel and group tables (Hosts.csv, Groups.csv) lie, below the
// data folder and below each tenant's folder: one spelling for every program.
constexpr const char* kPanelTableFolder = "Data/ETC";

bool GetDataFolder(std::string& folder, size_t size, bool create);
// The data folder by the same rule, creating and remembering nothing (the
// crash handler, which must not touch the disk before a crash); the default
// folder may not exist yet. "" when there is no home to put it below.
std::string FindDataFolder();
// <data folder>/Data/ETC/Hosts.csv and .../Groups.csv, the panel and group
// tables every program of the server reads: the folders are made when
// missing. False when the data folder cannot be had or the folders cannot
// be made.
bool GetHostsCsvPath(std::string& path);
bool GetGroupsCsvPath(std::string& path);
bool GetDefaultDataFolder(std::string& folder, size_t size, bool create);
bool GetCommonDataFolder(std::string& folder, size_t size);
bool GetModuleFolder(std::string& folder, size_t size);
// String `id` of [Strings] in the customisation file "QVXOem.ini" beside the
// program; "" when the file or the string is missing.
std::string GetOemString(int id);
// Cuts the path at its last '/'; "" and "/" are left alone and give false.
bool RemoveLastPathComponent(std::string& path);
bool GetProgramIniPath(std::string& path, size_t size);
bool GetMyContentsFolder(std::string& folder, size_t size);
// <data folder>/Data/<subFolder>/<id>.dat, creating both folders; false
// when there is no data folder.
bool GetDataFilePath(int id, const std::string& subFolder, std::string& path, size_t size);
bool GetProgramTreeFilePath(int id, std::string& path, size_t size);
bool GetScheduleTreeFilePath(int id, std::string& path, size_t size);

// True when the user's locale is Japanese (see os::IsJapaneseLocale).
bool IsJapaneseSystem();

// The program's string resource `id` when the program registered one (see
// SetStringResourceLoader), else the Japanese or English text by locale.
std::string LoadLocalizedString(int id, const std::string& japanese, const std::string& english);
// Programs register how their string resources are found; a loader returns
// false when it has no text for the id.
using StringResourceLoader = bool (*)(int id, std::string& text);
void SetStringResourceLoader(StringResourceLoader loader);

// Forgets the cached data folder (tests only).
void ResetDataFolderCacheForTest();
