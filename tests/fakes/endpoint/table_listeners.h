// The two programs the manager tells when the panel or group table changed:
// Tempora and Ferrow, each a fake_endpoint_program in a process of its own
// under its window class and English caption, logging what it receives.
//
//   fakes::TableListeners listeners(testsupport::HelperPath("fake_endpoint_program"), folder);
//   ASSERT_TRUE(listeners.Ready());
//   ... a change to the tables ...
//   EXPECT_TRUE(listeners.WaitForNotices(1));
//   EXPECT_EQ(listeners.TemporaLines(), (std::vector<std::string>{"ready",
//             fakes::TableListeners::TemporaNotice()}));
#pragma once

#include <string>
#include <vector>

#include "endpoint/child_process.h"

namespace fakes {

class TableListeners {
public:
    // Starts both stand-ins; their logs go to tempora.log and ferrow.log in
    // `folder`.
    TableListeners(const std::string& program, const std::string& folder);

    // Both registered their windows.
    bool Ready(int timeoutMs = 10000) const;
    // Waits until each got `count` notices, then a little longer so that a
    // notice too many shows; false when they did not come in time.
    bool WaitForNotices(size_t count, int timeoutMs = 5000) const;
    size_t TemporaNotices() const;
    size_t FerrowNotices() const;
    // Every line each logged ("ready" first).
    std::vector<std::string> TemporaLines() const;
    std::vector<std::string> FerrowLines() const;

    // The log lines of the notices: Tempora's host data and Ferrow's hosts
    // changed, both without arguments.
    static std::string TemporaNotice();
    static std::string FerrowNotice();

private:
    std::string m_temporaLog;
    std::string m_ferrowLog;
    ScopedChild m_tempora;
    ScopedChild m_ferrow;
};

}  // namespace fakes
