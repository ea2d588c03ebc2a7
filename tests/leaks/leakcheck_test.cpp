// The leak check of window programs sees our own code: a block leaked from
// an event handler (below the toolkit's event dispatch on the stack) is
// reported with the repository's suppressions in force, and nothing else
// is, so the toolkit's own allocations stay silenced.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/process.h"
#include "tests/support/testsupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMELLE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMELLE_LEAK_CHECKED 1
#endif
#endif

namespace {

// The leak records of a report ("Direct leak of ..." and "Indirect leak of
// ..." with their stacks), one text each.
[[maybe_unused]] std::vector<std::string> LeakRecords(const std::string& report) {
    std::vector<std::string> records;
    for (const std::string& line : testsupport::TextLines(report)) {
        if (line.find("Direct leak of") != std::string::npos ||
            line.find("Indirect leak of") != std::string::npos) {
            records.push_back(line);
        } else if (!records.empty() && !line.empty() && line.find("    #") == 0) {
            records.back() += "\n" + line;
        }
    }
    return records;
}

TEST(LeakCheck, ALeakFromAnEventHandlerIsReportedAndTheToolkitsAreNot) {
#ifndef LUMELLE_LEAK_CHECKED
    GTEST_SKIP() << "built without the address sanitizer";
#else
    testsupport::TempFolder reports;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = (asan && *asan ? std::string(asan) + ":" : std::string()) +
                                    "detect_leaks=1:log_path=" + (reports / "report");
    const std::string lsanOptions =
        std::string("suppressions=") + LUMELLE_LSAN_SUPPRESSIONS + ":print_suppressions=0";
    // Set in this process for the start: a child takes the first of two
    // values of one variable, which would be the inherited one.
    pid_t pid = 0;
    int status = 0;
    {
        const testsupport::ScopedVariable asanVariable("ASAN_OPTIONS", asanOptions.c_str());
        const testsupport::ScopedVariable lsanVariable("LSAN_OPTIONS", lsanOptions.c_str());
        os::SpawnOptions options;
        options.wait = true;
        pid = os::SpawnProcess({testsupport::HelperPath("leak_probe")}, options, &status);
    }
    ASSERT_GT(pid, 0);

    std::string report;
    for (const std::string& name : testsupport::ListFolder(reports.Path())) {
        report += testsupport::ReadFile(reports / name);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0) << report;
    const std::vector<std::string> records = LeakRecords(report);
    ASSERT_FALSE(records.empty()) << report;
    for (const std::string& record : records) {
        EXPECT_NE(record.find("LeakFromEventHandler"), std::string::npos)
            << "a leak that is not the probe's own:\n"
            << record;
    }
#endif
}

}  // namespace
