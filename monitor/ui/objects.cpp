#include "monitor/ui/objects.h"

#include "os/fileio.h"
#include "os/profile.h"
#include "shared/datafolder.h"

std::string vigilo::OemString(int id) {
    std::string folder;
    if (!GetModuleFolder(folder, os::MAX_PATH_LONG)) {
        return "";
    }
    const std::string ini = os::JoinPath(folder, "QVXOem.ini");
    return os::IsRegularFile(ini) ? os::GetProfileString("Strings", std::to_string(id), "", ini)
                                  : "";
}
