// The folder the feed viewer unpacks a package into. The viewer marks every
// unpack folder it makes with a file kUnpackMarker, and removes an existing
// folder of that name only when it carries the mark: a folder of the user's
// that happens to stand beside the package is never deleted. The feed editor
// removes the viewer's folder of its preview package with RemoveUnpackFolder
// for the same reason.
#pragma once

#include <string>

#include "archive/log.h"

namespace newsglass {

// The file that marks a folder as an unpack folder of the viewer.
inline constexpr const char* kUnpackMarker = ".newsglass-unpack";

// A fresh unpack folder with its mark; an earlier marked one is removed
// first. False, with an error line, when the name is taken by anything else.
bool MakeUnpackFolder(const std::string& folder, CLog& log);

// Removes the viewer's unpack folder with everything in it, never following
// a link, when it carries kUnpackMarker. False when it is not such a folder
// (then nothing is touched) or something in it could not be removed.
bool RemoveUnpackFolder(const std::string& unpackFolder);

// Deletes the files and subfolders of folder depth first, links removed
// themselves, never followed, and unless keepFolder the folder itself.
// Nothing outside the folder is touched. True when all of it went.
bool RemoveFolderTree(const std::string& folder, bool keepFolder);

}  // namespace newsglass
