// The status views' rules without windows: the two lateness rules at their
// boundaries, the delay text, and the capture application's arguments.
#include "manager/timechart/core/statusviews.h"

#include <gtest/gtest.h>

#include "manager/core/panelstatus.h"
#include "manager/timechart/core/schedulechart.h"

namespace timechart {
namespace {

// A fixed clock, so the boundaries below do not depend on when the test runs.
const os::DateTime kNow(2024, 5, 1, 12, 0, 0);

// IsLateByDelay counts one minute less than has passed: 61 minutes give M = 60, late at a limit of
// 60, while 60 minutes give 59. IsRetrieveWaitLate takes the wait itself, so the same 60 minutes
// are late there.
TEST(LatenessTest, ProgressRowsAndStatusListHaveTheirOwnBoundaries) {
    CPanelStatus p("@v");
    p.NextAccessTime = kNow.AddSeconds(-61 * 60);
    EXPECT_TRUE(IsLateByDelay(p, kNow, 60)) << "M = 60";
    p.NextAccessTime = kNow.AddSeconds(-60 * 60);
    EXPECT_FALSE(IsLateByDelay(p, kNow, 60)) << "M = 59";
    EXPECT_TRUE(IsRetrieveWaitLate(p.NextAccessTime, kNow, 60)) << "the list: late at 60";
    EXPECT_FALSE(IsRetrieveWaitLate(kNow.AddSeconds(-59 * 60), kNow, 60));
    // The access time is still 60 minutes back, which was not late above; this value alone tips
    // the answer.
    p.NextAccessValue = 2;  // the viewer's clock is fast
    EXPECT_TRUE(IsLateByDelay(p, kNow, 60));
    p.NextAccessTime = os::DateTime::NoDate();
    EXPECT_FALSE(IsLateByDelay(p, kNow, 0)) << "an unknown next access is never late";
}

TEST(LatenessTest, DelayTextByMagnitude) {
    // The unit changes above 60 and above 1440 minutes, not at them, and the division drops the
    // rest: 1440 / 60 = 24 hours, 1441 / 1440 = 1 day.
    struct Case {
        int m;
        const char* text;
    } cases[] = {
        {0, ""},
        {60, "(It is delayed by 60 minutes than schedule)"},
        {61, "(It is delayed by 1 hours than schedule)"},
        {1440, "(It is delayed by 24 hours than schedule)"},
        {1441, "(It is delayed by 1 days than schedule)"},
    };
    CPanelStatus p("@v");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "m " << c.m);
        // One minute more than m, since DelayMinutes reads 61 minutes back as 60.
        p.NextAccessTime = kNow.AddSeconds(-60LL * (c.m + 1));
        EXPECT_EQ(DelayMinutes(p, kNow), c.m);
        EXPECT_EQ(FormatDelayText(&p, kNow), c.text) << c.m;
    }
    EXPECT_EQ(FormatDelayText(nullptr, kNow), "");
}

// The template is split into words before the placeholders are filled, so spaces in a host key or
// path stay inside one argument. An empty %T still makes an argument, and an unknown %x or a
// closing % is kept.
TEST(CaptureApplicationTest, ArgumentsAreExpandedPerWord) {
    struct Case {
        const char* templ;
        const char* hostKey;
        const char* capture;
        std::vector<std::string> args;
    } cases[] = {
        {"/host %I /file \"%T\"",
         "PANEL01",
         "/w/cap 1.jpg",
         {"/host", "PANEL01", "/file", "/w/cap 1.jpg"}},
        {"%I", "@a b;rm -rf ~", "", {"@a b;rm -rf ~"}},
        {"%x 100%% %T end%", "k", "", {"%x", "100%", "", "end%"}},
        {"", "k", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected{"/opt/viewer"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(ExpandAppArguments("/opt/viewer", c.templ, c.hostKey, c.capture), expected)
            << c.templ;
    }
    // The template is cut before it is expanded, the expansion is not.
    const std::string longTemplate = std::string(kArgumentsTemplateMax - 2, 'a') + "%I tail";
    const auto argv = ExpandAppArguments("app", longTemplate, std::string(2000, 'k'), "");
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1].size(), kArgumentsTemplateMax - 2 + 2000);
    EXPECT_EQ(JoinedCommandLine({"/opt/my viewer", "-a", "b c"}), "\"/opt/my viewer\" -a b c");
}

}  // namespace
}  // namespace timechart
