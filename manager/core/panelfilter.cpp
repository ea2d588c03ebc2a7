/*
 * Decides whether a panel passes a filter's conditions, and turns filters into CSV lines and back.
 * Matches walks the condition slots in order and hands each to Holds, which picks the field for
 * the property and passes it to TextTest, SectionTest or a test of its own. Property and operator
 * IDs tie the parts together: the property table, the operator labels, the cases in Holds and the
 * numbers in Filter.csv must agree on them. A property without a case in Holds counts as met, so
 * it hides no panel.
 */
#include "manager/core/panelfilter.h"

#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelitem.h"
#include "manager/core/panelstatus.h"
#include "os/fileio.h"
#include "os/text.h"
#include "pluginhost/xmlplugin.h"
#include "shared/dailylog.h"

namespace {

// The wording repeats, the IDs do not: 18, 21, 24 and 27 all read "Distribution completed", each
// for a different section. A label therefore cannot be turned back into an ID.
constexpr std::pair<int, const char*> kOperatorLabels[] = {
    {1, "Active"},
    {2, "No Response"},
    {3, "is included."},
    {4, "is not included."},
    {5, "inches or more"},
    {6, "inches or less"},
    {7, "Landscape"},
    {8, "Portrait"},
    {9, "ON"},
    {10, "OFF"},
    {11, "INPUT1"},
    {12, "INPUT2"},
    {13, "INPUT3"},
    {14, "INPUT4"},
    {15, "INPUT5"},
    {16, "No schedule to distribute"},
    {17, "Ready for distribution"},
    {18, "Distribution completed"},
    {19, "Distribution error"},
    {20, "No program to distribute"},
    {21, "Distribution completed"},
    {22, "Distribution error"},
    {23, "No scroll message to distribute"},
    {24, "Distribution completed"},
    {25, "Distribution error"},
    {26, "No viewer update to distribute"},
    {27, "Distribution completed"},
    {28, "Distribution error"},
};

// Plain substring search, so case counts and the value is no pattern. An empty value is found in
// every text: operator 3 then holds for each panel and operator 4 for none.
bool TextTest(int op, const std::string& text, const std::string& value) {
    const bool contains = text.find(value) != std::string::npos;
    if (op == FILTER_OP_INCLUDED) {
        return contains;
    }
    if (op == FILTER_OP_NOT_INCLUDED) {
        return !contains;
    }
    return true;  // an operator the property does not have
}

// The three states of a distribution section's flags, by the operator's
// place in its property's list: nothing, finished without error, error.
bool SectionTest(int op, int first, int flags) {
    // With first = 20, operator 20 asks for flags 0, 21 for finished without error and 22 for
    // error. Flags 0x18 (finished and error) meet 22 alone; flags 0x05 (requested and started)
    // meet none of the three, so a panel in mid-distribution drops out.
    if (op == first) {
        return flags == 0;
    }
    if (op == first + 1) {
        return (flags & DIST_FLAG_FINISHED) && !(flags & DIST_FLAG_ERROR);
    }
    if (op == first + 2) {
        return (flags & DIST_FLAG_ERROR) != 0;
    }
    return true;
}

bool Holds(int property, int op, const std::string& value, const CPanelStatus& p,
           const CPanelItem& item) {
    switch (property) {
        case FILTER_PROP_PANEL_NAME:
            return TextTest(op, item.Name, value);
        case FILTER_PROP_HOSTNAME:
            return TextTest(op, item.HostKey, value);
        case FILTER_PROP_COMMENT1:
            return TextTest(op, item.Comment1, value);
        case FILTER_PROP_COMMENT2:
            return TextTest(op, item.Comment2, value);
        case FILTER_PROP_COMMENT3:
            return TextTest(op, item.Comment3, value);
        case FILTER_PROP_SCHEDULE_NAME:
            return TextTest(op, p.Schedule.Name, value);
        case FILTER_PROP_TERMINAL_TYPE:
            // Compares whole IDs and ignores op, as this property has no operators in the table.
            // An empty value matches the panels for which PluginIdOf returns an empty ID.
            return CPanelFilter::PluginIdOf(p) == value;
        case FILTER_PROP_ACKNOWLEDGMENT: {
            // A panel never watched fails whatever the operator.
            if (!p.LastWatchDate.IsValid() || p.LastWatchDate.Year() < 2000) {
                // A date never set is 1900-01-01, which the year test catches even if IsValid
                // accepts it.
                return false;
            }
            if (op == 1) {
                return p.WatchResultValid != 0;
            }
            if (op == 2) {
                return p.WatchResultValid == 0;
            }
            return true;
        }
        case FILTER_PROP_SCHEDULE_STATUS: {
            // This section has a fourth state, scheduled but not started, so SectionTest does not
            // fit. Flags 0x03 (requested, scheduled) meet 17; once started, 0x07 meets none, until
            // 0x0F meets 18 or, with the error flag, 0x1F meets 19.
            const int flags = p.Schedule.Flags;
            switch (op) {
                case 16:
                    return flags == 0;
                case 17:
                    return (flags & DIST_FLAG_SCHEDULED) && !(flags & DIST_FLAG_STARTED);
                case 18:
                    return (flags & DIST_FLAG_FINISHED) && !(flags & DIST_FLAG_ERROR);
                case 19:
                    return (flags & DIST_FLAG_ERROR) != 0;
                default:
                    return true;
            }
        }
        case FILTER_PROP_PROGRAM_STATUS:
            return SectionTest(op, 20, p.Interrupt.Flags);
        case FILTER_PROP_TELOP_STATUS:
            return SectionTest(op, 23, p.Telop.Flags);
        case FILTER_PROP_UPDATER_STATUS:
            return SectionTest(op, 26, p.Updater.Flags);
        default:
            return true;  // the monitor's properties and IDs outside the table
    }
}

}  // namespace

const std::vector<FilterProperty>& FilterProperties() {
    // Built once, on the first call, and never changed, so pointers to its rows stay good. The
    // rows are not sorted by ID: look them up with FindFilterProperty, not by index.
    static const std::vector<FilterProperty> table = {
        {2, 166, "Panel Name", true, {{3, 151}, {4, 152}}, true},
        {12, 241, "Hostname", true, {{3, 151}, {4, 152}}, true},
        {18, 171, "Terminal Type", false, {}, true},
        {13, 121, "Schedule Name", true, {{3, 151}, {4, 152}}, false},
        {3, 167, "Model Name of the LCD monitor", false, {}, false},
        {4, 141, "Screen resolution of the LCD monitor", true, {{5, 153}, {6, 154}}, false},
        {5, 142, "Install direction of the LCD monitor", false, {{7, 155}, {8, 156}}, false},
        {6, 143, "Power status of the LCD monitor", false, {{9, 157}, {10, 158}}, false},
        {7,
         144,
         "Video input source of the LCD monitor",
         false,
         {{11, 159}, {12, 160}, {13, 161}, {14, 162}, {15, 163}},
         false},
        {8, 145, "Video input signal of the LCD monitor", false, {}, false},
        {9, 146, "Comment #1", true, {{3, 151}, {4, 152}}, true},
        {10, 147, "Comment #2", true, {{3, 151}, {4, 152}}, true},
        {11, 148, "Comment #3", true, {{3, 151}, {4, 152}}, true},
        {1, 165, "Network Acknowledgment", false, {{1, 149}, {2, 150}}, true},
        {14,
         132,
         "Distribution Status (Schedule)",
         false,
         {{16, 140}, {17, 137}, {18, 138}, {19, 139}},
         true},
        {15, 133, "Distribution Status (Program)", false, {{20, 164}, {21, 138}, {22, 139}}, true},
        {16,
         134,
         "Distribution Status (Scroll Message)",
         false,
         {{23, 169}, {24, 138}, {25, 139}},
         true},
        {17,
         135,
         "Distribution Status (Viewer Update)",
         false,
         {{26, 170}, {27, 138}, {28, 139}},
         true},
    };
    return table;
}

const FilterProperty* FindFilterProperty(int id) {
    for (const FilterProperty& p : FilterProperties()) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

const char* FilterOperatorLabel(int id) {
    for (const auto& [op, label] : kOperatorLabels) {
        if (op == id) {
            return label;
        }
    }
    return "";
}

CPanelFilter::CPanelFilter() {
    // With -1 in the first slot Matches returns true at once, so a new filter lets every panel
    // through.
    Property.fill(-1);
    Operator.fill(-1);
}

std::string CPanelFilter::PluginIdOf(const CPanelStatus& p) {
    // The marker is address 1, not an object, so GetPluginID must not be called through it. A
    // record that carries it, such as thePullOwner, goes on to the other two plug-ins.
    if (p.PullPlugin && p.PullPlugin != PullOwnerMarker()) {
        return p.PullPlugin->GetPluginID();
    }
    if (p.XmlPlugin) {
        return p.XmlPlugin->GetPluginID();
    }
    if (p.FullPlugin) {
        return p.FullPlugin->GetPluginID();
    }
    return std::string();
}

bool CPanelFilter::Matches(const CPanelStatus& panel) const {
    return Matches(panel, panel.Item());
}

bool CPanelFilter::Matches(const CPanelStatus& panel, const CPanelItem* item) const {
    // Stands in for a missing item with empty texts: "is included" with a non-empty value then
    // fails and "is not included" holds.
    static const CPanelItem kNoItem;
    const CPanelItem& named = item ? *item : kNoItem;
    for (int k = 0; k < kFilterConditions; ++k) {
        // -1 ends the list rather than skipping a slot: with properties 2, -1, 9, -1 the comment
        // condition in the third slot is not tested.
        if (Property[size_t(k)] == -1) {
            return true;
        }
        if (!Holds(Property[size_t(k)], Operator[size_t(k)], Value[size_t(k)], panel, named)) {
            return false;
        }
    }
    return true;
}

std::string FilterTerminalTypeName(const CMarvikDocModel& doc, const std::string& pluginId) {
    if (pluginId.empty()) {
        return "Viewer PC(PUSH type distribution)";
    }
    if (const auto* p = doc.BuiltInPlugins.FindById(pluginId)) {
        return p->GetPanelTypeName();
    }
    if (const auto* p = doc.XmlPlugins.FindById(pluginId)) {
        return p->GetPanelTypeName();
    }
    if (const auto* p = doc.FullPlugins.FindById(pluginId)) {
        return p->GetPanelTypeName();
    }
    return kInvalidTerminalTypeText;
}

std::string FilterCsvLine(const CPanelFilter& f) {
    std::string out;
    CCsvLineWriter w(out);
    // Thirteen fields: the name, then 4 x 3 in the order ParseFilterCsvLine reads them. Changing
    // the order here alone would misread files already written.
    w.Text(f.Name);
    for (int k = 0; k < kFilterConditions; ++k) {
        w.Int(f.Property[size_t(k)]);
        w.Int(f.Operator[size_t(k)]);
        w.Text(f.Value[size_t(k)], k == kFilterConditions - 1);
    }
    w.EndLine();
    return out;
}

CPanelFilter ParseFilterCsvLine(const std::string& line) {
    CPanelFilter f;
    CCsvLineReader r(line);
    // A field that is missing or empty names no condition (-1), so a short
    // line ends the conditions instead of adding ones that always hold.
    auto number = [&r]() {
        const std::string text = r.Text();
        return text.empty() ? -1 : os::ParseLeadingInt(text);
    };
    f.Name = r.Text();
    for (int k = 0; k < kFilterConditions; ++k) {
        // IDs are not checked against the property table; an unknown number is kept as read. A
        // line with the fields Hall, 2, 3, Hall and nothing more gives properties 2, -1, -1, -1.
        f.Property[size_t(k)] = number();
        f.Operator[size_t(k)] = number();
        f.Value[size_t(k)] = r.Text();
    }
    return f;
}

bool CMarvikDocModel::SaveFilterCsv(const std::vector<CPanelFilter>& filters) {
    std::string out;
    for (const CPanelFilter& f : filters) {
        out += FilterCsvLine(f);
    }
    return SaveLines("Filter.csv", out);
}

// Adds to filters without clearing it, so entries already there stay in front, and a failed read
// leaves the vector as it was.
bool CMarvikDocModel::LoadFilterCsv(std::vector<CPanelFilter>& filters) {
    const std::string path = WorkFilePath("Filter.csv");
    std::string data;
    if (!os::ReadWholeFile(path, data)) {
        if (os::PathExists(path)) {
            theLog().Error("[Load Status] Cannot read " + path);
        }
        return false;
    }
    os::ForEachLine(data, [&](std::string_view line) {
        // A blank line would parse to a filter without name or conditions, which matches every
        // panel.
        if (!line.empty()) {
            filters.push_back(ParseFilterCsvLine(std::string(line)));
        }
    });
    return true;
}
