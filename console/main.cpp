// MarvikUtil: the maintenance console of the web-server edition.
#include "console/console.h"
#include "shared/datafolder.h"

int main() {
    // Linux has no installer that makes the data folder.
    std::string dataFolder;
    GetDataFolder(dataFolder, os::MAX_PATH_LONG, true);
    return console::RunConsole();
}
