// Preset programs: an exported program imported under a number into
// "Preset Data/%08d" in the data folder, where the display scheduler finds
// it when the watcher asks for that preset.
//
//   switch (ImportPresetProgram(dataFolder, chosenFile, 7, prompt)) { ... }
#pragma once

#include <string>

#include "shared/prompt.h"

namespace tapwell {

// <data folder>/Preset Data/<number as %08d>.
std::string PresetFolder(const std::string& dataFolder, int number);

// The name of the program imported as that preset, or "" when there is none
// or it cannot be read.
std::string PresetProgramName(const std::string& dataFolder, int number);

enum class ImportResult { kImported, kDeclined, kFailed };

// Imports the exported program file as preset `number` (above 0). A preset
// folder that holds anything is replaced only after the operator agreed; the
// folder is emptied, then the program copied in. The outcome is shown
// through the prompt (the database's own message on failure), and a failed
// import leaves no folder behind.
ImportResult ImportPresetProgram(const std::string& dataFolder, const std::string& file, int number,
                                 prompt::Prompt& prompt);

}  // namespace tapwell
