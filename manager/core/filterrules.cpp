/*
 * Keeps the panel filters and turns them into menu items, drawn text lines and editable dialog
 * rows. The list holds a current index, and matching, the menu and the pane all follow it. For the
 * dialog, a stored filter is loaded into rows, the rows are changed by list indexes, and saving
 * translates those indexes back into property, operator and plug-in IDs. A property of -1 ends a
 * stored filter's conditions wherever they are read.
 */
#include "manager/core/filterrules.h"

#include <algorithm>

#include "manager/core/marvikdocmodel.h"

namespace marvik {

namespace {

bool ListsOperator(const FilterProperty& property, int op) {
    return std::any_of(property.operators.begin(), property.operators.end(),
                       [op](const auto& entry) { return entry.first == op; });
}

}  // namespace

// --- the list ---

const CPanelFilter* CFilterList::CurrentFilter() const {
    return m_current < 0 ? nullptr : &m_filters[size_t(m_current)];
}

bool CFilterList::SetCurrent(int index) {
    // -1 is a valid argument and switches filtering off; for a list of three filters the accepted
    // values are -1 to 2.
    if (index < -1 || index >= int(m_filters.size())) {
        return false;
    }
    m_current = index;
    return true;
}

bool CFilterList::Matches(const CPanelStatus* panel, const CPanelItem* item) const {
    const CPanelFilter* filter = CurrentFilter();
    if (!filter) {
        return true;
    }
    return panel && filter->Matches(*panel, item);
}

void CFilterList::Add(const CPanelFilter& filter) {
    m_filters.push_back(filter);
    m_current = int(m_filters.size()) - 1;
}

bool CFilterList::ReplaceCurrent(const CPanelFilter& filter) {
    if (m_current < 0) {
        return false;
    }
    m_filters[size_t(m_current)] = filter;
    return true;
}

bool CFilterList::DeleteCurrent() {
    if (m_current < 0) {
        return false;
    }
    // Erasing moves the later filters down one place, so the old index would now name a different
    // filter or lie past the end.
    m_filters.erase(m_filters.begin() + m_current);
    m_current = -1;
    return true;
}

// --- the header menu ---

std::string EscapeMenuText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') {
            out += '&';
        }
    }
    return out;
}

std::vector<FilterMenuItem> FilterMenuItems(const CFilterList& list) {
    std::vector<FilterMenuItem> items;
    // Without a current filter this item carries the check mark, and the edit and delete commands
    // below are greyed.
    const bool none = list.Current() < 0;
    if (list.Filters().empty()) {
        items.push_back({ID_FILTER_NONE, kNoFilterToSelectText, none, false});
    } else {
        items.push_back({ID_FILTER_NONE, kNoFilterText, none, true});
    }
    for (size_t i = 0; i < list.Filters().size(); ++i) {
        // The command carries the filter's index, so the third filter gets 40002 and a handler
        // recovers 2 by subtracting ID_FILTER_FIRST.
        items.push_back({ID_FILTER_FIRST + int(i), EscapeMenuText(list.Filters()[i].Name),
                         int(i) == list.Current(), true});
    }
    // A default item has command 0, which makes it the separator.
    items.push_back({});
    items.push_back({ID_FILTER_NEW, "Create &New Filter...", false, true});
    items.push_back({ID_FILTER_EDIT, "&Edit Current Filter...", false, !none});
    items.push_back({ID_FILTER_DELETE, "&Delete Current Filter", false, !none});
    return items;
}

// --- the pane's lines ---

std::vector<FilterPaneLine> FilterPaneLines(
    const CFilterList& list, const std::function<std::string(const char*)>& tr,
    const std::function<std::string(const std::string&)>& terminalName) {
    std::vector<FilterPaneLine> lines;
    lines.push_back({10, 31, tr("[Filter Name]")});
    const CPanelFilter* filter = list.CurrentFilter();
    if (!filter) {
        lines.push_back({20, 46, tr(kNoFilterText)});
        return lines;
    }
    lines.push_back({20, 46, filter->Name});
    lines.push_back({10, 66, tr("[Filter Condition]")});
    for (int k = 0; k < kFilterConditions && filter->Property[size_t(k)] != -1; ++k) {
        const FilterProperty* property = FindFilterProperty(filter->Property[size_t(k)]);
        if (!property) {
            // The positions depend on k and not on the lines written, so an unknown property
            // leaves a gap: the condition at k = 2 still has its label at y 154 and its value at y
            // 170.
            continue;  // keeps its place
        }
        const int op = filter->Operator[size_t(k)];
        lines.push_back({10, 82 + 36 * k, tr(property->label) + tr(" : ")});
        std::string value;
        if (property->id == FILTER_PROP_TERMINAL_TYPE) {
            value = terminalName(filter->Value[size_t(k)]);
        } else if (ListsOperator(*property, op)) {
            // The operator label is shown only if the property lists that operator; otherwise the
            // value line is still added, but empty. A text property puts its value in angle
            // brackets before the label.
            value = tr(FilterOperatorLabel(op));
            if (property->textValue) {
                value = tr("<") + filter->Value[size_t(k)] + tr(">") + value;
            }
        }
        lines.push_back({20, 98 + 36 * k, value});
    }
    return lines;
}

// --- terminal types ---

std::vector<TerminalTypeChoice> FilterTerminalTypes(const CMarvikDocModel& doc) {
    std::vector<TerminalTypeChoice> choices{{kPushTerminalText, std::string()}};
    auto add = [&choices](const auto& list) {
        for (const auto& plugin : list) {
            choices.push_back({plugin->GetPanelTypeName(), plugin->GetPluginID()});
        }
    };
    add(doc.BuiltInPlugins);
    add(doc.XmlPlugins);
    add(doc.FullPlugins);
    return choices;
}

// --- the dialog's rows ---

CFilterDialogRows::CFilterDialogRows(std::vector<TerminalTypeChoice> terminalTypes)
    : m_terminalTypes(std::move(terminalTypes)) {
    // An empty list still gets the push entry, so choice 0 exists and a size above one keeps
    // meaning that plug-ins are loaded.
    if (m_terminalTypes.empty()) {
        m_terminalTypes.push_back({kPushTerminalText, std::string()});
    }
    const bool pluginsLoaded = m_terminalTypes.size() > 1;
    for (const FilterProperty& p : FilterProperties()) {
        if (p.offered && (p.id != FILTER_PROP_TERMINAL_TYPE || pluginsLoaded)) {
            // Only the address is kept, so the entries of FilterProperties() must outlive this
            // object.
            m_offered.push_back(&p);
        }
    }
    Reset();
}

std::vector<TerminalTypeChoice> CFilterDialogRows::TerminalChoices(const Row& row) const {
    std::vector<TerminalTypeChoice> all = m_terminalTypes;
    // The extra entries go last so that the indexes of the loaded types stay the same; Load relies
    // on this when it selects one.
    all.insert(all.end(), row.extra.begin(), row.extra.end());
    return all;
}

std::vector<std::string> CFilterDialogRows::Choices(int k) const {
    std::vector<std::string> texts;
    const FilterProperty& property = PropertyOf(k);
    if (property.id == FILTER_PROP_TERMINAL_TYPE) {
        for (const TerminalTypeChoice& c : TerminalChoices(RowAt(k))) {
            texts.push_back(c.text);
        }
    } else {
        for (const auto& entry : property.operators) {
            texts.push_back(FilterOperatorLabel(entry.first));
        }
    }
    return texts;
}

void CFilterDialogRows::Reset() {
    m_rows.assign(1, Row());
    // SelectProperty ignores a row that does not exist, so the row is created first.
    SelectProperty(0, 0);
}

void CFilterDialogRows::Load(const CPanelFilter& filter) {
    m_rows.clear();
    for (int k = 0; k < kFilterConditions && filter.Property[size_t(k)] != -1; ++k) {
        const auto offered = std::find_if(m_offered.begin(), m_offered.end(), [&](const auto* p) {
            return p->id == filter.Property[size_t(k)];
        });
        if (offered == m_offered.end()) {
            continue;  // not offered: not shown, and a save drops it
        }
        m_rows.emplace_back();
        // Skipped conditions make the row number differ from k: if the condition at 0 is not
        // offered, the one at 1 becomes row 0.
        const int row = RowCount() - 1;
        // This has to precede the assignments below, because it clears the extra entries and
        // resets the choice to the first entry.
        SelectProperty(row, int(offered - m_offered.begin()));
        Row& r = m_rows.back();
        const FilterProperty& property = **offered;
        if (property.id == FILTER_PROP_TERMINAL_TYPE) {
            const std::string& id = filter.Value[size_t(k)];
            const auto known =
                std::find_if(m_terminalTypes.begin(), m_terminalTypes.end(),
                             [&id](const TerminalTypeChoice& c) { return c.pluginId == id; });
            if (known != m_terminalTypes.end()) {
                r.choice = int(known - m_terminalTypes.begin());
            } else {
                // A plug-in no longer loaded keeps its ID instead of turning
                // into the push viewers.
                r.extra.push_back({kInvalidTerminalTypeText, id});
                // The extra entry follows the loaded types: with three of them at 0 to 2, it is
                // choice 3.
                r.choice = int(m_terminalTypes.size());
            }
        } else {
            // An operator the property does not list stays unselected, and Save then writes -1 for
            // it.
            r.choice = -1;
            for (size_t i = 0; i < property.operators.size(); ++i) {
                if (property.operators[i].first == filter.Operator[size_t(k)]) {
                    r.choice = int(i);
                }
            }
            r.value = filter.Value[size_t(k)];
        }
    }
}

void CFilterDialogRows::SelectProperty(int k, int offeredIndex) {
    if (k < 0 || k >= RowCount() || offeredIndex < 0 || offeredIndex >= int(m_offered.size())) {
        return;
    }
    Row& r = m_rows[size_t(k)];
    r.property = offeredIndex;
    // An entry kept for an unloaded plug-in belongs to the stored condition and goes when the
    // property is picked anew. The typed value stays in the row, and Save writes it only for a
    // text property.
    r.extra.clear();
    // Choices reads the row's property, so that has to be set already.
    r.choice = Choices(k).empty() ? -1 : 0;
}

void CFilterDialogRows::SetChoice(int k, int choice) {
    if (k >= 0 && k < RowCount()) {
        const int count = int(Choices(k).size());
        // An index outside the row's list becomes -1, no selection, instead of being ignored.
        m_rows[size_t(k)].choice = choice >= 0 && choice < count ? choice : -1;
    }
}

void CFilterDialogRows::SetValue(int k, const std::string& value) {
    if (k >= 0 && k < RowCount()) {
        m_rows[size_t(k)].value = value;
    }
}

bool CFilterDialogRows::Add() {
    if (!CanAdd()) {
        return false;
    }
    m_rows.emplace_back();
    SelectProperty(RowCount() - 1, 0);
    return true;
}

bool CFilterDialogRows::Delete(int k) {
    // CanDelete does not reject a negative index when there are several rows, so it is tested here
    // before the erase.
    if (k < 0 || !CanDelete(k)) {
        return false;
    }
    m_rows.erase(m_rows.begin() + k);
    return true;
}

bool CFilterDialogRows::Save(const std::string& name, CPanelFilter& out) const {
    // All rows are checked before anything is built, so on failure the caller's filter is left
    // untouched.
    for (int k = 0; k < RowCount(); ++k) {
        if (HasValue(k) && RowAt(k).value.empty()) {
            return false;
        }
    }
    CPanelFilter filter;
    filter.Name = name;
    for (int k = 0; k < RowCount(); ++k) {
        const Row& r = RowAt(k);
        const FilterProperty& property = PropertyOf(k);
        // Load and Add never make more than kFilterConditions rows, which keeps this index inside
        // the filter's arrays.
        const size_t i = size_t(k);
        filter.Property[i] = property.id;
        if (property.id == FILTER_PROP_TERMINAL_TYPE) {
            const auto choices = TerminalChoices(r);
            // A terminal type condition has no operator: the plug-in ID in the value says it all.
            // The choice is looked up in the list with the extra entries, so the ID of an unloaded
            // plug-in is written back unchanged.
            filter.Operator[i] = -1;
            filter.Value[i] = r.choice >= 0 && r.choice < int(choices.size())
                                  ? choices[size_t(r.choice)].pluginId
                                  : std::string();
        } else {
            filter.Operator[i] = r.choice >= 0 && r.choice < int(property.operators.size())
                                     ? property.operators[size_t(r.choice)].first
                                     : -1;
            // A list property has no value edit: nothing typed is kept.
            filter.Value[i] = property.textValue ? r.value : std::string();
        }
    }
    out = filter;
    return true;
}

}  // namespace marvik
