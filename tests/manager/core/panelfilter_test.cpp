// Panel filters: the conditions over a panel and its status, and Filter.csv.
#include "manager/core/panelfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "tests/manager/core/workfolder_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Only the first of the four conditions is filled; the rest keep the constructor's values, which
// must not add a condition of their own.
CPanelFilter One(int property, int op, const std::string& value) {
    CPanelFilter f;
    f.Name = "f";
    f.Property[0] = property;
    f.Operator[0] = op;
    f.Value[0] = value;
    return f;
}

}  // namespace

TEST(PanelFilter, ConditionsOverPropertiesOperatorsAndPanels) {
    CPanelItem item;
    item.Name = "ABC";
    item.HostKey = "@hall-1";
    item.Comment2 = "second floor";
    CPanelStatus watched("@hall-1");
    // The serial links the status to its panel. Matches needs it to reach the name and comments
    // when no item is passed.
    watched.ItemSerial = item.Serial();
    watched.LastWatchDate = os::DateTime(2026, 12, 1, 8, 0, 0);
    watched.WatchResultValid = 1;
    watched.Schedule.Flags = DIST_FLAG_REQUESTED | DIST_FLAG_SCHEDULED;
    watched.Interrupt.Flags = DIST_FLAG_FINISHED;
    // Finished and error together count as an error only: operator 25 passes and 24 fails.
    watched.Telop.Flags = DIST_FLAG_FINISHED | DIST_FLAG_ERROR;
    CPanelItem lower;
    lower.Name = "abc";
    CPanelStatus never("x");
    never.ItemSerial = lower.Serial();  // never watched: LastWatchDate is the reset date

    // A panel that was never watched is neither acknowledged nor without response, so property 1
    // fails for it with operators 1, 2 and 9 alike. Terminal type works with operator -1 and reads
    // an empty value as the push type. An unknown property, or an operator that does not suit a
    // text property, lets the panel pass instead of hiding it.
    struct Case {
        const char* what;
        CPanelFilter filter;
        bool watchedPasses;
        bool neverPasses;
    } cases[] = {
        {"no condition", CPanelFilter(), true, true},
        {"name contains A (case)", One(2, 3, "A"), true, false},
        {"name lacks A", One(2, 4, "A"), false, true},
        {"empty value is in every text", One(2, 3, ""), true, true},
        {"host key", One(12, 3, "hall"), true, false},
        {"comment 2", One(10, 3, "floor"), true, false},
        {"comment 1 empty text", One(9, 3, "floor"), false, false},
        {"acknowledged", One(1, 1, ""), true, false},
        {"no response: never watched fails", One(1, 2, ""), false, false},
        {"acknowledgment, odd operator: never watched fails", One(1, 9, ""), true, false},
        {"schedule none", One(14, 16, ""), false, true},
        {"schedule ready", One(14, 17, ""), true, false},
        {"schedule error", One(14, 19, ""), false, false},
        {"program completed", One(15, 21, ""), true, false},
        {"telop error", One(16, 25, ""), true, false},
        {"telop completed (with error)", One(16, 24, ""), false, false},
        {"updater none", One(17, 26, ""), true, true},
        {"push terminal type", One(18, -1, ""), true, true},
        {"other terminal type", One(18, -1, "ZUNA"), false, false},
        {"monitor property holds", One(6, 9, ""), true, true},
        {"unknown property 0", One(0, 3, "zzz"), true, true},
        {"unknown property 99", One(99, 3, "zzz"), true, true},
        {"wrong operator for text", One(2, 16, "zzz"), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter.Matches(watched), c.watchedPasses) << c.what;
        EXPECT_EQ(c.filter.Matches(never), c.neverPasses) << c.what;
        // Passing the item must give the same answer as finding it through the serial.
        EXPECT_EQ(c.filter.Matches(watched, &item), c.watchedPasses) << c.what << ", item given";
        EXPECT_EQ(c.filter.Matches(never, &lower), c.neverPasses) << c.what << ", item given";
    }

    // The name ABC meets the first condition, but the valid watch result fails the second, so the
    // whole filter fails.
    CPanelFilter both = One(2, 3, "A");
    both.Property[1] = 1;
    both.Operator[1] = 2;  // no response
    EXPECT_FALSE(both.Matches(watched)) << "conditions combine with AND";
    // The third condition, lacks A, would fail for ABC. The pass proves that reading stopped at
    // the -1.
    both.Property[1] = -1;
    both.Property[2] = 2;
    both.Operator[2] = 4;
    both.Value[2] = "A";
    EXPECT_TRUE(both.Matches(watched)) << "-1 ends the conditions";
}

class FilterCsv : public WorkFolderTest {};

TEST_F(FilterCsv, RoundTripWithEscapesJapaneseAndShortLines) {
    std::vector<CPanelFilter> filters;
    filters.push_back(One(2, 3, "a,b"));
    filters.back().Name = "R&D, 北館";
    CPanelFilter full = One(14, 19, "");
    full.Property[1] = 18;
    full.Value[1] = "ZUNA-FTP-PUSH";
    full.Property[2] = 9;
    full.Operator[2] = 4;
    // The closing backslash stands right before the separator in the file, so it needs escaping
    // itself, or the separator would read as an escaped comma.
    full.Value[2] = "改装中\\";
    full.Property[3] = 1;
    full.Operator[3] = 1;
    filters.push_back(full);
    ASSERT_TRUE(model.SaveFilterCsv(filters));

    std::vector<CPanelFilter> back;
    ASSERT_TRUE(model.LoadFilterCsv(back));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].Name, filters[i].Name);
        EXPECT_EQ(back[i].Property, filters[i].Property);
        EXPECT_EQ(back[i].Operator, filters[i].Operator);
        EXPECT_EQ(back[i].Value, filters[i].Value);
    }

    // Written by hand: the escaped comma, and short lines whose missing
    // properties read as -1 (no condition).
    Write("Filter.csv", "f,2,3,a\\,b,-1,-1,,-1,-1,,-1,-1,\r\nshort,2\r\nname only\r\n");
    back.clear();
    ASSERT_TRUE(model.LoadFilterCsv(back));
    ASSERT_EQ(back.size(), 3u);
    // A line is the name followed by four groups of property, operator and value. The backslash
    // keeps the comma inside the first value, so the fields after it stay in place.
    EXPECT_EQ(back[0].Value[0], "a,b");
    EXPECT_EQ(back[0].Property[1], -1);
    EXPECT_EQ(back[1].Property[0], 2);
    EXPECT_EQ(back[1].Operator[0], -1);
    EXPECT_EQ(back[1].Property[1], -1);
    EXPECT_EQ(back[2].Property, (std::array<int, 4>{-1, -1, -1, -1}));
}

// No Filter.csv is written in this test. The caller's list must come through the failed load with
// its one filter.
TEST_F(FilterCsv, AMissingFileFailsAndKeepsTheFiltersRead) {
    std::vector<CPanelFilter> filters{One(2, 3, "x")};
    EXPECT_FALSE(model.LoadFilterCsv(filters));
    EXPECT_EQ(filters.size(), 1u);
}

TEST(PanelFilter, TerminalTypeNames) {
    CMarvikDocModel model;
    EXPECT_EQ(FilterTerminalTypeName(model, ""), "Viewer PC(PUSH type distribution)");
    EXPECT_EQ(FilterTerminalTypeName(model, "GONE"), "(Invalid Viewer PC is specified.)");
    // Asserted because the next line dereferences the pointer. FindFilterProperty returns null for
    // a number that is no property, such as 0 below.
    ASSERT_NE(FindFilterProperty(14), nullptr);
    EXPECT_EQ(FindFilterProperty(14)->operators.size(), 4u);
    EXPECT_EQ(FindFilterProperty(0), nullptr);
    EXPECT_STREQ(FilterOperatorLabel(19), "Distribution error");
}
