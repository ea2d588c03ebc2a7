// The filter pane's rules: the current filter, the header menu, the lines
// the pane draws, and the dialog's condition rows with the check before
// saving.
#include "manager/core/filterrules.h"

#include <gtest/gtest.h>

#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"

namespace {

using namespace marvik;

// Fills the first condition only; the others keep the defaults of CPanelFilter. With the default
// property of -1 the filter has a name but no condition.
CPanelFilter Named(const std::string& name, int property = -1, int op = -1,
                   const std::string& value = "") {
    CPanelFilter f;
    f.Name = name;
    f.Property[0] = property;
    f.Operator[0] = op;
    f.Value[0] = value;
    return f;
}

// A text lookup that returns its input, so the expected lines can be written as the plain texts.
std::string Same(const char* text) {
    return text;
}

const std::vector<TerminalTypeChoice> kNoPlugins = {{kPushTerminalText, ""}};
const std::vector<TerminalTypeChoice> kPlugins = {
    {kPushTerminalText, ""}, {"Pull viewer", "PULL"}, {"Sign board", "SIGN"}};

// SelectProperty takes a position in the offered list, not a property ID, so the tests convert
// with this. It returns -1 for a property that is not offered.
int OfferedIndex(const CFilterDialogRows& rows, int propertyId) {
    for (size_t i = 0; i < rows.Offered().size(); ++i) {
        if (rows.Offered()[i]->id == propertyId) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

TEST(FilterList, CurrentFilterDecidesWhichPanelsPass) {
    CPanelItem abc;
    abc.Name = "ABC";
    CPanelStatus panel("h");
    // The record refers to its item by serial, as it does in the document model.
    panel.ItemSerial = abc.Serial();

    CFilterList list;
    EXPECT_TRUE(list.Matches(&panel, &abc));
    EXPECT_TRUE(list.Matches(nullptr, nullptr)) << "no filter: even a panel without record";

    // A newly added filter becomes the current one at once. The comparison is by exact case, so
    // "abc" is not found in "ABC" while "AB" below is.
    list.Add(Named("lower", FILTER_PROP_PANEL_NAME, FILTER_OP_INCLUDED, "abc"));
    EXPECT_EQ(list.Current(), 0);
    EXPECT_FALSE(list.Matches(&panel, &abc));
    // Once a filter is current, a panel without record and item no longer passes.
    EXPECT_FALSE(list.Matches(nullptr, nullptr));

    list.Add(Named("upper", FILTER_PROP_PANEL_NAME, FILTER_OP_INCLUDED, "AB"));
    EXPECT_EQ(list.Current(), 1);
    EXPECT_TRUE(list.Matches(&panel, &abc));

    // There are two filters, so index 2 is out of range; it is refused and the current filter
    // stays.
    EXPECT_FALSE(list.SetCurrent(2));
    EXPECT_EQ(list.Current(), 1);
    ASSERT_TRUE(list.SetCurrent(0));
    // Replaces the filter at index 0 in place. The new one has no condition, so every panel with a
    // record passes it again.
    ASSERT_TRUE(list.ReplaceCurrent(Named("any")));
    EXPECT_TRUE(list.Matches(&panel, &abc));
    EXPECT_EQ(list.Filters()[0].Name, "any");

    ASSERT_TRUE(list.DeleteCurrent());
    // No neighbour takes over after a delete. The current filter becomes -1, which means no
    // filter, even though "upper" is still in the list.
    EXPECT_EQ(list.Current(), -1);
    ASSERT_EQ(list.Filters().size(), 1u);
    EXPECT_EQ(list.Filters()[0].Name, "upper");
    EXPECT_TRUE(list.Matches(nullptr, nullptr));
    EXPECT_FALSE(list.DeleteCurrent());
    EXPECT_FALSE(list.ReplaceCurrent(Named("x")));
}

TEST(FilterList, HeaderMenuChecksCurrentAndGreysCommands) {
    CFilterList list;
    auto items = FilterMenuItems(list);
    // The entry for no filter, a separator, then new, edit and delete. Each filter adds one entry
    // after the first, so two filters give 7 and move edit and delete to 5 and 6.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, kNoFilterToSelectText);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].command, 0) << "separator";
    EXPECT_TRUE(items[2].enabled) << "new is always there";
    EXPECT_FALSE(items[3].enabled);
    EXPECT_FALSE(items[4].enabled);

    list.Add(Named("Hall & Foyer"));
    list.Add(Named("B"));
    // Adding "B" made it current, so the choice of no filter has to be restored first.
    ASSERT_TRUE(list.SetCurrent(-1));
    items = FilterMenuItems(list);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].text, kNoFilterText);
    EXPECT_TRUE(items[0].enabled);
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].command, ID_FILTER_FIRST);
    // A single & in a menu text would underline the next letter, so it is doubled to be shown as
    // itself.
    EXPECT_EQ(items[1].text, "Hall && Foyer");
    EXPECT_EQ(items[2].command, ID_FILTER_FIRST + 1);
    EXPECT_FALSE(items[5].enabled);

    ASSERT_TRUE(list.SetCurrent(1));
    items = FilterMenuItems(list);
    EXPECT_FALSE(items[0].checked);
    EXPECT_FALSE(items[1].checked);
    EXPECT_TRUE(items[2].checked);
    EXPECT_EQ(items[5].command, ID_FILTER_EDIT);
    EXPECT_TRUE(items[5].enabled);
    EXPECT_EQ(items[6].command, ID_FILTER_DELETE);
    EXPECT_TRUE(items[6].enabled);
}

TEST(FilterList, PaneLinesShowNameAndConditions) {
    CFilterList list;
    // Turns a plug-in ID into the shown type name; the empty ID stands for push panels.
    auto name = [](const std::string& id) { return id.empty() ? "push" : "type " + id; };
    auto lines = FilterPaneLines(list, Same, name);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "(None)");
    EXPECT_EQ(lines[1].y, 46);

    CPanelFilter f = Named("Lobby", FILTER_PROP_PANEL_NAME, FILTER_OP_NOT_INCLUDED, "A&B");
    f.Property[1] = 99;  // unknown: draws nothing but keeps its place
    f.Property[2] = FILTER_PROP_TERMINAL_TYPE;
    f.Value[2] = "GONE";
    f.Property[3] = FILTER_PROP_ACKNOWLEDGMENT;
    f.Operator[3] = 7;  // not one of its operators: no value text
    list.Add(f);
    lines = FilterPaneLines(list, Same, name);
    // Three lines come before the conditions, and each of the three known conditions takes two: 3
    // + 3 * 2 = 9.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1].text, "Lobby");
    EXPECT_EQ(lines[2].text, "[Filter Condition]");
    EXPECT_EQ(lines[3].text, "Panel Name : ");
    EXPECT_EQ(lines[3].y, 82);
    // The & stays single here, unlike in the menu, because these lines are drawn as they are.
    EXPECT_EQ(lines[4].text, "<A&B>is not included.");
    EXPECT_EQ(lines[4].y, 98);
    EXPECT_EQ(lines[5].text, "Terminal Type : ");
    // Each condition takes 36 units by its index, drawn or not. Index 2 starts at 82 + 2 * 36 =
    // 154, and the value of index 3 is at 98 + 3 * 36 = 206, so the unknown condition at index 1
    // leaves a gap.
    EXPECT_EQ(lines[5].y, 82 + 72);
    EXPECT_EQ(lines[6].text, "type GONE");
    EXPECT_EQ(lines[7].text, "Network Acknowledgment : ");
    EXPECT_EQ(lines[8].text, "");
    EXPECT_EQ(lines[8].y, 98 + 108);
}

TEST(FilterDialogRows, TerminalTypeOfferedOnlyWithPlugins) {
    CFilterDialogRows without(kNoPlugins);
    EXPECT_EQ(OfferedIndex(without, FILTER_PROP_TERMINAL_TYPE), -1);
    EXPECT_EQ(OfferedIndex(without, FILTER_PROP_SCHEDULE_NAME), -1) << "never offered";
    CFilterDialogRows with(kPlugins);
    EXPECT_NE(OfferedIndex(with, FILTER_PROP_TERMINAL_TYPE), -1);
    // Table order: name, host, terminal type, comments, acknowledgment, statuses.
    std::vector<int> ids;
    for (const auto* p : with.Offered()) {
        ids.push_back(p->id);
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 12, 18, 9, 10, 11, 1, 14, 15, 16, 17}));
}

TEST(FilterDialogRows, AddDeleteMoveRowsUp) {
    CFilterDialogRows rows(kNoPlugins);
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_FALSE(rows.CanDelete(0)) << "the only row";
    EXPECT_EQ(rows.PropertyOf(0).id, FILTER_PROP_PANEL_NAME);
    EXPECT_EQ(rows.RowAt(0).choice, 0);

    rows.SetValue(0, "first");
    ASSERT_TRUE(rows.Add());
    rows.SelectProperty(1, OfferedIndex(rows, FILTER_PROP_SCHEDULE_STATUS));
    // A property with a fixed list of choices has no text field; the chosen entry is the whole
    // condition.
    EXPECT_FALSE(rows.HasValue(1));
    EXPECT_EQ(rows.Choices(1).size(), 4u);
    rows.SetChoice(1, 3);
    ASSERT_TRUE(rows.Add());
    rows.SetValue(2, "third");
    // The fourth row reaches the limit, so a further Add returns false and changes nothing.
    ASSERT_TRUE(rows.Add());
    EXPECT_FALSE(rows.CanAdd());
    EXPECT_FALSE(rows.Add());
    EXPECT_TRUE(rows.CanDelete(0));

    // The rows below move up with their contents: the status row goes from 1 to 0 with choice 3,
    // and "third" from 2 to 1.
    ASSERT_TRUE(rows.Delete(0));
    ASSERT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.PropertyOf(0).id, FILTER_PROP_SCHEDULE_STATUS);
    EXPECT_EQ(rows.RowAt(0).choice, 3);
    EXPECT_EQ(rows.RowAt(1).value, "third");
    EXPECT_TRUE(rows.CanAdd());
    // Deletes from the end, so that the index of the next row to delete is not shifted.
    ASSERT_TRUE(rows.Delete(2));
    ASSERT_TRUE(rows.Delete(1));
    EXPECT_FALSE(rows.CanDelete(0));
    EXPECT_FALSE(rows.Delete(0));

    // A property change refills the list and picks its first entry.
    rows.SelectProperty(0, OfferedIndex(rows, FILTER_PROP_ACKNOWLEDGMENT));
    EXPECT_EQ(rows.Choices(0), (std::vector<std::string>{"Active", "No Response"}));
    // The former choice 3 would lie outside the new list of two entries, so it must not be kept.
    EXPECT_EQ(rows.RowAt(0).choice, 0);
}

TEST(FilterDialogRows, SaveRefusesEmptyTextValueOnly) {
    CFilterDialogRows rows(kNoPlugins);
    CPanelFilter out = Named("untouched");
    // The first row starts as a panel name with an empty text. Save checks before it writes, so
    // the filter passed in keeps its old contents.
    EXPECT_FALSE(rows.Save("f", out)) << "empty text value";
    EXPECT_EQ(out.Name, "untouched");

    rows.SelectProperty(0, OfferedIndex(rows, FILTER_PROP_SCHEDULE_STATUS));
    rows.SetChoice(0, 3);
    ASSERT_TRUE(rows.Save("errors", out)) << "a list property needs no value";
    EXPECT_EQ(out.Name, "errors");
    EXPECT_EQ(out.Property[0], FILTER_PROP_SCHEDULE_STATUS);
    // The row holds a position in the list, but the filter stores the operator's own number:
    // position 3 becomes 19 for this property.
    EXPECT_EQ(out.Operator[0], 19);
    // Save resets the conditions that have no row, so nothing remains from what the filter held
    // before.
    for (int k = 1; k < kFilterConditions; ++k) {
        EXPECT_EQ(out.Property[size_t(k)], -1);
        EXPECT_EQ(out.Operator[size_t(k)], -1);
        EXPECT_EQ(out.Value[size_t(k)], "");
    }

    ASSERT_TRUE(rows.Add());
    rows.SelectProperty(1, OfferedIndex(rows, FILTER_PROP_COMMENT2));
    rows.SetChoice(1, 1);
    // One empty text row is enough to refuse the whole filter, although the status row above it is
    // complete.
    EXPECT_FALSE(rows.Save("x", out));
    rows.SetValue(1, "floor");
    ASSERT_TRUE(rows.Save("x", out));
    EXPECT_EQ(out.Property[1], FILTER_PROP_COMMENT2);
    EXPECT_EQ(out.Operator[1], FILTER_OP_NOT_INCLUDED);
    EXPECT_EQ(out.Value[1], "floor");
}

TEST(FilterDialogRows, EditKeepsOfferedConditionsAndUnloadedPlugin) {
    CPanelFilter stored = Named("edit", FILTER_PROP_SCHEDULE_NAME, FILTER_OP_INCLUDED, "hidden");
    stored.Property[1] = FILTER_PROP_TERMINAL_TYPE;
    stored.Value[1] = "SIGN";
    stored.Property[2] = FILTER_PROP_TERMINAL_TYPE;
    stored.Value[2] = "REMOVED";
    stored.Property[3] = FILTER_PROP_HOSTNAME;
    stored.Operator[3] = FILTER_OP_NOT_INCLUDED;
    stored.Value[3] = "test";

    CFilterDialogRows rows(kPlugins);
    rows.Load(stored);
    ASSERT_EQ(rows.RowCount(), 3) << "the schedule name is not offered";
    // The position of "SIGN" in kPlugins, counted from 0. The row was condition 1 in the stored
    // filter and moved up because condition 0 was dropped.
    EXPECT_EQ(rows.RowAt(0).choice, 2);
    EXPECT_FALSE(rows.HasValue(0));
    EXPECT_EQ(rows.Choices(1).back(), kInvalidTerminalTypeText);
    // The three known types have positions 0 to 2, so the entry added for the unloaded plug-in is
    // at 3.
    EXPECT_EQ(rows.RowAt(1).choice, 3);
    EXPECT_EQ(rows.RowAt(2).choice, 1);
    EXPECT_EQ(rows.RowAt(2).value, "test");

    CPanelFilter out;
    ASSERT_TRUE(rows.Save("edit", out));
    EXPECT_EQ(out.Property[0], FILTER_PROP_TERMINAL_TYPE);
    EXPECT_EQ(out.Value[0], "SIGN");
    // A terminal type is saved as a plug-in ID in Value and has no operator.
    EXPECT_EQ(out.Operator[0], -1);
    EXPECT_EQ(out.Value[1], "REMOVED") << "the unloaded plug-in's ID stays";
    EXPECT_EQ(out.Property[2], FILTER_PROP_HOSTNAME);
    // Of the four stored conditions three were offered, so the saved ones close up and the last
    // place is free.
    EXPECT_EQ(out.Property[3], -1);

    // Choosing another property drops the unloaded entry.
    rows.SelectProperty(1, OfferedIndex(rows, FILTER_PROP_TERMINAL_TYPE));
    // The row already had this property, so even choosing the same one again rebuilds the list
    // from the known types alone.
    EXPECT_EQ(rows.Choices(1).size(), kPlugins.size());

    // An operator the property does not have selects nothing and saves -1.
    CFilterDialogRows odd(kNoPlugins);
    odd.Load(Named("odd", FILTER_PROP_PANEL_NAME, 9, "v"));
    // The text is kept although no operator is selected, and Save checks only the text, so the
    // filter can still be saved.
    EXPECT_EQ(odd.RowAt(0).choice, -1);
    ASSERT_TRUE(odd.Save("odd", out));
    EXPECT_EQ(out.Operator[0], -1);
    EXPECT_EQ(out.Value[0], "v");
}
