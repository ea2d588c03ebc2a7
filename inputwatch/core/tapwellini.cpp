/*
 * Builds the path of the settings file, or gives "" when the data folder cannot be had.
 */
#include "inputwatch/core/launchconf.h"
#include "os/fileio.h"
#include "shared/datafolder.h"

namespace tapwell {

std::string TapwellIniPath() {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, true)) {
        return "";
    }
    return os::JoinPath(folder, "Tapwell.ini");
}

}  // namespace tapwell
