/*
 * Starts the distributor when its window is absent and turns on the new archive format when a
 * marker file exists.
 */
#include "manager/core/appstart.h"

#include "manager/core/messagequeue.h"
#include "os/fileio.h"
#include "os/messages.h"
#include "qvxdb/qvxdb.h"
#include "shared/dailylog.h"
#include "shared/runprocess.h"

namespace marvik {

bool StartFerrowIfAbsent(const std::string& ferrowPath, prompt::Request* failure) {
    if (os::FindWindowByClass(CMessageQueue::kFerrowClassName)) {
        return false;
    }
    theLog().Trace("[Exec] ExecFerrow()");
    if (!RunProcess({ferrowPath}, false)) {
        // Without the distributor confirmed panels wait with no sign of why.
        prompt::Request why{0, "Ferrow cannot be started: distributions wait until it runs.", {}};
        why.reason = WhyNotStarted(ferrowPath);
        why.reasonArgs = {ferrowPath};
        theLog().Error("[Exec] " + prompt::LineOf(why));
        if (failure) {
            *failure = why;
        }
    }
    // True after a failed launch too: the result says that a start was tried, and only failure
    // tells how it went.
    return true;
}

bool ApplyForceNewArchiveFormat(const std::string& dataFolder) {
    if (!os::PathExists(os::JoinPath(dataFolder, "ForceNewArchiveFormat"))) {
        return false;
    }
    // Only turns the format on; without the marker the library's setting stays as it is.
    QVXDB_SetForceNewArchiveFormat(1);
    return true;
}

}  // namespace marvik
