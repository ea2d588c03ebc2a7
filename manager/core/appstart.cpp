#include "manager/core/appstart.h"

#include "manager/core/messagequeue.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/runprocess.h"

namespace marvik {

bool StartFerrowIfAbsent(const std::string& ferrowPath) {
    if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
        return false;
    }
    theLog().Trace("[Exec] ExecFerrow()");
    RunProcess({ferrowPath}, false);
    return true;
}

bool ApplyForceNewArchiveFormat(const std::string& dataFolder) {
    if (!os::PathExists(os::JoinPath(dataFolder, "ForceNewArchiveFormat"))) {
        return false;
    }
    QVXDB_SetForceNewArchiveFormat(1);
    return true;
}

}  // namespace marvik
