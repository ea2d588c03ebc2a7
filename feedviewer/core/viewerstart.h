// What the feed viewer does before its first timer fires: read its command
// line, unpack the package into a folder beside it and read config.txt into
// the list of config fields. No windows here; the dialog calls it once and
// keeps the result for the life of the process.
//
//   newsglass::ViewerStart start = newsglass::StartViewer(args, log);
//   switch (start.result) {
//       case StartResult::kStarted: ...arm TIMER_START...      break;
//       case StartResult::kIdle:    ...wait to be closed...    break;
//       case StartResult::kEnd:     ...end the program...      break;
//   }
//
// The unpack folder is <package folder>/<package file title>, made and
// marked as feedshared/unpackfolder.h says (a folder of the user's of that
// name fails the start with an error line).
//
// A position of the command line outside -32768 to 32767, or a width or
// height outside 0 to 32767, is logged and replaced by its default.
//
// After a start the fields are complete: at least 37, every index the
// builders use exists, "<css>" and "</css>" are gone from fields 19 to 21,
// field 0 is the feed URL, the background image names of fields 3, 5 and 6
// are paths into the unpack folder, and fields 30, 34 and 35 are " ", ""
// and "" unless field 26 is "1".
#pragma once

#include <string>
#include <vector>

#include "archive/log.h"
#include "feedshared/unpackfolder.h"

namespace newsglass {

struct Geometry {
    int x = 100;
    int y = 100;
    int width = 500;
    int height = 600;
    std::string widthText = "500";
    std::string heightText = "600";
};

enum class StartResult {
    kStarted,  // the timers run
    kIdle,     // the window stays without timers until it is closed
    kEnd,      // the program ends at once
};

struct ViewerStart {
    StartResult result = StartResult::kIdle;
    // Whether the command line named a rectangle (four arguments or more).
    bool placed = false;
    Geometry geometry;
    std::string packagePath;    // absolute
    std::string packageFolder;  // the package path less its file name
    std::string unpackFolder;   // empty until made
    std::string themeFolder;    // <unpack>/<field 2>, its Css and Images
    std::string themeStyleFolder;
    std::string themeImageFolder;
    std::string feedUrl;              // config.txt line 1
    std::vector<std::string> fields;  // empty unless config.txt was read
};

// args: the command-line arguments after the program name.
ViewerStart StartViewer(const std::vector<std::string>& args, CLog& log);

}  // namespace newsglass
