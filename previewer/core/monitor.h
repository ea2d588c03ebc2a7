// Multi-monitor settings of the previewer: the display-model table "QVM.dat"
// beside the program (display name, model name, a number, the bezel width;
// comma fields, one model a line) and "Peeker.ini" [MultiMonitor] (the
// chosen model, direction and monitor counts). The bezel width of the chosen
// model and the counts go to the player through PreviewConfig.ini.
#pragma once

#include <string>
#include <vector>

constexpr char kModelTableFile[] = "QVM.dat";

// Takes the first comma field off the text: true with the trimmed field when
// a comma follows it (even an empty field), or when it is the last field
// and not empty.
bool SplitFirstField(std::string& text, std::string& field);

struct CModelEntry {
    std::string displayName;
    std::string modelName;
    int number = 1;      // not used by the previewer
    int bezelWidth = 0;  // 0 keeps the model out of the dialog's list
};

class CModelTable {
public:
    // Replaces the records with the file's. False when the file cannot be
    // opened; the table then stays as it was.
    bool Load(const std::string& path);
    void Add(const std::string& displayName, const std::string& modelName, int number,
             int bezelWidth);
    int GetCount() const { return int(m_entries.size()); }
    const CModelEntry& GetEntry(int index) const { return m_entries[size_t(index)]; }
    // 0 for an index out of range.
    int GetBezelWidth(int index) const;
    // The display name, or null out of range.
    const std::string* GetName(int index) const;
    // The model name of the first entry with that display name, or null.
    const std::string* FindModelByName(const std::string& displayName) const;
    // The bezel width of the first entry with that model name, or 0.
    int FindBezelWidthByModel(const std::string& modelName) const;

private:
    std::vector<CModelEntry> m_entries;
};

constexpr size_t kModelNameLimit = 99;

// "Peeker.ini" [MultiMonitor], with the bezel width of the stored model.
struct MultiMonitorSettings {
    std::string model;
    bool landscape = true;
    int horizontal = 1;  // 1..5; anything else reads as 1
    int vertical = 1;
    int bezelWidth = 1;
};

// Reads the settings and the model table (from the program folder) and looks
// up the model's bezel width; a missing table gives width 0.
MultiMonitorSettings LoadMultiMonitorSettings(const std::string& iniPath,
                                              const std::string& modelTablePath,
                                              CModelTable& table);
bool SaveMultiMonitorSettings(const std::string& iniPath, const MultiMonitorSettings& settings);
