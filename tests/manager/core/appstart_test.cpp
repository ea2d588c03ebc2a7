// The start-up steps without windows: the distributor started only when it
// does not run, and the marker file of the new archive format.
#include "manager/core/appstart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "os/fileio.h"
#include "os/messages.h"
#include "qvxdb/qvxdb.h"
#include "recorder/recorder.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kExecLine = "[Exec] ExecFerrow()";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ManagerStart, FerrowIsStartedOnlyWhenItsWindowDoesNotAnswer) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    const std::string runs = dir / "runs.log";
    testsupport::ScopedVariable recorderLog(fakes::kRecorderLogVariable, runs.c_str());
    const std::string ferrow = dir / "Ferrow";
    ASSERT_TRUE(os::CopyFileNoReplace(testsupport::HelperPath("fake_recorder"), ferrow));
    ::chmod(ferrow.c_str(), 0755);
    // The day log goes to this environment's data folder.
    CreateFolderPath(env.DefaultDataFolder());
    ResetDataFolderCacheForTest();
    const std::string logFile = [] {
        theLog().Trace("probe");
        return theLog().CurrentFilePath();
    }();
    const size_t before = Count(testsupport::ReadFile(logFile), kExecLine);

    EXPECT_TRUE(marvik::StartFerrowIfAbsent(ferrow));
    EXPECT_EQ(Count(testsupport::ReadFile(logFile), kExecLine), before + 1);
    std::vector<fakes::RecordedRun> recorded;
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        recorded = fakes::RecordedRuns(runs);
    }
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Argv, std::vector<std::string>{ferrow}) << "started without arguments";

    // With Ferrow's window there, nothing is started or logged.
    os::MessageEndpoint running;
    ASSERT_TRUE(running.Register("Lumelle Ferrow MainWndClass", "Kolta Orvanta Ferrow", {}));
    EXPECT_FALSE(marvik::StartFerrowIfAbsent(ferrow));
    EXPECT_EQ(Count(testsupport::ReadFile(logFile), kExecLine), before + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(fakes::RecordedRuns(runs).size(), 1u);

    // A Ferrow that cannot be started is logged as tried and with its
    // reason, told for the status bar; the start goes on.
    running.Unregister();
    prompt::Request failure;
    const std::string missing = dir / "missing/Ferrow";
    EXPECT_TRUE(marvik::StartFerrowIfAbsent(missing, &failure));
    EXPECT_EQ(Count(testsupport::ReadFile(logFile), kExecLine), before + 2);
    EXPECT_EQ(failure.text, "Ferrow cannot be started: distributions wait until it runs.");
    EXPECT_EQ(prompt::FormatText(failure.reason, failure.reasonArgs), "Not installed: " + missing);
    EXPECT_EQ(Count(testsupport::ReadFile(logFile), "[Exec] " + prompt::LineOf(failure)), 1u);
    ResetDataFolderCacheForTest();
}

TEST(ManagerStart, TheMarkerFileForcesTheNewArchiveFormat) {
    testsupport::TempFolder data;
    QVXDB_SetForceNewArchiveFormat(0);
    EXPECT_FALSE(marvik::ApplyForceNewArchiveFormat(data.Path()));
    EXPECT_EQ(QVXDB_GetForceNewArchiveFormat(), 0);
    // The marker counts in the data folder only.
    CreateFolderPath(data / "Marvik");
    testsupport::WriteFile(data / "Marvik/ForceNewArchiveFormat", "");
    EXPECT_FALSE(marvik::ApplyForceNewArchiveFormat(data.Path()));
    EXPECT_EQ(QVXDB_GetForceNewArchiveFormat(), 0);

    testsupport::WriteFile(data / "ForceNewArchiveFormat", "");
    EXPECT_TRUE(marvik::ApplyForceNewArchiveFormat(data.Path()));
    EXPECT_EQ(QVXDB_GetForceNewArchiveFormat(), 1);
    QVXDB_SetForceNewArchiveFormat(0);
}

}  // namespace
