/*
 * Checks the table of monitor models and the multi-monitor settings that rely on it. Lines of the
 * model file are cut into fields one at a time, and the entries can then be found by index,
 * display name or model name. The settings are read from an INI file, and the bezel width is
 * looked up in the table by the stored model. Saving writes the choices back without touching
 * other sections.
 */
#include "previewer/core/monitor.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The function cuts the first field off the text in place. Its result tells an empty field before
// a comma from the end of the line, where both fields look the same. The rest is left untrimmed
// until its own turn comes.
TEST(ModelTable, SplitFirstFieldTakesTrimmedFields) {
    struct Case {
        const char* text;
        bool present;
        const char* field;
        const char* rest;
    };
    const Case cases[] = {
        {"Wall 55 , MODEL-A", true, "Wall 55", " MODEL-A"},
        {",x", true, "", "x"},         // empty, but a comma follows
        {" last ", true, "last", ""},  // the last field, not empty
        {" \t", false, "", ""},        // the last field, empty
        {"", false, "", ""},
        {"東京,b", true, "東京", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // A leftover value shows that the field is overwritten even when the result is false.
        std::string field = "old";
        EXPECT_EQ(SplitFirstField(text, field), c.present);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(ModelTable, LoadsTheModelsOfTheFile) {
    TempFolder folder;
    // Six lines give four entries: "single" has no model name and the blank line nothing at all,
    // so both are dropped and later indexes move up. The last line is therefore entry 3. Either
    // line ending is accepted, and extra fields are ignored.
    WriteFile(folder / "QVM.dat",
              "  Wall 55 , MODEL-A , 2 , 12 \r\n"
              "Only names,MODEL-B\r\n"
              "single\r\n"
              "\r\n"
              "Wall 55,MODEL-DUP,1,5\n"
              "Empty number,MODEL-C,,7,extra\n");
    CModelTable table;
    ASSERT_TRUE(table.Load(folder / "QVM.dat"));
    ASSERT_EQ(table.GetCount(), 4);
    const CModelEntry& a = table.GetEntry(0);
    EXPECT_EQ(a.displayName, "Wall 55");
    EXPECT_EQ(a.modelName, "MODEL-A");
    EXPECT_EQ(a.number, 2);
    EXPECT_EQ(a.bezelWidth, 12);
    EXPECT_EQ(table.GetBezelWidth(1), 0);  // not offered in the list
    // A missing number counts as 1, a missing width as 0.
    EXPECT_EQ(table.GetEntry(1).number, 1);
    EXPECT_EQ(table.GetBezelWidth(3), 7);
    EXPECT_EQ(table.GetBezelWidth(9), 0);
    EXPECT_EQ(table.GetName(9), nullptr);
    // Two records of one display name: both map to the first one's model.
    ASSERT_NE(table.FindModelByName("Wall 55"), nullptr);
    EXPECT_EQ(*table.FindModelByName("Wall 55"), "MODEL-A");
    EXPECT_EQ(table.FindModelByName("wall 55"), nullptr);
    // A search by model name still reaches the second record of a repeated display name, so its
    // width of 5 is found.
    EXPECT_EQ(table.FindBezelWidthByModel("MODEL-DUP"), 5);
    EXPECT_EQ(table.FindBezelWidthByModel("nope"), 0);

    EXPECT_FALSE(table.Load(folder / "missing.dat"));
    EXPECT_EQ(table.GetCount(), 4);  // kept as it was
}

TEST(MultiMonitor, SettingsReadCountsOutOfRangeAsOne) {
    TempFolder folder;
    WriteFile(folder / "QVM.dat", "Wall 55,MODEL-A,2,12\n");
    struct Case {
        const char* ini;
        bool landscape;
        int horizontal, vertical, width;
    };
    // The counts 7 and 0 are out of range and each becomes 1, while 5 is kept. Any number but 0
    // means landscape. MODEL-X is not in the table, so its width is 0.
    const Case cases[] = {
        {"", true, 1, 1, 0},
        {"[MultiMonitor]\r\nModel=MODEL-A\r\nLandscape=0\r\nHorizontal=5\r\nVertical=2\r\n", false,
         5, 2, 12},
        {"[MultiMonitor]\r\nModel=MODEL-X\r\nLandscape=7\r\nHorizontal=7\r\nVertical=0\r\n", true,
         1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteFile(folder / "Peeker.ini", c.ini);
        CModelTable table;
        MultiMonitorSettings s =
            LoadMultiMonitorSettings(folder / "Peeker.ini", folder / "QVM.dat", table);
        EXPECT_EQ(s.landscape, c.landscape);
        EXPECT_EQ(s.horizontal, c.horizontal);
        EXPECT_EQ(s.vertical, c.vertical);
        EXPECT_EQ(s.bezelWidth, c.width);
    }
    CModelTable table;
    MultiMonitorSettings none =
        LoadMultiMonitorSettings(folder / "Peeker.ini", folder / "missing.dat", table);
    EXPECT_EQ(none.bezelWidth, 0);
}

// The bezel width is not among the keys, because loading takes it from the model table again. The
// new section goes after the one already in the file, which keeps its text.
TEST(MultiMonitor, SaveWritesTheFourKeys) {
    TempFolder folder;
    WriteFile(folder / "Peeker.ini", "[PreviewPos]\r\nLeft=100\r\n");
    MultiMonitorSettings s;
    s.model = "MODEL-A";
    s.landscape = false;
    s.horizontal = 3;
    s.vertical = 4;
    ASSERT_TRUE(SaveMultiMonitorSettings(folder / "Peeker.ini", s));
    EXPECT_EQ(ReadFile(folder / "Peeker.ini"),
              "[PreviewPos]\r\nLeft=100\r\n[MultiMonitor]\r\nModel=MODEL-A\r\nLandscape=0\r\n"
              "Horizontal=3\r\nVertical=4\r\n");
}

}  // namespace
