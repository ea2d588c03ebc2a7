// Prints the data folder and the version that the suite's programs use on
// this machine (run.sh shows it while the manager is not there yet).
#include <cstdio>
#include <string>

#include "shared/datafolder.h"
#include "shared/runprocess.h"

int main() {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, true)) {
        std::fprintf(stderr, "lumelle-info: the data folder cannot be found or made\n");
        return 1;
    }
    std::string version, copyright;
    GetModuleFileVersion(nullptr, version);
    GetModuleLegalCopyright(nullptr, copyright);
    std::printf("Data folder: %s\n", folder.c_str());
    std::printf("Version: %s\n", version.c_str());
    std::printf("%s\n", copyright.c_str());
    return 0;
}
