// CPanelFilter: a named filter of up to four conditions on a panel's
// properties, all of which must hold, as the filter pane applies it to the
// time chart's panels; the fixed property table its conditions refer to;
// and the filters' file Filter.csv in the work folder (one line per filter:
// the name, then property, operator and value of conditions 1 to 4).
//
//   CPanelFilter f;
//   f.Name = "Hall";
//   f.Property[0] = FILTER_PROP_PANEL_NAME;
//   f.Operator[0] = FILTER_OP_INCLUDED;
//   f.Value[0] = "Hall";
//   bool shown = f.Matches(panel, item);   // item: the panel's tree item
#pragma once

#include <array>
#include <string>
#include <vector>

class CMarvikDocModel;
class CPanelItem;
class CPanelStatus;

constexpr int kFilterConditions = 4;

// Property IDs.
constexpr int FILTER_PROP_ACKNOWLEDGMENT = 1;
constexpr int FILTER_PROP_PANEL_NAME = 2;
constexpr int FILTER_PROP_COMMENT1 = 9;
constexpr int FILTER_PROP_COMMENT2 = 10;
constexpr int FILTER_PROP_COMMENT3 = 11;
constexpr int FILTER_PROP_HOSTNAME = 12;
constexpr int FILTER_PROP_SCHEDULE_NAME = 13;
constexpr int FILTER_PROP_SCHEDULE_STATUS = 14;
constexpr int FILTER_PROP_PROGRAM_STATUS = 15;
constexpr int FILTER_PROP_TELOP_STATUS = 16;
constexpr int FILTER_PROP_UPDATER_STATUS = 17;
constexpr int FILTER_PROP_TERMINAL_TYPE = 18;

// Operator IDs of the text properties.
constexpr int FILTER_OP_INCLUDED = 3;
constexpr int FILTER_OP_NOT_INCLUDED = 4;

// One row of the property table.
struct FilterProperty {
    int id;
    int labelId;
    const char* label;
    bool textValue;                              // an edit field for the value beside the operators
    std::vector<std::pair<int, int>> operators;  // operator ID, label string
    bool offered;  // the dialog offers it (the terminal type: with plug-ins)
};
// The table, in its order.
const std::vector<FilterProperty>& FilterProperties();
// The row of a property ID; null for one not in the table.
const FilterProperty* FindFilterProperty(int id);
// The English label of an operator ID ("" for an unknown one).
const char* FilterOperatorLabel(int id);

class CPanelFilter {
public:
    CPanelFilter();

    // Whether the panel passes every condition up to the first property -1.
    // `item` is the panel's tree item (null: none), which names it; callers
    // that hold it pass it, so that a pass over thousands of panels finds no
    // item through the registry of live items.
    bool Matches(const CPanelStatus& panel, const CPanelItem* item) const;
    // The same with the panel's item looked up once.
    bool Matches(const CPanelStatus& panel) const;
    // The panel's plug-in ID: its built-in pull kind's, else its xml-kind
    // plug-in's, else its full-kind plug-in's, else empty.
    static std::string PluginIdOf(const CPanelStatus& panel);

    std::string Name;
    std::array<int, kFilterConditions> Property;
    std::array<int, kFilterConditions> Operator;
    std::array<std::string, kFilterConditions> Value;
};

// "Viewer PC(PUSH type distribution)" for an empty ID, the terminal type name
// of the loaded plug-in with that ID (built-in pull, xml-kind, full-kind
// lists in that order), else "(Invalid Viewer PC is specified.)" (English;
// the window layer translates).
constexpr const char* kInvalidTerminalTypeText = "(Invalid Viewer PC is specified.)";
std::string FilterTerminalTypeName(const CMarvikDocModel& doc, const std::string& pluginId);

// One Filter.csv line and its reading. A missing or empty property or
// operator field reads as -1 (no condition), a missing value as empty.
std::string FilterCsvLine(const CPanelFilter& filter);
CPanelFilter ParseFilterCsvLine(const std::string& line);
