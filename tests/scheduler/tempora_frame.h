// What Tempora's frame is made with in the window tests: the settings of a
// data folder of the test's own, with the log written there.
#pragma once

#include "archive/log.h"
#include "scheduler/core/scheduler.h"
#include "tests/support/testsupport.h"

namespace temporatest {

inline SchedulerSettings FrameSettings(const testsupport::TempFolder& root, CLog& log) {
    SchedulerSettings settings;
    settings.DataFolder = root.Path();
    const SchedulerFolders folders = MakeSchedulerFolders(root.Path());
    settings.ReserveFolder = folders.Reserve;
    settings.EtcFolder = folders.Etc;
    settings.TempFolder = folders.Temp;
    log.SetFilePath(root / "Log/Tempora.log");
    return settings;
}

}  // namespace temporatest
