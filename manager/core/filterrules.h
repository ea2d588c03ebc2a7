// The rules of the filter pane and its dialog, without windows: the list of
// filters with the current one, the lines the pane draws, the pane's header
// menu, and the condition rows of the filter dialog (add, delete, edit, the
// check before saving).
//
//   marvik::CFilterList list;
//   list.Add(filter);                       // becomes current
//   bool shown = list.Matches(panel, item); // every panel while none is current
//   auto items = marvik::FilterMenuItems(list);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "manager/core/panelfilter.h"

class CMarvikDocModel;

namespace marvik {

// Menu commands of the filter pane's header menu.
constexpr int ID_FILTER_NONE = 39999;
constexpr int ID_FILTER_FIRST = 40000;  // + the filter's index
constexpr int ID_FILTER_NEW = 32782;
constexpr int ID_FILTER_EDIT = 32783;
constexpr int ID_FILTER_DELETE = 32784;

// Texts of the pane and the dialog.
constexpr const char* kPushTerminalText = "Viewer PC(PUSH type distribution)";    // 197
constexpr const char* kNoFilterText = "(None)";                                   // 200
constexpr const char* kNoFilterToSelectText = "(There is no filter to select.)";  // 206
constexpr int kConditionEmptyId = 196;                                            // PromptRequest
constexpr int kDeleteFilterId = 1175;
constexpr size_t kFilterNameMax = 50;
constexpr size_t kFilterValueMax = 25;

// The filters of the pane in Filter.csv order and the current one. No
// filter is current after a start: every panel passes.
class CFilterList {
public:
    std::vector<CPanelFilter>& Filters() { return m_filters; }
    const std::vector<CPanelFilter>& Filters() const { return m_filters; }
    int Current() const { return m_current; }
    const CPanelFilter* CurrentFilter() const;
    // An index of the list or -1; false (and nothing changes) otherwise.
    bool SetCurrent(int index);
    // True while no filter is current, else the current filter's verdict on
    // the record of the tree item `item`. A tree panel without a record
    // passes no filter.
    bool Matches(const CPanelStatus* panel, const CPanelItem* item) const;
    // Appends a filter and makes it current.
    void Add(const CPanelFilter& filter);
    // Replaces the current filter; false when none is current.
    bool ReplaceCurrent(const CPanelFilter& filter);
    // Removes the current filter; no filter is current after it.
    bool DeleteCurrent();

private:
    std::vector<CPanelFilter> m_filters;
    int m_current = -1;
};

// One item of the header menu (English text; '&' of a filter name doubled so
// that the menu shows it as typed).
struct FilterMenuItem {
    int command = 0;  // 0: a separator
    std::string text;
    bool checked = false;
    bool enabled = true;
};
std::vector<FilterMenuItem> FilterMenuItems(const CFilterList& list);
// Doubles every '&'.
std::string EscapeMenuText(const std::string& text);

// One text line the pane draws, at its position in the pane.
struct FilterPaneLine {
    int x = 0;
    int y = 0;
    std::string text;
};
// The lines below the header: the current filter's name (or "(None)") and
// its conditions. `tr` translates an English text of the program;
// `terminalName` names a terminal type's plug-in ID.
std::vector<FilterPaneLine> FilterPaneLines(
    const CFilterList& list, const std::function<std::string(const char*)>& tr,
    const std::function<std::string(const std::string&)>& terminalName);

// One entry of the terminal type list: its text and the plug-in ID stored.
struct TerminalTypeChoice {
    std::string text;
    std::string pluginId;
};
// "Viewer PC(PUSH type distribution)" (empty ID), then the loaded plug-ins
// of the built-in pull, xml-kind and full-kind lists, each in its order.
std::vector<TerminalTypeChoice> FilterTerminalTypes(const CMarvikDocModel& doc);

// The condition rows of the filter dialog.
class CFilterDialogRows {
public:
    struct Row {
        int property = 0;  // index into Offered()
        int choice = 0;    // selection in the row's list, -1 none
        std::string value;
        // An entry the terminal type list gets for a stored plug-in that is
        // not loaded, so that the edit keeps the filter's meaning.
        std::vector<TerminalTypeChoice> extra;
    };

    // `terminalTypes` as FilterTerminalTypes gives them; its size above one
    // means plug-ins are loaded and the terminal type is offered.
    explicit CFilterDialogRows(std::vector<TerminalTypeChoice> terminalTypes);

    const std::vector<const FilterProperty*>& Offered() const { return m_offered; }
    int RowCount() const { return int(m_rows.size()); }
    const Row& RowAt(int k) const { return m_rows[size_t(k)]; }
    const FilterProperty& PropertyOf(int k) const { return *m_offered[size_t(RowAt(k).property)]; }
    // The row's list: the operator labels (English) or the terminal types.
    std::vector<std::string> Choices(int k) const;
    // Whether the row has a value edit (a text property).
    bool HasValue(int k) const { return PropertyOf(k).textValue; }

    // A new filter: one row with the first offered property.
    void Reset();
    // An edit: the offered conditions of the filter, in their order.
    void Load(const CPanelFilter& filter);

    // A new property for the row: its list refilled, the first entry chosen.
    void SelectProperty(int k, int offeredIndex);
    void SetChoice(int k, int choice);
    void SetValue(int k, const std::string& value);

    bool CanAdd() const { return RowCount() < kFilterConditions; }
    bool Add();
    // Row k's "Delete" button; the first row's is greyed while it is alone.
    bool CanDelete(int k) const { return k < RowCount() && (k > 0 || RowCount() > 1); }
    bool Delete(int k);

    // The filter the rows make with the name, or false when a text row's
    // value is empty (the check before saving).
    bool Save(const std::string& name, CPanelFilter& out) const;

private:
    std::vector<TerminalTypeChoice> TerminalChoices(const Row& row) const;

    std::vector<TerminalTypeChoice> m_terminalTypes;
    std::vector<const FilterProperty*> m_offered;
    std::vector<Row> m_rows;
};

}  // namespace marvik
