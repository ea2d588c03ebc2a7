// The input watcher's own texts, English as shown to the user, each with the
// number it is known by. Window code translates them through the "Tapwell"
// catalog (po/ja.po, msgid = the English text); the core hands them to the
// prompt or to the windows untranslated.
#pragma once

namespace tapwell {

struct Text {
    int id;
    const char* english;
};

// The frame title, the tray tip and the caption a second start looks for.
inline constexpr Text kTitle{57344, "Kolta Orvanta Key/Mouse Watcher"};

inline constexpr Text kHourRange{129, "Set from 0 to 23 for hour."};
inline constexpr Text kMinuteRange{130, "Set from 0 to 59 for minute."};
inline constexpr Text kSecondRange{131, "Set form 0 to 59 for second."};
inline constexpr Text kZeroSeconds{132, "0 second cannot be set."};
inline constexpr Text kOpPauseText{134, "Pause program"};
inline constexpr Text kOpPlayText{135, "Play program again"};
inline constexpr Text kOpPresetText{136, "View preset program"};
inline constexpr Text kOpRunText{137, "Run application"};
inline constexpr Text kRunFailed{138, "Failed run application.\n\"%s\""};
inline constexpr Text kAssignForId{140, "Assign for ID%d"};
inline constexpr Text kColumnId{141, "ID"};
inline constexpr Text kColumnKey{142, "Assign key"};
inline constexpr Text kColumnOperation{143, "Operation"};
inline constexpr Text kNonSetting{144, "Non Setting"};
inline constexpr Text kEnterPreset{145, "Please enter number of preset program."};
inline constexpr Text kEnterPath{146, "Please enter path of executable file."};
inline constexpr Text kPresetZero{149, "Don't set 0 at preset program id."};
inline constexpr Text kColumnComment{150, "Comment"};
inline constexpr Text kAssignForMouse{151, "Assign for mouse input"};
inline constexpr Text kSelectImport{152, "Select the program to import"};
inline constexpr Text kImportTitle{153, "Import Program"};
inline constexpr Text kImported{154, "Import the \"%s\" as preset program id %d."};
inline constexpr Text kReplacePreset{
    155, "Already exist preset program id %d. This preset program will be replace.\nAre you sure?"};
inline constexpr Text kOpCrashTestText{156, "Crash Test"};
inline constexpr Text kCrashTestNotice{157, "AppCrash Test : %s"};
inline constexpr Text kCannotCreateMutex{0, "Cannot Create Mutex Handle"};

}  // namespace tapwell
