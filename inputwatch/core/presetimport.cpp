/*
 * Fills the numbered folder of a preset from an exported program file and reads back the name of
 * what lies there. The import asks before it touches a folder with contents, then deletes and
 * recreates that folder and lets the QVXDB library copy into it. The success message takes the
 * program's name from the fresh copy, not from the source file. Lookup and import both get their
 * path from PresetFolder, so they agree on where a number lives.
 */
#include "inputwatch/core/presetimport.h"

#include <dirent.h>

#include <cstdio>
#include <vector>

#include "inputwatch/core/tapwelltexts.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/filefuncs.h"

namespace tapwell {

namespace {

// Anything the replace would remove: files, folders or links.
bool HasEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    bool any = false;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // readdir also lists the folder itself and its parent; counting them would make an empty
        // folder look filled.
        if (name != "." && name != "..") {
            any = true;
            break;
        }
    }
    ::closedir(dir);
    return any;
}

prompt::Request ImportMessage(const Text& text, std::vector<std::string> args, prompt::Icon icon) {
    prompt::Request r{text.id, text.english, std::move(args)};
    r.title = kImportTitle.english;
    r.icon = icon;
    return r;
}

}  // namespace

std::string PresetFolder(const std::string& dataFolder, int number) {
    char name[32];
    // Padded with zeros to eight digits: number 7 gives "Preset Data/00000007".
    std::snprintf(name, sizeof name, "%08d", number);
    return os::JoinPath(os::JoinPath(dataFolder, "Preset Data"), name);
}

std::string PresetProgramName(const std::string& dataFolder, int number) {
    std::string folder = PresetFolder(dataFolder, number);
    if (!os::IsFolder(folder)) {
        return "";
    }
    QVXDB_HANDLE program = QVXDB_OpenProgram(folder.c_str());
    if (!program) {
        return "";
    }
    std::string name;
    QVXDB_PROGRAM_INFO info{};
    if (QVXDB_GetProgramInfo(program, &info)) {
        name = info.Name;
    }
    // Reached with or without the info, so the handle is closed on both paths; a failed info call
    // leaves the name "".
    QVXDB_CloseProgram(program);
    return name;
}

ImportResult ImportPresetProgram(const std::string& dataFolder, const std::string& file, int number,
                                 prompt::Prompt& prompt) {
    if (number <= 0) {
        return ImportResult::kFailed;
    }
    std::string folder = PresetFolder(dataFolder, number);
    // A folder that exists but is empty is reused without a question.
    if (os::IsFolder(folder) && HasEntries(folder)) {
        prompt::Request question =
            ImportMessage(kReplacePreset, {std::to_string(number)}, prompt::Icon::Question);
        question.buttons = prompt::Buttons::YesNo;
        if (prompt.Ask(question) != prompt::Answer::Yes) {
            return ImportResult::kDeclined;
        }
    }
    // The old tree goes first, so no file of the former preset stays among the new ones.
    DeleteFolderTree(folder);
    CreateFolderPath(folder);
    if (QVXDB_ImportProgram(file.c_str(), folder.c_str(), 0)) {
        prompt.Ask(ImportMessage(kImported,
                                 {PresetProgramName(dataFolder, number), std::to_string(number)},
                                 prompt::Icon::Information));
        return ImportResult::kImported;
    }
    // The database's text as an argument, so a '%' in it stays text.
    prompt::Request failure{0, "%s", {QVXDB_GetLastErrorMessage()}};
    failure.title = kImportTitle.english;
    failure.icon = prompt::Icon::Warning;
    prompt.Ask(failure);
    // Clears what a broken import left, so PresetProgramName finds no folder and gives "" for this
    // number.
    DeleteFolderTree(folder);
    return ImportResult::kFailed;
}

}  // namespace tapwell
