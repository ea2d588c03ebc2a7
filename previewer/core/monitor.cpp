/*
 * Reads and writes the multi-monitor settings and the table that maps a display model to its bezel
 * width. Table lines are cut up by SplitFirstField, one field per call from the front, and kept in
 * file order, so that both searches return the earliest match. Loading the settings also fills the
 * caller's table and looks the stored model up in it. Saving leaves the width out, because it is
 * found again from the model name.
 */
#include "previewer/core/monitor.h"

#include <fstream>

#include "os/profile.h"
#include "os/text.h"

namespace {

constexpr char kSection[] = "MultiMonitor";

int ReadCount(const std::string& key, const os::Profile& ini) {
    int value = ini.GetInt(kSection, key, 1);
    return value >= 1 && value <= 5 ? value : 1;
}

}  // namespace

// For "A, B" the first call gives "A" and leaves " B", the second gives "B" and empties the text,
// and a third returns false.
bool SplitFirstField(std::string& text, std::string& field) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        field = std::string(os::TrimBlanks(text));
        text.clear();
        return !field.empty();
    }
    field = std::string(os::TrimBlanks(std::string_view(text).substr(0, comma)));
    text.erase(0, comma + 1);
    return true;
}

bool CModelTable::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    m_entries.clear();
    std::string line;
    while (std::getline(in, line)) {
        std::string rest(os::TrimLine(line));
        std::string display, model, number, width;
        if (!SplitFirstField(rest, display) || !SplitFirstField(rest, model)) {
            continue;
        }
        // The fields must be taken in this order. "P,M,2,12" gives number 2 and width 12, while
        // "P,M" leaves nothing to split, so the number becomes 1 and the width 0.
        bool hasNumber = SplitFirstField(rest, number);
        bool hasWidth = SplitFirstField(rest, width);
        Add(display, model, hasNumber ? os::ParseLeadingInt(number) : 1,
            hasWidth ? os::ParseLeadingInt(width) : 0);
    }
    return true;
}

void CModelTable::Add(const std::string& displayName, const std::string& modelName, int number,
                      int bezelWidth) {
    m_entries.push_back({displayName, modelName, number, bezelWidth});
}

int CModelTable::GetBezelWidth(int index) const {
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)].bezelWidth : 0;
}

// The pointer leads into the table and is good only until the next Load or Add.
const std::string* CModelTable::GetName(int index) const {
    return index >= 0 && index < GetCount() ? &m_entries[size_t(index)].displayName : nullptr;
}

const std::string* CModelTable::FindModelByName(const std::string& displayName) const {
    for (const CModelEntry& e : m_entries) {
        if (e.displayName == displayName) {
            return &e.modelName;
        }
    }
    return nullptr;
}

int CModelTable::FindBezelWidthByModel(const std::string& modelName) const {
    for (const CModelEntry& e : m_entries) {
        if (e.modelName == modelName) {
            return e.bezelWidth;
        }
    }
    return 0;
}

MultiMonitorSettings LoadMultiMonitorSettings(const std::string& iniPath,
                                              const std::string& modelTablePath,
                                              CModelTable& table) {
    MultiMonitorSettings s;
    const os::Profile ini(iniPath);
    s.model = ini.GetString(kSection, "Model", "");
    s.model.resize(os::Utf8CutLength(s.model, kModelNameLimit));
    s.landscape = ini.GetInt(kSection, "Landscape", 1) != 0;
    s.horizontal = ReadCount("Horizontal", ini);
    s.vertical = ReadCount("Vertical", ini);
    // The result is not checked: a failed load leaves the table as the caller passed it, and a
    // model not found there gives width 0.
    table.Load(modelTablePath);
    s.bezelWidth = table.FindBezelWidthByModel(s.model);
    return s;
}

bool SaveMultiMonitorSettings(const std::string& iniPath, const MultiMonitorSettings& s) {
    return os::WriteProfileStrings(iniPath, {{kSection, "Model", s.model},
                                             {kSection, "Landscape", s.landscape ? "1" : "0"},
                                             {kSection, "Horizontal", std::to_string(s.horizontal)},
                                             {kSection, "Vertical", std::to_string(s.vertical)}});
}
